#pragma once

#include "gui/MEventLoop.h"
#include "gui/MWindowSystem.h"

struct MWindowStates;

// What the window-system back ends share above their platform, so that the tests' back end takes
// the program's road: the paint bookkeeping (damage recorded by Invalidate, painted by Update,
// the window's drawer, screenshots). A back end finds a window's shared state (its record's
// MWindowStates), paints a window when asked (PaintWindow: through the tree's paint dispatch onto
// its screen) and waits for its platform's events (MEventLoop::WaitForEvents). GUI thread.
class MWindowSystemCore : public MWindowSystem, public MEventLoop {
public:
  // Only records the damage: the painting lock is held here.
  void Invalidate(MControl& control, MRectT<int> rect) override;
  // Paints the damage recorded since the last paint; nothing when none was.
  void Update(MControl& control) override;
  // The window's own drawer when it has one (OpenGL), else the drawer over its bitmap, each with
  // its clip reset to the whole drawing; null without a record.
  MDrawer* GetDrawer(MControl& control) override;
  // Two rounds of the whole window through the paint road, then its pixels (alpha 255).
  bool GetScreenshot(MControl& control, MBitmap& bitmap) override;

  // The platform's paint request for `rect` (window coordinates): expose events, a resize and
  // Update call it. The back end paints the tree (MWindowStates::PaintBitmap, or a drawer of its
  // own) and puts the pixels on its screen.
  virtual void PaintWindow(MControl& control, MRectT<int> rect) = 0;

protected:
  // The shared state of the window's record, null without a record.
  virtual MWindowStates* GetWindowStates(MControl& control) = 0;
  // A window that paints through a drawer of its own (OpenGL): that drawer, and its pixels read
  // into bitmap. Null and false (the base) for a window painted into its bitmap.
  virtual MDrawer* GetOwnDrawer(MControl&) { return nullptr; }
  virtual bool GetOwnScreenshot(MControl&, MBitmap&) { return false; }
};
