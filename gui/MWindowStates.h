#pragma once
// The part of a window's record that both window-system back ends keep by the same rules: the
// maximized state with the placement it returns to, and the damage that waits for a paint. A back
// end's record derives from it; what the platform does (mapping, reading the placement, putting
// pixels on screen) stays in the back end. GUI thread.

#include "core/MRectT.h"
#include "gui/MControl.h"

struct MWindowStates {
  MRectT<int> RestoreRect{0, 0, -1, -1};  // the placement a maximized window returns to
  bool IsMaximized = false;
  MRectT<int> Damage{0, 0, -1, -1};
  bool PaintRequested = false;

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
  void Invalidate(MControl const& control, MRectT<int> rect, MVector2DT<int> size) {
    MControl const* top = control.Window ? control.Window : &control;
    if (top->Flags.RepaintWholeWindow) rect = MRectT<int>(0, 0, size.x - 1, size.y - 1);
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
};
