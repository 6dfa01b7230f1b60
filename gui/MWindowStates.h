#pragma once
// The part of a window's record that both window-system back ends keep by the same rules: the
// maximized state with the placement it returns to, the damage that waits for a paint, and the
// window's pixels on the CPU path with their drawer. A back end's record derives from it and
// tells the size of its window's pixels; what the platform does (mapping, reading the placement,
// putting pixels on screen) stays in the back end. GUI thread.

#include "core/MRectT.h"
#include "draw/MBitmap.h"
#include "draw/MDrawerToMBitmap.h"
#include "gui/MBitmapReserve.h"
#include "gui/MControl.h"

struct MWindowStates {
  MRectT<int> RestoreRect{0, 0, -1, -1};  // the placement a maximized window returns to
  bool IsMaximized = false;
  MRectT<int> Damage{0, 0, -1, -1};
  bool PaintRequested = false;
  // The CPU path: the window's pixels, their drawer (drawer flag 1) and the size of the last paint.
  MBitmap Bitmap;
  MDrawerToMBitmap BitmapDrawer;
  MVector2DT<int> PaintedSize;

  virtual ~MWindowStates() { MBitmapReserve::Keep(Bitmap); }

  // The size of the window's pixels as the platform last gave it.
  virtual MVector2DT<int> GetWindowSize() const = 0;

  // Maximizing a maximized window keeps the first placement. placement() reads the current one.
  template <typename Placement>
  void Maximize(MControl& control, Placement placement) {
    if (IsMaximized) return;
    IsMaximized = true;
    RestoreRect = placement();
    control.SetWindowPositionAndSize(control.GetScreenRect());
  }

  // Back to the placement before maximizing; a placement never read is never applied.
  void UnMaximize(MControl& control) {
    if (!IsMaximized) return;
    IsMaximized = false;
    if (!RestoreRect.IsEmpty()) control.SetWindowPositionAndSize(RestoreRect);
  }

  // Records damage and asks for a paint; a window repainted whole takes its whole size.
  void Invalidate(MControl const& control, MRectT<int> rect) {
    MControl const* top = control.Window ? control.Window : &control;
    if (top->Flags.RepaintWholeWindow) {
      MVector2DT<int> const size = GetWindowSize();
      rect = MRectT<int>(0, 0, size.x - 1, size.y - 1);
    }
    Damage.Unite(rect);
    PaintRequested = true;
  }

  // Hands over the damage of the asked-for paint and clears it; false when no paint was asked for.
  bool TakeDamage(MRectT<int>& damage) {
    if (!PaintRequested) return false;
    damage = Damage;
    Damage = MRectT<int>(0, 0, -1, -1);
    PaintRequested = false;
    return true;
  }

  // The paint of the window's tree into its pixels. At the first paint and after a resize the
  // bitmap is made anew at the window's size (through the reserve, as the controls' bitmaps) and
  // the whole tree marked: `rect`, what is to be put on screen, becomes the whole window, and the
  // answer is true (the back end drops what it kept of the old bitmap).
  bool PaintBitmap(MControl& control, MRectT<int>& rect) {
    MVector2DT<int> const size = GetWindowSize();
    bool const renewed = PaintedSize != size || BitmapDrawer.targetBitmap != &Bitmap;
    if (renewed) {
      MBitmapReserve::Create(Bitmap, size);
      BitmapDrawer.targetBitmap = &Bitmap;
      BitmapDrawer.drawerFlag = 1;
      PaintedSize = size;
      control.InvalidateControl();
      rect = MRectT<int>(0, 0, size.x - 1, size.y - 1);
    }
    control.PerformPaintDispatch(BitmapDrawer);
    return renewed;
  }
};
