#pragma once

#include <exception>
#include <functional>
#include <memory>

// One job run on a thread of its own while the starter goes on, and a handle to wait for it a
// bounded time. Jobs run on a small pool of threads kept for a few seconds after their last job,
// so a program that starts a job per request does not pay a new thread for each.
//
// The starter may drop the handle while the job still runs (the user gave up a request that a
// cancel cannot reach: a name lookup, a long parse): the job is then left to finish on its own.
// So the job owns everything it touches: its function object holds copies or shared ownership,
// never references into the starter's frame or objects, and it calls nothing back. What it
// captures is destroyed on its thread before its end is reported, so once EndsWithin answered
// true the starter alone holds what it shares with the job.
//
// A job's MException or other exception is kept for Failure, an MException with texts of its
// own (no block shared with the job's thread); the handle releases it on its own thread. The
// pool's threads and its state are never destroyed, so a job left running at exit meets nothing
// freed by static destructors; a program that ends while GetAbandonedCount is not 0 ends without
// them (MRunProgram). The handle belongs to one thread; the counts may be read from any.
class MJobThread {
public:
  // Starts the job at once. Throws "Could not create thread." when the system refuses one.
  explicit MJobThread(std::function<void()> job);
  // Does not wait: a job still running is left to finish on its own.
  ~MJobThread();
  MJobThread(MJobThread const&) = delete;
  MJobThread& operator=(MJobThread const&) = delete;

  // Whether the job ends within ms milliseconds (0: whether it has ended).
  bool EndsWithin(int ms);
  // What the job threw; null while it runs and after a clean end.
  std::exception_ptr Failure();

  // Jobs whose handle went while they ran and that have not ended yet.
  static int GetAbandonedCount();

  struct State;

private:
  std::shared_ptr<State> state_;
};
