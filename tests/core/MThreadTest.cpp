#include "core/MThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "core/MError.h"
#include "core/MException.h"
#include "core/MJobThread.h"
#include "tests/support/MTestText.h"

namespace {

// Waits (bounded) until the predicate holds.
template <class Predicate>
bool WaitUntil(Predicate predicate) {
  auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// What a thread did, kept outside the thread object so that it can be read after the object is
// gone.
struct Record {
  std::atomic<int> bodies{0};
  std::atomic<int> finishes{0};
  std::atomic<bool> bodyStarted{false};
};

enum class Body { Return, ThrowMException, ThrowOther };

class ScriptedThread : public MThread {
public:
  ScriptedThread(Record& record, Body body, int result = 7) : record_(record), body_(body), result_(result) {}
  ~ScriptedThread() override {
    Stop();
    WaitForBody();
  }

  using MThread::RunLock;
  using MThread::WaitForBody;

protected:
  int Thread() override {
    ++record_.bodies;
    record_.bodyStarted = true;
    if (body_ == Body::ThrowMException) throw MException(MString(), MString("body failed"), 0);
    if (body_ == Body::ThrowOther) throw std::runtime_error("body failed");
    return result_;
  }
  void FinishThread() override { ++record_.finishes; }

private:
  Record& record_;
  Body body_;
  int result_;
};

// Handles the finished event: remembers the thread it names and the thread it ran on.
class FinishedHandler : public MEventTarget {
public:
  void OnFinished(MOnThreadNotifyParams& params) {
    ++calls;
    thread = params.thread;
    ranOn = std::this_thread::get_id();
    result = params.thread->GetResult();
  }

  int calls = 0;
  MThread* thread = nullptr;
  std::thread::id ranOn;
  int result = 0;
};

TEST(MThreadTest, PriorityNamesParse) {
  EXPECT_EQ(MThread::Priority::ParseString(MString("nOrMaL")), MThread::Priority::Normal);
  EXPECT_EQ(MThread::Priority::ParseString(MString("Critical")), 6);
  EXPECT_EQ(MThread::Priority::ParseString(MString("fastest")), 0);
  EXPECT_EQ(MThread::Priority::ParseString(MString()), 0);
}

// The finished record is queued on the processor and delivered by whoever drains it next, on that
// thread; a body that throws an MException still finishes and reads -2.
TEST(MThreadTest, FinishedEventIsDeliveredByTheDrainingThread) {
  struct Case {
    Body body;
    int result;
  };
  for (Case c : {Case{Body::Return, 7}, Case{Body::ThrowMException, -2}}) {
    Record record;
    MEventProcessor processor;
    FinishedHandler handler;
    ScriptedThread thread(record, c.body);
    thread.SetProcessor(&processor);
    thread.Finished.Add(&handler, &FinishedHandler::OnFinished);
    thread.Run();
    ASSERT_TRUE(WaitUntil([&] { return record.bodyStarted.load(); }));
    // The body has taken the run lock; it is free again only after the finish and the post.
    thread.WaitForBody();
    EXPECT_EQ(record.finishes, 1);
    EXPECT_EQ(thread.GetResult(), c.result);
    EXPECT_EQ(processor.GetQueueCount(), 1);
    EXPECT_EQ(handler.calls, 0) << "handlers wait for the processor to be drained";

    processor.ExecuteEvents();
    EXPECT_EQ(handler.calls, 1);
    EXPECT_EQ(handler.thread, &thread);
    EXPECT_EQ(handler.ranOn, std::this_thread::get_id());
    EXPECT_EQ(handler.result, c.result);
    EXPECT_EQ(record.bodies, 1);
  }
}

TEST(MThreadTest, OtherExceptionsSkipTheFinish) {
  Record record;
  MEventProcessor processor;
  FinishedHandler handler;
  ScriptedThread thread(record, Body::ThrowOther);
  thread.SetProcessor(&processor);
  thread.Finished.Add(&handler, &FinishedHandler::OnFinished);
  thread.Run();
  ASSERT_TRUE(WaitUntil([&] { return record.bodyStarted.load(); }));
  thread.WaitForBody();
  EXPECT_EQ(record.finishes, 0);
  EXPECT_EQ(processor.GetQueueCount(), 0);
  EXPECT_EQ(thread.GetResult(), -2);
  processor.ExecuteEvents();
  EXPECT_EQ(handler.calls, 0);
}

TEST(MThreadTest, StopBetweenRunAndStartSkipsTheBody) {
  Record record;
  MEventProcessor processor;
  {
    ScriptedThread thread(record, Body::Return);
    thread.SetProcessor(&processor);
    FinishedHandler handler;
    thread.Finished.Add(&handler, &FinishedHandler::OnFinished);
    // Holding the run lock keeps the new thread from reading the stop flag until Stop has set it.
    ASSERT_EQ(thread.RunLock().Lock(MSynchronizer::WaitForever), 0);
    thread.Run();
    thread.Stop();
    thread.RunLock().Unlock();
    MThread::Sleep(30);
    EXPECT_EQ(processor.GetQueueCount(), 0);
    EXPECT_EQ(record.bodies, 0);
  }
  EXPECT_EQ(record.bodies, 0);
  EXPECT_EQ(record.finishes, 0);
}

TEST(MThreadTest, StopBeforeRunIsUndoneByRun) {
  Record record;
  ScriptedThread thread(record, Body::Return);
  thread.Stop();
  thread.Run();
  ASSERT_TRUE(WaitUntil([&] { return record.bodyStarted.load(); }));
  thread.WaitForBody();
  EXPECT_EQ(thread.GetResult(), 7);
  EXPECT_EQ(record.finishes, 1);

  // A second Run starts nothing: the body runs once per object.
  thread.Run();
  MThread::Sleep(20);
  EXPECT_EQ(record.bodies, 1);
}

// A body that only watches the stop flag and the wake signal may still run when its object is
// destroyed: the destructor stops it and returns after it has returned.
class WatchingThread : public MThread {
public:
  explicit WatchingThread(std::atomic<int>& state) : state_(&state) {}

protected:
  int Thread() override {
    // Everything the body needs after this point belongs to the base, which outlives the body.
    std::atomic<int>* state = state_;
    MThread* self = this;
    MSignal& wake = WakeSignal();
    state->store(1);
    while (!self->IsStopped()) wake.Wait(1000);
    MThread::Sleep(20);
    state->store(2);
    return 0;
  }

private:
  std::atomic<int>* state_;
};

TEST(MThreadTest, DestroyingARunningThreadWaitsForItsBody) {
  std::atomic<int> state{0};
  auto* thread = new WatchingThread(state);
  thread->Run();
  ASSERT_TRUE(WaitUntil([&] { return state.load() == 1; }));
  delete thread;
  EXPECT_EQ(state.load(), 2);
}

class SelfDeletingThread : public MThread {
public:
  explicit SelfDeletingThread(std::atomic<int>& destroyed) : destroyed_(destroyed) { SetSelfDelete(true); }
  ~SelfDeletingThread() override { ++destroyed_; }

protected:
  int Thread() override { return 3; }

private:
  std::atomic<int>& destroyed_;
};

TEST(MThreadTest, SelfDeletingThreadDeletesItselfAfterItsFinish) {
  std::atomic<int> destroyed{0};
  MEventProcessor processor;
  FinishedHandler handler;
  auto* thread = new SelfDeletingThread(destroyed);
  thread->SetProcessor(&processor);
  thread->Finished.Add(&handler, &FinishedHandler::OnFinished);
  thread->Run();
  ASSERT_TRUE(WaitUntil([&] { return destroyed.load() == 1; }));
  // The notification goes with the object that owns the event (the base part of the object is
  // destroyed just after the subclass's destructor has counted).
  EXPECT_TRUE(WaitUntil([&] { return processor.GetQueueCount() == 0; }));
  processor.ExecuteEvents();
  EXPECT_EQ(handler.calls, 0);
}

// A child made by fork while the pool keeps an idle thread (one job just ended) runs its own jobs:
// the idle thread is the parent's, not the child's.
TEST(MJobThreadTest, AJobStartedInAForkedChildRuns) {
  {
    MJobThread job([] {});
    ASSERT_TRUE(job.EndsWithin(5000));
  }
  // Time for its thread to go back to waiting for work.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  pid_t const child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);
    std::atomic<bool> ran{false};
    MJobThread job([&ran] { ran = true; });
    _exit(job.EndsWithin(10000) && ran ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// A starter that drops the handle, then reads the failure it took (as a rethrow through the
// handle's frame does) is the last to see the exception: the job's thread, which may release
// its hold on the job later, must not be the one that destroys it. Many rounds, since it is a
// race of the two threads' ends (the thread sanitizer's stage catches it).
TEST(MJobThreadTest, ThreadsAFailureIsReleasedWhereItIsRead) {
  for (int round = 0; round < 200; ++round) {
    std::string const expected = "failure " + std::to_string(round);
    std::exception_ptr failure;
    {
      MJobThread job([expected] { MThrowText(MString(std::string_view(expected)), 7); });
      ASSERT_TRUE(job.EndsWithin(10000));
      failure = job.Failure();
    }
    ASSERT_TRUE(failure);
    try {
      std::rethrow_exception(failure);
    } catch (MException& e) {
      EXPECT_EQ(Text(e.message), expected);
      EXPECT_EQ(e.code, 7);
    }
    failure = nullptr;
  }
}

}  // namespace
