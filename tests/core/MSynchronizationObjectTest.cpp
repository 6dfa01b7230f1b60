#include "core/MSynchronizationObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/MException.h"
#include "core/MLocale.h"

namespace {

constexpr int Shared = 0;
constexpr int Exclusive = 1;
constexpr int Forever = MSynchronizer::WaitForever;

// A thread that takes the lock in a mode and holds it until told to let go.
class Holder {
public:
  Holder(MERWLock& lock, int mode) : lock_(lock), mode_(mode), thread_([this] { Run(); }) {}
  ~Holder() { Release(); }

  // Waits until the lock was acquired.
  void WaitUntilHeld() {
    while (!held_) std::this_thread::yield();
  }
  bool IsHeld() const { return held_; }
  void Release() {
    release_ = true;
    if (thread_.joinable()) thread_.join();
  }

private:
  void Run() {
    EXPECT_EQ(lock_.Lock(mode_, Forever), 0);
    held_ = true;
    while (!release_) std::this_thread::yield();
    lock_.Unlock(mode_);
  }

  MERWLock& lock_;
  int mode_;
  std::atomic<bool> held_{false}, release_{false};
  std::thread thread_;
};

// Whether another thread can take the lock in the mode within the time-out (it lets go at once).
bool OtherThreadGets(MERWLock& lock, int mode, int timeout = 0) {
  int result = -1;
  std::thread([&] {
    result = lock.Lock(mode, timeout);
    if (result == 0) lock.Unlock(mode);
  }).join();
  return result == 0;
}

}  // namespace

TEST(LockERW, ReadersShareWritersExclude) {
  MERWLock lock;
  {
    Holder reader(lock, Shared);
    reader.WaitUntilHeld();
    EXPECT_TRUE(OtherThreadGets(lock, Shared));
    EXPECT_FALSE(OtherThreadGets(lock, Exclusive));
  }
  {
    Holder writer(lock, Exclusive);
    writer.WaitUntilHeld();
    EXPECT_FALSE(OtherThreadGets(lock, Shared));
    EXPECT_FALSE(OtherThreadGets(lock, Exclusive, 3));
  }
  EXPECT_TRUE(OtherThreadGets(lock, Exclusive));
}

