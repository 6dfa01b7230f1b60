// MEnvelopeGraph: input, point editing, change notification, help and state.
#include <algorithm>
#include <cmath>

#include "core/MEventBase.h"
#include "core/MTranslator.h"
#include "editors/MEnvelopeGraph.h"
#include "editors/MEnvelopeGraphPixels.h"
#include "editors/MGraphEditor.h"
#include "gui/MControlLock.h"
#include "gui/MSystemEventParams.h"
#include "io/MXmlItem.h"
#include "presets/MXmlStore.h"

namespace {

using EnvelopeEventE = MSystemEventParams;

bool EnvelopeGraphInside(MGraphEditor& editor, MVector2DT<int> p) {
  return editor.ClientRect.IsInside(p);
}

// Touches only the Selected bit, so the fixed, locked and smoothing flags of a point survive. It
// takes no lock itself: the callers hold EnvelopeLock.
void EnvelopeGraphSelectAll(MEnvelope& envelope, bool on) {
  for (int i = 0; i < envelope.points.GetCount(); ++i) {
    unsigned char& f = envelope.points[i]->flags;
    f = on ? (f | MEnvelopeItem::Selected) : (f & ~MEnvelopeItem::Selected);
  }
}

int EnvelopeGraphSelectedCount(MEnvelope const& envelope) {
  int n = 0;
  for (int i = 0; i < envelope.points.GetCount(); ++i) n += (envelope.points[i]->flags & MEnvelopeItem::Selected) ? 1 : 0;
  return n;
}

// Compares addresses and never reads the point behind the argument, so it can be asked about a
// pointer that Repair may have removed from the list. That is how a drag finds its point again
// after indices have shifted.
int EnvelopeGraphIndexOf(MEnvelope const& envelope, MEnvelopeItem const* point) {
  for (int i = 0; i < envelope.points.GetCount(); ++i) {
    if (envelope.points[i] == point) return i;
  }
  return -1;
}

// 2 * num / den - 1 clamped to -1..1; the undefined 0/0 keeps the old value (never a NaN).
double EnvelopeGraphHandleRatio(double num, double den, double old) {
  // Maps a position between two ends to -1..1: 3 of 4 units gives 2 * 3 / 4 - 1 = 0.5, and the
  // middle gives 0. A zero den with a nonzero num yields an infinity, which the clamp turns into
  // -1 or 1.
  double const v = 2 * num / den - 1;
  return std::isnan(v) ? old : std::clamp(v, -1.0, 1.0);
}

// num / den clamped to 0..1; 0/0 keeps the old value.
double EnvelopeGraphWidthRatio(double num, double den, double old) {
  // The signs of num and den cancel, so one formula serves both sides of a point: -0.2 of -0.4 is
  // 0.5. A pointer on the wrong side of the point makes the quotient negative and ends at 0.
  double const v = num / den;
  return std::isnan(v) ? old : std::clamp(v, 0.0, 1.0);
}

}  // namespace

// ---- notification ----

void MEnvelopeGraph::FireChange() {
  OnChange.Execute(MEventProcessor::Global, MOnNotifyParams(this));
  OnAfterChange.Execute(MEventProcessor::Global, MOnNotifyParams(this));
}

// Without NotifyImmediately the steps of a drag or stroke merely raise ChangePending, so however
// many there are, the button release sends a single notification. Edits with no release to wait
// for, such as the wheel and the Delete key, call FireChange directly.
void MEnvelopeGraph::SetChanged(bool changed) {
  if (Has(NotifyImmediately))
    FireChange();
  else
    Set(ChangePending, changed);
}

// ---- input ----

