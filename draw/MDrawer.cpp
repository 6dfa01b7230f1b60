// The base drawer: forwarding to the parent with the origin added.
#include "draw/MDrawer.h"

// A drawer without a parent (a style drawer handed out for measuring) draws nothing and has no
// area, rather than following a null parent.

int MDrawer::GetWidth() {
  // A zero size means the drawer reaches to its parent's right edge: a parent 300 wide and an
  // origin of 40 give 260. The result is negative when the origin lies beyond that edge.
  if (sizeWidth != 0) return sizeWidth;
  return parentDrawer ? parentDrawer->GetWidth() - originX : 0;
}

int MDrawer::GetHeight() {
  // Decided separately from the width, so a drawer can fix one dimension and take the other from
  // its parent.
  if (sizeHeight != 0) return sizeHeight;
  return parentDrawer ? parentDrawer->GetHeight() - originY : 0;
}

// Lookups climb the parent chain unchanged; without a parent the pointer is null, which callers
// must be ready for.
MAlphaMask* MDrawer::GetIcon(MStdIcon::Enum icon) { return parentDrawer ? parentDrawer->GetIcon(icon) : nullptr; }
MBitmap* MDrawer::GetBitmap(MStdBitmap::Enum bitmap) {
  return parentDrawer ? parentDrawer->GetBitmap(bitmap) : nullptr;
}
MFont* MDrawer::GetFont(MStdFont::Enum font) { return parentDrawer ? parentDrawer->GetFont(font) : nullptr; }
MColor MDrawer::GetColor(MStdColor::Enum color) {
  // Transparent black stands in when there is no parent to ask.
  return parentDrawer ? parentDrawer->GetColor(color) : MColor(0, 0, 0, 0);
}
// Without a parent the colour comes back unadjusted, so the call can be made unconditionally.
MColor MDrawer::AdjustColor(MColor color) { return parentDrawer ? parentDrawer->AdjustColor(color) : color; }
int MDrawer::GetMetrics(MStyleMetrics::Enum metric) { return parentDrawer ? parentDrawer->GetMetrics(metric) : 0; }
// The fallback is the value itself, not zero, so sizes passed through a parentless drawer stay
// unscaled.
int MDrawer::ConvertStandardX(int value) { return parentDrawer ? parentDrawer->ConvertStandardX(value) : value; }
int MDrawer::ConvertStandardY(int value) { return parentDrawer ? parentDrawer->ConvertStandardY(value) : value; }
MControlState::Set MDrawer::GetControlState() const { return parentDrawer ? parentDrawer->GetControlState() : 0; }
// The state is not stored here: both the getter and the setter go to the parent, and without one a
// state that is set is lost and reads back as 0.
void MDrawer::SetControlState(MControlState::Set state) {
  if (parentDrawer) parentDrawer->SetControlState(state);
}

MRectT<int> MDrawer::GetClipRect() const {
  // Right and bottom are inclusive, so -1 below a left and top of 0 is an empty rectangle, and
  // MClipRect::Set treats such a result as empty.
  if (!parentDrawer) return MRectT<int>(0, 0, -1, -1);
  MRectT<int> r = parentDrawer->GetClipRect();
  // The parent's clip is in the parent's coordinates, so the origin is taken off: 50, 20, 149, 99
  // with origin 40, 10 becomes 10, 10, 109, 89.
  return r.Moved(-originX, -originY);
}

// Adds the origin that GetClipRect removes, so a clip read from this drawer can be handed back to
// it unchanged, as MClipRect does. It replaces the clip without intersecting it with the current
// one.
void MDrawer::SetClipRect(MRectT<int> const& rect) {
  if (parentDrawer) parentDrawer->SetClipRect(Shifted(rect));
}

// Only the destination is in this drawer's coordinates. The source rectangle addresses the source
// bitmap and must not be shifted, and the same holds for source and mask positions in the calls
// below.
void MDrawer::PatBltFromRect(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity, int op) {
  if (parentDrawer) parentDrawer->PatBltFromRect(Shifted(dest), source, sourceRect, opacity, op);
}

