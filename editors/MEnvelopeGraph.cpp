// MEnvelopeGraph: the envelope, the mapping, the hit tests, the cursor and painting. Editing is
// in MEnvelopeGraphEdit.cpp, the preset hooks in MEnvelopePresetBase.cpp.
#include "editors/MEnvelopeGraph.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/MControlEnumerations.h"
#include "core/MLocale.h"
#include "core/MStringFormatter.h"
#include "draw/MClipRect.h"
#include "draw/MDrawer.h"
#include "editors/MEnvelopeGraphPixels.h"
#include "editors/MGraphEditor.h"
#include "gui/MSystemEventParams.h"
#include "gui/MWindowSystem.h"

// Both hooks are null until something sets them.
MEnvelopeGraph::MenuFunction MEnvelopeGraph::MenuRunner = nullptr;
MEnvelopeGraph::MenuDocFunction MEnvelopeGraph::MenuDocumenter = nullptr;

namespace {

// Computer is constructed before the constructor's body creates an envelope, so it starts on this
// shared empty one.
MEnvelope const& EnvelopeGraphEmpty() {
  static MEnvelope const empty;
  return empty;
}

// The hit tests look only at the points near the pointer: the points are sorted by x (the
// envelope's repair keeps them so) and a mapping that grows to the right keeps their columns
// sorted too, so the points whose column lies in a range form one run found by bisection.
struct EnvelopeGraphColumns {
  MEnvelope const& envelope;
  MGraphWithRanges<MEnvelopeGraphBase>::Axis const& map;

  // Truncated exactly as in the hit tests, so the bisection and the pixel comparison agree on a
  // point's column.
  int Column(int i) const { return menvgraph::Trunc(map.ToPixel(envelope.points[i]->x)); }
  // False when the mapping runs right to left: the callers then test every point.
  bool Sorted() const { return map.PixelsPerUnit > 0; }
  // The first point whose column is at least column.
  int First(int column) const { return Bisect([&](int i) { return Column(i) < column; }); }
  // The first point whose column is beyond column.
  int Beyond(int column) const { return Bisect([&](int i) { return Column(i) <= column; }); }

