#pragma once

#include "core/MSynchronizationObject.h"
#include "gui/MControl.h"

// Writer (1) or reader (0) hold, for a scope, of the lock of the tree the control is in now.
// Internal to the control core's sources.
class MTreeLock {
public:
  MTreeLock(MControl const& control, int mode)
      : locker_(control.GetWindowLockObject(), mode, MSynchronizer::WaitForever) {}

private:
  MSynchronizationObjectLocker locker_;
};
