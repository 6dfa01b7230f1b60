#pragma once
// Decimal logarithm, all in single precision: the mantissa m is reduced by a short reciprocal R
// from the table (m R - R_0 is exact once m is split into 9 and 15 bits), a cubic in the reduced
// argument u gives log10(1 + u/R_0) - u, and high and low parts are summed last. Included by the
// per-form files; the block loop is always inlined into each form's entry.

#include "kernels/vmath/VMathFrame.h"
#include "kernels/vmath/VMathLog10Tables.h"

#include <emmintrin.h>

namespace mkv::vlog10 {

struct Log10Constants {
  float lg2Hi[4], lg2Lo[4];  // log10(2) = lg2Hi + lg2Lo; k * lg2Hi is exact
  float q0[4], q1[4], q2[4], q3[4];
  float r0[4];                 // R_0 = 222/512
  std::int32_t bias[4];        // bits of 0.748046875: k counts one more from fraction 0x3F8000
  std::int32_t indexMask[4];   // 0x007F8000: the top 8 fraction bits
  std::int32_t indexRound[4];  // 0x00008000: rounds them to 7
  std::int32_t fracMask[4];
  std::int32_t one[4];
  std::int32_t splitMask[4];   // 0xFFFF8000: m with its low 15 fraction bits cleared
  std::int32_t normalBias[4];  // positive normal test, as for the power
  std::int32_t normalLimit[4];
  float denormScale;  // 2^23
  float denormFix;    // 23 log10(2)
};

alignas(16) inline constexpr Log10Constants _mkvsLog10Tab = {
    {0.3125f, 0.3125f, 0.3125f, 0.3125f},
    {-0.011470003984868526f, -0.011470003984868526f, -0.011470003984868526f, -0.011470003984868526f},
    {0.00161610241048038f, 0.00161610241048038f, 0.00161610241048038f, 0.00161610241048038f},
    {-1.1550167798995972f, -1.1550167798995972f, -1.1550167798995972f, -1.1550167798995972f},
    {1.7758978605270386f, 1.7758978605270386f, 1.7758978605270386f, 1.7758978605270386f},
    {-3.0718326568603516f, -3.0718326568603516f, -3.0718326568603516f, -3.0718326568603516f},
    {0.43359375f, 0.43359375f, 0.43359375f, 0.43359375f},
    {0x3F3F8000, 0x3F3F8000, 0x3F3F8000, 0x3F3F8000},
    {0x007F8000, 0x007F8000, 0x007F8000, 0x007F8000},
    {0x00008000, 0x00008000, 0x00008000, 0x00008000},
    {0x007FFFFF, 0x007FFFFF, 0x007FFFFF, 0x007FFFFF},
    {0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000},
    {static_cast<std::int32_t>(0xFFFF8000u), static_cast<std::int32_t>(0xFFFF8000u),
     static_cast<std::int32_t>(0xFFFF8000u), static_cast<std::int32_t>(0xFFFF8000u)},
    {static_cast<std::int32_t>(0x80800000u), static_cast<std::int32_t>(0x80800000u),
     static_cast<std::int32_t>(0x80800000u), static_cast<std::int32_t>(0x80800000u)},
    {static_cast<std::int32_t>(0xFEFFFFFFu), static_cast<std::int32_t>(0xFEFFFFFFu),
     static_cast<std::int32_t>(0xFEFFFFFFu), static_cast<std::int32_t>(0xFEFFFFFFu)},
    8388608.0f,
    6.923689842224121f,
};

inline Log10Constants const* static_func() { return &_mkvsLog10Tab; }

// The name word the routine passes to the error routine.
inline constexpr char const* kLog10Name = nullptr;

template <MkvsErrorFn ErrorFn>
inline void errorCall(int code, int index, mk32f const* src1, mk32f const* src2, mk32f* dst1, mk32f* dst2) {
  ErrorFn(code, index, src1, src2, dst1, dst2, &kLog10Name);
}

// log10 of a positive normal x, less `correction`. Where W (the low part of k log10 2 + T) is
// zero, B joins the high sum instead, which keeps log10(1) = 0 and the results just below 1
// exact in their leading part.
inline float log10Formula(float x, float correction) {
  Log10Constants const* T = static_func();
  const std::uint32_t b = bitsOf(x);
  const std::uint32_t j = ((b & 0x007F8000u) + 0x8000u) >> 16;
  float const m = floatOf((b & 0x007FFFFFu) | 0x3F800000u);
  auto const k = static_cast<float>(static_cast<std::int32_t>(b - 0x3F3F8000u) >> 23);
  float const mHi = floatOf(bitsOf(m) & 0xFFFF8000u);
  float const mLo = m - mHi;
  float const* row = _mkvLog10Tab[j];
  float const A = mHi * row[0] - T->r0[0];
  float const B = mLo * row[0];
  float const u = B + A;
  float const H = k * T->lg2Hi[0] + row[2];
  float const W = k * T->lg2Lo[0] + row[3];
  float hi = A + H;
  if (W == 0.0f) hi = hi + B;
  float const P = ((T->q3[0] * u + T->q2[0]) * u + T->q1[0]) * u + T->q0[0];
  float s = u * P + W;
  if (W != 0.0f) s = s + B;
  s = s - correction;
  return s + hi;
}

// One element with every special input: a denormal is scaled by 2^23 and corrected by
// 23 log10(2); ±0 is a pole (-inf, 18); negatives and -inf are outside the domain (bits
// 0xFFC00000, 19); a NaN comes back with its own bits.
template <MkvsErrorFn ErrorFn>
void _sLg_Scalar(int i, mk32f const* src, mk32f* dst, int* status) {
  Log10Constants const* T = static_func();
  float const x = src[i];
  const std::uint32_t b = bitsOf(x);
  const std::uint32_t mag = b & 0x7FFFFFFFu;
  if (static_cast<std::int32_t>(b - 0x80800000u) <= static_cast<std::int32_t>(0xFEFFFFFFu)) {
    dst[i] = log10Formula(x, 0.0f);
  } else if (mag == 0) {
    dst[i] = floatOf(0xFF800000u);
    *status = mkStsSingularity;
    errorCall<ErrorFn>(mkStsSingularity, i, src, src, dst, dst);
  } else if (mag > 0x7F800000u) {
    dst[i] = x;
    float volatile sink = x * opaque(1.0f);  // a signalling NaN raises invalid here
    (void)sink;
  } else if (b == 0x7F800000u) {
    dst[i] = x;
  } else if (b & 0x80000000u) {
    dst[i] = floatOf(kFloatDomainNaN);
    *status = mkStsDomain;
    errorCall<ErrorFn>(mkStsDomain, i, src, src, dst, dst);
  } else {
    dst[i] = log10Formula(x * T->denormScale, T->denormFix);
  }
}

struct Log10Vectors {
  __m128 lg2Hi, lg2Lo, q0, q1, q2, q3, r0;
  __m128i bias, indexMask, indexRound, fracMask, one, splitMask, normalBias, normalLimit;
};

[[gnu::always_inline]] inline Log10Vectors loadLog10Vectors() {
  Log10Constants const* T = static_func();
  auto const li = [](std::int32_t const* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); };
  return {_mm_load_ps(T->lg2Hi), _mm_load_ps(T->lg2Lo), _mm_load_ps(T->q0), _mm_load_ps(T->q1),
          _mm_load_ps(T->q2),    _mm_load_ps(T->q3),    _mm_load_ps(T->r0), li(T->bias),
          li(T->indexMask),      li(T->indexRound),     li(T->fracMask),    li(T->one),
          li(T->splitMask),      li(T->normalBias),     li(T->normalLimit)};
}