int MEnvelopeGraph::Event(MGraphEditor& editor, MSystemEventParams const& event) {
  using E = EnvelopeEventE;
  // Event coordinates are turned into editor pixels here, once; the handlers below and
  // LastPosition all use this form.
  MVector2DT<int> const p(event.x - editor.TotalPosition.x, event.y - editor.TotalPosition.y);
  // A button or modifier counts as held when either the event or the editor reports it.
  unsigned const buttons = event.buttons | editor.GetButtons();
  bool const control = (buttons & E::ControlKey) != 0;
  bool const shift = (buttons & E::ShiftKey) != 0;
  // Ends a middle or right button stroke. The flag is cleared before the events go out, and 0
  // tells the caller that the release had nothing to announce.
  auto announcePending = [&] {
    if (!Has(ChangePending)) return 0;
    Set(ChangePending, false);
    FireChange();
    return 1;
  };
  switch (event.type) {
    case E::LeftDown:
      return LeftPress(editor, event, p, buttons);
    case E::RightDown: {
      // A plain right press is left unhandled because its menu opens on the release; just the Ctrl
      // eraser starts here.
      if (!control) return 0;
      MTreeLock lock(editor, 1);
      DeletePoints(editor, p.x, p.y, p.x);
      LastPosition = p;
      return 1;
    }
    case E::MiddleDown:
      // Passing the current column as the previous one marks the start of a stroke: the pen then
      // covers a small window around the pointer and PutPoint does no thinning.
      ReplacePoints(editor, p.x, p.y, p.x);
      LastPosition = p;
      return 1;
    case E::LeftUp:
      return LeftRelease(editor, buttons);
    case E::RightUp:
      if (!control && !shift) {
        ContextMenu(editor, p);
        return 1;
      }
      return announcePending();
    case E::MiddleUp:
      return announcePending();
    case E::LeftDoubleClick:
      return DoubleClick(editor, p);
    case E::MouseMove: {
      MTreeLock lock(editor, 1);
      // A running drag wins over the pen. LeftPress clears Dragging before it starts a pen stroke,
      // so such a stroke reaches the ReplacePoints branch, and LastPosition.x tells it which
      // columns were passed since the last move.
      if (Has(Dragging))
        DragStep(editor, p, buttons);
      else if (editor.Flags.MiddleHeld || (editor.Flags.LeftHeld && (Envelope->DrawingMode || control)))
        ReplacePoints(editor, p.x, p.y, LastPosition.x);
      else if (editor.Flags.RightHeld && control)
        DeletePoints(editor, p.x, p.y, LastPosition.x);
      // Must follow the step, which reads the old value as its previous position. It also covers
      // the paths on which DragStep returns without storing the position, such as the selection
      // band.
      LastPosition = p;
      return 1;
    }
    case E::Wheel:
      return Wheel(editor, p, event.wheel);
    case E::KeyUp:
      return KeyRelease(editor, event, buttons);
    default:
      return 0;
  }
}

// The hit tests run in order of priority: point, curvature handle, smoothing bar, line. Where they
// overlap, the earlier one gets the drag, and an element that is locked or cannot be moved lets
// the press fall through to the next test. If nothing takes it, a selection band starts.
int MEnvelopeGraph::LeftPress(MGraphEditor& editor, MSystemEventParams const&, MVector2DT<int> p, unsigned buttons) {
  MTreeLock lock(editor, 1);
  SetChanged(false);
  // Cleared before the early returns, so that neither a press outside the field nor a pen stroke
  // leaves an old drag running.
  Set(Dragging, false);
  if (!EnvelopeGraphInside(editor, p)) return 0;
  if ((buttons & EnvelopeEventE::ControlKey) || Envelope->DrawingMode) {
    ReplacePoints(editor, p.x, p.y, p.x);
    LastPosition = p;
    return 1;
  }
  MLocker locker(EnvelopeLock);
  auto& points = Envelope->points;
  Set(Dragging, true);
  LastPosition = p;
  int i = PointAtPos(editor, p.x, p.y);
  if (i >= 0 && menvgraph::Movable(*points[i])) {
    // A group drag needs at least two selected points including the one hit; a lone selected point
    // is dragged as a single point, which MovePoints places directly under the pointer.
    bool const selection = (points[i]->flags & MEnvelopeItem::Selected) && EnvelopeGraphSelectedCount(*Envelope) >= 2;
    DragMode = selection ? DragSelection : DragPoint;
    CurrentPoint = i;
    return 1;
  }
  i = PointCurvatureAtPos(editor, p.x, p.y);
  if (i >= 0 && !menvgraph::IsLocked(*points[i])) {
    DragMode = DragCurvature;
    CurrentPoint = i;
    return 1;
  }
  int side = 0;
  i = PointWidthAtPos(editor, p.x, p.y, side);
  if (i >= 0 && !menvgraph::IsLocked(*points[i])) {
    DragMode = side ? DragWidthLeft : DragWidthRight;
    CurrentPoint = i;
    return 1;
  }
  i = LineAtPos(editor, p.x, p.y);
  if (i >= 0 && !menvgraph::IsLocked(*points[i]) && !menvgraph::IsLocked(*points[i + 1])) {
    DragMode = DragSegment;
    CurrentPoint = i;
    // The ends are kept as pointers, not indices, because Repair may change the list between two
    // steps of the drag.
    SegmentStart = points[i];
    SegmentEnd = points[i + 1];
    return 1;
  }
  DragMode = DragBand;
  // The band is held in envelope units and without snapping. It starts with no extent, and
  // DragStep then moves just its right and bottom.
  double const x = PosToX(editor, p.x, false), y = PosToY(editor, p.y, false);
  SelectionRect = MRectT<double>(x, y, x, y);
  if (!(buttons & EnvelopeEventE::ShiftKey)) EnvelopeGraphSelectAll(*Envelope, false);
  editor.Invalidate();
  return 1;
}

