/*
 * Plays the window system in memory: windows are records with a bitmap, time is a counter, and
 * input comes from a script. A modal loop calls WaitForEvents, which runs the front action of the
 * script when it fits the innermost window, and otherwise moves the clock on. Input goes through
 * SendInput or the key dispatcher into the control core. Message boxes and questions arrive
 * through global hooks held from construction to destruction; one that the script did not expect
 * is noted and makes the next wait throw.
 */
#include "gui/headless/MWindowSystemHeadless.h"

#include <algorithm>

#include "core/MAssert.h"
#include "core/MError.h"
#include "core/MLocale.h"
#include "gui/MBitmapReserve.h"
#include "gui/MControl.h"
#include "gui/MInputGate.h"
#include "gui/MKeyInput.h"
#include "gui/MMouseInput.h"
#include "gui/MTimer.h"
#include "gui/MWindows.h"

// The message box and question hooks are plain functions without an object, so they find the
// instance through this pointer.
MWindowSystemHeadless* MWindowSystemHeadless::current_ = nullptr;

namespace {

// Depth first, with the root itself included. If an ID occurs twice, the first one met in child
// order wins.
MControl* FindControl(MControl& root, MString const& id) {
  if (MLocale::CompareStrings(root.ID, id) == 0) return &root;
  for (int i = 0; i < root.Children.GetCount(); ++i) {
    if (MControl* found = FindControl(*root.Children[i], id)) return found;
  }
  return nullptr;
}

}  // namespace

MWindowSystemHeadless::MWindowSystemHeadless() {
  M_ASSERT(current_ == nullptr, "one headless window system at a time");
  current_ = this;
  // The clock and each hook are saved before they are replaced, so the destructor can put back
  // exactly what was there.
  previousClock_ = MClock::GetSource();
  MClock::SetSource(&clock_);
  previousMessageBox_ = MShowMessageBoxFunction;
  MShowMessageBoxFunction = RecordMessageBox;
  previousTitledMessageBox_ = MShowTitledMessageBoxFunction;
  MShowTitledMessageBoxFunction = RecordTitledMessageBox;
  previousYesNo_ = MShowYesNoFunction;
  MShowYesNoFunction = AnswerQuestion;
}

MWindowSystemHeadless::~MWindowSystemHeadless() {
  MShowYesNoFunction = previousYesNo_;
  MShowMessageBoxFunction = previousMessageBox_;
  MShowTitledMessageBoxFunction = previousTitledMessageBox_;
  MClock::SetSource(previousClock_);
  current_ = nullptr;
}

// ---- records and windows ----

MWindowSystemHeadless::Record* MWindowSystemHeadless::GetRecord(MControl& control) {
  // Null for a control without a window record, which is why the callers test the result before
  // using it.
  return static_cast<Record*>(control.SystemData.GetObject(MControl::WindowRecordKey));
}

int MWindowSystemHeadless::GetCapabilities() const { return EnterOnMoveOnly | LiveResize; }

MWindowSystem::Info MWindowSystemHeadless::GetInfo() const {
  Info info;
  info.Name = "Headless window system";
  return info;
}

void MWindowSystemHeadless::Initialize(MWindows& windows) {
  // Makes the calling thread the GUI thread; DoModal asserts that it runs on the same one.
  BindGuiThread();
  windows_ = &windows;
  generateMouse_ = true;
  generateKeyboard_ = true;
}

MRectT<int> MWindowSystemHeadless::GetScreenRect(MVector2DT<int> const*) { return workArea_; }

void MWindowSystemHeadless::SetGenerateEvents(char mouse, char keyboard) {
  // Only the lowest bit counts, so 1 switches a kind of event on while 0 and 2 switch it off.
  generateMouse_ = (mouse & 1) != 0;
  generateKeyboard_ = (keyboard & 1) != 0;
}

