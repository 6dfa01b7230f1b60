/*
 * Ties the life of the window manager to a module and drives it from a 25 ms timer. Initialize
 * registers the services and starts the timer; InitMWindows then makes the manager and publishes
 * it in MWindowsInstance. The same global is set when a host passes its manager through the
 * configuration service, and windowsOwner_ tells the two cases apart: it is set only for a manager
 * made here, and deletion depends on it.
 */
#include "gui/MWindowsModule.h"

#include "core/MError.h"
#include "core/MEventBase.h"
#include "core/MGuard.h"
#include "core/MLock.h"
#include "draw/opengl/MDrawerOpenGL.h"
#include "gui/MWindows.h"
#include "io/MDLL.h"

char const* const MWindowsModule::DLLServiceMWindowsConfiguration = "MWindowsConfiguration";
char const* const MWindowsModule::DLLServiceMWindowsCreateStyle = "MWindowsCreateStyle";
char const* const MWindowsModule::DLLServiceMWindowsRegisterStyle = "MWindowsRegisterStyle";

MWindowsModule::MWindowsModule() = default;

// The flag falls before the deletion, so a CloseMWindows reached from the manager's destructor
// returns at once. The drawer's globals are released after the manager and what it owns are gone,
// whoever owned it.
MWindowsModule::~MWindowsModule() {
  if (windowsOwner_ && MWindowsInstance) {
    windowsOwner_ = false;
    delete MWindowsInstance;
    MWindowsInstance = nullptr;
  }
  MDrawerOpenGL::ReleaseGlobals();
}

void MWindowsModule::Initialize() {
  MModule::Initialize();
  AddService(DLLServiceMWindowsConfiguration, &MWindowsModule::MWindowsConfigurationServiceHandler);
  AddService(DLLServiceMWindowsCreateStyle, &MWindowsModule::MWindowsCreateStyleServiceHandler);
  AddService(DLLServiceMWindowsRegisterStyle, &MWindowsModule::MWindowsRegisterStylesServiceHandler);
  Start(25);
}

void MWindowsModule::DLLLoaded(MDLL& library) {
  MModule::DLLLoaded(library);
  MGuarded("MWindowsModule::DLLLoaded", [&] {
    // A library loaded before InitMWindows is not offered a manager by this call.
    if (!MWindowsInstance) return;
    MDLLService::Parameters params(MTagBase<0>::Of(MWindowsInstance));
    library.Service(DLLServiceMWindowsConfiguration, params);
  });
}

void MWindowsModule::InitMWindows(MXmlItem* settings, MStyle* style, MWindowSystem* system) {
  // With a manager already present, made or adopted, the arguments are left untouched and
  // ownership does not change.
  if (MWindowsInstance) return;
  MWindows* windows = nullptr;
  try {
    windows = new MWindows();
    // Published before Initialize, so code that runs during the start-up already finds the
    // manager. The handler below takes it back before deleting it.
    MWindowsInstance = windows;
    windows->Initialize(this, settings, style, system);
    windowsOwner_ = true;
  } catch (MException&) {
    windowsOwner_ = false;
    if (MWindowsInstance == windows) MWindowsInstance = nullptr;
    delete windows;
    throw;
  }
}

void MWindowsModule::CloseMWindows() {
  if (!windowsOwner_ || !MWindowsInstance) return;
  windowsOwner_ = false;
  delete MWindowsInstance;
  MWindowsInstance = nullptr;
}

void MWindowsModule::OnTimer() {
  // The lock covers all three steps. The window tick comes last, so what timer handlers and queued
  // events have made dirty can be repainted in the same tick; a step that throws skips those after
  // it.
  MLocker lock(MWindows::MWindowsGUIThreadLock, 10);
  MTimer::OnTimer();
  MEventProcessor::Global.ExecuteEvents();
  if (MWindowsInstance) MWindowsInstance->OnTimer();
}

void MWindowsModule::OnTimerHandler(MOnNotifyParams&) { OnTimer(); }

int MWindowsModule::CreateStyleServiceHandler(MString const&) { return 0; }

void MWindowsModule::RegisterStyles(char) {}

int MWindowsModule::MWindowsConfigurationServiceHandler(MDLLService::Parameters& params) {
  // The receiving end of DLLLoaded: parameter 0 carries the host's manager. windowsOwner_ is not
  // set, so closing this module leaves that manager alone.
  MWindowsInstance = params.Get(0).Pointer<MWindows>();
  return 0;
}

int MWindowsModule::MWindowsCreateStyleServiceHandler(MDLLService::Parameters& params) {
  return CreateStyleServiceHandler(MString(params.Get(0).Pointer<char const>()));
}

int MWindowsModule::MWindowsRegisterStylesServiceHandler(MDLLService::Parameters& params) {
  RegisterStyles(params.Get(0).value != 0);
  return 0;
}
