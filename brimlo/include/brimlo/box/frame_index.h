#pragma once

// A box's index: its live frames ordered by key, with positional access.
//
// The frames sit in blocks of up to kBlockCapacity pointers, the blocks in
// key order; a frame's key is the one stored in the frame itself. A box of a
// million entries thus costs about one pointer per entry, where a node per
// entry (a tree or a skip list) costs several words and an allocation.
//
// - Appending a key greater than every key present (the common case: boxes
//   replay their files in key order and `add` takes ascending keys) fills the
//   last block and then starts a new one, so the blocks of such a box are
//   full.
// - Inserting elsewhere puts the frame into its block, splitting a full block
//   in two; removing takes it out and drops a block that empties.
// - Lookup by key is a binary search over the blocks' last keys, kept side
//   by side in one array (a search through the blocks themselves would read
//   a cold frame at every step), then within the block; in a block of
//   consecutive integer keys, as a box that took its keys from `add` has,
//   the key's place is computed from the block's last key and checked. Lookup by position uses the
//   running counts of entries before each block, brought up to date after
//   changes when next needed.
//
// Not thread-safe; not copyable.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "brimlo/box/frame.h"
#include "brimlo/util/errors.h"

namespace brimlo {

class FrameIndex {
 public:
  static constexpr std::size_t kBlockCapacity = 512;

  /// One entry as iteration gives it: its key and its frame.
  class Entry {
   public:
    explicit Entry(const FramePtr& frame) : frame_(&frame) {}
    const BoxKey& key() const noexcept { return (*frame_)->key; }
    const FramePtr& value() const noexcept { return *frame_; }

   private:
    const FramePtr* frame_;
  };

  /// Forward iterator over the entries in key order.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Entry;

    const_iterator() = default;
    const_iterator(const std::vector<std::vector<FramePtr>>* blocks, std::size_t block, std::size_t at)
        : blocks_(blocks), block_(block), at_(at) {}
    Entry operator*() const { return Entry((*blocks_)[block_][at_]); }
    const_iterator& operator++() {
      if (++at_ == (*blocks_)[block_].size()) {
        ++block_;
        at_ = 0;
      }
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator copy = *this;
      ++*this;
      return copy;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.block_ == b.block_ && a.at_ == b.at_;
    }

   private:
    const std::vector<std::vector<FramePtr>>* blocks_ = nullptr;
    std::size_t block_ = 0;
    std::size_t at_ = 0;
  };

  FrameIndex() = default;
  FrameIndex(const FrameIndex&) = delete;
  FrameIndex& operator=(const FrameIndex&) = delete;

  std::size_t length() const noexcept { return length_; }
  bool empty() const noexcept { return length_ == 0; }

  const_iterator begin() const noexcept { return const_iterator(&blocks_, 0, 0); }
  const_iterator end() const noexcept { return const_iterator(&blocks_, blocks_.size(), 0); }
  /// The first entry whose key is greater than `key` (end() when none);
  /// `key` need not be present. Like every iterator here, valid until the
  /// next change of the index.
  const_iterator upperBound(const BoxKey& key) const;

  /// The frame under `key`, or nullptr.
  const FramePtr* find(const BoxKey& key) const;
  bool contains(const BoxKey& key) const { return find(key) != nullptr; }
  /// The frame at `index` in key order; RangeError unless 0 <= index < length.
  const FramePtr& getAt(std::size_t index) const;

  /// Stores `frame` under its key. Gives the frame it replaced, or nothing
  /// when the key is new.
  std::optional<FramePtr> insert(FramePtr frame);
  /// Removes `key`; gives its frame, or nothing when it was absent.
  std::optional<FramePtr> remove(const BoxKey& key);
  void clear() noexcept;

 private:
  struct Place {
    std::size_t block;
    std::size_t at;
    bool found;
  };
  /// Where `key` is, or where it would go.
  Place locate(const BoxKey& key) const;
  /// Counts entries before each block up to `block` inclusive.
  void refreshCountsThrough(std::size_t block) const;
  void countsChangedFrom(std::size_t block) noexcept {
    if (block < countsValid_) countsValid_ = block;
  }

  /// Sets lastKeys_[block] from the block's last frame.
  void keepLastKey(std::size_t block) { lastKeys_[block] = blocks_[block].back()->key; }

  std::vector<std::vector<FramePtr>> blocks_;
  /// lastKeys_[b]: the key of blocks_[b]'s last frame, for every block.
  std::vector<BoxKey> lastKeys_;
  /// before_[b]: entries in the blocks before b; right for b < countsValid_.
  mutable std::vector<std::size_t> before_;
  mutable std::size_t countsValid_ = 0;
  std::size_t length_ = 0;
};

}  // namespace brimlo