void MWindowSystemHeadless::CreateWindowControl(MControl& control, MString const& caption, char,
                                                MVector2DT<int> const& position, MVector2DT<int> const& size,
                                                char child) {
  auto* record = new Record;
  // SystemData owns the record from here; removing the key in DestroyWindowControl ends it, and
  // pointers to it must not be kept beyond that.
  control.SystemData.SetOwned(MControl::WindowRecordKey, record);
  // An embedded child gets a view but no window of its own: GetSystemHandle answers null for it,
  // and GetPositionAndSize reports a rectangle that starts at 0,0. The record's own address serves
  // as the handle.
  record->HasWindow = child == 0;
  record->View = record;
  record->Caption = caption;
  record->Position = position;
  record->Size = size;
  MBitmapReserve::Create(record->Bitmap, size);
  control.Flags.Active = true;
  record->WindowControl = &control;
}

void MWindowSystemHeadless::DestroyWindowControl(MControl& control) {
  // Queued input holds the bare address of its window, so it has to leave the queue here, or the
  // next flush would send to a destroyed control.
  std::erase_if(pendingInput_, [&](PendingInput const& p) { return p.window == &control; });
  control.SystemData.Remove(MControl::WindowRecordKey);
  if (active_ == &control) active_ = nullptr;
}

void MWindowSystemHeadless::InitializeWindowControl(MControl&) {}
void MWindowSystemHeadless::PrepareChangeStyle(MControl&) {}
void MWindowSystemHeadless::SetParent(MControl&, MControl*, char) {}

void MWindowSystemHeadless::SetSystemParent(MControl& control, void* parent, void*) {
  if (Record* record = GetRecord(control)) record->HostParent = parent;
}

void* MWindowSystemHeadless::GetSystemHandle(MControl& control) {
  Record* record = GetRecord(control);
  return record && record->HasWindow ? record : nullptr;
}

void* MWindowSystemHeadless::GetSystemViewHandle(MControl& control) {
  Record* record = GetRecord(control);
  return record ? record->View : nullptr;
}

bool MWindowSystemHeadless::IsVisible(MControl& control) {
  Record* record = GetRecord(control);
  return record && record->Visible;
}

void MWindowSystemHeadless::SetCaption(MControl& control) {
  if (Record* record = GetRecord(control)) record->Caption = control.Caption;
}

void MWindowSystemHeadless::SetPosition(MControl& control, MVector2DT<int> const& position) {
  Record* record = GetRecord(control);
  if (record && record->HasWindow) record->Position = position;
  // The control's own position follows even when there is no record or the record is an embedded
  // child's; only a real window moves its record as well.
  control.Position = position;
}

void MWindowSystemHeadless::SetPositionAndSize(MControl& control, MRectT<int> const& rect) {
  Record* record = GetRecord(control);
  if (!record) return;
  record->Position = MVector2DT<int>(rect.left, rect.top);
  // Right and bottom are inclusive, hence the 1: a rectangle from 10 to 109 is 100 wide. The
  // bitmap is fitted to the new size at once.
  record->Size = MVector2DT<int>(rect.right - rect.left + 1, rect.bottom - rect.top + 1);
  MBitmapReserve::Create(record->Bitmap, record->Size);
}

void MWindowSystemHeadless::SetShape(MControl&, MAlphaMask&) {}

MRectT<int> MWindowSystemHeadless::GetPositionAndSize(MControl& control) {
  Record* record = GetRecord(control);
  // With inclusive edges, -1 gives a width and height of zero, so a control without a record
  // reports an empty rectangle.
  if (!record) return MRectT<int>(0, 0, -1, -1);
  if (!record->HasWindow) return MRectT<int>(0, 0, record->Size.x - 1, record->Size.y - 1);
  return MRectT<int>(record->Position.x, record->Position.y, record->Position.x + record->Size.x - 1,
                     record->Position.y + record->Size.y - 1);
}

