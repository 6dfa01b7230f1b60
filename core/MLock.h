#pragma once

#include <atomic>
#include <cstdint>

// MLock, declared further down after the helpers it needs:
//
// The recursive lock behind every framework global (module, event, painting and GUI-thread
// locks). Re-entry by the owning thread never waits and needs one Unlock per Lock. Waiting spins
// for WaitForever, makes a single try for 0, and polls every millisecond for timeout + 1 tries
// otherwise; a negative time-out fails at once. Any thread may use it; only the owner unlocks.

// The lock interface shared by every lock of the framework. Time-outs are in milliseconds;
// WaitForever waits without limit. Lock returns 0 when acquired, 1 when not.
class MSynchronizer {
public:
  static constexpr int WaitForever = 0x7fffffff;

  virtual int Lock(int timeout) = 0;
  virtual void Unlock() = 0;

protected:
  constexpr MSynchronizer() = default;
  ~MSynchronizer() = default;
};

// One step of waiting for a spin lock's word: spins briefly, then gives the processor away, so a
// long wait does not starve the owner on a machine with few cores. `spins` starts at 0.
void MSpinBackoff(int& spins);

// A bare spin lock: not recursive, ignores the time-out and always acquires. For very short
// critical sections only (it guards MLock's bookkeeping).
class MSpinLock final : public MSynchronizer {
public:
  constexpr MSpinLock() = default;
  MSpinLock(MSpinLock const&) = delete;
  MSpinLock& operator=(MSpinLock const&) = delete;

  int Lock(int timeout = WaitForever) override;
  void Unlock() override { word_.store(0, std::memory_order_release); }
  bool TryLock() {
    return word_.load(std::memory_order_relaxed) == 0 && word_.exchange(1, std::memory_order_acquire) == 0;
  }

private:
  std::atomic<int> word_{0};
};

class MLock final : public MSynchronizer {
public:
  constexpr MLock() = default;
  MLock(MLock const&) = delete;
  MLock& operator=(MLock const&) = delete;

  int Lock(int timeout = WaitForever) override;
  void Unlock() override;

  // Whether the calling thread holds the lock (for assertions and tests).
  bool IsHeldByCurrentThread();

private:
  std::atomic<int> word_{0};
  MSpinLock guard_;
  int count_ = 0;             // guarded by guard_
  std::uintptr_t owner_ = 0;  // guarded by guard_; 0 when free
};

// Holds a synchronizer locked for its scope. Throws MException "Could not acquire lock." (code 0)
// when the lock is not acquired within the time-out. The pointer form locks nothing for null.
class MLocker {
public:
  explicit MLocker(MSynchronizer& synchronizer, int timeout = MSynchronizer::WaitForever);
  explicit MLocker(MSynchronizer* synchronizer, int timeout = MSynchronizer::WaitForever);
  ~MLocker();
  MLocker(MLocker const&) = delete;
  MLocker& operator=(MLocker const&) = delete;

private:
  MSynchronizer* synchronizer_;
};

// A non-zero number that identifies the calling thread for as long as it runs.
std::uintptr_t MCurrentThreadIdentity();
