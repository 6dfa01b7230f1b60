#pragma once

#include <utility>
#include <vector>

#include "gui/MWindowSystemCore.h"
#include "gui/x11/MX11Drop.h"
#include "io/MModuleInstance.h"

class MClipboardSystem;
class MClipboardX11;
class MDrawerOpenGL;
class MX11PlatformCursor;
class MX11Window;
union _XEvent;
struct _XDisplay;

// The window system on Xlib: one X window per framework window, borderless, with a view window
// inside it that carries the window's GLX context (or, for a child window, only the view, which
// another program's window can take in). OpenGL: one GLX visual and one context per display made
// on first use, and one double-buffered context per window sharing its objects. A visual or a
// context that cannot be made leaves the window without one (it paints on the CPU path); an error
// while the context starts or the drawer binds turns the GPU switch off for good and tells the
// user once.
//
// Window managers: a top-level window tells its place, its size and the least and largest size
// its content allows (WM_NORMAL_HINTS, the least no more than the work area read at Initialize),
// stays above its owner only (WM_TRANSIENT_FOR), and learns the place a manager or the user gives
// it, so that its next layout leaves it there.
//
// Input: each window's MX11Window turns the X events of its windows into input records (see
// there); files dropped from other programs arrive through XDND (MX11DropTarget). Cursors: an
// MCursor with a picture gets one X cursor, attached to it (freed with it, or with this system
// when that ends first); otherwise the standard cursor of the kind is shown.
//
// The loops (MWindowSystemCore's) wait by polling the X connection with the time-out of the next
// timer. Without a display every window creation throws "Cannot create main window.".
// With a display, Initialize installs the alert window (MAlertX11) as MShowMessageBox's hook;
// the destructor puts the previous hook back.
// A display that goes away (a logout, a remote session that drops) ends the program at once with
// DisplayLostStatus and a line on standard error, as a kill would: no destructor may reach the
// dead connection, and a run under way leaves its journal for the next run.
// Xlib and GLX types stay inside the implementation file. GUI thread only.
class MWindowSystemX11 : public MWindowSystemCore {
public:
  MWindowSystemX11();
  ~MWindowSystemX11() override;

  // Installs this system as the one the window manager makes when it is given none; the
  // program's start-up calls it before the manager is made.
  static void InstallAsDefault();

  // The exit status of a program whose display went away (EX_UNAVAILABLE).
  static constexpr int DisplayLostStatus = 69;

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

  // Accepted and ignored: there is one kind of window (the next window is a normal window).
  static bool SelectCarbon;
  // The switches of SetGenerateEvents; only windows inside another program's window obey them.
  bool GeneratesMouseEvents() const { return generateMouse_; }
  bool GeneratesKeyboardEvents() const { return generateKeyboard_; }
  // The window object of a window, null without a record.
  MX11Window* GetWindowObject(MControl& control);
  // Whether the control is the popup that holds the display's pointer and keyboard.
  bool HoldsInput(MControl const& control) const { return grabbing_ == &control; }
  // Routes an event of a window to the drop target; 1 when it was part of a drag.
  int HandleDropEvent(MX11Window& window, _XEvent& event);

  // Cursors. The key of an MCursor's X cursor in its attachments ("DC3W"), the X cursor of a
  // standard kind (0 for a kind above 13), defining one over a view (0: the arrow), and how
  // many X cursors made from MCursors are alive.
  static constexpr int CursorKey = 0x44433357;
  unsigned long StandardCursor(int kind);
  void DefineCursor(unsigned long view, unsigned long cursor);
  int GetPlatformCursorCount() const { return static_cast<int>(platformCursors_.size()); }

  // The X display connection (a Display*), null without a display.
  void* GetDisplay() const { return display_; }
  // Whether the window got an OpenGL context.
  bool HasOpenGLContext(MControl& control);
  // One OpenGL frame of the window: its context current, StartPainting with the size, the paint
  // callback, FinishPainting, the frame read into screenshot when one is given, then the buffers
  // swapped and the context released. Nothing without a context.
  void PresentOpenGL(MControl& control, MVector2DT<int> size, void (*paint)(MDrawerOpenGL& drawer, void* data),
                     void* data, MBitmap* screenshot = nullptr);
  // The window's OpenGL drawer with its clip reset to the drawing, null without a context.
  MDrawerOpenGL* OpenGLDrawerOf(MControl& control);
  // The window's pixels read from a fresh frame; false without a context.
  bool OpenGLScreenshot(MControl& control, MBitmap& bitmap);

  // Releases the display's shared GLX context and visual when set and forgets them (the OpenGL
  // drawer's globals, released at program end after the last window); a second call does
  // nothing. A later OpenGL window makes them again.
  void ReleaseSharedOpenGL();
  // The system whose shared context MDrawerOpenGL::ReleaseGlobals releases: the first one
  // initialised on a display, until it is destroyed.
  static MWindowSystemX11* SharedOpenGLOwner;
  // Whether the shared GLX context exists.
  bool HasSharedOpenGL() const { return sharedContext_ != nullptr; }

