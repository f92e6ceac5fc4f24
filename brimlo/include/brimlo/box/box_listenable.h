#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "brimlo/box/box_event.h"
#include "brimlo/util/event_stream.h"

namespace brimlo {

class BoxBaseImpl;

/// Calls its listeners after each change of a box, in the order they were
/// added. Subscribes to the box's change events when the first listener is
/// added and cancels that subscription when the last one is removed.
/// Owned by its box (BoxBaseImpl::listenable()); must not outlive it.
class BoxListenable {
 public:
  using Listener = std::function<void()>;
  /// Identifies an added listener for removeListener().
  using ListenerId = std::uint64_t;

  explicit BoxListenable(BoxBaseImpl& box);
  ~BoxListenable();
  BoxListenable(const BoxListenable&) = delete;
  BoxListenable& operator=(const BoxListenable&) = delete;

  /// The box.
  BoxBaseImpl& value() const noexcept { return box_; }

  /// Adds `listener`. The first listener subscribes to the box's events,
  /// which throws BrimloError "Box has already been closed." on a closed box.
  ListenerId addListener(Listener listener);
  /// Removes the listener; unknown ids are ignored. A listener removed while
  /// the listeners are being called is not called afterwards.
  void removeListener(ListenerId id);
  std::size_t listenerCount() const noexcept { return listeners_.size(); }

 private:
  struct Entry {
    ListenerId id;
    Listener call;
    bool active = true;
  };

  void notifyListeners();

  BoxBaseImpl& box_;
  // Dispatch walks a snapshot, so listeners may add or remove listeners
  // while being called without disturbing the walk.
  std::vector<std::shared_ptr<Entry>> listeners_;
  std::optional<EventStream<BoxEvent>::Subscription> subscription_;
  ListenerId nextId_ = 1;
};

}  // namespace brimlo
