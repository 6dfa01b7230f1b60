#pragma once

#include "gui/MInputGate.h"
#include "gui/MTimer.h"
#include "gui/MWindows.h"
#include "gui/MWindowsModule.h"

// The 25 ms timer of one modal loop: it ticks the window manager's module (OnTimerHandler), or
// runs the stand-in framework tick while no module has made a manager. Lives for one DoModal.
class MModalTimer : public MTimer {
public:
  MModalTimer() {
    if (MWindowsInstance && MWindowsInstance->Module) {
      NotifyEvent.Add(MWindowsInstance->Module, &MWindowsModule::OnTimerHandler);
      hasModule_ = true;
    }
    Start(25);
  }
  void OnTimer() override {
    if (hasModule_)
      MTimer::OnTimer();
    else
      MRunFrameworkTick();
  }

private:
  bool hasModule_ = false;
};
