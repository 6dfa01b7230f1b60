// MWindowSystemX11: start-up, the windows themselves (creation, place, size, states) and alerts.
#include "gui/x11/MWindowSystemX11.h"

#include "gui/x11/MAlertX11.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "core/MError.h"
#include "core/MString.h"
#include "draw/opengl/MDrawerOpenGL.h"
#include "gui/MControl.h"
#include "gui/MInputGate.h"
#include "gui/MSystemEventParams.h"
#include "gui/MWindowStates.h"
#include "gui/MWindows.h"
#include "gui/x11/MClipboardX11.h"
#include "gui/x11/MX11Record.h"
#include "gui/x11/MX11Window.h"
#include "io/MClipboard.h"
#include "io/MModuleInstance.h"

// Xlib and GLX come last: their macros (None, Bool, Status, ...) must not reach our headers.
#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <pthread.h>
#include <unistd.h>

namespace mx11 {
char lastXError[256];
}  // namespace mx11

using mx11::AsDisplay;
using mx11::HasWindowManager;
using mx11::IsMapped;
using mx11::KeepPopupFromManager;
using mx11::lastXError;

namespace {

int RecordXError(Display* display, XErrorEvent* event) {
  XGetErrorText(display, event->error_code, lastXError, sizeof lastXError);
  return 0;
}

void* AsHandle(Window window) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)); }

Window AsWindow(void* handle) { return static_cast<Window>(reinterpret_cast<std::uintptr_t>(handle)); }

void SetUTF8Property(Display* display, Window window, char const* name, MString const& text) {
  MCHARBuffer const utf8 = text.GetUTF8(false);
  Atom const property = XInternAtom(display, name, False);
  Atom const type = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, window, property, type, 8, PropModeReplace,
                  reinterpret_cast<unsigned char const*>(utf8.GetBytes() ? utf8.GetBytes() : ""), utf8.GetSize());
}

// What a window manager and a taskbar read of a top-level window besides its name: the messages
// it takes, the program it belongs to (class, process and machine).
void SetProgramProperties(Display* display, Window window) {
  Atom protocols[] = {XInternAtom(display, "WM_DELETE_WINDOW", False), XInternAtom(display, "_NET_WM_PING", False)};
  XSetWMProtocols(display, window, protocols, 2);
  std::string name = program_invocation_short_name ? program_invocation_short_name : "";
  if (name.empty()) name = "setup";
  std::string className = name;
  className[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(className[0])));
  XClassHint hint;
  hint.res_name = name.data();
  hint.res_class = className.data();
  XSetClassHint(display, window, &hint);
  long const pid = static_cast<long>(getpid());
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char const*>(&pid), 1);
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0 && host[0]) {
    XChangeProperty(display, window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<unsigned char const*>(host), static_cast<int>(std::strlen(host)));
  }
}

}  // namespace

MWindowSystemX11* MWindowSystemX11::alertOwner_ = nullptr;
bool MWindowSystemX11::SelectCarbon = false;
MWindowSystemX11* MWindowSystemX11::SharedOpenGLOwner = nullptr;

namespace {
void ReleaseOwnersSharedOpenGL() {
  if (MWindowSystemX11::SharedOpenGLOwner) MWindowSystemX11::SharedOpenGLOwner->ReleaseSharedOpenGL();
}
}  // namespace