int MEnvelopeGraph::LeftRelease(MGraphEditor& editor, unsigned buttons) {
  MTreeLock lock(editor, 1);
  bool const dragging = Has(Dragging);
  if (dragging) {
    Set(Dragging, false);
    if (DragMode == DragBand) {
      MLocker locker(EnvelopeLock);
      // Shift is looked at again here although LeftPress already did so: letting go of it during
      // the drag makes the band replace the selection instead of extending it.
      if (!(buttons & EnvelopeEventE::ShiftKey)) EnvelopeGraphSelectAll(*Envelope, false);
      MRectT<double>& r = SelectionRect;
      // The band may have been pulled in any direction. From (0.2, 0.3) to (0.6, 0.8) top is 0.3
      // and bottom 0.8, so the swap below makes bottom the lower value; the box is then 0.2, 0.3,
      // 0.6, 0.8.
      if (r.left > r.right) std::swap(r.left, r.right);
      if (r.bottom > r.top) std::swap(r.bottom, r.top);
      // In values y grows upwards: the box's top is the band's lower y.
      MRectT<double> const box(r.left, r.bottom, r.right, r.top);
      for (int i = 0; i < Envelope->points.GetCount(); ++i) {
        MEnvelopeItem& p = *Envelope->points[i];
        if (box.IsInside(MVector2DT<double>(p.x, p.y))) p.flags |= MEnvelopeItem::Selected;
      }
    }
    editor.Invalidate();
  }
  // Selecting with a band raises no pending change, so listeners hear nothing from it; dragging
  // alone still makes the release count as handled.
  bool const pending = Has(ChangePending);
  if (pending) {
    Set(ChangePending, false);
    FireChange();
  }
  return dragging || pending ? 1 : 0;
}

// Tries to delete a point, then to reset a curvature handle, then a smoothing bar, and inserts a
// point if none of these applied. DeletePoint returning false, for instance at the MinPoints
// limit, lets the later attempts run.
int MEnvelopeGraph::DoubleClick(MGraphEditor& editor, MVector2DT<int> p) {
  MTreeLock lock(editor, 1);
  if (!EnvelopeGraphInside(editor, p)) return 0;
  if (DeletePoint(editor, p.x, p.y)) return 1;
  // Some of the calls below, such as PutPoint, take EnvelopeLock again on the same thread, so the
  // synchronizer has to be re-entrant.
  MLocker locker(EnvelopeLock);
  auto& points = Envelope->points;
  int i = PointCurvatureAtPos(editor, p.x, p.y);
  if (i >= 0 && !menvgraph::IsLocked(*points[i])) {
    // Zero is the middle of the handle's -1..1 range on both axes.
    points[i]->cx = points[i]->c = 0;
    editor.Invalidate();
    FireChange();
    return 1;
  }
  int side = 0;
  i = PointWidthAtPos(editor, p.x, p.y, side);
  if (i >= 0 && !menvgraph::IsLocked(*points[i])) {
    points[i]->SmoothX1 = points[i]->SmoothX2 = 0;
    editor.Invalidate();
    FireChange();
    return 1;
  }
  EnvelopeGraphSelectAll(*Envelope, false);
  DragMode = DragPoint;
  // The drag is set up before PutPoint, not after: PutPoint clears Dragging when it cannot place
  // the point and sets CurrentPoint when it can. The new point can thus be moved while the button
  // is still held.
  Set(Dragging, true);
  LastPosition = p;
  PutPoint(editor, p.x, p.y, 0);
  return 1;
}

