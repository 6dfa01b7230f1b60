#include "core/MThreadPace.h"

#include <algorithm>
#include <chrono>

#include "core/MThread.h"

void MThreadPace::Keep(long long virtualNow) {
  if (MThread::GetRunningBodyCount() == 0) {
    virtualStart_ = -1;
    return;
  }
  long long const real =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
  if (virtualStart_ < 0) {
    virtualStart_ = virtualNow;
    realStart_ = real;
    return;
  }
  // The loop's next wait moves virtual time on by a tick at most: a short sleep keeps it level.
  long long const ahead = (virtualNow - virtualStart_) - (real - realStart_);
  if (ahead > 0) MThread::Sleep(static_cast<int>(std::min<long long>(ahead, 100)));
}
