// SSSE3 forms of the reciprocal and the square root.
#include "kernels/vmath/VMathInvSqrt.h"
#include "kernels/vmath/VMathInvSqrtBody.h"

#include <emmintrin.h>
#include <tmmintrin.h>

#pragma GCC target("ssse3")

int v8_mksInv_64f_A53(mk64f const* src, mk64f* dst, int n) { return mkv::inv64f<v8_mkvdError>(src, dst, n); }

namespace {

struct SqrtConstants {
  float zero[4];
  std::uint32_t signMask[4];
  std::uint32_t expMask[4];  // block test
  float half[4];
  std::uint32_t splitMask[4];  // sign, exponent and 7 fraction bits
  float one[4];
  float twoPow26[4];
  float twoPowMinus13[4];
};

alignas(16) const SqrtConstants kSqrtTab = {
    {0.0f, 0.0f, 0.0f, 0.0f},
    {0x80000000, 0x80000000, 0x80000000, 0x80000000},
    {0x7F800000, 0x7F800000, 0x7F800000, 0x7F800000},
    {0.5f, 0.5f, 0.5f, 0.5f},
    {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000},
    {1.0f, 1.0f, 1.0f, 1.0f},
    {67108864.0f, 67108864.0f, 67108864.0f, 67108864.0f},
    {0.0001220703125f, 0.0001220703125f, 0.0001220703125f, 0.0001220703125f},
};

SqrtConstants const* static_func() { return &kSqrtTab; }

inline __m128 ld(float const* p) { return _mm_load_ps(p); }
inline __m128 ld(std::uint32_t const* p) { return _mm_load_ps(reinterpret_cast<float const*>(p)); }

// One coupled Newton step from the estimate y ~ 1/sqrt(x): s ~ sqrt(x), h ~ 1/(2 sqrt(x)); then
// the residual d = s1^2 - x, formed exactly by splitting s1 into 8 + 16 bits, corrects s1.
// `flag` gets the lanes where s = x*y is not finite: negative inputs, infinities, NaNs and
// denormals; zeros pass (y = 0).
inline __m128 rootFormula(__m128 x, SqrtConstants const* c, __m128* flag) {
  const __m128 half = ld(c->half);
  __m128 y = _mm_rsqrt_ps(x);
  y = _mm_andnot_ps(_mm_cmpeq_ps(x, ld(c->zero)), y);
  const __m128 s = _mm_mul_ps(x, y);
  const __m128 h = _mm_mul_ps(half, y);
  const __m128 r = _mm_sub_ps(half, _mm_mul_ps(h, s));
  const __m128 h1 = _mm_add_ps(h, _mm_mul_ps(h, r));
  const __m128 s1 = _mm_add_ps(s, _mm_mul_ps(s, r));
  const __m128 sh = _mm_and_ps(s1, ld(c->splitMask));
  const __m128 sl = _mm_sub_ps(s1, sh);
  __m128 d = _mm_sub_ps(_mm_mul_ps(sh, sh), x);
  d = _mm_add_ps(d, _mm_mul_ps(sh, sl));
  d = _mm_add_ps(d, _mm_mul_ps(sl, s1));
  const __m128 signedS1 = _mm_or_ps(s1, _mm_and_ps(x, ld(c->signMask)));
  if (flag) {
    const __m128i expMask = _mm_castps_si128(ld(c->expMask));
    const __m128i e = _mm_and_si128(_mm_castps_si128(s), expMask);
    *flag = _mm_castsi128_ps(_mm_cmpeq_epi32(e, expMask));
  }
  return _mm_sub_ps(signedS1, _mm_mul_ps(h1, d));
}

float rootScalar(float x) { return _mm_cvtss_f32(rootFormula(_mm_set1_ps(x), static_func(), nullptr)); }

void sqrt_scalar(int i, mk32f const* src, mk32f* dst, int* status) {
  mkv::sqrtScalar<rootScalar, false, v8_mkvsError>(i, src, dst, status);
}

struct SqrtSsse3Form {
  static int blocks(mk32f const* src, mk32f* dst, int n, int* status) {
    return mkv::flaggedSqrtBlocks<SqrtConstants, rootFormula, sqrt_scalar>(src, dst, n, status, static_func());
  }
  // The tail runs the formula one element at a time and falls back only when flagged.
  static void element(int i, mk32f const* src, mk32f* dst, int* status) {
    __m128 f;
    const __m128 r = rootFormula(_mm_set_ss(src[i]), static_func(), &f);
    if ((_mm_movemask_ps(f) & 1) == 0)
      dst[i] = _mm_cvtss_f32(r);
    else
      sqrt_scalar(i, src, dst, status);
  }
};

}  // namespace

int v8_mksSqrt_32f_A24(mk32f const* src, mk32f* dst, int n) { return mkv::sqrt32f<SqrtSsse3Form>(src, dst, n); }
