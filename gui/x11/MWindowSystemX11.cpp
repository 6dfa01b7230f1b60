#include "gui/x11/MWindowSystemX11.h"

#include "gui/x11/MAlertX11.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/MError.h"
#include "core/MString.h"
#include "draw/MBitmap.h"
#include "draw/MDrawerToMBitmap.h"
#include "draw/opengl/MDrawerOpenGL.h"
#include "gui/MControl.h"
#include "gui/MInputGate.h"
#include "gui/MModalTimer.h"
#include "gui/MSystemEventParams.h"
#include "gui/MTimer.h"
#include "gui/MWindowStates.h"
#include "gui/MWindows.h"
#include "gui/x11/MClipboardX11.h"
#include "gui/x11/MX11Window.h"
#include "io/MClipboard.h"
#include "io/MModuleInstance.h"

// Xlib and GLX come last: their macros (None, Bool, Status, ...) must not reach our headers.
#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

namespace {

// The text of the last X error; Xlib's default handler would end the process.
char lastXError[256];

int RecordXError(Display* display, XErrorEvent* event) {
  XGetErrorText(display, event->error_code, lastXError, sizeof lastXError);
  return 0;
}

Display* AsDisplay(void* display) { return static_cast<Display*>(display); }

void* AsHandle(Window window) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)); }

Window AsWindow(void* handle) { return static_cast<Window>(reinterpret_cast<std::uintptr_t>(handle)); }

void SetUTF8Property(Display* display, Window window, char const* name, MString const& text) {
  MCHARBuffer const utf8 = text.GetUTF8(false);
  Atom const property = XInternAtom(display, name, False);
  Atom const type = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, window, property, type, 8, PropModeReplace,
                  reinterpret_cast<unsigned char const*>(utf8.GetBytes() ? utf8.GetBytes() : ""), utf8.GetSize());
}

}  // namespace

// The X resources of one window, freed with the record; its window object takes the input.
class MWindowSystemX11::Record : public MX11Window, public MWindowStates {
public:
  explicit Record(Display* display) : display(display) {}
  ~Record() override {
    if (!display) return;
    if (context) {
      if (glXGetCurrentContext() == context) glXMakeCurrent(display, None, nullptr);
      glXDestroyContext(display, context);
    }
    ReleaseImage();
    if (gc) XFreeGC(display, gc);
    if (view) XDestroyWindow(display, view);
    if (window) XDestroyWindow(display, window);
    if (colormap) XFreeColormap(display, colormap);
    XFlush(display);
  }

  Display* display;
  Colormap colormap = 0;
  GLXContext context = nullptr;
  MDrawerOpenGL OpenGLDrawer;

  // The CPU path: the window's pixels, their drawer, the size of the last paint, and the image
  // (shared-memory or plain) presentation converts into (the damage is in MWindowStates).
  MBitmap Bitmap;
  MDrawerToMBitmap BitmapDrawer;
  MVector2DT<int> PaintedSize;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  XImage* image = nullptr;
  bool imageShared = false;
  XShmSegmentInfo shm{};

  void ReleaseImage() {
    if (!image) return;
    if (imageShared) {
      XShmDetach(display, &shm);
      XSync(display, False);
      XDestroyImage(image);
      shmdt(shm.shmaddr);
      shm = XShmSegmentInfo{};
    } else {
      XDestroyImage(image);  // frees the pixels too
    }
    image = nullptr;
    imageShared = false;
  }
  bool Minimized = false;  // unmapped by Minimize where no window manager iconifies
  bool AboveSet = false;   // _NET_WM_STATE_ABOVE is on the window
};

MWindowSystemX11* MWindowSystemX11::alertOwner_ = nullptr;
bool MWindowSystemX11::SelectCarbon = false;
MWindowSystemX11* MWindowSystemX11::SharedOpenGLOwner = nullptr;

namespace {
void ReleaseOwnersSharedOpenGL() {
  if (MWindowSystemX11::SharedOpenGLOwner) MWindowSystemX11::SharedOpenGLOwner->ReleaseSharedOpenGL();
}
}  // namespace

