#include <gtest/gtest.h>

#include <vector>

#include "GuiTestSupport.h"
#include "core/MEventBase.h"
#include "gui/MCursor.h"
#include "gui/MSystemEventParams.h"
#include "gui/MWindows.h"
#include "gui/headless/MWindowSystemHeadless.h"
#include "tests/support/MTestText.h"

namespace {

using E = MSystemEventParams;

// A control that records what its own Event sees and can answer or refuse.
class Probe : public MControl {
public:
  using MControl::MControl;
  int Event(MSystemEventParams const& e) override {
    seen.push_back(e.type);
    if (e.type == E::MouseMove) moveButtons = e.buttons;
    if (e.type == E::KeyDown && e.key == handledKey) return 1;
    return MControl::Event(e);
  }
  void DoHelp(MHelpReason::Enum reason, MControl* control) override {
    ++helps;
    helpReason = reason;
    helpControl = control;
  }
  bool CanClose() override {
    ++closeQuestions;
    return agreesToClose;
  }
  int PostEvent(MSystemEventParams const& e) override {
    if (e.type == E::MouseMove) postMoveButtons = e.buttons;
    if (e.type == E::KeyDown && e.key == postHandledKey) return 1;
    return MControl::PostEvent(e);
  }
  int Count(std::uint32_t type) const {
    int n = 0;
    for (auto t : seen) n += t == type;
    return n;
  }
  std::vector<std::uint32_t> seen;
  int moveButtons = -1;
  int postMoveButtons = -1;
  int handledKey = -1;
  int postHandledKey = -1;
  int helps = 0;
  MHelpReason::Enum helpReason = MHelpReason::CaptionButton;
  MControl* helpControl = nullptr;
  int closeQuestions = 0;
  bool agreesToClose = false;
};

class Listener : public MEventTarget {
public:
  void OnClickHandler(MOnClickParams& p) {
    ++clicks;
    x = p.x;
  }
  void OnNotify(MOnNotifyParams&) { ++notes; }
  void OnShortcut(MOnKeyboardShortcutParams& p) {
    ++shortcuts;
    lastData1 = p.data1;
  }
  int clicks = 0;
  int x = 0;
  int notes = 0;
  int shortcuts = 0;
  int lastData1 = 0;
};

class EventsTest : public guitest::HeadlessFixture<> {
protected:
  EventsTest() {
    window = new Probe(nullptr, "w");
    window->Size = {300, 200};
    window->Flags.TabStop = false;
    system.CreateWindowControl(*window, "w", 0, {0, 0}, window->Size, 0);
    window->Flags.HasSystemWindow = true;
    a = Child("a", 10);
    b = Child("b", 50);
    c = Child("c", 90);
  }
  ~EventsTest() override { delete window; }

  Probe* Child(char const* id, int y) {
    auto* p = new Probe(window, id);
    p->Position = {10, y};
    p->Size = {100, 30};
    return p;
  }
  // Lays the tree out and links the focus ring, as the window's first initialisation does.
  void Ready() {
    window->ActualiseControlChain();
    window->Flags.WindowInitialized = true;
    window->InitializeAllControls();
  }
  int Send(std::uint32_t type, int x = 0, int y = 0, int key = 0, unsigned char buttons = 0) {
    MSystemEventParams e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.key = key;
    e.buttons = buttons;
    return system.SendInput(*window, e);
  }

