// MWindowSystemX11: showing, hiding and activating windows (the focus, the manager's activation, the popups' grabs).
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include "gui/MControl.h"
#include "gui/MSystemEventParams.h"
#include "gui/x11/MWindowSystemX11.h"
#include "gui/x11/MX11Drop.h"
#include "gui/x11/MX11Record.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

using mx11::HasWindowManager;
using mx11::IsMapped;
using mx11::KeepPopupFromManager;

namespace {

// XCheckIfEvent's test for the events that place or frame the window `data` points at.
Bool IsPlacementOf(Display*, XEvent* event, XPointer data) {
  Window const window = *reinterpret_cast<Window const*>(data);
  return (event->type == ConfigureNotify || event->type == ReparentNotify) && event->xany.window == window;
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
void DispatchActivation(MControl& control, std::uint8_t active, MControl* other = nullptr) {
  MSystemEventParams record;
  record.type = MSystemEventParams::Activation;
  record.flag = active;
  record.otherWindow = other;
  control.EventDispatcher(record);
}

// XIfEvent's test for the change of the property `data` points at.
Bool IsChangeOf(Display*, XEvent* event, XPointer data) {
  return event->type == PropertyNotify && event->xproperty.atom == *reinterpret_cast<Atom const*>(data);
}

// The server's time now, from the change of an empty property of the window: it is the time a
// program that has not yet seen an event of its own has to give.
Time ServerTimeNow(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return CurrentTime;
  XSelectInput(display, window, attributes.your_event_mask | PropertyChangeMask);
  Atom stamp = XInternAtom(display, "_MSETUP_TIME_STAMP", False);
  XChangeProperty(display, window, stamp, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  XIfEvent(display, &event, IsChangeOf, reinterpret_cast<XPointer>(&stamp));
  XSelectInput(display, window, attributes.your_event_mask);
  XDeleteProperty(display, window, stamp);
  return event.xproperty.time;
}

void SetUserTime(Display* display, Window window, unsigned long time) {
  long const value = static_cast<long>(time);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char const*>(&value), 1);
}

}  // namespace

bool MWindowSystemX11::HasOtherWindowUp(MControl const& control) {
  for (auto const& [view, other] : views_) {
    if (other == &control || other->Flags.MenuWindow) continue;
    Record* record = GetRecord(*other);
    if (record && record->display && record->window && IsMapped(record->display, record->window)) return true;
  }
  return false;
}

unsigned long MWindowSystemX11::UserTime(Display* display, unsigned long window) {
  return lastUserTime_ ? lastUserTime_ : ServerTimeNow(display, window);
}

void MWindowSystemX11::NoteUserTime(XEvent const& event) {
  if (event.xany.send_event) return;
  if (event.type == KeyPress) lastUserTime_ = event.xkey.time;
  if (event.type == ButtonPress) lastUserTime_ = event.xbutton.time;
}

void MWindowSystemX11::Show(MControl& control) {
  Record* record = GetRecord(control);
  if (record && record->display && control.Flags.AcceptsFiles)
    MX11DropTarget::MakeAware(record->display, record->window ? record->window : record->view);
  if (!record || !record->display || !record->window) return;
  Display* display = record->display;
  KeepPopupFromManager(control, display, record->window, record->OverrideRedirect);
  // No window of ours floats above other programs: a window with an owner stays above its owner
  // only (WM_TRANSIENT_FOR, SetParent). The hints say where the window is before a manager sees it.
  UpdateNormalHints(*record, control);
  record->Minimized = false;
  // A window shown while no other of ours is up has no window of its own to take the focus from:
  // a manager that keeps new windows from stealing the focus measures it by the user's time (the
  // user's last act here, else now, as the program was just started), and its activation request
  // is the one it honours; a focus set at the mapping it may take back.
  bool const alone = !control.Flags.MenuWindow && !HasOtherWindowUp(control);
  unsigned long const userTime = alone ? UserTime(display, record->window) : 0;
  if (alone) SetUserTime(display, record->window, userTime);
  XMapRaised(display, record->window);
  XSync(display, False);
  // The focus can only go to a viewable window; a window manager may take a moment to map it.
  for (int i = 0; i < 200 && !IsMapped(display, record->window); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (IsMapped(display, record->window)) XSetInputFocus(display, record->window, RevertToParent, CurrentTime);
  if (alone && HasWindowManager(display))
    SendNetMessage(display, record->window, "_NET_ACTIVE_WINDOW", 1, long(userTime), 0);
  // What a window manager did to the window while mapping it (its place, its frame) is taken now:
  // taken after the program's next request, that old figure would undo the request.
  XSync(display, False);
  XEvent event;
  while (XCheckIfEvent(display, &event, IsPlacementOf, reinterpret_cast<XPointer>(&record->window)))
    record->HandleEvent(event);
  XFlush(display);
}

void MWindowSystemX11::Hide(MControl& control) {
  Record* record = GetRecord(control);
  if (!record || !record->display || !record->window) return;
  if (grabbing_ == &control) ReleaseGrab(record->display);
  if (ungrabbed_ == &control) ungrabbed_ = nullptr;
  XUnmapWindow(record->display, record->window);
  XSync(record->display, False);
  if (active_ == &control) active_ = nullptr;
}

// The active popup takes every press and key of the display: a press outside the windows of the
// program reaches it (and closes it, see the pump), keys reach it without the focus, even where a
// window manager has since given the focus to another window of the program.
bool MWindowSystemX11::GrabForPopup(MControl& control, Display* display, unsigned long window) {
  unsigned const mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  if (XGrabPointer(display, window, True, mask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) != GrabSuccess)
    return false;
  if (XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess) {
    XUngrabPointer(display, CurrentTime);
    XFlush(display);
    return false;
  }
  grabbing_ = &control;
  if (ungrabbed_ == &control) ungrabbed_ = nullptr;
  return true;
}

void MWindowSystemX11::ReleaseGrab(Display* display) {
  XUngrabPointer(display, CurrentTime);
  XUngrabKeyboard(display, CurrentTime);
  XFlush(display);
  grabbing_ = nullptr;
}

void MWindowSystemX11::Activate(MControl& control) {
  Record* record = GetRecord(control);
  if (record && record->display && record->window) {
    Display* display = record->display;
    XRaiseWindow(display, record->window);
    bool const mapped = IsMapped(display, record->window);
    if (mapped) XSetInputFocus(display, record->window, RevertToParent, CurrentTime);
    if (HasWindowManager(display) && !control.Flags.MenuWindow)
      SendNetMessage(display, record->window, "_NET_ACTIVE_WINDOW", 2, CurrentTime, 0);
    if (grabbing_ && grabbing_ != &control) ReleaseGrab(display);
    // A popup without both grabs would leave its keys or the presses outside it to other windows
    // while it stays open: it closes, as it would to a press outside.
    if (control.Flags.MenuWindow && mapped && grabbing_ != &control && !GrabForPopup(control, display, record->window))
      ungrabbed_ = &control;
    XFlush(display);
    // Without a window manager nobody tells the window that lost the activation: do it here.
    MControl* previous = active_;
    active_ = &control;
    if (previous && previous != &control) DispatchActivation(*previous, 0, &control);
  }
  DispatchActivation(control, 1);
}

MControl* MWindowSystemX11::GetActiveWindow() { return active_; }