void MDrawer::BitBlt(MRectT<int> dest, MBitmap& source, MVector2DT<int> sourcePos, unsigned char opacity, int op) {
  if (parentDrawer) parentDrawer->BitBlt(Shifted(dest), source, sourcePos, opacity, op);
}

void MDrawer::AlphaMask(MRectT<int> dest, MAlphaMask& mask, MVector2DT<int> maskPos, MColor color, int op) {
  if (parentDrawer) parentDrawer->AlphaMask(Shifted(dest), mask, maskPos, color, op);
}

void MDrawer::StretchBlt(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity, int op) {
  if (parentDrawer) parentDrawer->StretchBlt(Shifted(dest), source, sourceRect, opacity, op);
}

// Goes through this drawer's own BitBlt, which adds the origin; shifting dest here as well would
// add it twice.
void MDrawer::BitBltImage(MRectT<int> dest, MBitmap& source, MVector2DT<int> sourcePos, unsigned char opacity, int op) {
  BitBlt(dest, source, sourcePos, opacity, op);
}

// As above, the origin is left for AlphaMask to add.
void MDrawer::BitBltImage(MRectT<int> dest, MAlphaMask& mask, MVector2DT<int> maskPos, MColor color, int op) {
  AlphaMask(dest, mask, maskPos, color, op);
}

void MDrawer::StretchBltH(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity, int op) {
  if (parentDrawer) parentDrawer->StretchBltH(Shifted(dest), source, sourceRect, opacity, op);
}

void MDrawer::StretchBltV(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity, int op) {
  if (parentDrawer) parentDrawer->StretchBltV(Shifted(dest), source, sourceRect, opacity, op);
}

// AlignedTextOut has already added the calling drawer's origin; adding it again here would shift
// text twice.
void MDrawer::AlignedTextOutCore(MFont& font, MRectT<int> rect, MString const& text, MSet<char> alignment, MColor color,
                                 int op) {
  if (parentDrawer) parentDrawer->AlignedTextOutCore(font, rect, text, alignment, color, op);
}

// Only the end point is passed on. This drawer keeps no current position, so the start of the
// segment is whatever the parent holds.
void MDrawer::LineTo(MVector2DT<int> const& point, LineParams const& params) {
  if (parentDrawer) parentDrawer->LineTo(Shifted(point), params);
}

void MDrawer::Line(MVector2DT<int> const& from, MVector2DT<int> const& to, LineParams const& params) {
  if (parentDrawer) parentDrawer->Line(Shifted(from), Shifted(to), params);
}

void MDrawer::LineToF(MVector2DT<double> const& point, LineParams const& params) {
  if (parentDrawer) parentDrawer->LineToF(Shifted(point), params);
}

void MDrawer::LineF(MVector2DT<double> const& from, MVector2DT<double> const& to, LineParams const& params) {
  if (parentDrawer) parentDrawer->LineF(Shifted(from), Shifted(to), params);
}

// There are no coordinates to shift, but the call still has to reach the parent that received the
// line's points.
void MDrawer::LineFinish() {
  if (parentDrawer) parentDrawer->LineFinish();
}

void MDrawer::Rectangle(MRectT<int> rect, MColor color, int op) {
  if (parentDrawer) parentDrawer->Rectangle(Shifted(rect), color, op);
}

void MDrawer::FillRectangle(MRectT<int> rect, MColor color, int op) {
  if (parentDrawer) parentDrawer->FillRectangle(Shifted(rect), color, op);
}

// The colours are forwarded as given; AdjustColor is not applied on the way.
void MDrawer::FillRectangleGradient(MRectT<int> rect, MColor from, MColor to, MOrientation::Enum orientation, int op) {
  if (parentDrawer) parentDrawer->FillRectangleGradient(Shifted(rect), from, to, orientation, op);
}

