#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "brimlo/util/async.h"
#include "brimlo/util/box_key.h"
#include "brimlo/util/value.h"

namespace brimlo {

class BoxBaseImpl;
class BrimloListImpl;

/// Base of the records that live in a box under a key (Product, Sale,
/// AppSettings). A record is detached (no box, no key) until a box stores it;
/// the box links it on insert and detaches it (`dispose`) when the entry is
/// replaced by another object or removed. The box is held weakly: a record
/// never keeps its box alive. It still knows which box that was after the box
/// was closed and released (the weak reference keeps the box's identity), so
/// it can neither be deleted from it ("Box has already been closed.") nor be
/// stored in another box.
class BrimloObject : public Record {
 public:
  BrimloObject() = default;
  BrimloObject(const BrimloObject&) = delete;
  BrimloObject& operator=(const BrimloObject&) = delete;
  ~BrimloObject() override;

  BrimloObject* asBrimloObject() noexcept final { return this; }

  /// The box that stores the record, or nullptr (also once that box was
  /// released).
  std::shared_ptr<BoxBaseImpl> box() const { return box_.lock(); }
  std::optional<BoxKey> key() const { return isInBox() ? std::optional<BoxKey>(key_) : std::nullopt; }
  /// Linked to a box under a key; that box may be closed or released.
  bool isInBox() const noexcept { return (links_ & kInBox) != 0; }

  /// Deletes the record's entry from its box. Fails with BrimloError
  /// "This object is currently not in a box." when it has none.
  Future<void> deleteFromBox();

  // --- engine internal ---------------------------------------------------
  /// Links the record to `box` under `key`. BrimloError when it is linked to
  /// another box (open, closed or released) or to another key. Takes the box
  /// weakly, as the record keeps it: a box links every record it replays.
  void linkToBox(const std::weak_ptr<BoxBaseImpl>& box, const BoxKey& key);
  /// Detaches the record and marks the BrimloLists it is in for rebuilding.
  void dispose();
  /// Adds 1 to the record's count for `list`; BrimloError "This object is
  /// currently not in a box." when the record has no box.
  void linkBrimloList(const std::shared_ptr<BrimloListImpl>& list);
  /// Subtracts 1 from the count; the entry goes when it reaches 0.
  void unlinkBrimloList(const BrimloListImpl* list);
  /// How often the record occurs in `list` (0 when not linked).
  int brimloListCount(const BrimloListImpl* list) const;
  /// Drops every link to `list` (the list is being destroyed).
  void forgetBrimloList(const BrimloListImpl* list) noexcept;

 private:
  struct ListLink {
    std::weak_ptr<BrimloListImpl> list;
    int count = 0;
  };
  using ListLinks = std::unordered_map<const BrimloListImpl*, ListLink>;

  /// The lists the record is in; null while it is in none, which most
  /// records are.
  ListLinks* lists() const noexcept { return reinterpret_cast<ListLinks*>(links_ & ~kInBox); }
  void setLists(ListLinks* lists) noexcept { links_ = reinterpret_cast<std::uintptr_t>(lists) | (links_ & kInBox); }
  void dropListsIfEmpty() noexcept;

  std::weak_ptr<BoxBaseImpl> box_;
  BoxKey key_;  ///< meaningful while isInBox()
  // A box holds millions of records: the in-box flag shares a word with the
  // pointer to the list links (whose alignment leaves the low bit free).
  static constexpr std::uintptr_t kInBox = 1;
  std::uintptr_t links_ = 0;
};

}  // namespace brimlo
