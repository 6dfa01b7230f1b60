#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "core/MObject.h"
#include "core/MThreadPace.h"
#include "draw/MBitmap.h"
#include "gui/MEventLoop.h"
#include "gui/MSystemEventParams.h"
#include "gui/MWindowStates.h"
#include "gui/MWindowSystemCore.h"
#include "gui/MYesNo.h"
#include "io/MModuleInstance.h"

// The window system without a display, for tests: every window is a record holding its MBitmap,
// its place and its visibility; input is synthetic; time is virtual; modal loops run a script.
//
// Construction installs the virtual clock (MClock), the message-box recorder
// (MShowMessageBoxFunction) and the scripted yes/no answer (MShowYesNoFunction); destruction
// restores what was there. One instance at a time.
//
// Modal loops: DoModal runs a nested loop with the 25 ms framework tick. Each time the loop would
// wait, it runs the next script action when that action may run in the innermost loop; otherwise
// it moves the virtual clock on to the next timer. While a thread's body runs (MThread), that
// clock keeps to the wall clock: a loop awaiting a thread's real work (a download) does not run
// through its limit or its timers before the work can end. When the script has nothing for the
// running loop and the loop has gone on for TimeLimitMs of virtual time, DoModal throws an
// MException naming the window: a test never hangs. A message box that the script does not
// expect is recorded (MShowMessageBox swallows exceptions, so the recorder cannot throw); the
// running loop then fails with it, and tests can read the list. A yes/no question is answered by
// the script's next action when that is an answer, else it is recorded the same way and answered
// "no".
// DoMWindows runs the application loop the same way (without a timer of its own) until
// EndMWindows.
//
// Activation: Activate makes a window the active one, first telling the window that was active
// (activation record with flag 0 and the new window), then the new one (flag 1).
//
// Pending platform events: input posted with PostInput and the windows' paint requests wait
// until a flush (FlushMessages) delivers them; input passes the input gate as it is delivered.
class MWindowSystemHeadless : public MWindowSystemCore {
public:
  // The per-window record under MControl::WindowRecordKey.
  class Record : public MObject, public MWindowStates {
  public:
    MControl* WindowControl = nullptr;
    bool HasWindow = false;  // a top-level window (not only a view)
    void* View = nullptr;    // the view's handle: the record's own address
    void* HostParent = nullptr;
    bool Visible = false;
    MString Caption;
    MVector2DT<int> Position;
    MVector2DT<int> Size;
    bool Minimized = false;
    int CursorNumber = -1;  // the standard cursor last set, -1 none
    MCursor* Cursor = nullptr;
    // What the last paint presented, and how many paints there were (the pixels, Bitmap, and the
    // damage waiting for a paint are in MWindowStates).
    MRectT<int> Presented{0, 0, -1, -1};
    int PaintCount = 0;

    MVector2DT<int> GetWindowSize() const override { return Size; }
  };

  // One step of a modal script.
  struct Action {
    enum Kind { Click, EndInnermost, AnswerAlert, AnswerQuestion, TypeText, AdvanceClock, Callback };
    Kind kind = Callback;
    MString window;   // runs only while this window's loop is the innermost (empty: any loop)
    // When set, runs only while it holds for the innermost modal window (a loop awaiting another
    // thread's work may turn before the window the action is meant for shows).
    std::function<bool(MControl&)> when;
    MString control;  // Click: the control's id
    MString text;     // TypeText; AnswerAlert, AnswerQuestion: the expected text (empty: any)
    int value = 0;    // EndInnermost: the modal value; AdvanceClock: milliseconds; AnswerQuestion: 1 yes
    std::function<void()> callback;
  };

  MWindowSystemHeadless();
  ~MWindowSystemHeadless() override;

