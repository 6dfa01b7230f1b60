// SSE2 primitives of the magnitude, min/max and threshold form bodies, for the SSE2 and SSSE3 form
// files (included after their includes and target pragma). Everything here has internal linkage,
// so each form keeps its own copy compiled for its own instruction set.
namespace {

struct Isa {
  static __m128 select(__m128 m, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }
  static __m128d select(__m128d m, __m128d a, __m128d b) { return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b)); }
  static __m128i select(__m128i m, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
  }
  static __m128i minEpi32(__m128i a, __m128i b) { return select(_mm_cmpgt_epi32(a, b), b, a); }
  static __m128i maxEpi32(__m128i a, __m128i b) { return select(_mm_cmpgt_epi32(a, b), a, b); }
  // Unsigned 16-bit order through the signed instructions with the sign bit flipped.
  static __m128i minEpu16(__m128i a, __m128i b) {
    const __m128i bias = _mm_set1_epi16(-32768);
    return _mm_xor_si128(_mm_min_epi16(_mm_xor_si128(a, bias), _mm_xor_si128(b, bias)), bias);
  }
  static __m128i maxEpu16(__m128i a, __m128i b) {
    const __m128i bias = _mm_set1_epi16(-32768);
    return _mm_xor_si128(_mm_max_epi16(_mm_xor_si128(a, bias), _mm_xor_si128(b, bias)), bias);
  }
  static bool allZero(__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF; }
};

}  // namespace
