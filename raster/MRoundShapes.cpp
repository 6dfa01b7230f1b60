#include "raster/MRoundShapes.h"

#include <cstdint>
#include <vector>

#include "raster/MBlendRows.h"

namespace mroundshapes {

// Small discs and circles (markers, handles) are drawn many at a time: their visits about the
// centre are recorded once per radius and replayed wherever the shape lies wholly inside the
// clip, where clipping leaves every visit and its order as they are.
struct Visit {
  std::int16_t dx, dy, dx1;  // a run covers dx..dx1 on row dy
  std::uint8_t coverage;
  bool run;
};

// A disc visits each of its pixels once, row by row from left to right, so its visits can also be
// applied as rows of coverage values (several pixels at a time where the operator allows).
struct CoverageRow {
  std::int16_t dy, dx;
  int count, first;  // coverage[first .. first + count - 1]
};

struct Stamp {
  std::vector<Visit> visits;
  std::vector<CoverageRow> rows;  // empty when the visits do not form such rows
  std::vector<unsigned char> coverage;

  void FormRows() {
    for (Visit const& v : visits) {
      int const from = v.dx, to = v.run ? v.dx1 : v.dx;
      CoverageRow* last = rows.empty() ? nullptr : &rows.back();
      if (last && last->dy == v.dy && last->dx + last->count == from) {
        last->count += to - from + 1;
      } else {
        for (CoverageRow const& r : rows)
          if (r.dy == v.dy) return Unformed();  // a row met twice
        rows.push_back({v.dy, std::int16_t(from), to - from + 1, int(coverage.size())});
      }
      coverage.insert(coverage.end(), std::size_t(to - from + 1), v.coverage);
    }
  }
  void Unformed() {
    rows.clear();
    coverage.clear();
  }
};

struct Recorder {
  std::vector<Visit>& visits;
  void Pixel(int x, int y, unsigned c) {
    visits.push_back({std::int16_t(x), std::int16_t(y), 0, std::uint8_t(c), false});
  }
  void Run(int y, int x0, int x1) {
    visits.push_back({std::int16_t(x0), std::int16_t(y), std::int16_t(x1), 255, true});
  }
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
      Recorder disc{s.disc[r].visits}, circle{s.circle[r].visits};
      mraster::VisitFillCircle(open, MVector2DT<int>(0, 0), r, disc);
      mraster::VisitCircle(open, MVector2DT<int>(0, 0), r, circle);
      s.disc[r].FormRows();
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

template <MColorOp::Enum Op>
void Replay(Stamp const& stamp, MVector2DT<int> const& c, MBitmap& b, MColorOpT<Op> const& op) {
  // The Color operator paints through its own per-pixel step, which takes the pixel's position.
  if constexpr (Op != MColorOp::Color) {
    if (!stamp.rows.empty()) {
      for (CoverageRow const& r : stamp.rows)
        mraster::MaskRow<false>(b.GetRow(c.y + r.dy) + (c.x + r.dx), stamp.coverage.data() + r.first, r.count, op);
      return;
    }
  }
  mraster::ShapeVisitor<Op> v{b, op};
  for (Visit const& s : stamp.visits) {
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
  if (auto const* stamp = mroundshapes::StampFor(mroundshapes::SmallShapes().disc, b.GetClipRect(), centre, radius))
    return mroundshapes::Replay(*stamp, centre, b, op);
  mraster::ShapeVisitor<Op> v{b, op};
  mraster::VisitFillCircle(b.GetClipRect(), centre, radius, v);
}

template <MColorOp::Enum Op>
void MRoundShapes<Op>::Circle(MBitmap& b, MVector2DT<int> const& centre, int radius, MColorOpT<Op> const& op) {
  if (b.IsPalletized()) return;
  if (auto const* stamp = mroundshapes::StampFor(mroundshapes::SmallShapes().circle, b.GetClipRect(), centre, radius))
    return mroundshapes::Replay(*stamp, centre, b, op);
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