TEST(LockERW, AllHoldsAreReleasedAndTakenBack) {
  MERWLock lock;
  ASSERT_EQ(lock.Lock(Shared, 0), 0);
  ASSERT_EQ(lock.Lock(Exclusive, 0), 0);
  ASSERT_EQ(lock.Lock(Exclusive, 0), 0);
  ASSERT_EQ(lock.Lock(Shared, 0), 0);
  unsigned const holds = lock.ReleaseAllHolds();
  EXPECT_TRUE(OtherThreadGets(lock, Exclusive));
  {
    // Taking the holds back waits for a writer of another thread.
    Holder writer(lock, Exclusive);
    writer.WaitUntilHeld();
    std::atomic<bool> restored{false};
    std::thread restorer([&] {
      // A fresh thread stands for the loop's thread coming back: it has no holds of its own.
      lock.RestoreHolds(holds);
      restored = true;
      EXPECT_FALSE(OtherThreadGets(lock, Shared));
      EXPECT_EQ(lock.ReleaseAllHolds(), holds);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(restored);
    writer.Release();
    restorer.join();
    EXPECT_TRUE(restored);
  }
  lock.RestoreHolds(holds);
  EXPECT_FALSE(OtherThreadGets(lock, Shared));
  for (int i = 0; i < 2; ++i) lock.Unlock(Shared);
  for (int i = 0; i < 2; ++i) lock.Unlock(Exclusive);
  EXPECT_TRUE(OtherThreadGets(lock, Exclusive));
  EXPECT_EQ(lock.ReleaseAllHolds(), 0u);
}

TEST(LockERW, OwnerReentersInEitherMode) {
  MERWLock lock;
  ASSERT_EQ(lock.Lock(Exclusive, 0), 0);
  EXPECT_EQ(lock.Lock(Exclusive, 0), 0);
  EXPECT_EQ(lock.Lock(Shared, 0), 0) << "a writer may also read";
  lock.Unlock(Shared);
  lock.Unlock(Exclusive);
  EXPECT_FALSE(OtherThreadGets(lock, Shared));
  lock.Unlock(Exclusive);
  EXPECT_TRUE(OtherThreadGets(lock, Shared));

  ASSERT_EQ(lock.Lock(Shared, 0), 0);
  EXPECT_EQ(lock.Lock(Shared, 0), 0);
  lock.Unlock(Shared);
  EXPECT_FALSE(OtherThreadGets(lock, Exclusive));
  lock.Unlock(Shared);
  EXPECT_TRUE(OtherThreadGets(lock, Exclusive));
}

// Nested holds given back in another order than taken, on two locks at once: each lock stays
// held in the right mode until its last hold goes.
TEST(LockERW, HoldsGivenBackInAnyOrderExcludeUntilTheLast) {
  MERWLock a, b;
  ASSERT_EQ(a.Lock(Shared, 0), 0);
  ASSERT_EQ(b.Lock(Exclusive, 0), 0);
  ASSERT_EQ(a.Lock(Shared, 0), 0);
  ASSERT_EQ(a.Lock(Exclusive, 0), 0);
  ASSERT_EQ(a.Lock(Exclusive, 0), 0);
  ASSERT_EQ(b.Lock(Shared, 0), 0);
  ASSERT_EQ(b.Lock(Shared, 0), 0);

  for (int i = 0; i < 2; ++i) a.Unlock(Shared);
  EXPECT_FALSE(OtherThreadGets(a, Shared));
  a.Unlock(Exclusive);
  EXPECT_FALSE(OtherThreadGets(a, Shared));
  a.Unlock(Exclusive);
  EXPECT_TRUE(OtherThreadGets(a, Exclusive));

  b.Unlock(Exclusive);
  EXPECT_TRUE(OtherThreadGets(b, Shared)) << "only reading is left";
  EXPECT_FALSE(OtherThreadGets(b, Exclusive));
  b.Unlock(Shared);
  EXPECT_FALSE(OtherThreadGets(b, Exclusive));
  b.Unlock(Shared);
  EXPECT_TRUE(OtherThreadGets(b, Exclusive));
  EXPECT_EQ(a.ReleaseAllHolds(), 0u);
  EXPECT_EQ(b.ReleaseAllHolds(), 0u);
}

// More locks at once than a thread keeps in its short table: each keeps its own holds whichever
// order they are taken and given back in.
TEST(LockERW, ManyLocksHeldAtOnceKeepTheirOwnHolds) {
  constexpr int Count = 20;
  std::vector<MERWLock> locks(Count);
  for (int i = 0; i < Count; ++i) {
    int const mode = i % 2 ? Exclusive : Shared;
    ASSERT_EQ(locks[i].Lock(mode, 0), 0);
    ASSERT_EQ(locks[i].Lock(mode, 0), 0);
  }
  // First holds go back from the front of the table, second ones from the back.
  for (int i = 0; i < Count; ++i) locks[i].Unlock(i % 2 ? Exclusive : Shared);
  for (int i = 0; i < Count; ++i) {
    EXPECT_FALSE(OtherThreadGets(locks[i], Exclusive)) << i;
    EXPECT_EQ(OtherThreadGets(locks[i], Shared), i % 2 == 0) << i;
  }
  for (int i = Count - 1; i >= 0; i -= 3) locks[i].Unlock(i % 2 ? Exclusive : Shared);
  for (int i = 0; i < Count; ++i) {
    bool const free = (Count - 1 - i) % 3 == 0;
    EXPECT_EQ(OtherThreadGets(locks[i], Exclusive), free) << i;
    if (!free) locks[i].Unlock(i % 2 ? Exclusive : Shared);
  }
  for (MERWLock& lock : locks) {
    EXPECT_TRUE(OtherThreadGets(lock, Exclusive));
    EXPECT_EQ(lock.ReleaseAllHolds(), 0u);
  }
}

TEST(LockERW, SoleReaderUpgradesToWriter) {
  MERWLock lock;
  ASSERT_EQ(lock.Lock(Shared, Forever), 0);
  EXPECT_EQ(lock.Lock(Exclusive, 0), 0) << "the only reader may write";
  EXPECT_FALSE(OtherThreadGets(lock, Shared));
  lock.Unlock(Exclusive);
  EXPECT_TRUE(OtherThreadGets(lock, Shared)) << "back to plain reading";
  lock.Unlock(Shared);
}

TEST(LockERW, UpgradeWaitsForTheOtherReaders) {
  MERWLock lock;
  ASSERT_EQ(lock.Lock(Shared, Forever), 0);
  Holder other(lock, Shared);
  other.WaitUntilHeld();
  EXPECT_EQ(lock.Lock(Exclusive, 3), 1);

  std::atomic<bool> upgraded{false};
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(upgraded);
    other.Release();
  });
  EXPECT_EQ(lock.Lock(Exclusive, Forever), 0);
  upgraded = true;
  releaser.join();
  lock.Unlock(Exclusive);
  lock.Unlock(Shared);
  EXPECT_TRUE(OtherThreadGets(lock, Exclusive));
}

