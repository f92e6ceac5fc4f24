#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "brimlo/backend/storage_backend.h"
#include "brimlo/box/box_event.h"
#include "brimlo/box/compaction_strategy.h"
#include "brimlo/box/keystore.h"
#include "brimlo/registry/type_adapter.h"
#include "brimlo/util/async.h"

namespace brimlo {

class BrimloImpl;
class BoxListenable;

/// A named box: every entry in memory (reads never touch the disk); every
/// write changes the index at once, raises its change event and then appends
/// to the box file through the storage backend. Made and owned by the store
/// root (BrimloImpl::openBox); closed by close() or the root's close().
///
/// Reads on a closed box throw BrimloError "Box has already been closed.";
/// writes report it through their Future. Write Futures fail with the
/// backend's error after the index has been rolled back.
///
/// A write changes the index and raises its events before its Future is
/// returned; the Future completes when the backend has stored the batch (and
/// any compaction that write triggered has finished). A compaction that a
/// write triggered and that fails does not fail the write (the batch is
/// stored): it is reported on the error stream as "Could not compact box
/// "<name>": <error>" and retried after the next write. compact() called
/// directly reports its failure through its own Future. A batch is all or
/// nothing: a refused record (BrimloError from the keystore) undoes the
/// entries of the batch inserted before it and nothing is written. Keys are
/// passed to the backend as they are; keys the file format cannot hold
/// (integers outside 0..4294967295, texts over 255 UTF-8 bytes) make the
/// backend's encoding, and so the write, fail.
///
/// Must be owned by a shared_ptr (the root makes it so): records link to it
/// weakly, and pending writes keep it alive.
class BoxBaseImpl : public std::enable_shared_from_this<BoxBaseImpl> {
 public:
  BoxBaseImpl(BrimloImpl& root, std::string name, ValueType recordType, std::shared_ptr<StorageBackend> backend,
              CompactionStrategy compactionStrategy = defaultCompactionStrategy);
  virtual ~BoxBaseImpl();
  BoxBaseImpl(const BoxBaseImpl&) = delete;
  BoxBaseImpl& operator=(const BoxBaseImpl&) = delete;

  const std::string& name() const noexcept { return name_; }
  bool isOpen() const noexcept { return open_; }
  virtual bool lazy() const noexcept { return false; }
  std::size_t length() const;
  bool isEmpty() const { return length() == 0; }
  const ValueType& recordType() const noexcept { return recordType_; }
  /// "Box<Sale>" (or "LazyBox<...>").
  std::string kindName() const;

  bool containsKey(const BoxKey& key) const;
  /// The value under `key`, or `defaultValue` when there is none.
  Value get(const BoxKey& key, const Value& defaultValue = {}) const;
  /// The value at `index` in key order; RangeError outside 0..length-1.
  Value getAt(std::size_t index) const;
  /// The record under `key` as R, or nullptr.
  template <class R>
  std::shared_ptr<R> getAs(const BoxKey& key) const {
    return get(key).recordAs<R>();
  }
  /// Keys and values in key order (copies).
  std::vector<BoxKey> keys() const;
  std::vector<Value> values() const;
  /// Calls `visit(key, value)` for every entry in key order without copying.
  void forEach(const std::function<void(const BoxKey&, const Value&)>& visit) const;
  /// A walk of the box in pieces: calls `visit(key, value)` for at most
  /// `limit` entries in key order, starting with the first key greater than
  /// `*after` (with the first entry when `after` is null). `after` need not
  /// be in the box, so a caller that keeps the last key it was given resumes
  /// after it whatever was added, replaced or deleted in between: the rest of
  /// the walk sees the box as it is then, entries added before that key are
  /// not visited. Gives the number of entries visited; fewer than `limit`
  /// means the walk has reached the end. The references passed to `visit`
  /// stay valid until this call returns; `visit` must not change the box.
  /// Throws BrimloError "Box has already been closed." on a closed box.
  std::size_t forEachAfter(const BoxKey* after, std::size_t limit,
                           const std::function<void(const BoxKey&, const Value&)>& visit) const;

  Future<void> put(const BoxKey& key, Value value);
  Future<void> putAll(std::vector<std::pair<BoxKey, Value>> entries);
  /// Stores `value` under the next auto-increment key and gives that key.
  Future<std::int64_t> add(Value value);
  /// Stores `value` under the key at position `index`; a bad index fails the
  /// Future with RangeError before anything is written.
  Future<void> putAt(std::size_t index, Value value);
  Future<void> deleteKey(const BoxKey& key);
  /// One write of a deletion frame per given key that has an entry; nothing
  /// is written when none has.
  Future<void> deleteAll(const std::vector<BoxKey>& keys);

  /// Every change of this box, delivered after the raising call returned.
  EventStream<BoxEvent>& watch();
  /// Calls its listeners after each change of this box.
  BoxListenable& listenable();

  /// Rewrites the box file with the live frames when the backend can and
  /// entries have been superseded since the last compaction. The frames are
  /// taken once the writes started before have settled (a failed one may
  /// give a key back its earlier frame); a box closed meanwhile is left as
  /// it is.
  Future<void> compact();
  /// Closes the change events, leaves the root, then closes the backend
  /// after its pending writes. Closing a closed box does nothing.
  Future<void> close();

  // --- engine internal ---------------------------------------------------
  Keystore& keystore() noexcept { return *keystore_; }
  StorageBackend& backend() noexcept { return *backend_; }
  BrimloImpl& root() noexcept { return root_; }

 private:
  /// Writes `frames` as one batch; the Future gives `result` once the batch
  /// is stored. `add` hands its key through here instead of awaiting a
  /// write of its own: a second coroutine would cost every add one more
  /// completion and one more turn of the event loop.
  template <class Result>
  Future<Result> writeFrames(std::vector<FramePtr> frames, detail::Stored<Result> result = {});
  /// One line on the console's error stream naming the box and the error.
  void logCompactionFailure(const std::exception_ptr& failure) const;
  void checkOpen() const;

  BrimloImpl& root_;
  std::string name_;
  ValueType recordType_;
  std::shared_ptr<StorageBackend> backend_;
  CompactionStrategy compactionStrategy_;
  std::unique_ptr<Keystore> keystore_;
  std::unique_ptr<BoxListenable> listenable_;
  Future<void> lastWrite_;  ///< the backend write of the newest write started
  bool open_ = true;
};

/// The only box kind the program opens: values kept in memory.
class BoxImpl final : public BoxBaseImpl {
 public:
  using BoxBaseImpl::BoxBaseImpl;
};

}  // namespace brimlo
