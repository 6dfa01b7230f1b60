#pragma once

#include <optional>

#include "core/MSynchronizationObject.h"
#include "gui/MControl.h"

// Writer (1) or reader (0) hold, for a scope, of the lock of the tree the control is in now.
// Internal to the control core's sources. A tree without a lock costs no call: a dispatch takes
// a dozen of these per record.
class MTreeLock {
public:
  MTreeLock(MControl const& control, int mode) {
    if (MSynchronizationObject* object = control.GetWindowLockObject())
      locker_.emplace(object, mode, MSynchronizer::WaitForever);
  }

private:
  std::optional<MSynchronizationObjectLocker> locker_;
};
