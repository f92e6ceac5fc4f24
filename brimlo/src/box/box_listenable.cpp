/*
 * Calls its listeners on each box event, staying subscribed to the box only while it has
 * listeners.
 */
#include "brimlo/box/box_listenable.h"

#include "brimlo/box/box_base_impl.h"

namespace brimlo {

BoxListenable::BoxListenable(BoxBaseImpl& box) : box_(box) {}

BoxListenable::~BoxListenable() = default;

BoxListenable::ListenerId BoxListenable::addListener(Listener listener) {
  if (listeners_.empty()) {
    subscription_.emplace(box_.watch().listen([this](const BoxEvent&) { notifyListeners(); }));
  }
  const ListenerId id = nextId_++;
  listeners_.push_back(std::make_shared<Entry>(Entry{id, std::move(listener), true}));
  return id;
}

void BoxListenable::removeListener(ListenerId id) {
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    if ((*it)->id == id) {
      (*it)->active = false;
      listeners_.erase(it);
      break;
    }
  }
  if (listeners_.empty()) subscription_.reset();
}

void BoxListenable::notifyListeners() {
  // A listener may add or remove listeners while it runs, so the loop walks a copy. Entries are
  // shared with it, so one removed meanwhile is skipped through its active flag.
  const auto snapshot = listeners_;
  for (const auto& entry : snapshot) {
    if (entry->active) entry->call();
  }
}

}  // namespace brimlo