namespace mx11 {

bool IsMapped(Display* display, Window window) {
  XWindowAttributes attributes;
  return window && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

}  // namespace mx11

namespace {

// The window a property of `window` names, 0 without one.
Window WindowProperty(Display* display, Window window, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window found = 0;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
          Success &&
      data && count == 1 && format == 32)
    found = static_cast<Window>(reinterpret_cast<long*>(data)[0]);
  if (data) XFree(data);
  return found;
}

// What a window manager may make of a window's size: the least the content needs (no more than
// the work area, where the window opens smaller and lays its content out in it, and no more than
// the size it has), and the largest where it has one. An axis the user may not resize keeps its size.
std::array<long, 9> NormalHintsOf(MControl const& control, MVector2DT<int> position, MVector2DT<int> size,
                                  MRectT<int> const& area) {
  long least[2] = {}, most[2] = {};
  bool limited = false;
  int const areaExtent[2] = {area.right - area.left + 1, area.bottom - area.top + 1};
  int const extent[2] = {size.x, size.y};
  int const minimal[2] = {control.MinimalSize.x, control.MinimalSize.y};
  int const maximal[2] = {control.MaximalSize.x, control.MaximalSize.y};
  bool const resizable[2] = {control.Flags.ResizableX, control.Flags.ResizableY};
  for (int axis = 0; axis < 2; ++axis) {
    if (!resizable[axis]) {
      least[axis] = most[axis] = extent[axis];
      limited = true;
      continue;
    }
    int wanted = std::min(minimal[axis], extent[axis]);
    if (areaExtent[axis] > 0) wanted = std::min(wanted, areaExtent[axis]);
    least[axis] = std::max(1, wanted);
    // The largest X window; a maximal size of its own limits the window only where one is set.
    most[axis] = 32767;
    if (maximal[axis] < 32767) {
      most[axis] = std::max(maximal[axis], extent[axis]);
      limited = true;
    }
  }
  long const flags = USPosition | USSize | PMinSize | (limited ? PMaxSize : 0);
  return {flags, position.x, position.y, size.x, size.y, least[0], least[1], most[0], most[1]};
}

void SetNormalHints(Display* display, Window window, std::array<long, 9> const& h) {
  XSizeHints hints;
  std::memset(&hints, 0, sizeof hints);
  hints.flags = h[0];
  hints.x = int(h[1]);
  hints.y = int(h[2]);
  hints.width = int(h[3]);
  hints.height = int(h[4]);
  hints.min_width = int(h[5]);
  hints.min_height = int(h[6]);
  hints.max_width = int(h[7]);
  hints.max_height = int(h[8]);
  XSetWMNormalHints(display, window, &hints);
}

}  // namespace

namespace mx11 {

// Whether a window manager runs: it announces itself on the root window with a window of its own
// that names itself. A manager that has ended may leave the root's half behind.
bool HasWindowManager(Display* display) {
  Atom const check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Window const child = WindowProperty(display, DefaultRootWindow(display), check);
  return child && WindowProperty(display, child, check) == child;
}

// A popup is placed and stacked by us alone, from its first place or size on: a window manager
// holds the requests of a window that is not override-redirect and passes them on in its own time,
// after the showing has read the old place back and asked for it again.
void KeepPopupFromManager(MControl const& control, Display* display, Window window, bool& overrideRedirect) {
  if (!control.Flags.MenuWindow || overrideRedirect || !window) return;
  XSetWindowAttributes attributes;
  attributes.override_redirect = True;
  XChangeWindowAttributes(display, window, CWOverrideRedirect, &attributes);
  overrideRedirect = true;
}

}  // namespace mx11

MWindowSystemX11::MWindowSystemX11() { SelectCarbon = false; }

MWindowSystemX11::~MWindowSystemX11() {
  if (alertOwner_ == this) {
    MShowMessageBoxFunction = previousMessageBox_;
    MShowTitledMessageBoxFunction = previousTitledMessageBox_;
    alertOwner_ = nullptr;
  }
  if (SharedOpenGLOwner == this) {
    SharedOpenGLOwner = nullptr;
    MDrawerOpenGL::ReleaseCocoaGlobals = nullptr;
  }
  Display* display = AsDisplay(display_);
  if (!display) return;
  if (clipboard_) {
    clipboard_->HandOver();
    if (&MClipboard::GetSystem() == clipboard_) MClipboard::Install(previousClipboard_);
    delete clipboard_;
  }
  ReleaseSharedOpenGL();
  ReleaseCursors();
  XCloseDisplay(display);
}

int MWindowSystemX11::GetCapabilities() const { return EnterOnMoveOnly | LiveResize; }

