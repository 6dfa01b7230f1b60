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

// Holds the window's initialised mark off for a scope, so the control core does not lay the
// window out half-way, and restores it on every way out.
class WindowInitializedOff {
public:
  explicit WindowInitializedOff(MControl& window) : window_(window), saved_(window.Flags.WindowInitialized) {
    window_.Flags.WindowInitialized = false;
  }
  ~WindowInitializedOff() { window_.Flags.WindowInitialized = saved_; }
  WindowInitializedOff(WindowInitializedOff const&) = delete;
  WindowInitializedOff& operator=(WindowInitializedOff const&) = delete;

private:
  MControl& window_;
  bool saved_;
};