// Dispatches one mouse step by the DragMode that the press chose. Band and point modes return
// early; the curvature, segment and width modes share the lock, LastPosition and change reporting
// at the end.
void MEnvelopeGraph::DragStep(MGraphEditor& editor, MVector2DT<int> p, unsigned buttons) {
  if (DragMode == DragBand) {
    SelectionRect.right = PosToX(editor, p.x, false);
    SelectionRect.bottom = PosToY(editor, p.y, false);
    editor.Invalidate();
    return;
  }
  if (DragMode == DragPoint || DragMode == DragSelection) {
    MovePoints(editor, p, (buttons & EnvelopeEventE::ShiftKey) != 0);
    return;
  }
  MLocker locker(EnvelopeLock);
  MEnvelope& e = *Envelope;
  auto& points = e.points;
  double const mx = PosToX(editor, p.x, false), my = PosToY(editor, p.y, false);
  if (DragMode == DragCurvature) {
    // The handle belongs to the segment from this point to the next, so the last point has none.
    if (CurrentPoint < 0 || CurrentPoint + 1 >= points.GetCount()) return;
    MEnvelopeItem& a = *points[CurrentPoint];
    MEnvelopeItem const& b = *points[CurrentPoint + 1];
    switch (a.Type) {
      case MEnvelopeItemType::Free1:
        // The handle follows the pointer as a fraction of the segment. With a.x = 0.2, b.x = 0.6
        // and the pointer at 0.5, cx becomes 2 * 0.3 / 0.4 - 1 = 0.5.
        a.cx = EnvelopeGraphHandleRatio(mx - a.x, b.x - a.x, a.cx);
        a.c = EnvelopeGraphHandleRatio(my - a.y, b.y - a.y, a.c);
        break;
      case MEnvelopeItemType::Stairs:
      case MEnvelopeItemType::Pulses:
      case MEnvelopeItemType::Saw:
      case MEnvelopeItemType::Triangles:
      case MEnvelopeItemType::Sines:
        // For these types the handle has a vertical travel alone, so cx stays as it was.
        a.c = EnvelopeGraphHandleRatio(my - a.y, b.y - a.y, a.c);
        break;
      case MEnvelopeItemType::Smooth1:
      case MEnvelopeItemType::Smooth2:
        break;
      // The remaining types bend by relative movement: 20 pixels change c by 0.1, so the way from
      // -1 to 1 takes 400 pixels.
      default: {
        // Upwards bends a rising segment the other way than a falling one.
        double const d = (LastPosition.y - p.y) * 0.005;
        a.c += b.y <= a.y ? d : -d;
        break;
      }
    }
    // Needed for the relative branch above, whose sum is not limited; the ratio helpers already
    // return values within -1..1.
    a.cx = std::clamp(a.cx, -1.0, 1.0);
    a.c = std::clamp(a.c, -1.0, 1.0);
  } else if (DragMode == DragSegment) {
    // A repair may have removed a point of the segment since the press.
    if (EnvelopeGraphIndexOf(e, SegmentStart) < 0) SegmentStart = nullptr;
    if (EnvelopeGraphIndexOf(e, SegmentEnd) < 0) SegmentEnd = nullptr;
    // With Ctrl the shift is relative, 0.0001 of the Y range per pixel. Otherwise it is the gap
    // between the pointer and the curve at the pointer's x: a curve at 0.4 under a pointer at 0.55
    // raises both ends by 0.15.
    double dy = 0;
    if (buttons & EnvelopeEventE::ControlKey)
      dy = (LastPosition.y - p.y) * 0.0001 * (e.MaxY - e.MinY);
    else
      dy = PosToY(editor, p.y, e.SnapToGridY) - e.Get(PosToX(editor, p.x, e.SnapToGridX));
    for (MEnvelopeItem* point : {SegmentStart, SegmentEnd}) {
      // An end that is gone, locked or fixed in Y stays put while the other moves, so the segment
      // tilts instead of shifting.
      if (!point || (point->flags & MEnvelopeItem::FixedY) || menvgraph::IsLocked(*point)) continue;
      point->y += dy;
      SetChanged(true);
    }
    e.Repair();
    // Checked again after Repair, so that the stored pointers name points still in the list when
    // the next step reads them.
    if (EnvelopeGraphIndexOf(e, SegmentStart) < 0) SegmentStart = nullptr;
    if (EnvelopeGraphIndexOf(e, SegmentEnd) < 0) SegmentEnd = nullptr;
  } else {
    if (CurrentPoint < 0 || CurrentPoint >= points.GetCount()) return;
    MEnvelopeItem& point = *points[CurrentPoint];
    double left = 0, right = 0;
    // The extremes are where a bar of full width would end, so the pointer's share of that
    // distance is the new width. With the point at 0.5, left at 0.1 and the pointer at 0.3,
    // SmoothX1 becomes 0.5.
    e.GetSmoothWidthExtremes(CurrentPoint, left, right);
    bool const locked = (point.flags & MEnvelopeItem::LockSides) != 0;
    if (DragMode == DragWidthLeft) {
      point.SmoothX1 = EnvelopeGraphWidthRatio(mx - point.x, left - point.x, point.SmoothX1);
      // LockSides copies the relative width, not the distance, so the two bars can differ in
      // length when the extremes do.
      if (locked) point.SmoothX2 = point.SmoothX1;
    } else {
      point.SmoothX2 = EnvelopeGraphWidthRatio(mx - point.x, right - point.x, point.SmoothX2);
      if (locked) point.SmoothX1 = point.SmoothX2;
    }
  }
  LastPosition = p;
  SetChanged(true);
  editor.Invalidate();
}

