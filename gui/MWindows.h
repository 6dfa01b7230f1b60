#pragma once

class MControl;
class MStyle;
class MWindowSystem;

// The window manager, one per process (MWindowsInstance). So far it carries what the window
// system and the control core read of it: the GPU switch and the window system every platform
// window goes through. Its style, window list, tick and settings come with the window manager.
class MWindows {
public:
  // OpenGL drawing is allowed; true at start. The window system clears it for good when the
  // OpenGL set-up of a window fails with an error.
  static bool EnableGPU;

  MWindows() = default;
  MWindows(MWindows const&) = delete;
  MWindows& operator=(MWindows const&) = delete;

  // The window system, borrowed; set at start-up before any window is made.
  MWindowSystem* WindowSystem = nullptr;
  // The style of windows that have none of their own, borrowed; null until one is installed.
  MStyle* DefaultStyle = nullptr;
};

extern MWindows* MWindowsInstance;

// The window system of the window manager, or null when there is none.
MWindowSystem* MGetWindowSystem();
