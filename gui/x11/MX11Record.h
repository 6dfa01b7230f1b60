// MWindowSystemX11's private side, shared by its files: the X resources of one window and small Xlib helpers.
#pragma once

#include <array>
#include <cstdint>

#include "core/MString.h"
#include "draw/opengl/MDrawerOpenGL.h"
#include "gui/MWindowStates.h"
#include "gui/x11/MWindowSystemX11.h"
#include "gui/x11/MX11Window.h"

// Xlib and GLX come last: their macros (None, Bool, Status, ...) must not reach our headers.
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace mx11 {

// The text of the last X error; Xlib's default handler would end the process.
extern char lastXError[256];

inline Display* AsDisplay(void* display) { return static_cast<Display*>(display); }

bool IsMapped(Display* display, Window window);
// Whether a window manager runs on the display.
bool HasWindowManager(Display* display);
// Makes a menu window override-redirect before its first place or size (see its definition).
void KeepPopupFromManager(MControl const& control, Display* display, Window window, bool& overrideRedirect);

// From now on a broken connection ends the program with DisplayLostStatus and a line on
// standard error, and a write to it fails rather than raising SIGPIPE (MX11DisplayLoss.cpp).
void EndOnLostConnection();

}  // namespace mx11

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

  // The CPU path: the image (shared-memory or plain) presentation converts the window's pixels
  // into (the pixels and the damage are in MWindowStates).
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
  MVector2DT<int> GetWindowSize() const override { return Size; }

  bool Minimized = false;  // unmapped by Minimize where no window manager iconifies
  bool OverrideRedirect = false;  // a popup: no window manager places or frames it
  // The WM_NORMAL_HINTS last put on the window (flags, place, size, least and largest size):
  // unchanged hints are not sent again.
  std::array<long, 9> SentHints{};
};
