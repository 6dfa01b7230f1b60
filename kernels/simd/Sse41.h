#pragma once
// SSE4.1 vocabulary: blends for select, the 32-bit and unsigned 16-bit minimum and maximum, and
// PTEST. Include it after the form file's `#pragma GCC target("sse4.1")` so the members are built
// for SSE4.1.

#include <smmintrin.h>

#include "kernels/simd/Ssse3.h"

namespace mksimd {
namespace {

struct Sse41 : Ssse3 {
  static constexpr int kIndex = 3;

  // The masks passed here are whole-lane compare results, so a blend on the sign bit selects the
  // same lanes as the and/andnot/or form.
  static __m128 select(__m128 m, __m128 a, __m128 b) { return _mm_blendv_ps(b, a, m); }
  static __m128d select(__m128d m, __m128d a, __m128d b) { return _mm_blendv_pd(b, a, m); }
  static __m128i select(__m128i m, __m128i a, __m128i b) { return _mm_blendv_epi8(b, a, m); }
  static __m128i minEpi32(__m128i a, __m128i b) { return _mm_min_epi32(a, b); }
  static __m128i maxEpi32(__m128i a, __m128i b) { return _mm_max_epi32(a, b); }
  static __m128i minEpu16(__m128i a, __m128i b) { return _mm_min_epu16(a, b); }
  static __m128i maxEpu16(__m128i a, __m128i b) { return _mm_max_epu16(a, b); }
  static bool allZero(__m128i v) { return _mm_testz_si128(v, v) != 0; }
};

}  // namespace
}  // namespace mksimd
