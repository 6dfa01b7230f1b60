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

// The locks the calling thread holds: a dispatch takes a window's lock several times per event,
// and a per-thread system key would cost a library call each time. A thread holds few locks at
// once (its window's and those of windows it waits on): a short array without construction or
// destruction keeps them, and a list takes any beyond.
constexpr int ShortHolds = 8;
struct HoldTable {
  ThreadHold entries[ShortHolds];
  int count;
};
// Position-independent code would reach these through a library call that the compiler must
// assume clobbers registers, even where the linker later turns it into a plain offset; the
// quick paths then save and restore half the registers. The table is small enough for the static
// space glibc keeps for libraries that are loaded later.
[[gnu::tls_model("initial-exec")]] thread_local HoldTable shortHolds;
[[gnu::tls_model("initial-exec")]] thread_local std::vector<ThreadHold> moreHolds;

// While the short table has room, every hold of the thread lies in it (the list is refilled
// before the table has room again): the lock's quick paths then use these alone and make no call.
[[gnu::always_inline]] inline ThreadHold* FindShortHold(HoldTable& table, std::uint64_t lock) {
  for (ThreadHold *entry = table.entries, *end = entry + table.count; entry != end; ++entry)
    if (entry->lock == lock) return entry;
  return nullptr;
}

[[gnu::always_inline]] inline void AddShortHold(HoldTable& table, ThreadHold const& hold) {
  table.entries[table.count++] = hold;
}

// The last entry takes the place of an emptied one.
[[gnu::always_inline]] inline void DropShortIfEmpty(HoldTable& table, ThreadHold* hold) {
  if (hold->counted == 0 && hold->nested == 0) *hold = table.entries[--table.count];
}

// Inlined into the general paths' hooks: a call costs more than the look-up of the few holds a
// thread has.
[[gnu::always_inline]] inline ThreadHold* FindHold(std::uint64_t lock) {
  HoldTable& table = shortHolds;
  if (ThreadHold* hold = FindShortHold(table, lock)) return hold;
  if (table.count < ShortHolds) return nullptr;
  for (ThreadHold& hold : moreHolds)
    if (hold.lock == lock) return &hold;
  return nullptr;
}

[[gnu::noinline]] void AddMoreHold(ThreadHold const& hold) { moreHolds.push_back(hold); }

[[gnu::always_inline]] inline void AddHold(ThreadHold const& hold) {
  HoldTable& table = shortHolds;
  if (table.count < ShortHolds) [[likely]]
    AddShortHold(table, hold);
  else
    AddMoreHold(hold);
}

[[gnu::noinline]] void DropEmpty(ThreadHold* hold) {
  HoldTable& table = shortHolds;
  if (hold >= table.entries && hold < table.entries + table.count) {
    *hold = table.entries[--table.count];
    if (table.count == ShortHolds - 1 && !moreHolds.empty()) {
      table.entries[table.count++] = moreHolds.back();
      moreHolds.pop_back();
    }
    return;
  }
  *hold = moreHolds.back();
  moreHolds.pop_back();
}

[[gnu::always_inline]] inline void DropIfEmpty(ThreadHold* hold) {
  HoldTable& table = shortHolds;
  if (table.count < ShortHolds) [[likely]]
    DropShortIfEmpty(table, hold);
  else if (hold->counted == 0 && hold->nested == 0)
    DropEmpty(hold);
}

constexpr unsigned SharedMask = 0xffffu;
constexpr unsigned ExclusiveMask = 0xffff0000u;
constexpr unsigned Unit(int mode) { return mode != 0 ? 0x10000u : 1u; }
constexpr unsigned KindMask(int mode) { return mode != 0 ? ExclusiveMask : SharedMask; }

// A nested hold of the mode's kind given back; false when the thread has none.
[[gnu::always_inline]] inline bool DropNested(ThreadHold* hold, int mode) {
  if (!hold || (hold->nested & KindMask(mode)) == 0) return false;
  hold->nested -= Unit(mode);
  return true;
}