  // Finds the first index for which before is false; before must be true for a leading run of
  // points and false after it. With columns 10, 20, 20, 30, First(20) is 1 and Beyond(20) is 3, so
  // the half-open run 1..3 holds both points at 20. When before holds for every point the result
  // is the count, and for an empty envelope it is 0.
  template <class Before>
  int Bisect(Before before) const {
    int lo = 0, hi = envelope.points.GetCount();
    while (lo < hi) {
      int const mid = lo + (hi - lo) / 2;
      if (before(mid))
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }
};

}  // namespace

// ---- the mapping ----

template <>
void MGraphWithRanges<MEnvelopeGraphBase>::Zoomed(MGraphEditor& editor) {
  MEnvelope const* e = Envelope;
  MRectT<int> const& f = editor.Field;
  // v0 and v1 are the visible part as fractions of the whole range. With a range of 0..1, a view
  // of 0.25..0.75 and a field from pixel 100 to 300, start is 0.25, PixelsPerUnit 200 / 0.5 = 400,
  // UnitsPerPixel 0.0025 and Origin 100.
  auto set = [](Axis& axis, double min, double max, double v0, double v1, double pixels, double origin) {
    double const start = min + v0 * (max - min), end = min + v1 * (max - min);
    axis.Offset = -start;
    axis.PixelsPerUnit = pixels / (end - start);
    axis.UnitsPerPixel = (end - start) / pixels;
    axis.Origin = origin;
    axis.InverseRangeSize = 1 / (max - min);
    axis.Min = min;
    axis.Max = max;
  };
  // Without an envelope both axes span 0..1. For y the extent is passed as top minus bottom, which
  // is negative, so larger values lie higher on the screen.
  double const minX = e ? e->MinX : 0, maxX = e ? e->MaxX : 1, minY = e ? e->MinY : 0, maxY = e ? e->MaxY : 1;
  set(MapX, minX, maxX, editor.ViewX.min, editor.ViewX.max, f.right - f.left, f.left);
  set(MapY, minY, maxY, editor.ViewY.min, editor.ViewY.max, f.top - f.bottom, f.bottom);
}

void MEnvelopeGraph::Zoomed(MGraphEditor& editor) {
  MGraphWithRanges<MEnvelopeGraphBase>::Zoomed(editor);
  {
    // Hit tests between paints measure this curve; the editor zooms before it paints.
    MLocker locker(EnvelopeLock);
    if (Envelope) Computer.Initialize(*Envelope);
  }
  // Runs after the envelope lock is released, so the axis lock taken inside is not nested in it.
  UpdateUnits(editor);
}

bool MEnvelopeGraph::IsMapped() const {
  // A range or a view without extent gives infinite or undefined pixels: nothing is mapped.
  for (Axis const* a : {&MapX, &MapY}) {
    // A range with equal ends makes InverseRangeSize 1 / 0, and a field without width gives
    // PixelsPerUnit 0 and an infinite UnitsPerPixel; both are rejected here.
    if (!std::isfinite(a->PixelsPerUnit) || !std::isfinite(a->UnitsPerPixel) || a->PixelsPerUnit == 0 ||
        !std::isfinite(a->InverseRangeSize) || !std::isfinite(a->Offset))
      return false;
  }
  return true;
}

// The grid works on fractions of the range. With a range of 20..220, a pixel at value 118 has the
// ratio 0.49; if the grid moves it to 0.5, the result is 20 + 0.5 * 200 = 120. Snapping reads the
// envelope's range but divides by the size stored by Zoomed, so Zoomed must have run since the
// range last changed.
double MEnvelopeGraph::PosToX(MGraphEditor& editor, int pixel, bool snap) const {
  double x = MapX.ToValue(pixel);
  if (!snap) return x;
  double const min = Envelope->MinX, span = Envelope->MaxX - Envelope->MinX;
  double const ratio = editor.SnapToGridX((x - min) * MapX.InverseRangeSize);
  return min + ratio * span;
}

// The same steps as PosToX for the vertical axis, with that axis's range and grid.
double MEnvelopeGraph::PosToY(MGraphEditor& editor, int pixel, bool snap) const {
  double y = MapY.ToValue(pixel);
  if (!snap) return y;
  double const min = Envelope->MinY, span = Envelope->MaxY - Envelope->MinY;
  double const ratio = editor.SnapToGridY((y - min) * MapY.InverseRangeSize);
  return min + ratio * span;
}

// Goes from pixel to value, snaps there, and maps back, so the result may fall between two pixels.
double MEnvelopeGraph::SnapToGridPosX(MGraphEditor& editor, int pixel) const {
  return XToPos(PosToX(editor, pixel, true));
}

void MEnvelopeGraph::UpdateUnits(MGraphEditor& editor) {
  // The first graph lends its own lock to an editor that has none; later graphs use the one they
  // find. The destructor takes the loan back.
  if (!editor.AxisLock) editor.AxisLock = &OwnLock;
  MLocker locker(editor.AxisLock);
  int const nx = Envelope ? Envelope->OverrideUnitsX : 0;
  int const ny = Envelope ? Envelope->OverrideUnitsY : 0;
  // Counts from 3 to 100 replace the editor's axis; anything else, including 0, clears the
  // override. Each call writes both overrides, so with several graphs in one editor the last call
  // decides.
  if (nx >= 3 && nx <= 100) {
    UnitsX.Initialize(1, nx, 1);
    editor.AxisXOverride = &UnitsX;
  } else {
    editor.AxisXOverride = nullptr;
  }
  if (ny >= 3 && ny <= 100) {
    UnitsY.Initialize(1, ny, 1);
    editor.AxisYOverride = &UnitsY;
  } else {
    editor.AxisYOverride = nullptr;
  }
}

// ---- the envelope ----

MEnvelopeGraph::MEnvelopeGraph() : Computer(EnvelopeGraphEmpty()) {
  // Flags are assigned before CreateEnvelope, because SetEnvelope tests the ownership bit and then
  // sets it. Assigned afterwards, they would wipe that bit and the envelope would not be deleted.
  Flags = Editable | Visible | FillArea | NotifyImmediately;
  CreateEnvelope();
  for (int i = 0; i < 32; ++i) Steps[i] = 0;
}

MEnvelopeGraph::~MEnvelopeGraph() {
  if (Has(OwnsEnvelope)) delete Envelope;
  Envelope = nullptr;
  // Kind 2 marks an attachment that this graph owns; with other kinds it only drops the pointer.
  if (AttachmentKind == 2) delete Attachment;
  Attachment = nullptr;
  if (Editor) {
    // The editor must not keep renderers that go with this graph.
    if (Editor->AxisXOverride == &UnitsX) Editor->AxisXOverride = nullptr;
    if (Editor->AxisYOverride == &UnitsY) Editor->AxisYOverride = nullptr;
    if (Editor->AxisLock == &OwnLock) Editor->AxisLock = nullptr;
    // Comes last, after the editor has let go of the axis renderers and the lock that are members
    // of this graph.
    Editor->RemoveGraph(*this);
  }
}

// The old envelope is deleted only when it is owned and differs from the new one, so passing the
// current pointer again just changes who owns it. A drag in progress ends, because its point index
// and segment pointers belong to the previous envelope.
void MEnvelopeGraph::SetEnvelope(MEnvelope* envelope, bool owns) {
  if (Has(OwnsEnvelope) && envelope != Envelope) delete Envelope;
  Envelope = envelope;
  Set(OwnsEnvelope, owns);
  Set(Dragging, false);
}

void MEnvelopeGraph::CreateEnvelope() { SetEnvelope(new MEnvelope(), true); }

// Needs an envelope; the constructor's own one meets that until SetEnvelope is given null.
void MEnvelopeGraph::GetRange(double& minX, double& maxX, double& minY, double& maxY) {
  minX = Envelope->MinX;
  maxX = Envelope->MaxX;
  minY = Envelope->MinY;
  maxY = Envelope->MaxY;
}

// ---- hit tests ----

int MEnvelopeGraph::PointAtPos(MGraphEditor&, int x, int y) {
  // GetCursor already holds this lock when it calls the hit tests, so the lock must allow the same
  // thread to take it again.
  MLocker locker(EnvelopeLock);
  if (!IsMapped()) return -1;
  MEnvelope const& e = *Envelope;
  EnvelopeGraphColumns const columns{e, MapX};
  // For a pointer at x = 100 the run holds the points in columns 95 to 105. The full test below
  // still checks the row, and where several points overlap the one with the lowest index wins.
  int const first = columns.Sorted() ? columns.First(x - 5) : 0;
  int const end = columns.Sorted() ? columns.Beyond(x + 5) : e.points.GetCount();
  for (int i = first; i < end; ++i) {
    MEnvelopeItem const& p = *e.points[i];
    if (std::abs(menvgraph::Trunc(XToPos(p.x)) - x) <= 5 && std::abs(menvgraph::Trunc(YToPos(p.y)) - y) <= 5)
      return i;
  }
  return -1;
}

// Gives the handle of the segment from index to index + 1 in envelope values, so index must not be
// the last point. The computer must have been initialized with the same envelope, because the
// curve types read their height from it.
void MEnvelopeGraph::GetCurvaturePos(MEnvelope& envelope, MEnvelopeComputer& computer, int index, double& x,
                                     double& y) {
  MEnvelopeItem const& a = *envelope.points[index];
  MEnvelopeItem const& b = *envelope.points[index + 1];
  switch (a.Type) {
    case MEnvelopeItemType::Free1:
    case MEnvelopeItemType::Stairs:
    case MEnvelopeItemType::Pulses:
    case MEnvelopeItemType::Saw:
    case MEnvelopeItemType::Triangles:
    case MEnvelopeItemType::Sines:
      // cx and c are weights from -1 at a to 1 at b, with 0 in the middle. With a.x = 0.2, b.x =
      // 0.6 and cx = 0.5, x is (1.5 * 0.6 + 0.5 * 0.2) / 2 = 0.5.
      x = ((a.cx + 1) * b.x + (1 - a.cx) * a.x) / 2;
      y = ((a.c + 1) * b.y + (1 - a.c) * a.y) / 2;
      return;
    default:
      break;
  }
  // On a vertical step the curve has no single height at this x, so the handle goes halfway
  // between the two ends.
  if (std::fabs(a.x - b.x) < 1e-5) {
    x = a.x;
    y = (a.y + b.y) / 2;
    return;
  }
  // Other types carry their handle at the middle x, at the height the curve has there.
  x = (a.x + b.x) / 2;
  computer.SetPosition(x);
  y = computer.Get(x);
}

void MEnvelopeGraph::GetCurvaturePos(int index, double& x, double& y) {
  MLocker locker(EnvelopeLock);
  GetCurvaturePos(*Envelope, Computer, index, x, y);
}

int MEnvelopeGraph::PointCurvatureAtPos(MGraphEditor&, int x, int y) {
  MLocker locker(EnvelopeLock);
  if (!IsMapped()) return -1;
  MEnvelope& e = *Envelope;
  // A handle lies between its segment's ends (its curvature is within -1..1): only segments that
  // reach the handle's reach around the pointer can hold it. Two columns spare cover rounding.
  EnvelopeGraphColumns const columns{e, MapX};
  // One is subtracted because a segment that starts left of the reach may still cross it. With
  // columns 0, 50, 200 and x = 120, First(114) is 2 and Beyond(126) is 2, so only segment 1, from
  // 50 to 200, is tested. The last point starts no segment, hence the limit of count - 1.
  int const first = columns.Sorted() ? std::max(0, columns.First(x - 6) - 1) : 0;
  int const end = columns.Sorted() ? std::min(e.points.GetCount() - 1, columns.Beyond(x + 6)) : e.points.GetCount() - 1;
  for (int i = first; i < end; ++i) {
    MEnvelopeItem const& a = *e.points[i];
    if (!menvgraph::HasHandle(a)) continue;
    // The curve types' handles sit on their segment: one out of reach needs no evaluation.
    bool const onCurve = a.Type == MEnvelopeItemType::Mode1 || a.Type == MEnvelopeItemType::Mode2 ||
                         a.Type == MEnvelopeItemType::Mode3 || a.Type == MEnvelopeItemType::Double1;
    int const ax = menvgraph::Trunc(XToPos(a.x)), bx = menvgraph::Trunc(XToPos(e.points[i + 1]->x));
    if (onCurve && (std::min(ax, bx) - 1 > x + 4 || std::max(ax, bx) + 1 < x - 4)) continue;
    double hx = 0, hy = 0;
    GetCurvaturePos(e, Computer, i, hx, hy);
    if (std::abs(menvgraph::Trunc(XToPos(hx)) - x) <= 4 && std::abs(menvgraph::Trunc(YToPos(hy)) - y) <= 4) return i;
  }
  return -1;
}

// Compares the pointer with the curve's height in its own column, so the distance of at most 2
// pixels is measured vertically. Returns the index of the segment's left point.
int MEnvelopeGraph::LineAtPos(MGraphEditor& editor, int x, int y) {
  MLocker locker(EnvelopeLock);
  if (!IsMapped()) return -1;
  MEnvelope& e = *Envelope;
  int const n = e.points.GetCount();
  if (n < 2) return -1;
  double const vx = PosToX(editor, x, false);
  Computer.SetPosition(vx);
  double const value = Computer.Get(vx);
  if (std::abs(menvgraph::Trunc(YToPos(value)) - y) > 2) return -1;
  // The segment is the last point at or left of vx.
  MEnvelopeItem* const* items = e.points.GetItems();
  auto const before = [](double v, MEnvelopeItem const* p) { return v < p->x; };
  // With points at 0, 0.4 and 1 and vx = 0.4, upper_bound gives index 2 and last is 1, so a point
  // belongs to the segment on its right.
  int const last = int(std::upper_bound(items, items + n, vx, before) - items) - 1;
  // last is -1 left of the first point and n - 1 from the last point on; neither has a segment, so
  // both miss. Callers may therefore use index + 1 freely.
  return last >= 0 && last < n - 1 ? last : -1;
}

// side is 1 when the pointer is left of the point's column and 0 on it or to its right; on a miss
// it keeps the caller's value.
int MEnvelopeGraph::PointWidthAtPos(MGraphEditor&, int x, int y, int& side) {
  MLocker locker(EnvelopeLock);
  if (!IsMapped()) return -1;
  MEnvelope& e = *Envelope;
  int const n = e.points.GetCount();
  if (n < 2) return -1;
  // A bar (widths within 0..1) stays between its point's neighbours, except the end points' bars,
  // which reach half a gap outwards: those two are always tested, the others only where they or
  // their neighbours lie within reach. Two columns spare cover rounding.
  EnvelopeGraphColumns const columns{e, MapX};
  int const first = columns.Sorted() ? std::max(1, columns.First(x - 10) - 1) : 1;
  int const end = columns.Sorted() ? std::min(n - 1, columns.Beyond(x + 10) + 1) : n - 1;
  // Visits point 0, then first up to end - 1, then point n - 1. With n = 10, first = 4 and end = 6
  // the order is 0, 4, 5, 9; when the middle run is empty it goes straight from 0 to 9.
  auto next = [&](int i) {
    if (i == n - 1) return n;
    int const j = i == 0 ? first : i + 1;
    return j < end ? j : n - 1;
  };
  for (int i = 0; i < n; i = next(i)) {
    MEnvelopeItem const& p = *e.points[i];
    if (std::abs(menvgraph::Trunc(YToPos(p.y)) - y) > 5) continue;
    int const px = menvgraph::Trunc(XToPos(p.x));
    // A bar counts as at least 8 pixels long on each side, as PaintPoints draws it, so a point
    // with zero width can still be grabbed.
    bool hit = std::abs(px - x) <= 8;
    if (!hit) {
      double left = 0, right = 0;
      e.GetSmoothWidthPosition(i, left, right);
      hit = menvgraph::Trunc(XToPos(left)) <= x && x <= menvgraph::Trunc(XToPos(right));
    }
    if (hit) {
      side = x < px ? 1 : 0;
      return i;
    }
  }
  return -1;
}

// ---- cursor ----

int MEnvelopeGraph::GetCursor(MGraphEditor& editor, MVector2DT<int> const& position, MCursor**) {
  // During a drag the cursor follows the drag mode alone, so it does not change as the pointer
  // passes over other points. The width drags fall to the default case.
  if (Has(Dragging)) {
    switch (DragMode) {
      case DragBand:
        return MStdCursor::Arrow;
      case DragPoint:
      case DragSelection:
        return MStdCursor::Move;
      case DragCurvature:
        return MStdCursor::Link;
      case DragSegment:
        return MStdCursor::ArrowUD;
      default:
        return MStdCursor::ArrowLR;
    }
  }
  MWindowSystem* system = editor.GetSystemOfWindow();
  unsigned const buttons = system ? system->GetButtons() : 0;
  if (buttons & MSystemEventParams::OptionKey) return -1;
  if (Envelope->DrawingMode) return MStdCursor::Pen;
  // The hit tests expect pixels relative to the editor, so its position is subtracted first.
  MVector2DT<int> const p(position.x - editor.TotalPosition.x, position.y - editor.TotalPosition.y);
  {
    MLocker locker(EnvelopeLock);
    auto& points = Envelope->points;
    // The tests run from point to handle to width bar to line, and the first usable hit wins. A
    // hit on something locked or immovable does not end the search: the later tests still get
    // their turn.
    int i = PointAtPos(editor, p.x, p.y);
    if (i >= 0 && menvgraph::Movable(*points[i])) return MStdCursor::Move;
    i = PointCurvatureAtPos(editor, p.x, p.y);
    if (i >= 0 && !menvgraph::IsLocked(*points[i])) return MStdCursor::Link;
    int side = 0;
    i = PointWidthAtPos(editor, p.x, p.y, side);
    if (i >= 0 && !menvgraph::IsLocked(*points[i])) return MStdCursor::ArrowLR;
    i = LineAtPos(editor, p.x, p.y);
    // Dragging a segment moves both its ends, so one locked end is enough to refuse it.
    if (i >= 0 && !menvgraph::IsLocked(*points[i]) && !menvgraph::IsLocked(*points[i + 1])) return MStdCursor::ArrowUD;
  }
  return (buttons & MSystemEventParams::ControlKey) ? MStdCursor::Pen : MStdCursor::Arrow;
}

// ---- painting ----

void MEnvelopeGraph::Paint(MGraphEditor& editor, MDrawer& drawer) {
  if (!Envelope || !IsMapped()) return;
  {
    MLocker locker(EnvelopeLock);
    if (Envelope->points.GetCount() == 0) return;
  }
  MClipRect curveClip(drawer);
  curveClip.Set(editor.CurveClip, 1);
  if (curveClip.Empty) return;
  MRectT<int> const clip = drawer.GetClipRect();
  MRectT<int> const& f = editor.Field;
  MRectT<int> const work = clip.Intersection(f);
  if (work.IsEmpty()) return;

  MColor const base = GetColorValue(editor, drawer);
  MColor const line = MGraph::ScaledAlpha(base, 200);
  MColor const fill = MGraph::ScaledAlpha(base, 100);

  // Curve, fill and points are drawn from this copy, so the lock is held only while copying and an
  // edit during the paint cannot mix two states.
  MEnvelope snapshot;
  {
    MLocker locker(EnvelopeLock);
    snapshot = *Envelope;
  }
  // The points may have gone between the earlier check and the copy, so the copy is checked again.
  if (snapshot.points.GetCount() == 0) return;
  Computer.Initialize(snapshot);

  // Both edges of the rectangle belong to it: columns 100 to 299 need 200 samples, one for each
  // pixel column.
  int const n = work.right - work.left + 1;
  std::vector<double> samples(static_cast<std::size_t>(n));
  double const x0 = MapX.ToValue(work.left), x1 = MapX.ToValue(work.right);
  Computer.SetPosition(x0);
  Computer.Get(samples.data(), x0, (x1 - x0) / n, n);
  auto sample = [&](int column) { return samples[static_cast<std::size_t>(column - work.left)]; };

  if (Has(FillArea)) {
    MClipRect fillClip(drawer);
    fillClip.Set(work, 1);
    if (!fillClip.Empty) {
      FillPolygon.Clear(false, false);
      // The ends are sorted because std::clamp needs its lower bound first, and the envelope's
      // MinY may exceed its MaxY.
      double const lo = std::min(snapshot.MinY, snapshot.MaxY), hi = std::max(snapshot.MinY, snapshot.MaxY);
      for (int c = work.left; c <= work.right; ++c)
        FillPolygon.Add(MVector2DT<double>(c, menvgraph::Limit(YToPos(std::clamp(sample(c), lo, hi)))));
      int const baseRow = menvgraph::Round(YToPos(BaseLevel));
      drawer.PaintHorizontalGraph(FillPolygon, baseRow, fill, MColorOp::AlphaBlend, MVector2DT<int>(0, 0));
    }
  }

  bool const editable = Has(Editable);
  MDrawer::LineParams const params{line, MColorOp::AlphaBlend, editable ? 1 : 3};
  int const count = snapshot.points.GetCount();
  for (int i = 0; i + 1 < count; ++i) {
    MEnvelopeItem const& a = *snapshot.points[i];
    MEnvelopeItem const& b = *snapshot.points[i + 1];
    int const start = menvgraph::Round(XToPos(a.x)), end = menvgraph::Round(XToPos(b.x));
    if (end < work.left || start >= f.right) continue;
    int const s = std::clamp(start, work.left, work.right), e = std::clamp(end, work.left, work.right);
    // When the segment's start is in view, the line begins at the point's exact height instead of
    // the sampled one, so it meets the point's mark. A start cut off on the left begins with the
    // sample at the edge.
    if (editable && s == start)
      drawer.LineToF(MVector2DT<double>(start, menvgraph::Limit(YToPos(a.y))), params);
    else
      drawer.LineToF(MVector2DT<double>(s, menvgraph::Limit(YToPos(sample(s)))), params);
    for (int c = s + 1; c <= e; ++c) drawer.LineToF(MVector2DT<double>(c, menvgraph::Limit(YToPos(sample(c)))), params);
    // Ends at the exact point, so the corners between segments stay closed when a point lies
    // between two columns.
    if (editable)
      drawer.LineToF(MVector2DT<double>(menvgraph::Limit(XToPos(b.x)), menvgraph::Limit(YToPos(b.y))), params);
    drawer.LineFinish();
  }

  // While drawing mode is on, neither the points nor the drag text are shown.
  if (editable && !snapshot.DrawingMode) {
    PaintPoints(editor, drawer, snapshot, line);
    PaintDragText(editor, drawer);
  }
}

// Draws points with their width bars, then the handles on top. Expects the non-empty copy made by
// Paint, with Computer already initialized from it.
void MEnvelopeGraph::PaintPoints(MGraphEditor& editor, MDrawer& drawer, MEnvelope& snapshot, MColor line) {
  MRectT<double> box{1, 1, 0, 0};
  bool const band = Has(Dragging) && DragMode == DragBand;
  if (band) {
    // The band is in values, whose y grows upwards: the box's top is the band's lower y.
    MRectT<double> const& s = SelectionRect;
    box = MRectT<double>(std::min(s.left, s.right), std::min(s.top, s.bottom), std::max(s.left, s.right),
                         std::max(s.top, s.bottom));
  }
  auto inBox = [&](MEnvelopeItem const& p) { return band && box.IsInside(MVector2DT<double>(p.x, p.y)); };
  MColor const green(0, 255, 0, 255), red(255, 0, 0, 255);
  int const count = snapshot.points.GetCount();
  // Only what can reach the clip is drawn, found as the hit tests find their points. Two pixels
  // spare cover rounding.
  EnvelopeGraphColumns const columns{snapshot, MapX};
  {
    MClipRect pointClip(drawer);
    pointClip.Set(editor.PointClip, 0);
    if (!pointClip.Empty) {
      MRectT<int> const clip = drawer.GetClipRect();
      auto paintPoint = [&](int i) {
        MEnvelopeItem const& p = *snapshot.points[i];
        int const px = menvgraph::Round(XToPos(p.x)), py = menvgraph::Round(YToPos(p.y));
        // The end marks reach 5 rows above and below the point; beyond that nothing of it can
        // show.
        if (py + 5 < clip.top || py - 5 > clip.bottom) return;
        // The width of a point is measured against its neighbours, so a lone point gets no bar.
        if (count >= 2) {
          double l = 0, r = 0;
          snapshot.GetSmoothWidthPosition(i, l, r);
          int const left = std::min(menvgraph::Round(XToPos(l)), px - 8);
          int const right = std::max(menvgraph::Round(XToPos(r)), px + 8);
          drawer.FillRectangle(MRectT<int>(left, py - 1, right, py + 1), line, MColorOp::AlphaBlend);
          drawer.FillRectangle(MRectT<int>(left - 1, py - 5, left + 1, py + 5), line, MColorOp::AlphaBlend);
          drawer.FillRectangle(MRectT<int>(right - 1, py - 5, right + 1, py + 5), line, MColorOp::AlphaBlend);
        }
        // Green for a selected point, or for one inside the band being dragged, takes precedence
        // over red for a locked one.
        MColor const c = ((p.flags & MEnvelopeItem::Selected) || inBox(p)) ? green
                         : menvgraph::IsLocked(p)                           ? red
                                                                            : line;
        drawer.FillCircle(MVector2DT<int>(px, py), 2, c, MColorOp::AlphaBlend);
      };
      // A point's marks reach 9 pixels beside it and its bar stays between its neighbours, except
      // the end points' bars, which reach half a gap outwards: those two are always drawn.
      int const first = columns.Sorted() ? std::max(1, columns.First(clip.left - 12) - 1) : 1;
      int const end = columns.Sorted() ? std::min(count - 1, columns.Beyond(clip.right + 12) + 1) : count - 1;
      paintPoint(0);
      // The first and last points are drawn outside this loop, whose bounds exclude both. Drawing
      // a point twice would blend its translucent marks twice and make them stronger.
      for (int i = first; i < end; ++i) paintPoint(i);
      if (count >= 2) paintPoint(count - 1);
    }
  }
  MColor contrast = line;
  contrast.SetMostDifferentBrightness();
  // A handle lies within its segment and reaches 4 pixels around its centre.
  MRectT<int> const clip = drawer.GetClipRect();
  // Steps back one point for the segment that begins left of the clip and reaches into it, as
  // PointCurvatureAtPos does.
  int const first = columns.Sorted() ? std::max(0, columns.First(clip.left - 6) - 1) : 0;
  int const end = columns.Sorted() ? std::min(count - 1, columns.Beyond(clip.right + 6)) : count - 1;
  for (int i = first; i < end; ++i) {
    if (!menvgraph::HasHandle(*snapshot.points[i])) continue;
    double hx = 0, hy = 0;
    GetCurvaturePos(snapshot, Computer, i, hx, hy);
    // Truncated like the handle's hit test, so the drawn centre is the one the pointer is compared
    // with.
    MVector2DT<int> const h(menvgraph::Trunc(XToPos(hx)), menvgraph::Trunc(YToPos(hy)));
    drawer.FillCircle(h, 3, contrast, MColorOp::AlphaBlend);
    drawer.Circle(h, 3, line, MColorOp::AlphaBlend);
  }
}

// The callback, when set, takes precedence over the editor's name for the position; no point gives
// an empty text.
MString MEnvelopeGraph::PointName(MGraphEditor& editor, MEnvelopeItem* point) {
  if (!point) return MString();
  if (PointNameCallback) return PointNameCallback(this, point);
  return editor.PositionName(&editor, MVector2DT<double>(point->x, point->y));
}

void MEnvelopeGraph::PaintDragText(MGraphEditor& editor, MDrawer& drawer) {
  if (!Has(Dragging)) return;
  MString text;
  MEnvelopeItem* current = nullptr;
  {
    MLocker locker(EnvelopeLock);
    // The index refers to the live envelope, not to the painted copy, and the point may have been
    // removed during the drag, so the range is checked. The pointer is used only while the lock is
    // held.
    if (CurrentPoint >= 0 && CurrentPoint < Envelope->points.GetCount()) current = Envelope->points[CurrentPoint];
    switch (DragMode) {
      case DragBand: {
        MRectT<int> const r(menvgraph::Trunc(XToPos(SelectionRect.left)), menvgraph::Trunc(YToPos(SelectionRect.top)),
                            menvgraph::Trunc(XToPos(SelectionRect.right)),
                            menvgraph::Trunc(YToPos(SelectionRect.bottom)));
        drawer.DrawSelection(r, MStdColor::Green);
        text = MString(MStringFormatter(MString("{0}, {1}\n{2}, {3}"))
                           .arg(editor.UnitNameX(&editor, SelectionRect.left))
                           .arg(editor.UnitNameY(&editor, SelectionRect.top))
                           .arg(editor.UnitNameX(&editor, SelectionRect.right))
                           .arg(editor.UnitNameY(&editor, SelectionRect.bottom)));
        break;
      }
      case DragPoint:
      case DragSelection:
        text = PointName(editor, current);
        break;
      case DragCurvature:
        if (current) text = current->GetCurvatureString();
        break;
      case DragSegment:
        if (SegmentStart && SegmentEnd)
          text = MString(MStringFormatter(MString("A = {0}\nB = {1}"))
                             .arg(PointName(editor, SegmentStart))
                             .arg(PointName(editor, SegmentEnd)));
        break;
      case DragWidthLeft:
        if (current) text = MLocale::PercentsToString(current->SmoothX1);
        break;
      case DragWidthRight:
        if (current) text = MLocale::PercentsToString(current->SmoothX2);
        break;
      default:
        break;
    }
  }
  // Without a text the editor's cursor text stays as it was.
  if (text.IsEmpty()) return;
  editor.CursorText = text;
  editor.CursorTextColor.alpha = 0;
  editor.CursorTextPosition = MVector2DT<int>(MGraphEditor::AtMouse, MGraphEditor::AtMouse);
}
