#pragma once
// Stretched transfers for every colour operator: each destination pixel takes a bilinear sample
// of the source (MBitmap::GetItemf) at a position computed afresh from its index, so long rows do
// not accumulate rounding. Positions are single precision.

#include <algorithm>
#include <cstring>

#include "draw/MBitmap.h"
#include "raster/MBilinear.h"
#include "raster/MBlendRows.h"
#include "raster/MColorOperators.h"

namespace mraster {

// One scaled axis, shown for x: destination columns lo..hi sample s0..s1 of a source sourceSize
// wide. Sets the step, moves lo and s0 past the clip and before source column 0, and hi and s1
// past the clip and the source's last column. hi < lo afterwards means nothing is left.
inline void ScaleAxis(int& lo, int& hi, float& s0, float& s1, int clipLo, int clipHi, int sourceSize, float& step) {
  step = hi == lo ? 0.0f : (s1 - s0) / float(hi - lo);
  float const inv = step == 0.0f ? 0.0f : 1.0f / step;
  if (lo < clipLo) {
    s0 = s0 + float(clipLo - lo) * step;
    lo = clipLo;
  }
  // Whole steps that lie before source column 0 are skipped.
  if (s0 < 0.0f) {
    lo = lo - int(s0 * inv);
    s0 = 0.0f;
  }
  if (hi > clipHi) {
    s1 = s1 - float(hi - clipHi) * step;
    hi = clipHi;
  }
  if (s1 >= float(sourceSize)) hi = lo + int(inv * (float(sourceSize - 1) - s0));
}

// One repeated axis, shown for y: the destination rows drawn (first..last) and the band of source
// rows (band0, n rows) that repeats from the edge lo as passed. False when nothing is drawn.
inline bool RepeatAxis(int lo, int hi, int b0, int b1, int clipLo, int clipHi, int sourceSize, int& first, int& last,
                       int& band0, int& n) {
  first = std::max(lo, clipLo);
  last = std::min(hi, clipHi);
  band0 = std::max(b0, 0);
  n = std::min(b1, sourceSize - 1) - band0 + 1;
  // A band that starts past the source has no rows to repeat.
  return n >= 1 && first <= last;
}

// The samples of up to Columns destination columns, row after row, exactly as MBitmap::GetItemf
// gives them. Each source row is blended horizontally once per strip and kept while destination
// rows still use it (the two rows of the current cell), so a magnified image blends each source row
// about once; the vertical blend is done per destination pixel.
class ColumnStrip {
public:
  static constexpr int Columns = 256;

  // positions[i] is the source x of column i, for i < n <= Columns.
  ColumnStrip(MBitmap const& source, float const* positions, int n) : source_(source), n_(n) {
    fast_ = source.GetWidth() >= 2 && source.GetHeight() >= 2;
    for (int i = 0; i < n; ++i) {
      positions_[i] = positions[i];
      if (fast_) BilinearCell(positions[i], source.GetWidth(), cells_[i], fractions_[i]);
    }
  }

  // out[i] = the sample at (positions[i], y).
  void Sample(float y, MColor* out) {
    if (!fast_) {
      for (int i = 0; i < n_; ++i) out[i] = source_.GetItemf(positions_[i], y);
      return;
    }
    int iy;
    unsigned fy;
    BilinearCell(y, source_.GetHeight(), iy, fy);
    MColor const* upper = Blended(iy);
    MColor const* lower = Blended(iy + 1);
    const __m128i w = _mm_set1_epi16(short(fy));
    int i = 0;
    for (; i + 4 <= n_; i += 4) {
      const __m128i u = Load4(upper + i), l = Load4(lower + i);
      const __m128i lo = mksimd::mix16(mksimd::widenLo8(u), mksimd::widenLo8(l), w);
      const __m128i hi = mksimd::mix16(mksimd::widenHi8(u), mksimd::widenHi8(l), w);
      Store4(out + i, mksimd::narrow16(lo, hi));
    }
    for (; i < n_; ++i) out[i] = MixColor(upper[i], lower[i], fy);
  }

private:
  static MColor MixColor(MColor a, MColor b, unsigned w) {
    auto mix = [w](unsigned x, unsigned y) { return static_cast<unsigned char>((x * (255 - w) + y * w) >> 8); };
    return MColor(mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue), mix(a.alpha, b.alpha));
  }
  static __m128i Load8(MColor const* p) { return _mm_loadl_epi64(reinterpret_cast<__m128i const*>(p)); }