// Maximizing, minimizing and activation belong to the window states, which come later.
void MWindowSystemHeadless::Maximize(MControl& control) {
  Record* record = GetRecord(control);
  if (record && record->HasWindow)
    record->MWindowStates::Maximize(control, [&] { return GetPositionAndSize(control); });
}

void MWindowSystemHeadless::UnMaximize(MControl& control) {
  Record* record = GetRecord(control);
  if (!record || !record->HasWindow) return;
  if (IsMinimized(control)) {
    // Coming back from the task bar forgets the maximized state without restoring a placement.
    record->Minimized = false;
    record->IsMaximized = false;
    return;
  }
  record->MWindowStates::UnMaximize(control);
}

void MWindowSystemHeadless::Minimize(MControl& control) {
  Record* record = GetRecord(control);
  // Visible and IsMaximized keep their values; a minimized window still counts as visible here.
  if (record && record->HasWindow) record->Minimized = true;
}

bool MWindowSystemHeadless::IsMaximized(MControl& control) {
  Record* record = GetRecord(control);
  return record && record->IsMaximized;
}

bool MWindowSystemHeadless::IsMinimized(MControl& control) {
  Record* record = GetRecord(control);
  return record && record->HasWindow && record->Minimized;
}

void MWindowSystemHeadless::Show(MControl& control) {
  if (Record* record = GetRecord(control)) record->Visible = true;
}

void MWindowSystemHeadless::Hide(MControl& control) {
  if (Record* record = GetRecord(control)) record->Visible = false;
  // A hidden window is active no more; no window is active until the next Activate.
  if (active_ == &control) active_ = nullptr;
}

void MWindowSystemHeadless::Activate(MControl& control) {
  MControl* previous = active_;
  // Set before any event goes out, so handlers asking for the active window already get the new
  // one. The old window is told first, then the new one. Activating the window that is already
  // active skips the first part but still sends the activation, naming the window itself as the
  // other.
  active_ = &control;
  MSystemEventParams record;
  record.type = MSystemEventParams::Activation;
  if (previous && previous != &control) {
    record.flag = 0;
    record.otherWindow = &control;
    previous->EventDispatcher(record);
    // The deactivated window may have activated another one meanwhile (a menu's parent).
    if (active_ != &control) return;
  }
  record.flag = 1;
  record.otherWindow = previous;
  control.EventDispatcher(record);
}
MControl* MWindowSystemHeadless::GetActiveWindow() { return active_; }

void MWindowSystemHeadless::DrawResizeRect(MControl&, int, int, int, int, char) {}
void MWindowSystemHeadless::PaintWindow(MControl& control, MRectT<int> rect) {
  Record* record = GetRecord(control);
  if (!record) return;
  record->PaintBitmap(control, rect);
  // The last painted rectangle and the number of paints are kept in the record, where they can be
  // looked up after the painting.
  record->Presented = rect;
  ++record->PaintCount;
}

void MWindowSystemHeadless::SetMouseCapture(MControl&, char) {}

void MWindowSystemHeadless::SetMouseCursor(MControl& control, MCursor& cursor, MStdCursor::Enum standard) {
  Record* record = GetRecord(control);
  if (!record) return;
  record->Cursor = &cursor;
  record->CursorNumber = standard;
}

void MWindowSystemHeadless::GetMouseCursorPos(MVector2DT<int>& position) { position = pointer_; }

void MWindowSystemHeadless::GetWindowMouseCursorPos(MControl& control, MVector2DT<int>& position) {
  Record* record = GetRecord(control);
  MVector2DT<int> const origin = record ? record->Position : MVector2DT<int>();
  // From screen to window coordinates: with the pointer at 150,80 and the window at 100,50 the
  // answer is 50,30. Without a record the screen position is returned, subject to the limit below.
  position = MVector2DT<int>(pointer_.x - origin.x, pointer_.y - origin.y);
  // Far outside the window the figures mean nothing, as on the display.
  if (position.x < -10000 || position.x > 10000) position = MVector2DT<int>();
}

