#pragma once

#include "core/MEventParams.h"
#include "gui/MTimer.h"
#include "io/MModule.h"

class MStyle;
class MWindowSystem;
class MXmlItem;

// The module of every graphical program: a module and the 25 ms timer whose tick drives the
// framework. Each tick, under the GUI-thread lock (tried for 10 ms), runs the timer's own
// handlers, the events other threads queued in the global event processor and, once the window
// manager exists, its window tick. Modal loops tick through OnTimerHandler with their own timer.
// It creates and deletes the window manager (InitMWindows, CloseMWindows) and offers loaded
// libraries three services: adopting the host's manager, making a style and registering styles.
// A module that adopted a manager never deletes it. Main thread.
class MWindowsModule : public MModule, public MTimer {
public:
  static char const* const DLLServiceMWindowsConfiguration;
  static char const* const DLLServiceMWindowsCreateStyle;
  static char const* const DLLServiceMWindowsRegisterStyle;

  MWindowsModule();
  ~MWindowsModule() override;

  // The module's initialisation, then the three services and the 25 ms timer.
  void Initialize() override;
  // Offers a loaded library the window manager ("MWindowsConfiguration"). Guarded.
  void DLLLoaded(MDLL& library) override;

  // Makes the window manager when there is none; a failure deletes it again and is passed on.
  void InitMWindows(MXmlItem* settings, MStyle* style, MWindowSystem* system);
  // Deletes the manager when this module made it.
  void CloseMWindows();

  // The tick. Throws when the GUI-thread lock cannot be had or a queued event handler throws;
  // the timer list contains it.
  void OnTimer() override;
  void OnTimerHandler(MOnNotifyParams& params);

  virtual int CreateStyleServiceHandler(MString const& name);
  virtual void RegisterStyles(char flag);

  int MWindowsConfigurationServiceHandler(MDLLService::Parameters& params);
  int MWindowsCreateStyleServiceHandler(MDLLService::Parameters& params);
  int MWindowsRegisterStylesServiceHandler(MDLLService::Parameters& params);

  bool IsWindowsOwner() const { return windowsOwner_; }

private:
  bool windowsOwner_ = false;
};
