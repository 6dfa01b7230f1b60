// Marking repaint rectangles, handing them to the window system, and painting the tree.

#include "core/MGuard.h"
#include "draw/MBitmap.h"
#include "draw/MDrawer.h"
#include "gui/MControl.h"
#include "gui/MControlLock.h"
#include "gui/MRenderer.h"
#include "gui/MStyle.h"
#include "gui/MWindowSystem.h"

// Exists before any other global runs: painting may start from any static initialiser.
constinit MLock MControl::MPaintingInfo::Lock;

void MControl::Invalidate() { Invalidate(VisibleRect); }

// Marks twice: with the renderer in control coordinates, and in the window's DirtyRect in window
// coordinates. For a control at (20, 30), the rectangle (0, 0, 9, 9) adds (20, 30, 30, 40) to
// DirtyRect.
void MControl::Invalidate(MRectT<int> rect) {
  MControl* window = Window;
  if (!window || !window->Flags.HasSystemWindow || !window->Flags.WindowInitialized || !IsVisible()) return;
  // The flag alone is enough here, since PerformInvalidate takes the window's full size in this
  // mode and ignores DirtyRect.
  if (window->Flags.RepaintWholeWindow) {
    MLocker lock(MPaintingInfo::Lock);
    window->DirtyPending = 1;
    return;
  }
  rect = rect.Intersection(VisibleRect);
  InvalidateControl(rect);
  // One column and one row beyond the rectangle, so the platform's repaint always covers it.
  MRectT<int> const inWindow(rect.left + TotalPosition.x, rect.top + TotalPosition.y, rect.right + TotalPosition.x + 1,
                             rect.bottom + TotalPosition.y + 1);
  MLocker lock(MPaintingInfo::Lock);
  // The first mark since the last hand-off replaces DirtyRect; later ones extend it.
  if (!window->DirtyPending) {
    window->DirtyPending = 1;
    window->DirtyRect = inWindow;
  } else {
    window->DirtyRect.Unite(inWindow);
  }
}

// False means nothing was marked here: the rectangle is empty, the window has no renderer, or it
// repaints whole and needs no marks per control.
bool MControl::InvalidateControl(MRectT<int> const& rect) {
  if (rect.IsEmpty() || !Window || Window->Flags.RepaintWholeWindow || !Window->Renderer) return false;
  MLocker lock(MPaintingInfo::Lock);
  return Window->Renderer->InvalidateControl(*this, rect);
}

bool MControl::InvalidateControl() {
  MTreeLock lock(*this, 0);
  MVector2DT<int> const size = GetSizeInUse();
  return InvalidateControl(MRectT<int>(0, 0, size.x - 1, size.y - 1));
}

// Hands the marks gathered since the last call to the window system as one rectangle. It reads
// this object's own fields, so it must be called on the window, as Update does.
void MControl::PerformInvalidate() {
  MLocker lock(MPaintingInfo::Lock);
  if (!DirtyPending) return;
  DirtyPending = 0;
  MWindowSystem* system = GetSystemOfWindow();
  if (Flags.RepaintWholeWindow) {
    MVector2DT<int> const size = GetSizeInUse();
    if (system) system->Invalidate(*this, MRectT<int>(0, 0, size.x - 1, size.y - 1));
    return;
  }
  MRectT<int> const dirty = DirtyRect;
  DirtyRect = MRectT<int>(0, 0, -1, -1);
  if (system) system->Invalidate(*this, dirty);
}

// Moves the marks into the Acquired fields before painting, so one made while painting runs waits
// for the next pass.
void MControl::PerformPaintDispatch(MDrawer& windowDrawer) {
  MGuarded("MControl::PerformPaintDispatch", [&] {
    if (!Flags.RepaintWholeWindow) AcquireRepaintRectangle(nullptr);
    PaintDispatch(MPaintContext(windowDrawer));
  });
}

