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

  // Eight 8-bit or 16-bit elements widened to two vectors of 32-bit lanes.
  static void widen8s(mk8s const* s, __m128i& lo, __m128i& hi) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<__m128i const*>(s));
    lo = _mm_cvtepi8_epi32(v);
    hi = _mm_cvtepi8_epi32(_mm_srli_si128(v, 4));
  }

  static void widen8u(mk8u const* s, __m128i& lo, __m128i& hi) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<__m128i const*>(s));
    lo = _mm_cvtepu8_epi32(v);
    hi = _mm_cvtepu8_epi32(_mm_srli_si128(v, 4));
  }

  static void widen16s(mk16s const* s, __m128i& lo, __m128i& hi) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<__m128i const*>(s));
    lo = _mm_cvtepi16_epi32(v);
    hi = _mm_cvtepi16_epi32(_mm_srli_si128(v, 8));
  }

  static void widen16u(mk16u const* s, __m128i& lo, __m128i& hi) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<__m128i const*>(s));
    lo = _mm_cvtepu16_epi32(v);
    hi = _mm_cvtepu16_epi32(_mm_srli_si128(v, 8));
  }

  // Eight 16-bit values from two vectors of 32-bit lanes holding 0..0xFFFF.
  static __m128i pack16(__m128i lo, __m128i hi) { return _mm_packus_epi32(lo, hi); }
};

}  // namespace
}  // namespace mksimd
