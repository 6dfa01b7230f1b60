// SSE4.1 forms of the reciprocal and the square root.
#include "kernels/vmath/VMathInvSqrt.h"
#include "kernels/vmath/VMathInvSqrtBody.h"

#include <emmintrin.h>
#include <smmintrin.h>

#pragma GCC target("sse4.1")

int p8_mksInv_64f_A53(mk64f const* src, mk64f* dst, int n) { return mkv::inv64f<p8_mkvdError>(src, dst, n); }

namespace {

// The correctly rounded hardware root; it takes denormals as they are.
float rootScalar(float x) { return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(x))); }

void sqrt_scalar(int i, mk32f const* src, mk32f* dst, int* status) {
  mkv::sqrtScalar<rootScalar, true, p8_mkvsError>(i, src, dst, status);
}

struct SqrtSse41Form {
  static int blocks(mk32f const* src, mk32f* dst, int n, int* status) {
    // A lane is a positive normal when bits - 0x80800000, as a signed number, is at most
    // 0xFEFFFFFF; anything else sends the block of four to the scalar routine.
    const __m128i bias = _mm_set1_epi32(static_cast<int>(0x80800000u));
    const __m128i limit = _mm_set1_epi32(static_cast<int>(0xFEFFFFFFu));
    int const blocks = n & ~3;
    for (int i = 0; i < blocks; i += 4) {
      const __m128 x = _mm_loadu_ps(src + i);
      const __m128i off = _mm_sub_epi32(_mm_castps_si128(x), bias);
      if (_mm_movemask_epi8(_mm_cmpgt_epi32(off, limit)) == 0) [[likely]] {
        _mm_storeu_ps(dst + i, _mm_sqrt_ps(x));
      } else {
        for (int k = i; k < i + 4; ++k) sqrt_scalar(k, src, dst, status);
      }
    }
    return blocks;
  }
  static void element(int i, mk32f const* src, mk32f* dst, int* status) { sqrt_scalar(i, src, dst, status); }
};

}  // namespace

int p8_mksSqrt_32f_A24(mk32f const* src, mk32f* dst, int n) { return mkv::sqrt32f<SqrtSse41Form>(src, dst, n); }