// Moves the dragged point or the selection in one of two ways: fine mode adds a small share of the
// pointer's travel since LastPosition, normal mode brings the dragged point to the pointer. Repair
// then puts the list in order and CurrentPoint is looked up anew.
void MEnvelopeGraph::MovePoints(MGraphEditor& editor, MVector2DT<int> p, bool fine) {
  MLocker locker(EnvelopeLock);
  MEnvelope& e = *Envelope;
  auto& points = e.points;
  if (CurrentPoint < 0 || CurrentPoint >= points.GetCount()) return;
  MEnvelopeItem* dragged = points[CurrentPoint];
  if (menvgraph::Movable(*dragged)) {
    MPointerList<MEnvelopeItem> moved;
    if (DragMode == DragPoint) {
      moved.Add(dragged);
    } else {
      for (int i = 0; i < points.GetCount(); ++i) {
        if (points[i]->flags & MEnvelopeItem::Selected) moved.Add(points[i]);
      }
    }
    // Adds d to the coordinate of every moved point free on that axis.
    auto shift = [&](double MEnvelopeItem::*coordinate, unsigned char fixed, double d) {
      for (int i = 0; i < moved.GetCount(); ++i) {
        MEnvelopeItem& m = *moved[i];
        // The flags are tested per point, so a selected point fixed on one axis still follows on
        // the other.
        if (!(m.flags & fixed) && !menvgraph::IsLocked(m)) m.*coordinate += d;
      }
    };
    bool const freeX = !(dragged->flags & MEnvelopeItem::FixedX), freeY = !(dragged->flags & MEnvelopeItem::FixedY);
    if (fine) {
      if (freeX) {
        // 100 pixels of travel move the points by 1% of the range, whatever the zoom.
        double const dx = (p.x - LastPosition.x) * 0.0001 * (e.MaxX - e.MinX);
        // The room left to the dragged point limits the offset for the whole group: with it at
        // 0.95 in a range of 0..1, dx is at most 0.05. One common offset keeps the spacing between
        // the moved points.
        shift(&MEnvelopeItem::x, MEnvelopeItem::FixedX, std::clamp(dx, e.MinX - dragged->x, e.MaxX - dragged->x));
        SetChanged(true);
      }
      if (freeY) {
        // The operands are in the opposite order to dx because pixel rows grow downwards while
        // values grow upwards.
        double const dy = (LastPosition.y - p.y) * 0.0001 * (e.MaxY - e.MinY);
        shift(&MEnvelopeItem::y, MEnvelopeItem::FixedY, std::clamp(dy, e.MinY - dragged->y, e.MaxY - dragged->y));
        SetChanged(true);
      }
    } else {
      if (freeX) {
        double const x = PosToX(editor, p.x, e.SnapToGridX);
        // A single point takes the snapped position outright. A selection shifts by the dragged
        // point's distance to it, so that point lands on the grid and the others keep their
        // offsets.
        if (DragMode == DragPoint)
          dragged->x = x;
        else
          shift(&MEnvelopeItem::x, MEnvelopeItem::FixedX, std::clamp(x - dragged->x, e.MinX - dragged->x, e.MaxX - dragged->x));
      }
      if (freeY) {
        double const y = PosToY(editor, p.y, e.SnapToGridY);
        if (DragMode == DragPoint)
          dragged->y = y;
        else
          shift(&MEnvelopeItem::y, MEnvelopeItem::FixedY, std::clamp(y - dragged->y, e.MinY - dragged->y, e.MaxY - dragged->y));
      }
    }
    e.Repair();
    // Becomes -1 if Repair dropped the point, and the bounds check at the top then ignores the
    // following steps.
    CurrentPoint = EnvelopeGraphIndexOf(e, dragged);
  }
  LastPosition = p;
  SetChanged(true);
  editor.Invalidate();
}

int MEnvelopeGraph::Wheel(MGraphEditor& editor, MVector2DT<int> p, int delta) {
  if (Envelope->DrawingMode) return 0;
  int side = 0;
  MLocker locker(EnvelopeLock);
  int const i = PointWidthAtPos(editor, p.x, p.y, side);
  if (i < 0) return 0;
  auto& points = Envelope->points;
  bool const selection = (points[i]->flags & MEnvelopeItem::Selected) != 0;
  // One step per 120 units: 240 gives 2. Smaller movements still count as a full step by their
  // sign, so 30 gives 1 and -45 gives -1.
  int const steps = std::abs(delta) >= 120 ? delta / 120 : (delta > 0) - (delta < 0);
  for (int k = 0; k < points.GetCount(); ++k) {
    MEnvelopeItem& point = *points[k];
    // Over a selected point the wheel changes the whole selection; over an unselected one, that
    // point alone.
    if (selection ? !(point.flags & MEnvelopeItem::Selected) : k != i) continue;
    point.SmoothX1 = std::clamp(point.SmoothX1 + steps * 0.05, 0.0, 1.0);
    point.SmoothX2 = (point.flags & MEnvelopeItem::LockSides) ? point.SmoothX1
                                                              : std::clamp(point.SmoothX2 + steps * 0.05, 0.0, 1.0);
  }
  FireChange();
  editor.Invalidate();
  return 1;
}

int MEnvelopeGraph::KeyRelease(MGraphEditor& editor, MSystemEventParams const& event, unsigned buttons) {
  if (event.key == 'A' && (buttons & EnvelopeEventE::ControlKey)) {
    {
      MLocker locker(EnvelopeLock);
      // Selecting is not an edit of the curve, so no change event follows.
      EnvelopeGraphSelectAll(*Envelope, true);
    }
    editor.Invalidate();
    return 1;
  }
  if (event.key != 127) return 0;
  MLocker locker(EnvelopeLock);
  MEnvelope& e = *Envelope;
  int const selected = EnvelopeGraphSelectedCount(e);
  if (selected == 0) return 0;
  // Fixed points count as staying. Of 5 points with 4 selected, one of them fixed, 3 are deletable
  // and 2 remain, which passes a MinPoints of 2 but not of 3. A refusal still reports the key as
  // handled.
  int deletable = 0;
  for (int i = 0; i < e.points.GetCount(); ++i) {
    MEnvelopeItem const& p = *e.points[i];
    if ((p.flags & MEnvelopeItem::Selected) && !menvgraph::IsFixed(p)) ++deletable;
  }
  // A deletion below MinPoints is refused whole.
  if (e.points.GetCount() - deletable < MinPoints) return 1;
  e.DeleteSelection();
  FireChange();
  editor.Invalidate();
  return 1;
}