bool MWindowSystemHeadless::SetWindowMouseCursorPos(MControl& control, MVector2DT<int> position) {
  Record* record = GetRecord(control);
  MVector2DT<int> const origin = record ? record->Position : MVector2DT<int>();
  // The reverse of GetWindowMouseCursorPos: 50,30 in a window at 100,50 puts the pointer at
  // 150,80. No mouse event is sent.
  pointer_ = MVector2DT<int>(origin.x + position.x, origin.y + position.y);
  return true;
}

void MWindowSystemHeadless::ProcessMouseEnterLeave(MControl&, char) {}

unsigned char MWindowSystemHeadless::GetButtons() { return heldButtons_; }

// ---- loops and time ----

int MWindowSystemHeadless::FlushMessages(MControl&) { return FlushPendingEvents(); }

int MWindowSystemHeadless::FlushPendingEvents() {
  int count = 0;
  while (!pendingInput_.empty()) {
    // Copied and taken off the queue before it is sent, because a handler may post more input or
    // destroy windows, and both change the queue. Input posted meanwhile is still handled in this
    // loop.
    PendingInput const pending = pendingInput_.front();
    pendingInput_.pop_front();
    SendInput(*pending.window, pending.record);
    ++count;
  }
  // Painting follows the input, so a window is repainted once for everything the input changed.
  // The result counts both: two inputs and one repainted window give 3. The list's count is read
  // anew each round, since an update may change it.
  if (windows_) {
    for (int i = 0; i < windows_->Windows.GetCount(); ++i) {
      MControl& window = *windows_->Windows[i];
      Record* record = GetRecord(window);
      if (!record || !record->PaintRequested) continue;
      Update(window);
      ++count;
    }
  }
  return count;
}

void MWindowSystemHeadless::PostInput(MControl& window, MSystemEventParams record) {
  // Only queued; FlushPendingEvents delivers it in the order of posting.
  pendingInput_.push_back(PendingInput{&window, record});
}

void MWindowSystemHeadless::DoModal(MControl& control) {
  // The real window systems crash on a second thread's loop; the tests run here.
  M_ASSERT(IsGuiThread(), "a modal loop runs off the thread that initialised the window system");
  ++modalLoops_;
  MWindowSystemCore::DoModal(control);
}

void MWindowSystemHeadless::AdvanceTime(int ms) {
  // The clock stops at every due timer on the way instead of jumping to the end, so handlers see
  // the time they were due. From 100, advancing by 60 with a timer due at 125 and again at 150
  // fires at those two times and ends at 160. A negative amount counts as 0 but still fires what
  // is already due.
  long long const target = now_ + (ms < 0 ? 0 : ms);
  for (;;) {
    long long const next = MTimerList::Global.GetNextDueTime();
    if (next < 0 || next > target) break;
    // An overdue timer fires at the present time; the clock does not go back to meet it.
    if (next > now_) now_ = next;
    MTimerList::Global.FireDue(now_);
  }
  now_ = target;
}

