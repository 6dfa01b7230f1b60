// MWindowSystemX11: the event pump, taking X events off the connection and handing them to their windows.
#include "gui/x11/MWindowSystemX11.h"

#include <ctime>
#include <utility>

#include "gui/MControl.h"
#include "gui/MSystemEventParams.h"
#include "gui/MWindows.h"
#include "gui/x11/MClipboardX11.h"

#include <poll.h>
#include <unistd.h>

#include "gui/x11/MX11Record.h"

using mx11::AsDisplay;
using mx11::lastXError;

namespace {

long long CoarseMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

MX11Window* MWindowSystemX11::ObjectOfWindow(unsigned long window) {
  if (!window) return nullptr;
  auto const isOf = [window](MX11Window const& object) { return object.view == window || object.window == window; };
  if (lastObject_ && isOf(*lastObject_)) return lastObject_;
  for (auto const& v : views_) {
    Record* record = GetRecord(*v.second);
    if (record && isOf(*record)) return lastObject_ = record;
  }
  return nullptr;
}

MControl* MWindowSystemX11::ControlOfView(unsigned long view) const {
  for (auto const& v : views_) {
    if (v.first == view) return v.second;
  }
  return nullptr;
}

int MWindowSystemX11::HandleDropEvent(MX11Window& window, XEvent& event) { return drops_.HandleEvent(window, event); }

namespace {

// The pointer's place an input event carries.
struct Place {
  int x, y, rootX, rootY;
  Bool sameScreen;
};

template <typename Event>
Place PlaceOf(Event const& e) {
  return Place{e.x, e.y, e.x_root, e.y_root, e.same_screen};
}

}  // namespace

void MWindowSystemX11::LearnPointer(MX11Window& object, XEvent& event) {
  Place place{};
  switch (event.type) {
    case MotionNotify:
      place = PlaceOf(event.xmotion);
      break;
    case ButtonPress:
    case ButtonRelease:
      place = PlaceOf(event.xbutton);
      break;
    case KeyPress:
    case KeyRelease:
      place = PlaceOf(event.xkey);
      break;
    case EnterNotify:
      place = PlaceOf(event.xcrossing);
      break;
    case LeaveNotify:
    case ConfigureNotify:
      // Gone from the window, or the window moved: the server knows better now.
      pointerView_ = 0;
      return;
    default:
      return;
  }
  // What another program sends carries whatever it put in.
  if (event.xany.send_event || !place.sameScreen) {
    pointerView_ = 0;
    return;
  }
  // The view lies at the origin of its window: the figures hold for both.
  pointerView_ = object.view;
  pointerInView_ = MVector2DT<int>(place.x, place.y);
  pointerOnScreen_ = MVector2DT<int>(place.rootX, place.rootY);
}

bool MWindowSystemX11::PressOutsidePopup(MX11Window& object, XEvent& event) {
  MControl* popup = grabbing_;
  if (!popup) return false;
  MControl* target = object.WindowControl;
  if (target == popup) {
    MVector2DT<int> const size = popup->GetSizeInUse();
    XButtonEvent const& press = event.xbutton;
    if (press.x >= 0 && press.y >= 0 && press.x < size.x && press.y < size.y) return false;
  } else if (target && target->Flags.MenuWindow) {
    return false;  // another menu of the chain takes its press itself
  }
  MSystemEventParams record;
  record.type = MSystemEventParams::Activation;
  record.flag = 0;
  record.otherWindow = target == popup ? nullptr : target;
  popup->EventDispatcher(record);
  return target == popup;
}

int MWindowSystemX11::FlushMessages(MControl&) {
  Display* display = AsDisplay(display_);
  if (!display) return 0;
  // Long work calls this after each of its steps, thousands of times a second. A round (reading
  // the connection, handling what came, painting what the work invalidated and putting it on the
  // screen) runs at most once per interval, or at once for input already read; a call between two
  // rounds costs a clock read. What such a call leaves stays marked: the next round, or the loop's
  // tick once the work returns to it, shows it.
  long long const now = CoarseMilliseconds();
  if (QLength(display) == 0 && now - lastWorkRound_ < WorkRoundIntervalMs) return 0;
  lastWorkRound_ = now;
  int const count = HandlePendingBatch(display);
  // What the tick would hand over: the marks of other threads and every window's dirty rectangle.
  if (windows_) windows_->OnTimer();
  PaintDamage();
  return count;
}

int MWindowSystemX11::FlushPendingEvents() {
  Display* display = AsDisplay(display_);
  if (!display) return 0;
  int const count = HandlePendingBatch(display);
  PaintDamage();
  return count;
}

// Damage handed over since the last paint: by the tick, by an expose, or by the flush itself.
void MWindowSystemX11::PaintDamage() {
  for (std::size_t i = 0; i < views_.size(); ++i) Update(*views_[i].second);
  // What the flush did (a view resized after its window, pixels put) reaches the server now, not
  // when the caller next waits on the connection: long work on the GUI thread may not for a while.
  if (Display* display = AsDisplay(display_)) XFlush(display);
}

int MWindowSystemX11::HandlePendingBatch(_XDisplay* display) {
  // A popup that could not take both grabs (Activate) closes now that its activation is over.
  if (MControl* popup = std::exchange(ungrabbed_, nullptr)) {
    MSystemEventParams record;
    record.type = MSystemEventParams::Activation;
    record.flag = 0;
    popup->EventDispatcher(record);
  }
  // The events pending now, not those their handling brings (repaints, answers to our own
  // requests): the timers run between two batches however fast events come. One read of the
  // connection here; the batch is then taken from the queue without another.
  int const pending = XEventsQueued(display, QueuedAfterReading);
  int count = 0;
  // However many are pending, a batch ends after 5 ms: the 25 ms tick must not wait long.
  // The coarse clock costs a few nanoseconds per event, and a few milliseconds of grain are enough.
  long long const end = CoarseMilliseconds() + 5;
  // Exposes are united per view until the last of a series (count 0) and then painted; other
  // events go to the window object of their window.
  while (count < pending && QLength(display) > 0) {
    if ((count & 7) == 7 && CoarseMilliseconds() > end) break;
    XEvent event;
    XNextEvent(display, &event);
    ++count;
    // Only selection and property events can be the clipboard's: the rest skip the call.
    if (event.type >= PropertyNotify && event.type <= SelectionNotify && clipboard_ && clipboard_->HandleEvent(&event))
      continue;
    // A new keyboard map (another layout, say) is read again before the next key.
    if (event.type == MappingNotify) {
      XRefreshKeyboardMapping(&event.xmapping);
      continue;
    }
    if (event.type == ConfigureNotify) {
      // Only the newest frame of a window counts: acting on each of a burst would lay the
      // window out through sizes it no longer has.
      XEvent newer;
      while (XCheckTypedWindowEvent(display, event.xconfigure.window, ConfigureNotify, &newer)) {
        event = newer;
        ++count;
      }
    }
    if (event.type != Expose) {
      if (MX11Window* object = ObjectOfWindow(static_cast<unsigned long>(event.xany.window))) {
        LearnPointer(*object, event);
        NoteUserTime(event);
        if (event.type == ButtonPress && PressOutsidePopup(*object, event)) continue;
        object->HandleEvent(event);
      }
      continue;
    }
    MControl* control = ControlOfView(static_cast<unsigned long>(event.xexpose.window));
    Record* record = control ? GetRecord(*control) : nullptr;
    if (!record) continue;
    XExposeEvent const& e = event.xexpose;
    Invalidate(*control, MRectT<int>(e.x, e.y, e.x + e.width - 1, e.y + e.height - 1));
    if (e.count == 0) Update(*control);
  }
  // Outside a batch the server is asked where the pointer is.
  pointerView_ = 0;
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
