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

// Paints every control straight into the window's drawer (the OpenGL path). With mark window
// set, a control's mark is also marked on the window, so the window's own paint covers it.
class MRenderer_ToWindow : public MRenderer {
public:
  explicit MRenderer_ToWindow(unsigned char markWindow = 1) : MarkWindow(markWindow) {}
  bool InvalidateControl(MControl& control, MRectT<int> const& rect) override;
  void PaintControl(MControl& control, MRectT<int> const& rect) override;
  MDrawer* GetControlDrawer(MControl& control) override;
  void ReleaseControlDrawer(MControl& control, MDrawer& drawer) override;

  unsigned char MarkWindow;
};

// Paints each control that has a surface of its own into a bitmap of its own (kept in the
// control's SystemData under "MBCP" until the control is hidden or destroyed), starting from what
// its surface-owning ancestor shows beneath it, and copies the painted part into the window's
// drawer. Controls of type "empty" have no surface: their marks go to that ancestor.
class MRenderer_MBitmap : public MRenderer {
public:
  MRenderer_MBitmap(unsigned char drawerFlag = 0, unsigned char fillFlag = 1)
      : DrawerFlag(drawerFlag), FillFlag(fillFlag) {}
  bool InvalidateControl(MControl& control, MRectT<int> const& rect) override;
  void PaintControl(MControl& control, MRectT<int> const& rect) override;
  MDrawer* GetControlDrawer(MControl& control) override;
  void ReleaseControlDrawer(MControl& control, MDrawer& drawer) override;
  void HideControl(MControl& control) override;
  void DestroyControl(MControl& control) override;

  // The key of a control's bitmap in its SystemData.
  static int const BitmapKey;

  unsigned char DrawerFlag;
  unsigned char FillFlag;
};