void MWindowSystemHeadless::WaitForEvents(int timeoutMs, bool const& ended) {
  Loop& loop = *GetInnermostLoop();
  // Comes before the script, so an unexpected box stops the loop before another action can hide
  // its cause. The count is noted before the throw, so an outer loop that goes on waiting does not
  // fail again for the same box.
  if (unexpectedAlerts_.size() > reportedUnexpected_) {
    reportedUnexpected_ = unexpectedAlerts_.size();
    FailLoop(MString("a message box the script did not expect: ") << unexpectedAlerts_.back());
  }
  if (!script_.empty() && CanRun(script_.front())) {
    // Moved out and removed before it runs, because the action may open a nested modal loop that
    // reads the script itself and must find the following action in front.
    Action action = std::move(script_.front());
    script_.pop_front();
    // The idle time starts anew with each action, so TimeLimitMs bounds the wait between two
    // actions and not the whole script.
    loop.idleSince = MClock::Now();
    Run(action);
    return;
  }
  // Checked after the script, so an action that fits still runs in a loop that is already ending,
  // while an ended loop never fails for lack of actions.
  if (ended) return;
  // A negative timeout means that no timer is running. With no action to run either, nothing could
  // ever wake this loop, so it fails at once instead of hanging.
  if (timeoutMs < 0) FailLoop("no timer runs and the script has nothing for this loop");
  if (MClock::GetSource() != &clock_) {
    // On the real clock (a benchmark's machine) the loop waits in real time, as a platform's does.
    if (MClock::Now() + timeoutMs - loop.idleSince > TimeLimitMs) FailLoop("the script has nothing more for this loop");
    MClock::Sleep(timeoutMs);
    return;
  }
  // Counted in simulated time: the loop fails when this wait would take it past TimeLimitMs since
  // its last action.
  if (now_ + timeoutMs - loop.idleSince > TimeLimitMs) FailLoop("the script has nothing more for this loop");
  now_ += timeoutMs;
  pace_.Keep(now_);
}

void MWindowSystemHeadless::FailLoop(MString const& reason) {
  MControl* window = GetInnermostModalWindow();
  // MThrow does not return, so the line below always has a window to name. The callers rely on
  // this too and go on without a return after FailLoop.
  if (!window) MThrow(0, "Scripted application loop stopped: {0}.", reason);
  MThrow(0, "Scripted modal loop of window \"{0}\" stopped: {1}.", window->ID, reason);
}

// Asked only about the front action: one that does not fit yet holds back everything behind it,
// which keeps the script in order.
bool MWindowSystemHeadless::CanRun(Action const& action) const {
  if (action.kind == Action::AnswerAlert || action.kind == Action::AnswerQuestion)
    return false;  // taken by the recorders
  MControl* window = GetInnermostModalWindow();
  // A condition needs a modal window to be tested on, so in the application loop such an action
  // waits.
  if (action.when && !(window && action.when(*window))) return false;
  // Without a window name the action fits any loop, the application loop included; with a name it
  // fits only while that window is the innermost modal one.
  if (action.window.IsEmpty()) return true;
  return window && MLocale::CompareStrings(window->ID, action.window) == 0;
}

void MWindowSystemHeadless::Run(Action& action) {
  MControl* window = GetInnermostModalWindow();
  // Clicks and typing are sent to the innermost modal window; the other kinds can also run in the
  // application loop.
  if (!window && (action.kind == Action::Click || action.kind == Action::TypeText))
    FailLoop("the application loop has no window to give input to");
  switch (action.kind) {
    case Action::Click:
      ClickControl(*window, action.control);
      break;
    case Action::EndInnermost:
      // Without a modal window the innermost loop is the application's, which is ended as a whole;
      // the action's value is then not used.
      if (window)
        EndModal(*window, static_cast<MModalValue::Enum>(action.value));
      else
        EndMWindows();
      break;
    case Action::TypeText:
      TypeText(*window, action.text);
      break;
    case Action::AdvanceClock:
      AdvanceTime(action.value);
      break;
    case Action::Callback:
      if (action.callback) action.callback();
      break;
    case Action::AnswerAlert:
    case Action::AnswerQuestion:
      break;
  }
}

// Nothing is clicked yet: the action waits until a loop reaches it, and the control is looked up
// only then. It may therefore name a window that does not exist at the time of scripting.
void MWindowSystemHeadless::ScriptClick(MString const& window, MString const& control) {
  Action a;
  a.kind = Action::Click;
  a.window = window;
  a.control = control;
  AddAction(std::move(a));
}

void MWindowSystemHeadless::ScriptEndModal(MModalValue::Enum value, MString const& window) {
  Action a;
  a.kind = Action::EndInnermost;
  a.window = window;
  a.value = value;
  AddAction(std::move(a));
}

