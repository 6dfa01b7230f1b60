#include "gui/MRenderer.h"

#include "draw/MBitmap.h"
#include "draw/MDrawerUsingStyle.h"
#include "gui/MControl.h"
#include "gui/MPaintRects.h"
#include "gui/MStyle.h"

using namespace MPaintRects;

namespace {

// The nearest ancestor with a surface of its own, and the offset of `control`'s origin in it;
// null when every ancestor is "empty".
MControl* SurfaceAncestor(MControl& control, int& dx, int& dy) {
  dx = control.GetX();
  dy = control.GetY();
  for (MControl* a = control.Parent; a; a = a->Parent) {
    if (a->ControlType != MControlType::Empty) return a;
    dx += a->GetX();
    dy += a->GetY();
  }
  return nullptr;
}

MStyle& StyleOf(MControl& control) {
  MStyle* style = control.GetEffectiveStyle();
  M_ASSERT(style, "a control paints without a style");
  return *style;
}

MBitmap* ControlBitmap(MControl& control) {
  return static_cast<MBitmap*>(control.SystemData.GetObject(MRenderer_MBitmap::BitmapKey));
}

}  // namespace

int const MRenderer_MBitmap::BitmapKey = MString("MBCP").FourCC();

MDrawer& MPaintContext::WindowDrawer() const {
  windowDrawer_.SetClipRect(MRectT<int>(0, 0, windowDrawer_.GetWidth() - 1, windowDrawer_.GetHeight() - 1));
  return windowDrawer_;
}

std::unique_ptr<MDrawer> MRenderer::DrawerForMeasuring(MControl& control) {
  if (control.Window && control.Window->Renderer) return control.Window->Renderer->GetControlDrawer(control);
  MStyle* style = control.GetEffectiveStyle();
  if (!style) return nullptr;
  return std::make_unique<MDrawerUsingStyle<MDrawerToMBitmap>>(control, *style);
}

// ---- to the window ----

bool MRenderer_ToWindow::InvalidateControl(MControl& control, MRectT<int> const& rect) {
  if (!MarkRepaintRect(control, rect)) return false;
  if (MarkWindow && control.Window && control.Window != &control) {
    MControl& window = *control.Window;
    MarkRepaintRect(window,
                    Intersect(Moved(rect, control.TotalPosition.x, control.TotalPosition.y), window.VisibleRect));
  }
  return true;
}

void MRenderer_ToWindow::PaintControl(MControl& control, MRectT<int> const& rect, MPaintContext const& context) {
  if (control.ControlType == MControlType::Empty) return;
  MDrawerUsingStyle<MDrawer> drawer(control, StyleOf(control));
  drawer.parentDrawer = &context.WindowDrawer();
  drawer.originX = control.TotalPosition.x;
  drawer.originY = control.TotalPosition.y;
  MVector2DT<int> const size = control.GetSizeInUse();
  drawer.sizeWidth = size.x;
  drawer.sizeHeight = size.y;
  drawer.SetClipRect(rect);
  control.PaintControl(drawer);
}

std::unique_ptr<MDrawer> MRenderer_ToWindow::GetControlDrawer(MControl& control) {
  return std::make_unique<MDrawerUsingStyle<MDrawer>>(control, StyleOf(control));
}

// ---- through control bitmaps ----

bool MRenderer_MBitmap::InvalidateControl(MControl& control, MRectT<int> const& rect) {
  if (!MarkRepaintRect(control, rect)) return false;
  if (control.ControlType != MControlType::Empty) return true;
  int dx = 0, dy = 0;
  if (MControl* owner = SurfaceAncestor(control, dx, dy))
    MarkRepaintRect(*owner, Intersect(Moved(rect, dx, dy), owner->VisibleRect));
  return true;
}

void MRenderer_MBitmap::PaintControl(MControl& control, MRectT<int> const& clip, MPaintContext const& context) {
  if (control.ControlType == MControlType::Empty) return;
  MVector2DT<int> const size = control.GetSizeInUse();
  MBitmap* bitmap = ControlBitmap(control);
  if (!bitmap) {
    bitmap = new MBitmap;
    control.SystemData.SetOwned(BitmapKey, bitmap);
    bitmap->Create(size);
    bitmap->FillRectangleFast(MRectT<int>(0, 0, size.x - 1, size.y - 1), MColor(0, 0, 0, 255));
  } else {
    // Keeps the pixels when the size is unchanged.
    bitmap->Create(size);
  }
  MRectT<int> const bounds(0, 0, bitmap->GetWidth() - 1, bitmap->GetHeight() - 1);
  bitmap->SetClipRect(Intersect(clip, bounds));

  int dx = 0, dy = 0;
  MControl* owner = control.Parent ? SurfaceAncestor(control, dx, dy) : nullptr;
  MBitmap* beneath = owner ? ControlBitmap(*owner) : nullptr;
  if (owner) {
    if (beneath) bitmap->BitBltFast(clip, *beneath, MVector2DT<int>(clip.left + dx, clip.top + dy));
  } else if (control.ControlType != MControlType::Window && FillFlag) {
    bitmap->FillRectangleFast(clip, MColor(0, 0, 0, 255));
  }

  {
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(control, StyleOf(control));
    drawer.targetBitmap = bitmap;
    drawer.drawerFlag = DrawerFlag;
    drawer.SetClipRect(clip);
    control.PaintControl(drawer);
  }
  bitmap->SetClipRect(bounds);

  context.WindowDrawer().BitBlt(Moved(clip, control.TotalPosition.x, control.TotalPosition.y), *bitmap,
                                MVector2DT<int>(clip.left, clip.top), 255, MColorOp::Copy);
}

std::unique_ptr<MDrawer> MRenderer_MBitmap::GetControlDrawer(MControl& control) {
  return std::make_unique<MDrawerUsingStyle<MDrawerToMBitmap>>(control, StyleOf(control));
}

void MRenderer_MBitmap::HideControl(MControl& control) { control.SystemData.Remove(BitmapKey); }

void MRenderer_MBitmap::DestroyControl(MControl& control) { control.SystemData.Remove(BitmapKey); }
