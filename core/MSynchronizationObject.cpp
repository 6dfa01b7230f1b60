#include "core/MSynchronizationObject.h"

#include "core/MError.h"

#include <chrono>
#include <cstdint>
#include <thread>

namespace {

// Milliseconds of a clock that does not jump, so a wall-clock change cannot stretch a wait.
long long NowMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void MSynchronizationObject::OnPreLock(int) {}
void MSynchronizationObject::OnLock(int) {}
void MSynchronizationObject::OnPostLock(bool, int) {}
bool MSynchronizationObject::OnUnlock(int) { return false; }

int MSynchronizationObject::Lock(int modeWord, int timeout) {
  int const mode = modeWord & ModeMask;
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

unsigned MERWLock::ThreadHolds() const {
  return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(threadHolds_.Get()));
}

void MERWLock::SetThreadHolds(unsigned holds) {
  threadHolds_.Set(reinterpret_cast<void*>(static_cast<std::uintptr_t>(holds)));
}

unsigned MERWLock::ReleaseAllHolds() {
  unsigned const holds = ThreadHolds();
  for (unsigned i = 0; i < (holds & 0xffff); ++i) Unlock(0);
  for (unsigned i = 0; i < (holds >> 16); ++i) Unlock(1);
  return holds;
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
