#pragma once

#include "core/MRectT.h"

class MControl;
class MDrawer;
class MWindows;

// How a window's controls reach its pixels: straight into the window's drawer (OpenGL) or
// through a bitmap per control (software). The window owns its renderer and deletes it through
// this base. Marking repaint rectangles is shared by every renderer. GUI thread; the painting
// lock guards the rectangles.
class MRenderer {
public:
  MRenderer() = default;
  MRenderer(MRenderer const&) = delete;
  MRenderer& operator=(MRenderer const&) = delete;
  virtual ~MRenderer() = default;

  virtual void Initialize(MWindows& windows) { windows_ = &windows; }
  virtual void InitControl(MControl&) {}
  virtual bool InvalidateControl(MControl& control, MRectT<int> const& rect) = 0;
  virtual void PaintControl(MControl& control, MRectT<int> const& rect) = 0;
  virtual MDrawer* GetControlDrawer(MControl& control) = 0;
  virtual void ReleaseControlDrawer(MControl& control, MDrawer& drawer) = 0;
  virtual void HideControl(MControl&) {}
  virtual void DestroyControl(MControl&) {}

  // Adds the rectangle (control coordinates) to the control's repaint rectangle: 0 when it lies
  // inside already (nothing changes), else 1 with the rectangle united in and the pending mark set.
  static int MarkRepaintRect(MControl& control, MRectT<int> const& rect);

protected:
  MWindows* windows_ = nullptr;
};
