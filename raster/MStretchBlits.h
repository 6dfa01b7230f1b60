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
  const float inv = step == 0.0f ? 0.0f : 1.0f / step;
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

// Samples of one source row position y, as MBitmap::GetItemf gives them; the row's cell is found
// once and each sample blends its 2 x 2 block in one go.
class RowSampler {
public:
  RowSampler(MBitmap const& source, float y) : source_(source), y_(y) {
    fast_ = source.GetWidth() >= 2 && source.GetHeight() >= 2;
    if (!fast_) return;
    int iy;
    BilinearCell(y, source.GetHeight(), iy, fy_);
    upper_ = source.GetRow(iy);
    lower_ = source.GetRow(iy + 1);
  }

  MColor operator()(float x) const {
    if (!fast_) return source_.GetItemf(x, y_);
    int ix;
    unsigned fx;
    BilinearCell(x, source_.GetWidth(), ix, fx);
    return ToColor(Bilinear(Word(upper_[ix]), Word(upper_[ix + 1]), Word(lower_[ix]), Word(lower_[ix + 1]), fx, fy_));
  }

  // out[i] = the sample at x0 + float(first + i) * step for i < n.
  void Row(float x0, float step, int first, int n, MColor* out) const {
    int i = 0;
    const int width = source_.GetWidth();
    // Four samples at a time while every position lies inside the source, where the vector
    // truncation equals the scalar one.
    const float lastPos = x0 + float(first + n - 1) * step;
    if (fast_ && n >= 4 && x0 >= 0.0f && lastPos >= 0.0f && x0 < float(width) && lastPos < float(width)) {
      const __m128 base = _mm_set1_ps(x0), steps = _mm_set1_ps(step), f255 = _mm_set1_ps(255.0f);
      const __m128i maxCell = _mm_set1_epi32(width - 2), low8 = _mm_set1_epi32(255), zero = _mm_setzero_si128();
      const __m128i full = _mm_set1_epi16(255), wy = _mm_set1_epi16(short(fy_));
      for (; i + 4 <= n; i += 4) {
        const __m128i index = _mm_add_epi32(_mm_set1_epi32(first + i), _mm_setr_epi32(0, 1, 2, 3));
        const __m128 pos = _mm_add_ps(base, _mm_mul_ps(_mm_cvtepi32_ps(index), steps));
        __m128i cell = _mm_cvttps_epi32(pos);
        // min(cell, width - 2) without SSE4.1.
        const __m128i over = _mm_cmpgt_epi32(cell, maxCell);
        cell = _mm_or_si128(_mm_and_si128(over, maxCell), _mm_andnot_si128(over, cell));
        const __m128i frac =
            _mm_and_si128(_mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(pos, _mm_cvtepi32_ps(cell)), f255)), low8);
        alignas(16) int cells[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(cells), cell);
        // The fractions over their samples' four lanes: samples 0 and 1, then 2 and 3.
        const __m128i f16 = _mm_packs_epi32(frac, frac);
        const __m128i pairs = _mm_unpacklo_epi16(f16, f16);
        const __m128i wx[2] = {_mm_unpacklo_epi32(pairs, pairs), _mm_unpackhi_epi32(pairs, pairs)};
        auto blend = [&](__m128i l, __m128i r, __m128i w) {
          return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(l, _mm_sub_epi16(full, w)), _mm_mullo_epi16(r, w)), 8);
        };
        // Per pair of samples: the upper and lower 2-pixel blocks, split into left and right.
        __m128i result[2];
        for (int h = 0; h < 2; ++h) {
          const int a = cells[2 * h], b = cells[2 * h + 1];
          const __m128i up = _mm_unpacklo_epi32(Load8(upper_ + a), Load8(upper_ + b));  // aL bL aR bR
          const __m128i lo = _mm_unpacklo_epi32(Load8(lower_ + a), Load8(lower_ + b));
          const __m128i upper = blend(_mm_unpacklo_epi8(up, zero), _mm_unpackhi_epi8(up, zero), wx[h]);
          const __m128i lower = blend(_mm_unpacklo_epi8(lo, zero), _mm_unpackhi_epi8(lo, zero), wx[h]);
          result[h] = blend(upper, lower, wy);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(result[0], result[1]));
      }
    }
    for (; i < n; ++i) out[i] = (*this)(x0 + float(first + i) * step);
  }