std::atomic<std::uint64_t> nextLockSerial{1};

// Milliseconds of a clock that does not jump, so a wall-clock change cannot stretch a wait.
long long NowMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void MSynchronizationObject::TakeInternal() {
  if (!lock_.TryLock()) lock_.Lock();
}

void MSynchronizationObject::GiveBackInternal() { lock_.Unlock(); }

bool MSynchronizationObject::LockHeld(int) { return false; }
bool MSynchronizationObject::UnlockHeld(int) { return false; }
bool MSynchronizationObject::LockAtOnce(int) { return false; }
void MSynchronizationObject::OnPreLock(int) {}
void MSynchronizationObject::OnLock(int) {}
void MSynchronizationObject::OnPostLock(bool, int) {}
bool MSynchronizationObject::OnUnlock(int) { return false; }

int MSynchronizationObject::Lock(int modeWord, int timeout) {
  int const mode = modeWord & ModeMask;
  if (LockHeld(mode)) return 0;
  TakeInternal();
  if (LockAtOnce(mode)) {
    GiveBackInternal();
    return 0;
  }
  OnPreLock(mode);
  if (timeout == MSynchronizer::WaitForever) {
    bool counted = false;
    for (;;) {
      if (IsSignaled(mode)) {
        OnLock(mode);
        OnPostLock(true, mode);
        GiveBackInternal();
        if (counted) waiting_.fetch_sub(1, std::memory_order_relaxed);
        return 0;
      }
      if (!counted) waiting_.fetch_add(1, std::memory_order_relaxed);
      counted = true;
      GiveBackInternal();
      std::this_thread::yield();
      TakeInternal();
    }
  }

  long long const start = NowMilliseconds();
  bool counted = false;
  for (;;) {
    if (IsSignaled(mode)) {
      OnPostLock(true, mode);
      OnLock(mode);
      GiveBackInternal();
      if (counted) waiting_.fetch_sub(1, std::memory_order_relaxed);
      return 0;
    }
    if (!counted) waiting_.fetch_add(1, std::memory_order_relaxed);
    counted = true;
    GiveBackInternal();
    std::this_thread::yield();
    if (NowMilliseconds() - start >= timeout) break;
    TakeInternal();
  }
  if (counted) waiting_.fetch_sub(1, std::memory_order_relaxed);
  TakeInternal();
  OnPostLock(false, mode);
  GiveBackInternal();
  return 1;
}

void MSynchronizationObject::Unlock(int modeWord) {
  if (UnlockHeld(modeWord & ModeMask)) return;
  TakeInternal();
  bool const freed = OnUnlock(modeWord & ModeMask);
  // Read under the lock: a thread that found the object taken counts itself before it lets go.
  bool const contended = waiting_.load(std::memory_order_relaxed) > 0;
  GiveBackInternal();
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
    AddHold({serial_, holds, 0});
  }
}

namespace {

// A shared hold on top of a counted shared one, or an exclusive on top of a counted exclusive one,
// is granted at once (the thread already excludes whom it must) and frees nothing when given
// back while the counted hold stays.
[[gnu::always_inline]] inline bool TakeNested(ThreadHold* hold, int mode) {
  if (!hold || (hold->counted & KindMask(mode)) == 0) return false;
  hold->nested += Unit(mode);
  return true;
}

// The thread's side of a counted hold taken or given back; `hold` is its entry, if any.
[[gnu::always_inline]] inline void AddCounted(std::uint64_t lock, ThreadHold* hold, int mode) {
  if (hold)
    hold->counted += Unit(mode);
  else
    AddHold({lock, Unit(mode), 0});
}

[[gnu::always_inline]] inline void DropCounted(ThreadHold* hold, int mode) {
  if (!hold) return;
  hold->counted -= Unit(mode);
  DropIfEmpty(hold);
}

}  // namespace

