#pragma once

#include "core/MEvent.h"

// A repeating timer on the GUI thread's event loop (MTimerList::Global): Start(ms) (re)starts it
// with the first tick one period from now; each tick calls the virtual OnTimer, whose default
// fires NotifyEvent at once. A period of 0 ticks once. The destructor stops it. An exception that
// leaves OnTimer ends that tick quietly; the next tick runs as usual. Controls and the module mix
// it in as a second base. GUI thread only.
class MTimer {
public:
  MTimer() = default;
  MTimer(MTimer const&) = delete;
  MTimer& operator=(MTimer const&) = delete;
  virtual ~MTimer();

  void Start(int periodMs);
  bool IsRunning() const;

  virtual void OnTimer();

  MEvent<MOnNotifyParams> NotifyEvent;
};
