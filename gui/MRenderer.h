#pragma once

#include <memory>

#include "core/MRectT.h"

class MControl;
class MDrawer;
class MWindows;

// What one paint of a window hands down its tree: the drawer into the window's pixels, chosen by
// the window system once for the paint (the software drawer over the window bitmap, or the
// window's OpenGL drawer). Lives for the paint, on the painting thread; the drawer is borrowed.
class MPaintContext {
public:
  explicit MPaintContext(MDrawer& windowDrawer) : windowDrawer_(windowDrawer) {}
  // The window's drawer with its clip reset to the whole window: a control's paint narrows it.
  MDrawer& WindowDrawer() const;

private:
  MDrawer& windowDrawer_;
};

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
  // Paints the part `rect` (control coordinates) of the control into the paint's window drawer.
  virtual void PaintControl(MControl& control, MRectT<int> const& rect, MPaintContext const& context) = 0;
  // A new style drawer for the control that draws nowhere: it answers the style's questions
  // (fonts, metrics, colours) for measuring outside a paint, and is freed with its owner.
  virtual std::unique_ptr<MDrawer> GetControlDrawer(MControl& control) = 0;
  virtual void HideControl(MControl&) {}
  virtual void DestroyControl(MControl&) {}

  // The drawer a control measures with: its window renderer's GetControlDrawer, else a temporary
  // software style drawer for its effective style; null when it has no style.
  static std::unique_ptr<MDrawer> DrawerForMeasuring(MControl& control);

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
  void PaintControl(MControl& control, MRectT<int> const& rect, MPaintContext const& context) override;
  std::unique_ptr<MDrawer> GetControlDrawer(MControl& control) override;

  unsigned char MarkWindow;
};

// Paints each control that has a surface of its own into a bitmap of its own (kept in the
// control's SystemData under "MBCP" until the control is hidden or destroyed, when its pixel
// block goes to MBitmapReserve for the next control of that size), starting from what
// its surface-owning ancestor shows beneath it, and copies the painted part into the window's
// drawer. Controls of type "empty" have no surface: their marks go to that ancestor.
//
// Only the first MaxSurfaceLevels levels of controls with a surface keep bitmaps of their own, so
// memory follows the window's area, not how deep its controls nest: a control below them paints
// straight into the bitmap of its ancestor on the last of those levels, and its marks go to that
// ancestor too, which then repaints with everything above it in the marked part.
class MRenderer_MBitmap : public MRenderer {
public:
  MRenderer_MBitmap(unsigned char drawerFlag = 0, unsigned char fillFlag = 1)
      : DrawerFlag(drawerFlag), FillFlag(fillFlag) {}
  bool InvalidateControl(MControl& control, MRectT<int> const& rect) override;
  void PaintControl(MControl& control, MRectT<int> const& rect, MPaintContext const& context) override;
  std::unique_ptr<MDrawer> GetControlDrawer(MControl& control) override;
  void HideControl(MControl& control) override;
  void DestroyControl(MControl& control) override;

  // The key of a control's bitmap in its SystemData.
  static int const BitmapKey;
  static constexpr int MaxSurfaceLevels = 8;

  unsigned char DrawerFlag;
  unsigned char FillFlag;

private:
  // A control below the levels that keep bitmaps, painted over its owner's bitmap (dx, dy: its
  // origin there) and copied from it to the window.
  void PaintIntoOwner(MControl& control, MRectT<int> const& clip, MPaintContext const& context, MControl* owner, int dx,
                      int dy);
  // Hands the control's bitmap, if any, to the reserve.
  static void DropBitmap(MControl& control);
};
