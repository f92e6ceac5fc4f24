#include "brimlo/box/keystore.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "brimlo/box/box_base_impl.h"
#include "brimlo/object/brimlo_object.h"
#include "brimlo/util/errors.h"

namespace brimlo {

namespace {

BrimloObject* rawObjectOf(const Value& value) {
  if (value.kind() != ValueKind::Record) return nullptr;
  Record* record = value.asRecord().get();
  return record ? record->asBrimloObject() : nullptr;
}

std::shared_ptr<BrimloObject> objectOf(const Value& value) {
  BrimloObject* object = rawObjectOf(value);
  return object ? std::shared_ptr<BrimloObject>(value.asRecord(), object) : nullptr;
}

bool contains(const std::vector<BoxKey>& keys, const BoxKey& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

Keystore::Keystore(BoxBaseImpl* box) : box_(box) {}

Keystore::~Keystore() = default;

bool Keystore::containsKey(const BoxKey& key) const { return index_.contains(key); }

FramePtr Keystore::get(const BoxKey& key) const {
  const FramePtr* frame = index_.find(key);
  return frame ? *frame : nullptr;
}

FramePtr Keystore::getAt(std::size_t index) const { return index_.getAt(index); }

std::vector<FramePtr> Keystore::frames() const {
  std::vector<FramePtr> out;
  out.reserve(index_.length());
  for (const auto& node : index_) out.push_back(node.value());
  return out;
}

std::vector<BoxKey> Keystore::getKeys() const {
  std::vector<BoxKey> out;
  out.reserve(index_.length());
  for (const auto& node : index_) out.push_back(node.key());
  return out;
}

std::vector<Value> Keystore::getValues() const {
  std::vector<Value> out;
  out.reserve(index_.length());
  for (const auto& node : index_) out.push_back(node.value()->value);
  return out;
}

const std::weak_ptr<BoxBaseImpl>& Keystore::boxRef() {
  // Taken once the box is owned by a shared_ptr, not per record: replay
  // links every record of the file, and each weak_from_this() costs two
  // atomic count changes.
  if (boxRef_.expired()) [[unlikely]]
    boxRef_ = box_->weak_from_this();
  return boxRef_;
}

inline void Keystore::link(BrimloObject& object, const BoxKey& key) {
  if (box_) object.linkToBox(boxRef(), key);
}

FramePtr Keystore::insert(FramePtr frame, bool notify) {
  // Held by the index (or by the caller, for a deletion) until this returns.
  const Frame& inserted = *frame;
  BrimloObject* object = nullptr;
  if (!inserted.deleted) {
    if (inserted.key.isInt() && inserted.key.asInt() > autoIncrement_) autoIncrement_ = inserted.key.asInt();
    object = rawObjectOf(inserted.value);
    if (object) link(*object, inserted.key);
  }
  // Moved, not copied: replay inserts every frame of the file here.
  std::optional<FramePtr> result = inserted.deleted ? index_.remove(inserted.key) : index_.insert(std::move(frame));
  if (result) {
    ++deletedEntries_;
    // The replaced frame, held by `result`, keeps its record alive.
    BrimloObject* old = rawObjectOf((*result)->value);
    if (old && old != object) old->dispose();
  }
  if (notify && (!inserted.deleted || result)) raise(inserted.key, inserted.deleted ? nullptr : &inserted.value);
  return result ? std::move(*result) : nullptr;
}

std::int64_t Keystore::autoIncrement() { return ++autoIncrement_; }

bool Keystore::beginTransaction(const std::vector<FramePtr>& frames) {
  transactions_.pushBack();
  // A key met twice in one batch keeps the frame from before the batch, so a
  // failed write restores what was there before it, not its own first frame.
  // The program writes one frame at a time, which needs no set at all.
  std::optional<std::unordered_set<BoxKey>> touched;
  if (frames.size() > 1) touched.emplace();
  try {
    for (const FramePtr& frame : frames) {
      const bool firstTouch = !touched || touched->insert(frame->key).second;
      FramePtr replaced = insert(frame, true);
      KeyTransaction& transaction = transactions_.back();
      if (!frame->deleted) transaction.added.push_back(frame->key);
      if (replaced && firstTouch) transaction.deleted.emplace_back(frame->key, std::move(replaced));
    }
  } catch (...) {
    cancelNewestTransaction();
    throw;
  }
  const KeyTransaction& transaction = transactions_.back();
  if (transaction.added.empty() && transaction.deleted.empty()) {
    transactions_.popBack();
    return false;
  }
  return true;
}

void Keystore::commitTransaction() {
  if (!transactions_.empty()) transactions_.popFront();
}

void Keystore::cancelTransaction() {
  if (!transactions_.empty()) cancelAt(0);
}

void Keystore::cancelNewestTransaction() {
  if (!transactions_.empty()) cancelAt(transactions_.size() - 1);
}

void Keystore::cancelAt(std::size_t position) {
  KeyTransaction cancelled = std::move(transactions_[position]);
  transactions_.eraseAt(position);
  // The transactions from `position` on are the later ones, oldest first.

  for (const auto& [key, previous] : cancelled.deleted) {
    bool handedOver = false;
    for (std::size_t i = position; i < transactions_.size(); ++i) {
      KeyTransaction& later = transactions_[i];
      if (later.hasDeleted(key) || contains(later.added, key)) {
        later.setDeleted(key, previous);
        handedOver = true;
        break;
      }
    }
    if (!handedOver) restore(key, previous);
  }

  // Undoing is the rare path of a failed write: a set of the replaced keys
  // keeps it linear for a batch of any size.
  std::unordered_set<BoxKey> replacedKeys;
  for (const auto& entry : cancelled.deleted) replacedKeys.insert(entry.first);
  std::unordered_set<BoxKey> seen;
  for (const BoxKey& key : cancelled.added) {
    if (cancelled.added.size() > 1 && !seen.insert(key).second) continue;
    const bool override = replacedKeys.count(key) > 0;
    bool handedOver = false;
    for (std::size_t i = position; i < transactions_.size(); ++i) {
      KeyTransaction& later = transactions_[i];
      if (later.hasDeleted(key)) {
        if (!override) later.eraseDeleted(key);
        handedOver = true;
        break;
      }
      if (contains(later.added, key)) {
        handedOver = true;
        break;
      }
    }
    if (!handedOver && !override) unstore(key);
  }
}

void Keystore::restore(const BoxKey& key, const FramePtr& previous) {
  std::optional<FramePtr> current = index_.insert(previous);
  auto restored = objectOf(previous->value);
  if (current) {
    auto failed = objectOf((*current)->value);
    if (failed && failed != restored) failed->dispose();
  }
  // The record was detached when the failed write displaced it; it is back
  // in the box now.
  if (restored && !restored->isInBox() && box_) restored->linkToBox(boxRef(), key);
  raise(key, &previous->value);
}

void Keystore::unstore(const BoxKey& key) {
  std::optional<FramePtr> removed = index_.remove(key);
  if (removed) {
    if (auto object = objectOf((*removed)->value)) object->dispose();
  }
  raise(key, nullptr);
}

void Keystore::raise(const BoxKey& key, const Value* value) {
  if (!events_.hasListeners() || events_.isClosed()) return;
  events_.add(BoxEvent{key, value ? *value : Value(), value == nullptr});
}

Future<void> Keystore::close() { return events_.close(); }

}  // namespace brimlo
