#include "brimlo/box/frame_index.h"

namespace brimlo {

namespace {

// Integer keys, which nearly every box has, are compared here without the
// call into the general comparator: replay compares once per frame.
bool keyBefore(const BoxKey& a, const BoxKey& b) {
  if (a.isInt() && b.isInt()) return a.asInt() < b.asInt();
  return defaultKeyComparator(a, b) < 0;
}

bool keyLess(const FramePtr& frame, const BoxKey& key) { return keyBefore(frame->key, key); }

}  // namespace

FrameIndex::Place FrameIndex::locate(const BoxKey& key) const {
  if (blocks_.empty()) return {0, 0, false};
  // The first block whose last key is not below `key`.
  const auto last = std::partition_point(lastKeys_.begin(), lastKeys_.end(),
                                         [&key](const BoxKey& blockLast) { return keyBefore(blockLast, key); });
  if (last == lastKeys_.end()) return {blocks_.size() - 1, blocks_.back().size(), false};
  const auto blockAt = static_cast<std::size_t>(last - lastKeys_.begin());
  const std::vector<FramePtr>& block = blocks_[blockAt];
  if (key.isInt() && last->isInt()) {
    // Consecutive keys put `key` at its distance from the block's last key,
    // which is not below it.
    const std::uint64_t fromLast = static_cast<std::uint64_t>(last->asInt()) - static_cast<std::uint64_t>(key.asInt());
    if (fromLast < block.size()) {
      const std::size_t guess = block.size() - 1 - static_cast<std::size_t>(fromLast);
      if (block[guess]->key == key) return {blockAt, guess, true};
    }
  }
  const auto at = std::lower_bound(block.begin(), block.end(), key, keyLess);
  const bool found = defaultKeyComparator((*at)->key, key) == 0;
  return {blockAt, static_cast<std::size_t>(at - block.begin()), found};
}

FrameIndex::const_iterator FrameIndex::upperBound(const BoxKey& key) const {
  Place place = locate(key);
  if (place.found) ++place.at;
  // A place just past its block's last entry is the next block's first.
  if (place.block < blocks_.size() && place.at == blocks_[place.block].size())
    return const_iterator(&blocks_, place.block + 1, 0);
  return const_iterator(&blocks_, place.block, place.at);
}

const FramePtr* FrameIndex::find(const BoxKey& key) const {
  const Place place = locate(key);
  return place.found ? &blocks_[place.block][place.at] : nullptr;
}

void FrameIndex::refreshCountsThrough(std::size_t block) const {
  if (before_.size() < blocks_.size()) before_.resize(blocks_.size());
  for (std::size_t b = countsValid_; b <= block; ++b) before_[b] = b == 0 ? 0 : before_[b - 1] + blocks_[b - 1].size();
  if (block + 1 > countsValid_) countsValid_ = block + 1;
}

const FramePtr& FrameIndex::getAt(std::size_t index) const {
  if (index >= length_) {
    throw RangeError("Index out of range: " + std::to_string(index) + " (length " + std::to_string(length_) + ")");
  }
  refreshCountsThrough(blocks_.size() - 1);
  // The last block whose first position is not beyond `index`.
  const auto after =
      std::upper_bound(before_.begin(), before_.begin() + static_cast<std::ptrdiff_t>(blocks_.size()), index);
  const std::size_t block = static_cast<std::size_t>(after - before_.begin()) - 1;
  return blocks_[block][index - before_[block]];
}

std::optional<FramePtr> FrameIndex::insert(FramePtr frame) {
  if (!blocks_.empty() && keyBefore(blocks_.back().back()->key, frame->key)) {
    // After every key present: the common case.
    if (blocks_.back().size() < kBlockCapacity) {
      lastKeys_.back() = frame->key;
      blocks_.back().push_back(std::move(frame));
    } else {
      // A box that filled a block is a big one, replaying or appending: the
      // new block gets its whole room at once instead of growing into it
      // by doubling, which would allocate and move its pointers nine times.
      std::vector<FramePtr>& block = blocks_.emplace_back();
      block.reserve(kBlockCapacity);
      lastKeys_.push_back(frame->key);
      block.push_back(std::move(frame));
    }
    ++length_;
    return std::nullopt;
  }
  if (blocks_.empty()) {
    lastKeys_.push_back(frame->key);
    blocks_.emplace_back().push_back(std::move(frame));
    ++length_;
    countsChangedFrom(0);
    return std::nullopt;
  }
  Place place = locate(frame->key);
  const std::size_t first = place.block;
  std::vector<FramePtr>* block = &blocks_[place.block];
  if (place.found) return std::exchange((*block)[place.at], std::move(frame));
  if (block->size() == kBlockCapacity) {
    // Split the full block; the new entry goes into the half that holds its place.
    const std::size_t half = kBlockCapacity / 2;
    std::vector<FramePtr> upper(std::make_move_iterator(block->begin() + half), std::make_move_iterator(block->end()));
    block->erase(block->begin() + half, block->end());
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(place.block) + 1, std::move(upper));
    lastKeys_.insert(lastKeys_.begin() + static_cast<std::ptrdiff_t>(place.block), BoxKey());
    keepLastKey(place.block);
    if (place.at > half) {
      ++place.block;
      place.at -= half;
    }
    block = &blocks_[place.block];
  }
  block->insert(block->begin() + static_cast<std::ptrdiff_t>(place.at), std::move(frame));
  keepLastKey(place.block);  // the lower half of a split may end with the new entry
  ++length_;
  countsChangedFrom(first + 1);
  return std::nullopt;
}

std::optional<FramePtr> FrameIndex::remove(const BoxKey& key) {
  const Place place = locate(key);
  if (!place.found) return std::nullopt;
  std::vector<FramePtr>& block = blocks_[place.block];
  std::optional<FramePtr> removed(std::move(block[place.at]));
  block.erase(block.begin() + static_cast<std::ptrdiff_t>(place.at));
  --length_;
  if (block.empty()) {
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(place.block));
    lastKeys_.erase(lastKeys_.begin() + static_cast<std::ptrdiff_t>(place.block));
    countsChangedFrom(place.block);
  } else {
    if (place.at == block.size()) keepLastKey(place.block);
    countsChangedFrom(place.block + 1);
  }
  return removed;
}

void FrameIndex::clear() noexcept {
  blocks_.clear();
  lastKeys_.clear();
  before_.clear();
  countsValid_ = 0;
  length_ = 0;
}

}  // namespace brimlo
