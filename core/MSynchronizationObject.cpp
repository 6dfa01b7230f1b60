#include "core/MSynchronizationObject.h"

#include "core/MError.h"

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// A thread's holds of one lock. `counted` is what the lock's counts include; `nested` are shared
// (bits 0-15) and exclusive (bits 16-31) holds taken again on top of a counted hold of the same
// kind, which change nothing another thread can see and so are kept here alone.
struct ThreadHold {
  std::uint64_t lock;
  unsigned counted;
  unsigned nested;
};

// The locks the calling thread holds: a dispatch re-enters the same lock a dozen times per event,
// and a per-thread system key would cost a library call each time.
thread_local std::vector<ThreadHold> threadHolds;

ThreadHold* FindHold(std::uint64_t lock) {
  for (ThreadHold& hold : threadHolds)
    if (hold.lock == lock) return &hold;
  return nullptr;
}

void DropIfEmpty(ThreadHold* hold) {
  if (hold->counted != 0 || hold->nested != 0) return;
  *hold = threadHolds.back();
  threadHolds.pop_back();
}

std::atomic<std::uint64_t> nextLockSerial{1};

// Milliseconds of a clock that does not jump, so a wall-clock change cannot stretch a wait.
long long NowMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool MSynchronizationObject::LockHeld(int) { return false; }
bool MSynchronizationObject::UnlockHeld(int) { return false; }
void MSynchronizationObject::OnPreLock(int) {}
void MSynchronizationObject::OnLock(int) {}
void MSynchronizationObject::OnPostLock(bool, int) {}
bool MSynchronizationObject::OnUnlock(int) { return false; }

int MSynchronizationObject::Lock(int modeWord, int timeout) {
  int const mode = modeWord & ModeMask;
  if (LockHeld(mode)) return 0;
  lock_.Lock();
  OnPreLock(mode);
  if (timeout == MSynchronizer::WaitForever) {
    bool counted = false;
    for (;;) {
      if (IsSignaled(mode)) {
        OnLock(mode);
        OnPostLock(true, mode);
        lock_.Unlock();
        if (counted) waiting_.fetch_sub(1, std::memory_order_relaxed);
        return 0;
      }
      if (!counted) waiting_.fetch_add(1, std::memory_order_relaxed);
      counted = true;
      lock_.Unlock();
      std::this_thread::yield();
      lock_.Lock();
    }
  }

  long long const start = NowMilliseconds();
  bool counted = false;
  for (;;) {
    if (IsSignaled(mode)) {
      OnPostLock(true, mode);
      OnLock(mode);
      lock_.Unlock();
      if (counted) waiting_.fetch_sub(1, std::memory_order_relaxed);
      return 0;
    }
    if (!counted) waiting_.fetch_add(1, std::memory_order_relaxed);
    counted = true;
    lock_.Unlock();
    std::this_thread::yield();
    if (NowMilliseconds() - start >= timeout) break;
    lock_.Lock();
  }
  if (counted) waiting_.fetch_sub(1, std::memory_order_relaxed);
  lock_.Lock();
  OnPostLock(false, mode);
  lock_.Unlock();
  return 1;
}

void MSynchronizationObject::Unlock(int modeWord) {
  if (UnlockHeld(modeWord & ModeMask)) return;
  lock_.Lock();
  bool const freed = OnUnlock(modeWord & ModeMask);
  // Read under the lock: a thread that found the object taken counts itself before it lets go.
  bool const contended = waiting_.load(std::memory_order_relaxed) > 0;
  lock_.Unlock();
  if (freed && contended && (modeWord & NoYieldOnUnlock) == 0) std::this_thread::yield();
}

MSynchronizationObjectLocker::MSynchronizationObjectLocker(MSynchronizationObject* object, int modeWord, int timeout)
    : object_(object), modeWord_(modeWord) {
  if (object && object->Lock(modeWord, timeout) != 0)
    MThrowText(MString("Could not acquire emulated synchronization object."), 0);
}

