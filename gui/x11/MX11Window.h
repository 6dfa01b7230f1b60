#pragma once

#include <cstdint>

#include "core/MObject.h"
#include "core/MVector2DT.h"

class MControl;
class MWindowSystemX11;
struct MMouseInput;
struct _XDisplay;
union _XEvent;

// The X side of one framework window: its top-level X window and its view (the child that covers
// it, or alone for a window another program takes in), the control it carries and the window
// system, the cursor shown over the view, and the translation of the X input that reaches either
// window into mouse input and key strokes, which the shared roads (gui/MMouseInput.h,
// gui/MKeyInput.h) make into the control's input records.
//
// Destroy clears the control and the window system: from then on a resize only changes the
// frame and input is answered as handled without being dispatched. Tests build one without a
// window system and feed it synthetic events (the key translation reads the keyboard map of the
// event's display; double clicks run on MClock). GUI thread.
class MX11Window : public MObject {
public:
  MX11Window() = default;
  MX11Window(MControl* control, MWindowSystemX11* system) : WindowControl(control), WindowSystem(system) {}
  MX11Window(MX11Window const&) = delete;
  MX11Window& operator=(MX11Window const&) = delete;

  void Destroy() {
    WindowControl = nullptr;
    WindowSystem = nullptr;
  }
  // A style change puts the arrow back over the view.
  void PrepareChangeStyle();
  // Shows the X cursor (0: the arrow) over the view and remembers it.
  void SetCursor(unsigned long cursor);

  // Handles one X event of this window or its view; answers the dispatcher's result as the
  // platform would see it (non-zero: handled). Events it does not take answer 0.
  int HandleEvent(_XEvent& event);

  // The pieces, for tests. kind: 13 key down, 14 key up.
  int HandleButton(_XEvent& event);
  int HandleMotion(_XEvent& event);
  int HandleKey(_XEvent& event, int kind);
  // A new size of either window, and a new place on the screen of the top-level window, which
  // the control learns so that its next layout leaves the window where the user put it.
  void HandleConfigure(_XEvent& event);
  void HandleCrossing(_XEvent& event);
  void HandleFocusOut(_XEvent& event);
  // A window manager's message (WM_PROTOCOLS): a ping is answered, a delete request goes through
  // the control's close handling. False for any other client message.
  bool HandleProtocol(_XEvent& event);

  MControl* WindowControl = nullptr;
  MWindowSystemX11* WindowSystem = nullptr;
  unsigned long window = 0;  // the top-level X window; 0 for a view alone
  unsigned long view = 0;
  MVector2DT<int> Position;
  MVector2DT<int> Size;             // the view's frame as the window system last set or was told
  MVector2DT<int> ViewAsked;        // the size last asked of the view, which follows its window
  unsigned long CurrentCursor = 0;  // 0: the arrow
  bool Embedded = false;            // the view lives in another program's window
  bool Framed = false;              // a window manager holds the top-level window in a frame of its own
  // The request serial of the program's last move of the top-level window: a place reported
  // before the server took that request is an old one.
  unsigned long PlaceRequest = 0;

private:
  // Hands mouse input to the shared road; a destroyed window answers handled.
  int DispatchMouse(MMouseInput const& input);
  bool MouseEnabled() const;
  bool KeyboardEnabled() const;

  // The X cursor defined on the view now (0: the arrow), ~0 before the first.
  unsigned long definedCursor_ = ~0ul;
  // The press series that makes double clicks: the button (0 left, 1 right, 2 other) of the last
  // press, its time on MClock, its place and the number of presses in the series.
  int lastButton_ = -1;
  long long lastPressTime_ = 0;
  MVector2DT<int> lastPressPosition_;
  int clickCount_ = 0;
};

// The buttons byte of an input record: `pressed` the held buttons (bit 0 left, bit 1 right, bit 2
// other), `state` the X modifier state (ControlMask 0x10, Mod1Mask 0x20, ShiftMask 0x40; Super has
// no bit), `type` the record being built or -1. Control with the left button reads as the right
// button alone.
unsigned char MX11ModifiersToButtons(unsigned long long pressed, unsigned int state, int type);
// The held buttons of an X state, as the `pressed` mask above.
unsigned long long MX11PressedButtons(unsigned int state);

// Reads in what the key translation needs at its first key (the display's keyboard map and the
// locale's text converters, which Xlib loads on the first XLookupString): a window's opening
// pays for it, not the user's first key press.
void MX11PrepareKeyTranslation(_XDisplay* display);
// The key code of a named key by its keysym, -1 for any other key.
int MX11NamedKeyCode(unsigned long keysym);
// The key code of a keypad key by its keysym at any level (so whatever Num Lock says), -1 for any
// other key.
int MX11KeypadKeyCode(unsigned long keysym);
