/*
 * Grants one turn at a time, first come first served, from state shared by the whole process. A
 * turn lasts as long as its Holder, whose destructor passes it to the longest waiter or marks it
 * free.
 */
#include "screens/backup/database_files_turn.h"

#include <deque>

namespace quilvo {

namespace {

// Touched only on the UI thread, like the engine's Futures.
struct Turns {
  bool held = false;
  std::deque<std::shared_ptr<brimlo::Promise<DatabaseFilesTurn>>> waiting;
};

Turns& turns() {
  static Turns all;
  return all;
}

}  // namespace

struct DatabaseFilesTurn::Holder {
  ~Holder() {
    Turns& all = turns();
    if (all.waiting.empty()) {
      all.held = false;
      return;
    }
    // The flag stays set during the handover, so a new take() queues instead of getting a second
    // turn. The waiter leaves the queue before it is resolved, so it cannot be served twice.
    const auto next = all.waiting.front();
    all.waiting.pop_front();
    next->resolve(DatabaseFilesTurn(std::make_shared<Holder>()));
  }
};

brimlo::Future<DatabaseFilesTurn> DatabaseFilesTurn::take() {
  Turns& all = turns();
  if (!all.held) {
    all.held = true;
    return brimlo::Future<DatabaseFilesTurn>::ready(DatabaseFilesTurn(std::make_shared<Holder>()));
  }
  auto promise = std::make_shared<brimlo::Promise<DatabaseFilesTurn>>();
  all.waiting.push_back(promise);
  return promise->future();
}

std::size_t DatabaseFilesTurn::waiting() { return turns().waiting.size(); }

}  // namespace quilvo
