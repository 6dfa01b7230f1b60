/*
 * Implements waiting and ownership for the framework's locks. MLock keeps two levels: word_ is
 * what competing threads wait for, while guard_ is a spin lock held just long enough to read or
 * change owner_ and count_. Lock checks for re-entry first, then competes for word_, then records
 * the owner; Unlock reverses this once the count reaches 0. MLocker ties such a pair of calls to a
 * scope.
 */
#include "core/MLock.h"

#include "core/MAssert.h"
#include "core/MError.h"

#include <chrono>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

void SleepOneMillisecond() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// Starts at 1 because an owner_ of 0 means that the lock is free.
std::atomic<std::uintptr_t> nextThreadIdentity{1};

}  // namespace

void MSpinBackoff(int& spins) {
  if (spins < 64) {
    ++spins;
    CpuRelax();
  } else {
    std::this_thread::yield();
  }
}

std::uintptr_t MCurrentThreadIdentity() {
  thread_local std::uintptr_t const identity = nextThreadIdentity.fetch_add(1, std::memory_order_relaxed);
  return identity;
}

int MSpinLock::Lock(int) {
  int spins = 0;
  while (!TryLock()) MSpinBackoff(spins);
  return 0;
}

int MLock::Lock(int timeout) {
  std::uintptr_t const me = MCurrentThreadIdentity();
  guard_.Lock();
  if (owner_ == me) {
    ++count_;
    guard_.Unlock();
    return 0;
  }
  // guard_ must be free while waiting for word_: the owner needs it in Unlock to release word_, so
  // keeping it would deadlock. No other thread can make this one the owner in the meantime.
  guard_.Unlock();

  auto tryWord = [this] {
    return word_.load(std::memory_order_relaxed) == 0 && word_.exchange(1, std::memory_order_acquire) == 0;
  };

  // An owner has already returned above, so re-entry succeeds even with a negative time-out.
  if (timeout < 0) return 1;
  if (timeout == 0) {
    if (!tryWord()) return 1;
  } else if (timeout == WaitForever) {
    int spins = 0;
    while (!tryWord()) MSpinBackoff(spins);
  } else {
    for (int attempt = 0;; ++attempt) {
      if (tryWord()) break;
      SleepOneMillisecond();
      if (attempt == timeout) return 1;
    }
  }

  guard_.Lock();
  owner_ = me;
  ++count_;
  guard_.Unlock();
  return 0;
}

void MLock::Unlock() {
  guard_.Lock();
  if (owner_ != MCurrentThreadIdentity() || count_ <= 0) {
    guard_.Unlock();
    MAssertFailed("owner == current thread", "MLock::Unlock by a thread that does not hold the lock", __FILE__,
                  __LINE__);
  }
  if (--count_ == 0) {
    // Cleared before word_ is released, and under guard_, so it cannot erase the identity that the
    // next owner records.
    owner_ = 0;
    word_.store(0, std::memory_order_release);
  }
  guard_.Unlock();
}

bool MLock::IsHeldByCurrentThread() {
  guard_.Lock();
  bool const held = owner_ == MCurrentThreadIdentity();
  guard_.Unlock();
  return held;
}

MLocker::MLocker(MSynchronizer& synchronizer, int timeout) : synchronizer_(&synchronizer) {
  // A throw here leaves the object unconstructed, so the destructor does not unlock a lock that
  // was never acquired.
  if (synchronizer.Lock(timeout) != 0) MThrowText(MString("Could not acquire lock."), 0);
}

MLocker::MLocker(MSynchronizer* synchronizer, int timeout) : synchronizer_(synchronizer) {
  if (synchronizer && synchronizer->Lock(timeout) != 0) MThrowText(MString("Could not acquire lock."), 0);
}

MLocker::~MLocker() {
  if (synchronizer_) synchronizer_->Unlock();
}