  Probe* window;
  Probe* a;
  Probe* b;
  Probe* c;
};

// ---- clicks ----

TEST_F(EventsTest, ClicksAreQueuedAndRunAfterTheDispatcher) {
  Ready();
  Listener listener;
  a->OnClick.Add(&listener, &Listener::OnClickHandler);
  Send(E::LeftDown, 20, 20, 0, 0x01);
  EXPECT_TRUE(a->Flags.LeftHeld);
  EXPECT_EQ(window->CapturedControl, a);
  EXPECT_TRUE(a->IsFocused());
  Send(E::LeftUp, 25, 20);
  EXPECT_EQ(listener.clicks, 0);  // not yet: queued
  MEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(listener.clicks, 1);
  EXPECT_EQ(listener.x, 25);  // window coordinates
  EXPECT_FALSE(a->Flags.LeftHeld);
  EXPECT_EQ(window->CapturedControl, nullptr);
}

TEST_F(EventsTest, APressOnADisabledChildGoesToTheParent) {
  Ready();
  a->SetEnabled(0);
  Send(E::LeftDown, 20, 20, 0, 0x01);
  EXPECT_EQ(a->Count(E::LeftDown), 0);
  EXPECT_EQ(window->Count(E::LeftDown), 1);
}

TEST_F(EventsTest, ReleasesRaiseClicksOnlyForTheirOwnPressInside) {
  Ready();
  Listener listener;
  b->OnClick.Add(&listener, &Listener::OnClickHandler);
  a->OnClick.Add(&listener, &Listener::OnClickHandler);
  // Pressed on a, dragged out of it and released: the capture brings the release to a, outside
  // its rectangle, so no click; the held flag and the capture are gone.
  Send(E::LeftDown, 20, 20, 0, 0x01);
  Send(E::MouseMove, 20, 60, 0, 0x01);
  Send(E::LeftUp, 20, 60);
  MEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(listener.clicks, 0);
  EXPECT_FALSE(a->Flags.LeftHeld);
  EXPECT_EQ(window->CapturedControl, nullptr);
  EXPECT_EQ(b->Count(E::LeftUp), 0);
  // A release on b whose press b never saw raises nothing either.
  Send(E::LeftUp, 20, 60);
  MEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(listener.clicks, 0);
}

// The dispatcher calls the basic steps only for the records they act on: for every other record
// they must change nothing (held buttons, capture, focus, repaint marks, queued clicks).
TEST_F(EventsTest, TheBasicStepsLeaveMovesWheelsKeysAndNotesAlone) {
  Ready();
  Listener listener;
  for (auto* event : {&a->OnClick, &a->OnRightClick, &a->OnMiddleClick, &a->OnDoubleClick, &a->OnPress})
    event->Add(&listener, &Listener::OnClickHandler);
  a->Flags.HoverRepaint = true;
  a->Flags.ClickOnPress = true;
  a->Flags.LeftHeld = a->Flags.RightHeld = a->Flags.MiddleHeld = true;
  a->Flags.Active = true;
  a->SetCapture();
  MEventProcessor::Global.ExecuteEvents();
  MControlPaintPeer::RepaintPending(*a) = 0;
  MControlPaintPeer::DirtyPending(*window) = 0;
  MControl* const focused = window->FocusedControl;
  for (std::uint32_t type : {E::MouseMove, E::Wheel, E::KeyDown, E::KeyUp, E::Character, E::CollapseChanged, E::Hidden,
                             E::MenuClosed}) {
    SCOPED_TRACE(type);
    MSystemEventParams e;
    e.type = type;
    e.x = 20;
    e.y = 20;
    EXPECT_EQ(a->BasicEventProcessing(e), 0);
    EXPECT_EQ(a->BasicEventPostProcessing(e, 1), 1);
    EXPECT_EQ(a->BasicEventPostProcessing(e, 0), 0);
    MEventProcessor::Global.ExecuteEvents();
    EXPECT_EQ(listener.clicks, 0);
    EXPECT_TRUE(a->Flags.LeftHeld && a->Flags.RightHeld && a->Flags.MiddleHeld && a->Flags.Active);
    EXPECT_EQ(window->CapturedControl, a);
    EXPECT_EQ(window->FocusedControl, focused);
    EXPECT_EQ(MControlPaintPeer::RepaintPending(*a), 0);
    EXPECT_EQ(MControlPaintPeer::DirtyPending(*window), 0);
  }
  // A type they act on does change them: the check above can see a change.
  MSystemEventParams leave;
  leave.type = E::MouseLeave;
  a->BasicEventPostProcessing(leave, 0);
  EXPECT_FALSE(a->Flags.LeftHeld);
  EXPECT_NE(MControlPaintPeer::DirtyPending(*window), 0);
}

TEST_F(EventsTest, ClickOnPressQueuesOnPress) {
  Ready();
  Listener listener;
  a->Flags.ClickOnPress = true;
  a->OnPress.Add(&listener, &Listener::OnClickHandler);
  Send(E::RightDown, 20, 20, 0, 0x04);
  Send(E::RightUp, 20, 20);
  // The dispatcher queues the press...
  MSystemEventParams press;
  press.type = E::LeftDown;
  press.x = press.y = 20;
  press.buttons = 0x01;
  window->EventDispatcher(press);
  EXPECT_EQ(listener.clicks, 0);
  MEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(listener.clicks, 1);
  Send(E::LeftUp, 20, 20);
  // ...and the platform's road runs what a left press queued before the press is over.
  Send(E::LeftDown, 20, 20, 0, 0x01);
  EXPECT_EQ(listener.clicks, 2);
  Send(E::LeftUp, 20, 20);
}

// ---- keys and the common tail ----

TEST_F(EventsTest, HelpKeysHelpTheControlUnderTheMouse) {
  Ready();
  a->SetFocus();
  struct Case {
    int key;
    unsigned char buttons;
    bool postHandles, focusedHandles, helps;
  } const cases[] = {
      {300, 0, false, false, true}, {72, 0x10, false, false, true}, {72, 0, false, false, false},
      {300, 0, true, false, true},   // a post-event control answers in the tail: help still comes
      {300, 0, false, true, false},  // the focused control took the key: the tail never runs
  };
  for (auto const& k : cases) {
    b->helps = 0;
    window->PostEventControls.Clear();
    c->postHandledKey = k.postHandles ? k.key : -1;
    if (k.postHandles) c->SetPostEventControl();
    a->handledKey = k.focusedHandles ? k.key : -1;
    Send(E::KeyDown, 20, 60, k.key, k.buttons);  // the mouse is over b
    EXPECT_EQ(b->helps, k.helps ? 1 : 0) << k.key;
    if (k.helps) {
      EXPECT_EQ(b->helpReason, MHelpReason::Key);
      EXPECT_EQ(b->helpControl, b);
    }
  }
}

TEST_F(EventsTest, UnhandledPressesAndEscape) {
  Ready();
  // A press nobody handles is reported handled by a window that moves by its caption only...
  EXPECT_EQ(Send(E::RightDown, 200, 150, 0, 0x04), 1);
  Send(E::RightUp, 200, 150);
  // ...but a caption panel passes its presses on.
  MSystemEventParams press;
  press.type = E::RightDown;
  press.x = 20;
  press.y = 20;
  a->Flags.PassPresses = true;
  EXPECT_EQ(a->EventDispatcher(press), 0);
  a->Flags.PassPresses = false;
  EXPECT_EQ(a->EventDispatcher(press), 1);
  window->Flags.MoveByCaptionOnly = false;
  EXPECT_EQ(a->EventDispatcher(press), 0);

  Listener listener;
  window->OnClose.Add(&listener, &Listener::OnNotify);
  window->Flags.Visible = true;
  for (bool agrees : {false, true}) {
    window->agreesToClose = agrees;
    EXPECT_EQ(Send(E::KeyDown, 0, 0, 27), 1);
    MEventProcessor::Global.ExecuteEvents();
    EXPECT_EQ(listener.notes, agrees ? 1 : 0);
  }
  window->Flags.CloseOnEscape = false;
  int const asked = window->closeQuestions;
  EXPECT_EQ(Send(E::KeyDown, 0, 0, 27), 0);
  EXPECT_EQ(window->closeQuestions, asked);
}

// ---- focus ----

TEST_F(EventsTest, TabAndArrowsWalkTheRingOfFocusableControls) {
  b->Flags.TabStop = false;
  Ready();
  a->SetFocus();
  a->seen.clear();
  Send(E::KeyDown, 0, 0, 9);  // Tab: a -> c (b has no tab stop)
  EXPECT_TRUE(c->IsFocused());
  EXPECT_EQ(a->Count(E::FocusLost), 1);
  EXPECT_EQ(c->Count(E::FocusGained), 1);
  Send(E::KeyDown, 0, 0, 9, 0x40);  // Shift+Tab back to a
  EXPECT_TRUE(a->IsFocused());
  Send(E::KeyDown, 0, 0, 29);  // right arrow: next
  EXPECT_TRUE(c->IsFocused());
  Send(E::KeyDown, 0, 0, 30);  // up arrow: previous
  EXPECT_TRUE(a->IsFocused());
  // A click does not give b the focus either.
  Send(E::LeftDown, 20, 60, 0, 0x01);
  Send(E::LeftUp, 20, 60);
  EXPECT_TRUE(a->IsFocused());
  // Disabling the focused control moves the focus on.
  a->SetEnabled(0);
  EXPECT_TRUE(c->IsFocused());
  // Tab from the only focusable control sends nothing.
  c->seen.clear();
  Send(E::KeyDown, 0, 0, 9);
  EXPECT_TRUE(c->IsFocused());
  EXPECT_EQ(c->Count(E::FocusLost) + c->Count(E::FocusGained), 0);
  EXPECT_TRUE(window->IsThisOrChildFocused());
  EXPECT_FALSE(b->IsThisOrChildFocused());
}

TEST_F(EventsTest, FocusSurvivesTheDeathOfControls) {
  auto* panel = new Probe(window, "panel");
  panel->Position = {150, 10};
  panel->Size = {100, 100};
  auto* defaultButton = new Probe(panel, "default");
  defaultButton->Size = {50, 20};
  defaultButton->postHandledKey = 13;
  Ready();
  defaultButton->SetPostEventControl();

  b->SetFocus();
  delete b;  // directly
  Send(E::KeyDown, 0, 0, 9);
  EXPECT_TRUE(c->IsFocused() || a->IsFocused() || defaultButton->IsFocused());

  c->SetFocus();
  delete panel;  // holds a registered post-event control
  EXPECT_EQ(Send(E::KeyDown, 0, 0, 13), 0);

  window->DestroyControls(1);  // a survives
  window->ActualiseControlChain();
  Send(E::KeyDown, 0, 0, 9);
  Send(E::KeyDown, 0, 0, 9);
  EXPECT_TRUE(a->IsFocused());
}

// ---- capture and cursors ----

// Each control folds its own held buttons into what it and the tail see, never into the record
// its parent or the caller goes on with.
TEST_F(EventsTest, HeldButtonsFoldIntoTheControlsOwnCopy) {
  Ready();
  a->Flags.RightHeld = true;
  window->Flags.MiddleHeld = true;
  MSystemEventParams e;
  e.type = E::MouseMove;
  e.x = 20;
  e.y = 20;
  e.buttons = 0x40;
  EXPECT_EQ(window->EventDispatcher(e), 0);
  EXPECT_EQ(a->moveButtons, 0x40 | 0x04);
  EXPECT_EQ(window->moveButtons, 0x40 | 0x02);
  EXPECT_EQ(window->postMoveButtons, 0x40 | 0x02);
  EXPECT_EQ(e.buttons, 0x40);
  window->Flags.MiddleHeld = false;
  EXPECT_EQ(window->EventDispatcher(e), 0);
  EXPECT_EQ(window->moveButtons, 0x40);
  EXPECT_EQ(window->postMoveButtons, 0x40);
}

TEST_F(EventsTest, TheCaptureHoldsTrackingStill) {
  Ready();
  Send(E::MouseMove, 20, 20);
  EXPECT_TRUE(a->Flags.MouseInside);
  EXPECT_EQ(window->MouseControl, a);
  Send(E::LeftDown, 20, 20, 0, 0x01);
  b->seen.clear();
  Send(E::MouseMove, 20, 60, 0, 0x01);
  EXPECT_EQ(b->Count(E::MouseEnter) + b->Count(E::MouseLeave), 0);
  EXPECT_EQ(window->MouseControl, a);

  a->seen.clear();
  window->seen.clear();
  window->CaptureChanged();
  EXPECT_EQ(window->Count(E::MouseLeave), 1);
  EXPECT_EQ(window->CapturedControl, nullptr);
  EXPECT_EQ(window->MouseControl, nullptr);
  EXPECT_FALSE(a->Flags.MouseInside);
  EXPECT_FALSE(window->Flags.MouseInside);
}

// X11 sends no moves once the pointer has left the window, only its leave: every control the
// pointer was over is left then, and the next move enters again. A held button keeps the tracking
// still until its release (the platform tells the leave again when the button's grab ends); a
// modal window above does not, though it swallows the moves.
TEST_F(EventsTest, ThePointerLeavingTheWindowLeavesEveryControlItWasOver) {
  auto* inner = new Probe(a, "inner");
  inner->Position = {5, 5};
  inner->Size = {20, 10};
  Ready();
  std::vector<Probe*> const path = {window, a, inner};
  auto clear = [&] {
    for (Probe* p : {window, a, b, inner}) p->seen.clear();
  };
  Send(E::MouseMove, 20, 20);
  for (Probe* p : path) ASSERT_TRUE(p->Flags.MouseInside) << Text(p->ID);
  clear();
  Send(E::MouseLeave, 400, 20);
  for (Probe* p : path) {
    EXPECT_FALSE(p->Flags.MouseInside) << Text(p->ID);
    EXPECT_EQ(p->MouseControl, nullptr) << Text(p->ID);
    EXPECT_EQ(p->Count(E::MouseLeave), 1) << Text(p->ID);
  }
  Send(E::MouseLeave, 400, 20);
  for (Probe* p : path) EXPECT_EQ(p->Count(E::MouseLeave), 1) << "left twice: " << Text(p->ID);

  Send(E::MouseMove, 20, 60);
  EXPECT_TRUE(window->Flags.MouseInside);
  EXPECT_TRUE(b->Flags.MouseInside);
  EXPECT_EQ(window->MouseControl, b);
  EXPECT_GE(b->Count(E::MouseEnter), 1);

  // Pressed on b and dragged out: still b's until the release.
  Send(E::LeftDown, 20, 60, 0, 0x01);
  Send(E::MouseMove, 400, 60, 0, 0x01);
  Send(E::MouseLeave, 400, 60, 0, 0x01);
  EXPECT_TRUE(b->Flags.MouseInside);
  EXPECT_EQ(window->CapturedControl, b);
  Send(E::LeftUp, 400, 60);
  Send(E::MouseLeave, 400, 60);
  EXPECT_FALSE(b->Flags.MouseInside);
  EXPECT_FALSE(window->Flags.MouseInside);

  Send(E::MouseMove, 20, 60);
  MControl dialog(nullptr, "dialog");
  dialog.Size = MVector2DT<int>(10, 10);
  dialog.OwnerWindow = window;
  window->DependentWindows.Add(&dialog);
  dialog.Flags.Modal = true;
  Send(E::MouseLeave, 400, 60);
  EXPECT_FALSE(b->Flags.MouseInside);
  window->DependentWindows.Clear();
  dialog.OwnerWindow = nullptr;
}

TEST_F(EventsTest, CursorsByPlace) {
  window->ResizeBorder = 4;
  Ready();
  struct Case {
    MControl* control;
    MVector2DT<int> p;
    int cursor;
  } const cases[] = {
      {window, {1, 100}, MStdCursor::ArrowLR}, {window, {298, 100}, MStdCursor::ArrowLR},
      {window, {150, 1}, MStdCursor::ArrowUD}, {window, {150, 198}, MStdCursor::ArrowUD},
      {window, {1, 1}, MStdCursor::Size},      {window, {150, 150}, MStdCursor::Arrow},
      {b, {5, 5}, MStdCursor::Arrow},
  };
  for (auto const& k : cases) EXPECT_EQ(k.control->GetCursor(k.p, nullptr), k.cursor) << k.p.x << "," << k.p.y;
  a->Flags.ClickOnPress = true;
  EXPECT_EQ(a->GetCursor({5, 5}, nullptr), MStdCursor::Link);
  // A part of its parent shows the parent's cursor for the same point.
  auto* part = new Probe(window, "part");
  part->Flags.PartOfParent = true;
  part->Position = {0, 150};
  part->Size = {20, 20};
  part->TotalPosition = {0, 150};
  EXPECT_EQ(part->GetCursor({1, 5}, nullptr), MStdCursor::ArrowLR);

  // Tablet mode leaves the pointer where it is.
  MVector2DT<int> const before = a->GetLocalCursorPos();
  MControl::TabletMode = true;
  EXPECT_EQ(a->SetCursorPos({50, 5}), before);
  MControl::TabletMode = false;
  EXPECT_EQ(a->SetCursorPos({50, 5}), MVector2DT<int>(50, 5));
}

TEST_F(EventsTest, DeactivationEndsAModalRunThatClosesOnIt) {
  Ready();
  window->Flags.Modal = true;
  window->Flags.ShowModalNonBlocking = true;
  MSystemEventParams deactivation;
  deactivation.type = E::Activation;
  deactivation.flag = 0;
  EXPECT_EQ(window->EventDispatcher(deactivation), 0);
  EXPECT_EQ(window->ModalResult, 0);  // CloseOnDeactivation is off
  window->Flags.CloseOnDeactivation = true;
  window->EventDispatcher(deactivation);
  EXPECT_EQ(window->ModalResult, MModalValue::Cancel);
  EXPECT_FALSE(window->Flags.Visible);
}

TEST_F(EventsTest, ResentEventsMoveIntoTheTargetsCoordinates) {
  Ready();
  Probe other(nullptr, "other");
  other.Position = {400, 300};
  other.Size = {100, 100};
  auto* inner = new Probe(&other, "inner");
  inner->Position = {10, 10};
  inner->Size = {50, 50};
  other.Flags.WindowInitialized = true;
  other.InitializeAllControls();
  window->Position = {380, 250};
  MSystemEventParams move;
  move.type = E::Wheel;
  move.x = 40;  // window (380 + 40, 250 + 70) is other's (20, 20), inside inner
  move.y = 70;
  move.wheel = 120;
  inner->seen.clear();
  window->ResendEvent(other, move);
  EXPECT_EQ(inner->Count(E::Wheel), 1);
}

// ---- shortcuts ----

TEST_F(EventsTest, ShortcutsMatchByKeyModifiersAndPhase) {
  Listener listener;
  MOnKeyboardShortcut& shortcuts = window->OnKeyboardShortcut;
  shortcuts.Add(&listener, &Listener::OnShortcut, MKeyboardShortcut{'S', 0, 0, 0, 7, 0});
  auto press = [&](unsigned char modifiers) {
    MOnKeyboardShortcutParams p;
    p.key = 'S';
    p.modifiers = modifiers;
    return shortcuts.Matches(p);
  };
  EXPECT_TRUE(press(0));
  EXPECT_TRUE(press(0x01 | 0x04));  // held mouse buttons do not count
  EXPECT_FALSE(press(0x10));
  EXPECT_FALSE(press(0x40));

  MOnKeyboardShortcut loose;
  loose.Add(&listener, &Listener::OnShortcut, MKeyboardShortcut{'S', 0, 1, 0, 0, 0});
  MOnKeyboardShortcutParams p;
  p.key = 'S';
  p.modifiers = 0x70;
  EXPECT_TRUE(loose.Matches(p));
  p.key = 'T';
  EXPECT_FALSE(loose.Matches(p));
}

TEST_F(EventsTest, TwoMatchingShortcutsQueueOnceAndBothRun) {
  Ready();
  Listener first, second, other;
  window->OnKeyboardShortcut.Add(&first, &Listener::OnShortcut, MKeyboardShortcut{'S', 0x10, 0, 0, 1, 0});
  window->OnKeyboardShortcut.Add(&other, &Listener::OnShortcut, MKeyboardShortcut{'S', 0x40, 0, 0, 9, 0});
  window->OnKeyboardShortcut.Add(&second, &Listener::OnShortcut, MKeyboardShortcut{'S', 0x10, 1, 0, 2, 0});
  EXPECT_EQ(Send(E::KeyDown, 0, 0, 'S', 0x10), 1);
  EXPECT_EQ(MEventProcessor::Global.GetQueueCount(), 1);
  EXPECT_EQ(first.shortcuts + second.shortcuts, 0);
  MEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(first.shortcuts, 1);
  EXPECT_EQ(second.shortcuts, 1);
  EXPECT_EQ(other.shortcuts, 0);
  EXPECT_EQ(first.lastData1, 1);
  EXPECT_EQ(second.lastData1, 2);
  // The release is swallowed and runs nothing.
  EXPECT_EQ(Send(E::KeyUp, 0, 0, 'S', 0x10), 1);
  MEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(first.shortcuts, 1);
  // The other way to a queued press delivers it the same way.
  MOnKeyboardShortcutParams p;
  p.key = 'S';
  p.modifiers = 0x10 | 0x01;
  EXPECT_TRUE(window->OnKeyboardShortcut.Execute(MEventProcessor::Global, p));
  window->OnKeyboardShortcut.ExecutePendingEvent();
  EXPECT_EQ(first.shortcuts, 2);
  EXPECT_EQ(second.shortcuts, 2);
  EXPECT_EQ(other.shortcuts, 0);
  MEventProcessor::Global.ExecuteEvents();  // the queue entry finds nothing pending
  EXPECT_EQ(first.shortcuts, 2);
}

TEST_F(EventsTest, PreEventShortcutsComeBeforeTheFocusedControl) {
  Ready();
  a->SetFocus();
  a->handledKey = 'K';
  Listener listener;
  window->OnKeyboardShortcut.Add(&listener, &Listener::OnShortcut, MKeyboardShortcut{'K', 0, 0, 1, 0, 0});
  a->seen.clear();
  EXPECT_EQ(Send(E::KeyDown, 0, 0, 'K'), 1);
  EXPECT_EQ(a->Count(E::KeyDown), 0);
  MEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(listener.shortcuts, 1);
  // Without the phase-1 handler the focused control sees the key.
  window->OnKeyboardShortcut.Delete(&listener);
  EXPECT_EQ(Send(E::KeyDown, 0, 0, 'K'), 1);
  EXPECT_EQ(a->Count(E::KeyDown), 1);
}

// A dialog whose Escape shortcut deletes the dialog, and so the event it runs in.
class SelfDeleting : public MControl {
public:
  using MControl::MControl;
  void OnEscape(MOnKeyboardShortcutParams&) {
    ++*calls;
    delete this;
  }
  int* calls = nullptr;
};

TEST_F(EventsTest, AShortcutMayDeleteItsOwnWindow) {
  int calls = 0;
  auto* dialog = new SelfDeleting(nullptr, "dialog");
  dialog->calls = &calls;
  dialog->OnKeyboardShortcut.Add(dialog, &SelfDeleting::OnEscape, MKeyboardShortcut{27, 0, 0, 0, 0, 0});
  dialog->OnKeyboardShortcut.Add(dialog, &SelfDeleting::OnEscape, MKeyboardShortcut{27, 0, 0, 0, 0, 0});
  dialog->Flags.CloseOnEscape = false;
  MSystemEventParams escape;
  escape.type = E::KeyDown;
  escape.key = 27;
  EXPECT_EQ(dialog->EventDispatcher(escape), 1);
  MEventProcessor::Global.ExecuteEvents();  // the first handler deletes the dialog; the walk stops
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(MEventProcessor::Global.GetQueueCount(), 0);
}

}  // namespace

