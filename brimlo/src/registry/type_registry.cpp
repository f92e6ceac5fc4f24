#include "brimlo/registry/type_registry.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "brimlo/binary/type_ids.h"
#include "brimlo/util/errors.h"

namespace brimlo {

namespace {

constexpr const char* kUniversalTypeWarning =
    "Registering type adapters for dynamic type is must be avoided, otherwise all the write requests to Brimlo will "
    "be handled by given adapter. Please explicitly provide adapter type on registerAdapter method to avoid this kind "
    "of issues. For example if you want to register MyTypeAdapter for MyType class you can call like this: "
    "registerAdapter<MyType>(MyTypeAdapter())";

void checkApplicationTypeId(int typeId) {
  if (typeId < 0 || typeId > kMaxApplicationTypeId) {
    throw BrimloError("TypeId " + std::to_string(typeId) + " not allowed.");
  }
}

}  // namespace

void TypeRegistryImpl::registerAdapter(std::shared_ptr<const TypeAdapter> adapter, ValueType type, bool internal) {
  if (type.universal) std::cout << kUniversalTypeWarning << '\n' << std::flush;

  int typeId = adapter->typeId();
  if (!internal) {
    checkApplicationTypeId(typeId);
    if (byId_[typeId + kApplicationTypeIdOffset] != nullptr) {
      throw BrimloError("There is already a TypeAdapter for typeId " + std::to_string(typeId) + ".");
    }
    typeId += kApplicationTypeIdOffset;
  } else if (typeId < 0 || typeId >= static_cast<int>(byId_.size())) {
    throw BrimloError("TypeId " + std::to_string(typeId) + " not allowed.");
  }

  ResolvedAdapter entry{std::move(adapter), typeId, std::move(type)};
  if (ResolvedAdapter* existing = byId_[typeId]) {
    *existing = std::move(entry);  // an internal codec replaced where it stood in the order
  } else {
    ordered_.push_back(std::make_unique<ResolvedAdapter>(std::move(entry)));
    byId_[typeId] = ordered_.back().get();
  }
  indexRecordTypes();
}

void TypeRegistryImpl::indexRecordTypes() {
  byRecordType_.clear();
  for (const auto& entry : ordered_) {
    if (!entry->type.exactRecordType && !entry->type.exactlyNoRecord) {
      byRecordType_.clear();  // an entry with a test of its own: ask every entry
      return;
    }
    const std::type_info* recordType = entry->type.exactRecordType;
    if (!recordType) continue;
    const bool known = std::any_of(byRecordType_.begin(), byRecordType_.end(),
                                   [recordType](const auto& known) { return *known.first == *recordType; });
    if (!known) byRecordType_.emplace_back(recordType, entry.get());
  }
}

bool TypeRegistryImpl::isAdapterRegistered(int typeId) const {
  checkApplicationTypeId(typeId);
  return byId_[typeId + kApplicationTypeIdOffset] != nullptr;
}

const ResolvedAdapter* TypeRegistryImpl::findAdapterForTypeId(int typeId) const {
  if (typeId < 0 || typeId >= static_cast<int>(byId_.size())) return nullptr;
  return byId_[typeId];
}

const ResolvedAdapter* TypeRegistryImpl::findAdapterForValue(const Value& value) const {
  const Record* record = value.kind() == ValueKind::Record ? value.asRecord().get() : nullptr;
  if (!byRecordType_.empty() && record) {
    // The same type_info object means the same type; a miss may still be a
    // registered type (another copy of its type_info) and takes the scan.
    const std::type_info* recordType = &typeid(*record);
    for (const auto& [type, entry] : byRecordType_) {
      if (type == recordType) return entry;
    }
  }
  // An exact match anywhere wins over a supertype match, so the cheap exact
  // test runs over all entries before any (costly) subtype test.
  for (const auto& entry : ordered_) {
    if (entry->matchesRuntimeType(value)) return entry.get();
  }
  for (const auto& entry : ordered_) {
    if (entry->matchesType(value)) return entry.get();
  }
  return nullptr;
}

void TypeRegistryImpl::resetAdapters() {
  ordered_.clear();
  byId_.fill(nullptr);
  byRecordType_.clear();
}

}  // namespace brimlo