namespace {

// The lock's state word: the busy bit, then 21 bits each for all shared holds, all exclusive
// holds and the waiting writers.
constexpr std::uint64_t Busy = 1;
constexpr int ReadersShift = 1, WritersShift = 22, WaitingWritersShift = 43;
constexpr std::uint64_t FieldMask = (std::uint64_t{1} << 21) - 1;
constexpr std::uint64_t ReadersMask = FieldMask << ReadersShift;
constexpr std::uint64_t WritersMask = FieldMask << WritersShift;
constexpr std::uint64_t WaitingWritersMask = FieldMask << WaitingWritersShift;
constexpr std::uint64_t HeldMask = ReadersMask | WritersMask;
constexpr std::uint64_t WaitingWriter = std::uint64_t{1} << WaitingWritersShift;
constexpr std::uint64_t StateUnit(int mode) {
  return std::uint64_t{1} << (mode != 0 ? WritersShift : ReadersShift);
}
constexpr int Field(std::uint64_t word, int shift) { return static_cast<int>((word >> shift) & FieldMask); }

// The quick paths, one per kind of hold so that every mask is a constant. Without a call while
// the thread's short table has room: a take answers whether it took the hold.
template <int Mode>
[[gnu::always_inline]] inline bool TakeQuick(std::atomic<std::uint64_t>& state, std::uint64_t lock) {
  HoldTable& table = shortHolds;
  if (table.count >= ShortHolds) [[unlikely]]
    return false;
  // Most takes come from a thread that holds no lock at all.
  ThreadHold* hold = table.count == 0 ? nullptr : FindShortHold(table, lock);
  if (TakeNested(hold, Mode)) return true;
  // Past TakeNested a counted hold is of the other kind. An upgrade needs the waiting readers.
  if (Mode != 0 && hold && hold->counted != 0) return false;
  // Anything of these in the word sends the take the general way: a shared hold waits for
  // writers and waiting writers unless the thread itself writes; an exclusive one for any hold.
  std::uint64_t const blockers = Mode != 0                   ? Busy | HeldMask
                                 : hold && hold->counted != 0 ? Busy
                                                              : Busy | WritersMask | WaitingWritersMask;
  std::uint64_t word = state.load(std::memory_order_relaxed);
  // A failure means another quick path changed the counts, or a general path took the word.
  while ((word & blockers) == 0)
    if (state.compare_exchange_weak(word, word + StateUnit(Mode), std::memory_order_acquire,
                                    std::memory_order_relaxed)) {
      if (hold)
        hold->counted += Unit(Mode);
      else
        AddShortHold(table, {lock, Unit(Mode), 0});
      return true;
    }
  return false;
}

enum class GivenBack { NotQuick, Held, Freed };

template <int Mode>
[[gnu::always_inline]] inline GivenBack GiveBackQuick(std::atomic<std::uint64_t>& state, std::uint64_t lock) {
  HoldTable& table = shortHolds;
  if (table.count >= ShortHolds) [[unlikely]]
    return GivenBack::NotQuick;
  ThreadHold* hold = FindShortHold(table, lock);
  if (!hold) return GivenBack::NotQuick;
  if (DropNested(hold, Mode)) return GivenBack::Held;
  std::uint64_t word = state.load(std::memory_order_relaxed);
  while ((word & Busy) == 0)
    // Acquire as well: a waiter counts itself in waiting_ while it owns the busy bit, so a count
    // out that comes after the waiter gave the bit back reads its release, and the caller's look
    // at waiting_ sees the waiter; one that comes before it took the bit is seen by its next poll.
    if (state.compare_exchange_weak(word, word - StateUnit(Mode), std::memory_order_acq_rel,
                                    std::memory_order_relaxed)) {
      hold->counted -= Unit(Mode);
      DropShortIfEmpty(table, hold);
      return ((word - StateUnit(Mode)) & HeldMask) == 0 ? GivenBack::Freed : GivenBack::Held;
    }
  return GivenBack::NotQuick;
}

}  // namespace

