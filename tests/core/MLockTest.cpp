/*
 * Exercises the locks, the semaphore, the signal and the thread-local slot with real threads. Lock
 * and Wait return 0 on success and 1 when the time-out ends first, and most checks read that
 * result. Two helpers carry the threaded cases: one keeps a lock held on another thread while the
 * checks run, the other has several threads compete for one counter. Time checks use lower bounds
 * for waits and loose upper bounds for calls that must return at once.
 */
#include "core/MLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/MException.h"
#include "core/MLocale.h"
#include "core/MMutex.h"
#include "core/MSemaphore.h"
#include "core/MTLS.h"

namespace {

using Clock = std::chrono::steady_clock;

// The result is cut to whole milliseconds, so a lower bound checked against it is never met early
// by rounding.
long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Runs body on a second thread while that thread holds the synchronizer; body runs on this thread.
template <class Body>
void WhileHeldElsewhere(MSynchronizer& lock, Body body) {
  // The first flag holds the checks back until the lock is really taken; the second keeps it taken
  // until they are over. The same thread locks and unlocks, as a lock with an owner requires.
  std::atomic<bool> held{false}, done{false};
  std::thread holder([&] {
    EXPECT_EQ(lock.Lock(MSynchronizer::WaitForever), 0);
    held = true;
    while (!done) std::this_thread::yield();
    lock.Unlock();
  });
  while (!held) std::this_thread::yield();
  body();
  // This is reached even when a fatal assertion ends the body early, because such an assertion
  // only returns from the body. Without it the join would wait forever.
  done = true;
  holder.join();
}

// Several threads increment a plain counter under the lock; a lock that lets two in at once loses
// increments (and ThreadSanitizer reports the race).
template <class LockType>
void ExpectMutualExclusion(LockType& lock) {
  constexpr int threads = 4;
  constexpr int rounds = 2000;
  long long counter = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < rounds; ++i) {
        ASSERT_EQ(lock.Lock(MSynchronizer::WaitForever), 0);
        // Reading and writing are split into two steps, with a yield between them every 64th
        // round, so that a second thread let in by mistake is likely to overwrite an increment.
        // With 4 threads of 2000 rounds the total must be 8000.
        long long const seen = counter;
        if (i % 64 == 0) std::this_thread::yield();
        counter = seen + 1;
        lock.Unlock();
      }
    });
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(counter, static_cast<long long>(threads) * rounds);
}

}  // namespace

TEST(LockSpin, ExcludesOtherThreads) {
  MSpinLock lock;
  ExpectMutualExclusion(lock);
}

TEST(LockRecursive, ExcludesOtherThreads) {
  MLock lock;
  ExpectMutualExclusion(lock);
}

TEST(LockRecursive, OwnerReentersWithAnyTimeoutAndNeedsAsManyUnlocks) {
  MLock lock;
  ASSERT_EQ(lock.Lock(MSynchronizer::WaitForever), 0);
  EXPECT_EQ(lock.Lock(0), 0);
  EXPECT_EQ(lock.Lock(10), 0);
  // A negative time-out succeeds here only because this thread already owns the lock; on a free
  // lock it fails, as a later test shows.
  EXPECT_EQ(lock.Lock(-1), 0);
  EXPECT_TRUE(lock.IsHeldByCurrentThread());

  // The try needs its own thread, since the owner would simply re-enter. Joining at once makes the
  // result safe to read afterwards.
  auto otherThreadGets = [&lock] {
    int result = -1;
    std::thread([&] {
      result = lock.Lock(0);
      if (result == 0) lock.Unlock();
    }).join();
    return result == 0;
  };
  // Four locks were taken, so after three unlocks one is still held.
  for (int i = 0; i < 3; ++i) {
    lock.Unlock();
    EXPECT_FALSE(otherThreadGets()) << "after " << i + 1 << " of 4 unlocks";
  }
  lock.Unlock();
  EXPECT_FALSE(lock.IsHeldByCurrentThread());
  EXPECT_TRUE(otherThreadGets());
}

TEST(LockRecursive, TimeoutsOnALockHeldElsewhere) {
  MLock lock;
  WhileHeldElsewhere(lock, [&] {
    auto start = Clock::now();
    EXPECT_EQ(lock.Lock(0), 1);
    EXPECT_LT(MillisecondsSince(start), 50) << "a time-out of 0 makes one try";

    start = Clock::now();
    EXPECT_EQ(lock.Lock(-5), 1);
    EXPECT_LT(MillisecondsSince(start), 50);

    // Eleven tries, each failed one followed by a 1 ms sleep.
    start = Clock::now();
    EXPECT_EQ(lock.Lock(10), 1);
    EXPECT_GE(MillisecondsSince(start), 11);
  });
  // Failed attempts leave nothing behind.
  EXPECT_EQ(lock.Lock(0), 0);
  lock.Unlock();
}

TEST(LockRecursive, NegativeTimeoutFailsEvenOnAFreeLock) {
  MLock lock;
  // A time-out of 10 makes eleven tries and one of 0 makes a single try; -1 leaves none, so the
  // free lock is not even tested.
  EXPECT_EQ(lock.Lock(-1), 1);
  EXPECT_FALSE(lock.IsHeldByCurrentThread());
}