namespace {

bool IsMapped(Display* display, Window window) {
  XWindowAttributes attributes;
  return window && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Whether a window manager runs: it announces itself on the root window.
bool HasWindowManager(Display* display) {
  Atom const check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                     &data);
  bool const found = data && count == 1;
  if (data) XFree(data);
  return found;
}

void SendNetMessage(Display* display, Window window, char const* name, long l0, long l1, long l2) {
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, name, False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = l0;
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// The activation record every back end sends, with or without a platform window.
void DispatchActivation(MControl& control, std::uint8_t active) {
  MSystemEventParams record;
  record.type = MSystemEventParams::Activation;
  record.flag = active;
  control.EventDispatcher(record);
}

}  // namespace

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
  if (!display_) {
    XSetErrorHandler(RecordXError);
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

bool MWindowSystemX11::HasOpenGLContext(MControl& control) {
  Record* record = GetRecord(control);
  return record && record->context;
}

bool MWindowSystemX11::EnsureSharedOpenGL() {
  Display* display = AsDisplay(display_);
  if (visualInfo_ && sharedContext_) return true;
  int errorBase = 0, eventBase = 0;
  if (!glXQueryExtension(display, &errorBase, &eventBase)) return false;
  if (!visualInfo_) {
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, None};
    visualInfo_ = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (!visualInfo_) return false;
  }
  lastXError[0] = 0;
  sharedContext_ = glXCreateContext(display, static_cast<XVisualInfo*>(visualInfo_), nullptr, True);
  XSync(display, False);
  if (sharedContext_ && lastXError[0]) {
    glXDestroyContext(display, static_cast<GLXContext>(sharedContext_));
    sharedContext_ = nullptr;
  }
  return sharedContext_ != nullptr;
}

void MWindowSystemX11::SetUpOpenGL(Record& record, MControl& control) {
  Display* display = AsDisplay(display_);
  lastXError[0] = 0;
  GLXContext context =
      glXCreateContext(display, static_cast<XVisualInfo*>(visualInfo_), static_cast<GLXContext>(sharedContext_), True);
  XSync(display, False);
  if (context && lastXError[0]) {
    glXDestroyContext(display, context);
    context = nullptr;
  }
  // No context: the window paints on the CPU path, and nobody is told.
  if (!context) return;
  record.context = context;
  try {
    lastXError[0] = 0;
    if (!glXMakeCurrent(display, record.view, context)) {
      XSync(display, False);
      MString text("Error starting OpenGL context. ");
      text << (lastXError[0] ? MString(lastXError) : MString("System malfunction."));
      MThrowText(text, 0);
    }
    control.InitializeOpenGL(record.OpenGLDrawer);
    glXMakeCurrent(display, None, nullptr);
  } catch (MException const& e) {
    glXMakeCurrent(display, None, nullptr);
    MWindows::EnableGPU = false;
    MString text(
        "Sorry, your system is out of GPU resources. The software will switch to CPU emulated mode. "
        "Please consider buying a modern graphics card. Check software settings or documentation "
        "about disabling this message by permanently switching to CPU emulated mode.\n\n"
        "Information: ");
    text << e.message;
    MShowFatalError(text);
  }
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
  record->Size = size;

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
    XSizeHints sizeHints;
    std::memset(&sizeHints, 0, sizeof sizeHints);
    sizeHints.flags = USPosition | USSize;
    sizeHints.x = position.x;
    sizeHints.y = position.y;
    sizeHints.width = int(width);
    sizeHints.height = int(height);
    XSetWMNormalHints(display, record->window, &sizeHints);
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
  if (openGL) SetUpOpenGL(*record, control);
  record->WindowControl = &control;
  XFlush(display);
}

void MWindowSystemX11::DestroyWindowControl(MControl& control) {
  views_.erase(std::remove_if(views_.begin(), views_.end(), [&](auto const& v) { return v.second == &control; }),
               views_.end());
  if (active_ == &control) active_ = nullptr;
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
    XMoveWindow(record->display, record->window, position.x, position.y);
    XFlush(record->display);
  }
  control.Position = position;
}

