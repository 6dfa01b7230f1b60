#pragma once

#include <thread>

#include "core/MControlEnumerations.h"
#include "core/MObject.h"
#include "core/MRectT.h"
#include "core/MString.h"
#include "core/MVector2DT.h"

class MAlphaMask;
class MBitmap;
class MControl;
class MCursor;
class MDrawer;
class MWindows;

// The platform end of the window system: every platform operation on a window (create it, move
// it, show it, run a modal loop on it, invalidate it, set its cursor) goes through this interface.
// The window manager takes one implementation at start (given, or made by the factory the
// platform layer installs) and initialises it; the control core reaches it for every top-level
// window with a platform window. Operations that take a control expect a window control that has
// a platform record (made by CreateWindowControl), unless they say otherwise. GUI thread only;
// callers hold the window lock where their own code needs it.
class MWindowSystem : public MObject {
public:
  // A description of the implementation: a number (0), its name and a text left empty.
  struct Info {
    int Number = 0;
    MString Name;
    MString Extra;
  };

  // Capability bits.
  enum Capability {
    // Mouse tracking signals entry on a move but does not derive leaving from the position.
    EnterOnMoveOnly = 1,
    // Windows resize live while the user drags their border; no resize outline is drawn.
    LiveResize = 2,
  };

  ~MWindowSystem() override = default;

  virtual int GetCapabilities() const = 0;
  virtual Info GetInfo() const = 0;
  // Binds to the window manager and reads the screen; the calling thread becomes the GUI thread.
  virtual void Initialize(MWindows& windows) = 0;
  // Whether the calling thread is the one that initialised the system.
  bool IsGuiThread() const { return std::this_thread::get_id() == guiThread_; }
  // The usable screen rectangle (inclusive); the argument is ignored.
  virtual MRectT<int> GetScreenRect(MVector2DT<int> const* point) = 0;
  // Platform mouse and keyboard input on or off (bit 0 of each).
  virtual void SetGenerateEvents(char mouse, char keyboard) = 0;
  // Creates the platform window (or, with child, only a view) for a window control and attaches
  // its record to the control. The char argument has no meaning.
  virtual void CreateWindowControl(MControl& control, MString const& caption, char flag,
                                   MVector2DT<int> const& position, MVector2DT<int> const& size, char child) = 0;
  // Destroys the platform window and the record; nothing for a control without a record.
  virtual void DestroyWindowControl(MControl& control) = 0;
  virtual void InitializeWindowControl(MControl& control) = 0;
  virtual void PrepareChangeStyle(MControl& control) = 0;
  virtual void SetParent(MControl& control, MControl* parent, char flag) = 0;
  // Embeds the window's view into a platform window (or view) of another program; without a
  // parent the view is detached and kept.
  virtual void SetSystemParent(MControl& control, void* parent, void* parentView) = 0;
  virtual void* GetSystemHandle(MControl& control) = 0;
  virtual void* GetSystemViewHandle(MControl& control) = 0;
  virtual bool IsVisible(MControl& control) = 0;
  virtual void SetCaption(MControl& control) = 0;
  virtual void SetPosition(MControl& control, MVector2DT<int> const& position) = 0;
  virtual void SetPositionAndSize(MControl& control, MRectT<int> const& rect) = 0;
  virtual void SetShape(MControl& control, MAlphaMask& shape) = 0;
  virtual MRectT<int> GetPositionAndSize(MControl& control) = 0;
  virtual void Maximize(MControl& control) = 0;
  virtual void UnMaximize(MControl& control) = 0;
  virtual void Minimize(MControl& control) = 0;
  virtual bool IsMaximized(MControl& control) = 0;
  virtual bool IsMinimized(MControl& control) = 0;
  virtual void Show(MControl& control) = 0;
  virtual void Hide(MControl& control) = 0;
  virtual void Activate(MControl& control) = 0;
  virtual MControl* GetActiveWindow() = 0;
  // Processes the pending platform events now, without waiting; returns how many.
  virtual int FlushMessages(MControl& control) = 0;
  // Runs a nested modal loop for the window until EndModal names it.
  virtual void DoModal(MControl& control) = 0;
  // Stores the value as the window's ModalResult and ends its loop; nothing when a result other
  // than none is already stored.
  virtual void EndModal(MControl& control, MModalValue::Enum value) = 0;
  // The application loop: runs timers and platform events until EndMWindows ends it (closing
  // the last visible window does).
  virtual void DoMWindows() = 0;
  virtual void EndMWindows() = 0;
  virtual void DrawResizeRect(MControl& control, int left, int top, int right, int bottom, char show) = 0;
  virtual void Invalidate(MControl& control, MRectT<int> rect) = 0;
  virtual void Update(MControl& control) = 0;
  // The drawer into the window's pixels. A paint does not ask for it: the back end chooses it
  // once for the window's paint and hands it to MControl::PerformPaintDispatch.
  virtual MDrawer* GetDrawer(MControl& control) = 0;
  virtual bool GetScreenshot(MControl& control, MBitmap& bitmap) = 0;
  virtual void SetMouseCapture(MControl& control, char capture) = 0;
  virtual void SetMouseCursor(MControl& control, MCursor& cursor, MStdCursor::Enum standard) = 0;
  // The base does nothing.
  virtual void SetDefaultMouseCursor(MControl& control);
  // Pointer in screen coordinates.
  virtual void GetMouseCursorPos(MVector2DT<int>& position) = 0;
  // Pointer in the window's coordinates.
  virtual void GetWindowMouseCursorPos(MControl& control, MVector2DT<int>& position) = 0;
  // Moves the pointer inside the window; false when the platform does not.
  virtual bool SetWindowMouseCursorPos(MControl& control, MVector2DT<int> position) = 0;
  virtual void ProcessMouseEnterLeave(MControl& control, char entered) = 0;
  // The held buttons and modifiers as the buttons byte of an input record.
  virtual unsigned char GetButtons() = 0;

protected:
  // Initialize calls it: the calling thread becomes the GUI thread.
  void BindGuiThread() { guiThread_ = std::this_thread::get_id(); }

private:
  std::thread::id guiThread_;
};
