/*
 * Implements a capped counting semaphore on a mutex and condition variable, and a signal as a
 * semaphore with maximum 1 and initial count 0.
 */
#include "core/MSemaphore.h"

#include <chrono>

MSemaphore::MSemaphore(int maximum, int initial)
    : count_(initial < 0 ? 0 : (initial > maximum ? maximum : initial)), maximum_(maximum) {}

int MSemaphore::Lock(int timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto const available = [this] { return count_ > 0; };
  if (timeout == WaitForever)
    available_.wait(lock, available);
  else if (timeout <= 0) {
    if (!available()) return 1;
  } else if (!available_.wait_for(lock, std::chrono::milliseconds(timeout), available))
    return 1;
  --count_;
  return 0;
}

void MSemaphore::Unlock() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ >= maximum_) return;
    ++count_;
  }
  // Notifies after the mutex is released, so the woken thread need not wait for it.
  available_.notify_one();
}

MSignal::MSignal(int reset) : semaphore_(1, 0), reset_(reset) {}

int MSignal::Wait(int timeout) {
  if (semaphore_.Lock(timeout) != 0) return 1;
  // Waiting took the count; giving it back keeps the signal set and wakes the next waiter in turn.
  if (reset_ == 0) semaphore_.Unlock();
  return 0;
}

void MSignal::Signal() { semaphore_.Unlock(); }
