#pragma once

// What the X11 tests share: window handles as Xlib types, and a window manager on the display.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <thread>

// Xlib last: its macros must not reach our headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace x11test {

inline Window AsWindow(void* handle) { return static_cast<Window>(reinterpret_cast<std::uintptr_t>(handle)); }

inline Atom AtomOf(Display* display, char const* name) { return XInternAtom(display, name, False); }

// The window a root property names, 0 without one.
inline Window RootWindowProperty(Display* display, char const* name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window found = 0;
  XGetWindowProperty(display, DefaultRootWindow(display), AtomOf(display, name), 0, 1, False, XA_WINDOW, &type, &format,
                     &count, &after, &data);
  if (data && count == 1) found = static_cast<Window>(reinterpret_cast<long*>(data)[0]);
  if (data) XFree(data);
  return found;
}

// openbox on the test's display for the life of the object; nothing without a program to start.
class Openbox {
public:
  Openbox() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    char const* argv[] = {"openbox", "--sm-disable", nullptr};
    if (posix_spawnp(&pid_, "openbox", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
    // Running once it has named its check window on the root.
    for (int i = 0; pid_ && i < 500 && !running_; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      running_ = RootWindowProperty(display, "_NET_SUPPORTING_WM_CHECK") != 0;
    }
    XCloseDisplay(display);
  }
  ~Openbox() {
    if (!pid_) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Openbox(Openbox const&) = delete;
  Openbox& operator=(Openbox const&) = delete;
  bool Running() const { return running_; }

private:
  pid_t pid_ = 0;
  bool running_ = false;
};

}  // namespace x11test
