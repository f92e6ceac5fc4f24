#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "brimlo/box/box_event.h"
#include "brimlo/box/frame.h"
#include "brimlo/box/frame_index.h"
#include "brimlo/box/transaction_queue.h"
#include "brimlo/util/async.h"
#include "brimlo/util/event_stream.h"

namespace brimlo {

class BoxBaseImpl;
class BrimloObject;

/// A box's in-memory index: every live frame, ordered by key, plus the queue
/// of pending write transactions and the change-event channel.
///
/// Owned by its box; `box` may be null for a keystore used without one (no
/// record linking then). A box must be owned by a shared_ptr for records
/// stored in it to learn their box.
class Keystore {
 public:
  using Index = FrameIndex;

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
  /// The index itself, for callers that walk it without copying.
  const Index& index() const noexcept { return index_; }

  /// Stores `frame`, or removes its key for a deletion frame; returns the
  /// frame it replaced or removed, or nullptr.
  ///
  /// A record value (BrimloObject) is linked to this keystore's box and the
  /// frame's key; BrimloError when it already belongs to another box ("The
  /// same instance of an BrimloObject cannot be stored in two different
  /// boxes.") or to another key of this box (nothing changes then, except the
  /// auto-increment counter). A record displaced by another object is
  /// detached. Raises a BoxEvent when `notify` is on and something changed.
  FramePtr insert(FramePtr frame, bool notify = true);
  /// Increments the auto-increment counter and gives the new value.
  std::int64_t autoIncrement();

  /// Inserts `frames` in order (with events) and queues their transaction;
  /// false when nothing changed (nothing is queued then). If an insert throws,
  /// the frames of the batch inserted before it are undone and the error is
  /// rethrown.
  bool beginTransaction(const std::vector<FramePtr>& frames);
  /// Drops the oldest transaction: its write reached the disk.
  void commitTransaction();
  /// Undoes the oldest transaction (its write failed), leaving the changes of
  /// later transactions in place, and raises events for the keys it restores
  /// or removes.
  void cancelTransaction();
  /// Undoes the newest transaction: for a write that failed before it could
  /// be queued behind the earlier ones.
  void cancelNewestTransaction();
  std::size_t pendingTransactions() const noexcept { return transactions_.size(); }

  /// The change events of this keystore, delivered from the event loop after
  /// the raising call has returned, in the order raised. Events raised while
  /// nobody listens, or after close(), are dropped.
  EventStream<BoxEvent>& watch() noexcept { return events_; }
  /// Closes the event stream; completes when closed.
  Future<void> close();

 private:
  void raise(const BoxKey& key, const Value* value);
  void cancelAt(std::size_t position);
  /// Puts a frame back under its key after a failed write.
  void restore(const BoxKey& key, const FramePtr& previous);
  /// Removes a key whose value came from a failed write.
  void unstore(const BoxKey& key);
  void link(BrimloObject& object, const BoxKey& key);
  /// The box's weak reference; empty while the box is not owned by a
  /// shared_ptr. Only with box_ set.
  const std::weak_ptr<BoxBaseImpl>& boxRef();

  BoxBaseImpl* box_;
  std::weak_ptr<BoxBaseImpl> boxRef_;
  Index index_;
  TransactionQueue transactions_;
  std::int64_t deletedEntries_ = 0;
  std::int64_t autoIncrement_ = -1;
  EventStream<BoxEvent> events_;
};

}  // namespace brimlo
