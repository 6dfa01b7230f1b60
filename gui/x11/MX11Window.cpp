// MX11Window: the translation of X input into mouse input and key strokes (by the key table; the
// records of both come from the shared roads, gui/MMouseInput.h and gui/MKeyInput.h), resizes,
// pointer crossings and the loss of the input focus.
#include "gui/x11/MX11Window.h"

#include <cstdlib>

#include "core/MEventBase.h"
#include "core/MEventParams.h"
#include "gui/MControl.h"
#include "gui/MControlLock.h"
#include "gui/MEventLoop.h"
#include "gui/MKeyInput.h"
#include "gui/MMouseInput.h"
#include "gui/MSystemEventParams.h"
#include "gui/x11/MWindowSystemX11.h"

// Xlib comes last: its macros must not reach our headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

namespace {

using E = MSystemEventParams;

// Double clicks: a second press of the same button within this time and distance.
constexpr long long DoubleClickMs = 400;
constexpr int DoubleClickDistance = 4;

// The held buttons as the buttons byte's builder takes them: bit 0 left, bit 1 right, bit 2 other.
constexpr unsigned long long LeftBit = 1, RightBit = 2, OtherBit = 4;

unsigned long long BitOfButton(unsigned button) {
  return button == Button1 ? LeftBit : button == Button3 ? RightBit : OtherBit;
}

// The one character of a key's text (an emoji too), -1 when the text is empty. The text comes
// from the keysym, since XLookupString speaks only Latin-1 outside a UTF-8 locale.
int SingleCharacter(KeySym keysym) {
  std::uint32_t const c = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(keysym));
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
  return static_cast<int>(c);
}

// Inlined into the per-event handlers, where the call would cost as much as the bits: the
// exported functions below are the same.
[[gnu::always_inline]] inline unsigned long long PressedBits(unsigned int state) {
  return ((state & Button1Mask) ? LeftBit : 0) | ((state & Button3Mask) ? RightBit : 0) |
         ((state & Button2Mask) ? OtherBit : 0);
}

[[gnu::always_inline]] inline unsigned char ButtonsByte(unsigned long long pressed, unsigned int state, int type) {
  bool left = pressed & LeftBit;
  bool middle = pressed & OtherBit;
  bool right = pressed & RightBit;
  // A press or double click counts its own button; a move (-1) or a release counts none.
  if (type >= 0 && type <= int(E::MiddleDoubleClick)) {
    int const which = type >= int(E::LeftDoubleClick) ? type - int(E::LeftDoubleClick) : type;
    left = left || which == int(E::LeftDown);
    right = right || which == int(E::RightDown);
    middle = middle || which == int(E::MiddleDown);
  }
  unsigned char byte = 0;
  if (state & ControlMask) byte |= E::ControlKey;
  if (state & Mod1Mask) byte |= E::OptionKey;
  if (state & ShiftMask) byte |= E::ShiftKey;
  if ((state & ControlMask) && left) {
    left = false;
    right = true;
  }
  if (left) byte |= E::LeftButton;
  if (middle) byte |= E::MiddleButton;
  if (right) byte |= E::RightButton;
  return byte;
}

}  // namespace

unsigned long long MX11PressedButtons(unsigned int state) { return PressedBits(state); }

unsigned char MX11ModifiersToButtons(unsigned long long pressed, unsigned int state, int type) {
  return ButtonsByte(pressed, state, type);
}

void MX11PrepareKeyTranslation(Display* display) {
  if (!display) return;
  XKeyEvent key{};
  key.type = KeyPress;
  key.display = display;
  key.keycode = XKeysymToKeycode(display, XK_space);
  if (key.keycode == 0) return;
  char bytes[16];
  KeySym keysym = NoSymbol;
  XLookupString(&key, bytes, sizeof bytes, &keysym, nullptr);
}

