#pragma once

// A broadcast channel of events with asynchronous delivery.
//
// `add` never calls a listener itself: it posts one task to the current
// EventLoop that hands the event to every listener subscribed at the moment
// of the `add` (and still subscribed when the task runs). Events therefore
// reach listeners after the raising call has returned, in the order raised.
// An event raised while nobody listens is dropped without posting anything.
//
// Listeners must not throw. A listener may cancel subscriptions (its own or
// others') and add new ones while it is being called.

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "brimlo/util/async.h"

namespace brimlo {

template <class E>
class EventStream {
  struct Listener {
    std::function<void(const E&)> onEvent;
    std::function<void()> onDone;
    bool active = true;
  };
  struct Shared {
    std::vector<std::shared_ptr<Listener>> listeners;
    std::optional<Future<void>> closed;
  };

 public:
  /// A listener's registration. Cancelled by cancel() or on destruction;
  /// after cancelling, no further event reaches the listener, not even one
  /// already raised. May outlive the stream.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept
        : stream_(std::move(other.stream_)), listener_(std::move(other.listener_)) {}
    Subscription& operator=(Subscription&& other) noexcept {
      if (this != &other) {
        cancel();
        stream_ = std::move(other.stream_);
        listener_ = std::move(other.listener_);
      }
      return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    bool active() const noexcept { return listener_ && listener_->active; }

    void cancel() noexcept {
      if (!listener_) return;
      listener_->active = false;
      if (auto shared = stream_.lock()) {
        auto& list = shared->listeners;
        for (auto it = list.begin(); it != list.end(); ++it) {
          if (*it == listener_) {
            list.erase(it);
            break;
          }
        }
      }
      listener_.reset();
      stream_.reset();
    }

   private:
    friend class EventStream;
    Subscription(std::weak_ptr<Shared> stream, std::shared_ptr<Listener> listener)
        : stream_(std::move(stream)), listener_(std::move(listener)) {}

    std::weak_ptr<Shared> stream_;
    std::shared_ptr<Listener> listener_;
  };

  EventStream() : shared_(std::make_shared<Shared>()) {}
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;

  /// Subscribes `onEvent`; `onDone` (optional) runs once when the stream
  /// closes. On a closed stream only `onDone` runs, from the loop.
  [[nodiscard]] Subscription listen(std::function<void(const E&)> onEvent, std::function<void()> onDone = {}) {
    auto listener = std::make_shared<Listener>(Listener{std::move(onEvent), std::move(onDone), true});
    if (shared_->closed) {
      listener->active = false;
      if (listener->onDone) EventLoop::current().post(std::move(listener->onDone));
      return Subscription();
    }
    shared_->listeners.push_back(listener);
    return Subscription(shared_, std::move(listener));
  }

  bool hasListeners() const noexcept { return !shared_->listeners.empty(); }
  bool isClosed() const noexcept { return shared_->closed.has_value(); }

  /// Raises `event`. Dropped when nobody listens or the stream is closed.
  void add(E event) {
    if (shared_->listeners.empty()) return;
    EventLoop::current().post([targets = shared_->listeners, event = std::move(event)] {
      for (const auto& listener : targets) {
        if (listener->active) listener->onEvent(event);
      }
    });
  }

  /// Closes the stream: events raised before are still delivered, then every
  /// listener's `onDone` runs and the returned Future completes. Closing
  /// again gives the same Future.
  Future<void> close() {
    if (shared_->closed) return *shared_->closed;
    Promise<void> done;
    shared_->closed = done.future();
    auto targets = std::move(shared_->listeners);
    shared_->listeners.clear();
    EventLoop::current().post([targets = std::move(targets), done]() mutable {
      for (const auto& listener : targets) {
        if (!listener->active) continue;
        listener->active = false;
        if (listener->onDone) listener->onDone();
      }
      done.resolve();
    });
    return *shared_->closed;
  }

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace brimlo
