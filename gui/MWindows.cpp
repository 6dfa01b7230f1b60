#include "gui/MWindows.h"

bool MWindows::EnableGPU = true;

MWindows* MWindowsInstance = nullptr;

MWindowSystem* MGetWindowSystem() { return MWindowsInstance ? MWindowsInstance->WindowSystem : nullptr; }
