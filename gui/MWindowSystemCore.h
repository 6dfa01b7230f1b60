#pragma once

#include <vector>

#include "gui/MEventLoop.h"
#include "gui/MWindowSystem.h"

struct MWindowStates;

// What the window-system back ends share above their platform, so that the tests' back end takes
// the program's road: the paint bookkeeping (damage recorded by Invalidate, painted by Update,
// the window's drawer, screenshots) and the loops (the application loop and the modal loops with
// their 25 ms tick, MModalTimer, nested on the GUI thread, each ended by its own flag). A back end
// finds a window's shared state (its record's MWindowStates), paints a window when asked
// (PaintWindow: through the tree's paint dispatch onto its screen) and waits for its platform's
// events (MEventLoop::WaitForEvents). GUI thread.
class MWindowSystemCore : public MWindowSystem, public MEventLoop {
public:
  // The application loop: a loop without a window of its own, ended by EndMWindows.
  void DoMWindows() override;
  void EndMWindows() override;
  void DoModal(MControl& control) override;
  void EndModal(MControl& control, MModalValue::Enum value) override;
  // The window of the innermost running loop; null for the application loop or none.
  MControl* GetInnermostModalWindow() const;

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
  struct Loop {
    MControl* window;     // null: the application loop
    bool ended;
    long long idleSince;  // MClock's time at its start; a back end may mark later work
  };
  // The innermost running loop, null when none runs.
  Loop* GetInnermostLoop() const { return loops_.empty() ? nullptr : loops_.back(); }

  // The shared state of the window's record, null without a record.
  virtual MWindowStates* GetWindowStates(MControl& control) = 0;
  // A window that paints through a drawer of its own (OpenGL): that drawer, and its pixels read
  // into bitmap. Null and false (the base) for a window painted into its bitmap.
  virtual MDrawer* GetOwnDrawer(MControl&) { return nullptr; }
  virtual bool GetOwnScreenshot(MControl&, MBitmap&) { return false; }

private:
  // Runs events until the loop ends, with the loop on the stack of running loops meanwhile.
  void RunLoop(Loop& loop);

  std::vector<Loop*> loops_;
};