int MX11NamedKeyCode(unsigned long keysym) {
  switch (keysym) {
    case XK_BackSpace:
      return 8;
    case XK_Delete:
      return 127;
    case XK_Escape:
      return 27;
    case XK_Up:
      return 30;
    case XK_Down:
      return 31;
    case XK_Left:
      return 28;
    case XK_Right:
      return 29;
    case XK_Insert:
      return 5;
    case XK_Home:
    case XK_Begin:
      return 1;
    case XK_End:
      return 4;
    case XK_Prior:
      return 11;
    case XK_Next:
      return 12;
    case XK_Print:
      return 321;
    case XK_Help:
      return 114;
    default:
      break;
  }
  if (keysym >= XK_F1 && keysym <= XK_F12) return 300 + static_cast<int>(keysym - XK_F1);
  return -1;
}

int MX11KeypadKeyCode(unsigned long keysym) {
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return 256 + static_cast<int>(keysym - XK_KP_0);
  switch (keysym) {
    case XK_KP_Multiply:
      return 266;
    case XK_KP_Add:
      return 267;
    case XK_KP_Subtract:
      return 268;
    case XK_KP_Decimal:
    case XK_KP_Separator:  // the same key where the layout's decimal sign is a comma
      return 269;
    case XK_KP_Divide:
      return 270;
    case XK_KP_Enter:
      return 13;
    default:
      return -1;
  }
}

bool MX11Window::MouseEnabled() const {
  // The input switches act on windows inside another program only, as its own handler would.
  return !Embedded || !WindowSystem || WindowSystem->GeneratesMouseEvents();
}

bool MX11Window::KeyboardEnabled() const {
  return !Embedded || !WindowSystem || WindowSystem->GeneratesKeyboardEvents();
}

int MX11Window::DispatchMouse(MMouseInput const& input) {
  if (!WindowControl) return 1;
  return MDispatchMouseInput(*WindowControl, input);
}

int MX11Window::HandleButton(XEvent& event) {
  if (!MouseEnabled()) return 0;
  XButtonEvent const& b = event.xbutton;
  bool const press = event.type == ButtonPress;
  unsigned long long pressed = PressedBits(b.state);
  MMouseInput input;
  input.x = b.x;
  input.y = b.y;
  if (b.button == Button4 || b.button == Button5) {
    // Each wheel step is a press and a release; the press is the step.
    if (!press) return 0;
    input.kind = MMouseInput::Wheel;
    input.buttons = ButtonsByte(pressed, b.state, E::Wheel);
    input.wheel = b.button == Button4 ? 120 : -120;
    return DispatchMouse(input);
  }
  // Horizontal wheel steps.
  if (b.button == 6 || b.button == 7) return 0;
  // The state holds the buttons before the event; the record wants them after it.
  if (press)
    pressed |= BitOfButton(b.button);
  else
    pressed &= ~BitOfButton(b.button);
  // 0 left, 1 right, 2 other; Control with the left button is the right button.
  int which = b.button == Button1 ? 0 : b.button == Button3 ? 1 : 2;
  if (which == 0 && (b.state & ControlMask)) which = 1;
  input.button = which;
  if (!press) {
    input.kind = MMouseInput::Release;
    input.buttons = ButtonsByte(pressed, b.state, int(E::LeftUp) + which);
    return DispatchMouse(input);
  }
  long long const now = MClock::Now();
  bool const series = which == lastButton_ && now - lastPressTime_ <= DoubleClickMs &&
                      std::abs(b.x - lastPressPosition_.x) <= DoubleClickDistance &&
                      std::abs(b.y - lastPressPosition_.y) <= DoubleClickDistance;
  clickCount_ = series ? clickCount_ + 1 : 1;
  lastButton_ = which;
  lastPressTime_ = now;
  lastPressPosition_ = MVector2DT<int>(b.x, b.y);
  input.kind = MMouseInput::Press;
  // Only the second press of a series is a double click; a third is a plain press again.
  input.doubleClick = clickCount_ == 2;
  input.buttons = ButtonsByte(pressed, b.state, int(E::LeftDown) + which);
  return DispatchMouse(input);
}

