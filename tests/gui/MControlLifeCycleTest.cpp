/*
 * Checks how controls become windows, show, hide, take input, close and offer help, with a
 * headless window system in place of a real desktop. Tests post input or script user actions
 * first, then run the call under test, because a modal run or a flush consumes them before it
 * returns. Probe controls write the events they receive into the fixture's log, so one comparison
 * covers both what happened and in which order. The style's initialisation counter stands for
 * layouts, and the platform record's paint count for repaints. Handlers of close notifications run
 * later, when the global event processor executes its queue.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "GuiTestSupport.h"
#include "core/MEventBase.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "gui/MCaptionButton.h"
#include "gui/MControl.h"
#include "gui/MLayout.h"
#include "gui/MRenderer.h"
#include "gui/MSystemEventParams.h"
#include "gui/MWindows.h"
#include "gui/headless/MWindowSystemHeadless.h"
#include "io/MXmlItem.h"

namespace mcontrollifecycletest {
namespace {

using E = MSystemEventParams;

// Copies the text by its byte count, so the result does not depend on a terminator. The named
// buffer keeps the bytes alive during the copy, and the fallback to an empty literal is there
// because std::string must not be built from a null pointer.
std::string S(MString const& text) {
  MCHARBuffer const utf8 = text.GetUTF8(false);
  return std::string(utf8.GetBytes() ? utf8.GetBytes() : "", utf8.GetSize());
}

// A control that writes what reaches its own Event into a log shared by the test: hidden records,
// activations, key presses and clicks.
class Probe : public MControl {
public:
  Probe(MControl* parent, MString const& id, std::vector<std::string>* log) : MControl(parent, id), log_(log) {}
  int Event(MSystemEventParams const& e) override {
    std::string const id = S(ID);
    if (e.type == E::Hidden) log_->push_back(id + " hidden");
    if (e.type == E::Activation && e.flag) log_->push_back(id + " activated");
    if (e.type == E::KeyDown) log_->push_back(id + " key");
    if (e.type == E::LeftDown) log_->push_back(id + " press");
    // The hook runs after the log entry and before the base class. A hook that throws therefore
    // leaves its entry in the log but skips MControl::Event, and a hook that runs a modal loop
    // logs that loop's events after its own.
    if (onEvent) onEvent(e);
    return MControl::Event(e);
  }
  bool HasHelpInfo() const override { return helpInfo; }
  std::function<void(MSystemEventParams const&)> onEvent;
  bool helpInfo = false;

private:
  // Not owned. The log must outlive the probe, which can still receive events while it is being
  // closed or destroyed.
  std::vector<std::string>* log_;
};

class Notes : public MEventTarget {
public:
  // The sender is cast without a check, so connect this only to events that a control raises. ID
  // is read on delivery, not when the event was raised, so the sender must still exist by then.
  void OnClose(MOnNotifyParams& p) { closed.push_back(S(static_cast<MControl*>(p.sender)->ID)); }
  void OnItem(MOnItemParams<MCaptionButton*>& p) {
    itemSender = p.sender;
    item = p.item;
  }
  std::vector<std::string> closed;
  MObject* itemSender = nullptr;
  MCaptionButton* item = nullptr;
};

class LifeCycleTest : public guitest::HeadlessFixture<> {
protected:
  // Makes the control a window of 200 x 100 pixels at (10, 10), owned by `owner`'s window.
  void Make(MControl& window, MControl* owner = nullptr) {
    window.MakeWindow(owner, window.ID, 0, {10, 10}, {100, 50}, 0);
    window.Flags.AutoDetectMinimalSize = false;
    window.Flags.MoveToScreenCenter = false;
  }
  // Showing can itself write to the log, for instance an activation, so tests that compare the log
  // clear it after opening their windows.
  void Open(MControl& window, MControl* owner = nullptr) {
    Make(window, owner);
    window.Show();
  }
  // A fixture member rather than a local of each test, so that it is still there when the probes
  // of the test body are destroyed.
  std::vector<std::string> log;
};

// ---- making windows ----

// Gives the windows it makes a renderer of its own, as the OpenGL set-up does, and records the
// owners the platform is told.
class OwnerRecordingSystem : public MWindowSystemHeadless {
public:
  void CreateWindowControl(MControl& control, MString const& caption, char flag, MVector2DT<int> const& position,
                           MVector2DT<int> const& size, char child) override {
    // The base class creates the platform window first. The renderer is in place when this
    // returns, so MakeWindow finds one already set and keeps it instead of making its bitmap
    // renderer.
    MWindowSystemHeadless::CreateWindowControl(control, caption, flag, position, size, child);
    if (giveRenderer) control.Renderer = new MRenderer_ToWindow(1);
  }
  void SetParent(MControl& control, MControl* parent, char flag) override {
    // Calls for controls without a platform window are left out. A null parent is recorded too,
    // which is how a window without an owner shows up in the list.
    if (control.Flags.HasSystemWindow) owners.push_back(parent);
    MWindowSystemHeadless::SetParent(control, parent, flag);
  }
  bool giveRenderer = false;
  std::vector<MControl*> owners;
};

class MakeWindowTest : public ::testing::Test {
protected:
  MakeWindowTest() {
    windows.WindowSystem = &system;
    windows.DefaultStyle = &style;
    MWindowsInstance = &windows;
  }
  // Members are destroyed in reverse order, so style and system go before windows. Clearing the
  // pointers here keeps windows from holding addresses of destroyed objects, and the global
  // instance from outliving its object.
  ~MakeWindowTest() override {
    MWindowsInstance = nullptr;
    windows.WindowSystem = nullptr;
    windows.DefaultStyle = nullptr;
  }
  MWindows windows;
  OwnerRecordingSystem system;
  guitest::TestStyle style;
};

TEST_F(MakeWindowTest, SoftwarePaintingUnlessThePlatformSetARendererAndThePlatformLearnsTheOwner) {
  // With giveRenderer still false the platform sets no renderer, so this window must fall back to
  // the bitmap one. The switch is turned on only afterwards, for the dialog.
  MControl main(nullptr, "main");
  main.MakeWindow(nullptr, "Main", 0, {0, 0}, {10, 10}, 0);
  auto* bitmap = dynamic_cast<MRenderer_MBitmap*>(main.Renderer);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->DrawerFlag, 0);
  EXPECT_EQ(bitmap->FillFlag, 1);

  system.giveRenderer = true;
  MControl dialog(nullptr, "dialog");
  dialog.MakeWindow(&main, "Dialog", 0, {0, 0}, {10, 10}, 0);
  EXPECT_NE(dynamic_cast<MRenderer_ToWindow*>(dialog.Renderer), nullptr);
  EXPECT_EQ(dialog.OwnerWindow, &main);
  // One entry for each MakeWindow call: the platform is also told about the main window, with a
  // null owner.
  EXPECT_EQ(system.owners, (std::vector<MControl*>{nullptr, &main}));
  ASSERT_EQ(windows.Windows.GetCount(), 2);
  EXPECT_EQ(windows.Windows[1], &dialog);
}

// ---- showing and hiding controls ----

TEST_F(LifeCycleTest, SetVisibleActsOnlyOnAChange) {
  Probe window(nullptr, "w", &log);
  Make(window);
  auto* panel = new Probe(&window, "panel", &log);
  panel->Position = {10, 10};
  panel->Size = {80, 40};
  auto* inner = new Probe(panel, "inner", &log);
  inner->Size = {20, 20};
  // Hidden from the start, so hiding its parent changes nothing for it. Its absence from the log
  // expected below checks that hidden descendants are skipped.
  auto* hiddenInner = new Probe(panel, "hiddenInner", &log);
  hiddenInner->Size = {20, 20};
  hiddenInner->Flags.Visible = false;
  auto* label = new Probe(&window, "label", &log);
  label->Size = {20, 10};
  label->Flags.Visible = false;
  // The linked label follows the panel's visibility although it is the panel's sibling, not its
  // child.
  panel->LinkedLabel = label;
  auto* next = new Probe(&window, "next", &log);
  next->Size = {20, 10};
  window.Show();
  inner->SetFocus();
  ASSERT_EQ(window.FocusedControl, inner);
  // Uses up the repaint left over from showing the window and moving the focus. Otherwise
  // DirtyPending would be true below whatever SetVisible did.
  window.PerformInvalidate();
  int const layouts = style.initialized;

  // Already visible: the label stays hidden and nothing is repainted.
  panel->SetVisible(1);
  EXPECT_FALSE(label->Flags.Visible);
  EXPECT_FALSE(MControlPaintPeer::DirtyPending(window));
  EXPECT_EQ(style.initialized, layouts);

  // Hiding tells the control and its visible descendants, moves the focus on and repaints the
  // parent where the control was.
  log.clear();
  // Set directly on the flag, so that the label is visible again without a SetVisible call and the
  // hiding below has a real change to make on it.
  label->Flags.Visible = true;
  panel->SetVisible(0);
  EXPECT_FALSE(label->Flags.Visible);
  EXPECT_EQ(log, (std::vector<std::string>{"label hidden", "panel hidden", "inner hidden"}));
  // The focus was on inner, a descendant of the hidden panel and not the panel itself. The label
  // is hidden as well, which leaves next to receive it.
  EXPECT_EQ(window.FocusedControl, next);
  EXPECT_TRUE(MControlPaintPeer::DirtyPending(window));
  EXPECT_EQ(style.initialized, layouts);

  // Showing tells nobody; a control that a layout placed has its parent laid out again.
  log.clear();
  // Clears the repaint caused by hiding. The layout is added while the panel is still hidden, and
  // Add marks the panel as laid out, which is what makes the next SetVisible start a new layout.
  window.PerformInvalidate();
  auto* layout = new guitest::TestLayout(&window, 0, 0, 0, 0);
  layout->Add(panel);
  ASSERT_TRUE(panel->Flags.LaidOut);
  panel->SetVisible(1);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(label->Flags.Visible);
  EXPECT_GT(style.initialized, layouts);
}

// ---- flushing and waiting ----

TEST_F(LifeCycleTest, FlushingOneWindowHoldsBackTheOthersInputButNotTheirPaints) {
  struct Case {
    char const* thrown;  // what B's key handler throws
  } const cases[] = {{nullptr}, {"MException"}, {"other"}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.thrown ? c.thrown : "nothing");
    Probe a(nullptr, "a", &log);
    Probe b(nullptr, "b", &log);
    Open(a);
    Open(b);
    log.clear();
    // Filled in from inside b's key handler, because a is blocked only while the flush runs.
    // During that time a names b as its modal child.
    MControl* blockerOfA = nullptr;
    b.onEvent = [&](MSystemEventParams const& e) {
      if (e.type != E::KeyDown) return;
      blockerOfA = a.GetTopLevelModalChild();
      if (!c.thrown) return;
      if (std::string(c.thrown) == "MException") throw MException(MString(), MString("no"), 0);
      throw std::runtime_error("not ours");
    };
    MControl before(nullptr, "before");
    // A value already in place before the flush, to show that the flush puts back what it found
    // rather than null, also when the handler throws.
    windows.ExclusiveWindow = &before;
    a.Invalidate();
    a.PerformInvalidate();
    // Taken while the repaint of a is requested but not yet done, so a flush that reaches the
    // paints must raise it by exactly one.
    int const paints = MWindowSystemHeadless::GetRecord(a)->PaintCount;
    MSystemEventParams press;
    press.type = E::LeftDown;
    press.x = press.y = 5;
    MSystemEventParams key;
    key.type = E::KeyDown;
    key.key = 'K';
    system.PostInput(a, press);
    system.PostInput(a, key);
    // Posted last. The flush takes the three inputs in order: a's press activates b, a's key is
    // dropped, and b's key is delivered and may throw. Nothing is left pending in any of the
    // cases, and neither kind of exception leaves the flush.
    system.PostInput(b, key);

    b.FlushMessagesOfThisWindow();
    EXPECT_EQ(system.GetPendingInputCount(), 0);
    EXPECT_EQ(blockerOfA, &b);
    EXPECT_EQ(log, (std::vector<std::string>{"b activated", "b key"}));  // a's press activates b
    // The other window still paints, unless a failing event ended the flush before.
    EXPECT_EQ(MWindowSystemHeadless::GetRecord(a)->PaintCount, paints + (c.thrown ? 0 : 1));
    EXPECT_EQ(windows.ExclusiveWindow, &before);
    // Must be reset before the iteration ends, since the control it points to is destroyed there.
    windows.ExclusiveWindow = nullptr;
  }

  // A plain flush delivers to every window.
  log.clear();
  Probe a(nullptr, "a", &log);
  Open(a);
  MSystemEventParams key;
  key.type = E::KeyDown;
  system.PostInput(a, key);
  a.FlushMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"a key"}));
}

// A worker that reports progress flushes nothing: the input stays for the GUI thread.
TEST_F(LifeCycleTest, AFlushOffTheGuiThreadReturnsAtOnce) {
  Probe a(nullptr, "a", &log);
  Open(a);
  log.clear();
  MSystemEventParams key;
  key.type = E::KeyDown;
  system.PostInput(a, key);
  // Joined at once, so the flush has finished before the checks and the captured reference stays
  // valid. The later flush on the test's own thread then delivers the same key.
  std::thread([&] { a.FlushMessages(); }).join();
  EXPECT_EQ(system.GetPendingInputCount(), 1);
  EXPECT_TRUE(log.empty());
  a.FlushMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"a key"}));
}

// A question asked from an event of a window whose own events are being flushed (a progress
// window's) runs a loop of its own: it is activated and takes input, and the flush's restriction
// is back when it ends.
TEST_F(LifeCycleTest, AModalRunInsideAFlushOfOneWindowTakesInput) {
  Probe progress(nullptr, "progress", &log);
  Probe question(nullptr, "question", &log);
  Open(progress);
  // Made but not shown: DoModal shows it.
  Make(question);
  int result = 0;
  MControl* exclusiveAfter = nullptr;
  progress.onEvent = [&](MSystemEventParams const& e) {
    if (e.type != E::KeyDown) return;
    result = question.DoModal(&progress);
    // Read while the outer flush is still running, right after the modal run ended. It must be the
    // progress window again, whereas after the flush it is null, as it was before.
    exclusiveAfter = windows.ExclusiveWindow;
  };
  // Scripted before the flush because DoModal blocks inside the key handler, and the test body
  // gets no turn until the question is closed.
  system.ScriptCall([&] { system.PressKey(question, E::KeyCodeEscape, 0); }, "question");
  MSystemEventParams key;
  key.type = E::KeyDown;
  system.PostInput(progress, key);
  log.clear();
  progress.FlushMessagesOfThisWindow();
  EXPECT_EQ(result, MModalValue::Cancel) << "Escape reached the question";
  EXPECT_EQ(log, (std::vector<std::string>{"progress key", "question activated", "question key", "question hidden",
                                           "progress activated"}));
  EXPECT_EQ(exclusiveAfter, &progress);
  EXPECT_EQ(windows.ExclusiveWindow, nullptr);
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

TEST_F(LifeCycleTest, SleepingRunsRoundsOfTenMillisecondsOnTheLoopsClock) {
  Probe window(nullptr, "w", &log);
  Open(window);
  struct Counter : MEventTarget {
    void OnNotify(MOnNotifyParams&) { ++runs; }
    int runs = 0;
  } counter;
  MEvent<MOnNotifyParams> event;
  event.Add(&counter, &Counter::OnNotify);
  struct Case {
    // The time is rounded up to whole rounds of 10 ms, with at least one round. So 25 gives 3
    // rounds and 30 ms on the clock, 30 also gives 3, and 0 or -5 gives 1 round and 10 ms.
    int ms, rounds;
  } const cases[] = {{25, 3}, {30, 3}, {0, 1}, {-5, 1}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.ms);
    counter.runs = 0;
    log.clear();
    long long const start = system.GetTime();
    MSystemEventParams key;
    key.type = E::KeyDown;
    system.PostInput(window, key);
    event.Execute(MEventProcessor::Global, MOnNotifyParams(nullptr));
    window.SleepWhileProcessingMessages(c.ms);
    EXPECT_EQ(system.GetTime() - start, 10 * c.rounds);
    // One even after three rounds: the event raised before the sleep is delivered once, not once
    // per round.
    EXPECT_EQ(counter.runs, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"w key"}));
  }
}

TEST_F(LifeCycleTest, UpdatePaintsAtOnceOnlyAnInitialisedWindow) {
  Probe window(nullptr, "w", &log);
  Make(window);
  MWindowSystemHeadless::Record* record = MWindowSystemHeadless::GetRecord(window);
  // Not shown yet and so not initialised: the call returns without painting.
  window.Update();
  EXPECT_EQ(record->PaintCount, 0);
  window.Show();
  window.Update();  // the first initialisation left the window dirty
  EXPECT_EQ(record->PaintCount, 1);
  // The previous call painted what was dirty, so there is nothing left to paint and the count
  // stays at 1.
  window.Update();
  EXPECT_EQ(record->PaintCount, 1);
}

// ---- closing ----

TEST_F(LifeCycleTest, EscapeEndsAModalRunWithCancelUnlessCloseIsRefused) {
  struct Case {
    bool confirm;
    // For {false, true} the first Escape is refused and the dialog stays open, and the second one
    // ends the run.
    std::vector<bool> answers;  // the user's answers, one per Escape
  } const cases[] = {{false, {}}, {true, {false, true}}, {true, {true}}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.answers.size());
    Probe main(nullptr, "main", &log);
    Open(main);
    Probe dialog(nullptr, "dialog", &log);
    Make(dialog);
    dialog.Flags.ConfirmClose = c.confirm;
    // The list of alerts grows over the whole test, so each case counts from where it started.
    size_t const asked = system.GetAlerts().size();
    // Without a confirmation there are no answers, but one Escape is still needed to end the run.
    size_t const presses = c.confirm ? c.answers.size() : 1;
    for (size_t i = 0; i < presses; ++i) {
      bool const refused = c.confirm && !c.answers[i];
      // Every press and answer is queued before DoModal, which blocks until the dialog closes. The
      // lambda takes refused by value because that variable is gone when the call runs.
      system.ScriptCall(
          [&, refused] {
            system.PressKey(dialog, E::KeyCodeEscape, 0);
            if (refused) {
              EXPECT_EQ(system.GetInnermostModalWindow(), &dialog);  // the run goes on
            }
          },
          "dialog");
      // Taken by the question the press asks.
      if (c.confirm) system.ScriptAnswerYesNo(c.answers[i], "Are you sure you want to close the application?");
    }
    EXPECT_EQ(dialog.DoModal(&main), MModalValue::Cancel);
    EXPECT_EQ(system.GetAlerts().size() - asked, c.confirm ? c.answers.size() : 0u);
    EXPECT_TRUE(system.GetUnexpectedAlerts().empty());
    EXPECT_EQ(system.GetPendingActionCount(), 0);
  }
}

TEST_F(LifeCycleTest, ClosingTakesTheDependentsFirstAndActivatesTheOwnerLast) {
  Notes notes;
  Probe main(nullptr, "main", &log);
  Open(main);
  // On the heap, so that the second half can delete it while its dependent lives on.
  auto* owner = new Probe(nullptr, "owner", &log);
  Open(*owner, &main);
  Probe dependent(nullptr, "dependent", &log);
  Open(dependent, owner);
  owner->OnClose.Add(&notes, &Notes::OnClose);
  dependent.OnClose.Add(&notes, &Notes::OnClose);

  log.clear();
  owner->Close();
  // Hiding the owner hides its dependents once more.
  EXPECT_EQ(log, (std::vector<std::string>{"dependent hidden", "owner activated", "dependent hidden", "owner hidden",
                                           "main activated"}));
  // The close notifications are queued, so the handlers have recorded nothing until this runs.
  // They arrive in closing order, dependent first.
  MEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(notes.closed, (std::vector<std::string>{"dependent", "owner"}));

  // Deleting a window closes its dependents before itself; they no longer have an owner.
  owner->Show();
  dependent.Show();
  log.clear();
  delete owner;
  // (The dying owner is only an MControl by the time it hides itself: its own hiding is not logged.)
  EXPECT_EQ(log, (std::vector<std::string>{"dependent hidden", "dependent hidden", "main activated"}));
  MEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(dependent.OwnerWindow, nullptr);
  EXPECT_EQ(main.DependentWindows.GetCount(), 0);

  // The last visible window to close ends the application loop.
  dependent.Show();
  system.ScriptCall([&] { dependent.Close(); });
  system.ScriptCall([&] { main.Close(); });
  // Runs the two scripted closes. The first leaves main visible, so the loop continues; after the
  // second no window is visible and it returns.
  system.DoMWindows();
  EXPECT_FALSE(windows.IsThereVisibleWindow());
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

TEST_F(LifeCycleTest, CaptionButtonHandlersMaximizeMinimizeAndClose) {
  Probe window(nullptr, "w", &log);
  Open(window);
  MOnNotifyParams params(&window);
  // One pixel from the left edge the point counts as a place to drag, reported as 0x01. The same
  // point gives 0 once the window is maximized.
  EXPECT_EQ(window.IsResizePoint({1, 40}), 0x01);
  window.OnMaximizeHandler(params);
  EXPECT_TRUE(window.IsMaximized());
  EXPECT_EQ(window.IsResizePoint({1, 40}), 0) << "a maximized window has no edges to drag";
  // The same handler toggles: a second call restores the window.
  window.OnMaximizeHandler(params);
  EXPECT_FALSE(window.IsMaximized());
  window.OnMinimizeHandler(params);
  EXPECT_TRUE(system.IsMinimized(window));
  window.UnMaximize();

  window.Flags.ConfirmClose = true;
  // The answer is scripted first because the handler asks its question before it returns. A no
  // leaves the window visible.
  system.ScriptAnswerYesNo(false);
  window.OnCloseHandler(params);
  EXPECT_TRUE(window.IsWindowVisible());
  system.ScriptAnswerYesNo(true);
  window.OnCloseHandler(params);
  EXPECT_FALSE(window.IsWindowVisible());
  EXPECT_TRUE(system.GetUnexpectedAlerts().empty());
}

// ---- caption and help ----

TEST_F(LifeCycleTest, MenusStayOnTheScreenThatHoldsTheirPoint) {
  struct Case {
    // The screen is 1440 x 900. A menu of 200 x 100 at (1300, 850) would overrun it, so it moves
    // to (1440 - 200, 900 - 100) = (1240, 800). The near edge wins over the far one: a width of
    // 2000 would give x = -560, which is raised to 0.
    MVector2DT<int> point, size, placed;
  } const cases[] = {
      {{100, 100}, {200, 100}, {100, 100}}, {{1300, 850}, {200, 100}, {1240, 800}}, {{-20, -5}, {200, 100}, {0, 0}},
      {{1439, 899}, {1, 1}, {1439, 899}},   {{10, 10}, {2000, 100}, {0, 10}},  // wider than the screen: its left edge
                                                                               // shows
  };
  for (Case const& c : cases) {
    Probe menu(nullptr, "menu", &log);
    Make(menu);
    menu.Size = c.size;
    menu.SetMenuPosition(c.point);
    EXPECT_EQ(menu.Position, c.placed) << c.point.x << "," << c.point.y;
  }
}

TEST_F(LifeCycleTest, TheHelpButtonStaysOnlyWhereThereIsHelp) {
  struct Case {
    char const* name;
    std::function<void(Probe&, Probe&)> setUp;  // the window and its one child
    bool stays;
  } const cases[] = {
      {"no help anywhere", [](Probe&, Probe&) {}, false},
      {"own help text", [](Probe& w, Probe&) { w.HelpMessage = "Help"; }, true},
      {"own help info", [](Probe& w, Probe&) { w.helpInfo = true; }, true},
      {"a child's help text", [](Probe&, Probe& c) { c.HelpMessage = "Help"; }, true},
      {"a hidden child's help text",
       [](Probe&, Probe& c) {
         c.HelpMessage = "Help";
         c.Flags.Visible = false;
       },
       false},
      {"a child help group", [](Probe&, Probe& c) { c.Flags.HelpGroup = true; }, true},
      {"a help group ignores its children",
       [](Probe& w, Probe& c) {
         w.Flags.HelpGroup = true;
         c.HelpMessage = "Help";
       },
       false},
      {"a caption button's help",
       [](Probe& w, Probe&) {
         auto* button = new MCaptionButton;
         button->HelpText = "Pin";
         w.AddUserCaptionButton(button);
       },
       true},
      {"a hidden caption button's help",
       [](Probe& w, Probe&) {
         auto* button = new MCaptionButton;
         button->HelpText = "Pin";
         button->Shown = false;
         w.AddUserCaptionButton(button);
       },
       false},
      {"the parent's help is used", [](Probe& w, Probe&) { w.Flags.UseParentHelp = true; }, true},
      {"no caption", [](Probe& w, Probe&) { w.CaptionType = MCaptionType::None; }, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Probe window(nullptr, "w", &log);
    Make(window);
    Probe child(&window, "child", &log);
    child.Size = {10, 10};
    c.setUp(window, child);
    // Bit 0x08 is the help button. It is still set after the set-up, so if it is gone after Show,
    // the initialisation removed it. The bits in 0x07 must survive in each case.
    EXPECT_TRUE(window.CaptionButtons & 0x08);
    window.Show();  // the next initialisation
    EXPECT_EQ((window.CaptionButtons & 0x08) != 0, c.stays);
    EXPECT_EQ(window.CaptionButtons & 0x07, 0x07);
  }
}

TEST_F(LifeCycleTest, HelpGoesToTheWindowManagerAndModifiersAskForDocumentation) {
  // Static, so that the handlers can use it without capturing anything. It keeps its contents
  // between runs of the test in one process, hence the clearing.
  static std::vector<std::string> asked;
  asked.clear();
  MWindows::HelpHandler = [](MHelpReason::Enum reason, MControl* c) {
    asked.push_back("help " + std::to_string(reason) + " " + S(c->ID));
  };
  MWindows::GenerateDocPDFHandler = [](MControl& c) { asked.push_back("pdf " + S(c.ID)); };
  MWindows::GenerateScreenshotHandler = [](MControl& c) { asked.push_back("screenshot " + S(c.ID)); };
  Probe window(nullptr, "w", &log);
  Open(window);
  Probe child(&window, "child", &log);
  child.HelpMessage = "Child help";

  child.DoHelp(MHelpReason::Key, &child);
  EXPECT_EQ(asked, (std::vector<std::string>{"help 0 child"}));
  MXmlItem item;
  child.GetHelpInfo(item);
  EXPECT_EQ(S(item.GetAttribute("info", "")), "Child help");
  MXmlItem none;
  window.GetHelpInfo(none);
  EXPECT_FALSE(none.HasAttribute("info"));

  struct Case {
    bool documentation;
    // Only the bits in 0x70 are compared, and they must match exactly. 0x51 & 0x70 is 0x50, which
    // makes a right click take a screenshot, while 0x70 does not. A left click asks for the PDF
    // only with 0x70 and documentation enabled; otherwise it opens help.
    unsigned char held;
    char const* left;   // what a click of the help button does
    char const* right;  // and a right click (empty: nothing)
  } const cases[] = {
      {false, 0x00, "help 1 w", ""},
      {false, 0x70, "help 1 w", ""},
      {true, 0x70, "pdf w", ""},
      {true, 0x30, "help 1 w", ""},
      {false, 0x50, "help 1 w", "screenshot w"},
      {false, 0x51, "help 1 w", "screenshot w"},  // a held mouse button does not count
  };
  MOnNotifyParams params(&window);
  for (Case const& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.held));
    MWindows::EnableDocumentation = c.documentation;
    system.SetHeldButtons(c.held);
    EXPECT_EQ(window.GetButtons(), c.held);
    asked.clear();
    window.OnControlHelpHandler(params);
    EXPECT_EQ(asked, (std::vector<std::string>{c.left}));
    asked.clear();
    window.OnControlHelpRHandler(params);
    EXPECT_EQ(asked.empty() ? std::string() : asked[0], c.right);
  }
  // Without a platform window there is no screenshot and no held button.
  MControl bare(nullptr, "bare");
  asked.clear();
  bare.OnControlHelpRHandler(params);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(bare.GetButtons(), 0);

  // The handlers and the documentation switch are static members of MWindows and would carry over
  // into later tests.
  system.SetHeldButtons(0);
  MWindows::EnableDocumentation = false;
  MWindows::HelpHandler = nullptr;
  MWindows::GenerateDocPDFHandler = nullptr;
  MWindows::GenerateScreenshotHandler = nullptr;
}

TEST_F(LifeCycleTest, ACaptionButtonClickMarksItsRecordCopiesTheSwitchAndRaisesItsEvent) {
  struct SwitchButton : MControl, MSwitchable {
    using MControl::MControl;
    bool IsSwitched() const override { return on; }
    bool on = true;
  };
  Probe window(nullptr, "w", &log);
  Open(window);
  auto* record = new MCaptionButton;
  char storage = 0;
  // The record points to storage held by the caller, and the click handler writes the button's
  // switch state there. The storage must outlive the clicks.
  record->Switch = &storage;
  window.AddUserCaptionButton(record);
  Notes notes;
  record->OnItem.Add(&notes, &Notes::OnItem);
  SwitchButton button(&window, "pin");
  // This entry is how the handler gets from the clicked control to its record. The window used as
  // a sender further down has no such entry, so that click is ignored.
  button.SystemData.Set(MCaptionButton::ControlKey, record);

  MOnNotifyParams click(&button);
  window.OnCaptionButtonClickHandler(click);
  EXPECT_EQ(record->Clicked, 1);
  EXPECT_EQ(storage, 1);
  // The event names the window as its sender, not the button. It has already been delivered when
  // the handler returns, with no run of the event processor in between.
  EXPECT_EQ(notes.itemSender, &window);
  EXPECT_EQ(notes.item, record);
  button.on = false;
  window.OnCaptionButtonClickHandler(click);
  EXPECT_EQ(storage, 0);

  // A sender that is not a caption button changes nothing.
  notes.item = nullptr;
  MOnNotifyParams other(&window);
  window.OnCaptionButtonClickHandler(other);
  EXPECT_EQ(notes.item, nullptr);
}

TEST_F(LifeCycleTest, CaptionTypeAndButtonsLayTheWindowOutAgainTheFontDoesNot) {
  Probe window(nullptr, "w", &log);
  Open(window);
  int layouts = style.initialized;
  // The set equals the current one, so no layout follows. The set 0x03 after it is a real change
  // and causes one.
  window.SetCaptionButtons(MSet<char>(static_cast<char>(window.CaptionButtons)));
  EXPECT_EQ(style.initialized, layouts);
  window.SetCaptionButtons(MSet<char>(0x03));
  EXPECT_EQ(window.CaptionButtons, 0x03);
  EXPECT_GT(style.initialized, layouts);
  layouts = style.initialized;
  window.SetCaptionType(MCaptionType::Small);
  EXPECT_EQ(window.CaptionType, MCaptionType::Small);
  EXPECT_GT(style.initialized, layouts);
  layouts = style.initialized;
  window.SetFont(MStdFont::Bold);
  EXPECT_EQ(window.Font, MStdFont::Bold);
  EXPECT_EQ(style.initialized, layouts);
}

}  // namespace
}  // namespace mcontrollifecycletest
