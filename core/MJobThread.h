#pragma once

#include <exception>
#include <functional>

#include "core/MSemaphore.h"
#include "core/MThread.h"

// One job on a thread of its own, run once by Run. What the job throws is kept in `failure`
// (read it after Join); its end is signalled for waiters on other threads. Destroying the object
// waits for the job to end: the owner makes it end first, by cancelling what it waits for.
class MJobThread : public MThread {
public:
  explicit MJobThread(std::function<void()> job);
  ~MJobThread() override;

  // Gives up a job that has not started yet and waits for one under way.
  void Join();
  // Whether the job ends within ms milliseconds; each end is reported once.
  bool EndsWithin(int ms);
  void AwaitEnd();

  std::exception_ptr failure;

protected:
  int Thread() override;

private:
  std::function<void()> job_;
  MSignal ended_{0};
};