// ---- the menu ----

void MEnvelopeGraph::GetSelectedItems(MPointerList<MEnvelopeItem>& list) {
  MLocker locker(EnvelopeLock);
  auto& points = Envelope->points;
  // The function appends, so entries already in the list must not be mistaken for a selection; the
  // comparison below looks at what this call added. The list merely refers to points the envelope
  // holds.
  int const start = list.GetCount();
  for (int i = 0; i < points.GetCount(); ++i) {
    if (points[i]->flags & MEnvelopeItem::Selected) list.Add(points[i]);
  }
  if (list.GetCount() > start) return;
  for (int i = 0; i < points.GetCount(); ++i) list.Add(points[i]);
}

// Collects the points the menu will act on, using the same hit order as LeftPress. The lock is
// released before ExecuteMenu, so this method does not keep it while the menu runs.
void MEnvelopeGraph::ContextMenu(MGraphEditor& editor, MVector2DT<int> p) {
  MPointerList<MEnvelopeItem> list;
  char insert = 1;
  {
    MLocker locker(EnvelopeLock);
    auto& points = Envelope->points;
    int i = -1, side = 0;
    if (Envelope->DrawingMode) {
      GetSelectedItems(list);
    } else if ((i = PointAtPos(editor, p.x, p.y)) >= 0) {
      // Inserting is withheld just for a hit on an existing point; the other targets keep the
      // offer.
      insert = 0;
      // A click on an unselected point acts on that point alone, even when others are selected.
      if ((points[i]->flags & MEnvelopeItem::Selected) && EnvelopeGraphSelectedCount(*Envelope) >= 2)
        GetSelectedItems(list);
      else
        list.Add(points[i]);
    } else if ((i = PointCurvatureAtPos(editor, p.x, p.y)) >= 0) {
      list.Add(points[i]);
    } else if ((i = PointWidthAtPos(editor, p.x, p.y, side)) >= 0) {
      list.Add(points[i]);
    } else if ((i = LineAtPos(editor, p.x, p.y)) >= 0) {
      // A line hit gives the index of the segment's first point, so its end is the next one.
      list.Add(points[i]);
      list.Add(points[i + 1]);
    } else {
      GetSelectedItems(list);
    }
  }
  ExecuteMenu(editor, p, list, insert);
}

void MEnvelopeGraph::ExecuteMenu(MGraphEditor& editor, MVector2DT<int> position, MPointerList<MEnvelopeItem>& list,
                                 char offerInsert) {
  if (MenuRunner) MenuRunner(*this, editor, position, list, offerInsert);
}

void MEnvelopeGraph::ForwardGenerateDoc(MGraphEditor& editor, MDocumentationContext& context) {
  if (MenuDocumenter) MenuDocumenter(*this, editor, context);
}

// ---- point operations ----

void MEnvelopeGraph::PutPoint(MGraphEditor& editor, int px, int py, int direction) {
  MLocker locker(EnvelopeLock);
  MEnvelope& e = *Envelope;
  auto& points = e.points;
  if (points.GetCount() >= MaxPoints || !IsMapped()) {
    // Stops the drag that DoubleClick has just armed, since no new point exists to be moved.
    Set(Dragging, false);
    return;
  }
  double const x = PosToX(editor, px, e.SnapToGridX), y = PosToY(editor, py, e.SnapToGridY);
  // Points with an equal x stay in front: among 0, 0.5 and 1, a new 0.5 gets index 2.
  int i = 0;
  while (i < points.GetCount() && points[i]->x <= x) ++i;
  auto* point = new MEnvelopeItem();
  point->x = x;
  point->y = y;
  point->Type = MEnvelopeItemType::Mode2;
  point->SmoothingType = MEnvelopeSmoothingType::Mode1;
  point->flags = MEnvelopeItem::LockSides | MEnvelopeItem::Proportional;
  if (points.GetCount() > 0) {
    // The model is the preceding point, or the first one when inserting at the front. Just the two
    // smoothing flags are copied, so a selected or fixed neighbour does not pass that on.
    MEnvelopeItem const& model = *points[i > 0 ? i - 1 : 0];
    point->Type = model.Type;
    point->SmoothingType = model.SmoothingType;
    point->flags = model.flags & (MEnvelopeItem::LockSides | MEnvelopeItem::Proportional);
  }
  points.Insert(i, point);
  e.Repair();
  // Repair may have moved or removed the new point, so the insertion index can no longer be relied
  // on.
  int j = EnvelopeGraphIndexOf(e, point);
  CurrentPoint = j;
  if (j < 0) {
    Set(Dragging, false);
    return;
  }
  // Thins a drawn stroke: a point within half a pixel of the line past it goes.
  auto nearLine = [&](MEnvelopeItem const& m, double ax, double ay, double bx, double by) {
    // Equal columns would divide by zero in the interpolation below. On a line from (10, 20) to
    // (30, 40), a point at column 20 is expected at row 30: one at 30.4 goes, one at 31 stays.
    if (!menvgraph::Deletable(m) || ax == bx) return false;
    double const mx = XToPos(m.x);
    return std::fabs(YToPos(m.y) - (ay + (by - ay) * (mx - ax) / (bx - ax))) <= 0.5;
  };
  // A negative direction is a stroke to the right: the new point is its right end, and the one
  // before it is tested against the line from its own predecessor to the pointer.
  if (direction < 0 && j >= 2) {
    MEnvelopeItem const& a = *points[j - 2];
    if (nearLine(*points[j - 1], XToPos(a.x), YToPos(a.y), px, py)) {
      points.Delete(j - 1, false, true);
      // The deleted point came before the new one, which therefore moves down by one index. The
      // mirrored case below deletes behind it and needs no correction.
      CurrentPoint = --j;
    }
  } else if (direction > 0 && j < points.GetCount() - 2) {
    MEnvelopeItem const& b = *points[j + 2];
    if (nearLine(*points[j + 1], px, py, XToPos(b.x), YToPos(b.y))) points.Delete(j + 1, false, true);
  }
  editor.Invalidate();
  SetChanged(true);
}