// ---- the cursor a move chooses ----

// Hands out one cursor per standard number and counts how often it is asked.
class CountingCursorStyle : public guitest::TestStyle {
public:
  MCursor* GetCursor(MStdCursor::Enum number, MControl*, MControlState::Set) override {
    ++asked;
    return &cursors[number];
  }
  MCursor cursors[MStdCursor::Hollow + 1];
  int asked = 0;
};

// A control whose cursor follows the place in it: a text beam on its left half.
class HalfBeam : public MControl {
public:
  HalfBeam(MControl* parent, MString const& id) : MControl(parent, id) { Flags.CursorByPlace = true; }
  int GetCursor(MVector2DT<int> const& p, MCursor**) override {
    return p.x < Size.x / 2 ? MStdCursor::IBeam : MStdCursor::Arrow;
  }
};

class CursorChoiceTest : public guitest::HeadlessFixture<CountingCursorStyle> {
protected:
  CursorChoiceTest() {
    window = new MControl(nullptr, "w");
    window->Size = {300, 200};
    window->ResizeBorder = 4;
    system.CreateWindowControl(*window, "w", 0, {0, 0}, window->Size, 0);
    window->Flags.HasSystemWindow = true;
    window->Flags.Active = true;
    plain = Child(new MControl(window, "plain"), 10);
    link = Child(new MControl(window, "link"), 50);
    link->Flags.ClickOnPress = true;
    beam = Child(new HalfBeam(window, "beam"), 90);
    window->ActualiseControlChain();
    window->Flags.WindowInitialized = true;
    window->InitializeAllControls();
  }
  ~CursorChoiceTest() override { delete window; }

