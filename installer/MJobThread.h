#pragma once

#include <functional>
#include <utility>

#include "core/MThread.h"

// One job on a thread of its own, run once by Run; destroying the object waits for the job to end
// (the owner makes the job end first, by cancelling what it waits for).
class MJobThread : public MThread {
public:
  explicit MJobThread(std::function<void()> job) : job_(std::move(job)) {}
  ~MJobThread() override {
    Stop();
    WaitForBody();
  }

protected:
  int Thread() override {
    job_();
    return 0;
  }

private:
  std::function<void()> job_;
};