void MControl::AcquireRepaintRectangle(MRectT<int>* into) {
  if (Window && Window->Flags.RepaintWholeWindow) return;
  // The tree lock comes before the painting lock, the same order as in InvalidateControl(). The
  // recursion below takes both again at each level.
  MTreeLock treeLock(*this, 0);
  MLocker lock(MPaintingInfo::Lock);
  AcquiredRepaintRect = RepaintRect;
  AcquiredRepaintPending = RepaintPending;
  if (into) {
    AcquiredRepaintPending = 1;
    AcquiredRepaintRect.Unite(*into);
  }
  for (int i = 0; i < Children.GetCount(); ++i) {
    MControl* child = Children[i];
    // A hidden child loses its own marks, but its descendants are not visited and keep theirs.
    if (!child->IsVisible()) {
      child->AcquiredRepaintPending = 0;
      child->RepaintPending = 0;
      child->RepaintRect = MRectT<int>(0, 0, -1, -1);
      continue;
    }
    MRectT<int> part = AcquiredRepaintRect.Intersection(child->GetRect());
    // Even outside the parent's area the child is visited, because it or its descendants may have
    // marks of their own.
    if (part.IsEmpty()) {
      child->AcquireRepaintRectangle(nullptr);
    } else {
      // From parent to child coordinates: with the parent's area (10, 10, 49, 49) and a large
      // child at (30, 30), the overlap (30, 30, 49, 49) becomes (0, 0, 19, 19).
      part = part.Moved(-child->GetX(), -child->GetY());
      child->AcquireRepaintRectangle(&part);
    }
  }
  RepaintPending = 0;
  RepaintRect = MRectT<int>(0, 0, -1, -1);
}

// Paints a control before its children, so they land on top of it. A control with nothing acquired
// is skipped itself, yet its children are still visited.
void MControl::PaintDispatch(MPaintContext const& context) {
  if (!IsVisible()) return;
  MStyle* style = GetEffectiveStyle();
  if (style) style->PreparePainting(*this);
  // Read after PreparePainting, so a change the style makes there counts; the value is put back
  // once the renderer is done.
  PreparedInversion = Inverted;
  bool const inverted = Inverted;
  MRenderer* renderer = Window ? Window->Renderer : nullptr;
  if (renderer) {
    if (Window->Flags.RepaintWholeWindow) {
      if (!VisibleRect.IsEmpty()) renderer->PaintControl(*this, VisibleRect, context);
    } else if (AcquiredRepaintPending) {
      MRectT<int> const part = VisibleRect.Intersection(AcquiredRepaintRect);
      if (!part.IsEmpty()) renderer->PaintControl(*this, part, context);
    }
  }
  Inverted = inverted;
  for (int i = 0; i < Children.GetCount(); ++i) Children[i]->PaintDispatch(context);
}

// PaintBackground returning false suppresses Paint, and a collapsed control gets its background
// only.
void MControl::PaintControl(MDrawer& drawer) {
  if (PaintBackground(drawer) && !IsCollapsed()) Paint(drawer);
}

bool MControl::PaintBackground(MDrawer& drawer) {
  if (Window == this && BackgroundBitmap) {
    drawer.BitBlt(MRectT<int>(0, 0, BackgroundBitmap->GetWidth() - 1, BackgroundBitmap->GetHeight() - 1),
                  *BackgroundBitmap, MVector2DT<int>(0, 0), 255, MColorOp::Copy);
    return true;
  }
  MStyle* style = GetEffectiveStyle();
  return style ? style->PaintBackground(*this, drawer) : true;
}

MColor MControl::GetColor(MStdColor::Enum color) {
  MStyle* style = GetEffectiveStyle();
  return style ? style->GetColor(color, this, GetControlState()) : MColor(0, 0, 0, 0);
}

// Null when no style is in effect, so callers must check.
MFont* MControl::GetFontObject() {
  MStyle* style = GetEffectiveStyle();
  return style ? style->GetFont(static_cast<MStdFont::Enum>(Font), this, GetControlState()) : nullptr;
}
