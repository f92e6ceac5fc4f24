#pragma once

// One piece of work at a time on the database files as a whole.
//
// The daily copy reads every box file on a worker thread for seconds on a
// big ledger; a restore closes the boxes and moves other files into their
// place. Run together, the copy could hold a mix of old and restored files
// (and on Windows the move fails while the copy still has a file open), so
// both take a turn here and the later one waits for the earlier to end.

#include <cstddef>
#include <memory>

#include "brimlo/util/async.h"

namespace quilvo {

/// Held while a turn lasts; the turn ends when the last copy of it goes.
class DatabaseFilesTurn {
 public:
  /// Completes, on the UI thread, once every turn taken before has ended;
  /// turns are given in the order they were asked for. Never fails.
  static brimlo::Future<DatabaseFilesTurn> take();

  /// Turns asked for that have not begun yet.
  static std::size_t waiting();

 private:
  struct Holder;
  explicit DatabaseFilesTurn(std::shared_ptr<Holder> holder) : holder_(std::move(holder)) {}
  std::shared_ptr<Holder> holder_;
};

}  // namespace quilvo
