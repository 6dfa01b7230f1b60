#include "gui/MWindowSystemCore.h"

#include "gui/MControl.h"
#include "gui/MWindowStates.h"

void MWindowSystemCore::Invalidate(MControl& control, MRectT<int> rect) {
  if (MWindowStates* states = GetWindowStates(control)) states->Invalidate(control, rect);
}

void MWindowSystemCore::Update(MControl& control) {
  MWindowStates* states = GetWindowStates(control);
  MRectT<int> damage;
  if (states && states->TakeDamage(damage)) PaintWindow(control, damage);
}

MDrawer* MWindowSystemCore::GetDrawer(MControl& control) {
  MWindowStates* states = GetWindowStates(control);
  if (!states) return nullptr;
  if (MDrawer* own = GetOwnDrawer(control)) return own;
  MDrawer& drawer = states->BitmapDrawer;
  drawer.SetClipRect(MRectT<int>(0, 0, drawer.GetWidth() - 1, drawer.GetHeight() - 1));
  return &drawer;
}

bool MWindowSystemCore::GetScreenshot(MControl& control, MBitmap& bitmap) {
  for (int round = 0; round < 2; ++round) {
    control.Invalidate();
    control.PerformInvalidate();
    control.Update();
  }
  if (GetOwnScreenshot(control, bitmap)) return true;
  if (MWindowStates* states = GetWindowStates(control)) {
    bitmap.Duplicate(states->Bitmap);
    bitmap.SetAlpha(255);
  }
  return true;
}
