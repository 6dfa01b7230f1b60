#pragma once

#include "core/MLock.h"

#include <condition_variable>
#include <mutex>

// A counting semaphore with a ceiling: Unlock never raises the count above the maximum, so
// signalling an already signalled binary semaphore leaves it signalled once. Any thread may use it.
class MSemaphore final : public MSynchronizer {
public:
  explicit MSemaphore(int maximum = 1, int initial = 1);
  MSemaphore(MSemaphore const&) = delete;
  MSemaphore& operator=(MSemaphore const&) = delete;

  // Takes one count: 0 when taken, 1 when the time-out passed first. WaitForever blocks, 0 (or
  // a negative time-out) tests once.
  int Lock(int timeout = WaitForever) override;
  // Gives one count back (signals).
  void Unlock() override;

private:
  std::mutex mutex_;
  std::condition_variable available_;
  int count_;
  int maximum_;
};

// A wakeup signal over a binary semaphore that starts unsignalled. With reset 1 a successful wait
// consumes the signal; with reset 0 it stays set for every later waiter.
class MSignal {
public:
  explicit MSignal(int reset = 1);
  MSignal(MSignal const&) = delete;
  MSignal& operator=(MSignal const&) = delete;

  // 0 when the signal was received within the time-out (ms), 1 otherwise.
  int Wait(int timeout = MSynchronizer::WaitForever);
  void Signal();

private:
  MSemaphore semaphore_;
  int reset_;
};
