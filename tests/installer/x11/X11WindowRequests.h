#pragma once

// What a window manager does to the program's windows, done from a connection of the test's own:
// find a window by its name, ask it to close, lay another window over it,
// read what it shows.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <string>
#include <thread>

namespace x11requests {

// The window's name (_NET_WM_NAME); empty when it has none.
inline std::string NameOf(Display* display, Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long length = 0, after = 0;
  unsigned char* title = nullptr;
  XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 256, False, AnyPropertyType,
                     &type, &format, &length, &after, &title);
  std::string name;
  if (title && format == 8) name.assign(reinterpret_cast<char*>(title), length);
  if (title) XFree(title);
  return name;
}

// The window with this name below parent (a window manager reparents top-level windows into
// frames), or 0.
inline Window FindNamed(Display* display, Window parent, std::string const& name, int depth = 0) {
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (depth > 3 || !XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    if (NameOf(display, children[i]) == name) found = children[i];
    if (!found) found = FindNamed(display, children[i], name, depth + 1);
  }
  if (children) XFree(children);
  return found;
}

inline Window FindNamed(Display* display, std::string const& name) {
  return FindNamed(display, DefaultRootWindow(display), name);
}

// The window with this name once it appears, looked for until the deadline; 0 when it never does.
inline Window WaitForNamed(Display* display, std::string const& name,
                           std::chrono::steady_clock::time_point deadline) {
  Window found = FindNamed(display, name);
  while (!found && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    found = FindNamed(display, name);
  }
  return found;
}

// The window manager's close request (WM_DELETE_WINDOW).
inline void AskToClose(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

// Lays a window of the colour exactly over the target, as a window moved across it would: an
// override-redirect window, mapped and raised. The caller destroys it.
inline Window CoverWith(Display* display, Window target, unsigned long colour) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, target, &attributes);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display, target, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  XSetWindowAttributes set{};
  set.override_redirect = True;
  set.background_pixel = colour;
  Window const cover = XCreateWindow(display, DefaultRootWindow(display), x, y, unsigned(attributes.width),
                                     unsigned(attributes.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect | CWBackPixel, &set);
  XMapRaised(display, cover);
  XSync(display, False);
  return cover;
}

// The share of white pixels (in percent) of a 64 x 64 block at the centre of the window on the
// screen; -1 when it cannot be read.
inline int WhiteShareOnScreen(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return -1;
  XImage* image = XGetImage(display, window, attributes.width / 2 - 32, attributes.height / 2 - 32, 64, 64, AllPlanes,
                            ZPixmap);
  if (!image) return -1;
  int white = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) white += (XGetPixel(image, x, y) & 0xFFFFFF) == 0xFFFFFF;
  XDestroyImage(image);
  return white * 100 / (64 * 64);
}

}  // namespace x11requests
