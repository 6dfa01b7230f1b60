#include "core/MJobThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <utility>

#include "core/MError.h"
#include "core/MThread.h"

struct MJobThread::State {
  std::function<void()> job;
  std::mutex mutex;
  std::condition_variable ended_changed;
  bool ended = false;
  bool abandoned = false;
  std::exception_ptr failure;

  void Run();
};

namespace {

// An idle thread waits this long for another job before it ends.
constexpr auto kIdleLifetime = std::chrono::seconds(5);

std::atomic<int> abandonedJobs{0};

struct Pool {
  std::mutex mutex;
  std::condition_variable work;
  std::deque<std::shared_ptr<MJobThread::State>> queue;
  int idle = 0;
};

Pool* pool = nullptr;

// Never destroyed: its threads may still wait on it while static destructors run. A child made by
// fork has none of the pool's threads: it starts a pool of its own rather than hand its jobs to
// threads that are not there (the old one's lock may even be held by one of them).
Pool& ThePool() {
  static bool const made = [] {
    pool = new Pool;
    pthread_atfork(nullptr, nullptr, [] {
      pool = new Pool;
      abandonedJobs = 0;
    });
    return true;
  }();
  (void)made;
  return *pool;
}

void Serve() {
  Pool& pool = ThePool();
  std::unique_lock<std::mutex> lock(pool.mutex);
  for (;;) {
    if (pool.queue.empty()) {
      ++pool.idle;
      bool const given = pool.work.wait_for(lock, kIdleLifetime, [&pool] { return !pool.queue.empty(); });
      --pool.idle;
      if (!given) return;
    }
    std::shared_ptr<MJobThread::State> state = std::move(pool.queue.front());
    pool.queue.pop_front();
    lock.unlock();
    state->Run();
    state.reset();
    lock.lock();
  }
}

}  // namespace

void MJobThread::State::Run() {
  try {
    job();
  } catch (MException& e) {
    // The thrown texts may share their blocks with strings this thread keeps (a translation),
    // through counts that are not atomic: the starter gets blocks of their own. Out of memory,
    // they stay as thrown rather than lose the failure.
    try {
      MString message = e.message.GetOwnCopy();
      MString context = e.context.GetOwnCopy();
      e.message = std::move(message);
      e.context = std::move(context);
    } catch (MException&) {
    }
    failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  // The captures go on this thread, before the end is told: the starter then holds alone what it
  // shared with the job.
  job = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex);
    ended = true;
    if (abandoned) --abandonedJobs;
  }
  ended_changed.notify_all();
  MThread::LeaveOutsideBody();
}

MJobThread::MJobThread(std::function<void()> job) : state_(std::make_shared<State>()) {
  state_->job = std::move(job);
  MThread::EnterOutsideBody();
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  pool.queue.push_back(state_);
  // Enough idle threads take every queued job; otherwise one more thread.
  if (pool.idle >= static_cast<int>(pool.queue.size())) {
    pool.work.notify_one();
    return;
  }
  try {
    std::thread(Serve).detach();
  } catch (std::system_error&) {
    pool.queue.pop_back();
    MThread::LeaveOutsideBody();
    MThrow(0, "Could not create thread.");
  }
}

MJobThread::~MJobThread() {
  // An ended job's failure goes here, after the lock, on the thread that may have read it: the
  // job thread's last hold on the state then releases nothing the starter has seen.
  std::exception_ptr failure;
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->ended) {
    failure.swap(state_->failure);
    return;
  }
  state_->abandoned = true;
  ++abandonedJobs;
}

bool MJobThread::EndsWithin(int ms) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  return state_->ended_changed.wait_for(lock, std::chrono::milliseconds(ms > 0 ? ms : 0),
                                        [this] { return state_->ended; });
}

std::exception_ptr MJobThread::Failure() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->ended ? state_->failure : nullptr;
}

int MJobThread::GetAbandonedCount() { return abandonedJobs.load(); }
