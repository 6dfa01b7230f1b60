#include "core/MJobThread.h"

#include <cxxabi.h>

#include <utility>

MJobThread::MJobThread(std::function<void()> job) : job_(std::move(job)) {}

MJobThread::~MJobThread() { Join(); }

void MJobThread::Join() {
  Stop();
  WaitForBody();
}

bool MJobThread::EndsWithin(int ms) { return ended_.Wait(ms) == 0; }

void MJobThread::AwaitEnd() { ended_.Wait(); }

int MJobThread::Thread() {
  try {
    job_();
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  ended_.Signal();
  return 0;
}
