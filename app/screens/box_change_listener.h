#pragma once

#include <functional>
#include <memory>

#include "brimlo/box/box_base_impl.h"

namespace quilvo {

/// Calls `onChange` after every change of `box` (through the box's
/// listenable) for as long as this object lives. Holds the box weakly: a box
/// closed and dropped meanwhile (a restore) just stops the calls.
class BoxChangeListener {
 public:
  BoxChangeListener(const std::shared_ptr<brimlo::BoxBaseImpl>& box, std::function<void()> onChange);
  ~BoxChangeListener();
  BoxChangeListener(const BoxChangeListener&) = delete;
  BoxChangeListener& operator=(const BoxChangeListener&) = delete;

 private:
  struct Registration;
  std::unique_ptr<Registration> registration_;
};

}  // namespace quilvo