int MX11Window::HandleMotion(XEvent& event) {
  if (!MouseEnabled()) return 0;
  XMotionEvent const& m = event.xmotion;
  MMouseInput input;
  input.x = m.x;
  input.y = m.y;
  input.buttons = ButtonsByte(PressedBits(m.state), m.state, -1);
  return DispatchMouse(input);
}

int MX11Window::HandleKey(XEvent& event, int kind) {
  XKeyEvent& key = event.xkey;
  if (!key.display || !KeyboardEnabled() || !WindowControl) return 0;
  MKeyStroke stroke;
  stroke.press = kind == E::KeyDown;
  stroke.x = key.x;
  stroke.y = key.y;
  stroke.buttons = ButtonsByte(PressedBits(key.state), key.state, -1);
  // The character with Shift applied and Control and Alt ignored.
  XKeyEvent plain = key;
  plain.state &= ~static_cast<unsigned>(ControlMask | Mod1Mask);
  char bytes[16];
  KeySym keysym = NoSymbol;
  XLookupString(&plain, bytes, sizeof bytes, &keysym, nullptr);
  // Named keys carry no text on X: they are recognised before the text is looked at.
  if (int const code = MX11NamedKeyCode(keysym); code >= 0) {
    stroke.key = code;
  } else if (keysym == XK_Tab || keysym == XK_ISO_Left_Tab || keysym == XK_Return) {
    stroke.key = keysym == XK_Return ? E::KeyCodeReturn : E::KeyCodeTab;
  } else {
    // Keypad keys by the key itself: with Num Lock off they give keypad cursor keysyms and no text.
    for (unsigned level = 0; IsKeypadKey(keysym) && level < 2 && !stroke.key; ++level) {
      KeySym const sym = XkbKeycodeToKeysym(key.display, static_cast<KeyCode>(key.keycode), 0, level);
      if (int const code = MX11KeypadKeyCode(sym); code >= 0) stroke.key = code;
    }
    if (!stroke.key) stroke.character = SingleCharacter(keysym);
  }
  if (stroke.character < 0) return 0;
  return MDispatchKeyStroke(*WindowControl, stroke);
}

void MX11Window::HandleConfigure(XEvent& event) {
  XConfigureEvent const& c = event.xconfigure;
  MVector2DT<int> const size(c.width, c.height);
  if (window && c.window == window) {
    // In a window manager's frame the server reports the place inside the frame; the manager
    // reports the place on the screen in a message of its own.
    bool const onScreen = c.send_event || !Framed;
    if (onScreen && static_cast<long>(c.serial - PlaceRequest) >= 0 && MVector2DT<int>(c.x, c.y) != Position) {
      Position = MVector2DT<int>(c.x, c.y);
      // A move the program drives itself keeps its own figures.
      if (WindowControl && !WindowControl->Flags.ResizingOrMoving) {
        MTreeLock hold(*WindowControl, 1);
        WindowControl->Position = Position;
      }
    }
    // The view follows its window (a window manager may have resized it); its own configure
    // event then reports the new frame. Compared with what it was asked last, not with the frame
    // it reported: a window resized and back before the view reported would leave it behind.
    if (view && size != ViewAsked && c.display) {
      XResizeWindow(c.display, view, unsigned(c.width), unsigned(c.height));
      ViewAsked = size;
    }
    return;
  }
  if (c.window != view || size == Size) return;
  Size = size;
  if (WindowControl) WindowControl->AcceptResize(size);
}

void MX11Window::SetCursor(unsigned long cursor) {
  CurrentCursor = cursor;
  // The control core asks again on every move: the server hears only of changes.
  if (!WindowSystem || !view || cursor == definedCursor_) return;
  WindowSystem->DefineCursor(view, cursor);
  definedCursor_ = cursor;
}

void MX11Window::PrepareChangeStyle() { SetCursor(0); }