  // ---- MWindowSystem ----
  int GetCapabilities() const override;
  Info GetInfo() const override;
  void Initialize(MWindows& windows) override;
  MRectT<int> GetScreenRect(MVector2DT<int> const* point) override;
  void SetGenerateEvents(char mouse, char keyboard) override;
  void CreateWindowControl(MControl& control, MString const& caption, char flag, MVector2DT<int> const& position,
                           MVector2DT<int> const& size, char child) override;
  void DestroyWindowControl(MControl& control) override;
  void InitializeWindowControl(MControl& control) override;
  void PrepareChangeStyle(MControl& control) override;
  void SetParent(MControl& control, MControl* parent, char flag) override;
  void SetSystemParent(MControl& control, void* parent, void* parentView) override;
  void* GetSystemHandle(MControl& control) override;
  void* GetSystemViewHandle(MControl& control) override;
  bool IsVisible(MControl& control) override;
  void SetCaption(MControl& control) override;
  void SetPosition(MControl& control, MVector2DT<int> const& position) override;
  void SetPositionAndSize(MControl& control, MRectT<int> const& rect) override;
  void SetShape(MControl& control, MAlphaMask& shape) override;
  MRectT<int> GetPositionAndSize(MControl& control) override;
  void Maximize(MControl& control) override;
  void UnMaximize(MControl& control) override;
  void Minimize(MControl& control) override;
  bool IsMaximized(MControl& control) override;
  bool IsMinimized(MControl& control) override;
  void Show(MControl& control) override;
  void Hide(MControl& control) override;
  void Activate(MControl& control) override;
  MControl* GetActiveWindow() override;
  int FlushMessages(MControl& control) override;
  // The modal loop, on the GUI thread only.
  void DoModal(MControl& control) override;
  void DrawResizeRect(MControl& control, int left, int top, int right, int bottom, char show) override;
  void SetMouseCapture(MControl& control, char capture) override;
  void SetMouseCursor(MControl& control, MCursor& cursor, MStdCursor::Enum standard) override;
  void GetMouseCursorPos(MVector2DT<int>& position) override;
  void GetWindowMouseCursorPos(MControl& control, MVector2DT<int>& position) override;
  bool SetWindowMouseCursorPos(MControl& control, MVector2DT<int> position) override;
  void ProcessMouseEnterLeave(MControl& control, char entered) override;
  unsigned char GetButtons() override;

  // ---- MEventLoop ----
  int FlushPendingEvents() override;

  // ---- test controls ----
  static Record* GetRecord(MControl& control);

  // The platform's paint request for `rect` (window coordinates): the tree painted into the
  // record's Bitmap (the whole window at the first paint and after a resize, the tree's pending
  // marks otherwise); `rect` counts as presented.
  void PaintWindow(MControl& control, MRectT<int> rect) override;

  void SetWorkArea(MRectT<int> const& area) { workArea_ = area; }
  MRectT<int> GetWorkArea() const { return workArea_; }

  // Virtual time: now, and moving it on while firing the timers that fall due on the way.
  long long GetTime() const { return now_; }
  void AdvanceTime(int ms);
  // Virtual time a loop may run without script actions before it fails; 60 s by default.
  int TimeLimitMs = 60000;

  // Synthetic input into the window; the dispatcher's answer. A mouse record (a press, release,
  // double click, move or wheel step, or a leave: the pointer left the window for its place) is
  // read back as the platform's event and takes the program's road (MDispatchMouseInput,
  // gui/MMouseInput.h): a double click no control takes is followed by its press, and a left press
  // runs the events it queued. A key record passes the key gate; any other record goes straight to
  // the dispatcher.
  int SendInput(MControl& window, MSystemEventParams record);
  // Press and release of the left button at the centre of the control with that id.
  void ClickControl(MControl& window, MString const& controlId);
  // Keys go the road of the program's keys (MDispatchKeyStroke, gui/MKeyInput.h). TypeText
  // presses and releases one key per character, the key that types it (for a space: the character
  // record, then the key press unless the character was handled, then the release; a control
  // character such as a line feed gives its key records only).
  void TypeText(MControl& window, MString const& text);
  // Queues an input record for the window as pending platform input (see above).
  void PostInput(MControl& window, MSystemEventParams record);
  int GetPendingInputCount() const { return static_cast<int>(pendingInput_.size()); }
  // What GetButtons answers: the held buttons and modifiers.
  void SetHeldButtons(unsigned char buttons) { heldButtons_ = buttons; }
  // Press and release of the key with that code and the buttons-and-modifiers byte: a key that
  // types nothing, as a named key or a letter with Control (PressKey(window, 'A', ControlKey) is
  // what the program gets for Ctrl+A).
  void PressKey(MControl& window, int key, unsigned char modifiers);
  // Puts the pointer at a screen position, as the user would move it (GetMouseCursorPos and
  // GetWindowMouseCursorPos read it; input records move it too).
  void SetPointer(MVector2DT<int> screenPosition) { pointer_ = screenPosition; }
  // Wheel steps at a point (120 per step); no record for 0 steps.
  int TurnWheel(MControl& window, MVector2DT<int> position, int steps);

