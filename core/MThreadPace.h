#pragma once

// Keeps a virtual clock (a scripted loop's) from running ahead of the wall clock while a thread's
// body runs (MThread): a loop that awaits a thread's real work (a download) does not run through
// its limits and timers before the work can end. Owned by that loop; its thread only.
class MThreadPace {
public:
  // Called at each wait with the loop's virtual time: sleeps (100 ms at most) while that time is
  // ahead of the wall clock since a thread began to run; starts again once none runs.
  void Keep(long long virtualNow);

private:
  long long virtualStart_ = -1;  // -1: no thread runs
  long long realStart_ = 0;
};
