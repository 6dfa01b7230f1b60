#pragma once

#include <vector>

#include "core/MSynchronizationObject.h"
#include "gui/MControl.h"

// Writer (1) or reader (0) hold, for a scope, of the lock of the tree the control is in now.
// Internal to the control core's sources and its back ends. A dispatch nests a dozen of these per record: one that
// a scope further out on the same thread already covers (the same lock, held for writing or both
// for reading) takes nothing, and a tree without a lock costs no call. Holds are scoped, so an
// inner one always ends before the outer one that covers it.
class MTreeLock {
public:
  // A covered scope stores nothing but the null object: it is most of them.
  MTreeLock(MControl const& control, int mode) {
    MSynchronizationObject* object = control.GetWindowLockObject();
    if (!object || Covered(object, mode)) return;
    // Waiting for ever, the lock is always had.
    object->Lock(mode, MSynchronizer::WaitForever);
    object_ = object;
    mode_ = mode;
    outer_ = innermost_;
    innermost_ = this;
  }
  ~MTreeLock() {
    if (!object_) return;
    innermost_ = outer_;
    object_->Unlock(mode_);
  }
  MTreeLock(MTreeLock const&) = delete;
  MTreeLock& operator=(MTreeLock const&) = delete;

  // For a nested loop: gives back every lock the scopes of this thread hold, so other threads
  // get at those trees while it runs, and takes the same holds back when it ends. Inside, the
  // scopes waiting below on the stack cover nothing.
  class Suspension {
  public:
    Suspension();
    ~Suspension();
    Suspension(Suspension const&) = delete;
    Suspension& operator=(Suspension const&) = delete;

  private:
    struct Released {
      MERWLock* lock;
      unsigned holds;
    };
    MTreeLock* saved_;
    std::vector<Released> released_;
  };

private:
  static bool Covered(MSynchronizationObject const* object, int mode) {
    for (MTreeLock const* hold = innermost_; hold; hold = hold->outer_) {
      if (hold->object_ == object && (hold->mode_ != 0 || mode == 0)) return true;
    }
    return false;
  }

  // The holds of this thread that took their lock, innermost first.
  static inline thread_local MTreeLock* innermost_ = nullptr;

  // A covered scope sets only the object: the rest is read when it took the lock.
  MSynchronizationObject* object_ = nullptr;
  MTreeLock* outer_;
  int mode_;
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
