// The drawer into a bitmap: one operator dispatch per primitive (mraster::DispatchOperator), then
// the raster template.
#include "draw/MDrawerToMBitmap.h"

#include <algorithm>

#include "core/MGuard.h"
#include "draw/MBitmap.h"
#include "raster/MBlits.h"
#include "raster/MLines.h"
#include "raster/MPolygons.h"
#include "raster/MRoundShapes.h"
#include "raster/MSpans.h"
#include "raster/MStretchBlits.h"
#include "raster/MTextOut.h"

namespace {

// Only the alpha varies between blits: opacity 128 gives (255, 255, 255, 128), so the colour
// channels carry no tint of their own.
MColor BlitColor(unsigned char opacity) { return MColor(255, 255, 255, opacity); }

// One side below a pixel is enough, so a 10 x 0 bitmap counts as empty. The pattern fill and the
// two one-axis stretches return on it before their raster template sees the source.
bool EmptySource(MBitmap const& source) { return source.GetWidth() < 1 || source.GetHeight() < 1; }

// Takes the points appended to a caller's polygon off again, however the fill ends.
class MPolygonRestore {
public:
  // The count is taken here, so the guard has to be constructed before the first point is
  // appended; points added earlier would stay in the polygon.
  explicit MPolygonRestore(MPolygonT<MVector2DT<double>>& polygon) : polygon_(polygon), count_(polygon.GetCount()) {}
  MPolygonRestore(MPolygonRestore const&) = delete;
  MPolygonRestore& operator=(MPolygonRestore const&) = delete;
  // Deletes from the end, so the caller's own points keep their indices. As a destructor it also
  // runs while an exception unwinds the stack.
  ~MPolygonRestore() {
    while (polygon_.GetCount() > count_) polygon_.Delete(polygon_.GetCount() - 1);
    polygon_.AllocateExact();
  }

private:
  // Held by reference, so the polygon must outlive the guard.
  MPolygonT<MVector2DT<double>>& polygon_;
  int count_;
};

}  // namespace

int MDrawerToMBitmap::GetWidth() { return targetBitmap ? targetBitmap->GetWidth() : 0; }
int MDrawerToMBitmap::GetHeight() { return targetBitmap ? targetBitmap->GetHeight() : 0; }

MRectT<int> MDrawerToMBitmap::GetClipRect() const {
  // Right and bottom are inclusive in these rectangles, so right = -1 beside left = 0 contains no
  // pixel, whereas (0, 0, 0, 0) would still contain one.
  return targetBitmap ? targetBitmap->GetClipRect() : MRectT<int>(0, 0, -1, -1);
}

void MDrawerToMBitmap::SetClipRect(MRectT<int> const& r) {
  if (!targetBitmap) return;
  // The limits are width - 1 and height - 1 because the edges are inclusive. On a bitmap 100 wide,
  // left -5 becomes 0 and right 150 becomes 99. A rectangle wholly to the right, from 120 to 150,
  // becomes 120 to 99, which is the empty clip.
  targetBitmap->SetClipRect(MRectT<int>(std::max(0, r.left), std::max(0, r.top),
                                        std::min(targetBitmap->GetWidth() - 1, r.right),
                                        std::min(targetBitmap->GetHeight() - 1, r.bottom)));
}

void MDrawerToMBitmap::PatBltFromRect(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                                      int op) {
  if (!targetBitmap || EmptySource(source)) return;
  // The generic lambda is instantiated once per operator type, so the operator is chosen once for
  // the primitive and not again for each pixel. The other primitives follow the same pattern.
  mraster::DispatchOperator(op, BlitColor(opacity), [&](auto const& o) {
    targetBitmap->PatBltFromRect(dest, source, sourceRect, o, dest.left, dest.top);
  });
}

void MDrawerToMBitmap::BitBlt(MRectT<int> dest, MBitmap& source, MVector2DT<int> sourcePos, unsigned char opacity,
                              int op) {
  if (!targetBitmap) return;
  // Copy bypasses the dispatch and no operator value is built, so opacity has no effect on this
  // path.
  if (op == MColorOp::Copy) {
    MGuarded("MDrawerToMBitmap::BitBlt", [&] { targetBitmap->BitBltFast(dest, source, sourcePos); });
    return;
  }
  mraster::DispatchOperator(op, BlitColor(opacity),
                            [&](auto const& o) { targetBitmap->BitBlt(dest, source, sourcePos, o); });
}

