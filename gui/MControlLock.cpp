/*
 * Walks this thread's chain of holds outwards and releases each distinct lock with its full count,
 * for the destructor to restore.
 */
#include "gui/MControlLock.h"

MTreeLock::Suspension::Suspension() : saved_(innermost_) {
  for (MTreeLock* hold = saved_; hold; hold = hold->outer_) {
    auto* lock = dynamic_cast<MERWLock*>(hold->object_);
    bool seen = false;
    for (Released const& r : released_) seen = seen || r.lock == lock;
    // ReleaseAllHolds already gave up the whole count, so a repeated lock is skipped.
    if (!lock || seen) continue;
    released_.push_back({lock, lock->ReleaseAllHolds()});
  }
  innermost_ = nullptr;
}

MTreeLock::Suspension::~Suspension() {
  // Outermost first, the order they were taken in.
  for (auto it = released_.rbegin(); it != released_.rend(); ++it) it->lock->RestoreHolds(it->holds);
  innermost_ = saved_;
}
