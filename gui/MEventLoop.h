#pragma once

#include "core/MList.h"

class MTimer;

// Milliseconds of a monotonic clock, the one time base of timers and loops. Tests install a
// source of their own (the headless window system runs on virtual time); null restores the
// steady clock. GUI thread.
class MClock {
public:
  class Source {
  public:
    virtual ~Source() = default;
    virtual long long Now() = 0;
    // Lets `ms` milliseconds of this clock pass; the base sleeps the calling thread.
    virtual void Sleep(int ms);
  };

  static long long Now();
  // Waits on the installed clock (no timer runs meanwhile).
  static void Sleep(int ms);
  // The source is borrowed; it must outlive its installation.
  static void SetSource(Source* source);
  static Source* GetSource();
};

// The one list of running timers. Each timer has a due time and a period; a period of 0 makes a
// one-shot timer. FireDue calls the timers that are due, each at most once per call, and lets
// them add, restart, remove or destroy timers (their own included) and run nested loops
// meanwhile. GUI thread only.
class MTimerList {
public:
  static MTimerList Global;

  MTimerList() = default;
  MTimerList(MTimerList const&) = delete;
  MTimerList& operator=(MTimerList const&) = delete;

  // Adds the timer, or restarts it when it is in the list: first tick after one period from now.
  void Add(MTimer& timer, int periodMs);
  // Takes the timer out; nothing when it is not in the list.
  void Remove(MTimer& timer);
  bool Contains(MTimer const& timer) const;
  // Due time of the earliest timer, or -1 when no timer runs.
  long long GetNextDueTime() const;
  // Calls every timer due at `now`; returns how many were called.
  int FireDue(long long now);
  int GetCount() const { return entries_.GetCount(); }

private:
  struct Entry {
    MTimer* timer;
    long long due;
    int period;
    unsigned serial;  // tells a restarted timer from the entry a FireDue pass picked up
  };
  int IndexOf(MTimer const& timer) const;

  MList<Entry, 0> entries_;
  unsigned nextSerial_ = 1;
};

// A platform's event loop as the window system drives it: nested loops that run until a flag is
// set, and a flush of what is pending. The loop body is shared; a back end supplies the wait.
class MEventLoop {
public:
  virtual ~MEventLoop() = default;

  // Fires due timers and handles platform events until `ended` is set. Timers keep running while
  // the loop waits: the wait ends at the next due time.
  void RunUntil(bool const& ended);

  // Called on the GUI thread at every turn of a loop (inLoop true) and after every flush of a
  // window's pending events (false). Only test builds of the program install it (their window
  // script player); null in everything else.
  static void (*TurnHook)(bool inLoop);

  // Handles the platform events that are already pending, without waiting; returns their count.
  virtual int FlushPendingEvents() = 0;

protected:
  // Waits for platform events at most timeoutMs (-1: until one comes) and handles them. `ended`
  // is the flag of the running loop.
  virtual void WaitForEvents(int timeoutMs, bool const& ended) = 0;
};
