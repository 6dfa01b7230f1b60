#include "gui/MEventLoop.h"

#include <chrono>
#include <thread>

#include "core/MGuard.h"
#include "gui/MTimer.h"

namespace {

MClock::Source* clockSource = nullptr;

}  // namespace

long long MClock::Now() {
  if (clockSource) return clockSource->Now();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void MClock::Source::Sleep(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void MClock::Sleep(int ms) {
  if (clockSource) {
    clockSource->Sleep(ms);
  } else if (ms > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

void MClock::SetSource(Source* source) { clockSource = source; }

MClock::Source* MClock::GetSource() { return clockSource; }

MTimerList MTimerList::Global;

int MTimerList::IndexOf(MTimer const& timer) const {
  for (int i = 0; i < entries_.GetCount(); ++i) {
    if (entries_[i].timer == &timer) return i;
  }
  return -1;
}

void MTimerList::Add(MTimer& timer, int periodMs) {
  if (periodMs < 0) periodMs = 0;
  Entry entry{&timer, MClock::Now() + periodMs, periodMs, nextSerial_++};
  int const index = IndexOf(timer);
  if (index >= 0)
    entries_[index] = entry;
  else
    entries_.Add(entry);
}

void MTimerList::Remove(MTimer& timer) {
  int const index = IndexOf(timer);
  if (index >= 0) entries_.Delete(index);
}

bool MTimerList::Contains(MTimer const& timer) const { return IndexOf(timer) >= 0; }

long long MTimerList::GetNextDueTime() const {
  long long next = -1;
  for (int i = 0; i < entries_.GetCount(); ++i) {
    if (next < 0 || entries_[i].due < next) next = entries_[i].due;
  }
  return next;
}

int MTimerList::FireDue(long long now) {
  // Pick the due timers first: their calls may change the list in any way.
  MList<Entry, 0> due;
  for (int i = 0; i < entries_.GetCount(); ++i) {
    if (entries_[i].due <= now) due.Add(entries_[i]);
  }
  int fired = 0;
  for (int i = 0; i < due.GetCount(); ++i) {
    int const index = IndexOf(*due[i].timer);
    // Gone, or restarted by an earlier call of this pass: not this entry any more.
    if (index < 0 || entries_[index].serial != due[i].serial) continue;
    Entry& entry = entries_[index];
    if (entry.period == 0) {
      entries_.Delete(index);
    } else {
      // A loop that fell behind does not catch up with a burst of ticks.
      entry.due += entry.period;
      if (entry.due <= now) entry.due = now + entry.period;
    }
    ++fired;
    // No exception crosses the loop: a failing tick ends quietly and the next one runs as usual.
    MTimer* timer = due[i].timer;
    MGuarded("MTimer::OnTimer", [timer] { timer->OnTimer(); });
  }
  return fired;
}

void (*MEventLoop::TurnHook)(bool inLoop) = nullptr;

void MEventLoop::RunUntil(bool const& ended) {
  while (!ended) {
    MTimerList::Global.FireDue(MClock::Now());
    if (ended) break;
    if (TurnHook) {
      TurnHook(true);
      if (ended) break;
    }
    long long const next = MTimerList::Global.GetNextDueTime();
    int timeout = -1;
    if (next >= 0) {
      long long const wait = next - MClock::Now();
      timeout = wait < 0 ? 0 : wait > 0x7fffffff ? 0x7fffffff : static_cast<int>(wait);
    }
    WaitForEvents(timeout, ended);
  }
}
