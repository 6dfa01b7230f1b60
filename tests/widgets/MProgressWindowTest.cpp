#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/MError.h"
#include "core/MException.h"
#include "core/MJobThread.h"
#include "core/MThread.h"
#include "gui/MSystemEventParams.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MTestText.h"
#include "widgets/MButton.h"
#include "widgets/MPanel.h"
#include "widgets/MProgressBar.h"
#include "widgets/MProgressWindow.h"
#include "widgets/MProgressWindowTestSeam.h"
#include "widgets/MStatic.h"
#include "lists/MXmlKeywords.h"
#include "widgets/RegisterWidgets.h"

namespace {

using E = MSystemEventParams;

class ProgressWindowTest : public guitest::HeadlessFixture<rttest::FontStyle> {
protected:
  void SetUp() override {
    RegisterWidgets();
    RegisterXmlKeywords();
    system.AdvanceTime(50000);  // whole seconds, and far from the clock's start
  }
  std::unique_ptr<MProgressWindow> Make(int bars, double maximum = 10, char canCancel = 0, char const* caption = "") {
    return std::make_unique<MProgressWindow>(MContent("Checking", MContent::SingleLine), nullptr, 0, maximum, 0, canCancel, bars,
                                             MString(caption));
  }
  int Paints(MProgressWindow& w) { return MWindowSystemHeadless::GetRecord(w)->PaintCount; }
  static std::string Statistics(MProgressWindow& w) { return Text(w.StatisticsStatic->GetContent().GetText()); }
  // A click on Cancel, waiting among the window's pending events as a user's click would.
  void PostCancelClick(MProgressWindow& w) {
    MButton& button = *w.CancelButton;
    E record;
    record.x = button.TotalPosition.x + button.Size.x / 2;
    record.y = button.TotalPosition.y + button.Size.y / 2;
    record.type = E::LeftDown;
    record.buttons = E::LeftButton;
    system.PostInput(w, record);
    record.type = E::LeftUp;
    record.buttons = 0;
    system.PostInput(w, record);
  }
  static void ExpectCancelled(std::function<void()> const& call, char const* what) {
    try {
      call();
      ADD_FAILURE() << what << " did not throw";
    } catch (MException& e) {
      EXPECT_EQ(Text(e.message), "Processing has been cancelled.") << what;
      EXPECT_EQ(e.code, 0) << what;
    }
  }
};

TEST_F(ProgressWindowTest, BarCountCaptionAndLayout) {
  struct Row {
    int count, shown;
  };
  for (Row const row : {Row{0, 1}, Row{1, 1}, Row{3, 3}, Row{9, 4}, Row{-2, 1}}) {
    auto w = Make(row.count);
    EXPECT_EQ(w->GetProgressBarCount(), row.shown) << row.count;
    for (int i = 0; i < MProgressWindow::MaxBars; ++i) {
      EXPECT_EQ(w->Lines[i]->Flags.Visible, i < row.shown) << row.count << " line " << i;
      EXPECT_EQ(w->Bars[i]->Flags.Visible, i < row.shown) << row.count << " bar " << i;
    }
  }

  auto w = Make(2, 10, 1);
  EXPECT_EQ(Text(w->Caption), "Wait please...");
  auto* title = dynamic_cast<MPanelGradientBlack*>(w->Children[0]);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(Text(title->ID), "gradient");
  EXPECT_EQ(Text(title->GetContent().GetText()), "Wait please...");
  EXPECT_EQ(title->Font, MStdFont::Large3);
  EXPECT_EQ(Text(Make(1, 10, 0, "Download")->Caption), "Download");
  EXPECT_FALSE(Make(1, 10, 0)->CancelButton->Flags.Visible);
  EXPECT_EQ(Text(w->CancelButton->GetContent().GetText()), "Cancel");
  EXPECT_EQ(w->CancelButton->ModalValue, MModalValue::None) << "a click only asks";
  EXPECT_EQ(w->CaptionButtons, 0x04) << "minimise only";
  EXPECT_FALSE(w->Flags.CloseOnEscape);

  // Title at the top, Cancel at the bottom with the statistics above it, lines and bars between.
  w->Show();
  auto bottom = [](MControl* c) { return c->TotalPosition.y + c->Size.y; };
  MControl* statistics = w->StatisticsContainer;
  EXPECT_EQ(title->TotalPosition.y, 0);
  EXPECT_LE(bottom(title), w->Lines[0]->TotalPosition.y);
  EXPECT_LE(bottom(w->Lines[0]), w->Bars[0]->TotalPosition.y);
  EXPECT_LE(bottom(w->Bars[0]), w->Lines[1]->TotalPosition.y);
  EXPECT_LE(bottom(w->Bars[1]), statistics->TotalPosition.y);
  EXPECT_LE(bottom(statistics), w->CancelButton->TotalPosition.y);
  EXPECT_EQ(bottom(w->CancelButton), w->Size.y - 8) << "an 8-pixel margin";
  EXPECT_GT(w->Bars[0]->Size.x, 0);
  EXPECT_TRUE(MWindowSystemHeadless::GetRecord(*w)->Visible);
}

TEST_F(ProgressWindowTest, NestedBarsShowTheInnerShare) {
  auto w = Make(2);
  w->Set(3, 0);
  w->Set(5, 1);
  EXPECT_DOUBLE_EQ(w->Bars[0]->GetValue(), 3.5);
  EXPECT_DOUBLE_EQ(w->Bars[1]->GetValue(), 5);
  w->Set(4, 0);
  EXPECT_DOUBLE_EQ(w->Bars[1]->GetValue(), 0) << "a new outer step resets the inner bar";
  EXPECT_DOUBLE_EQ(w->Bars[0]->GetValue(), 4);
  w->Increase(2.5, 1);
  EXPECT_DOUBLE_EQ(w->GetStoredValue(1), 2.5);
  EXPECT_DOUBLE_EQ(w->Bars[0]->GetValue(), 4.25);

  // Values are clamped into the bar's range; a new range keeps the value inside it.
  w->Set(15, 1);
  EXPECT_DOUBLE_EQ(w->GetStoredValue(1), 10);
  EXPECT_DOUBLE_EQ(w->Bars[0]->GetValue(), 5) << "a full inner bar is one outer unit";
  w->Set(-3, 0);
  EXPECT_DOUBLE_EQ(w->GetStoredValue(0), 0);
  w->Set(8, 0);
  w->SetRange(0, 4, 0);
  EXPECT_DOUBLE_EQ(w->GetStoredValue(0), 4);
  EXPECT_DOUBLE_EQ(w->Bars[0]->GetMaximum(), 4);
  EXPECT_DOUBLE_EQ(w->Bars[0]->GetRatio(), 1);

  // Hidden bars still hold values; an index outside the four slots is the caller's error.
  w->Set(7, 3);
  EXPECT_DOUBLE_EQ(w->GetStoredValue(3), 7);
  EXPECT_DEATH(w->Set(1, 4), "bars and lines 0 to 3");
  EXPECT_DEATH(w->SetText(MContent("x"), -1), "bars and lines 0 to 3");
}

TEST_F(ProgressWindowTest, ValueChangesRepaintAtMostEvery100Ms) {
  auto w = Make(1);
  w->Show();
  system.AdvanceTime(1000);
  int const shown = Paints(*w);
  w->Set(1, 0);
  EXPECT_EQ(Paints(*w), shown + 1);
  system.AdvanceTime(99);
  w->Set(2, 0);
  w->Increase(1, 0);
  EXPECT_EQ(Paints(*w), shown + 1) << "within 100 ms";
  EXPECT_DOUBLE_EQ(w->Bars[0]->GetValue(), 3) << "the value is shown all the same";
  system.AdvanceTime(1);
  w->SetRange(0, 20, 0);
  EXPECT_EQ(Paints(*w), shown + 2);
  w->SetText(MContent("Copying a"), 0);
  w->SetText(MContent("Copying b"), 0);
  EXPECT_EQ(Paints(*w), shown + 4) << "text always repaints";
  EXPECT_EQ(Text(w->Lines[0]->GetContent().GetText()), "Copying b");
  system.AdvanceTime(500);
  w->Set(3, 0);
  EXPECT_EQ(Paints(*w), shown + 4) << "the same value again does nothing";
}

TEST_F(ProgressWindowTest, StatisticsEstimateFromTheStartRatio) {
  auto w = Make(2, 100);
  w->Set(50, 0);
  w->InitializeStart();
  system.AdvanceTime(40000);
  w->Set(75, 0);
  EXPECT_EQ(Statistics(*w), "Elapsed: 0 min, 40 sec\nEstimated: 1 min, 20 sec\nRemaining: 0 min, 40 sec")
      << "half of what was left took 40 s";

  // A bar set to its minimum restarts the elapsed time, even when it already held it.
  system.AdvanceTime(7000);
  w->Set(0, 1);
  w->UpdateStatistics();
  EXPECT_EQ(Statistics(*w), "Elapsed: 0 min, 0 sec\nEstimated: \nRemaining: ") << "no guess from no time";
  system.AdvanceTime(3000);
  w->SetRange(0, 200, 0);
  system.AdvanceTime(2000);
  w->UpdateStatistics();
  EXPECT_EQ(Text(w->StatisticsStatic->GetContent().GetText()).substr(0, 22), "Elapsed: 0 min, 2 sec\n")
      << "a new range of bar 0 restarts it";

  // Without progress only the elapsed time shows; the timer refreshes it once a second.
  auto idle = Make(1, 100);
  idle->Show();
  system.AdvanceTime(65000);
  EXPECT_EQ(Statistics(*idle), "Elapsed: 1 min, 5 sec\nEstimated: \nRemaining: ");
  idle->CustomStatisticsText = MString("12 of 40 files");
  system.AdvanceTime(1000);
  EXPECT_EQ(Text(idle->CustomStatisticsStatic->GetContent().GetText()), "12 of 40 files");
}

TEST_F(ProgressWindowTest, StatisticsFollowEveryChangeWithinASecond) {
  // The texts are set again only when they change: a new estimate or custom text within the same
  // second still shows.
  auto w = Make(1, 100);
  w->Show();
  system.AdvanceTime(40000);
  w->Set(25, 0);
  EXPECT_EQ(Statistics(*w), "Elapsed: 0 min, 40 sec\nEstimated: 2 min, 40 sec\nRemaining: 2 min, 0 sec");
  w->Set(50, 0);
  EXPECT_EQ(Statistics(*w), "Elapsed: 0 min, 40 sec\nEstimated: 1 min, 20 sec\nRemaining: 0 min, 40 sec");
  for (char const* custom : {"1 of 2 files", "2 of 2 files", "1 of 2 files"}) {
    w->CustomStatisticsText = MString(custom);
    w->Set(w->GetStoredValue(0) + 1, 0);
    EXPECT_EQ(Text(w->CustomStatisticsStatic->GetContent().GetText()), custom);
  }
}

// A guess needs a second of work and a few per cent of it; before that none shows.
TEST_F(ProgressWindowTest, AnEstimateWaitsForEnoughWork) {
  struct Case {
    long long afterMs;
    double value;  // of 100
    char const* shown;
  } const cases[] = {
      {0, 50, "Elapsed: 0 min, 0 sec\nEstimated: \nRemaining: "},
      {999, 52, "Elapsed: 0 min, 0 sec\nEstimated: \nRemaining: "},
      {30000, 2, "Elapsed: 0 min, 30 sec\nEstimated: \nRemaining: "},
      {1000, 3, "Elapsed: 0 min, 1 sec\nEstimated: 0 min, 33 sec\nRemaining: 0 min, 32 sec"},
      {4000, 50, "Elapsed: 0 min, 4 sec\nEstimated: 0 min, 8 sec\nRemaining: 0 min, 4 sec"},
      {65000, 100, "Elapsed: 1 min, 5 sec\nEstimated: 1 min, 5 sec\nRemaining: 0 min, 0 sec"},
  };
  for (Case const& c : cases) {
    auto w = Make(1, 100);
    w->InitializeStart();
    w->InitializeStatistics();
    system.AdvanceTime(c.afterMs);
    w->Set(c.value, 0);
    EXPECT_EQ(Statistics(*w), c.shown) << c.afterMs << " ms, " << c.value << " %";
  }
}

TEST_F(ProgressWindowTest, CancelAsksAndThenEverySetterThrows) {
  for (bool yes : {false, true}) {
    auto w = Make(2, 10, 1);
    w->Show();
    system.AdvanceTime(1000);
    PostCancelClick(*w);
    system.ScriptAnswerYesNo(yes, MString("Are you sure you want to cancel the operation?"));
    w->Set(1, 0);  // the click is handled in here, and this call returns
    EXPECT_EQ(system.GetPendingActionCount(), 0) << "the question was asked";
    EXPECT_EQ(Text(system.GetAlertTitles().back()), "") << "the box shows its standard title";
    EXPECT_EQ(w->Cancelled, yes ? 1 : 0);
    EXPECT_TRUE(MWindowSystemHeadless::GetRecord(*w)->Visible) << "the window stays up";
    if (!yes) {
      w->Set(2, 0);
      w->SetText(MContent("going on"), 1);
      w->TestCancelledState();
      continue;
    }
    ExpectCancelled([&] { w->Set(2, 0); }, "Set");
    ExpectCancelled([&] { w->Increase(1, 1); }, "Increase");
    ExpectCancelled([&] { w->SetText(MContent("x"), 0); }, "SetText");
    ExpectCancelled([&] { w->SetRange(0, 5, 0); }, "SetRange");
    ExpectCancelled([&] { w->UpdateValues(); }, "UpdateValues");
    ExpectCancelled([&] { w->TestCancelledState(); }, "TestCancelledState");
    EXPECT_DOUBLE_EQ(w->GetStoredValue(0), 1);
    // A caller that polls the state itself switches the exception off.
    w->ThrowOnCancel = false;
    w->Set(2, 0);
    EXPECT_DOUBLE_EQ(w->GetStoredValue(0), 2);
  }
}

// A window manager's close request, as the platform hands it to the window: the Cancel button's
// question where cancelling is allowed, nothing otherwise; the window never goes from under the work.
TEST_F(ProgressWindowTest, ACloseRequestIsTheCancelButtonWhereCancellingIsAllowed) {
  struct Row {
    char canCancel;
    bool yes;
  } const rows[] = {{1, true}, {1, false}, {0, false}};
  for (Row const& row : rows) {
    auto w = Make(1, 10, row.canCancel);
    w->Show();
    std::size_t const asked = system.GetAlerts().size();
    if (row.canCancel) system.ScriptAnswerYesNo(row.yes, MString("Are you sure you want to cancel the operation?"));
    MOnNotifyParams close(w.get());
    w->OnCloseHandler(close);
    EXPECT_EQ(system.GetAlerts().size(), asked + (row.canCancel ? 1 : 0)) << int(row.canCancel);
    EXPECT_EQ(system.GetPendingActionCount(), 0);
    EXPECT_EQ(w->Cancelled, row.yes ? 1 : 0);
    EXPECT_TRUE(w->IsWindowVisible()) << int(row.canCancel) << row.yes;
    if (row.yes) ExpectCancelled([&] { w->Set(2, 0); }, "Set after the close request");
  }
}

// Keys on the window as a user presses them: where cancelling is offered, Return and Space on the
// focused Cancel ask; where it is not, no key asks or cancels, though the hidden button took the
// window's first focus.
TEST_F(ProgressWindowTest, KeysAskOnlyWhereCancellingIsOffered) {
  struct Row {
    char canCancel;
    int key;
    bool asks;
  } const rows[] = {{1, E::KeyCodeReturn, true}, {1, E::KeyCodeSpace, true}, {0, E::KeyCodeReturn, false},
                    {0, E::KeyCodeSpace, false}, {0, E::KeyCodeEscape, false}};
  for (Row const& row : rows) {
    SCOPED_TRACE(std::to_string(row.canCancel) + " key " + std::to_string(row.key));
    auto w = Make(1, 10, row.canCancel);
    w->Show();
    std::size_t const asked = system.GetAlerts().size();
    if (row.asks) system.ScriptAnswerYesNo(true, MString("Are you sure you want to cancel the operation?"));
    if (row.key == E::KeyCodeSpace)
      system.TypeText(*w, MString(" "));
    else
      system.PressKey(*w, row.key, 0);
    w->SetText(MContent("going on"), 0);  // runs what the keys queued
    EXPECT_EQ(system.GetAlerts().size(), asked + (row.asks ? 1 : 0));
    EXPECT_EQ(system.GetPendingActionCount(), 0);
    EXPECT_EQ(w->Cancelled, row.asks ? 1 : 0);
    EXPECT_TRUE(w->IsWindowVisible());
  }
}

// A worker drives a bar of a shown window while the GUI thread reports text and paints.
TEST_F(ProgressWindowTest, ThreadsWorkerSetsABarWhileTheWindowPaints) {
  auto w = Make(2, 1000);
  w->Show();
  MProgressBar& bar = *w->Bars[1];
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < 300; ++i) {
      bar.SetValue(i);
      if (i % 100 == 0) bar.SetAll(0, 1000 + i, i);
    }
    done = true;
  });
  for (int round = 0; !done; ++round) {
    w->SetText(MContent(MString::Printf("step %d", round)), 0);
    windows.OnTimer();
  }
  worker.join();
  EXPECT_EQ(bar.GetValue(), 299);
}