bool MEnvelopeGraph::DeletePoint(MGraphEditor& editor, int px, int py) {
  MLocker locker(EnvelopeLock);
  auto& points = Envelope->points;
  // Refusing here leaves CurrentPoint untouched; past this line it is overwritten by the hit test,
  // even when the deletion then fails.
  if (points.GetCount() <= MinPoints) return false;
  CurrentPoint = PointAtPos(editor, px, py);
  if (CurrentPoint < 0 || !menvgraph::Deletable(*points[CurrentPoint])) return false;
  points.Delete(CurrentPoint, false, true);
  CurrentPoint = -1;
  SetChanged(true);
  Envelope->Repair();
  editor.Invalidate();
  return true;
}

// Clears or re-levels the points in the columns passed since the last step, then puts one at the
// pointer if none stayed there. The outcome is counted first, so a refused step changes nothing.
void MEnvelopeGraph::ReplacePoints(MGraphEditor& editor, int px, int py, int previousX) {
  MLocker locker(EnvelopeLock);
  if (!IsMapped()) return;
  MEnvelope& e = *Envelope;
  auto& points = e.points;
  // The window reaches 3 pixels ahead of the pointer but excludes the previous column, so the
  // point set there survives. From 100 to 110 it is 101..113, from 110 to 100 it is 97..109; a
  // press covers 3 pixels either way.
  int lo = px - 3, hi = px + 3;
  if (previousX < px) lo = previousX + 1;
  if (previousX > px) hi = previousX - 1;
  bool const snapX = e.SnapToGridX != 0;
  if (snapX) {
    // With snapping the window widens to the grid positions of its ends; the extra pixel allows
    // for the truncation of fractional columns.
    lo = menvgraph::Trunc(SnapToGridPosX(editor, lo)) - 1;
    hi = menvgraph::Trunc(SnapToGridPosX(editor, hi)) + 1;
  }
  // The two ends are ordered with min and max, so the clamp also holds if the X axis maps in
  // reverse. A window wholly beyond the range collapses onto its end column.
  int const c0 = menvgraph::Round(XToPos(e.MinX)), c1 = menvgraph::Round(XToPos(e.MaxX));
  lo = std::clamp(lo, std::min(c0, c1), std::max(c0, c1));
  hi = std::clamp(hi, std::min(c0, c1), std::max(c0, c1));
  auto swept = [&](MEnvelopeItem const& p) {
    int const c = menvgraph::Trunc(XToPos(p.x));
    return c >= lo && c <= hi;
  };
  int const before = points.GetCount();
  int deleted = 0;
  bool stayed = false;
  for (int i = 0; i < before; ++i) {
    if (!swept(*points[i])) continue;
    // With X snapping nothing is deleted: swept points are set to the new level instead, and a
    // point that stays makes adding another unnecessary.
    if (menvgraph::Deletable(*points[i]) && !snapX)
      ++deleted;
    else
      stayed = true;
  }
  bool const add = !stayed && before < MaxPoints;
  // A step that would leave fewer than MinPoints points is refused whole.
  if (before - deleted + (add ? 1 : 0) < MinPoints) return;
  double const y = PosToY(editor, py, e.SnapToGridY);
  // Runs backwards so that a deletion does not shift the indices still to be visited.
  for (int i = before - 1; i >= 0; --i) {
    MEnvelopeItem& p = *points[i];
    if (!swept(p)) continue;
    if (menvgraph::Deletable(p) && !snapX)
      points.Delete(i, false, true);
    else if (!(p.flags & MEnvelopeItem::FixedY))
      p.y = y;
  }
  e.Repair();
  e.DeleteDuplicities();
  SetChanged(true);
  editor.Invalidate();
  // Comes last, once the sweep and the repair are done, so the new point is not swept away.
  // previousX - px is negative for a stroke to the right, which is the sign PutPoint expects, and
  // 0 for a press.
  if (add) PutPoint(editor, px, py, previousX - px);
}

