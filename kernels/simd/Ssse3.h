#pragma once
// SSSE3 vocabulary: the SSE2 one plus byte shuffles and the alternating subtract-add. Include it
// after the form file's `#pragma GCC target("ssse3")` so the members are built for SSSE3.

#include <pmmintrin.h>
#include <tmmintrin.h>

#include "kernels/simd/Sse2.h"

namespace mksimd {
namespace {

struct Ssse3 : Sse2 {
  static constexpr int kIndex = 2;

  // Bytes of `v` picked by the indices of `order` (a set high bit gives zero).
  static __m128i shuffleBytes(__m128i v, __m128i order) { return _mm_shuffle_epi8(v, order); }
  // Lanes 0 and 2 of a - b, lanes 1 and 3 of a + b.
  static __m128 subAdd(__m128 a, __m128 b) { return _mm_addsub_ps(a, b); }

  // Eight 8-bit or 16-bit elements widened to two vectors of 32-bit lanes.
  // Byte shuffles place each source element in its 32-bit lane (index -1 gives a zero byte).
  static void widen8s(mk8s const* s, __m128i& lo, __m128i& hi) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<__m128i const*>(s));
    lo = _mm_srai_epi32(_mm_shuffle_epi8(v, _mm_setr_epi8(-1, -1, -1, 0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3)),
                        24);
    hi = _mm_srai_epi32(_mm_shuffle_epi8(v, _mm_setr_epi8(-1, -1, -1, 4, -1, -1, -1, 5, -1, -1, -1, 6, -1, -1, -1, 7)),
                        24);
  }

  static void widen8u(mk8u const* s, __m128i& lo, __m128i& hi) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<__m128i const*>(s));
    lo = _mm_shuffle_epi8(v, _mm_setr_epi8(0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3, -1, -1, -1));
    hi = _mm_shuffle_epi8(v, _mm_setr_epi8(4, -1, -1, -1, 5, -1, -1, -1, 6, -1, -1, -1, 7, -1, -1, -1));
  }

  static void widen16s(mk16s const* s, __m128i& lo, __m128i& hi) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<__m128i const*>(s));
    lo = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
    hi = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
  }

  static void widen16u(mk16u const* s, __m128i& lo, __m128i& hi) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<__m128i const*>(s));
    lo = _mm_shuffle_epi8(v, _mm_setr_epi8(0, 1, -1, -1, 2, 3, -1, -1, 4, 5, -1, -1, 6, 7, -1, -1));
    hi = _mm_shuffle_epi8(v, _mm_setr_epi8(8, 9, -1, -1, 10, 11, -1, -1, 12, 13, -1, -1, 14, 15, -1, -1));
  }

  // Eight 16-bit values from the low halves of two vectors of 32-bit lanes holding 0..0xFFFF.
  static __m128i pack16(__m128i lo, __m128i hi) {
    const __m128i gather = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
    return _mm_unpacklo_epi64(_mm_shuffle_epi8(lo, gather), _mm_shuffle_epi8(hi, gather));
  }
};

}  // namespace
}  // namespace mksimd