  // Source row r blended between each column's two pixels.
  MColor const* Blended(int r) {
    for (int k = 0; k < 2; ++k)
      if (rows_[k] == r) return blended_[k];
    // Replace the row the current cell no longer uses: the one other than the newer.
    int const k = rows_[0] == r - 1 ? 1 : 0;
    rows_[k] = r;
    MColor const* src = source_.GetRow(r);
    MColor* out = blended_[k];
    int i = 0;
    for (; i + 2 <= n_; i += 2) {
      // Two columns: their left and right pixels, and each fraction over its four lanes.
      const __m128i pair = _mm_unpacklo_epi32(Load8(src + cells_[i]), Load8(src + cells_[i + 1]));
      const __m128i w = _mm_setr_epi16(short(fractions_[i]), short(fractions_[i]), short(fractions_[i]),
                                       short(fractions_[i]), short(fractions_[i + 1]), short(fractions_[i + 1]),
                                       short(fractions_[i + 1]), short(fractions_[i + 1]));
      const __m128i mixed = mksimd::mix16(mksimd::widenLo8(pair), mksimd::widenHi8(pair), w);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), mksimd::narrow16(mixed, _mm_setzero_si128()));
    }
    for (; i < n_; ++i) out[i] = MixColor(src[cells_[i]], src[cells_[i] + 1], fractions_[i]);
    return out;
  }

  MBitmap const& source_;
  int n_;
  bool fast_;
  float positions_[Columns];
  int cells_[Columns];
  unsigned fractions_[Columns];
  int rows_[2] = {-1, -1};
  MColor blended_[2][Columns];
};

// Destination columns left..right (positions from position(x)) and the rows first..last (source
// y from sourceY(y)), strip by strip, through the operator's blit row.
template <MColorOp::Enum Op, class XPos, class YPos>
void StretchRows(MBitmap& dest, int left, int right, int first, int last, MBitmap const& source, XPos position,
                 YPos sourceY, MColorOpT<Op> const& op) {
  float positions[ColumnStrip::Columns];
  MColor samples[ColumnStrip::Columns];
  for (int x = left; x <= right; x += ColumnStrip::Columns) {
    int const n = std::min(right - x + 1, ColumnStrip::Columns);
    for (int i = 0; i < n; ++i) positions[i] = position(x + i);
    ColumnStrip strip(source, positions, n);
    for (int y = first; y <= last; ++y) {
      strip.Sample(sourceY(y), samples);
      BlitRow(dest.GetRow(y) + x, samples, n, op);
    }
  }
}

}  // namespace mraster

template <MColorOp::Enum Op>
void MBitmap::StretchBlt(MRectT<int> dest, MBitmap const& source, float x0, float y0, float x1, float y1,
                         MColorOpT<Op> const& op) {
  if (dest.IsEmpty() || x0 > x1 || y0 > y1) return;
  if (source.IsEmpty() || source.palletized_ || palletized_) return;  // nothing to sample or write
  float stepX, stepY;
  mraster::ScaleAxis(dest.left, dest.right, x0, x1, clipRect_.left, clipRect_.right, source.width_, stepX);
  mraster::ScaleAxis(dest.top, dest.bottom, y0, y1, clipRect_.top, clipRect_.bottom, source.height_, stepY);
  if (dest.IsEmpty()) return;
  int const left = dest.left, top = dest.top;
  mraster::StretchRows(
      *this, dest.left, dest.right, dest.top, dest.bottom, source, [=](int x) { return x0 + float(x - left) * stepX; },
      [=](int y) { return y0 + float(y - top) * stepY; }, op);
}

template <MColorOp::Enum Op>
void MBitmap::StretchBltH(MRectT<int> dest, MBitmap const& source, float x0, int y0, float x1, int y1,
                          MColorOpT<Op> const& op) {
  if (dest.IsEmpty() || x0 > x1 || y0 > y1) return;
  if (source.IsEmpty() || source.palletized_ || palletized_) return;
  float stepX;
  mraster::ScaleAxis(dest.left, dest.right, x0, x1, clipRect_.left, clipRect_.right, source.width_, stepX);
  int first, last, band0, n;
  if (!mraster::RepeatAxis(dest.top, dest.bottom, y0, y1, clipRect_.top, clipRect_.bottom, source.height_, first, last,
                           band0, n) ||
      dest.right < dest.left)
    return;
  int const left = dest.left, top = dest.top;
  mraster::StretchRows(
      *this, dest.left, dest.right, first, last, source, [=](int x) { return x0 + float(x - left) * stepX; },
      [=](int y) { return float(band0 + (y - top) % n); }, op);
}

template <MColorOp::Enum Op>
void MBitmap::StretchBltV(MRectT<int> dest, MBitmap const& source, int x0, float y0, int x1, float y1,
                          MColorOpT<Op> const& op) {
  if (dest.IsEmpty() || x0 > x1 || y0 > y1) return;
  if (source.IsEmpty() || source.palletized_ || palletized_) return;
  float stepY;
  mraster::ScaleAxis(dest.top, dest.bottom, y0, y1, clipRect_.top, clipRect_.bottom, source.height_, stepY);
  int first, last, band0, n;
  if (!mraster::RepeatAxis(dest.left, dest.right, x0, x1, clipRect_.left, clipRect_.right, source.width_, first, last,
                           band0, n) ||
      dest.bottom < dest.top)
    return;
  int const left = dest.left, top = dest.top;
  mraster::StretchRows(
      *this, first, last, dest.top, dest.bottom, source, [=](int x) { return float(band0 + (x - left) % n); },
      [=](int y) { return y0 + float(y - top) * stepY; }, op);
}
