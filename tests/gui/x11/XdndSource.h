#pragma once

#include <cstring>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// The dragging side of XDND on a connection of its own, as another program would drag files
// onto a window: it owns the XdndSelection, sends the drag's messages, answers the request for
// the list (with the data, or with nothing) and records what the target answers.
class XdndSource {
public:
  // `types`: up to three offered types; `data`: the URI list, served when `serve` is set.
  XdndSource(std::string data, std::string type = "text/uri-list", bool serve = true)
      : display(XOpenDisplay(nullptr)), data_(std::move(data)), serve_(serve) {
    if (!display) return;
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    offered_ = Atom("text/plain");
    type_ = Atom(type.c_str());
    XSetSelectionOwner(display, Atom("XdndSelection"), window, CurrentTime);
    XSync(display, False);
  }
  ~XdndSource() {
    if (!display) return;
    XDestroyWindow(display, window);
    XCloseDisplay(display);
  }
  XdndSource(XdndSource const&) = delete;
  XdndSource& operator=(XdndSource const&) = delete;

  void Enter(unsigned long target) { Send(target, "XdndEnter", 5L << 24, long(offered_), long(type_), 0); }
  void Position(unsigned long target) {
    Send(target, "XdndPosition", 0, (10L << 16) | 10L, CurrentTime, long(Atom("XdndActionCopy")));
  }
  void Drop(unsigned long target) { Send(target, "XdndDrop", 0, CurrentTime, 0, 0); }

  // Handles what arrived for the source.
  void Pump() {
    while (XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type == SelectionRequest) {
        XSelectionRequestEvent const& r = e.xselectionrequest;
        XEvent reply;
        std::memset(&reply, 0, sizeof reply);
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        reply.xselection.property = None;
        if (serve_ && r.target == type_) {
          XChangeProperty(display, r.requestor, r.property, type_, 8, PropModeReplace,
                          reinterpret_cast<unsigned char const*>(data_.data()), int(data_.size()));
          reply.xselection.property = r.property;
        }
        XSendEvent(display, r.requestor, False, NoEventMask, &reply);
        XFlush(display);
      } else if (e.type == ClientMessage && e.xclient.message_type == Atom("XdndStatus")) {
        ++statuses;
        statusAccepted = (e.xclient.data.l[1] & 1) != 0;
      } else if (e.type == ClientMessage && e.xclient.message_type == Atom("XdndFinished")) {
        finished = true;
        finishedAccepted = (e.xclient.data.l[1] & 1) != 0;
      }
    }
  }

  Display* display;
  Window window = 0;
  int statuses = 0;
  bool statusAccepted = false;
  bool finished = false;
  bool finishedAccepted = false;

private:
  ::Atom Atom(char const* name) { return XInternAtom(display, name, False); }
  void Send(unsigned long target, char const* kind, long l1, long l2, long l3, long l4) {
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = Atom(kind);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(window);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &e);
    XFlush(display);
  }

  std::string data_;
  bool serve_;
  ::Atom offered_ = 0;
  ::Atom type_ = 0;
};