MWindowSystem::Info MWindowSystemX11::GetInfo() const {
  Info info;
  info.Name = "X11 window system";
  return info;
}

void MWindowSystemX11::Initialize(MWindows& windows) {
  windows_ = &windows;
  generateMouse_ = true;
  generateKeyboard_ = true;
  guiThread_ = static_cast<unsigned long>(pthread_self());
  BindGuiThread();
  if (!display_) {
    XSetErrorHandler(RecordXError);
    mx11::EndOnLostConnection();
    display_ = XOpenDisplay(nullptr);
  }
  Display* display = AsDisplay(display_);
  if (!display) {
    screenRect_ = MRectT<int>(0, 0, -1, -1);
    return;
  }
  // Shared memory works only when the server runs on this machine; XShmQueryExtension says so
  // for local connections.
  shmAvailable_ = XShmQueryExtension(display) == True;
  // A held key repeats as presses alone, as on other platforms, not as release and press pairs.
  XkbSetDetectableAutoRepeat(display, True, nullptr);
  useShm_ = shmAvailable_;
  int const screen = DefaultScreen(display);
  Window const root = RootWindow(display, screen);
  screenRect_ = MRectT<int>(0, 0, DisplayWidth(display, screen) - 1, DisplayHeight(display, screen) - 1);
  if (!SharedOpenGLOwner) {
    SharedOpenGLOwner = this;
    MDrawerOpenGL::ReleaseCocoaGlobals = &ReleaseOwnersSharedOpenGL;
  }
  if (!clipboard_) {
    clipboard_ = new MClipboardX11(display);
    previousClipboard_ = MClipboard::Install(clipboard_);
  }
  // With a display, plain messages become alert windows; without one they stay on standard error.
  if (!alertOwner_) {
    alertOwner_ = this;
    previousMessageBox_ = MShowMessageBoxFunction;
    MShowMessageBoxFunction = ShowAlert;
    previousTitledMessageBox_ = MShowTitledMessageBoxFunction;
    MShowTitledMessageBoxFunction = ShowTitledAlert;
  }
  // A window manager publishes the area its panels leave free; Xvfb runs without one.
  Atom const workArea = XInternAtom(display, "_NET_WORKAREA", True);
  if (workArea == None) return;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, root, workArea, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data && format == 32 && count >= 4) {
    long const* v = reinterpret_cast<long const*>(data);
    if (v[2] > 0 && v[3] > 0)
      screenRect_ = MRectT<int>(int(v[0]), int(v[1]), int(v[0] + v[2] - 1), int(v[1] + v[3] - 1));
  }
  if (data) XFree(data);
}

MRectT<int> MWindowSystemX11::GetScreenRect(MVector2DT<int> const*) { return screenRect_; }

void MWindowSystemX11::SetGenerateEvents(char mouse, char keyboard) {
  generateMouse_ = (mouse & 1) != 0;
  generateKeyboard_ = (keyboard & 1) != 0;
}

MWindowSystemX11::Record* MWindowSystemX11::GetRecord(MControl& control) {
  return static_cast<Record*>(control.SystemData.GetObject(MControl::WindowRecordKey));
}