void MWindowSystemX11::SetPositionAndSize(MControl& control, MRectT<int> const& rect) {
  Record* record = GetRecord(control);
  if (!record) return;
  int const width = std::max(1, rect.right - rect.left + 1);
  int const height = std::max(1, rect.bottom - rect.top + 1);
  record->Position = MVector2DT<int>(rect.left, rect.top);
  record->Size = MVector2DT<int>(width, height);
  if (!record->display) return;
  if (record->window) XMoveResizeWindow(record->display, record->window, rect.left, rect.top, width, height);
  if (record->view) XResizeWindow(record->display, record->view, width, height);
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
  if (!display || !target || !XGetGeometry(display, target, &root, &x, &y, &width, &height, &border, &depth)) {
    if (!record->window) return MRectT<int>(0, 0, record->Size.x - 1, record->Size.y - 1);
    return MRectT<int>(record->Position.x, record->Position.y, record->Position.x + record->Size.x - 1,
                       record->Position.y + record->Size.y - 1);
  }
  if (!record->window) return MRectT<int>(0, 0, int(width) - 1, int(height) - 1);
  Window child = 0;
  XTranslateCoordinates(display, target, root, 0, 0, &x, &y, &child);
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

void MWindowSystemX11::Show(MControl& control) {
  Record* record = GetRecord(control);
  if (record && record->display && control.Flags.AcceptsFiles)
    MX11DropTarget::MakeAware(record->display, record->window ? record->window : record->view);
  if (!record || !record->display || !record->window) return;
  Display* display = record->display;
  if (!record->AboveSet) {
    // Every window of ours floats above ordinary ones, as panels do; set before the first map so a
    // window manager honours it.
    Atom const above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
    XChangeProperty(display, record->window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char const*>(&above), 1);
    record->AboveSet = true;
  }
  record->Minimized = false;
  XMapRaised(display, record->window);
  XSync(display, False);
  // The focus can only go to a viewable window; a window manager may take a moment to map it.
  for (int i = 0; i < 200 && !IsMapped(display, record->window); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (IsMapped(display, record->window)) XSetInputFocus(display, record->window, RevertToParent, CurrentTime);
  XFlush(display);
}

void MWindowSystemX11::Hide(MControl& control) {
  Record* record = GetRecord(control);
  if (!record || !record->display || !record->window) return;
  XUnmapWindow(record->display, record->window);
  XSync(record->display, False);
  if (active_ == &control) active_ = nullptr;
}

void MWindowSystemX11::Activate(MControl& control) {
  Record* record = GetRecord(control);
  if (record && record->display && record->window) {
    Display* display = record->display;
    XRaiseWindow(display, record->window);
    if (IsMapped(display, record->window)) XSetInputFocus(display, record->window, RevertToParent, CurrentTime);
    if (HasWindowManager(display)) SendNetMessage(display, record->window, "_NET_ACTIVE_WINDOW", 2, CurrentTime, 0);
    XFlush(display);
    // Without a window manager nobody tells the window that lost the activation: do it here.
    MControl* previous = active_;
    active_ = &control;
    if (previous && previous != &control) DispatchActivation(*previous, 0);
  }
  DispatchActivation(control, 1);
}

MControl* MWindowSystemX11::GetActiveWindow() { return active_; }
// The application loop: a loop without a window of its own, ended by EndMWindows.
void MWindowSystemX11::DoMWindows() {
  Loop loop{nullptr, false};
  RunLoop(loop);
}

void MWindowSystemX11::EndMWindows() {
  for (auto it = loops_.rbegin(); it != loops_.rend(); ++it) {
    if (!(*it)->window) {
      (*it)->ended = true;
      return;
    }
  }
}
void MWindowSystemX11::DrawResizeRect(MControl&, int, int, int, int, char) {}
// ---- painting ----

void MWindowSystemX11::ReleaseSharedOpenGL() {
  Display* display = AsDisplay(display_);
  if (display && sharedContext_) {
    if (glXGetCurrentContext() == static_cast<GLXContext>(sharedContext_)) glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, static_cast<GLXContext>(sharedContext_));
  }
  if (visualInfo_) XFree(visualInfo_);
  sharedContext_ = nullptr;
  visualInfo_ = nullptr;
  openGLTried_ = false;
}

MX11Window* MWindowSystemX11::ObjectOfWindow(unsigned long window) {
  if (!window) return nullptr;
  for (auto const& v : views_) {
    Record* record = GetRecord(*v.second);
    if (record && (record->view == window || record->window == window)) return record;
  }
  return nullptr;
}

MControl* MWindowSystemX11::ControlOfView(unsigned long view) const {
  for (auto const& v : views_) {
    if (v.first == view) return v.second;
  }
  return nullptr;
}

MBitmap* MWindowSystemX11::GetWindowBitmap(MControl& control) {
  Record* record = GetRecord(control);
  return record ? &record->Bitmap : nullptr;
}

void MWindowSystemX11::PaintWindow(MControl& control, MRectT<int> rect) {
  Record* record = GetRecord(control);
  if (!record || !record->view) return;
  if (record->context) {
    // The GPU path: the asked rectangle joins the dirty region, which is painted into the drawer.
    control.InvalidateControl(rect);
    PresentOpenGL(control, record->Size, PaintDispatch, &control);
    return;
  }
  MVector2DT<int> const size = record->Size;
  if (record->PaintedSize != size || record->BitmapDrawer.targetBitmap != &record->Bitmap) {
    record->Bitmap.Create(size);
    record->BitmapDrawer.targetBitmap = &record->Bitmap;
    record->BitmapDrawer.drawerFlag = 1;
    record->PaintedSize = size;
    record->ReleaseImage();
    control.InvalidateControl();
    rect = MRectT<int>(0, 0, size.x - 1, size.y - 1);
  }
  control.PerformPaintDispatch();
  Present(*record, rect);
}

void MWindowSystemX11::Present(Record& record, MRectT<int> rect) {
  Display* display = record.display;
  int const w = record.Bitmap.GetWidth(), h = record.Bitmap.GetHeight();
  rect = MRectT<int>(std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, w - 1),
                     std::min(rect.bottom, h - 1));
  if (rect.right < rect.left || rect.bottom < rect.top || !record.visual) return;
  if (record.image && record.imageShared != useShm_) record.ReleaseImage();
  if (!record.image && useShm_) {
    record.image = XShmCreateImage(display, record.visual, unsigned(record.depth), ZPixmap, nullptr, &record.shm,
                                   unsigned(w), unsigned(h));
    if (record.image) {
      record.shm.shmid =
          shmget(IPC_PRIVATE, std::size_t(record.image->bytes_per_line) * std::size_t(h), IPC_CREAT | 0600);
      void* address = record.shm.shmid >= 0 ? shmat(record.shm.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
      bool attached = false;
      if (address != reinterpret_cast<void*>(-1)) {
        record.shm.shmaddr = record.image->data = static_cast<char*>(address);
        record.shm.readOnly = False;
        lastXError[0] = 0;
        attached = XShmAttach(display, &record.shm) && (XSync(display, False), lastXError[0] == 0);
      }
      // The segment goes away with its last user.
      if (record.shm.shmid >= 0) shmctl(record.shm.shmid, IPC_RMID, nullptr);
      if (attached) {
        record.imageShared = true;
      } else {
        // The server cannot reach our memory (a remote display): plain images from now on.
        if (address != reinterpret_cast<void*>(-1)) shmdt(address);
        record.image->data = nullptr;
        XDestroyImage(record.image);
        record.image = nullptr;
        record.shm = XShmSegmentInfo{};
        shmAvailable_ = useShm_ = false;
      }
    }
  }
  if (!record.image) {
    record.image = XCreateImage(display, record.visual, unsigned(record.depth), ZPixmap, 0, nullptr, unsigned(w),
                                unsigned(h), 32, 0);
    if (!record.image) return;
    record.image->data = static_cast<char*>(std::malloc(std::size_t(record.image->bytes_per_line) * std::size_t(h)));
    if (!record.image->data) {
      XDestroyImage(record.image);
      record.image = nullptr;
      return;
    }
  }
  XImage* image = record.image;
  // The alpha of the window bitmap is dropped.
  auto shift = [](unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++s;
    }
    return s;
  };
  auto bits = [](unsigned long mask, int s) {
    int n = 0;
    for (mask >>= s; mask & 1; mask >>= 1) ++n;
    return n;
  };
  int const rs = shift(image->red_mask), gs = shift(image->green_mask), bs = shift(image->blue_mask);
  int const rb = bits(image->red_mask, rs), gb = bits(image->green_mask, gs), bb = bits(image->blue_mask, bs);
  bool const fast = image->bits_per_pixel == 32 && rb == 8 && gb == 8 && bb == 8 &&
                    image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
  for (int y = rect.top; y <= rect.bottom; ++y) {
    MColor const* src = record.Bitmap.GetRow(y);
    if (fast && rs == 16 && gs == 8 && bs == 0) {
      // The usual 24-bit visual: constant shifts let the compiler vectorise the row.
      auto* row = reinterpret_cast<std::uint32_t*>(image->data + std::size_t(y) * std::size_t(image->bytes_per_line));
      for (int x = rect.left; x <= rect.right; ++x) {
        MColor const c = src[x];
        row[x] = (std::uint32_t(c.red) << 16) | (std::uint32_t(c.green) << 8) | std::uint32_t(c.blue);
      }
    } else if (fast) {
      auto* row = reinterpret_cast<std::uint32_t*>(image->data + std::size_t(y) * std::size_t(image->bytes_per_line));
      for (int x = rect.left; x <= rect.right; ++x) {
        MColor const c = src[x];
        row[x] = (std::uint32_t(c.red) << rs) | (std::uint32_t(c.green) << gs) | (std::uint32_t(c.blue) << bs);
      }
    } else {
      for (int x = rect.left; x <= rect.right; ++x) {
        MColor const c = src[x];
        unsigned long const pixel = ((unsigned long)(c.red >> (8 - std::min(rb, 8))) << rs) |
                                    ((unsigned long)(c.green >> (8 - std::min(gb, 8))) << gs) |
                                    ((unsigned long)(c.blue >> (8 - std::min(bb, 8))) << bs);
        XPutPixel(image, x, y, pixel);
      }
    }
  }
  unsigned const rw = unsigned(rect.right - rect.left + 1), rh = unsigned(rect.bottom - rect.top + 1);
  if (record.imageShared)
    XShmPutImage(display, record.view, record.gc, image, rect.left, rect.top, rect.left, rect.top, rw, rh, False);
  else
    XPutImage(display, record.view, record.gc, image, rect.left, rect.top, rect.left, rect.top, rw, rh);
  XFlush(display);
}

