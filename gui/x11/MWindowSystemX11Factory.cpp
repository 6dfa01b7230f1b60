// The X11 window system as the window manager's default: the one place that names it to the core.
#include "gui/MWindows.h"
#include "gui/x11/MWindowSystemX11.h"

void MWindowSystemX11::InstallAsDefault() {
  MWindows::DefaultWindowSystemFactory = []() -> MWindowSystem* { return new MWindowSystemX11(); };
}
