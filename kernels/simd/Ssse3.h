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
};

}  // namespace
}  // namespace mksimd
