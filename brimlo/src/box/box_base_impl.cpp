#include "brimlo/box/box_base_impl.h"

#include <iostream>

#include "brimlo/box/box_listenable.h"
#include "brimlo/brimlo_impl.h"
#include "brimlo/util/errors.h"

namespace brimlo {

namespace {
constexpr const char* kBoxClosed = "Box has already been closed.";

/// A batch of one frame, moved in rather than copied out of an initializer
/// list (which would cost a reference count up and down per write).
std::vector<FramePtr> batchOf(FramePtr frame) {
  std::vector<FramePtr> frames;
  frames.push_back(std::move(frame));
  return frames;
}
}  // namespace

// The keystore gets a raw pointer because no shared_ptr owns the box yet: weak_from_this() would
// still be empty here.
BoxBaseImpl::BoxBaseImpl(BrimloImpl& root, std::string name, ValueType recordType,
                         std::shared_ptr<StorageBackend> backend, CompactionStrategy compactionStrategy)
    : root_(root),
      name_(std::move(name)),
      recordType_(std::move(recordType)),
      backend_(std::move(backend)),
      compactionStrategy_(compactionStrategy),
      keystore_(std::make_unique<Keystore>(this)) {}

// Defined here because the header only forward-declares BoxListenable, and destroying listenable_
// needs the complete type.
BoxBaseImpl::~BoxBaseImpl() = default;

void BoxBaseImpl::checkOpen() const {
  if (!open_) throw BrimloError(kBoxClosed);
}

std::string BoxBaseImpl::kindName() const { return (lazy() ? "LazyBox<" : "Box<") + recordType_.name + ">"; }

std::size_t BoxBaseImpl::length() const {
  checkOpen();
  return keystore_->length();
}

bool BoxBaseImpl::containsKey(const BoxKey& key) const {
  checkOpen();
  return keystore_->containsKey(key);
}

Value BoxBaseImpl::get(const BoxKey& key, const Value& defaultValue) const {
  checkOpen();
  // An entry that holds a null value gives that null; `defaultValue` stands in only for a key
  // without an entry.
  const FramePtr* frame = keystore_->index().find(key);
  return frame ? (*frame)->value : defaultValue;
}

Value BoxBaseImpl::getAt(std::size_t index) const {
  checkOpen();
  return keystore_->index().getAt(index)->value;
}

std::vector<BoxKey> BoxBaseImpl::keys() const {
  checkOpen();
  return keystore_->getKeys();
}

std::vector<Value> BoxBaseImpl::values() const {
  checkOpen();
  return keystore_->getValues();
}

void BoxBaseImpl::forEach(const std::function<void(const BoxKey&, const Value&)>& visit) const {
  checkOpen();
  // This walks the live index, so `visit` must not change the box: an insert or removal can move
  // the blocks under the iterator.
  for (const auto& node : keystore_->index()) visit(node.key(), node.value()->value);
}

std::size_t BoxBaseImpl::forEachAfter(const BoxKey* after, std::size_t limit,
                                      const std::function<void(const BoxKey&, const Value&)>& visit) const {
  checkOpen();
  const FrameIndex& index = keystore_->index();
  std::size_t visited = 0;
  // With keys 1, 2 and 5, both `after` = 2 and `after` = 3 start at 5 and give 1 for any `limit`
  // above 0.
  for (auto entry = after ? index.upperBound(*after) : index.begin(); visited < limit && entry != index.end();
       ++entry, ++visited)
    visit((*entry).key(), (*entry).value()->value);
  return visited;
}

Future<void> BoxBaseImpl::put(const BoxKey& key, Value value) {
  return writeFrames<void>(batchOf(Frame::make(key, std::move(value))));
}

Future<void> BoxBaseImpl::putAll(std::vector<std::pair<BoxKey, Value>> entries) {
  std::vector<FramePtr> frames;
  frames.reserve(entries.size());
  for (auto& [key, value] : entries) frames.push_back(Frame::make(std::move(key), std::move(value)));
  return writeFrames<void>(std::move(frames));
}

Future<std::int64_t> BoxBaseImpl::add(Value value) {
  const std::int64_t key = keystore_->autoIncrement();
  return writeFrames<std::int64_t>(batchOf(Frame::make(key, std::move(value))), key);
}

Future<void> BoxBaseImpl::putAt(std::size_t index, Value value) {
  // This method is no coroutine, so without the catch a closed box or a bad index would throw at
  // the caller instead of failing the Future.
  try {
    checkOpen();
    BoxKey key = keystore_->getAt(index)->key;
    return put(key, std::move(value));
  } catch (...) {
    return Future<void>::failed(std::current_exception());
  }
}

Future<void> BoxBaseImpl::deleteKey(const BoxKey& key) { return deleteAll({key}); }

Future<void> BoxBaseImpl::deleteAll(const std::vector<BoxKey>& keys) {
  std::vector<FramePtr> frames;
  for (const BoxKey& key : keys) {
    if (keystore_->containsKey(key)) frames.push_back(Frame::deletion(key));
  }
  return writeFrames<void>(std::move(frames));
}

template <class Result>
Future<Result> BoxBaseImpl::writeFrames(std::vector<FramePtr> frames, detail::Stored<Result> result) {
  // Keeps the box alive until the write has settled, even if the root lets
  // go of it meanwhile.
  auto self = weak_from_this().lock();
  checkOpen();
  if (!keystore_->beginTransaction(frames)) {
    if constexpr (std::is_void_v<Result>) {
      co_return;
    } else {
      co_return result;
    }
  }

  Future<void> written;
  try {
    written = backend_->writeFrames(std::move(frames));  // the index holds them now
    lastWrite_ = written;
  } catch (...) {
    // Failed before it was queued behind earlier writes: ours is the newest.
    keystore_->cancelNewestTransaction();
    throw;
  }
  std::exception_ptr failure;
  try {
    co_await written;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    keystore_->cancelTransaction();
    std::rethrow_exception(failure);
  }
  keystore_->commitTransaction();

  if (compactionStrategy_(static_cast<std::int64_t>(keystore_->length()), keystore_->deletedEntries())) {
    // The write is stored whatever happens to the compaction, so a failed
    // compaction must not make it look failed. The superseded count is left
    // as it was, so the next write tries again.
    std::exception_ptr compactionFailure;
    try {
      co_await compact();
    } catch (...) {
      compactionFailure = std::current_exception();
    }
    if (compactionFailure) logCompactionFailure(compactionFailure);
  }
  if constexpr (!std::is_void_v<Result>) co_return result;
}

void BoxBaseImpl::logCompactionFailure(const std::exception_ptr& failure) const {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    std::cerr << "Could not compact box \"" << name_ << "\": " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "Could not compact box \"" << name_ << "\"." << std::endl;
  }
}