TEST(LockRecursive, FiniteTimeoutSucceedsWhenReleasedInTime) {
  MLock lock;
  std::atomic<bool> held{false};
  std::thread holder([&] {
    lock.Lock(MSynchronizer::WaitForever);
    held = true;
    // The lock stays held for about 5 ms, far less than the 2000 ms the other thread is ready to
    // wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    lock.Unlock();
  });
  while (!held) std::this_thread::yield();
  EXPECT_EQ(lock.Lock(2000), 0);
  lock.Unlock();
  holder.join();
}

TEST(LockLocker, ThrowsWhenTheLockStaysHeld) {
  MLock lock;
  WhileHeldElsewhere(lock, [&] {
    try {
      // The constructor throws, so no destructor runs for this locker and the lock it failed to
      // get is not unlocked.
      MLocker locker(lock, 3);
      FAIL() << "no exception";
    } catch (MException const& e) {
      EXPECT_EQ(MLocale::CompareStrings(e.message, "Could not acquire lock."), 0);
      EXPECT_TRUE(e.context.IsEmpty());
      EXPECT_EQ(e.code, 0);
    }
  });
}

TEST(LockLocker, HoldsForItsScopeAndNullLocksNothing) {
  MLock lock;
  {
    MLocker locker(lock);
    EXPECT_TRUE(lock.IsHeldByCurrentThread());
    // The nested locker re-enters the lock that the first one holds. Both must unlock at the end
    // of the scope, or the check after it would still find the lock held.
    MLocker nested(&lock, 0);
    MLocker none(static_cast<MSynchronizer*>(nullptr), 0);
  }
  EXPECT_FALSE(lock.IsHeldByCurrentThread());
}

TEST(LockMutex, RecursiveWithTimeouts) {
  MMutex mutex;
  ASSERT_EQ(mutex.Lock(), 0);
  EXPECT_EQ(mutex.Lock(0), 0);
  mutex.Unlock();
  mutex.Unlock();

  WhileHeldElsewhere(mutex, [&] {
    auto start = Clock::now();
    EXPECT_EQ(mutex.Lock(0), 1);
    EXPECT_EQ(mutex.Lock(5), 1);
    // The try with time-out 0 returns at once, so the 5 ms come from the second call.
    EXPECT_GE(MillisecondsSince(start), 5);
  });
  EXPECT_EQ(mutex.Lock(0), 0);
  mutex.Unlock();
}

TEST(LockMutex, ExcludesOtherThreads) {
  MMutex mutex;
  ExpectMutualExclusion(mutex);
}

TEST(LockSemaphore, CountsUpToItsCeiling) {
  // The ceiling is 2 and the starting count 0, so the first try finds nothing to take.
  MSemaphore semaphore(2, 0);
  EXPECT_EQ(semaphore.Lock(0), 1);
  semaphore.Unlock();
  semaphore.Unlock();
  semaphore.Unlock();  // beyond the ceiling: ignored
  EXPECT_EQ(semaphore.Lock(0), 0);
  EXPECT_EQ(semaphore.Lock(0), 0);
  auto start = Clock::now();
  EXPECT_EQ(semaphore.Lock(5), 1);
  EXPECT_GE(MillisecondsSince(start), 5);
}

TEST(LockSemaphore, WakesAWaiterOnAnotherThread) {
  MSemaphore semaphore(1, 0);
  std::thread waiter([&] { EXPECT_EQ(semaphore.Lock(MSynchronizer::WaitForever), 0); });
  // The pause gives the waiter time to block, but the outcome does not hang on it: an earlier
  // unlock would leave a count for the waiter to take.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  semaphore.Unlock();
  waiter.join();
  EXPECT_EQ(semaphore.Lock(0), 1);
}

TEST(LockSignal, ResetFlagDecidesWhetherAWaitConsumesTheSignal) {
  // With 1 a successful wait clears the signal, so only one wait gets through; with 0 it stays set
  // for every later wait, on any thread.
  MSignal consumed(1);
  EXPECT_EQ(consumed.Wait(0), 1);
  consumed.Signal();
  consumed.Signal();  // a signal is set once, not counted
  EXPECT_EQ(consumed.Wait(0), 0);
  EXPECT_EQ(consumed.Wait(0), 1);

  MSignal sticky(0);
  sticky.Signal();
  EXPECT_EQ(sticky.Wait(0), 0);
  EXPECT_EQ(sticky.Wait(0), 0);
  int results[2] = {-1, -1};
  std::thread a([&] { results[0] = sticky.Wait(MSynchronizer::WaitForever); });
  std::thread b([&] { results[1] = sticky.Wait(1000); });
  a.join();
  b.join();
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 0);
}

TEST(LockSignal, WaitWithTimeoutEndsUnsignalled) {
  MSignal signal;
  auto start = Clock::now();
  EXPECT_EQ(signal.Wait(5), 1);
  EXPECT_GE(MillisecondsSince(start), 5);
}

TEST(LockTLS, EachThreadSeesItsOwnValue) {
  MTLS key;
  int mine = 1, theirs = 2;
  EXPECT_EQ(key.Get(), nullptr);
  key.Set(&mine);
  // Starting from a non-null pointer proves that the null seen later was really read by the other
  // thread.
  void* seenByOther = &mine;
  std::thread([&] {
    seenByOther = key.Get();
    key.Set(&theirs);
  }).join();
  EXPECT_EQ(seenByOther, nullptr);
  EXPECT_EQ(key.Get(), &mine);
}