// The radius is a length, not a position, so the origin does not affect it; the same goes for the
// circles below.
void MDrawer::RoundRectangle(MRectT<int> rect, int radius, MColor color, int op) {
  if (parentDrawer) parentDrawer->RoundRectangle(Shifted(rect), radius, color, op);
}

void MDrawer::FillRoundRectangle(MRectT<int> rect, int radius, MColor color, int op) {
  if (parentDrawer) parentDrawer->FillRoundRectangle(Shifted(rect), radius, color, op);
}

void MDrawer::Circle(MVector2DT<int> centre, int radius, MColor color, int op) {
  if (parentDrawer) parentDrawer->Circle(Shifted(centre), radius, color, op);
}

void MDrawer::FillCircle(MVector2DT<int> centre, int radius, MColor color, int op) {
  if (parentDrawer) parentDrawer->FillCircle(Shifted(centre), radius, color, op);
}

// All three corners need the same shift, or the triangle would change shape.
void MDrawer::FillTriangle(MVector2DT<int> a, MVector2DT<int> b, MVector2DT<int> c, MColor color, int op) {
  if (parentDrawer) parentDrawer->FillTriangle(Shifted(a), Shifted(b), Shifted(c), color, op);
}

// The caller's polygon is passed by reference and keeps its points; the origin goes into the
// offset instead. Through nested drawers the offsets add up: 5, 5 with origins 40, 10 and 100, 0
// reaches the outermost as 145, 15.
void MDrawer::PolyLine(MPolygonT<MVector2DT<int>>& polygon, LineParams const& params, MVector2DT<int> const& offset) {
  if (parentDrawer) parentDrawer->PolyLine(polygon, params, Shifted(offset));
}

void MDrawer::PolyLineF(MPolygonT<MVector2DT<double>>& polygon, LineParams const& params,
                        MVector2DT<int> const& offset) {
  if (parentDrawer) parentDrawer->PolyLineF(polygon, params, Shifted(offset));
}

void MDrawer::FillPolygon(MPolygonT<MVector2DT<int>>& polygon, MColor color, int op, MVector2DT<int> const& offset) {
  if (parentDrawer) parentDrawer->FillPolygon(polygon, color, op, Shifted(offset));
}

void MDrawer::FillPolygonF(MPolygonT<MVector2DT<double>>& polygon, MColor color, int op,
                           MVector2DT<int> const& offset) {
  if (parentDrawer) parentDrawer->FillPolygonF(polygon, color, op, Shifted(offset));
}

void MDrawer::PaintHorizontalPolyLine(MPolygonT<MVector2DT<double>>& polygon, LineParams const& params,
                                      MVector2DT<int> const& offset) {
  if (parentDrawer) parentDrawer->PaintHorizontalPolyLine(polygon, params, Shifted(offset));
}

// Like the polygon's points, baseY is passed on unshifted; the origin travels in the offset alone.
void MDrawer::PaintHorizontalGraph(MPolygonT<MVector2DT<double>>& polygon, int baseY, MColor color, int op,
                                   MVector2DT<int> const& offset) {
  if (parentDrawer) parentDrawer->PaintHorizontalGraph(polygon, baseY, color, op, Shifted(offset));
}

// Both curves share one offset, so they stay aligned with each other.
void MDrawer::PaintHorizontalIntervalGraph(MPolygonT<MVector2DT<double>>& upper, MPolygonT<MVector2DT<double>>& lower,
                                           MColor color, int op, MVector2DT<int> const& offset) {
  if (parentDrawer) parentDrawer->PaintHorizontalIntervalGraph(upper, lower, color, op, Shifted(offset));
}

// Every pixel costs a further call to the parent, so filling an area is cheaper through
// FillRectangle, which is forwarded once.
void MDrawer::SetPixel(MVector2DT<int> const& point, MColor color) {
  if (parentDrawer) parentDrawer->SetPixel(Shifted(point), color);
}