EventStream<BoxEvent>& BoxBaseImpl::watch() {
  checkOpen();
  return keystore_->watch();
}

BoxListenable& BoxBaseImpl::listenable() {
  if (!listenable_) listenable_ = std::make_unique<BoxListenable>(*this);
  return *listenable_;
}

Future<void> BoxBaseImpl::compact() {
  auto self = weak_from_this().lock();
  checkOpen();
  if (!backend_->supportsCompaction() || keystore_->deletedEntries() <= 0) co_return;
  // A write still pending may fail and give its key back the frame it
  // replaced, which frames taken now would not hold: the compacted file would
  // lose an entry the box shows. So they are taken once every write started
  // so far has settled; the backend finishes writes in the order started.
  while (keystore_->pendingTransactions() > 0) {
    const Future<void> newest = lastWrite_;
    try {
      co_await newest;
    } catch (...) {
      // That write's own caller gets its failure.
    }
    if (!open_) co_return;
  }
  co_await backend_->compact(keystore_->frames());
  keystore_->resetDeletedEntries();
}

Future<void> BoxBaseImpl::close() {
  auto self = weak_from_this().lock();
  if (!open_) co_return;
  // Cleared before the first await, so calls arriving during the shutdown already find the box
  // closed and a second close() returns at once.
  open_ = false;
  co_await keystore_->close();
  // The root may drop its reference here; `self` keeps backend_ valid for the last step.
  root_.unregisterBox(*this);
  co_await backend_->close();
}

}  // namespace brimlo
