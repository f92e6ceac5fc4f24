#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "brimlo/box/frame.h"
#include "brimlo/util/box_key.h"

namespace brimlo {

/// The change set of one write that has not reached the disk yet.
///
/// `deleted` holds each key at most once. The program writes one entry at a
/// time, so it is a short list searched from the front, not a hash map that
/// every write would have to allocate.
struct KeyTransaction {
  std::vector<BoxKey> added;                         ///< keys the write gave a value, in frame order
  std::vector<std::pair<BoxKey, FramePtr>> deleted;  ///< key -> frame the write replaced or removed

  /// The frame recorded as replaced under `key`, or nullptr.
  FramePtr* findDeleted(const BoxKey& key) {
    for (auto& [k, frame] : deleted) {
      if (k == key) return &frame;
    }
    return nullptr;
  }
  bool hasDeleted(const BoxKey& key) { return findDeleted(key) != nullptr; }
  /// Records `frame` as replaced under `key`, over any earlier record.
  void setDeleted(const BoxKey& key, FramePtr frame) {
    if (FramePtr* existing = findDeleted(key))
      *existing = std::move(frame);
    else
      deleted.emplace_back(key, std::move(frame));
  }
  void eraseDeleted(const BoxKey& key) {
    std::erase_if(deleted, [&key](const auto& entry) { return entry.first == key; });
  }
};

/// The pending transactions of a keystore, oldest first.
///
/// A transaction lives from the start of a write until the backend has
/// stored it, so nearly always at most one is pending. A finished
/// transaction's slot is emptied (its replaced frames are let go at once) but
/// kept with its lists' room, and the next write reuses it instead of
/// allocating a new change set. Lists that an unusually large batch has grown
/// are given back.
class TransactionQueue {
 public:
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  /// The transaction at `position`, 0 being the oldest.
  KeyTransaction& operator[](std::size_t position) { return slots_[head_ + position]; }
  KeyTransaction& back() { return slots_[head_ + size_ - 1]; }

  /// Appends an empty transaction and gives it.
  KeyTransaction& pushBack() {
    if (head_ + size_ == slots_.size()) {
      if (head_ == 0) {
        slots_.emplace_back();
      } else {
        // Emptied slots in front of the pending ones: move them behind.
        std::rotate(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(head_), slots_.end());
        head_ = 0;
      }
    }
    return slots_[head_ + size_++];
  }
  void popFront() {
    emptySlot(slots_[head_]);
    ++head_;
    --size_;
    if (size_ == 0) head_ = 0;
  }
  void popBack() { eraseAt(size_ - 1); }
  /// Removes the transaction at `position`; the later ones move up.
  void eraseAt(std::size_t position) {
    const auto at = slots_.begin() + static_cast<std::ptrdiff_t>(head_ + position);
    emptySlot(*at);
    std::rotate(at, at + 1, slots_.begin() + static_cast<std::ptrdiff_t>(head_ + size_));
    --size_;
    if (size_ == 0) head_ = 0;
  }

 private:
  static constexpr std::size_t kKeptRoom = 64;

  static void emptySlot(KeyTransaction& transaction) {
    clearKeepingRoom(transaction.added);
    clearKeepingRoom(transaction.deleted);
  }
  template <class T>
  static void clearKeepingRoom(std::vector<T>& list) {
    if (list.capacity() > kKeptRoom)
      std::vector<T>().swap(list);
    else
      list.clear();
  }

  std::vector<KeyTransaction> slots_;
  std::size_t head_ = 0;  ///< slot of the oldest pending transaction
  std::size_t size_ = 0;  ///< pending transactions
};

}  // namespace brimlo
