/*
 * Brings a control's painting to the window's pixels, either straight through a drawer shifted to
 * the control's origin or by way of bitmaps. On the bitmap path both invalidating and painting ask
 * FindSurface where a control's pixels live, so marks and pixels meet in the same bitmap. A
 * control with its own bitmap starts from its ancestor's pixels, paints over them and copies the
 * result to the window; a deeper one paints into the ancestor's bitmap. Ancestors therefore have
 * to be painted before their descendants.
 */
#include "gui/MRenderer.h"

#include <algorithm>
#include <vector>

#include "draw/MBitmap.h"
#include "draw/MDrawerToMBitmap.h"
#include "draw/MDrawerUsingStyle.h"
#include "gui/MBitmapReserve.h"
#include "gui/MControl.h"
#include "gui/MStyle.h"

namespace {

// Where a control's pixels live under the bitmap renderer: the nearest ancestor with a bitmap of
// its own (null when there is none) with the offset of the control's origin in it, and whether
// the control keeps a bitmap of its own.
struct SurfacePlace {
  MControl* owner = nullptr;
  int dx = 0;
  int dy = 0;
  bool own = false;
};

SurfacePlace FindSurface(MControl& control) {
  // Every ancestor with a surface, nearest first, with the offset of the control's origin in it.
  struct Step {
    MControl* ancestor;
    int dx, dy;
  };
  std::vector<Step> steps;
  int dx = control.GetX(), dy = control.GetY();
  for (MControl* a = control.Parent; a; a = a->Parent) {
    // The step is stored before this ancestor's position is added, so the offset is relative to
    // the ancestor's own origin. Empty controls get no step, but their position still counts.
    if (a->ControlType != MControlType::Empty) steps.push_back({a, dx, dy});
    dx += a->GetX();
    dy += a->GetY();
  }
  int const levels = static_cast<int>(steps.size());  // the control's own level
  SurfacePlace place;
  // Levels count from 0 at the top, so a control with 7 surface ancestors still keeps a bitmap and
  // one with 8 does not.
  place.own = control.ControlType != MControlType::Empty && levels < MRenderer_MBitmap::MaxSurfaceLevels;
  if (steps.empty()) return place;
  // The nearest ancestor on a level that keeps bitmaps: the last steps are the top levels.
  Step const& s = steps[static_cast<std::size_t>(std::max(0, levels - MRenderer_MBitmap::MaxSurfaceLevels))];
  // With 10 steps the index is 2: seven surface ancestors lie above that one, so it is on level 7,
  // the last that keeps bitmaps. With 8 or fewer the index is 0, the nearest ancestor.
  place.owner = s.ancestor;
  place.dx = s.dx;
  place.dy = s.dy;
  return place;
}

MStyle& StyleOf(MControl& control) {
  MStyle* style = control.GetEffectiveStyle();
  M_ASSERT(style, "a control paints without a style");
  return *style;
}

// Null until the control's first paint into its own bitmap, and again after DropBitmap. The cast
// relies on nothing but an MBitmap being stored under this key.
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
  // A rectangle already inside the control's mark ends here, without touching the window's mark.
  if (!MarkRepaintRect(control, rect)) return false;
  if (MarkWindow && control.Window && control.Window != &control) {
    MControl& window = *control.Window;
    MarkRepaintRect(window,
                    rect.Moved(control.TotalPosition.x, control.TotalPosition.y).Intersection(window.VisibleRect));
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
  SurfacePlace const place = FindSurface(control);
  // A control with its own bitmap repaints from its own mark; one without needs the owner
  // repainted beneath it, so the mark is passed on in the owner's coordinates.
  if (place.own) return true;
  if (place.owner) MarkRepaintRect(*place.owner, rect.Moved(place.dx, place.dy).Intersection(place.owner->VisibleRect));
  return true;
}

void MRenderer_MBitmap::PaintControl(MControl& control, MRectT<int> const& clip, MPaintContext const& context) {
  if (control.ControlType == MControlType::Empty) return;
  SurfacePlace const place = FindSurface(control);
  if (!place.own) {
    PaintIntoOwner(control, clip, context, place.owner, place.dx, place.dy);
    return;
  }
  MVector2DT<int> const size = control.GetSizeInUse();
  MBitmap* bitmap = ControlBitmap(control);
  if (!bitmap) {
    bitmap = new MBitmap;
    // SystemData owns the bitmap from here on, so it stays for later paints and is not deleted
    // here.
    control.SystemData.SetOwned(BitmapKey, bitmap);
    MBitmapReserve::CreateFilled(*bitmap, size, MColor(0, 0, 0, 255));
  } else {
    // Keeps the pixels when the size is unchanged.
    MBitmapReserve::Create(*bitmap, size);
  }
  MRectT<int> const bounds(0, 0, bitmap->GetWidth() - 1, bitmap->GetHeight() - 1);
  bitmap->SetClipRect(clip.Intersection(bounds));

  MBitmap* beneath = place.owner ? ControlBitmap(*place.owner) : nullptr;
  if (place.owner) {
    // The source corner is the clip's corner in the owner's bitmap: clip.left 5 with place.dx 20
    // reads from x 25. If the owner has no bitmap yet, the control paints over whatever its own
    // bitmap holds.
    if (beneath) bitmap->BitBltFast(clip, *beneath, MVector2DT<int>(clip.left + place.dx, clip.top + place.dy));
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
  // Lifts this paint's clip, since the bitmap stays in use afterwards, for instance as the target
  // of PaintIntoOwner.
  bitmap->SetClipRect(bounds);

  context.WindowDrawer().BitBlt(clip.Moved(control.TotalPosition.x, control.TotalPosition.y), *bitmap,
                                MVector2DT<int>(clip.left, clip.top), 255, MColorOp::Copy);
}

void MRenderer_MBitmap::PaintIntoOwner(MControl& control, MRectT<int> const& clip, MPaintContext const& context,
                                       MControl* owner, int dx, int dy) {
  MBitmap* target = owner ? ControlBitmap(*owner) : nullptr;
  if (!target) return;  // the owner has not painted: nothing to paint over yet
  // Two drawers are chained: the style drawer shifts control coordinates by dx, dy and passes them
  // to this one, which writes into the owner's bitmap.
  MDrawerToMBitmap surface(target);
  surface.drawerFlag = DrawerFlag;
  {
    MDrawerUsingStyle<MDrawer> drawer(control, StyleOf(control));
    drawer.parentDrawer = &surface;
    drawer.originX = dx;
    drawer.originY = dy;
    MVector2DT<int> const size = control.GetSizeInUse();
    drawer.sizeWidth = size.x;
    drawer.sizeHeight = size.y;
    drawer.SetClipRect(clip);
    control.PaintControl(drawer);
  }
  target->SetClipRect(MRectT<int>(0, 0, target->GetWidth() - 1, target->GetHeight() - 1));
  // In the owner's coordinates, cut to its bitmap: clip (0, 0, 9, 9) with dx 20, dy 30 gives (20,
  // 30, 29, 39).
  MRectT<int> const painted =
      clip.Moved(dx, dy).Intersection(MRectT<int>(0, 0, target->GetWidth() - 1, target->GetHeight() - 1));
  if (painted.IsEmpty()) return;
  // TotalPosition minus dx, dy is the owner's origin in the window. At TotalPosition (120, 80) the
  // example's origin is (100, 50), so the pixels land at (120, 80, 129, 89).
  context.WindowDrawer().BitBlt(painted.Moved(control.TotalPosition.x - dx, control.TotalPosition.y - dy), *target,
                                MVector2DT<int>(painted.left, painted.top), 255, MColorOp::Copy);
}

std::unique_ptr<MDrawer> MRenderer_MBitmap::GetControlDrawer(MControl& control) {
  return std::make_unique<MDrawerUsingStyle<MDrawerToMBitmap>>(control, StyleOf(control));
}

void MRenderer_MBitmap::HideControl(MControl& control) { DropBitmap(control); }

void MRenderer_MBitmap::DestroyControl(MControl& control) { DropBitmap(control); }

void MRenderer_MBitmap::DropBitmap(MControl& control) {
  // Has to come before Remove, which deletes the owned bitmap; the reserve could no longer take
  // its pixel block afterwards.
  if (MBitmap* bitmap = ControlBitmap(control)) MBitmapReserve::Keep(*bitmap);
  control.SystemData.Remove(BitmapKey);
}