void MWindowSystemX11::CreateWindowControl(MControl& control, MString const& caption, char,
                                           MVector2DT<int> const& position, MVector2DT<int> const& size, char child) {
  Display* display = AsDisplay(display_);
  SelectCarbon = false;  // there is one kind of window
  auto* record = new Record(display);
  record->WindowSystem = this;
  control.SystemData.SetOwned(MControl::WindowRecordKey, record);
  if (!display) MThrow(0, "Cannot create main window.");
  record->Position = position;
  record->Size = record->ViewAsked = size;

  int const screen = DefaultScreen(display);
  Window const root = RootWindow(display, screen);
  Visual* visual = DefaultVisual(display, screen);
  int depth = DefaultDepth(display, screen);
  bool const openGL = MWindows::EnableGPU && EnsureSharedOpenGL();
  XSetWindowAttributes attributes;
  std::memset(&attributes, 0, sizeof attributes);
  unsigned long mask = CWBorderPixel | CWEventMask;
  attributes.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                          ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask;
  if (openGL) {
    // The context draws only into windows of its own visual.
    auto* info = static_cast<XVisualInfo*>(visualInfo_);
    visual = info->visual;
    depth = info->depth;
    record->colormap = XCreateColormap(display, root, visual, AllocNone);
    attributes.colormap = record->colormap;
    mask |= CWColormap;
  }
  unsigned const width = size.x > 0 ? unsigned(size.x) : 1u;
  unsigned const height = size.y > 0 ? unsigned(size.y) : 1u;

  lastXError[0] = 0;
  if (!child) {
    record->window = XCreateWindow(display, root, position.x, position.y, width, height, 0, depth, InputOutput, visual,
                                   mask, &attributes);
    if (!record->window) MThrow(0, "Cannot create main window.");
    // Borderless: no decorations from a window manager.
    long hints[5] = {2, 0, 0, 0, 0};
    Atom const motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, record->window, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints),
                    5);
    record->SentHints = NormalHintsOf(control, position, MVector2DT<int>(int(width), int(height)), screenRect_);
    SetNormalHints(display, record->window, record->SentHints);
    SetProgramProperties(display, record->window);
    SetUTF8Property(display, record->window, "WM_NAME", caption);
    SetUTF8Property(display, record->window, "_NET_WM_NAME", caption);
    record->view =
        XCreateWindow(display, record->window, 0, 0, width, height, 0, depth, InputOutput, visual, mask, &attributes);
    if (record->view) XMapWindow(display, record->view);
  } else {
    // Only the view, unmapped, until another program's window takes it in.
    record->view = XCreateWindow(display, root, 0, 0, width, height, 0, depth, InputOutput, visual, mask, &attributes);
  }
  XSync(display, False);
  if (!record->view) MThrow(0, "Cannot create main window.");
  control.Flags.Active = true;
  record->visual = visual;
  record->depth = depth;
  record->gc = XCreateGC(display, record->view, 0, nullptr);
  views_.emplace_back(static_cast<unsigned long>(record->view), &control);
  lastObject_ = nullptr;
  if (openGL) SetUpOpenGL(*record, control);
  record->WindowControl = &control;
  if (!keyboardPrepared_) {
    MX11PrepareKeyTranslation(display);
    keyboardPrepared_ = true;
  }
  XFlush(display);
}

void MWindowSystemX11::DestroyWindowControl(MControl& control) {
  views_.erase(std::remove_if(views_.begin(), views_.end(), [&](auto const& v) { return v.second == &control; }),
               views_.end());
  lastObject_ = nullptr;
  if (active_ == &control) active_ = nullptr;
  if (grabbing_ == &control) grabbing_ = nullptr;
  if (ungrabbed_ == &control) ungrabbed_ = nullptr;
  if (Record* record = GetRecord(control)) record->Destroy();
  control.SystemData.Remove(MControl::WindowRecordKey);
}