TEST(LockERW, WaitingWriterKeepsNewReadersOut) {
  MERWLock lock;
  Holder reader(lock, Shared);
  reader.WaitUntilHeld();

  Holder writer(lock, Exclusive);
  // Until the writer starts waiting, new readers still get in.
  while (OtherThreadGets(lock, Shared)) std::this_thread::yield();
  EXPECT_FALSE(OtherThreadGets(lock, Shared, 5));
  EXPECT_FALSE(writer.IsHeld());

  reader.Release();
  writer.WaitUntilHeld();
  EXPECT_FALSE(OtherThreadGets(lock, Shared));
  writer.Release();
  EXPECT_TRUE(OtherThreadGets(lock, Shared));
}

TEST(LockERW, TimedOutWriterLeavesNoWaitBehind) {
  MERWLock lock;
  {
    Holder reader(lock, Shared);
    reader.WaitUntilHeld();
    EXPECT_FALSE(OtherThreadGets(lock, Exclusive, 3));
    EXPECT_TRUE(OtherThreadGets(lock, Shared)) << "the writer gave up, readers are welcome again";
  }
  EXPECT_TRUE(OtherThreadGets(lock, Exclusive));
}

TEST(LockERW, WritersAndReadersUnderLoad) {
  MERWLock lock;
  int value = 0;
  std::atomic<int> readsWhileInconsistent{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        MSynchronizationObjectLocker locker(&lock, Exclusive);
        value = -1;
        std::this_thread::yield();
        value = i;
      }
    });
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        MSynchronizationObjectLocker locker(&lock, Shared);
        if (value < 0) ++readsWhileInconsistent;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(readsWhileInconsistent, 0);
}

TEST(LockERW, LockerThrowsOnTimeoutAndNullLocksNothing) {
  MERWLock lock;
  Holder writer(lock, Exclusive);
  writer.WaitUntilHeld();
  auto start = std::chrono::steady_clock::now();
  try {
    MSynchronizationObjectLocker locker(&lock, Shared, 5);
    FAIL() << "no exception";
  } catch (MException const& e) {
    EXPECT_EQ(MLocale::CompareStrings(e.message, "Could not acquire emulated synchronization object."), 0);
    EXPECT_EQ(e.code, 0);
  }
  // Whole milliseconds are compared, so the wait may end up to 1 ms early.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4));
  MSynchronizationObjectLocker none(nullptr, Exclusive, 0);
}

TEST(LockERW, ModeWordFlagsAreNotPartOfTheMode) {
  MERWLock lock;
  // Bit 30 asks for no yield on unlock; bits above 27 never change the mode.
  ASSERT_EQ(lock.Lock(0x10000000 | Shared, 0), 0);
  EXPECT_TRUE(OtherThreadGets(lock, Shared)) << "still a shared hold";
  lock.Unlock(MSynchronizationObject::NoYieldOnUnlock | Shared);
  EXPECT_TRUE(OtherThreadGets(lock, Exclusive));
}

// Quick shared holds racing a writer that also reads and hands its holds back mid-write, and a
// reader that upgrades: a plain counter shows any overlap (and ThreadSanitizer any missing order).
TEST(LockERW, QuickReadersWriterAndUpgraderExcludeEachOther) {
  constexpr int Rounds = 200;
  MERWLock lock;
  int value = 0;  // odd while a write is half done
  std::atomic<int> torn{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < Rounds; ++i) {
        MSynchronizationObjectLocker locker(&lock, Shared);
        MSynchronizationObjectLocker nested(&lock, Shared);
        if (value % 2 != 0) ++torn;
      }
    });
  threads.emplace_back([&] {
    for (int i = 0; i < Rounds; ++i) {
      MSynchronizationObjectLocker writer(&lock, Exclusive);
      ++value;
      MSynchronizationObjectLocker reader(&lock, Shared);
      std::this_thread::yield();
      ++value;
      unsigned const holds = lock.ReleaseAllHolds();
      std::this_thread::yield();
      lock.RestoreHolds(holds);
      if (value % 2 != 0) ++torn;
    }
  });
  threads.emplace_back([&] {
    for (int i = 0; i < Rounds; ++i) {
      MSynchronizationObjectLocker reader(&lock, Shared);
      if (value % 2 != 0) ++torn;
      MSynchronizationObjectLocker writer(&lock, Exclusive);
      ++value;
      std::this_thread::yield();
      ++value;
    }
  });
  for (auto& t : threads) t.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(value, 4 * Rounds);
  EXPECT_TRUE(OtherThreadGets(lock, Exclusive));
}
