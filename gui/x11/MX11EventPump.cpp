// MWindowSystemX11: the event pump, taking X events off the connection and handing them to their windows.
#include "gui/x11/MWindowSystemX11.h"

#include "gui/MControl.h"
#include "gui/x11/MClipboardX11.h"

#include <poll.h>
#include <unistd.h>

#include "gui/x11/MX11Record.h"

using mx11::AsDisplay;
using mx11::lastXError;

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
