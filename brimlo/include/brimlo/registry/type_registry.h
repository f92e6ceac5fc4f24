#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "brimlo/registry/type_adapter.h"

namespace brimlo {

class BoxBaseImpl;

/// One registered codec: the codec, its on-disk type id and the value type it
/// was registered for.
struct ResolvedAdapter {
  std::shared_ptr<const TypeAdapter> adapter;
  int typeId = 0;  ///< on-disk id: application id + 32, or the internal id
  ValueType type;

  bool matchesRuntimeType(const Value& v) const { return type.isExactly(v); }
  bool matchesType(const Value& v) const { return type.isInstance(v); }
};

/// What the encoder and decoder need from a registry.
class TypeRegistry {
 public:
  virtual ~TypeRegistry() = default;
  virtual const ResolvedAdapter* findAdapterForTypeId(int typeId) const = 0;
  virtual const ResolvedAdapter* findAdapterForValue(const Value& value) const = 0;
  /// The open box of that lowercased name, without type check, or nullptr.
  /// Used to resolve BrimloLists; a plain registry has no boxes.
  virtual std::shared_ptr<BoxBaseImpl> getBoxWithoutCheckInternal(std::string_view name) const {
    (void)name;
    return nullptr;
  }
};

/// The codec registry. Entries are kept in registration order; lookup by
/// on-disk id is a table lookup, lookup by value a scan in that order.
class TypeRegistryImpl : public TypeRegistry {
 public:
  TypeRegistryImpl() = default;
  TypeRegistryImpl(const TypeRegistryImpl&) = delete;
  TypeRegistryImpl& operator=(const TypeRegistryImpl&) = delete;

  /// Registers `adapter` for values of type T. Application codecs (internal =
  /// false) must have a typeId in 0..223 that is not taken, else BrimloError
  /// "TypeId <id> not allowed." / "There is already a TypeAdapter for typeId
  /// <id>." and the registry is unchanged. Registering for the universal type
  /// (T = Value) prints a warning and goes on.
  template <class T>
  void registerAdapter(std::shared_ptr<const TypeAdapter> adapter, bool internal = false) {
    registerAdapter(std::move(adapter), valueTypeOf<T>(), internal);
  }
  void registerAdapter(std::shared_ptr<const TypeAdapter> adapter, ValueType type, bool internal = false);

  /// Whether an application codec with this application type id exists.
  /// Throws BrimloError "TypeId <id> not allowed." outside 0..223.
  bool isAdapterRegistered(int typeId) const;

  const ResolvedAdapter* findAdapterForTypeId(int typeId) const override;
  const ResolvedAdapter* findAdapterForValue(const Value& value) const override;

  /// Forgets every codec (tests only).
  void resetAdapters();

 private:
  /// Rebuilds byRecordType_ after the entries changed.
  void indexRecordTypes();

  std::vector<std::unique_ptr<ResolvedAdapter>> ordered_;  // registration order
  std::array<ResolvedAdapter*, 256> byId_{};
  /// When every entry tells records apart by their dynamic type alone: each
  /// registered record type with the entry an exact lookup finds for it
  /// (the first in registration order). Empty otherwise.
  std::vector<std::pair<const std::type_info*, const ResolvedAdapter*>> byRecordType_;
};

}  // namespace brimlo
