#pragma once
// Exponential: the constants, the formula of the ordinary range (|x| < 87.3365478515625, single
// precision with the exponent pairs of the power), the element routine with every special range,
// and the block loop shared by the forms. Included by the per-form files; the block loop is
// always inlined into each form's entry.

#include "kernels/vmath/VMathFrame.h"
#include "kernels/vmath/VMathPowTables.h"

#include <emmintrin.h>

namespace mkv::vexp {

struct ExpConstants {
  float invStep[4];            // 128/ln 2
  float shift[4];              // 1.375 * 2^23: the sum keeps n in the low bits
  float stepHi[4], stepLo[4];  // ln 2/128 in two parts; n * stepHi is exact
  float half[4];
  std::int32_t lastInside[4];  // largest |x| bits of the formula, below 87.3365478515625
  std::int32_t absMask[4];
  std::int32_t low7[4];
  std::int32_t bias[4];  // 127
  float over;            // x from here on overflows: 88.72283935546875
  float zeroBelow;       // x at or below this gives +0: -103.27893829345703
  float twoPow127, twoPowMinus126;
  double log2e;
  double shift52;  // 1.5 * 2^52
  double P[7];     // 2^f on |f| <= 0.5, for the underflow range
};

alignas(16) inline constexpr ExpConstants _mkvsExpTab = {
    {184.6649627685547f, 184.6649627685547f, 184.6649627685547f, 184.6649627685547f},
    {11534336.0f, 11534336.0f, 11534336.0f, 11534336.0f},
    {0.0054168701171875f, 0.0054168701171875f, 0.0054168701171875f, 0.0054168701171875f},
    {-1.6577690757912933e-06f, -1.6577690757912933e-06f, -1.6577690757912933e-06f, -1.6577690757912933e-06f},
    {0.5f, 0.5f, 0.5f, 0.5f},
    {0x42AEAC4F, 0x42AEAC4F, 0x42AEAC4F, 0x42AEAC4F},
    {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
    {127, 127, 127, 127},
    {127, 127, 127, 127},
    88.72283935546875f,
    -103.27893829345703f,
    1.7014118346046923e+38f,
    1.1754943508222875e-38f,
    1.4426950408889634,
    6755399441055744.0,
    {1.0000000005541663, 0.6931472057372665, 0.24022646890634758, 0.05550328776967639, 0.009618488957047724,
     0.0013399931218481776, 0.00015345812020122585},
};

inline ExpConstants const* static_func() { return &_mkvsExpTab; }

inline constexpr std::uint32_t kLimitBits = 0x42AEAC50u;

// The name word the routine passes to the error routine.
inline constexpr char const* kExpName = nullptr;

template <MkvsErrorFn ErrorFn>
inline void errorCall(int code, int index, mk32f const* src1, mk32f const* src2, mk32f* dst1, mk32f* dst2) {
  ErrorFn(code, index, src1, src2, dst1, dst2, &kExpName);
}

// The formula up to the last scaling: e ~ e^(x - (n >> 7) ln 2) and the bits of N, whose bits
// 7 and up are (n >> 7) plus a multiple of 2^16 that the factor's shift drops.
inline float expMantissa(float x, std::uint32_t* nBits) {
  ExpConstants const* T = static_func();
  float const N = x * T->invStep[0] + T->shift[0];
  const std::uint32_t b = bitsOf(N);
  float const nf = N - T->shift[0];
  float const r = (x - nf * T->stepHi[0]) - nf * T->stepLo[0];
  float const* row = _mkvExpPairTab[b & 127];
  *nBits = b;
  return ((r * r) * T->half[0] + (row[1] + r)) * row[0] + row[0];
}

// One element with every special range. Overflow and underflow are reported even where the
// rounded result is still a normal float (status 17 from -87.3365478515625 down).
template <MkvsErrorFn ErrorFn>
void scalarExp(int i, mk32f const* src, mk32f* dst, int* status) {
  ExpConstants const* T = static_func();
  float const x = src[i];
  const std::uint32_t b = bitsOf(x);
  const std::uint32_t mag = b & 0x7FFFFFFFu;
  if (mag > 0x7F800000u) {
    dst[i] = x + x;
    return;
  }
  if (mag == 0x7F800000u) {
    dst[i] = (b & 0x80000000u) ? 0.0f : x;
    return;
  }
  if (mag < kLimitBits || (!(b & 0x80000000u) && x < T->over)) {
    std::uint32_t nb;
    float const e = expMantissa(x, &nb);
    // (n >> 7) + 127 in the low 9 bits; the higher bits leave the word in the shift below.
    const std::uint32_t biased = (nb >> 7) + 127;
    if ((biased & 0x1FF) == 255)  // n >> 7 = 128: 2^128 is no float, scale in two steps
      dst[i] = (e * T->twoPow127) * 2.0f;
    else
      dst[i] = e * floatOf(biased << 23);
    return;
  }
  if (!(b & 0x80000000u)) {
    dst[i] = opaque(T->twoPow127) * opaque(T->twoPow127);  // raises overflow
    *status = mkStsOverflow;
    errorCall<ErrorFn>(mkStsOverflow, i, src, src, dst, dst);
    return;
  }
  if (x > T->zeroBelow) {
    // 2^w with w = x log2(e) in double: n + f, |f| <= 0.5, even and odd parts of the polynomial.
    double const w = static_cast<double>(x) * T->log2e;
    double const N = T->shift52 + w;
    auto const n = static_cast<std::int32_t>(static_cast<std::uint32_t>(bitsOf(N)));
    double const f = (T->shift52 - N) + w;
    double const f2 = f * f;
    double const* P = T->P;
    double const A = ((P[5] * f2 + P[3]) * f2 + P[1]) * f + P[0];
    double const B = ((P[6] * f2 + P[4]) * f2 + P[2]) * f2;
    double const E = (B + A) * doubleOf(static_cast<std::uint64_t>(n + 1023) << 52);
    dst[i] = static_cast<float>(E);
  } else {
    dst[i] = opaque(T->twoPowMinus126) * opaque(T->twoPowMinus126);  // raises underflow
  }
  *status = mkStsUnderflow;
  errorCall<ErrorFn>(mkStsUnderflow, i, src, src, dst, dst);
}

struct ExpVectors {
  __m128 invStep, shift, stepHi, stepLo, half;
  __m128i lastInside, absMask, low7, bias;
};

[[gnu::always_inline]] inline ExpVectors loadExpVectors() {
  ExpConstants const* T = static_func();
  auto const li = [](std::int32_t const* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); };
  return {_mm_load_ps(T->invStep), _mm_load_ps(T->shift), _mm_load_ps(T->stepHi),
          _mm_load_ps(T->stepLo),  _mm_load_ps(T->half),  li(T->lastInside),
          li(T->absMask),          li(T->low7),           li(T->bias)};
}

// Lanes whose |x| is at or above the limit (NaNs and infinities included).
[[gnu::always_inline]] inline __m128i expOutside4(ExpVectors const& v, __m128 x) {
  const __m128i mag = _mm_and_si128(_mm_castps_si128(x), v.absMask);
  return _mm_cmpgt_epi32(mag, v.lastInside);
}

// The formula on four lanes, as expMantissa and the single scaling of scalarExp.
[[gnu::always_inline]] inline __m128 expFormula4(ExpVectors const& v, __m128 x) {
  const __m128 N = _mm_add_ps(_mm_mul_ps(x, v.invStep), v.shift);
  const __m128i b = _mm_castps_si128(N);
  const __m128 nf = _mm_sub_ps(N, v.shift);
  const __m128 r = _mm_sub_ps(_mm_sub_ps(x, _mm_mul_ps(nf, v.stepHi)), _mm_mul_ps(nf, v.stepLo));
  alignas(16) std::int32_t idx[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(idx), _mm_and_si128(b, v.low7));
  auto const pair = [](std::int32_t j) { return reinterpret_cast<const __m64*>(_mkvExpPairTab[j]); };
  const __m128 hl01 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pair(idx[0])), pair(idx[1]));
  const __m128 hl23 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pair(idx[2])), pair(idx[3]));
  const __m128 H = _mm_shuffle_ps(hl01, hl23, _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 L = _mm_shuffle_ps(hl01, hl23, _MM_SHUFFLE(3, 1, 3, 1));
  const __m128 e = _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(r, r), v.half), _mm_add_ps(L, r)), H), H);
  const __m128i scale = _mm_slli_epi32(_mm_add_epi32(_mm_srli_epi32(b, 7), v.bias), 23);
  return _mm_mul_ps(e, _mm_castsi128_ps(scale));
}

// Blocks of eight by the formula when every |x| is below the limit, otherwise through scalarExp.
template <MkvsErrorFn ErrorFn>
[[gnu::always_inline]] inline int exp32f(mk32f const* src, mk32f* dst, int n) {
  return testedBlocks32f<ExpVectors, loadExpVectors, expOutside4, expFormula4, scalarExp<ErrorFn>>(src, dst, n);
}

}  // namespace mkv::vexp
