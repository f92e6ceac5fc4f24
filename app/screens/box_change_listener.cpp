/*
 * Ties a box listener to an object's lifetime: the constructor adds it and keeps its id, the
 * destructor removes it by that id.
 */
#include "box_change_listener.h"

#include "brimlo/box/box_listenable.h"

namespace quilvo {

struct BoxChangeListener::Registration {
  std::weak_ptr<brimlo::BoxBaseImpl> box;
  brimlo::BoxListenable::ListenerId id = 0;
};

BoxChangeListener::BoxChangeListener(const std::shared_ptr<brimlo::BoxBaseImpl>& box, std::function<void()> onChange)
    : registration_(std::make_unique<Registration>()) {
  registration_->box = box;
  registration_->id = box->listenable().addListener(std::move(onChange));
}

BoxChangeListener::~BoxChangeListener() {
  // lock() gives null once the box is gone, leaving nothing to remove.
  if (auto box = registration_->box.lock()) box->listenable().removeListener(registration_->id);
}

}  // namespace quilvo
