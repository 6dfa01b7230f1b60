/*
 * Releases what a cursor owns and switches the shared cursor mode in MWindowsInstance, where -1 is
 * the normal mode; without that instance a switch does nothing.
 */
#include "gui/MCursor.h"

#include "draw/MBitmap.h"
#include "gui/MControl.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"

MCursor::MCursor(MBitmap* bitmap, std::int16_t hotSpotX, std::int16_t hotSpotY)
    : Bitmap(bitmap), HotSpotX(hotSpotX), HotSpotY(hotSpotY) {}

MCursor::~MCursor() {
  Clear();
  delete Bitmap;
}

void MCursor::Clear() {
  Attachments.Clear();
  delete PlatformCursor;
  PlatformCursor = nullptr;
}

namespace {

void SetCursorMode(int mode) {
  if (!MWindowsInstance) return;
  MWindowsInstance->CursorMode = mode;
  if (MWindowSystem* system = MWindowsInstance->WindowSystem) {
    if (MControl* active = system->GetActiveWindow()) active->UpdateCursor();
  }
}

}  // namespace

void MWaitCursor::SetWait() { SetCursorMode(MStdCursor::Wait); }

void MWaitCursor::SetNormal() { SetCursorMode(-1); }

// The mode is saved before the body overwrites it, so nested objects unwind correctly when
// destroyed in reverse order.
MNormalCursor::MNormalCursor() : savedMode_(MWindowsInstance ? MWindowsInstance->CursorMode : -1) { SetCursorMode(-1); }

MNormalCursor::~MNormalCursor() { SetCursorMode(savedMode_); }
