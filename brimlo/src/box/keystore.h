#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "box/box_event.h"
#include "box/frame.h"
#include "util/async.h"
#include "util/indexable_skip_list.h"

namespace brimlo {

class BoxBaseImpl;

/// The change set of one write that has not reached the disk yet.
struct KeyTransaction {
  std::vector<BoxKey> added;                     ///< keys the write gave a value, in frame order
  std::unordered_map<BoxKey, FramePtr> deleted;  ///< key -> frame the write replaced or removed
};

/// A box's in-memory index: every live frame, ordered by key, plus the queue
/// of pending write transactions and the change-event channel.
/// Owned by its box; `box` may be null for a keystore used without one.
class Keystore {
 public:
  explicit Keystore(BoxBaseImpl* box = nullptr);
  ~Keystore();
  Keystore(const Keystore&) = delete;
  Keystore& operator=(const Keystore&) = delete;

  std::size_t length() const noexcept { return index_.length(); }
  /// Stored entries superseded since the file was last compacted.
  std::int64_t deletedEntries() const noexcept { return deletedEntries_; }
  void resetDeletedEntries() noexcept { deletedEntries_ = 0; }
  /// The largest integer key seen so far, -1 at first.
  std::int64_t autoIncrementCounter() const noexcept { return autoIncrement_; }

  bool containsKey(const BoxKey& key) const;
  /// The live frame under `key`, or nullptr.
  FramePtr get(const BoxKey& key) const;
  /// The frame at `index` in key order; RangeError outside 0..length-1.
  FramePtr getAt(std::size_t index) const;
  /// All frames / keys / values in key order (copies of the pointers).
  std::vector<FramePtr> frames() const;
  std::vector<BoxKey> getKeys() const;
  std::vector<Value> getValues() const;
  /// The skip list itself, for callers that walk it without copying.
  const IndexableSkipList<BoxKey, FramePtr>& index() const noexcept { return index_; }

  /// Stores or removes `frame` (see the engine docs for the BrimloObject
  /// checks); returns the frame it replaced or removed, or nullptr. Raises a
  /// BoxEvent when `notify` is on. Throws BrimloError on a BrimloObject that
  /// belongs to another box or key.
  FramePtr insert(FramePtr frame, bool notify = true);
  std::int64_t autoIncrement();

  /// Inserts `frames` and queues their transaction; false when nothing
  /// changed (nothing is queued then).
  bool beginTransaction(const std::vector<FramePtr>& frames);
  /// Drops the oldest transaction: its write reached the disk.
  void commitTransaction();
  /// Undoes the oldest transaction (its write failed), leaving the changes of
  /// later transactions in place.
  void cancelTransaction();
  std::size_t pendingTransactions() const noexcept { return transactions_.size(); }

  /// The change events of this keystore, delivered from the event loop after
  /// the raising call has returned, in the order raised. Events raised while
  /// nobody listens are dropped.
  EventStream<BoxEvent>& watch() noexcept { return events_; }
  /// Closes the event stream; completes when closed.
  Future<void> close();

 private:
  void raise(const BoxKey& key, const Value* value);

  BoxBaseImpl* box_;
  IndexableSkipList<BoxKey, FramePtr> index_;
  std::deque<KeyTransaction> transactions_;
  std::int64_t deletedEntries_ = 0;
  std::int64_t autoIncrement_ = -1;
  EventStream<BoxEvent> events_;
};

}  // namespace brimlo
