/*
 * Runs the nested event loops and carries damage from its recording to its painting. Each loop
 * record lives in the frame of the method that started it and is listed in loops_ while it runs.
 * Ending a loop only sets its flag, so an outer loop can return only after the loops inside it
 * have. Invalidate and Update meet in the window's shared state: one stores damage there, the
 * other takes it out and paints.
 */
#include "gui/MWindowSystemCore.h"

#include "core/MScopeGuard.h"
#include "gui/MControl.h"
#include "gui/MModalTimer.h"
#include "gui/MWindowStates.h"

// ---- loops ----

void MWindowSystemCore::DoMWindows() {
  Loop loop{nullptr, false, MClock::Now()};
  RunLoop(loop);
}

void MWindowSystemCore::EndMWindows() {
  // Searches from the innermost loop outwards and passes over modal loops, which keep running
  // until their own flag is set.
  for (auto it = loops_.rbegin(); it != loops_.rend(); ++it) {
    if (!(*it)->window) {
      (*it)->ended = true;
      return;
    }
  }
}

void MWindowSystemCore::DoModal(MControl& control) {
  Loop loop{&control, false, MClock::Now()};
  MModalTimer timer;
  RunLoop(loop);
}

void MWindowSystemCore::EndModal(MControl& control, MModalValue::Enum value) {
  if (control.ModalResult != MModalValue::None) return;
  control.ModalResult = value;
  for (auto it = loops_.rbegin(); it != loops_.rend(); ++it) {
    if ((*it)->window == &control) {
      (*it)->ended = true;
      return;
    }
  }
}

MControl* MWindowSystemCore::GetInnermostModalWindow() const {
  Loop const* loop = GetInnermostLoop();
  return loop ? loop->window : nullptr;
}

void MWindowSystemCore::RunLoop(Loop& loop) {
  loops_.push_back(&loop);
  // Pops the entry even when RunUntil throws; otherwise loops_ would keep a pointer into a
  // finished frame.
  MScopeGuard pop([this] { loops_.pop_back(); });
  RunUntil(loop.ended);
}

// ---- painting ----

void MWindowSystemCore::Invalidate(MControl& control, MRectT<int> rect) {
  if (MWindowStates* states = GetWindowStates(control)) states->Invalidate(control, rect);
}

void MWindowSystemCore::Update(MControl& control) {
  MWindowStates* states = GetWindowStates(control);
  MRectT<int> damage;
  // TakeDamage clears the record before the paint starts, so damage added during the paint waits
  // for the next Update.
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
