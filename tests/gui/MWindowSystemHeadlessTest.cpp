/*
 * Drives the headless window system without a display: tests queue script actions, start a modal
 * loop and check what the loop, the timers and the controls saw. Time is virtual, so long waits
 * pass at once unless a thread is at work. Recording controls and a recording style log the input
 * records they are given. An action given a window name waits for the loop of that window, and a
 * loop left without an end throws. The last test drives the global timer list directly from a
 * clock of its own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "GuiTestSupport.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "core/MThread.h"
#include "gui/MControl.h"
#include "gui/MTimer.h"
#include "gui/MWindows.h"
#include "gui/headless/MWindowSystemHeadless.h"

namespace mwindowsystemheadlesstest {
namespace {

bool Same(MString const& a, char const* b) { return MLocale::CompareStrings(a, MString(b)) == 0; }

// A control that keeps every record its own Event is given.
class RecordingControl : public MControl {
public:
  using MControl::MControl;
  int Event(MSystemEventParams const& e) override {
    events.push_back(e);
    return answer;
  }
  // The records of the given types, in order.
  std::vector<MSystemEventParams> Of(std::initializer_list<std::uint32_t> types) const {
    std::vector<MSystemEventParams> out;
    for (auto const& e : events) {
      for (std::uint32_t t : types) {
        if (e.type == t) out.push_back(e);
      }
    }
    return out;
  }
  std::vector<MSystemEventParams> events;
  int answer = 0;
};

// A style that sees every record a dispatcher is given, before the controls.
class RecordingStyle : public guitest::TestStyle {
public:
  int Event(MControl& c, MSystemEventParams const& e) override {
    // Enter and leave records are the control core's own.
    if (&c == watched && e.type != 11 && e.type != 12) types.push_back(e.type);
    return 0;
  }
  MControl* watched = nullptr;
  std::vector<std::uint32_t> types;
};

class CountingTimer : public MTimer {
public:
  void OnTimer() override { ++ticks; }
  int ticks = 0;
};

class HeadlessTest : public guitest::HeadlessFixture<RecordingStyle> {
protected:
  HeadlessTest() {}

  // A window with a platform record, as the window manager makes one.
  void Open(MControl& window, MVector2DT<int> size = {200, 100}, char child = 0) {
    window.Size = size;
    system.CreateWindowControl(window, window.ID, 0, {10, 20}, size, child);
    window.Flags.HasSystemWindow = true;
  }
};

TEST_F(HeadlessTest, WindowRecordsAndHandles) {
  MControl window(nullptr, "w");
  MControl view(nullptr, "v");
  MControl never(nullptr, "n");
  Open(window);
  Open(view, {50, 40}, 1);

  int const index = window.SystemData.Find(MControl::WindowRecordKey);
  EXPECT_EQ(index, 7);
  EXPECT_EQ(window.SystemData[index].kind, 2);
  auto* record = MWindowSystemHeadless::GetRecord(window);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->WindowControl, &window);
  EXPECT_EQ(record->Bitmap.GetWidth(), 200);
  EXPECT_EQ(record->Bitmap.GetHeight(), 100);
  EXPECT_TRUE(window.Flags.Active);
  EXPECT_NE(system.GetSystemHandle(window), nullptr);

  // A child window gets only a view handle: asking for its system handle gives null.
  EXPECT_EQ(system.GetSystemHandle(view), nullptr);
  EXPECT_NE(system.GetSystemViewHandle(view), nullptr);

  system.DestroyWindowControl(never);  // no record: nothing happens
  EXPECT_EQ(never.SystemData.Find(MControl::WindowRecordKey), -1);
  system.DestroyWindowControl(window);
  EXPECT_EQ(MWindowSystemHeadless::GetRecord(window), nullptr);
}

TEST_F(HeadlessTest, ScreenAndGeometry) {
  MVector2DT<int> const somewhere(5000, 5000);
  EXPECT_EQ(system.GetScreenRect(nullptr), MRectT<int>(0, 0, 1439, 899));
  EXPECT_EQ(system.GetScreenRect(&somewhere), MRectT<int>(0, 0, 1439, 899));
  system.SetWorkArea(MRectT<int>(0, 24, 1023, 767));
  EXPECT_EQ(system.GetScreenRect(&somewhere), MRectT<int>(0, 24, 1023, 767));
  EXPECT_EQ(system.GetCapabilities(), 3);
  EXPECT_FALSE(system.GetInfo().Name.IsEmpty());

  MControl window(nullptr, "w");
  Open(window);
  // Rectangles include their right and bottom edges: position (10, 20) with size 200 x 100 ends at
  // 10 + 199 = 209 and 20 + 99 = 119.
  EXPECT_EQ(system.GetPositionAndSize(window), MRectT<int>(10, 20, 209, 119));
  system.SetPositionAndSize(window, MRectT<int>(0, 0, 299, 149));
  EXPECT_EQ(MWindowSystemHeadless::GetRecord(window)->Bitmap.GetWidth(), 300);
  EXPECT_FALSE(system.IsVisible(window));
  system.Show(window);
  EXPECT_TRUE(system.IsVisible(window));
}

TEST_F(HeadlessTest, ScriptedLoopEndsWithTheScriptsValue) {
  MControl dialog(nullptr, "dialog");
  Open(dialog);
  system.ScriptEndModal(MModalValue::Ok, "dialog");
  system.DoModal(dialog);
  EXPECT_EQ(dialog.ModalResult, MModalValue::Ok);
  EXPECT_EQ(system.GetPendingActionCount(), 0);
  // A second end changes nothing once a value is stored.
  system.EndModal(dialog, MModalValue::Cancel);
  EXPECT_EQ(dialog.ModalResult, MModalValue::Ok);
}

TEST_F(HeadlessTest, VirtualTimeRunsTimersWithoutWaiting) {
  MControl window(nullptr, "w");
  Open(window);
  CountingTimer timer;
  timer.Start(25);
  // Ten virtual seconds at 25 ms per tick give 10000 / 25 = 400 ticks. The end action is queued
  // behind the advance, so the loop cannot close before the time has passed.
  system.ScriptAdvanceClock(10000);
  system.ScriptEndModal(MModalValue::Ok);
  auto const start = std::chrono::steady_clock::now();
  system.DoModal(window);
  auto const real = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(timer.ticks, 400);
  EXPECT_GE(system.GetTime(), 10000);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(real).count(), 2000);
}

TEST_F(HeadlessTest, ALoopWithoutScriptFailsInsteadOfHanging) {
  MControl window(nullptr, "stuck");
  Open(window);
  system.TimeLimitMs = 5000;
  try {
    system.DoModal(window);
    FAIL() << "the loop returned";
  } catch (MException const& e) {
    EXPECT_GE(e.message.Search(MString("stuck"), 0), 0);
  }
  EXPECT_EQ(system.GetInnermostModalWindow(), nullptr);
  // Timers keep running in virtual time meanwhile, and only for the limit.
  EXPECT_LE(system.GetTime(), 5100);
}

// While a thread works, the loop's clock keeps to the wall clock: a loop that awaits a thread of
// 300 ms neither meets its limit of 5 s first nor runs 5 s of ticks meanwhile.
TEST_F(HeadlessTest, ALoopAwaitingAThreadKeepsToItsRealTime) {
  struct Worker : MThread {
    // Waits in the derived destructor, while done and the Thread override still exist; once the
    // base destructor runs, the body could no longer use them.
    ~Worker() override {
      Stop();
      WaitForBody();
    }
    std::atomic<bool> done{false};
    int Thread() override {
      MThread::Sleep(300);
      done = true;
      return 0;
    }
  } worker;
  MControl window(nullptr, "await");
  Open(window);
  struct Watch : MTimer {
    MWindowSystemHeadless* system = nullptr;
    MControl* window = nullptr;
    Worker* worker = nullptr;
    int ticks = 0;
    void OnTimer() override {
      ++ticks;
      // The worker only sets an atomic flag. The loop is ended from a timer tick, on the thread
      // that runs the loop.
      if (worker->done) system->EndModal(*window, MModalValue::Ok);
    }
  } watch;
  watch.system = &system;
  watch.window = &window;
  watch.worker = &worker;
  watch.Start(25);
  system.TimeLimitMs = 5000;
  worker.Run();
  system.DoModal(window);
  EXPECT_EQ(window.ModalResult, MModalValue::Ok);
  // 300 ms hold about 12 ticks of 25 ms. Fewer than 8 would mean that the clock lags, while 5 s of
  // virtual time would give 200.
  EXPECT_GE(watch.ticks, 8);
  EXPECT_LE(watch.ticks, 100) << "ticks of 25 ms in a wait of about 300 ms";
}

TEST_F(HeadlessTest, NestedLoopsTakeTheActionsMeantForThem) {
  MControl outer(nullptr, "outer");
  MControl inner(nullptr, "inner");
  Open(outer);
  Open(inner);
  std::vector<int> order;
  // The nested DoModal runs inside this action, so the action cannot finish until the inner loop
  // ends. The inner loop takes its Yes and leaves the later outer actions queued: 1 is logged
  // first, then 3 when the call resumes, and 2 when the outer loop goes on.
  system.ScriptCall(
      [&] {
        order.push_back(1);
        system.DoModal(inner);
        order.push_back(3);
      },
      "outer");
  system.ScriptEndModal(MModalValue::Yes, "inner");
  system.ScriptCall([&] { order.push_back(2); }, "outer");  // waits until the inner loop is gone
  system.ScriptEndModal(MModalValue::No, "outer");
  system.DoModal(outer);
  EXPECT_EQ(inner.ModalResult, MModalValue::Yes);
  EXPECT_EQ(outer.ModalResult, MModalValue::No);
  EXPECT_EQ(order, (std::vector<int>{1, 3, 2}));
}

TEST_F(HeadlessTest, MessageBoxesAreAnsweredByTheScriptOrReported) {
  MControl window(nullptr, "w");
  Open(window);
  system.ScriptCall([] { MShowMessageBox("Disk full."); });
  system.ScriptAnswerAlert("Disk full.");
  system.ScriptEndModal(MModalValue::Ok);
  system.DoModal(window);
  EXPECT_TRUE(system.GetUnexpectedAlerts().empty());
  ASSERT_EQ(system.GetAlerts().size(), 1u);

  // EndModal keeps a value that is already stored, so the Ok of the first run is cleared before
  // the second.
  window.ModalResult = 0;
  system.ScriptCall([] { MShowFatalError("Surprise."); });
  system.ScriptEndModal(MModalValue::Ok);
  // No answer is scripted for this alert, so it is recorded as unexpected and the loop throws
  // instead of ending with Ok.
  EXPECT_THROW(system.DoModal(window), MException);
  ASSERT_EQ(system.GetUnexpectedAlerts().size(), 1u);
  EXPECT_TRUE(Same(system.GetUnexpectedAlerts()[0], "Surprise."));
}

TEST_F(HeadlessTest, SyntheticInputReachesTheTree) {
  RecordingControl window(nullptr, "w");
  Open(window);
  auto* button = new RecordingControl(&window, "ok");
  // The rectangles below are inclusive and relative to the control: 20 x 10 pixels are 0..19 and
  // 0..9, placed at (40, 30) in the window.
  button->TotalPosition = MVector2DT<int>(40, 30);
  button->Size = MVector2DT<int>(20, 10);
  button->VisibleRect = MRectT<int>(0, 0, 19, 9);
  button->ControlRect = button->VisibleRect;

  system.ClickControl(window, "ok");
  auto const clicks = button->Of({0, 3});
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0].buttons & 0x01, 0x01);
  EXPECT_EQ(clicks[1].type, 3u);
  // A click by name aims at the middle of the control, in window coordinates: 40 + 20 / 2 = 50 and
  // 30 + 10 / 2 = 35.
  EXPECT_EQ(clicks[0].x, 50);
  EXPECT_EQ(clicks[0].y, 35);
  EXPECT_TRUE(window.Of({0, 3}).empty());
  EXPECT_THROW(system.ClickControl(window, "missing"), MException);

  // Keys go to the focused control: the click gave the button the focus.
  button->events.clear();
  system.TypeText(window, "a1");
  // An unhandled character gives three records: 15 with the character, 13 for the key going down
  // and 14 for its release. Index 4 is therefore the key press of the second character.
  auto keys = button->Of({13, 14, 15});
  ASSERT_EQ(keys.size(), 6u);
  EXPECT_EQ(keys[0].type, 15u);
  EXPECT_EQ(keys[0].character, 'a');
  EXPECT_EQ(keys[1].type, 13u);
  EXPECT_EQ(keys[1].key, 'A');
  EXPECT_EQ(keys[2].type, 14u);
  EXPECT_EQ(keys[4].key, '1');

  // A handled character sends no key press.
  button->events.clear();
  button->answer = 1;
  system.TypeText(window, "b");
  keys = button->Of({13, 14, 15});
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1].type, 14u);
  button->answer = 0;

  button->events.clear();
  system.PressKey(window, 300, 0x10);
  keys = button->Of({13, 14});
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].key, 300);
  EXPECT_EQ(keys[0].buttons, 0x10);

  window.events.clear();
  // A turn of zero sends nothing, so the single record found below comes from the second call,
  // with 120 units per step: -2 * 120 = -240.
  EXPECT_EQ(system.TurnWheel(window, {5, 5}, 0), 0);
  system.TurnWheel(window, {5, 5}, -2);
  auto const wheel = window.Of({10});
  ASSERT_EQ(wheel.size(), 1u);
  EXPECT_EQ(wheel[0].wheel, -240);
}

TEST_F(HeadlessTest, AWindowBelowAModalChildTakesOnlyReleases) {
  MControl main(nullptr, "main");
  MControl dialog(nullptr, "dialog");
  Open(main);
  Open(dialog);
  // These three settings are what makes dialog block main; no modal loop is running yet, so the
  // test sets them itself.
  dialog.OwnerWindow = &main;
  main.DependentWindows.Add(&dialog);
  dialog.Flags.Modal = true;
  style.watched = &main;

  MSystemEventParams e;
  for (std::uint32_t type : {9u, 0u, 3u, 13u, 10u, 4u}) {
    e.type = type;
    system.SendInput(main, e);
  }
  EXPECT_EQ(style.types, (std::vector<std::uint32_t>{3, 4}));

  // A press ends a modal child that closes on deactivation.
  dialog.Flags.CloseOnDeactivation = true;
  system.ScriptCall(
      [&] {
        e.type = 0;
        system.SendInput(main, e);
      },
      "dialog");
  system.DoModal(dialog);
  EXPECT_EQ(dialog.ModalResult, MModalValue::Cancel);
}

TEST(MTimerList, TimersMayRestartOrStopThemselvesAndOneShotsTickOnce) {
  struct Clock : MClock::Source {
    long long Now() override { return now; }
    long long now = 1000;
  } clock;
  MClock::SetSource(&clock);
  struct SelfStopping : MTimer {
    void OnTimer() override {
      ++ticks;
      // Deletes itself inside its own tick, at 1020; the list must not touch the timer after
      // OnTimer returns.
      if (ticks == 2) delete this;
    }
    int ticks = 0;
  };
  auto* stopping = new SelfStopping;
  stopping->Start(10);
  CountingTimer once;
  once.Start(0);
  CountingTimer restarted;
  restarted.Start(5);
  // The one-shot started with 0 is due at the current time, 1000, ahead of the others at 1005 and
  // 1010.
  EXPECT_EQ(MTimerList::Global.GetNextDueTime(), 1000);
  for (int step = 0; step < 10; ++step) {
    clock.now += 5;
    MTimerList::Global.FireDue(clock.now);
    // At step 3 the clock reads 1020. The timer has ticked at 1005, 1010, 1015 and 1020, and the
    // restart moves its next tick to 1120, beyond the last step at 1050.
    if (step == 3) restarted.Start(100);
  }
  EXPECT_EQ(once.ticks, 1);
  EXPECT_FALSE(once.IsRunning());
  EXPECT_EQ(restarted.ticks, 4);
  EXPECT_EQ(MTimerList::Global.GetNextDueTime(), 1020 + 100);
  EXPECT_EQ(MTimerList::Global.GetCount(), 1);
  // The clock is a local object, so the global source has to be reset before it goes out of scope.
  MClock::SetSource(nullptr);
}

}  // namespace
}  // namespace mwindowsystemheadlesstest
