#include "raster/MRoundShapes.h"

template <MColorOp::Enum Op>
void MRoundShapes<Op>::FillCircle(MBitmap& b, MVector2DT<int> const& centre, int radius, MColorOpT<Op> const& op) {
  if (b.IsPalletized()) return;
  mraster::ShapeVisitor<Op> v{b, op};
  mraster::VisitFillCircle(b.GetClipRect(), centre, radius, v);
}

template <MColorOp::Enum Op>
void MRoundShapes<Op>::Circle(MBitmap& b, MVector2DT<int> const& centre, int radius, MColorOpT<Op> const& op) {
  if (b.IsPalletized()) return;
  mraster::ShapeVisitor<Op> v{b, op};
  mraster::VisitCircle(b.GetClipRect(), centre, radius, v);
}

template <MColorOp::Enum Op>
void MRoundShapes<Op>::FillRoundRectangle(MBitmap& b, MRectT<int> const& rect, int radius, MColorOpT<Op> const& op) {
  if (b.IsPalletized()) return;
  mraster::ShapeVisitor<Op> v{b, op};
  mraster::VisitFillRoundRectangle(b.GetClipRect(), rect, radius, v);
}

template <MColorOp::Enum Op>
void MRoundShapes<Op>::RoundRectangle(MBitmap& b, MRectT<int> const& rect, int radius, MColorOpT<Op> const& op) {
  if (b.IsPalletized()) return;
  mraster::ShapeVisitor<Op> v{b, op};
  mraster::VisitRoundRectangle(b.GetClipRect(), rect, radius, v);
}

template struct MRoundShapes<MColorOp::AlphaBlend>;
template struct MRoundShapes<MColorOp::Modulate>;
template struct MRoundShapes<MColorOp::Copy>;
template struct MRoundShapes<MColorOp::Overlay>;
template struct MRoundShapes<MColorOp::Color>;
template struct MRoundShapes<MColorOp::Invert>;
template struct MRoundShapes<MColorOp::Add>;
template struct MRoundShapes<MColorOp::Subtract>;
template struct MRoundShapes<MColorOp::Lighten>;
template struct MRoundShapes<MColorOp::Darken>;
template struct MRoundShapes<MColorOp::Difference>;
template struct MRoundShapes<MColorOp::IncContrast>;
template struct MRoundShapes<MColorOp::DecContrast>;
template struct MRoundShapes<MColorOp::LightenByContrast>;
template struct MRoundShapes<MColorOp::DarkenByContrast>;
template struct MRoundShapes<MColorOp::AddAndOverflow>;