// An empty text accepts any message; otherwise the message must match it, or it is recorded as
// unexpected and the action stays in the script.
void MWindowSystemHeadless::ScriptAnswerAlert(MString const& expectedText) {
  Action a;
  a.kind = Action::AnswerAlert;
  a.text = expectedText;
  AddAction(std::move(a));
}

void MWindowSystemHeadless::ScriptAnswerYesNo(bool yes, MString const& expectedText) {
  Action a;
  a.kind = Action::AnswerQuestion;
  a.text = expectedText;
  // The answer travels in the general value field, where AnswerQuestion reads anything but 0 as
  // "yes".
  a.value = yes ? 1 : 0;
  AddAction(std::move(a));
}

void MWindowSystemHeadless::ScriptTypeText(MString const& text, MString const& window) {
  Action a;
  a.kind = Action::TypeText;
  a.window = window;
  a.text = text;
  AddAction(std::move(a));
}

void MWindowSystemHeadless::ScriptAdvanceClock(int ms) {
  Action a;
  a.kind = Action::AdvanceClock;
  a.value = ms;
  AddAction(std::move(a));
}

void MWindowSystemHeadless::ScriptCall(std::function<void()> callback, MString const& window) {
  Action a;
  a.kind = Action::Callback;
  a.window = window;
  a.callback = std::move(callback);
  AddAction(std::move(a));
}

// Recorded with an empty title, so the lists of texts and titles stay equally long and one index
// fits both.
void MWindowSystemHeadless::RecordMessageBox(MString const& text) { RecordTitledMessageBox(MString(), text); }

void MWindowSystemHeadless::RecordTitledMessageBox(MString const& title, MString const& text) {
  MWindowSystemHeadless* self = current_;
  if (!self) return;
  self->alerts_.push_back(text);
  self->alertTitles_.push_back(title);
  // Only the front action can answer. In a script of a click and then an answer, the click has
  // already been removed when its handler shows the box, so the answer is in front and is used up.
  // A box shown before the click ran would find the click there and count as unexpected.
  if (!self->script_.empty() && self->script_.front().kind == Action::AnswerAlert) {
    Action const& answer = self->script_.front();
    if (answer.text.IsEmpty() || MLocale::CompareStrings(answer.text, text) == 0) {
      self->script_.pop_front();
      return;
    }
  }
  // Nothing is thrown from inside the box call; the next WaitForEvents finds the longer list and
  // stops the loop.
  self->unexpectedAlerts_.push_back(text);
}

bool MWindowSystemHeadless::AnswerQuestion(MString const& question, MControl*, char, MString const& title) {
  MWindowSystemHeadless* self = current_;
  if (!self) return false;
  self->alerts_.push_back(question);
  self->alertTitles_.push_back(title);
  if (!self->script_.empty() && self->script_.front().kind == Action::AnswerQuestion) {
    // A copy, unlike in RecordTitledMessageBox: the value is still read after pop_front has
    // destroyed the action in the script.
    Action const answer = self->script_.front();
    if (answer.text.IsEmpty() || MLocale::CompareStrings(answer.text, question) == 0) {
      self->script_.pop_front();
      return answer.value != 0;
    }
  }
  // Unexpected: the running loop fails with it; "no" changes the least meanwhile.
  self->unexpectedAlerts_.push_back(question);
  return false;
}

// ---- synthetic input ----

