#pragma once

#include <atomic>
#include <semaphore>

// The owner's background worker that builds band-limited tables of a signal generator's period.
// The generator owns it (deleting it through this interface) and, after every render that
// publishes a spectrum, sets WorkFlag and releases WakeUp while it still holds its synchronizer.
// At most one wake-up is ever pending, so a worker that falls behind is woken once for several
// renders. The worker waits on WakeUp, then reads the spectrum and clears WorkFlag under the
// generator's synchronizer.
class MBandLimitWorker {
public:
  MBandLimitWorker() = default;
  MBandLimitWorker(MBandLimitWorker const&) = delete;
  MBandLimitWorker& operator=(MBandLimitWorker const&) = delete;
  virtual ~MBandLimitWorker() = 0;

  // Sets the work flag and makes one wake-up pending. The caller is the generator's one render
  // at a time (it holds the synchronizer).
  void Signal() {
    WorkFlag.store(true, std::memory_order_release);
    // Releasing a binary semaphore that is already up is undefined: take a pending wake-up first.
    (void)WakeUp.try_acquire();
    WakeUp.release();
  }

  std::atomic<bool> WorkFlag{false};
  std::binary_semaphore WakeUp{0};
};

inline MBandLimitWorker::~MBandLimitWorker() = default;