private:
  static unsigned Word(MColor const& c) {
    unsigned v;
    std::memcpy(&v, &c, 4);
    return v;
  }
  static MColor ToColor(unsigned v) {
    return MColor(static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
                  static_cast<unsigned char>(v >> 24));
  }
  static __m128i Load8(MColor const* p) { return _mm_loadl_epi64(reinterpret_cast<__m128i const*>(p)); }

  MBitmap const& source_;
  float y_;
  bool fast_;
  MColor const* upper_ = nullptr;
  MColor const* lower_ = nullptr;
  unsigned fy_ = 0;
};

// Samples a row in pieces and hands each piece to the operator's blit row.
template <MColorOp::Enum Op>
void StretchRow(MColor* d, int n, RowSampler const& sample, float x0, float step, MColorOpT<Op> const& op) {
  MColor buffer[64];
  for (int done = 0; done < n;) {
    const int piece = std::min(n - done, 64);
    sample.Row(x0, step, done, piece, buffer);
    BlitRow(d + done, buffer, piece, op);
    done += piece;
  }
}

}  // namespace mraster

template <MColorOp::Enum Op>
void MBitmap::StretchBlt(MRectT<int> dest, MBitmap const& source, float x0, float y0, float x1, float y1,
                         MColorOpT<Op> const& op) {
  if (dest.right < dest.left || dest.bottom < dest.top || x0 > x1 || y0 > y1) return;
  if (source.IsEmpty()) return;  // nothing to sample
  float stepX, stepY;
  mraster::ScaleAxis(dest.left, dest.right, x0, x1, clipRect_.left, clipRect_.right, source.width_, stepX);
  mraster::ScaleAxis(dest.top, dest.bottom, y0, y1, clipRect_.top, clipRect_.bottom, source.height_, stepY);
  if (dest.right < dest.left || dest.bottom < dest.top) return;
  for (int y = dest.top; y <= dest.bottom; ++y) {
    const mraster::RowSampler sample(source, y0 + float(y - dest.top) * stepY);
    mraster::StretchRow(GetRow(y) + dest.left, dest.right - dest.left + 1, sample, x0, stepX, op);
  }
}

template <MColorOp::Enum Op>
void MBitmap::StretchBltH(MRectT<int> dest, MBitmap const& source, float x0, int y0, float x1, int y1,
                          MColorOpT<Op> const& op) {
  if (dest.right < dest.left || dest.top > dest.bottom || x0 > x1 || y0 > y1) return;
  if (source.IsEmpty()) return;
  float stepX;
  mraster::ScaleAxis(dest.left, dest.right, x0, x1, clipRect_.left, clipRect_.right, source.width_, stepX);
  int first, last, band0, n;
  if (!mraster::RepeatAxis(dest.top, dest.bottom, y0, y1, clipRect_.top, clipRect_.bottom, source.height_, first,
                           last, band0, n) ||
      dest.right < dest.left)
    return;
  for (int y = first; y <= last; ++y) {
    const mraster::RowSampler sample(source, float(band0 + (y - dest.top) % n));
    mraster::StretchRow(GetRow(y) + dest.left, dest.right - dest.left + 1, sample, x0, stepX, op);
  }
}

template <MColorOp::Enum Op>
void MBitmap::StretchBltV(MRectT<int> dest, MBitmap const& source, int x0, float y0, int x1, float y1,
                          MColorOpT<Op> const& op) {
  if (dest.left > dest.right || dest.bottom < dest.top || x0 > x1 || y0 > y1) return;
  if (source.IsEmpty()) return;
  float stepY;
  mraster::ScaleAxis(dest.top, dest.bottom, y0, y1, clipRect_.top, clipRect_.bottom, source.height_, stepY);
  int first, last, band0, n;
  if (!mraster::RepeatAxis(dest.left, dest.right, x0, x1, clipRect_.left, clipRect_.right, source.width_, first,
                           last, band0, n) ||
      dest.bottom < dest.top)
    return;
  for (int y = dest.top; y <= dest.bottom; ++y) {
    const mraster::RowSampler sample(source, y0 + float(y - dest.top) * stepY);
    MColor* d = GetRow(y);
    for (int x = first; x <= last; ++x) mraster::ProcessBlit(d[x], sample(float(band0 + (x - dest.left) % n)), op);
  }
}
