#pragma once

#include <pthread.h>

#include <atomic>

#include "core/MEvent.h"
#include "core/MEventParams.h"
#include "core/MLock.h"
#include "core/MMutex.h"
#include "core/MObject.h"
#include "core/MSemaphore.h"
#include "core/MThreadPriority.h"

// A worker thread that runs its body (the virtual Thread) at most once. Run starts it, Stop asks
// it to stop: the body reads IsStopped between steps and returns when it is set, and may sleep on
// WakeSignal until then. When the body returns (or throws an MException) FinishThread runs and,
// when a processor is set, the Finished event is queued on it, so its handlers run on the thread
// that drains that processor (the GUI thread for MEventProcessor::Global).
//
// The owner destroys the object, which stops the thread and waits for it; a self-deleting thread
// (SetSelfDelete) deletes itself after its finish instead and must not be deleted by anyone else.
// A subclass whose body uses the subclass's own members calls Stop and WaitForBody in its
// destructor, because the base destructor runs after those members are gone.
// Run, Stop and IsStopped may be called from any thread.
class MThread : public MObject {
public:
  using Priority = MThreadPriority;

  // Set at exit: the module is then destroyed without taking ModuleLock.
  static bool NoWaitFor;

  MThread();
  ~MThread() override;
  MThread(MThread const&) = delete;
  MThread& operator=(MThread const&) = delete;

  // Clears the stop flag, creates the system thread unless it exists, and lets it start. A later
  // Run only clears the flag: the body never runs twice. Throws "Could not create thread." when
  // the system refuses a new thread.
  void Run();
  // Sets the stop flag and wakes the thread, whether it waits to start or sleeps on WakeSignal.
  void Stop();
  bool IsStopped();

  // The body's result; -2 until the body returns (and after it threw). Any thread may poll it.
  int GetResult() const { return result_.load(std::memory_order_acquire); }

  // The processor that receives the Finished event; null (the default) posts nothing. Set before
  // Run.
  void SetProcessor(MEventProcessor* processor) { processor_ = processor; }
  MEventProcessor* GetProcessor() const { return processor_; }
  // Set before Run.
  void SetSelfDelete(bool selfDelete) { selfDelete_ = selfDelete; }

  // Suspends the calling thread for the given milliseconds.
  static void Sleep(int milliseconds);
  // How many threads run their body now or are about to, on any thread.
  static int GetRunningBodyCount();
  // Counts work that runs on a thread MThread did not make (an MJobThread's job) as a running
  // body, from Enter to Leave: a scripted loop keeps pace with it as with any body.
  static void EnterOutsideBody();
  static void LeaveOutsideBody();

protected:
  // The work; the returned value becomes the result.
  virtual int Thread() { return 0; }
  // Runs on the thread after the body, before the Finished event is posted.
  virtual void FinishThread() {}

  // Signalled by Stop; a body may wait on it to sleep until it is asked to stop.
  MSignal& WakeSignal() { return wake_; }
  // Returns once no body runs and none will start (call after Stop).
  void WaitForBody();
  // Held by the thread while it decides whether to run the body and while the body runs.
  MSynchronizer& RunLock() { return runLock_; }

private:
  friend void* MThreadProc(void* thread);

  void CreateSystemThread();

  pthread_t handle_{};
  bool started_ = false;
  MSignal start_{1};
  std::atomic<int> result_{-2};
  bool selfDelete_ = false;
  bool stop_ = false;
  MLock stopLock_;
  MSignal wake_{1};
  MMutex mutex_;
  MSemaphore runLock_{1, 1};
  MEventProcessor* processor_ = nullptr;

public:
  // Posted on the processor when the body has finished; its record names this thread. Declared
  // last so that it goes first, with its queued notifications, when the object is destroyed.
  MEvent<MOnThreadNotifyParams, MHandlerNoAdditionals> Finished;
};

// The system thread's entry procedure; the argument is the MThread. Never lets an exception out.
void* MThreadProc(void* thread);
