#pragma once

#include "core/MEventBase.h"

// Lets another thread invalidate a control: the window manager's tick calls Process on the main
// thread, in order of registration, under the manager's invalidator lock. What an invalidator
// carries and how it hands its rectangle on belongs to the painting code.
class MControlInvalidator : public MEventTarget {
public:
  ~MControlInvalidator() override = default;
  virtual void Process() = 0;
};