int MWindowSystemHeadless::SendInput(MControl& window, MSystemEventParams record) {
  using E = MSystemEventParams;
  // The comparisons here and below depend on the order of the event types: presses, releases and
  // double clicks form consecutive ranges, with Wheel after them and MouseLeave further on.
  if (record.type <= E::MouseLeave) {
    // The pointer goes where the input puts it, as the display's events place it.
    Record* r = GetRecord(window);
    MVector2DT<int> const origin = r ? r->Position : MVector2DT<int>();
    pointer_ = MVector2DT<int>(origin.x + record.x, origin.y + record.y);
  }
  if (record.type <= E::Wheel || record.type == E::MouseLeave) {
    // Mouse input takes the program's road: the record is read back as the platform's event.
    MMouseInput input;
    input.x = record.x;
    input.y = record.y;
    input.buttons = record.buttons;
    input.wheel = record.wheel;
    if (record.type <= E::MiddleDown) {
      input.kind = MMouseInput::Press;
      // The distance from the first type of the range gives the button number, so the left button
      // is 0; releases and double clicks are counted in the same way.
      input.button = static_cast<int>(record.type - E::LeftDown);
    } else if (record.type <= E::MiddleUp) {
      input.kind = MMouseInput::Release;
      input.button = static_cast<int>(record.type - E::LeftUp);
    } else if (record.type <= E::MiddleDoubleClick) {
      input.kind = MMouseInput::Press;
      input.button = static_cast<int>(record.type - E::LeftDoubleClick);
      input.doubleClick = true;
    } else if (record.type == E::MouseLeave) {
      input.kind = MMouseInput::Leave;
    } else {
      input.kind = record.type == E::Wheel ? MMouseInput::Wheel : MMouseInput::Move;
    }
    return MDispatchMouseInput(window, input);
  }
  bool const isKey = record.type >= E::KeyDown && record.type <= E::Character;
  // Keys pass the input gate first, as mouse input does in its dispatcher. A key the gate refuses
  // reaches no control and gives 0.
  if (isKey && !MGateKeyInput(window)) return 0;
  return window.EventDispatcher(record);
}

void MWindowSystemHeadless::ClickControl(MControl& window, MString const& controlId) {
  MControl* control = FindControl(window, controlId);
  if (!control) MThrow(0, "There is no control \"{0}\" in window \"{1}\".", controlId, window.ID);
  MSystemEventParams record;
  // The centre of the control in window coordinates, halves cut off: at 40 with a width of 25 the
  // click lands at 52. It is worked out once, so the release goes to the same point even if the
  // press moves the control.
  record.x = control->TotalPosition.x + control->Size.x / 2;
  record.y = control->TotalPosition.y + control->Size.y / 2;
  record.type = MSystemEventParams::LeftDown;
  record.buttons = MSystemEventParams::LeftButton;
  SendInput(window, record);
  record.type = MSystemEventParams::LeftUp;
  // The held buttons are cleared for the release, since the button is up by then.
  record.buttons = 0;
  SendInput(window, record);
}

void MWindowSystemHeadless::TypeText(MControl& window, MString const& text) {
  for (int i = 0; i < text.GetLength(); ++i) {
    MKeyStroke stroke;
    stroke.x = pointer_.x;
    stroke.y = pointer_.y;
    // Each character is sent as its own press and release, with the character set and no key code
    // given.
    stroke.character = static_cast<unsigned short>(text[i]);
    MDispatchKeyStroke(window, stroke);
    stroke.press = false;
    MDispatchKeyStroke(window, stroke);
  }
}

void MWindowSystemHeadless::PressKey(MControl& window, int key, unsigned char modifiers) {
  MKeyStroke stroke;
  stroke.key = key;
  stroke.buttons = modifiers;
  MDispatchKeyStroke(window, stroke);
  // The same stroke serves for the release, so key and modifiers are identical in both halves.
  stroke.press = false;
  MDispatchKeyStroke(window, stroke);
}

int MWindowSystemHeadless::TurnWheel(MControl& window, MVector2DT<int> position, int steps) {
  if (steps == 0) return 0;
  MSystemEventParams record;
  record.type = MSystemEventParams::Wheel;
  record.x = position.x;
  record.y = position.y;
  // One step is 120 units and the sign gives the direction: -2 steps send -240. Zero steps have
  // returned before, without moving the pointer or sending anything.
  record.wheel = steps * 120;
  return SendInput(window, record);
}