  static MControl* Child(MControl* c, int y) {
    c->Position = {10, y};
    c->Size = {100, 30};
    return c;
  }
  void Move(int x, int y) {
    MSystemEventParams e;
    e.type = MSystemEventParams::MouseMove;
    e.x = x;
    e.y = y;
    system.SendInput(*window, e);
  }
  int Shown() { return MWindowSystemHeadless::GetRecord(*window)->CursorNumber; }

  MControl* window;
  MControl* plain;
  MControl* link;
  MControl* beam;
};

TEST_F(CursorChoiceTest, AMoveChoosesAgainOnlyWhereTheCursorCanChange) {
  struct Step {
    MVector2DT<int> p;
    int cursor;
    bool asked;  // the style was asked for a cursor again
  } const steps[] = {
      {{20, 20}, MStdCursor::Arrow, true},     // onto a control
      {{21, 22}, MStdCursor::Arrow, false},    // within it
      {{20, 60}, MStdCursor::Link, true},      // another control
      {{90, 65}, MStdCursor::Link, false},     //
      {{150, 150}, MStdCursor::Arrow, true},   // the window itself
      {{160, 120}, MStdCursor::Arrow, false},  //
      {{298, 120}, MStdCursor::ArrowLR, true}, // its right border
      {{297, 121}, MStdCursor::ArrowLR, false},
      {{297, 198}, MStdCursor::Size, true},    // its corner
      {{150, 150}, MStdCursor::Arrow, true},   // back inside
      {{20, 100}, MStdCursor::IBeam, true},    // a control whose cursor follows the place:
      {{21, 100}, MStdCursor::IBeam, true},    // asked at every move
      {{80, 100}, MStdCursor::Arrow, true},
      {{20, 20}, MStdCursor::Arrow, true},
  };
  for (Step const& s : steps) {
    int const before = style.asked;
    Move(s.p.x, s.p.y);
    EXPECT_EQ(Shown(), s.cursor) << s.p.x << "," << s.p.y;
    EXPECT_EQ(style.asked > before, s.asked) << s.p.x << "," << s.p.y;
  }
}