void MDrawerToMBitmap::AlphaMask(MRectT<int> dest, MAlphaMask& mask, MVector2DT<int> maskPos, MColor color, int op) {
  if (!targetBitmap) return;
  mraster::DispatchOperator(op, color, [&](auto const& o) { targetBitmap->AlphaMask(dest, mask, maskPos, o, 0); });
}

void MDrawerToMBitmap::StretchBlt(MRectT<int> dest, MBitmap& source, MRectT<int> s, unsigned char opacity, int op) {
  if (!targetBitmap) return;
  mraster::DispatchOperator(op, BlitColor(opacity), [&](auto const& o) {
    targetBitmap->StretchBlt(dest, source, float(s.left), float(s.top), float(s.right), float(s.bottom), o);
  });
}

void MDrawerToMBitmap::StretchBltH(MRectT<int> dest, MBitmap& source, MRectT<int> s, unsigned char opacity, int op) {
  if (!targetBitmap || EmptySource(source)) return;
  mraster::DispatchOperator(op, BlitColor(opacity), [&](auto const& o) {
    // The left and right source edges go in as floats while the rows stay integers; StretchBltV
    // does the reverse.
    targetBitmap->StretchBltH(dest, source, float(s.left), s.top, float(s.right), s.bottom, o);
  });
}

void MDrawerToMBitmap::StretchBltV(MRectT<int> dest, MBitmap& source, MRectT<int> s, unsigned char opacity, int op) {
  if (!targetBitmap || EmptySource(source)) return;
  mraster::DispatchOperator(op, BlitColor(opacity), [&](auto const& o) {
    targetBitmap->StretchBltV(dest, source, s.left, float(s.top), s.right, float(s.bottom), o);
  });
}

void MDrawerToMBitmap::AlignedTextOutCore(MFont& font, MRectT<int> rect, MString const& text, MSet<char> alignment,
                                          MColor color, int op) {
  if (!targetBitmap) return;
  mraster::DispatchOperator(op, color, [&](auto const& o) {
    MGuarded("MDrawerToMBitmap::AlignedTextOutCore",
             [&] { targetBitmap->AlignedTextOut(rect, text, font, alignment, o); });
  });
}

void MDrawerToMBitmap::LineTo(MVector2DT<int> const& point, LineParams const& params) {
  if (!targetBitmap) return;
  // The first point after LineFinish only places the pen, so its colour and operator are not used.
  // For (0,0), (10,0), (10,5) the first call stores the start and the next two draw one segment
  // each.
  if (pointCounter <= 0) {
    targetBitmap->pen = point;
  } else {
    mraster::DispatchOperator(params.op, params.color, [&](auto const& o) { targetBitmap->LineTo(point, o); });
  }
  // The point counts even when its operator draws nothing. In that case the bitmap is not called,
  // and the pen stays at the earlier point.
  ++pointCounter;
}

void MDrawerToMBitmap::Line(MVector2DT<int> const& from, MVector2DT<int> const& to, LineParams const& params) {
  if (!targetBitmap) return;
  mraster::DispatchOperator(params.op, params.color, [&](auto const& o) { targetBitmap->Line(from, to, o); });
}

void MDrawerToMBitmap::LineToF(MVector2DT<double> const& point, LineParams const& params) {
  if (!targetBitmap) return;
  // The count is shared with LineTo, but the position is kept in penF instead of pen. A chain
  // therefore has to stay with one of the two methods until LineFinish; a switch midway would
  // continue from a pen that this chain never placed.
  if (pointCounter <= 0) {
    targetBitmap->penF = point;
  } else {
    mraster::DispatchOperator(params.op, params.color, [&](auto const& o) { targetBitmap->LineToF(point, o); });
  }
  ++pointCounter;
}

void MDrawerToMBitmap::LineF(MVector2DT<double> const& from, MVector2DT<double> const& to, LineParams const& params) {
  if (!targetBitmap) return;
  mraster::DispatchOperator(params.op, params.color, [&](auto const& o) { targetBitmap->LineF(from, to, o); });
}

// Resetting the count is enough: the old pen position may stay, because the next LineTo or LineToF
// overwrites it before anything is drawn. Without this call the next chain would be joined to the
// end of the last one.
void MDrawerToMBitmap::LineFinish() { pointCounter = 0; }