// Height is ignored: deletable points in the swept columns go wherever they lie vertically.
void MEnvelopeGraph::DeletePoints(MGraphEditor& editor, int px, int, int previousX) {
  MLocker locker(EnvelopeLock);
  if (!IsMapped()) return;
  MEnvelope& e = *Envelope;
  auto& points = e.points;
  // A press covers px to px + 3. A move starts just past the previous column and reaches 3 pixels
  // beyond the pointer: from 110 to 100 it is 97..109.
  int lo = px, hi = px + 3;
  if (previousX < px) lo = previousX + 1;
  if (previousX > px) {
    lo = px - 3;
    hi = previousX - 1;
  }
  auto erasable = [&](MEnvelopeItem const& p) {
    int const c = menvgraph::Trunc(XToPos(p.x));
    return c >= lo && c <= hi && menvgraph::Deletable(p);
  };
  int deleted = 0;
  // Counts with the same test that the deleting loop uses, so the MinPoints check matches what
  // will really go.
  for (int i = 0; i < points.GetCount(); ++i) deleted += erasable(*points[i]) ? 1 : 0;
  // A step that would leave fewer than MinPoints points is refused whole.
  if (deleted == 0 || points.GetCount() - deleted < MinPoints) return;
  for (int i = points.GetCount() - 1; i >= 0; --i) {
    if (!erasable(*points[i])) continue;
    points.Delete(i, false, true);
    SetChanged(true);
  }
  e.Repair();
  editor.Invalidate();
}

// ---- help and state ----

void MEnvelopeGraph::GetHelpInfo(MXmlItem& item) {
  // A graph that cannot be edited contributes no help, as the texts describe editing gestures.
  if (!Has(Editable)) return;
  auto tr = [](char const* text) { return MTranslated(text); };
  item.SetAttribute(MString(MControl::HelpInfoControlName), tr("Envelope graph"));
  item.SetAttribute(
      MString(MControl::HelpInfoControlAttribute),
      tr("Envelope graph provides an extremely advanced way to edit any kind of shape you can imagine. An envelope "
         "has a potentially unlimited number of points, connected by several types of curves with adjustable "
         "curvature (dot in the middle) and surroundings of each point can also be automatically smoothed using the "
         "smoothness (horizontal pull rod). You can also literally draw the shape in drawing mode available via the "
         "main context menu."));
  static char const* const items[] = {
      "<control>Left mouse button</control> can be used to select points. If there is a <i>point</i>, you can move "
      "it (or the entire selection) by dragging it. If there is a <i>curvature circle</i>, you can setup tension by "
      "dragging it. If there is a <i>line</i>, you can drag both edge points of it. If there is a <i>smoothing "
      "controller</i>, you can drag its size. Hold <control>Shift</control> to drag more accurately. Hold "
      "<control>Ctrl</control> to create a new point and remove any points above or below.",
      "<control>Left mouse button double click</control> can be used to create a new point. If there is a "
      "<i>point</i>, it will be removed instead. If there is a <i>curvature circle</i>, zero tension will be set. If "
      "there is a <i>smoothing controller</i>, zero size will be set.",
      "<control>Right mouse button</control> shows a context menu relevant to object under the cursor or the entire "
      "selection. Hold <control>Ctrl</control> to create or remove any points above or below.",
      "<control>Middle mouse button</control> drag creates a new point and removes any points above or below. It is "
      "equal to holding Ctrl and dragging using left mouse button.",
      "<control>Mouse wheel</control> over a point modifies its smoothing controller. If the point is selected, the "
      "entire selection is modified.",
      "<control>Ctrl+A</control> selects all points. <control>Delete</control> deletes all selected points.",
  };
  MString const element(MControl::HelpInfoControlItemElement);
  for (char const* text : items) (new MXmlItem(item, element))->SetValue(tr(text));
}

bool MEnvelopeGraph::SaveState(MXmlItem& item) {
  MLocker locker(EnvelopeLock);
  // Saving and loading share Envelope->Store; the store's first argument, 1 here and 0 in
  // LoadState, selects the direction, so both follow one layout.
  MXmlStore store(1, item);
  Envelope->Store(store);
  return true;
}

// Fires no change event itself, unlike the preset path, which ends in PresetEnvelopeLoaded.
void MEnvelopeGraph::LoadState(MXmlItem& item) {
  MLocker locker(EnvelopeLock);
  MXmlStore store(0, item);
  Envelope->Store(store);
}
