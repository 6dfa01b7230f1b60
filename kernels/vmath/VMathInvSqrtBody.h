#pragma once
// Bodies shared by the forms of the reciprocal and the square root. Included by the per-form
// files; the loops are always inlined into each form's entry so that they are compiled for that
// form's instruction set (the header itself is compiled for the baseline, before the form's
// target pragma).

#include "kernels/vmath/VMathFrame.h"

#include <emmintrin.h>

namespace mkv {

alignas(16) inline constexpr double dbOne[2] = {1.0, 1.0};
inline constexpr double _mkvdInvHATab = 1.0;

// True for ±0 by the bits (a denormal is not a zero here, whatever DAZ says).
inline bool isZeroBits(double x) noexcept { return (bitsOf(x) << 1) == 0; }

// Reciprocal: one packed division per pair, stored unconditionally; zeros are reported after
// their pair is stored, in index order. The odd last element is divided alone.
template <MkvdErrorFn ErrorFn>
[[gnu::always_inline]] inline int inv64f(mk64f const* src, mk64f* dst, int n) {
  if (n < 1) return mkStsSizeErr;
  if (!src || !dst) return mkStsNullPtrErr;
  FpEnvScope env;
  int status = mkStsNoErr;
  const __m128d one = _mm_load_pd(dbOne);
  const __m128i absMask = _mm_set_epi32(0x7FFFFFFF, -1, 0x7FFFFFFF, -1);
  int const pairs = n & ~1;
  for (int i = 0; i < pairs; i += 2) {
    const __m128d x = _mm_loadu_pd(src + i);
    _mm_storeu_pd(dst + i, _mm_div_pd(one, x));
    // A lane is zero when both of its 32-bit halves are zero after clearing the sign.
    const __m128i zeroWords = _mm_cmpeq_epi32(_mm_and_si128(_mm_castpd_si128(x), absMask), _mm_setzero_si128());
    int const m = _mm_movemask_ps(_mm_castsi128_ps(zeroWords));
    if (m != 0) [[unlikely]] {
      for (int lane = 0; lane < 2; ++lane) {
        if (((m >> (2 * lane)) & 3) == 3) {
          status = mkStsSingularity;
          ErrorFn(mkStsSingularity, i + lane, src, src, dst, dst, &kNoName);
        }
      }
    }
  }
  if (n & 1) {
    int const i = n - 1;
    double const x = src[i];
    dst[i] = _mkvdInvHATab / x;
    if (isZeroBits(x)) {
      status = mkStsSingularity;
      ErrorFn(mkStsSingularity, i, src, src, dst, dst, &kNoName);
    }
  }
  return status;
}

// A positive normal float has bits 0x00800000..0x7F7FFFFF: b - 0x80800000, taken as signed, is
// then at most 0xFEFFFFFF.
inline bool isPositiveNormalBits(std::uint32_t b) noexcept {
  return static_cast<std::int32_t>(b - 0x80800000u) <= static_cast<std::int32_t>(0xFEFFFFFFu);
}

// One element of the square root with its special values. `Formula` computes the root of a
// positive normal float; a positive denormal is scaled by 2^26 into the normal range and the
// result by 2^-13 unless `kDirectDenormals` (the hardware root takes denormals as they are).
// A negative number or -inf is a domain error: bits 0xFFC00000, status 19, one error call.
template <float (*Formula)(float), bool kDirectDenormals, MkvsErrorFn ErrorFn>
void sqrtScalar(int i, mk32f const* src, mk32f* dst, int* status) {
  float const x = src[i];
  const std::uint32_t b = bitsOf(x);
  const std::uint32_t mag = b & 0x7FFFFFFFu;
  if (isPositiveNormalBits(b)) {
    dst[i] = Formula(x);
  } else if (mag == 0 || b == 0x7F800000u) {
    dst[i] = x;
  } else if (mag > 0x7F800000u) {
    dst[i] = x * opaque(1.0f);   // quiets a signalling NaN
  } else if (b & 0x80000000u) {  // negative finite (denormals included) or -inf
    dst[i] = floatOf(kFloatDomainNaN);
    *status = mkStsDomain;
    ErrorFn(mkStsDomain, i, src, src, dst, dst, &kNoName);
  } else if (kDirectDenormals) {
    dst[i] = Formula(x);
  } else {
    dst[i] = Formula(x * 67108864.0f) * 0.0001220703125f;
  }
}

// The square-root entry of every form: length, then pointers, the environment of the call, then
// the form's blocks and its element-by-element tail (`Form::blocks` returns where the tail starts).
template <class Form>
[[gnu::always_inline]] inline int sqrt32f(mk32f const* src, mk32f* dst, int n) {
  if (n < 1) return mkStsSizeErr;
  if (!src || !dst) return mkStsNullPtrErr;
  FpEnvScope env;
  int status = mkStsNoErr;
  int const blocks = Form::blocks(src, dst, n, &status);
  for (int i = blocks; i < n; ++i) Form::element(i, src, dst, &status);
  return status;
}

// Square root in blocks of eight through a vector formula that flags the lanes it cannot take
// (`Formula(x, constants, &flag)`); a block with a flagged lane goes element by element through
// `Scalar`. Returns where the blocks end.
template <class Constants, __m128 (*Formula)(__m128, Constants const*, __m128*),
          void (*Scalar)(int, mk32f const*, mk32f*, int*)>
[[gnu::always_inline]] inline int flaggedSqrtBlocks(mk32f const* src, mk32f* dst, int n, int* status,
                                                    Constants const* c) {
  int const blocks = n & ~7;
  for (int i = 0; i < blocks; i += 8) {
    __m128 f0, f1;
    const __m128 r0 = Formula(_mm_loadu_ps(src + i), c, &f0);
    const __m128 r1 = Formula(_mm_loadu_ps(src + i + 4), c, &f1);
    if (_mm_movemask_ps(_mm_or_ps(f0, f1)) == 0) [[likely]] {
      _mm_storeu_ps(dst + i, r0);
      _mm_storeu_ps(dst + i + 4, r1);
    } else {
      for (int k = i; k < i + 8; ++k) Scalar(k, src, dst, status);
    }
  }
  return blocks;
}

}  // namespace mkv