// Await runs a job on a thread of its own. One that ends within the grace needs no loop (the
// window system enters none; the test holds the grace's clock, so that a job thread a busy
// machine starts late still ends within it); a longer one is awaited in the window's loop, where Cancel asks: Yes
// gives the job up (cancel called, the job waited for) and answers false, No lets it run on. What
// the job throws passes on, and a window cancelled before runs no job and no loop. Afterwards the
// window is shown as Show left it, modal without a loop.
TEST_F(ProgressWindowTest, ThreadsAwaitRunsTheJobWhileTheWindowAnswers) {
  enum class Act { None, Yes, No };
  struct Row {
    std::string name;
    bool quick;
    Act act;
    bool throws;
    bool cancelledBefore;
  } const rows[] = {
      {"a quick job", true, Act::None, false, false},
      {"a job awaited in the loop", false, Act::None, false, false},
      {"Cancel answered Yes", false, Act::Yes, false, false},
      {"Cancel answered No", false, Act::No, false, false},
      {"a job that throws", false, Act::None, true, false},
      {"cancelled before", true, Act::None, false, true},
  };
  for (Row const& row : rows) {
    auto w = Make(1, 10, 1);
    w->Show();
    w->ThrowOnCancel = false;
    w->Cancelled = row.cancelledBefore ? 1 : 0;
    std::atomic<bool> released{row.quick}, ran{false};
    bool cancelled = false, looped = false;
    if (!row.quick) {
      system.ScriptCall([&] {
        looped = w->Flags.Modal && !w->Flags.ShowModalNonBlocking && w->IsWindowVisible() && ran;
        if (row.act == Act::None) released = true;
      });
      if (row.act != Act::None) {
        system.ScriptClick(MString(), MString("cancel"));
        system.ScriptAnswerYesNo(row.act == Act::Yes, MString("Are you sure you want to cancel the operation?"));
        if (row.act == Act::No) system.ScriptCall([&] { released = true; });
      }
    }
    auto const job = [&] {
      ran = true;
      // Released by the loop or the cancel; the bound only ends a run that hangs.
      for (int i = 0; i < 60000 && !released; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (row.throws) MThrow(0, "The job failed.");
    };
    auto const cancel = [&] {
      cancelled = true;
      released = true;
    };
    bool result = false;
    std::string thrown;
    int const loopsBefore = system.GetModalLoopCount();
    MHoldAwaitGraceForTests(row.quick);
    try {
      result = w->Await(job, cancel);
    } catch (MException& e) {
      thrown = Text(e.message);
    }
    MHoldAwaitGraceForTests(false);
    bool const ends = row.act != Act::Yes && !row.cancelledBefore;
    EXPECT_EQ(thrown, row.throws ? "The job failed." : "") << row.name;
    if (!row.throws) {
      EXPECT_EQ(result, ends) << row.name;
    }
    EXPECT_EQ(cancelled, row.act == Act::Yes) << row.name;
    EXPECT_EQ(ran.load(), !row.cancelledBefore) << row.name;
    EXPECT_EQ(system.GetModalLoopCount() - loopsBefore, row.quick ? 0 : 1) << row.name;
    if (!row.quick) {
      EXPECT_TRUE(looped) << row.name;
    }
    EXPECT_EQ(system.GetPendingActionCount(), 0) << row.name;
    EXPECT_EQ(w->Cancelled, ends ? 0 : 1) << row.name;
    if (ends) {
      EXPECT_TRUE(w->IsWindowVisible()) << row.name;
      EXPECT_TRUE(w->Flags.Modal && w->Flags.ShowModalNonBlocking) << row.name;
    }
  }
}

// A job the cancel does not reach (a long parse): after Yes, Await waits for it only a short
// time and answers false within a second; the job, left alone, runs on with what it owns and ends
// when it will.
TEST_F(ProgressWindowTest, ThreadsAJobTheCancelDoesNotReachIsLeftToFinishOnItsOwn) {
  auto w = Make(1, 10, 1);
  w->Show();
  w->ThrowOnCancel = false;
  struct Shared {
    std::atomic<bool> started{false}, released{false}, ended{false};
  };
  auto const shared = std::make_shared<Shared>();
  std::chrono::steady_clock::time_point asked{};
  MWindowSystemHeadless::Action click;
  click.kind = MWindowSystemHeadless::Action::Click;
  click.when = [&shared](MControl&) { return shared->started.load(); };
  click.control = MString("cancel");
  system.AddAction(std::move(click));
  system.ScriptCall([&] { asked = std::chrono::steady_clock::now(); });
  system.ScriptAnswerYesNo(true, MString("Are you sure you want to cancel the operation?"));
  bool cancelled = false;
  bool const result = w->Await(
      [shared] {
        shared->started = true;
        for (int i = 0; i < 10000 && !shared->released; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        shared->ended = true;
      },
      [&cancelled] { cancelled = true; });
  long long const ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count();
  EXPECT_FALSE(result);
  EXPECT_TRUE(cancelled);
  EXPECT_LT(ms, 1000) << "the wait went on";
  EXPECT_FALSE(shared->ended) << "the job runs on";
  EXPECT_EQ(MJobThread::GetAbandonedCount(), 1);
  w.reset();
  shared->released = true;
  for (int i = 0; i < 5000 && MJobThread::GetAbandonedCount() > 0; ++i) MThread::Sleep(1);
  EXPECT_TRUE(shared->ended);
  EXPECT_EQ(MJobThread::GetAbandonedCount(), 0);
}

}  // namespace
