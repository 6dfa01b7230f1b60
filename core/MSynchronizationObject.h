#pragma once

#include <atomic>
#include <cstdint>

#include "core/MLock.h"
#include "core/MObject.h"

// A waitable object emulated with hooks: Lock polls IsSignaled under an internal lock, yielding
// the processor between polls, so subclasses define only the acquisition rule. The mode word's
// bits 0-27 are the mode passed to the hooks; bit 30 on Unlock suppresses the yield after freeing
// (there is none when no thread is waiting).
// Hooks run with the internal lock held. Any thread may lock and unlock.
class MSynchronizationObject : public MObject {
public:
  static constexpr int ModeMask = 0x0fffffff;
  static constexpr int NoYieldOnUnlock = 0x40000000;

  MSynchronizationObject() = default;
  MSynchronizationObject(MSynchronizationObject const&) = delete;
  MSynchronizationObject& operator=(MSynchronizationObject const&) = delete;

  // 0 when acquired within the time-out (ms, MSynchronizer::WaitForever for no limit), 1 when not.
  // A subclass may answer the common case itself and leave the rest to these.
  virtual int Lock(int modeWord, int timeout);
  virtual void Unlock(int modeWord);

protected:
  // The internal lock the hooks and the polling run under, taken only on the general paths. A
  // subclass whose quick path decides on a state word of its own keeps the lock in that word.
  virtual void TakeInternal();
  virtual void GiveBackInternal();
  bool HasWaiters() const { return waiting_.load(std::memory_order_relaxed) > 0; }

  // Take or give back a hold without the internal lock when the calling thread's own holds decide
  // it alone; return whether they did. Nothing else runs for such a hold.
  virtual bool LockHeld(int mode);
  virtual bool UnlockHeld(int mode);
  // With the internal lock held and before OnPreLock: take the hold when it can be had at once,
  // with the effect OnPreLock, IsSignaled, OnLock and OnPostLock would have together; return
  // whether it was taken. When not, the polling path runs from OnPreLock.
  virtual bool LockAtOnce(int mode);
  virtual void OnPreLock(int mode);
  virtual bool IsSignaled(int mode) = 0;
  virtual void OnLock(int mode);
  virtual void OnPostLock(bool acquired, int mode);
  // Returns whether the object became free.
  virtual bool OnUnlock(int mode);

private:
  // Held only for the hooks, which never lock again: a plain spin lock.
  MSpinLock lock_;
  // Threads polling in Lock: an Unlock that frees the object yields only to them.
  std::atomic<int> waiting_{0};
};

// Holds an emulated object locked for its scope; throws "Could not acquire emulated
// synchronization object." (code 0) on time-out. A null object locks nothing.
class MSynchronizationObjectLocker {
public:
  MSynchronizationObjectLocker(MSynchronizationObject* object, int modeWord, int timeout = MSynchronizer::WaitForever);
  ~MSynchronizationObjectLocker();
  MSynchronizationObjectLocker(MSynchronizationObjectLocker const&) = delete;
  MSynchronizationObjectLocker& operator=(MSynchronizationObjectLocker const&) = delete;

private:
  MSynchronizationObject* object_;
  int modeWord_;
};

// Recursive reader/writer lock guarding a window's control tree. Mode 0 is shared (reading), any
// other mode exclusive (writing). A thread may re-enter either way, may read while it writes, and
// may upgrade from reading to writing once every other reader has left. A waiting writer keeps
// new readers out.
class MERWLock final : public MSynchronizationObject {
public:
  MERWLock();

  // For a nested loop that must let other threads at the tree: releases every shared and
  // exclusive hold of the calling thread and answers them; RestoreHolds takes the same holds
  // back, waiting as long as it must.
  unsigned ReleaseAllHolds();
  void RestoreHolds(unsigned holds);

  // A dispatch takes the lock once per input record: the uncontended hold and its release are
  // one compare-and-swap on the state word each, without calls; anything else goes the general way.
  int Lock(int modeWord, int timeout) override;
  void Unlock(int modeWord) override;

protected:
  void TakeInternal() override;
  void GiveBackInternal() override;
  bool LockHeld(int mode) override;
  bool UnlockHeld(int mode) override;
  bool LockAtOnce(int mode) override;
  void OnPreLock(int mode) override;
  bool IsSignaled(int mode) override;
  void OnLock(int mode) override;
  void OnPostLock(bool acquired, int mode) override;
  bool OnUnlock(int mode) override;

private:
  // The calling thread's holds that the counts below include: shared in bits 0-15, exclusive in
  // bits 16-31.
  unsigned ThreadHolds() const;
  void SetThreadHolds(unsigned holds);
  // Whether a thread with the given counted holds may take one more in the mode; `preLocked`
  // when OnPreLock has counted it among the waiting writers. With the busy bit owned.
  bool MayTake(unsigned holds, int mode, bool preLocked) const;
  // The lock's counts for one hold of the mode, with the busy bit owned; CountOut answers whether
  // the lock became free.
  void CountIn(int mode);
  bool CountOut(int mode);

  // Bit 0 busy (the internal lock: the general paths own it while they look and change), then
  // the counts of all shared holds, all exclusive holds and waiting writers. A quick path changes
  // the word only by a compare-and-swap that expects busy clear.
  std::atomic<std::uint64_t> state_{0};
  int waitingReaders_ = 0;  // shared holds of the threads waiting for exclusive access; busy owned
  // Names this lock in the threads' hold tables; never reused, unlike an address.
  std::uint64_t const serial_;
};