void MDrawerToMBitmap::Rectangle(MRectT<int> rect, MColor color, int op) {
  if (!targetBitmap) return;
  mraster::DispatchOperator(op, color, [&](auto const& o) {
    // The operator is part of the type of o. The decay removes the const reference, so the
    // constant can be read at compile time and select the branch below.
    constexpr MColorOp::Enum Op = std::decay_t<decltype(o)>::Operator;
    // The range test relies on the order of the enumerators: an operator inserted between Darken
    // and DarkenByContrast would take the span path too.
    constexpr bool fromSpans = Op == MColorOp::Overlay || (Op >= MColorOp::Darken && Op <= MColorOp::DarkenByContrast);
    if constexpr (fromSpans) {
      // The two horizontal lines run the full width and so include the four corners.
      targetBitmap->HLine(rect.left, rect.top, rect.right, o);
      targetBitmap->HLine(rect.left, rect.bottom, rect.right, o);
      // The columns cover only the rows strictly between top and bottom, so they do not blend the
      // corners a second time. With top 10 and bottom 14 they run from 11 to 13; with bottom 11 no
      // row lies between and they are left out.
      if (rect.bottom - rect.top >= 2) {
        targetBitmap->VLine(rect.left, rect.top + 1, rect.bottom - 1, o);
        targetBitmap->VLine(rect.right, rect.top + 1, rect.bottom - 1, o);
      }
    } else {
      targetBitmap->Rectangle(rect, o);
    }
  });
}

void MDrawerToMBitmap::FillRectangle(MRectT<int> rect, MColor color, int op) {
  if (!targetBitmap) return;
  // Blending at alpha 255 leaves nothing of the old pixel, so it can be treated as a copy. Alpha
  // 254 still needs the row loop below, while Copy takes the fast path whatever the alpha is.
  if (op == MColorOp::Copy || (op == MColorOp::AlphaBlend && color.alpha == 255)) {
    MGuarded("MDrawerToMBitmap::FillRectangle", [&] { targetBitmap->FillRectangleFast(rect, color); });
    return;
  }
  // Tested before the dispatch, so a rejected rectangle costs neither an operator value nor a row
  // loop.
  if (targetBitmap->ClipRectangle(rect)) return;
  // Each row is a full-coverage span: the same per-pixel update the span template applies.
  mraster::DispatchOperator(op, color, [&](auto const& o) {
    // The bottom row is included: top 3 and bottom 5 paint the rows 3, 4 and 5.
    for (int y = rect.top; y <= rect.bottom; ++y) targetBitmap->HLine(rect.left, y, rect.right, o);
  });
}

void MDrawerToMBitmap::FillRectangleGradient(MRectT<int> rect, MColor from, MColor to, MOrientation::Enum orientation,
                                             int op) {
  // One guard encloses the whole gradient, so a failure partway abandons the rest of it while the
  // caller carries on.
  MGuarded("MDrawerToMBitmap::FillRectangleGradient",
           [&] { FillRectangleGradientDefault(rect, from, to, orientation, op); });
}

void MDrawerToMBitmap::RoundRectangle(MRectT<int> rect, int radius, MColor color, int op) {
  if (!targetBitmap) return;
  mraster::DispatchOperator(op, color, [&](auto const& o) { targetBitmap->RoundRectangle(rect, radius, o); });
}

void MDrawerToMBitmap::FillRoundRectangle(MRectT<int> rect, int radius, MColor color, int op) {
  if (!targetBitmap) return;
  mraster::DispatchOperator(op, color, [&](auto const& o) { targetBitmap->FillRoundRectangle(rect, radius, o); });
}

void MDrawerToMBitmap::Circle(MVector2DT<int> centre, int radius, MColor color, int op) {
  if (!targetBitmap) return;
  mraster::DispatchOperator(op, color, [&](auto const& o) { targetBitmap->Circle(centre, radius, o); });
}

void MDrawerToMBitmap::FillCircle(MVector2DT<int> centre, int radius, MColor color, int op) {
  if (!targetBitmap) return;
  mraster::DispatchOperator(op, color, [&](auto const& o) { targetBitmap->FillCircle(centre, radius, o); });
}

void MDrawerToMBitmap::FillTriangle(MVector2DT<int> a, MVector2DT<int> b, MVector2DT<int> c, MColor color, int op) {
  if (!targetBitmap) return;
  // The corners go through the polygon fill as a local three-point array. This overload takes no
  // offset, so they are handed over exactly as the caller gave them.
  MArray<MVector2DT<int>, 3> corners{{a, b, c}};
  mraster::DispatchOperator(op, color, [&](auto const& o) {
    MGuarded("MDrawerToMBitmap::FillTriangle", [&] { targetBitmap->FillPolygon(corners, o); });
  });
}

