// SSE2 forms of the reciprocal and the square root.
#include "kernels/vmath/VMathInvSqrt.h"
#include "kernels/vmath/VMathInvSqrtBody.h"

#include <emmintrin.h>

int w7_mksInv_64f_A53(mk64f const* src, mk64f* dst, int n) { return mkv::inv64f<w7_mkvdError>(src, dst, n); }

namespace {

struct SqrtConstants {
  float twoPow26[4];           // denormal pre-scale
  float twoPowMinus13[4];      // denormal post-scale
  std::uint32_t maxFinite[4];  // limit of the block test
  std::uint32_t absMask[4];
  float zero[4];
  std::uint32_t splitMask[4];  // sign, exponent and 8 fraction bits
  float c3[4], c2[4], c1[4];   // series of (1 + e)^-1/2 beyond its first term
  float one[4];
  std::uint32_t signMask[4];
};

alignas(16) const SqrtConstants kSqrtTab = {
    {67108864.0f, 67108864.0f, 67108864.0f, 67108864.0f},
    {0.0001220703125f, 0.0001220703125f, 0.0001220703125f, 0.0001220703125f},
    {0x7F7FFFFF, 0x7F7FFFFF, 0x7F7FFFFF, 0x7F7FFFFF},
    {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
    {0.0f, 0.0f, 0.0f, 0.0f},
    {0xFFFF8000, 0xFFFF8000, 0xFFFF8000, 0xFFFF8000},
    {-0.3125f, -0.3125f, -0.3125f, -0.3125f},
    {0.375f, 0.375f, 0.375f, 0.375f},
    {-0.5f, -0.5f, -0.5f, -0.5f},
    {1.0f, 1.0f, 1.0f, 1.0f},
    {0x80000000, 0x80000000, 0x80000000, 0x80000000},
};

SqrtConstants const* static_func() { return &kSqrtTab; }

inline __m128 ld(float const* p) { return _mm_load_ps(p); }
inline __m128 ld(std::uint32_t const* p) { return _mm_load_ps(reinterpret_cast<float const*>(p)); }

// Reciprocal-square-root estimate cut to 9 significant bits, so that y^2 is exact, then a cubic
// correction: sqrt(x) = x*y*(1 + e)^-1/2 with e = x*y^2 - 1, x split into xh + xl so that the
// product with y^2 loses nothing. `flag` gets the lanes whose |xh*y| is not finite: negative
// inputs, infinities, NaNs and denormals (whose estimate is infinite); zeros pass (y = 0).
inline __m128 rootFormula(__m128 x, SqrtConstants const* c, __m128* flag) {
  const __m128 split = ld(c->splitMask);
  __m128 y = _mm_and_ps(_mm_rsqrt_ps(x), split);
  y = _mm_andnot_ps(_mm_cmpeq_ps(x, ld(c->zero)), y);
  const __m128 xh = _mm_and_ps(x, split);
  const __m128 xl = _mm_sub_ps(x, xh);
  const __m128 y2 = _mm_mul_ps(y, y);
  const __m128 xhy = _mm_mul_ps(xh, y);
  const __m128 e = _mm_add_ps(_mm_mul_ps(xl, y2), _mm_sub_ps(_mm_mul_ps(xh, y2), ld(c->one)));
  __m128 p = _mm_add_ps(_mm_mul_ps(ld(c->c3), e), ld(c->c2));
  p = _mm_add_ps(_mm_mul_ps(p, e), ld(c->c1));
  p = _mm_mul_ps(p, e);
  const __m128 r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(p, y), x), _mm_mul_ps(xl, y)), xhy);
  if (flag) {
    const __m128i mag = _mm_and_si128(_mm_castps_si128(xhy), _mm_castps_si128(ld(c->absMask)));
    *flag = _mm_castsi128_ps(_mm_cmpgt_epi32(mag, _mm_castps_si128(ld(c->maxFinite))));
  }
  return _mm_or_ps(r, _mm_and_ps(x, ld(c->signMask)));
}

float rootScalar(float x) { return _mm_cvtss_f32(rootFormula(_mm_set1_ps(x), static_func(), nullptr)); }

void sqrt_scalar(int i, mk32f const* src, mk32f* dst, int* status) {
  mkv::sqrtScalar<rootScalar, false, w7_mkvsError>(i, src, dst, status);
}

struct SqrtSse2Form {
  static int blocks(mk32f const* src, mk32f* dst, int n, int* status) {
    return mkv::flaggedSqrtBlocks<SqrtConstants, rootFormula, sqrt_scalar>(src, dst, n, status, static_func());
  }
  static void element(int i, mk32f const* src, mk32f* dst, int* status) { sqrt_scalar(i, src, dst, status); }
};

}  // namespace

int w7_mksSqrt_32f_A24(mk32f const* src, mk32f* dst, int n) { return mkv::sqrt32f<SqrtSse2Form>(src, dst, n); }
