#pragma once
// Split-array twins of the radix-4 transforms and of the row copies, and the four-way split
// cores with their last pass, written once for every form (the cores only for SSSE3/SSE4.1).
//
// Split form: real parts in one float array, imaginary parts at the same indices in another.
// The transforms gather their input into `work` as interleaved values (in bit-reversed order for
// the natural-order routines, four values per load from each quarter of each array), run the bit-reversed radix-4
// transform of their form there in place to the quad-split layout, and copy the groups out. The arithmetic is the
// twin's, so the bits are too; every source value is read before any destination is written, so destinations may equal,
// swap or overlap the sources.
//
// Four-way split: a 4n-point transform is two cores (columns 0, 1 of rows of four values, then
// columns 2, 3) and one last radix-4 pass. The last pass reads one radix-4 record of block length
// 4 * span, as fft::twiddle::Radix4Record builds it for that length; for an even log2(4 * span)
// that is the last record of the form's own twiddle table, for an odd one the table ends with a
// radix-2 record instead, and the record must be built on its own.

#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "kernels/fft/FFTRadix4.h"
#include "kernels/simd/Sse2.h"

namespace {
namespace fft::split {

using I64 = std::int64_t;
using V = __m128;
using radix4::CV;

// Interleaves n values of re and im into w (16-byte aligned), n a multiple of 4.
inline void Interleave(float const* re, float const* im, I64 n, float* w) {
  for (I64 j = 0; j < n; j += 4) {
    const V r = _mm_loadu_ps(re + j), i = _mm_loadu_ps(im + j);
    _mm_store_ps(w + 2 * j, _mm_unpacklo_ps(r, i));
    _mm_store_ps(w + 2 * j + 4, _mm_unpackhi_ps(r, i));
  }
}
// Quad-split groups of w out to the two arrays.
inline void QuadToSplit(float const* w, float* re, float* im, I64 n) {
  for (I64 j = 0; j < n; j += 4) {
    _mm_storeu_ps(re + j, _mm_load_ps(w + 2 * j));
    _mm_storeu_ps(im + j, _mm_load_ps(w + 2 * j + 4));
  }
}

inline constexpr int kRev2[4] = {0, 2, 1, 3};

// Element j of the m-bit reversed order, from the natural-order table (entry g = 2 rev(g)).
[[gnu::always_inline]] inline I64 RevIndex(int const* bitRev, I64 n, I64 j) {
  return kRev2[j & 3] * (n / 4) + (j < 4 ? 0 : bitRev[j >> 2] / 2);
}

// The two arrays into w (16-byte aligned) interleaved and in bit-reversed order, n >= 16. Every
// fourth table entry locates four consecutive values in each quarter of an array: lane t of the
// quarters belongs to group j + rev2(t) n/16 of the reversed order, the quarters 0, 2, 1, 3 to its
// elements 0 .. 3.
inline void GatherReversed(float const* re, float const* im, I64 n, int const* bitRev, float* w) {
  const I64 quarter = n / 4, sixteenth = n / 16;
  for (I64 j = 0; j < sixteenth; ++j) {
    const I64 u = j == 0 ? 0 : 2 * I64(bitRev[4 * j]);
    V r0 = _mm_loadu_ps(re + u), r1 = _mm_loadu_ps(re + 2 * quarter + u);
    V r2 = _mm_loadu_ps(re + quarter + u), r3 = _mm_loadu_ps(re + 3 * quarter + u);
    V i0 = _mm_loadu_ps(im + u), i1 = _mm_loadu_ps(im + 2 * quarter + u);
    V i2 = _mm_loadu_ps(im + quarter + u), i3 = _mm_loadu_ps(im + 3 * quarter + u);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _MM_TRANSPOSE4_PS(i0, i1, i2, i3);
    const V rs[4] = {r0, r1, r2, r3}, is[4] = {i0, i1, i2, i3};
    for (int t = 0; t < 4; ++t) {
      float* g = w + 8 * (j + kRev2[t] * sixteenth);
      _mm_store_ps(g, _mm_unpacklo_ps(rs[t], is[t]));
      _mm_store_ps(g + 4, _mm_unpackhi_ps(rs[t], is[t]));
    }
  }
}

template <class F, bool Inv>
void Radix4(float* re, float* im, I64 n, float const* twd, float* work) {
  Interleave(re, im, n, work);
  radix4::Radix4<F, Inv>(work, n, twd, work, 0);
  QuadToSplit(work, re, im, n);
}

template <class F, bool Inv>
void Radix4Norm(float const* srcRe, float const* srcIm, float* dstRe, float* dstIm, I64 n, float const* twd,
                int const* bitRev, float* work) {
  if (n == 8) {
    alignas(16) float in[16], out[16];
    for (int j = 0; j < 8; ++j) in[2 * j] = srcRe[j], in[2 * j + 1] = srcIm[j];
    radix4::Eight<Inv>(in, out);
    for (int j = 0; j < 8; ++j) dstRe[j] = out[2 * j], dstIm[j] = out[2 * j + 1];
    return;
  }
  GatherReversed(srcRe, srcIm, n, bitRev, work);
  radix4::Radix4<F, Inv>(work, n, twd, work, 0);
  QuadToSplit(work, dstRe, dstIm, n);
}

// Rows of two split arrays to and from a contiguous buffer of 64-byte units (two quad-split
// groups, eight values), ceil(cols / 8) units per row, at least one row and one unit.
inline void Merge(float const* re, float const* im, float* dst, I64 stride, I64 rows, I64 cols) {
  const I64 units = cols > 8 ? (cols + 7) / 8 : 1;
  I64 r = 0;
  do {
    float const* a = re + r * stride;
    float const* b = im + r * stride;
    for (I64 u = 0; u < units; ++u, dst += 16) {
      _mm_store_ps(dst, _mm_loadu_ps(a + 8 * u));
      _mm_store_ps(dst + 4, _mm_loadu_ps(b + 8 * u));
      _mm_store_ps(dst + 8, _mm_loadu_ps(a + 8 * u + 4));
      _mm_store_ps(dst + 12, _mm_loadu_ps(b + 8 * u + 4));
    }
  } while (++r < rows);
}
inline void Split(float* re, float* im, float const* src, I64 stride, I64 rows, I64 cols) {
  const I64 units = cols > 8 ? (cols + 7) / 8 : 1;
  I64 r = 0;
  do {
    float* a = re + r * stride;
    float* b = im + r * stride;
    for (I64 u = 0; u < units; ++u, src += 16) {
      _mm_storeu_ps(a + 8 * u, _mm_load_ps(src));
      _mm_storeu_ps(b + 8 * u, _mm_load_ps(src + 4));
      _mm_storeu_ps(a + 8 * u + 4, _mm_load_ps(src + 8));
      _mm_storeu_ps(b + 8 * u + 4, _mm_load_ps(src + 12));
    }
  } while (++r < rows);
}

// ---- four-way split -------------------------------------------------------------------------------

// The two column transforms of rows of four, from values got by get(column, row) = (re, im),
// into area (2n elements, 16-byte aligned), quad-split.
template <class F, bool Inv, class Get>
void Columns(Get const& get, I64 n, float const* twd, int const* bitRev, float* area) {
  for (int c = 0; c < 2; ++c) {
    float* half = area + 2 * n * c;
    for (I64 j = 0; j < n; ++j) {
      auto const v = get(c, RevIndex(bitRev, n, j));
      half[2 * j] = v.first;
      half[2 * j + 1] = v.second;
    }
    radix4::Radix4<F, Inv>(half, n, twd, half, 0);
  }
}

template <class F, bool Inv>
void CoreC(float const* src, float* dst, I64 n, float const* twd, int const* bitRev, float* work) {
  float* area = (src != dst && mksimd::aligned16(dst)) ? dst : work;
  auto const get = [src](int c, I64 row) {
    return std::pair<float, float>(src[8 * row + 2 * c], src[8 * row + 2 * c + 1]);
  };
  Columns<F, Inv>(get, n, twd, bitRev, area);
  if (area != dst) std::memcpy(dst, area, 16 * n);
}

template <class F, bool Inv>
void CoreCr(float const* srcRe, float const* srcIm, float* dst, I64 n, float const* twd, int const* bitRev) {
  auto const get = [srcRe, srcIm](int c, I64 row) {
    return std::pair<float, float>(srcRe[4 * row + c], srcIm[4 * row + c]);
  };
  Columns<F, Inv>(get, n, twd, bitRev, dst);
}

// Four sub-transforms of span elements (quad-split, natural block order) joined by one radix-4
// pass; columns from 0, four per step, at least one step.
template <bool Inv, class Out>
void Fact4Last(float const* src, Out const& out, I64 span, I64 count, float const* twd) {
  I64 j = 0;
  do {
    float const* t = twd + 6 * j;
    const CV a = radix4::LoadQ(src + 2 * j, 0), b = radix4::LoadQ(src + 2 * (j + span), 0);
    const CV c = radix4::LoadQ(src + 2 * (j + 2 * span), 0), d = radix4::LoadQ(src + 2 * (j + 3 * span), 0);
    const CV p = radix4::Mul<Inv>(b, _mm_load_ps(t), _mm_load_ps(t + 4));
    const CV r = radix4::Mul<Inv>(c, _mm_load_ps(t + 8), _mm_load_ps(t + 12));
    const CV q = radix4::Mul<Inv>(d, _mm_load_ps(t + 16), _mm_load_ps(t + 20));
    CV A, B, C, D;
    radix4::Combine<Inv>(a, r, p, q, A, B, C, D);
    out.put(j, A);
    out.put(j + span, B);
    out.put(j + 2 * span, C);
    out.put(j + 3 * span, D);
    j += 4;
  } while (j < count);
}

struct SplitOut {
  float* re;
  float* im;
  [[gnu::always_inline]] void put(I64 e, const CV& v) const {
    _mm_storeu_ps(re + e, v.re);
    _mm_storeu_ps(im + e, v.im);
  }
};

}  // namespace fft::split
}  // namespace