void MDrawerToMBitmap::PolyLine(MPolygonT<MVector2DT<int>>& polygon, LineParams const& params,
                                MVector2DT<int> const& offset) {
  if (!targetBitmap) return;
  mraster::DispatchOperator(params.op, params.color,
                            [&](auto const& o) { targetBitmap->PolyLine(polygon, offset, o); });
}

void MDrawerToMBitmap::PolyLineF(MPolygonT<MVector2DT<double>>& polygon, LineParams const& params,
                                 MVector2DT<int> const& offset) {
  if (!targetBitmap) return;
  mraster::DispatchOperator(params.op, params.color,
                            [&](auto const& o) { targetBitmap->PolyLineF(polygon, offset, o); });
}

void MDrawerToMBitmap::FillPolygon(MPolygonT<MVector2DT<int>>& polygon, MColor color, int op,
                                   MVector2DT<int> const& offset) {
  if (!targetBitmap) return;
  mraster::DispatchOperator(op, color, [&](auto const& o) {
    MGuarded("MDrawerToMBitmap::FillPolygon", [&] { targetBitmap->FillPolygon(polygon, offset, o); });
  });
}

void MDrawerToMBitmap::FillPolygonF(MPolygonT<MVector2DT<double>>& polygon, MColor color, int op,
                                    MVector2DT<int> const& offset) {
  if (!targetBitmap) return;
  mraster::DispatchOperator(op, color, [&](auto const& o) {
    // The bitmap uses the name FillPolygon for fractional points as well; the element type of the
    // polygon selects the overload.
    MGuarded("MDrawerToMBitmap::FillPolygonF", [&] { targetBitmap->FillPolygon(polygon, offset, o); });
  });
}

void MDrawerToMBitmap::PaintHorizontalPolyLine(MPolygonT<MVector2DT<double>>& polygon, LineParams const& params,
                                               MVector2DT<int> const& offset) {
  // The check for a target is left to PolyLineF.
  PolyLineF(polygon, params, offset);
}

void MDrawerToMBitmap::PaintHorizontalGraph(MPolygonT<MVector2DT<double>>& polygon, int baseY, MColor color, int op,
                                            MVector2DT<int> const& offset) {
  int const n = polygon.GetCount();
  // Fewer than two points enclose no area, and with none at all polygon[n - 1] below would ask for
  // index -1.
  if (n < 2) return;
  MPolygonRestore restore(polygon);
  double const base = baseY;
  double const firstX = polygon[0].x, lastX = polygon[n - 1].x;
  // The corner under the last point comes first, so the outline runs down the right side and back
  // along the base. Points (0,5), (10,3) with baseY 20 give (0,5), (10,3), (10,20), (0,20); in the
  // other order the outline would cross itself.
  polygon.Add(MVector2DT<double>(lastX, base));
  polygon.Add(MVector2DT<double>(firstX, base));
  // The fill is finished when this returns, and only then does the guard object remove the two
  // corners. Until that moment the caller's polygon holds n + 2 points, so nothing else may read
  // it during the call.
  MGuarded("MDrawerToMBitmap::PaintHorizontalGraph", [&] { FillPolygonF(polygon, color, op, offset); });
}

void MDrawerToMBitmap::PaintHorizontalIntervalGraph(MPolygonT<MVector2DT<double>>& upper,
                                                    MPolygonT<MVector2DT<double>>& lower, MColor color, int op,
                                                    MVector2DT<int> const& offset) {
  if (upper.GetCount() < 2) return;
  MPolygonRestore restore(upper);
  // Walking the lower line backwards continues the outline from the end of the upper one. Upper
  // (0,2), (10,2) and lower (0,8), (10,8) give (0,2), (10,2), (10,8), (0,8). The two lines may
  // differ in their number of points.
  for (int i = lower.GetCount() - 1; i >= 0; --i) upper.Add(lower[i]);
  MGuarded("MDrawerToMBitmap::PaintHorizontalIntervalGraph", [&] { FillPolygonF(upper, color, op, offset); });
}

void MDrawerToMBitmap::SetPixel(MVector2DT<int> const& p, MColor color) {
  // A palettised image has no 4-byte pixels to write.
  if (!targetBitmap || targetBitmap->IsPalletized()) return;
  MRectT<int> const& clip = targetBitmap->GetClipRect();
  // All four edges are inclusive, and an empty clip rejects every point. A clip set through
  // SetClipRect lies within the bitmap, so this test also keeps GetItem inside the pixels.
  if (p.x < clip.left || p.x > clip.right || p.y < clip.top || p.y > clip.bottom) return;
  // A plain store: the alpha is replaced along with the colour and nothing is blended.
  targetBitmap->GetItem(p.x, p.y) = color;
}
