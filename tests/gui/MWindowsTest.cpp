/*
 * Runs the window manager and its module on the headless window system inside a sandbox folder.
 * The fixtures share a base that installs the module as the process-wide instance, hands it a
 * style and a system, and closes the manager before the folder goes. The cases cover switches and
 * style settings from files, fitting a window to the screen, the tick with its queue, modal loops,
 * timers and cursors. The switches, the module instance, the window system factory and the tick
 * log are process-wide and outlive a test, so they are put back before the next one starts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "GuiTestSupport.h"
#include "core/MEvent.h"
#include "core/MEventBase.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "draw/MBitmap.h"
#include "gui/MControl.h"
#include "gui/MControlInvalidator.h"
#include "gui/MCursor.h"
#include "gui/MDocumentationContext.h"
#include "gui/MEventLoop.h"
#include "gui/MWindows.h"
#include "gui/MWindowsModule.h"
#include "gui/headless/MWindowSystemHeadless.h"
#include "io/MModuleInstance.h"
#include "io/MXmlItem.h"
#include "tests/support/MSandboxFolder.h"

namespace mwindowstest {
namespace {

// Narrows each character code to one byte, which suits the ASCII texts compared here; a larger
// code would lose its upper bits.
std::string S(MString const& text) {
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i) out.push_back(static_cast<char>(text[i].code));
  return out;
}

// Restores the manager's process-wide switches after each test.
struct SwitchesGuard {
  SwitchesGuard()
      : gpu(MWindows::EnableGPU),
        doc(MWindows::EnableDocumentation),
        shots(MWindows::EnableGenerateScreenshots),
        gen(MWindows::EnableGenerateDocumentation),
        mode(MWindows::EditorMode),
        custom(MWindows::CustomStyleSettings),
        wizard(MWindows::ExecuteWizardIfNoGlobalSettings) {}
  ~SwitchesGuard() {
    MWindows::EnableGPU = gpu;
    MWindows::EnableDocumentation = doc;
    MWindows::EnableGenerateScreenshots = shots;
    MWindows::EnableGenerateDocumentation = gen;
    MWindows::EditorMode = mode;
    MWindows::CustomStyleSettings = custom;
    MWindows::ExecuteWizardIfNoGlobalSettings = wizard;
  }
  bool gpu, doc, shots, gen;
  MEditorMode::Enum mode;
  bool custom, wizard;
};

// A style whose configuration is its scale: the minimal client size of every control is 400 x 300
// times "ResizeX", and "Minimalistic" halves that. Every configuration loaded is logged.
class ScalingStyle : public guitest::TestStyle {
public:
  void LoadConfiguration(MXmlItem& item) override {
    style = item.GetAttribute("Style", "Default");
    // A missing attribute resets the scale to 1.0 instead of keeping the old value, so loading a
    // configuration without it means the default size.
    resize = item.HasAttribute("ResizeX") ? MLocale::StringToFloat(item.GetAttribute("ResizeX", "1")) : 1.0;
    resizeY = item.HasAttribute("ResizeY") ? MLocale::StringToFloat(item.GetAttribute("ResizeY", "1")) : 1.0;
    log.push_back(S(style) + "@" + S(item.GetAttribute("ResizeX", "-")));
    ++loads;
  }
  void SaveConfiguration(MXmlItem& item) override {
    item.SetAttribute("Style", style);
    item.SetAttribute("ResizeX", resize);
    item.SetAttribute("ResizeY", resizeY);
  }
  // Only resize takes part in the size, for both axes; resizeY is just loaded and saved. At 1.4
  // the result is 560 x 420, and Minimalistic at 1.0 gives 200 x 150.
  MVector2DT<int> GetMinimalClientSize(MControl&) override {
    double const f = S(style) == "Minimalistic" ? resize * 0.5 : resize;
    return MVector2DT<int>(static_cast<int>(400 * f), static_cast<int>(300 * f));
  }
  MString style = "Default";
  double resize = 1.0;
  double resizeY = 1.0;
  int loads = 0;
  std::vector<std::string> log;
};

// A module whose manager runs on the headless window system.
class ManagerTest : public SandboxFolderTest {
protected:
  void SetUp() override {
    SandboxFolderTest::SetUp();
    module.name = "wmtest";
    MModuleInstance = &module;
  }
  // Takes things down in reverse: the manager closes while the module instance is still installed
  // and the sandbox folder still exists.
  void TearDown() override {
    module.CloseMWindows();
    MModuleInstance = nullptr;
    SandboxFolderTest::TearDown();
  }
  // Starts the manager with a new headless system and the given style (a ScalingStyle by default).
  MWindowSystemHeadless& Start(MStyle* style = nullptr, MXmlItem* settings = nullptr) {
    auto* system = new MWindowSystemHeadless();
    module.InitMWindows(settings, style ? style : new ScalingStyle(), system);
    return *system;
  }
  std::string UserFile(char const* name) { return std::string(UserData) + "/" + name; }

  // Declared before the module, so the switches are saved first and restored after the module has
  // been destroyed.
  SwitchesGuard switches;
  MWindowsModule module;
};

// ---- the switch file ----

TEST_F(ManagerTest, SwitchFileSetsTheGlobalSwitches) {
  struct Case {
    char const* file;  // null: no file
    bool gpuBefore;
    bool gpu, doc, shots, gen;
  } const cases[] = {
      {"<GPU Enable=\"0\"/>", true, false, false, false, false},
      {"<GPU Doc=\"0\"/>", true, true, false, false, false},
      {"<GPU Enable=\"256\"/>", true, false, false, false, false},  // the low byte counts
      {"<GPU Doc=\"0\" GenerateScreenshots=\"1\" GenerateDocumentation=\"1\"/>", true, true, false, false, false},
      {"<GPU Doc=\"1\" GenerateScreenshots=\"1\"/>", true, true, true, true, false},
      {"<GPU Enable=\"1\" Doc=\"1\"/>", false, false, false, false, false},  // not read at all
      {"<GPU Enable=\"0\" Doc=\"x", true, true, false, false, false},        // broken: defaults
      {nullptr, true, true, false, false, false},
  };
  for (Case const& c : cases) {
    // The static switches and the file both survive a pass of the loop, so each case starts by
    // clearing what the one before left.
    std::filesystem::remove(At(UserFile("GPU.xml")));
    if (c.file) WriteFile(UserFile("GPU.xml"), c.file);
    MWindows::EnableGPU = c.gpuBefore;
    MWindows::EnableDocumentation = MWindows::EnableGenerateScreenshots = MWindows::EnableGenerateDocumentation = false;
    // The constructor reads the file and sets the switches, so this local manager is all the case
    // needs; no module is started.
    MWindows windows;
    SCOPED_TRACE(c.file ? c.file : "(none)");
    EXPECT_EQ(MWindows::EnableGPU, c.gpu);
    EXPECT_EQ(MWindows::EnableDocumentation, c.doc);
    EXPECT_EQ(MWindows::EnableGenerateScreenshots, c.shots);
    EXPECT_EQ(MWindows::EnableGenerateDocumentation, c.gen);
  }
}

// ---- style settings ----

TEST_F(ManagerTest, StyleSettingsAreSavedToTheOwnOrTheSharedFile) {
  Start();
  MWindows::EditorMode = MEditorMode::Buttons;
  MWindows::CustomStyleSettings = true;
  // -1 writes the module's own file and 0 the shared one directly below the user data folder. The
  // first check for the shared file shows that saving the own file leaves it alone.
  MWindowsInstance->SaveStyleSettings(-1);
  EXPECT_TRUE(Present(std::string(UserData) + "/wmtest/StyleSettings.cfg"));
  EXPECT_FALSE(Present(UserFile("StyleSettings.cfg")));
  MWindowsInstance->SaveStyleSettings(0);
  ASSERT_TRUE(Present(UserFile("StyleSettings.cfg")));
  MXmlItem saved;
  saved.Load(M(UserFile("StyleSettings.cfg")));
  EXPECT_EQ(S(saved.GetName()), "StyleConfiguration");
  EXPECT_EQ(S(saved.GetAttribute("EditorMode", "")), "Buttons");
  EXPECT_EQ(S(saved.GetAttribute("Style", "")), "Default");
}

TEST_F(ManagerTest, LoadingFallsBackToTheSharedFileAndThenToNothing) {
  Start();
  MWindows& windows = *MWindowsInstance;
  MWindows::CustomStyleSettings = true;
  WriteFile(UserFile("StyleSettings.cfg"), "<StyleConfiguration Style=\"Shared\" EditorMode=\"Knobs\"/>");
  MXmlItem item;
  // 5 is neither 0 nor -1, so the check below proves that the load itself set the source to 0, the
  // shared file.
  windows.SettingsSource = 5;
  EXPECT_TRUE(windows.LoadSystemStyleConfiguration(item));
  EXPECT_EQ(windows.SettingsSource, 0);
  EXPECT_EQ(S(item.GetAttribute("Style", "")), "Shared");

  // The whole configuration path: the shared file sets the editor mode and the style.
  auto* style = static_cast<ScalingStyle*>(windows.DefaultStyle);
  MWindows::ExecuteWizardIfNoGlobalSettings = true;
  windows.LoadAndInitializeSystemStyleConfiguration(nullptr);
  EXPECT_EQ(MWindows::EditorMode, MEditorMode::Knobs);
  EXPECT_EQ(S(style->style), "Shared");
  EXPECT_FALSE(MWindows::ExecuteWizardIfNoGlobalSettings);

  // Both files missing: the source is -1 and the given settings are loaded.
  std::filesystem::remove(At(UserFile("StyleSettings.cfg")));
  MXmlItem given;
  given.SetAttribute("Style", MString("Given"));
  given.SetAttribute("EditorMode", MString("Sliders"));
  windows.LoadAndInitializeSystemStyleConfiguration(&given);
  EXPECT_EQ(windows.SettingsSource, -1);
  EXPECT_EQ(MWindows::EditorMode, MEditorMode::Sliders);
  EXPECT_EQ(S(style->style), "Given");
}

TEST_F(ManagerTest, WithoutAStyleTheManagerIsNotMadeAndTheErrorIsPassedOn) {
  auto* system = new MWindowSystemHeadless();
  try {
    module.InitMWindows(nullptr, nullptr, system);
    FAIL() << "no error";
  } catch (MException const& e) {
    // rfind with start 0 can match only at the front, so this compares the beginning of the
    // message and leaves the rest open.
    EXPECT_EQ(S(e.message).rfind("Could not load required resources.", 0), 0u);
  }
  EXPECT_EQ(MWindowsInstance, nullptr);
  EXPECT_FALSE(module.IsWindowsOwner());
}

// The core names no back end: without a given system the installed factory makes it, and with
// neither the manager is not made (the given style is not leaked) and nothing reaches a display.
TEST_F(ManagerTest, TheWindowSystemComesFromTheInstalledFactoryOrStartUpFails) {
  ASSERT_EQ(MWindows::DefaultWindowSystemFactory, nullptr);
  try {
    module.InitMWindows(nullptr, new ScalingStyle(), nullptr);
    FAIL() << "no error";
  } catch (MException const& e) {
    EXPECT_EQ(S(e.message), "No window system is installed.");
  }
  EXPECT_EQ(MWindowsInstance, nullptr);
  EXPECT_FALSE(module.IsWindowsOwner());

  // Static, so the lambda can reach it without a capture and the test can compare the manager's
  // window system with the object the factory made.
  static MWindowSystemHeadless* made = nullptr;
  MWindows::DefaultWindowSystemFactory = []() -> MWindowSystem* { return made = new MWindowSystemHeadless(); };
  try {
    module.InitMWindows(nullptr, new ScalingStyle(), nullptr);
  } catch (...) {
    // The factory is process-wide; without this reset a failed start would leave it installed for
    // the tests that follow.
    MWindows::DefaultWindowSystemFactory = nullptr;
    throw;
  }
  MWindows::DefaultWindowSystemFactory = nullptr;
  ASSERT_NE(MWindowsInstance, nullptr);
  EXPECT_EQ(MWindowsInstance->WindowSystem, made);
  // This window gets its platform record while it is constructed, which shows that the factory's
  // system is really in use.
  MWindow window(nullptr, MString("w"), MString("Made"), 0);
  EXPECT_NE(MWindowSystemHeadless::GetRecord(window), nullptr);
}

TEST_F(ManagerTest, AFailingWizardIsShownAndReportedAsFalse) {
  MWindowSystemHeadless& system = Start();
  // The missing wizard is an error that ShowStyleSettingsWizard turns into an alert and a false
  // result instead of letting it reach the caller.
  EXPECT_FALSE(MWindowsInstance->ShowStyleSettingsWizard(nullptr, 0));  // none installed
  ASSERT_EQ(system.GetAlerts().size(), 1u);
  EXPECT_EQ(S(system.GetAlerts()[0]), "No style wizard is installed.");
}

// ---- fitting a window to the screen ----

class FitTest : public ManagerTest {
protected:
  void SetUp() override {
    ManagerTest::SetUp();
    style = new ScalingStyle();
    system = &Start(style);
    window = new MControl(nullptr, "big");
    MWindows::CustomStyleSettings = true;
  }
  void TearDown() override {
    delete window;
    ManagerTest::TearDown();
  }
  // A screen of w x h pixels.
  void Screen(int w, int h) { system->SetWorkArea(MRectT<int>(0, 0, w - 1, h - 1)); }
  bool Saved() { return Present(std::string(UserData) + "/wmtest/StyleSettings.cfg"); }

  ScalingStyle* style;
  MWindowSystemHeadless* system;
  MControl* window;
};

struct Recorder : MEventTarget {
  void On(MOnNotifyParams&) { ++calls; }
  int calls = 0;
};

TEST_F(FitTest, AWindowThatFitsChangesAndSavesNothing) {
  Screen(1000, 1000);
  EXPECT_TRUE(MWindowsInstance->EnsureWindowFitsTheScreen(*window, 1, MVector2DT<int>(10, 10), nullptr));
  EXPECT_EQ(style->loads, 0);
  EXPECT_FALSE(Saved());
}

TEST_F(FitTest, TheStyleShrinksStepByStep) {
  // s = min(2.0, 1.6): the step to 1.8 is skipped; 1.4 gives 560 x 420.
  style->resize = 2.0;
  style->resizeY = 1.6;
  Screen(600, 450);
  EXPECT_TRUE(MWindowsInstance->EnsureWindowFitsTheScreen(*window, 1, MVector2DT<int>(0, 0), nullptr));
  EXPECT_EQ(style->log, (std::vector<std::string>{"Default@1.4"}));
  EXPECT_TRUE(Saved());

  // From 2.0 on both axes on a screen that fits only the default scale: 1.8, 1.4, then default.
  style->log.clear();
  style->resize = style->resizeY = 2.0;
  Screen(450, 350);
  EXPECT_TRUE(MWindowsInstance->EnsureWindowFitsTheScreen(*window, 0, MVector2DT<int>(0, 0), nullptr));
  // The three sizes tried are 720 x 540, 560 x 420 and 400 x 300; only the last fits into 450 x
  // 350, and its configuration has no ResizeX, hence the dash.
  EXPECT_EQ(style->log, (std::vector<std::string>{"Default@1.8", "Default@1.4", "Default@-"}));
}

TEST_F(FitTest, AWindowThatNeverFitsEndsMinimalisticAndUnsaved) {
  // Even Minimalistic needs 200 x 150 here. The style keeps that last attempt, but it is not
  // written to the file.
  Screen(100, 100);
  EXPECT_FALSE(MWindowsInstance->EnsureWindowFitsTheScreen(*window, 1, MVector2DT<int>(0, 0), nullptr));
  EXPECT_EQ(S(style->style), "Minimalistic");
  EXPECT_FALSE(Saved());
}

TEST_F(FitTest, TheEditorModeHandlerRunsOnlyWhenTheModeChanges) {
  Recorder recorder;
  MHandler<MOnNotifyParams, MEventTarget, MHandlerNoAdditionals> handler(&recorder, &Recorder::On);
  // The default 400 x 300 fits at once, so the mode stays Buttons and the handler is not called.
  Screen(450, 350);
  MWindows::EditorMode = MEditorMode::Buttons;
  EXPECT_TRUE(MWindowsInstance->EnsureWindowFitsTheScreen(*window, 0, MVector2DT<int>(0, 0), &handler));
  EXPECT_EQ(recorder.calls, 0);
  // Nothing fits into 100 x 100, and the last resort also switches the editor mode to Buttons.
  // Starting from Knobs this is a change, so the handler runs, and just once for the whole call.
  MWindows::EditorMode = MEditorMode::Knobs;
  Screen(100, 100);
  EXPECT_FALSE(MWindowsInstance->EnsureWindowFitsTheScreen(*window, 0, MVector2DT<int>(0, 0), &handler));
  EXPECT_EQ(recorder.calls, 1);
  EXPECT_EQ(MWindows::EditorMode, MEditorMode::Buttons);
}

// ---- the tick ----

std::vector<std::string>* tickLog = nullptr;

struct LoggingTarget : MEventTarget {
  void OnTimer(MOnNotifyParams&) { tickLog->push_back("timer"); }
  void OnQueued(MOnNotifyParams&) { tickLog->push_back("queued"); }
  void OnThrow(MOnNotifyParams&) {
    tickLog->push_back("throw");
    throw MException(MString(), MString("queued failure"), 0);
  }
};

struct LoggingInvalidator : MControlInvalidator {
  void Process() override { tickLog->push_back("invalidator"); }
};

class TickSystem : public MWindowSystemHeadless {
public:
  void Invalidate(MControl& control, MRectT<int>) override { tickLog->push_back("window " + S(control.ID)); }
};

class TickTest : public ManagerTest {
protected:
  void SetUp() override {
    ManagerTest::SetUp();
    tickLog = &log;
    module.NotifyEvent.Add(&target, &LoggingTarget::OnTimer);
  }
  // The pointer is cleared only after the manager has closed, so an overridden method called
  // during the close still finds the log.
  void TearDown() override {
    ManagerTest::TearDown();
    tickLog = nullptr;
  }
  // Execute with the global processor only queues the call; the handler runs in a later tick. The
  // event is kept in the fixture because the queued call outlasts this function.
  void Queue(void (LoggingTarget::*member)(MOnNotifyParams&)) {
    auto* event = new MEvent<MOnNotifyParams>();
    events.emplace_back(event);
    event->Add(&target, member);
    event->Execute(MEventProcessor::Global, MOnNotifyParams());
  }
  std::vector<std::string> log;
  LoggingTarget target;
  std::vector<std::unique_ptr<MEvent<MOnNotifyParams>>> events;
};

TEST_F(TickTest, BeforeTheManagerATickRunsTheTimerAndTheQueuedEvents) {
  Queue(&LoggingTarget::OnQueued);
  module.OnTimer();
  EXPECT_EQ(log, (std::vector<std::string>{"timer", "queued"}));
}

TEST_F(TickTest, OneTickRunsTimerQueueInvalidatorsAndWindowsInOrder) {
  auto* system = new TickSystem();
  module.InitMWindows(nullptr, new ScalingStyle(), system);
  LoggingInvalidator invalidator;
  MWindowsInstance->AddControlInvalidator(invalidator);
  MControl a(nullptr, "a"), b(nullptr, "b");
  a.MakeWindow(nullptr, "a", 0, {0, 0}, {10, 10}, 0);
  b.MakeWindow(nullptr, "b", 0, {0, 0}, {10, 10}, 0);
  ASSERT_EQ(MWindowsInstance->Windows.GetCount(), 2);
  MControlPaintPeer::DirtyPending(a) = MControlPaintPeer::DirtyPending(b) = 1;
  Queue(&LoggingTarget::OnQueued);
  module.OnTimer();
  EXPECT_EQ(log, (std::vector<std::string>{"timer", "queued", "invalidator", "window a", "window b"}));
  // The invalidator is a local object while the manager lives until TearDown, so it has to be
  // taken off the manager first. Taking it off twice is an error.
  MWindowsInstance->DeleteControlInvalidator(invalidator);
  EXPECT_THROW(MWindowsInstance->DeleteControlInvalidator(invalidator), MException);
}

TEST_F(TickTest, AFailingQueuedHandlerEndsOnlyThatTick) {
  MWindowSystemHeadless& system = Start();
  Queue(&LoggingTarget::OnThrow);
  Queue(&LoggingTarget::OnQueued);
  module.Start(25);
  system.AdvanceTime(25);  // the timer list contains the exception
  // The exception stops the queue after its first call; the second stays queued and runs in the
  // next tick, after the timer event.
  EXPECT_EQ(log, (std::vector<std::string>{"timer", "throw"}));
  // The lock must be released on the way out of a failed tick, or other threads could not take it.
  EXPECT_FALSE(MWindows::MWindowsGUIThreadLock.IsHeldByCurrentThread());
  system.AdvanceTime(25);
  EXPECT_EQ(log, (std::vector<std::string>{"timer", "throw", "timer", "queued"}));
}

TEST_F(TickTest, WindowLockHeldElsewhereSkipsTheTick) {
  // 1 says that the other thread holds the lock, 2 tells it to let go. The two waits make sure
  // that the first OnTimer runs while the lock is held.
  std::atomic<int> state{0};
  std::thread holder([&] {
    MWindows::MWindowsGUIThreadLock.Lock();
    state = 1;
    while (state != 2) std::this_thread::yield();
    MWindows::MWindowsGUIThreadLock.Unlock();
  });
  while (state != 1) std::this_thread::yield();
  Queue(&LoggingTarget::OnQueued);
  // EXPECT rather than ASSERT: an early return would skip the join, and destroying a joinable
  // thread ends the process. The throw comes before the timer event and the queue, so the queued
  // call is kept for the next tick.
  EXPECT_THROW(module.OnTimer(), MException);
  EXPECT_TRUE(log.empty());
  state = 2;
  holder.join();
  module.OnTimer();
  EXPECT_EQ(log, (std::vector<std::string>{"timer", "queued"}));
}

TEST_F(ManagerTest, OnlyTheModuleThatMadeTheManagerDeletesIt) {
  Start();
  MWindows* windows = MWindowsInstance;
  {
    // This second module is given the running manager through the service and gets its own tick,
    // but not ownership. Its destruction at the end of the block must leave the manager alone.
    MWindowsModule library;
    library.Initialize();
    MDLLService::Parameters params(MTagBase<0>::Of(windows));
    EXPECT_EQ(library.ExecuteService(MWindowsModule::DLLServiceMWindowsConfiguration, params), 0);
    library.InitMWindows(nullptr, nullptr, nullptr);  // a manager exists: nothing happens
    EXPECT_FALSE(library.IsWindowsOwner());
    EXPECT_TRUE(library.IsRunning());
  }
  EXPECT_EQ(MWindowsInstance, windows);
  EXPECT_TRUE(module.IsWindowsOwner());
  module.CloseMWindows();
  EXPECT_EQ(MWindowsInstance, nullptr);
}

struct StyleModule : MWindowsModule {
  int CreateStyleServiceHandler(MString const& name) override {
    created = S(name);
    return 7;
  }
  void RegisterStyles(char flag) override { registered = flag; }
  std::string created;
  int registered = -1;
};

TEST_F(ManagerTest, InitializeOffersTheThreeServicesAndStartsTheTick) {
  StyleModule library;
  int const before = library.GetServiceCount();
  library.Initialize();
  EXPECT_EQ(library.GetServiceCount(), before + 3);
  EXPECT_TRUE(library.IsRunning());
  MDLLService::Parameters create(MTagBase<0>::Of("Textured"));
  EXPECT_EQ(library.ExecuteService("mwindowscreatestyle", create), 7);
  EXPECT_EQ(library.created, "Textured");
  MDLLService::Parameters registerStyles(MTagBase<0>(MTagBase<0>::Value, 1));
  EXPECT_EQ(library.ExecuteService(MWindowsModule::DLLServiceMWindowsRegisterStyle, registerStyles), 0);
  EXPECT_EQ(library.registered, 1);
}

// ---- modal loops on the headless system ----

struct EndingTarget : MEventTarget {
  void OnTick(MOnNotifyParams&) {
    ++ticks;
    times.push_back(system->GetTime());
    // Ends the loop from inside a tick; the loop returns after that tick, so ticks stays at endAt.
    // A negative endAt never matches, as ticks is at least 1 here.
    if (ticks == endAt) system->EndModal(*window, MModalValue::Ok);
  }
  MWindowSystemHeadless* system = nullptr;
  MControl* window = nullptr;
  int ticks = 0;
  int endAt = 3;
  std::vector<long long> times;
};

TEST_F(ManagerTest, ModalLoopTicksTheModuleEvery25MsAndEndsAfterTheTick) {
  MWindowSystemHeadless& system = Start();
  MControl dialog(nullptr, "dialog");
  dialog.MakeWindow(nullptr, "d", 0, {0, 0}, {10, 10}, 0);
  EndingTarget target;
  target.system = &system;
  target.window = &dialog;
  module.NotifyEvent.Add(&target, &EndingTarget::OnTick);
  long long const start = system.GetTime();
  system.DoModal(dialog);
  EXPECT_EQ(dialog.ModalResult, MModalValue::Ok);
  ASSERT_EQ(target.ticks, 3);
  EXPECT_EQ(target.times, (std::vector<long long>{start + 25, start + 50, start + 75}));
  system.EndModal(dialog, MModalValue::Cancel);  // the first value stays
  EXPECT_EQ(dialog.ModalResult, MModalValue::Ok);
  EXPECT_EQ(system.FlushMessages(dialog), 0);
  EXPECT_EQ(MTimerList::Global.GetCount(), 0);  // the modal timer is gone

  // An end with "none" stores 0 and blocks no later end.
  dialog.ModalResult = MModalValue::None;
  system.ScriptCall([&] {
    system.EndModal(dialog, MModalValue::None);
    EXPECT_EQ(dialog.ModalResult, MModalValue::None);
    system.EndModal(dialog, MModalValue::Cancel);
  });
  target.endAt = -1;
  system.DoModal(dialog);
  EXPECT_EQ(dialog.ModalResult, MModalValue::Cancel);
}

TEST_F(ManagerTest, AnOuterLoopEndedDuringTheInnerOneReturnsAfterIt) {
  MWindowSystemHeadless& system = Start();
  MControl outer(nullptr, "outer"), inner(nullptr, "inner");
  std::vector<std::string> order;
  system.ScriptCall(
      [&] {
        system.DoModal(inner);
        order.push_back("inner returned");
      },
      "outer");
  // Ending the outer window now only stores its No. DoModal(outer) is lower on the call stack,
  // waiting for the action that runs the inner loop, so it cannot return until the inner loop
  // takes its own Yes.
  system.ScriptCall(
      [&] {
        system.EndModal(outer, MModalValue::No);
        order.push_back("outer ended");
      },
      "inner");
  system.ScriptEndModal(MModalValue::Yes, "inner");
  system.DoModal(outer);
  order.push_back("outer returned");
  EXPECT_EQ(order, (std::vector<std::string>{"outer ended", "inner returned", "outer returned"}));
  EXPECT_EQ(outer.ModalResult, MModalValue::No);
  EXPECT_EQ(inner.ModalResult, MModalValue::Yes);
}

// ---- timers ----

struct ThrowingTimer : MTimer {
  void OnTimer() override {
    ++ticks;
    // The stored failure is rethrown, so the test can change the kind of exception between ticks;
    // null lets the tick pass.
    if (std::exception_ptr e = failure) std::rethrow_exception(e);
  }
  int ticks = 0;
  std::exception_ptr failure;
};

TEST_F(ManagerTest, ATimerExceptionEndsOnlyThatTick) {
  MWindowSystemHeadless& system = Start();
  ThrowingTimer timer;
  timer.Start(25);
  timer.Start(25);  // a restart: still one timer
  EXPECT_EQ(MTimerList::Global.GetCount(), 1);
  timer.failure = std::make_exception_ptr(MException(MString(), MString("tick failed"), 0));
  system.AdvanceTime(25);
  // An exception of a foreign type has to be contained as well, not just MException.
  timer.failure = std::make_exception_ptr(std::runtime_error("not ours"));
  system.AdvanceTime(25);
  timer.failure = nullptr;
  system.AdvanceTime(25);
  EXPECT_EQ(timer.ticks, 3);
}

// ---- cursor modes ----

class CursorStyle : public guitest::TestStyle {
public:
  MCursor* GetCursor(MStdCursor::Enum number, MControl*, MControlState::Set) override {
    asked.push_back(number);
    return &cursor;
  }
  MCursor cursor;
  std::vector<int> asked;
};

class ActiveSystem : public MWindowSystemHeadless {
public:
  MControl* GetActiveWindow() override { return active; }
  MControl* active = nullptr;
};

TEST_F(ManagerTest, CursorModesOverrideTheControlsAndNestInReverse) {
  auto* system = new ActiveSystem();
  auto* style = new CursorStyle();
  module.InitMWindows(nullptr, style, system);
  MWindows& windows = *MWindowsInstance;
  // -1 means no override: the control's own cursor counts.
  EXPECT_EQ(windows.CursorMode, -1);

  MWaitCursor::SetWait();  // no active window: the mode changes, nothing is refreshed
  EXPECT_EQ(windows.CursorMode, MStdCursor::Wait);
  EXPECT_TRUE(style->asked.empty());

  MControl window(nullptr, "w");
  window.MakeWindow(nullptr, "w", 0, {0, 0}, {20, 20}, 0);
  system->active = &window;
  window.UpdateCursor(MVector2DT<int>(5, 5));  // the next update shows the wait cursor
  ASSERT_FALSE(style->asked.empty());
  EXPECT_EQ(style->asked.back(), MStdCursor::Wait);
  EXPECT_EQ(MWindowSystemHeadless::GetRecord(window)->CursorNumber, MStdCursor::Wait);
  {
    // An MNormalCursor saves the mode it finds, sets -1 and puts the saved mode back when its
    // scope ends. Setting Cross between the two proves that they nest: inner restores Cross, outer
    // restores Wait.
    MNormalCursor outer;
    EXPECT_EQ(windows.CursorMode, -1);
    windows.CursorMode = MStdCursor::Cross;
    {
      MNormalCursor inner;
      EXPECT_EQ(windows.CursorMode, -1);
    }
    EXPECT_EQ(windows.CursorMode, MStdCursor::Cross);
  }
  EXPECT_EQ(windows.CursorMode, MStdCursor::Wait);
  MWaitCursor::SetNormal();
  EXPECT_EQ(windows.CursorMode, -1);
}

// Counts up on construction and down on destruction, so 0 means that each object was deleted once.
struct Counted : MObject {
  explicit Counted(int& alive) : alive(alive) { ++alive; }
  ~Counted() override { --alive; }
  int& alive;
};

TEST(MCursorTest, ClearDropsThePlatformObjectsAndKeepsThePicture) {
  int alive = 0;
  auto* bitmap = new MBitmap();
  MCursor cursor(bitmap, -3, 7);
  cursor.PlatformCursor = new Counted(alive);
  cursor.Clear();  // no attachments
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(cursor.PlatformCursor, nullptr);
  EXPECT_EQ(cursor.Bitmap, bitmap);
  EXPECT_EQ(cursor.HotSpotX, -3);
  EXPECT_EQ(cursor.HotSpotY, 7);

  int borrowedAlive = 0;
  Counted borrowed(borrowedAlive);
  cursor.Attachments.SetOwned(0x44433357, new Counted(alive));
  cursor.Attachments.Set(5, &borrowed);
  cursor.PlatformCursor = new Counted(alive);
  // alive is 2 before this call, for the owned attachment and the platform cursor, and Clear takes
  // both down. The borrowed object stays alive, but its entry is removed.
  cursor.Clear();
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(borrowedAlive, 1);
  EXPECT_EQ(cursor.Attachments.Find(5), -1);
}

// ---- documentation context ----

TEST(MDocumentationContextTest, WindowIdsIgnoreCaseAndTheMapFindsWhatWasAdded) {
  int alive = 0;
  {
    MDocumentationContext context;
    EXPECT_FALSE(context.AddWindowID("Settings"));
    EXPECT_FALSE(context.AddWindowID("about"));
    // true means that the ID was already there in some spelling, so the count stays at 2.
    EXPECT_TRUE(context.AddWindowID("SETTINGS"));
    EXPECT_EQ(context.WindowIDs.GetCount(), 2);
    // The IDs are kept sorted, not in the order added: about comes before Settings.
    EXPECT_EQ(S(context.WindowIDs[0]), "about");

    EXPECT_EQ(context.Values.Get("never"), nullptr);
    context.Values.Add("Title", "Main");
    context.Values.Add("title", "Second");  // no duplicate check
    EXPECT_EQ(context.Values.GetCount(), 2);
    ASSERT_NE(context.Values.Get("TITLE"), nullptr);

    // 2 marks the attachment as owned, the same kind that SetOwned gives in the tag table, so the
    // context deletes it.
    context.Attach(new Counted(alive), 2);
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);  // the owned attachment goes with the context
}

}  // namespace
}  // namespace mwindowstest