// Only records the damage and asks for a paint: the painting lock is held here.
void MWindowSystemX11::Invalidate(MControl& control, MRectT<int> rect) {
  Record* record = GetRecord(control);
  if (!record) return;
  record->MWindowStates::Invalidate(control, rect, record->Size);
}

void MWindowSystemX11::Update(MControl& control) {
  Record* record = GetRecord(control);
  MRectT<int> damage;
  if (record && record->TakeDamage(damage)) PaintWindow(control, damage);
}

MDrawer* MWindowSystemX11::GetDrawer(MControl& control) {
  Record* record = GetRecord(control);
  if (!record) return nullptr;
  if (record->context) return OpenGLDrawerOf(control);
  MDrawer& drawer = record->BitmapDrawer;
  drawer.SetClipRect(MRectT<int>(0, 0, drawer.GetWidth() - 1, drawer.GetHeight() - 1));
  return &drawer;
}

bool MWindowSystemX11::GetScreenshot(MControl& control, MBitmap& bitmap) {
  for (int round = 0; round < 2; ++round) {
    control.Invalidate();
    control.PerformInvalidate();
    control.Update();
  }
  if (OpenGLScreenshot(control, bitmap)) return true;
  if (Record* record = GetRecord(control)) {
    bitmap.Duplicate(record->Bitmap);
    bitmap.SetAlpha(255);
  }
  return true;
}
// ---- OpenGL ----

