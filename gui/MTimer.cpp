#include "gui/MTimer.h"

#include "gui/MEventLoop.h"

MTimer::~MTimer() { MTimerList::Global.Remove(*this); }

void MTimer::Start(int periodMs) { MTimerList::Global.Add(*this, periodMs); }

bool MTimer::IsRunning() const { return MTimerList::Global.Contains(*this); }

void MTimer::OnTimer() {
  // The timer is no MObject; the record carries no sender.
  NotifyEvent.ExecuteImmediately(MOnNotifyParams());
}