inline bool MERWLock::MayTake(unsigned holds, int mode, bool preLocked) const {
  std::uint64_t const word = state_.load(std::memory_order_relaxed);
  bool const writing = (holds >> 16) != 0;
  if (mode != 0) {
    if (writing) return true;
    if ((word & WritersMask) != 0) return false;
    // Only readers that are themselves waiting to write remain: the caller may upgrade.
    int const waiting = waitingReaders_ + (preLocked ? 0 : static_cast<int>(holds & 0xffff));
    return Field(word, ReadersShift) == waiting;
  }
  if (writing || (holds & 0xffff) != 0) return true;
  return (word & (WritersMask | WaitingWritersMask)) == 0;
}

inline void MERWLock::CountIn(int mode) { state_.fetch_add(StateUnit(mode), std::memory_order_relaxed); }

inline bool MERWLock::CountOut(int mode) {
  std::uint64_t const unit = StateUnit(mode);
  return ((state_.fetch_sub(unit, std::memory_order_relaxed) - unit) & HeldMask) == 0;
}

// Owning the busy bit orders everything the general paths do with the word and the plain fields.
void MERWLock::TakeInternal() {
  int spins = 0;
  while ((state_.load(std::memory_order_relaxed) & Busy) != 0 ||
         (state_.fetch_or(Busy, std::memory_order_acquire) & Busy) != 0)
    MSpinBackoff(spins);
}

void MERWLock::GiveBackInternal() { state_.fetch_and(~Busy, std::memory_order_release); }

bool MERWLock::LockHeld(int mode) { return TakeNested(FindHold(serial_), mode); }

bool MERWLock::UnlockHeld(int mode) { return DropNested(FindHold(serial_), mode); }

// LockHeld and the common cases of LockAtOnce, with one look at the thread's table and one
// compare-and-swap; an upgrade and a thread with a full short table go the general way.
int MERWLock::Lock(int modeWord, int timeout) {
  if ((modeWord & ModeMask) != 0 ? TakeQuick<1>(state_, serial_) : TakeQuick<0>(state_, serial_)) return 0;
  return MSynchronizationObject::Lock(modeWord, timeout);
}

// UnlockHeld and OnUnlock together, the same way.
void MERWLock::Unlock(int modeWord) {
  GivenBack const given =
      (modeWord & ModeMask) != 0 ? GiveBackQuick<1>(state_, serial_) : GiveBackQuick<0>(state_, serial_);
  if (given == GivenBack::NotQuick) return MSynchronizationObject::Unlock(modeWord);
  if (given == GivenBack::Freed && HasWaiters() && (modeWord & NoYieldOnUnlock) == 0) std::this_thread::yield();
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
  state_.fetch_add(WaitingWriter, std::memory_order_relaxed);
  waitingReaders_ += static_cast<int>(ThreadHolds() & 0xffff);
}

inline bool MERWLock::IsSignaled(int mode) { return MayTake(ThreadHolds(), mode, true); }

// The uncontended hold in one look at the thread's table.
bool MERWLock::LockAtOnce(int mode) {
  ThreadHold* hold = FindHold(serial_);
  if (!MayTake(hold ? hold->counted : 0, mode, false)) return false;
  CountIn(mode);
  AddCounted(serial_, hold, mode);
  return true;
}

void MERWLock::OnLock(int mode) {
  CountIn(mode);
  SetThreadHolds(ThreadHolds() + Unit(mode));
}

void MERWLock::OnPostLock(bool, int mode) {
  if (mode == 0) return;
  state_.fetch_sub(WaitingWriter, std::memory_order_relaxed);
  waitingReaders_ -= static_cast<int>(ThreadHolds() & 0xffff);
}

bool MERWLock::OnUnlock(int mode) {
  bool const freed = CountOut(mode);
  DropCounted(FindHold(serial_), mode);
  return freed;
}