void MWindowSystemX11::PaintDispatch(MDrawerOpenGL&, void* control) {
  static_cast<MControl*>(control)->PerformPaintDispatch();
}

MDrawerOpenGL* MWindowSystemX11::OpenGLDrawerOf(MControl& control) {
  Record* record = GetRecord(control);
  if (!record || !record->context) return nullptr;
  MDrawerOpenGL& drawer = record->OpenGLDrawer;
  drawer.SetClipRect(MRectT<int>(0, 0, drawer.GetWidth() - 1, drawer.GetHeight() - 1));
  return &drawer;
}

bool MWindowSystemX11::MakeCurrent(Record& record) {
  return glXMakeCurrent(AsDisplay(display_), record.view, record.context) != 0;
}

void MWindowSystemX11::ClearCurrent() { glXMakeCurrent(AsDisplay(display_), None, nullptr); }

bool MWindowSystemX11::OpenGLScreenshot(MControl& control, MBitmap& bitmap) {
  Record* record = GetRecord(control);
  if (!record || !record->context) return false;
  // A fresh frame of the whole window read before its swap: the front buffer of an X window holds
  // whatever covers it, and the back buffer is undefined after a swap.
  control.InvalidateControl();
  PresentOpenGL(control, record->Size, PaintDispatch, &control, &bitmap);
  return true;
}

