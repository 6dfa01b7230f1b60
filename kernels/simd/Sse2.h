#pragma once
// SSE2 vocabulary of the kernel bodies: element access at any byte address, bit casts, alignment
// tests, vector loads and stores (aligned and not), and the form type `Sse2` whose static
// members are the operations that later instruction sets do in fewer instructions (select,
// 32-bit and unsigned 16-bit minimum and maximum, all-zero test). A body takes its form as a
// template parameter and calls `Isa::select(...)`; the free helpers are the same for every form.
//
// Everything has internal linkage: each form file gets its own copy, compiled for the
// instruction set its target pragma enables, so no SSE4.1 copy of a helper can be picked by the
// linker for the SSE2 form.

#include <emmintrin.h>

#include <bit>
#include <cstdint>

#include "kernels/MKernelTypes.h"

namespace mksimd {
namespace {

// ---- elements ---------------------------------------------------------------------------------
// Kernels accept arrays at any byte address, so single elements move with memcpy (plain moves in
// the generated code, and no misaligned typed access).
template <class T>
[[gnu::always_inline]] inline T ld(const T* p) {
  T v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
[[gnu::always_inline]] inline void st(T* p, T v) {
  __builtin_memcpy(p, &v, sizeof v);
}

inline std::uint32_t bitsOf(float x) { return std::bit_cast<std::uint32_t>(x); }
inline std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }
inline float floatOf(std::uint32_t b) { return std::bit_cast<float>(b); }
inline double doubleOf(std::uint64_t b) { return std::bit_cast<double>(b); }

// ---- alignment --------------------------------------------------------------------------------
[[gnu::always_inline]] inline std::uintptr_t addrOf(void const* p) { return reinterpret_cast<std::uintptr_t>(p); }
inline bool aligned16(void const* p) { return (addrOf(p) & 15) == 0; }

// ---- vectors ----------------------------------------------------------------------------------
inline __m128 loadu(float const* p) { return _mm_loadu_ps(p); }
inline __m128d loadu(double const* p) { return _mm_loadu_pd(p); }
inline __m128i loadu(mk16s const* p) { return _mm_loadu_si128(reinterpret_cast<__m128i const*>(p)); }
inline __m128i loadu(mk32s const* p) { return _mm_loadu_si128(reinterpret_cast<__m128i const*>(p)); }
// Integer vectors from any element type.
inline __m128i loadi(void const* p) { return _mm_loadu_si128(static_cast<__m128i const*>(p)); }
inline __m128i loadAi(void const* p) { return _mm_load_si128(static_cast<__m128i const*>(p)); }
inline void storei(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
inline void storeAi(void* p, __m128i v) { _mm_store_si128(static_cast<__m128i*>(p), v); }
// Non-temporal store (16-byte aligned address); the caller fences.
inline void streami(void* p, __m128i v) { _mm_stream_si128(static_cast<__m128i*>(p), v); }

template <bool Aligned>
inline void storev(float* p, __m128 v) {
  if constexpr (Aligned)
    _mm_store_ps(p, v);
  else
    _mm_storeu_ps(p, v);
}
template <bool Aligned>
inline void storev(double* p, __m128d v) {
  if constexpr (Aligned)
    _mm_store_pd(p, v);
  else
    _mm_storeu_pd(p, v);
}
template <bool Aligned, class T>
inline void storev(T* p, __m128i v) {
  if constexpr (Aligned)
    _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
  else
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

inline __m128 loadA(float const* p) { return _mm_load_ps(p); }
inline __m128d loadA(double const* p) { return _mm_load_pd(p); }

inline float lane(__m128 v, int k) {
  alignas(16) float t[4];
  _mm_store_ps(t, v);
  return t[k];
}

// ---- bytes in 16-bit lanes (pixels of four 8-bit channels) --------------------------------------
// Bytes 0-7 (Lo) or 8-15 (Hi) of v zero-extended to eight 16-bit lanes, and eight 16-bit lanes of
// two vectors narrowed back to bytes with unsigned saturation.
inline __m128i widenLo8(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i widenHi8(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
inline __m128i narrow16(__m128i lo, __m128i hi) { return _mm_packus_epi16(lo, hi); }
// (a * (255 - w) + b * w) >> 8 per 16-bit lane, a, b and w from 0 to 255: the sum stays below 65536.
inline __m128i mix16(__m128i a, __m128i b, __m128i w) {
  const __m128i full = _mm_set1_epi16(255);
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(full, w)), _mm_mullo_epi16(b, w)), 8);
}
// True when the two vectors hold the same bits.
inline bool allEqual(__m128i a, __m128i b) { return _mm_movemask_epi8(_mm_cmpeq_epi8(a, b)) == 0xFFFF; }

// re² + im² of two 16-bit values, exact: at most 2^31, so it needs the unsigned range.
inline std::uint32_t sumOfSquares(mk16s re, mk16s im) {
  return static_cast<std::uint32_t>(std::int32_t{re} * re) + static_cast<std::uint32_t>(std::int32_t{im} * im);
}

// ---- the form ---------------------------------------------------------------------------------
struct Sse2 {
  static constexpr int kIndex = 1;  // build index of the dispatch tables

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

  // Eight 8-bit or 16-bit elements widened to two vectors of 32-bit lanes.
  static void widen8s(mk8s const* s, __m128i& lo, __m128i& hi) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<__m128i const*>(s));
    const __m128i x = _mm_unpacklo_epi8(v, v);
    lo = _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 24);
    hi = _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 24);
  }

  static void widen8u(mk8u const* s, __m128i& lo, __m128i& hi) {
    const __m128i z = _mm_setzero_si128();
    const __m128i x = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(s)), z);
    lo = _mm_unpacklo_epi16(x, z);
    hi = _mm_unpackhi_epi16(x, z);
  }

  static void widen16s(mk16s const* s, __m128i& lo, __m128i& hi) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<__m128i const*>(s));
    lo = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
    hi = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
  }

  static void widen16u(mk16u const* s, __m128i& lo, __m128i& hi) {
    const __m128i z = _mm_setzero_si128();
    const __m128i v = _mm_loadu_si128(reinterpret_cast<__m128i const*>(s));
    lo = _mm_unpacklo_epi16(v, z);
    hi = _mm_unpackhi_epi16(v, z);
  }

  // Eight 16-bit values from the low halves of two vectors of 32-bit lanes holding 0..0xFFFF.
  static __m128i pack16(__m128i lo, __m128i hi) {
    lo = _mm_srai_epi32(_mm_slli_epi32(lo, 16), 16);
    hi = _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16);
    return _mm_packs_epi32(lo, hi);
  }
};

}  // namespace
}  // namespace mksimd
