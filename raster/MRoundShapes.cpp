#include "raster/MRoundShapes.h"

#include <cstdint>
#include <vector>

namespace mroundshapes {

// Small discs and circles (markers, handles) are drawn many at a time: their visits about the
// centre are recorded once per radius and replayed wherever the shape lies wholly inside the
// clip, where clipping leaves every visit and its order as they are.
struct Visit {
  std::int16_t dx, dy, dx1;  // a run covers dx..dx1 on row dy
  std::uint8_t coverage;
  bool run;
};
using Stamp = std::vector<Visit>;

struct Recorder {
  Stamp& visits;
  void Pixel(int x, int y, unsigned c) {
    visits.push_back({std::int16_t(x), std::int16_t(y), 0, std::uint8_t(c), false});
  }
  void Run(int y, int x0, int x1) { visits.push_back({std::int16_t(x0), std::int16_t(y), std::int16_t(x1), 255, true}); }
};

constexpr int kLargestStamp = 16;

struct Stamps {
  Stamp disc[kLargestStamp + 1], circle[kLargestStamp + 1];
};

Stamps const& SmallShapes() {
  static Stamps const stamps = [] {
    Stamps s;
    MRectT<int> const open(-2 * kLargestStamp, -2 * kLargestStamp, 2 * kLargestStamp, 2 * kLargestStamp);
    for (int r = 0; r <= kLargestStamp; ++r) {
      Recorder disc{s.disc[r]}, circle{s.circle[r]};
      mraster::VisitFillCircle(open, MVector2DT<int>(0, 0), r, disc);
      mraster::VisitCircle(open, MVector2DT<int>(0, 0), r, circle);
    }
    return s;
  }();
  return stamps;
}

// The stamp of the radius when the shape's square (every visit lies within the radius of the
// centre) is inside the clip; null otherwise.
Stamp const* StampFor(Stamp const (&stamps)[kLargestStamp + 1], MRectT<int> const& clip, MVector2DT<int> const& c,
                      int r) {
  if (r < 0 || r > kLargestStamp) return nullptr;
  std::int64_t const x = c.x, y = c.y;
  if (x - r < clip.left || x + r > clip.right || y - r < clip.top || y + r > clip.bottom) return nullptr;
  return &stamps[r];
}

template <class V>
void Replay(Stamp const& stamp, MVector2DT<int> const& c, V& v) {
  for (Visit const& s : stamp) {
    if (s.run)
      v.Run(c.y + s.dy, c.x + s.dx, c.x + s.dx1);
    else
      v.Pixel(c.x + s.dx, c.y + s.dy, s.coverage);
  }
}

}  // namespace mroundshapes

template <MColorOp::Enum Op>
void MRoundShapes<Op>::FillCircle(MBitmap& b, MVector2DT<int> const& centre, int radius, MColorOpT<Op> const& op) {
  if (b.IsPalletized()) return;
  mraster::ShapeVisitor<Op> v{b, op};
  if (auto const* stamp = mroundshapes::StampFor(mroundshapes::SmallShapes().disc, b.GetClipRect(), centre, radius))
    return mroundshapes::Replay(*stamp, centre, v);
  mraster::VisitFillCircle(b.GetClipRect(), centre, radius, v);
}

template <MColorOp::Enum Op>
void MRoundShapes<Op>::Circle(MBitmap& b, MVector2DT<int> const& centre, int radius, MColorOpT<Op> const& op) {
  if (b.IsPalletized()) return;
  mraster::ShapeVisitor<Op> v{b, op};
  if (auto const* stamp = mroundshapes::StampFor(mroundshapes::SmallShapes().circle, b.GetClipRect(), centre, radius))
    return mroundshapes::Replay(*stamp, centre, v);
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