void MWindowSystemX11::InitializeWindowControl(MControl&) {}
void MWindowSystemX11::PrepareChangeStyle(MControl& control) {
  if (Record* record = GetRecord(control)) record->PrepareChangeStyle();
}
void MWindowSystemX11::SetParent(MControl& control, MControl* parent, char) {
  Record* record = GetRecord(control);
  if (!record || !record->display || !record->window) return;
  Record* owner = parent ? GetRecord(*parent) : nullptr;
  // A window with an owner is its dialog: a window manager keeps it above the owner.
  Atom const type = XInternAtom(
      record->display, owner && owner->window ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL", False);
  XChangeProperty(record->display, record->window, XInternAtom(record->display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                  32, PropModeReplace, reinterpret_cast<unsigned char const*>(&type), 1);
  if (owner && owner->window) {
    XSetTransientForHint(record->display, record->window, owner->window);
  } else {
    XDeleteProperty(record->display, record->window, XA_WM_TRANSIENT_FOR);
  }
  XFlush(record->display);
}

void MWindowSystemX11::SetSystemParent(MControl& control, void* parent, void*) {
  Record* record = GetRecord(control);
  Display* display = AsDisplay(display_);
  if (!record || !display || !record->view) return;
  record->Embedded = parent != nullptr;
  if (parent) {
    XReparentWindow(display, record->view, AsWindow(parent), 0, 0);
    XMapWindow(display, record->view);
  } else {
    // Detached, the view lives on unmapped until it is embedded again.
    XUnmapWindow(display, record->view);
    XReparentWindow(display, record->view, DefaultRootWindow(display), 0, 0);
  }
  XSync(display, False);
}

void* MWindowSystemX11::GetSystemHandle(MControl& control) {
  Record* record = GetRecord(control);
  return record ? AsHandle(record->window) : nullptr;
}

void* MWindowSystemX11::GetSystemViewHandle(MControl& control) {
  Record* record = GetRecord(control);
  return record ? AsHandle(record->view) : nullptr;
}

bool MWindowSystemX11::IsVisible(MControl& control) {
  Record* record = GetRecord(control);
  if (!record || !record->display) return false;
  return IsMapped(record->display, record->window ? record->window : record->view);
}

void MWindowSystemX11::SetCaption(MControl& control) {
  Record* record = GetRecord(control);
  if (!record || !record->display || !record->window) return;
  SetUTF8Property(record->display, record->window, "WM_NAME", control.Caption);
  SetUTF8Property(record->display, record->window, "_NET_WM_NAME", control.Caption);
  XFlush(record->display);
}

void MWindowSystemX11::SetPosition(MControl& control, MVector2DT<int> const& position) {
  Record* record = GetRecord(control);
  if (record && record->display && record->window) {
    record->Position = position;
    KeepPopupFromManager(control, record->display, record->window, record->OverrideRedirect);
    UpdateNormalHints(*record, control);
    record->PlaceRequest = NextRequest(record->display);
    XMoveWindow(record->display, record->window, position.x, position.y);
    XFlush(record->display);
  }
  control.Position = position;
}

void MWindowSystemX11::UpdateNormalHints(Record& record, MControl& control) {
  std::array<long, 9> const hints = NormalHintsOf(control, record.Position, record.Size, screenRect_);
  if (hints == record.SentHints) return;
  record.SentHints = hints;
  SetNormalHints(record.display, record.window, hints);
}

void MWindowSystemX11::SetPositionAndSize(MControl& control, MRectT<int> const& rect) {
  Record* record = GetRecord(control);
  if (!record) return;
  int const width = std::max(1, rect.right - rect.left + 1);
  int const height = std::max(1, rect.bottom - rect.top + 1);
  MVector2DT<int> const position(rect.left, rect.top), size(width, height);
  // The frame the window has already (the server reported it, or we asked for it last) is never
  // asked for again: echoing a reported size back would start a resize of its own, and during a
  // burst of resizes an old one.
  bool const unchanged = position == record->Position && size == record->Size;
  record->Position = position;
  record->Size = size;
  if (!record->display) return;
  // Before the request, so that a window manager measures it by the new hints; the least size
  // may change without the frame.
  if (record->window) UpdateNormalHints(*record, control);
  if (unchanged) {
    XFlush(record->display);
    return;
  }
  if (record->window) {
    KeepPopupFromManager(control, record->display, record->window, record->OverrideRedirect);
    record->PlaceRequest = NextRequest(record->display);
    XMoveResizeWindow(record->display, record->window, rect.left, rect.top, width, height);
  }
  if (record->view) {
    XResizeWindow(record->display, record->view, width, height);
    record->ViewAsked = size;
  }
  XFlush(record->display);
}

// Borderless windows keep their rectangle: an outline would cost the X shape extension and the
// style draws its corners itself.
void MWindowSystemX11::SetShape(MControl&, MAlphaMask&) {}

MRectT<int> MWindowSystemX11::GetPositionAndSize(MControl& control) {
  Record* record = GetRecord(control);
  if (!record) return MRectT<int>(0, 0, -1, -1);
  Display* display = record->display;
  Window const target = record->window ? record->window : record->view;
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  // An unmapped top-level window is where the program asked last: a window manager passes the
  // requests of a window it does not manage on in its own time, so the server may not have them.
  bool const asked = display && record->window && !IsMapped(display, record->window);
  if (asked || !display || !target || !XGetGeometry(display, target, &root, &x, &y, &width, &height, &border, &depth)) {
    if (!record->window) return MRectT<int>(0, 0, record->Size.x - 1, record->Size.y - 1);
    return MRectT<int>(record->Position.x, record->Position.y, record->Position.x + record->Size.x - 1,
                       record->Position.y + record->Size.y - 1);
  }
  if (!record->window) return MRectT<int>(0, 0, int(width) - 1, int(height) - 1);
  Window child = 0;
  XTranslateCoordinates(display, target, root, 0, 0, &x, &y, &child);
  // Where a window manager or the user put the window, as later requests compare with.
  record->Position = MVector2DT<int>(x, y);
  return MRectT<int>(x, y, x + int(width) - 1, y + int(height) - 1);
}

void MWindowSystemX11::Maximize(MControl& control) {
  Record* record = GetRecord(control);
  if (record && record->window) record->MWindowStates::Maximize(control, [&] { return GetPositionAndSize(control); });
}

void MWindowSystemX11::UnMaximize(MControl& control) {
  Record* record = GetRecord(control);
  if (!record || !record->window) return;
  if (IsMinimized(control)) {
    // Back from minimized: mapped again, the maximized state forgotten, no placement restored.
    record->Minimized = false;
    XMapRaised(record->display, record->window);
    XFlush(record->display);
    record->IsMaximized = false;
    return;
  }
  record->MWindowStates::UnMaximize(control);
}

void MWindowSystemX11::Minimize(MControl& control) {
  Record* record = GetRecord(control);
  if (!record || !record->display || !record->window) return;
  if (HasWindowManager(record->display)) {
    XIconifyWindow(record->display, record->window, DefaultScreen(record->display));
  } else {
    XUnmapWindow(record->display, record->window);
    record->Minimized = true;
  }
  XSync(record->display, False);
}

bool MWindowSystemX11::IsMaximized(MControl& control) {
  Record* record = GetRecord(control);
  return record && record->IsMaximized;
}

bool MWindowSystemX11::IsMinimized(MControl& control) {
  Record* record = GetRecord(control);
  if (!record || !record->display || !record->window) return false;
  if (record->Minimized) return true;
  Atom const wmState = XInternAtom(record->display, "WM_STATE", True);
  if (wmState == None) return false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(record->display, record->window, wmState, 0, 2, False, wmState, &type, &format, &count, &after,
                     &data);
  bool const iconic = data && count >= 1 && format == 32 && reinterpret_cast<long*>(data)[0] == IconicState;
  if (data) XFree(data);
  return iconic;
}

void MWindowSystemX11::DrawResizeRect(MControl&, int, int, int, int, char) {}

// A drag outside the window still reaches it through X's implicit grab of a pressed button.
void MWindowSystemX11::SetMouseCapture(MControl&, char) {}
void MWindowSystemX11::ProcessMouseEnterLeave(MControl&, char) {}

void MWindowSystemX11::ShowAlert(MString const& text) {
  if (alertOwner_) MAlertX11::Show(alertOwner_->display_, text);
}

void MWindowSystemX11::ShowTitledAlert(MString const& title, MString const& text) {
  if (alertOwner_) MAlertX11::Show(alertOwner_->display_, title, text);
}

MX11Window* MWindowSystemX11::GetWindowObject(MControl& control) { return GetRecord(control); }