  // The script, consumed from the front.
  void AddAction(Action action) { script_.push_back(std::move(action)); }
  void ScriptClick(MString const& window, MString const& control);
  void ScriptEndModal(MModalValue::Enum value, MString const& window = MString());
  void ScriptAnswerAlert(MString const& expectedText = MString());
  void ScriptAnswerYesNo(bool yes, MString const& expectedText = MString());
  void ScriptTypeText(MString const& text, MString const& window = MString());
  void ScriptAdvanceClock(int ms);
  void ScriptCall(std::function<void()> callback, MString const& window = MString());
  int GetPendingActionCount() const { return static_cast<int>(script_.size()); }
  // How many modal loops DoModal has entered: a wait that needs none can be told from outside.
  int GetModalLoopCount() const { return modalLoops_; }

  // Every message box shown and yes/no question asked (their texts, and beside them their titles,
  // empty for a plain message box), and the ones the script did not expect.
  std::vector<MString> const& GetAlerts() const { return alerts_; }
  std::vector<MString> const& GetAlertTitles() const { return alertTitles_; }
  std::vector<MString> const& GetUnexpectedAlerts() const { return unexpectedAlerts_; }

protected:
  void WaitForEvents(int timeoutMs, bool const& ended) override;
  MWindowStates* GetWindowStates(MControl& control) override { return GetRecord(control); }

private:
  class VirtualClock : public MClock::Source {
  public:
    explicit VirtualClock(MWindowSystemHeadless& owner) : owner_(owner) {}
    long long Now() override { return owner_.now_; }
    // Moves virtual time on; no timer runs meanwhile, as none does while a thread sleeps.
    void Sleep(int ms) override {
      if (ms > 0) owner_.now_ += ms;
    }

  private:
    MWindowSystemHeadless& owner_;
  };

  static void RecordMessageBox(MString const& text);
  static void RecordTitledMessageBox(MString const& title, MString const& text);
  static bool AnswerQuestion(MString const& question, MControl* parent, char yesIsDefault, MString const& title);
  struct PendingInput {
    MControl* window;
    MSystemEventParams record;
  };
  bool CanRun(Action const& action) const;
  void Run(Action& action);
  [[noreturn]] void FailLoop(MString const& reason);

  static MWindowSystemHeadless* current_;

  MWindows* windows_ = nullptr;
  MRectT<int> workArea_{0, 0, 1439, 899};
  bool generateMouse_ = true;
  bool generateKeyboard_ = true;
  long long now_ = 0;
  VirtualClock clock_{*this};
  MClock::Source* previousClock_ = nullptr;
  MMessageBoxFunction previousMessageBox_ = nullptr;
  MTitledMessageBoxFunction previousTitledMessageBox_ = nullptr;
  MYesNoFunction previousYesNo_ = nullptr;
  std::deque<PendingInput> pendingInput_;
  unsigned char heldButtons_ = 0;
  std::deque<Action> script_;
  int modalLoops_ = 0;
  std::vector<MString> alerts_;
  std::vector<MString> alertTitles_;
  std::vector<MString> unexpectedAlerts_;
  size_t reportedUnexpected_ = 0;
  MVector2DT<int> pointer_;
  MControl* active_ = nullptr;  // the window Activate made active last
  MThreadPace pace_;
};