void MX11Window::HandleCrossing(XEvent& event) {
  XCrossingEvent const& c = event.xcrossing;
  if (c.window != view || c.detail == NotifyInferior) return;
  // No moves come once the pointer has gone: the controls it was over are told now. A grab takes
  // the pointer only for a while (a window manager's passive grab at every click, a popup's);
  // the end of a button's grab outside sends its own leave.
  if (event.type == LeaveNotify && c.mode != NotifyGrab && MouseEnabled()) {
    MMouseInput input;
    input.kind = MMouseInput::Leave;
    DispatchMouse(input);
  }
  unsigned long const shown = event.type == LeaveNotify ? 0 : CurrentCursor;
  // Leaving shows the arrow; back over the view, the cursor it showed comes back, then the one
  // the control under the pointer wants.
  if (WindowSystem) {
    WindowSystem->DefineCursor(view, shown);
    definedCursor_ = shown;
  }
  if (event.type == LeaveNotify) return;
  if (WindowControl && !WindowControl->GetTopLevelModalChild()) WindowControl->UpdateCursor();
}

void MX11Window::HandleFocusOut(XEvent& event) {
  XFocusChangeEvent const& f = event.xfocus;
  // Grabs move no focus; the focus moving between our window and its view is no loss either.
  if (f.mode == NotifyGrab || f.mode == NotifyUngrab) return;
  if (f.detail == NotifyInferior || f.detail == NotifyPointer) return;
  if (f.window != (window ? window : view)) return;
  // The layer tells a window it activates the other one itself; it is told once.
  if (!WindowControl || !WindowControl->Flags.Active) return;
  // A popup that holds the pointer and the keyboard gets every press and key wherever the focus
  // goes (a window manager carrying out an older activation of the popup's owner, say).
  if (WindowSystem && WindowSystem->HoldsInput(*WindowControl)) return;
  E record;
  record.type = E::Activation;
  record.flag = 0;
  WindowControl->EventDispatcher(record);
}

bool MX11Window::HandleProtocol(XEvent& event) {
  XClientMessageEvent const& m = event.xclient;
  if (!m.display || m.format != 32 || m.message_type != XInternAtom(m.display, "WM_PROTOCOLS", False)) return false;
  Atom const protocol = static_cast<Atom>(m.data.l[0]);
  if (protocol == XInternAtom(m.display, "_NET_WM_PING", False)) {
    // The window manager asks whether we still answer: the same message goes back to the root.
    Window const root = DefaultRootWindow(m.display);
    if (m.window == root) return true;
    XEvent reply = event;
    reply.xclient.window = root;
    XSendEvent(m.display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
    XFlush(m.display);
    return true;
  }
  if (protocol != XInternAtom(m.display, "WM_DELETE_WINDOW", False)) return false;
  // The window manager's close is the caption's close button: the window may refuse, and the
  // process never ends by it.
  if (WindowControl) {
    MOnNotifyParams params(WindowControl);
    WindowControl->OnCloseHandler(params);
  }
  return true;
}

int MX11Window::HandleEvent(XEvent& event) {
  switch (event.type) {
    case ButtonPress:
    case ButtonRelease:
      return HandleButton(event);
    case MotionNotify:
      return HandleMotion(event);
    case KeyPress:
      return HandleKey(event, E::KeyDown);
    case KeyRelease:
      return HandleKey(event, E::KeyUp);
    case ConfigureNotify:
      HandleConfigure(event);
      return 0;
    case EnterNotify:
    case LeaveNotify:
      HandleCrossing(event);
      return 0;
    case FocusOut:
      HandleFocusOut(event);
      return 0;
    case ReparentNotify:
      if (event.xreparent.window == window)
        Framed = event.xreparent.parent != DefaultRootWindow(event.xreparent.display);
      return 0;
    case ClientMessage:
      if (HandleProtocol(event)) return 1;
      [[fallthrough]];
    case SelectionNotify:
      return WindowSystem ? WindowSystem->HandleDropEvent(*this, event) : 0;
    default:
      return 0;
  }
}