// Moves over the window itself, across every part of its resize border one pixel at a time, there
// and back: wherever the kept choice is taken, the shown cursor is the one the window answers there.
TEST_F(CursorChoiceTest, AMoveAcrossTheBorderShowsTheWindowsCursorAtEveryPixel) {
  struct Path {
    char const* what;
    MVector2DT<int> from, step;
    int count;
  } const paths[] = {
      {"across the window at mid-height", {0, 150}, {1, 0}, 300},
      {"down the window", {150, 0}, {0, 1}, 200},
      {"diagonally into the corner", {250, 150}, {1, 1}, 50},
      {"along the corner's bottom edge", {240, 198}, {1, 0}, 60},
      {"along the corner's right edge", {297, 140}, {0, 1}, 60},
  };
  for (Path const& path : paths) {
    SCOPED_TRACE(path.what);
    for (int back = 0; back < 2; ++back) {
      for (int i = 0; i < path.count; ++i) {
        int const k = back ? path.count - 1 - i : i;
        MVector2DT<int> const p(path.from.x + k * path.step.x, path.from.y + k * path.step.y);
        Move(p.x, p.y);
        ASSERT_EQ(Shown(), window->GetCursor(p, nullptr)) << p.x << "," << p.y;
      }
    }
  }
}

TEST_F(CursorChoiceTest, WhatChangesTheCursorWithoutAMoveToAnotherControlChoosesAgain) {
  Move(20, 20);
  ASSERT_EQ(Shown(), MStdCursor::Arrow);
  // The window manager's cursor mode.
  windows.CursorMode = MStdCursor::Wait;
  Move(21, 20);
  EXPECT_EQ(Shown(), MStdCursor::Wait);
  windows.CursorMode = -1;
  Move(22, 20);
  EXPECT_EQ(Shown(), MStdCursor::Arrow);
  // What the resize border's answer reads besides the place: the border's width and the flags.
  Move(280, 100);
  ASSERT_EQ(Shown(), MStdCursor::Arrow);
  window->ResizeBorder = 20;
  Move(282, 100);
  EXPECT_EQ(Shown(), MStdCursor::ArrowLR);
  window->Flags.ResizableX = false;
  Move(283, 100);
  EXPECT_EQ(Shown(), MStdCursor::Arrow);
  window->Flags.ResizableX = true;
  window->ResizeBorder = 4;
  Move(22, 20);
  // A key may change the held modifiers: asked again over a control whose cursor follows them,
  // kept over any other.
  int before = style.asked;
  system.PressKey(*window, 'A', 0);
  EXPECT_EQ(style.asked, before);
  Move(20, 100);
  before = style.asked;
  system.PressKey(*window, 'A', 0);
  EXPECT_GT(style.asked, before);
  Move(22, 20);
  // A style change has the platform show the arrow (here: another cursor): the next move sets the
  // control's cursor back.
  windows.AddWindow(*window);
  system.SetMouseCursor(*window, style.cursors[MStdCursor::Cross], MStdCursor::Cross);
  windows.PrepareChangeStyle(nullptr);
  Move(23, 20);
  EXPECT_EQ(Shown(), MStdCursor::Arrow);
  // The control under the pointer goes and another one takes its place (and maybe its address).
  delete plain;
  auto* replaced = Child(new MControl(window, "replaced"), 10);
  replaced->Flags.ClickOnPress = true;
  window->ActualiseControlChain();
  window->InitializeAllControls();
  Move(24, 20);
  EXPECT_EQ(Shown(), MStdCursor::Link);
}
