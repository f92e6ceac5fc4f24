#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brimlo/util/box_key.h"
#include "brimlo/util/value.h"

namespace brimlo {

class BoxBaseImpl;
class BrimloObject;
class TypeRegistry;

/// A list of BrimloObjects that all live in one box, stored as the box name
/// and the objects' keys. A list read from disk is resolved against its box
/// at first use; objects that left the box are dropped when it is next used.
class BrimloListImpl : public std::enable_shared_from_this<BrimloListImpl> {
 public:
  /// A list made in memory for the open box `box`, holding `objects`; each
  /// must belong to that box (else BrimloError "BrimloObjects needs to be in
  /// the box \"<name>\".").
  static std::shared_ptr<BrimloListImpl> create(const std::shared_ptr<BoxBaseImpl>& box,
                                                const std::vector<std::shared_ptr<BrimloObject>>& objects = {});
  /// A list as read from disk: unresolved until first use. `root` is the store
  /// root that finds the box and must outlive the list.
  static std::shared_ptr<BrimloListImpl> fromKeys(const TypeRegistry& root, std::string boxName,
                                                  std::vector<BoxKey> keys);
  ~BrimloListImpl();

  const std::string& boxName() const noexcept { return boxName_; }
  /// Keys as read from disk (absent for a list made in memory).
  const std::optional<std::vector<BoxKey>>& keysFromDisk() const noexcept { return keys_; }

  // Every operation below resolves the list first. Resolving fails with
  // BrimloError "To use this list, you have to open the box \"<name>\" first."
  // when the box is not open, or "The box \"<name>\" is a lazy box. You can
  // only use BrimloLists with normal boxes." for a box without values in memory.
  // A list destroyed while its objects live drops their links to it.
  std::size_t length();
  std::shared_ptr<BrimloObject> at(std::size_t index);
  const std::vector<std::shared_ptr<BrimloObject>>& objects();
  /// Keys of the objects, in list order (what the encoder writes).
  std::vector<BoxKey> keys();
  /// Appends objects of the list's box (else BrimloError "BrimloObjects
  /// needs to be in the box \"<name>\".", and nothing is added).
  void add(const std::shared_ptr<BrimloObject>& object);
  void addAll(const std::vector<std::shared_ptr<BrimloObject>>& objects);
  void set(std::size_t index, const std::shared_ptr<BrimloObject>& object);
  /// Shortens the list (UnsupportedError when asked to grow it).
  void setLength(std::size_t length);

  /// Called when an object of the list left its box: the next use keeps
  /// only the objects still linked to this list.
  void invalidate() noexcept { invalidated_ = true; }

 private:
  BrimloListImpl() = default;
  void resolve();
  std::shared_ptr<BoxBaseImpl> resolveBox();
  void checkInBox(const BrimloObject& object);

  std::string boxName_;
  std::optional<std::vector<BoxKey>> keys_;
  const TypeRegistry* root_ = nullptr;
  std::optional<std::vector<std::shared_ptr<BrimloObject>>> objects_;
  std::weak_ptr<BoxBaseImpl> box_;
  bool invalidated_ = false;
};

}  // namespace brimlo