MSynchronizationObjectLocker::~MSynchronizationObjectLocker() {
  if (object_) object_->Unlock(modeWord_);
}

MERWLock::MERWLock() : serial_(nextLockSerial.fetch_add(1, std::memory_order_relaxed)) {}

unsigned MERWLock::ThreadHolds() const {
  ThreadHold const* hold = FindHold(serial_);
  return hold ? hold->counted : 0;
}

void MERWLock::SetThreadHolds(unsigned holds) {
  if (ThreadHold* hold = FindHold(serial_)) {
    hold->counted = holds;
    DropIfEmpty(hold);
  } else if (holds != 0) {
    threadHolds.push_back({serial_, holds, 0});
  }
}

// A shared hold on top of a counted shared one, or an exclusive on top of a counted exclusive one,
// is granted at once (the thread already excludes whom it must) and frees nothing when given
// back while the counted hold stays.
bool MERWLock::LockHeld(int mode) {
  ThreadHold* hold = FindHold(serial_);
  if (!hold) return false;
  unsigned const unit = mode != 0 ? 0x10000u : 1u;
  unsigned const counted = mode != 0 ? hold->counted >> 16 : hold->counted & 0xffff;
  if (counted == 0) return false;
  hold->nested += unit;
  return true;
}

bool MERWLock::UnlockHeld(int mode) {
  ThreadHold* hold = FindHold(serial_);
  if (!hold) return false;
  unsigned const unit = mode != 0 ? 0x10000u : 1u;
  unsigned const nested = mode != 0 ? hold->nested >> 16 : hold->nested & 0xffff;
  if (nested == 0) return false;
  hold->nested -= unit;
  return true;
}

unsigned MERWLock::ReleaseAllHolds() {
  ThreadHold* hold = FindHold(serial_);
  if (!hold) return 0;
  unsigned const counted = hold->counted;
  unsigned const all = counted + hold->nested;
  hold->nested = 0;
  for (unsigned i = 0; i < (counted & 0xffff); ++i) Unlock(0);
  for (unsigned i = 0; i < (counted >> 16); ++i) Unlock(1);
  return all;
}

void MERWLock::RestoreHolds(unsigned holds) {
  // Writing first: a thread that already reads could only upgrade once the other readers left.
  for (unsigned i = 0; i < (holds >> 16); ++i) Lock(1, MSynchronizer::WaitForever);
  for (unsigned i = 0; i < (holds & 0xffff); ++i) Lock(0, MSynchronizer::WaitForever);
}

void MERWLock::OnPreLock(int mode) {
  if (mode == 0) return;
  ++waitingWriters_;
  waitingReaders_ += static_cast<int>(ThreadHolds() & 0xffff);
}

bool MERWLock::IsSignaled(int mode) {
  unsigned const holds = ThreadHolds();
  bool const writing = (holds >> 16) != 0;
  if (mode != 0) {
    if (writing) return true;
    if (writers_ > 0) return false;
    // Only readers that are themselves waiting to write remain: the caller may upgrade.
    return readers_ == waitingReaders_;
  }
  if (writing || (holds & 0xffff) != 0) return true;
  if (writers_ > 0) return false;
  return waitingWriters_ == 0;
}

void MERWLock::OnLock(int mode) {
  unsigned holds = ThreadHolds();
  if (mode != 0) {
    ++writers_;
    holds += 0x10000;
  } else {
    ++readers_;
    holds += 1;
  }
  SetThreadHolds(holds);
}

void MERWLock::OnPostLock(bool, int mode) {
  if (mode == 0) return;
  --waitingWriters_;
  waitingReaders_ -= static_cast<int>(ThreadHolds() & 0xffff);
}

bool MERWLock::OnUnlock(int mode) {
  unsigned holds = ThreadHolds();
  if (mode != 0) {
    --writers_;
    holds -= 0x10000;
  } else {
    --readers_;
    holds -= 1;
  }
  SetThreadHolds(holds);
  return readers_ == 0 && writers_ == 0;
}