void MWindowSystemX11::PresentOpenGL(MControl& control, MVector2DT<int> size,
                                     void (*paint)(MDrawerOpenGL& drawer, void* data), void* data,
                                     MBitmap* screenshot) {
  Record* record = GetRecord(control);
  if (!record || !record->context || !MakeCurrent(*record)) return;
  MDrawerOpenGL& drawer = record->OpenGLDrawer;
  try {
    drawer.StartPainting(size);
    if (paint) paint(drawer, data);
    drawer.FinishPainting();
    if (screenshot) {
      glReadBuffer(GL_BACK);
      drawer.GetScreenShot(*screenshot);
    }
  } catch (...) {
    ClearCurrent();
    throw;
  }
  glXSwapBuffers(AsDisplay(display_), record->view);
  ClearCurrent();
}

// A drag outside the window still reaches it through X's implicit grab of a pressed button.
void MWindowSystemX11::SetMouseCapture(MControl&, char) {}
void MWindowSystemX11::ProcessMouseEnterLeave(MControl&, char) {}

// ---- loops ----

void MWindowSystemX11::ShowAlert(MString const& text) {
  if (alertOwner_) MAlertX11::Show(alertOwner_->display_, text);
}

void MWindowSystemX11::ShowTitledAlert(MString const& title, MString const& text) {
  if (alertOwner_) MAlertX11::Show(alertOwner_->display_, title, text);
}

MX11Window* MWindowSystemX11::GetWindowObject(MControl& control) { return GetRecord(control); }

int MWindowSystemX11::HandleDropEvent(MX11Window& window, XEvent& event) { return drops_.HandleEvent(window, event); }

int MWindowSystemX11::FlushMessages(MControl&) { return FlushPendingEvents(); }

int MWindowSystemX11::FlushPendingEvents() {
  Display* display = AsDisplay(display_);
  if (!display) return 0;
  int count = 0;
  // Exposes are united per view until the last of a series (count 0) and then painted; other
  // events are taken off the connection; their translation into input records comes later.
  // XPending reads the connection; it is asked only once the events read before are handled.
  while (QLength(display) > 0 || XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    ++count;
    if (clipboard_ && clipboard_->HandleEvent(&event)) continue;
    // A new keyboard map (another layout, say) is read again before the next key.
    if (event.type == MappingNotify) {
      XRefreshKeyboardMapping(&event.xmapping);
      continue;
    }
    if (event.type != Expose) {
      if (MX11Window* object = ObjectOfWindow(static_cast<unsigned long>(event.xany.window)))
        object->HandleEvent(event);
      continue;
    }
    MControl* control = ControlOfView(static_cast<unsigned long>(event.xexpose.window));
    Record* record = control ? GetRecord(*control) : nullptr;
    if (!record) continue;
    XExposeEvent const& e = event.xexpose;
    Invalidate(*control, MRectT<int>(e.x, e.y, e.x + e.width - 1, e.y + e.height - 1));
    if (e.count == 0) Update(*control);
  }
  // Damage the tick handed over since.
  for (std::size_t i = 0; i < views_.size(); ++i) Update(*views_[i].second);
  return count;
}

void MWindowSystemX11::WaitForEvents(int timeoutMs, bool const& ended) {
  Display* display = AsDisplay(display_);
  if (ended) return;
  if (!display) {
    // Nothing can arrive: only the timers move the loop on.
    usleep(static_cast<useconds_t>((timeoutMs < 0 || timeoutMs > 25 ? 25 : timeoutMs) * 1000));
    return;
  }
  if (XPending(display) == 0) {
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, timeoutMs);
  }
  FlushPendingEvents();
}

void MWindowSystemX11::DoModal(MControl& control) {
  Loop loop{&control, false};
  MModalTimer timer;
  RunLoop(loop);
}

void MWindowSystemX11::EndModal(MControl& control, MModalValue::Enum value) {
  if (control.ModalResult != 0) return;  // (Xlib defines None)
  control.ModalResult = value;
  for (auto it = loops_.rbegin(); it != loops_.rend(); ++it) {
    if ((*it)->window == &control) {
      (*it)->ended = true;
      return;
    }
  }
}

void MWindowSystemX11::RunLoop(Loop& loop) {
  loops_.push_back(&loop);
  try {
    RunUntil(loop.ended);
  } catch (...) {
    loops_.pop_back();
    throw;
  }
  loops_.pop_back();
}