// Lanes that are not positive normal floats.
[[gnu::always_inline]] inline __m128i log10Outside4(Log10Vectors const& v, __m128 x) {
  return _mm_cmpgt_epi32(_mm_sub_epi32(_mm_castps_si128(x), v.normalBias), v.normalLimit);
}

// log10Formula on four lanes (no correction: subtracting 0 changes nothing). Adding B masked to
// zero equals leaving it out: the sums it joins are never -0.
[[gnu::always_inline]] inline __m128 log10Formula4(Log10Vectors const& v, __m128 x) {
  const __m128i b = _mm_castps_si128(x);
  alignas(16) std::int32_t idx[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(idx),
                  _mm_srli_epi32(_mm_add_epi32(_mm_and_si128(b, v.indexMask), v.indexRound), 16));
  const __m128 row0 = _mm_load_ps(_mkvLog10Tab[idx[0]]), row1 = _mm_load_ps(_mkvLog10Tab[idx[1]]);
  const __m128 row2 = _mm_load_ps(_mkvLog10Tab[idx[2]]), row3 = _mm_load_ps(_mkvLog10Tab[idx[3]]);
  const __m128 lo01 = _mm_unpacklo_ps(row0, row1), hi01 = _mm_unpackhi_ps(row0, row1);
  const __m128 lo23 = _mm_unpacklo_ps(row2, row3), hi23 = _mm_unpackhi_ps(row2, row3);
  const __m128 R = _mm_movelh_ps(lo01, lo23);
  const __m128 tHi = _mm_movelh_ps(hi01, hi23);
  const __m128 tLo = _mm_movehl_ps(hi23, hi01);

  const __m128 m = _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(b, v.fracMask), v.one));
  const __m128 k = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_sub_epi32(b, v.bias), 23));
  const __m128 mHi = _mm_and_ps(m, _mm_castsi128_ps(v.splitMask));
  const __m128 mLo = _mm_sub_ps(m, mHi);
  const __m128 A = _mm_sub_ps(_mm_mul_ps(mHi, R), v.r0);
  const __m128 B = _mm_mul_ps(mLo, R);
  const __m128 u = _mm_add_ps(B, A);
  const __m128 H = _mm_add_ps(_mm_mul_ps(k, v.lg2Hi), tHi);
  const __m128 W = _mm_add_ps(_mm_mul_ps(k, v.lg2Lo), tLo);
  const __m128 wZero = _mm_cmpeq_ps(W, _mm_setzero_ps());
  const __m128 hi = _mm_add_ps(_mm_add_ps(A, H), _mm_and_ps(wZero, B));
  __m128 P = _mm_add_ps(_mm_mul_ps(v.q3, u), v.q2);
  P = _mm_add_ps(_mm_mul_ps(P, u), v.q1);
  P = _mm_add_ps(_mm_mul_ps(P, u), v.q0);
  __m128 s = _mm_add_ps(_mm_mul_ps(u, P), W);
  s = _mm_add_ps(s, _mm_andnot_ps(wZero, B));
  return _mm_add_ps(s, hi);
}

// Blocks of eight by the formula when all eight are positive normal floats, otherwise through
// _sLg_Scalar.
template <MkvsErrorFn ErrorFn>
[[gnu::always_inline]] inline int log10_32f(mk32f const* src, mk32f* dst, int n) {
  return testedBlocks32f<Log10Vectors, loadLog10Vectors, log10Outside4, log10Formula4, _sLg_Scalar<ErrorFn>>(src, dst,
                                                                                                             n);
}

}  // namespace mkv::vlog10
