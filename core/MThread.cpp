#include "core/MThread.h"

#include <time.h>

#include <atomic>
#include <cerrno>

#include "core/MError.h"
#include "core/MException.h"
#include "core/MGuard.h"

bool MThread::NoWaitFor = false;

namespace {

// Threads from their creation until their body has ended (or will never start): a body about to
// start counts already.
std::atomic<int> runningBodies{0};

struct BodyEnded {
  BodyEnded() = default;
  ~BodyEnded() { --runningBodies; }
  BodyEnded(BodyEnded const&) = delete;
  BodyEnded& operator=(BodyEnded const&) = delete;
};

}  // namespace

int MThread::GetRunningBodyCount() { return runningBodies.load(); }

void MThread::EnterOutsideBody() { ++runningBodies; }

void MThread::LeaveOutsideBody() { --runningBodies; }

MThread::MThread() {
  MLocker lock(stopLock_);
  stop_ = false;
}

MThread::~MThread() {
  {
    MLocker lock(mutex_);
    if (started_) {
      Stop();
      // A thread that deletes itself (or whose body deletes its own object) cannot wait for
      // itself: its system thread is detached and released by the system when it ends.
      if (selfDelete_ || pthread_equal(handle_, pthread_self()))
        pthread_detach(handle_);
      else
        pthread_join(handle_, nullptr);
      started_ = false;
    }
  }
}

void MThread::Run() {
  MLocker lock(mutex_);
  {
    MLocker stopLock(stopLock_);
    stop_ = false;
  }
  CreateSystemThread();
  start_.Signal();
}

void MThread::Stop() {
  {
    MLocker lock(stopLock_);
    stop_ = true;
  }
  wake_.Signal();
  start_.Signal();
}

bool MThread::IsStopped() {
  MLocker lock(stopLock_);
  return stop_;
}

void MThread::WaitForBody() { MLocker lock(runLock_); }

void MThread::CreateSystemThread() {
  if (started_) return;
  ++runningBodies;
  if (pthread_create(&handle_, nullptr, MThreadProc, this) != 0) {
    --runningBodies;
    MThrow(0, "Could not create thread.");
  }
  started_ = true;
}

void MThread::Sleep(int milliseconds) {
  if (milliseconds <= 0) return;
  timespec delay{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {}
}

void* MThreadProc(void* argument) {
  auto* thread = static_cast<MThread*>(argument);
  MGuarded("MThreadProc", [thread] {
    BodyEnded const counted;
    thread->start_.Wait(MSynchronizer::WaitForever);
    bool deleteSelf = false;
    {
      MLocker run(thread->runLock_);
      if (thread->IsStopped()) return;
      bool finished = true;
      try {
        thread->result_.store(thread->Thread(), std::memory_order_release);
      } catch (MException&) {
      } catch (abi::__forced_unwind&) {
        throw;
      } catch (...) {
        // Anything but an MException ends the thread at once: no finish, no notification.
        MReportSystemException("MThreadProc");
        finished = false;
      }
      if (!finished) return;
      thread->FinishThread();
      if (MEventProcessor* processor = thread->processor_)
        thread->Finished.Execute(*processor, MOnThreadNotifyParams(thread));
      deleteSelf = thread->selfDelete_;
    }
    if (deleteSelf) delete thread;
  });
  return nullptr;
}