  // The platform's paint request for `rect` (window coordinates). With a context: the rectangle
  // joins the dirty region, which is painted through the OpenGL drawer, and the frame is swapped
  // on screen. On the CPU path: the whole window at the first paint and after a resize, then the
  // tree's marks, then the asked rectangle put on screen. Exposes and Update call it.
  void PaintWindow(MControl& control, MRectT<int> rect) override;
  // The window's pixel bitmap (null without a record), for tests and screenshots.
  MBitmap* GetWindowBitmap(MControl& control);
  // Whether presentation goes through shared memory (MIT-SHM); may be switched off, e.g. to
  // compare both paths.
  bool UsesSharedMemory() const { return useShm_; }
  void SetUseSharedMemory(bool use) { useShm_ = use && shmAvailable_; }

protected:
  void WaitForEvents(int timeoutMs, bool const& ended) override;
  MWindowStates* GetWindowStates(MControl& control) override;
  MDrawer* GetOwnDrawer(MControl& control) override;
  bool GetOwnScreenshot(MControl& control, MBitmap& bitmap) override;

private:
  class Record;
  // Handles the events pending now (a batch of at most a few milliseconds); their count.
  int HandlePendingBatch(_XDisplay* display);
  // Paints and presents the damage each window has been handed.
  void PaintDamage();
  // FlushMessages runs a round at most this often (a few dozen frames a second), unless input is
  // already waiting; the coarse monotonic milliseconds of the last round.
  static constexpr int WorkRoundIntervalMs = 25;
  long long lastWorkRound_ = -WorkRoundIntervalMs;

  Record* GetRecord(MControl& control);
  // Puts the window's place, size and size limits in its WM_NORMAL_HINTS when they changed.
  void UpdateNormalHints(Record& record, MControl& control);
  bool MakeCurrent(Record& record);
  void ClearCurrent();
  static void PaintDispatch(MDrawerOpenGL& drawer, void* control);
  // Converts the rectangle of the window bitmap to the visual's pixels and puts it on the view.
  void Present(Record& record, MRectT<int> rect);
  // Keeps the pointer's place from an input event of the window object's windows: inside a batch
  // of events the pointer is where the last of them put it, and the server is not asked.
  void LearnPointer(MX11Window& object, _XEvent& event);
  // Whether a top-level window of ours other than control is up (popups aside).
  bool HasOtherWindowUp(MControl const& control);
  // The time of the user's last act in our windows, else the server's time now (through window).
  unsigned long UserTime(_XDisplay* display, unsigned long window);
  // Keeps the time of a key or button press the user made in our windows.
  void NoteUserTime(_XEvent const& event);
  // False, holding nothing, when another program holds the pointer or the keyboard.
  bool GrabForPopup(MControl& control, _XDisplay* display, unsigned long window);
  void ReleaseGrab(_XDisplay* display);
  // A press that the active popup's grab brought from outside its window: the popup loses the
  // activation (and closes) as it would to another window. True when the press is used up.
  bool PressOutsidePopup(MX11Window& object, _XEvent& event);
  // The control whose view is the X window, or null.
  MControl* ControlOfView(unsigned long view) const;
  // The window object whose top-level window or view is the X window, or null.
  MX11Window* ObjectOfWindow(unsigned long window);
  // Makes the per-display visual and shared context on first use; false when GLX cannot.
  bool EnsureSharedOpenGL();
  void SetUpOpenGL(Record& record, MControl& control);

  static void ShowAlert(MString const& text);
  static void ShowTitledAlert(MString const& title, MString const& text);
  friend class MX11PlatformCursor;
  void ReleaseCursors();
  // The system whose display shows the alerts, and the hook it replaced.
  static MWindowSystemX11* alertOwner_;
  MMessageBoxFunction previousMessageBox_ = nullptr;
  MTitledMessageBoxFunction previousTitledMessageBox_ = nullptr;

  void* display_ = nullptr;
  MWindows* windows_ = nullptr;
  unsigned long guiThread_ = 0;
  bool generateMouse_ = false;
  bool generateKeyboard_ = false;
  MRectT<int> screenRect_{0, 0, -1, -1};
  // GLX state of the display: tried once; the visual (an XVisualInfo*) and shared context.
  bool openGLTried_ = false;
  void* visualInfo_ = nullptr;
  void* sharedContext_ = nullptr;
  // The CLIPBOARD selection on this display, installed as the clipboard while the display is open.
  MClipboardX11* clipboard_ = nullptr;
  MClipboardSystem* previousClipboard_ = nullptr;
  // Each window's view and its control, for the exposes.
  std::vector<std::pair<unsigned long, MControl*>> views_;
  // The window object ObjectOfWindow found last (events come in runs for one window); forgotten
  // whenever a window is made or destroyed.
  MX11Window* lastObject_ = nullptr;
  bool keyboardPrepared_ = false;  // the key translation's first-key loading is done
  bool shmAvailable_ = false;
  bool useShm_ = false;
  MX11DropTarget drops_;
  // The standard cursors made so far, by shape, and the live X cursors of MCursors.
  unsigned long standardCursors_[8] = {};
  std::vector<MX11PlatformCursor*> platformCursors_;
  // The window this layer activated last (X sends no activation of its own without a window
  // manager); forgotten when it is hidden or destroyed.
  MControl* active_ = nullptr;
  unsigned long lastUserTime_ = 0;  // the X time of the user's last press in our windows, 0 none
  MControl* grabbing_ = nullptr;  // the popup holding the pointer and keyboard grab
  // A shown popup that could not take both grabs; it closes at the next batch of events, as its
  // own activation must end first.
  MControl* ungrabbed_ = nullptr;
  // The pointer as the events of the running batch place it (LearnPointer): the view it is over
  // (0: unknown), its place in that view and on the screen.
  unsigned long pointerView_ = 0;
  MVector2DT<int> pointerInView_;
  MVector2DT<int> pointerOnScreen_;
};
