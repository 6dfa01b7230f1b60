#pragma once
// Lane vocabularies of the audio vector library: a four-float vector type and its operations. The
// body (AudioSseBody.h) is written once against them; SseLanes gives the SSE form, ScalarLanes
// the plain reference with the same grouping. Scalar helpers shared by heads and tails of every
// form live here too, so both forms compute single elements alike. Loads, stores, bit casts,
// alignment and selection are the kernels' vocabulary (kernels/simd/Sse2.h); what is here is what
// only the audio routines need. Internal linkage: each form file compiles its own copy.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernels/simd/Sse2.h"

namespace {

namespace asmlanes {

inline float Max(float u, float v) { return u > v ? u : v; }
inline float Min(float u, float v) { return u < v ? u : v; }
inline float Abs(float v) { return mksimd::floatOf(mksimd::bitsOf(v) & 0x7FFFFFFFu); }
// The processor's conversion: nearest even; NaN and out of range give the integer indefinite.
inline std::int32_t ToInt32(float v) {
  if (!(v >= -2147483648.0f && v < 2147483648.0f)) return INT32_MIN;
  return static_cast<std::int32_t>(std::nearbyint(v));
}
inline std::int16_t Low16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); }

// Elements before the next 16-byte boundary (at most three for a float array), within count.
inline int HeadCount(float const* p, int count) {
  int const h = static_cast<int>(((16 - (mksimd::addrOf(p) & 15)) & 15) / 4);
  return h < count ? h : count;
}

}  // namespace asmlanes

struct ScalarLanes {
  struct V {
    float f[4];
  };
  template <class F>
  static V Each(V a, V b, F f) {
    return V{{f(a.f[0], b.f[0]), f(a.f[1], b.f[1]), f(a.f[2], b.f[2]), f(a.f[3], b.f[3])}};
  }
  static V Zero() { return V{{0.0f, 0.0f, 0.0f, 0.0f}}; }
  static V Splat(float x) { return V{{x, x, x, x}}; }
  static V Set(float a, float b, float c, float d) { return V{{a, b, c, d}}; }
  static V Load(float const* p) {
    V v;
    std::memcpy(v.f, p, 16);
    return v;
  }
  static V LoadA(float const* p) { return Load(p); }
  static void Store(float* p, V v) { std::memcpy(p, v.f, 16); }
  static void StoreA(float* p, V v) { Store(p, v); }
  static float Lane(V v, int j) { return v.f[j]; }
  static V Add(V a, V b) {
    return Each(a, b, [](float x, float y) { return x + y; });
  }
  static V Sub(V a, V b) {
    return Each(a, b, [](float x, float y) { return x - y; });
  }
  static V Mul(V a, V b) {
    return Each(a, b, [](float x, float y) { return x * y; });
  }
  static V Max(V a, V b) { return Each(a, b, asmlanes::Max); }
  static V Min(V a, V b) { return Each(a, b, asmlanes::Min); }
  static V Abs(V a) {
    return V{{asmlanes::Abs(a.f[0]), asmlanes::Abs(a.f[1]), asmlanes::Abs(a.f[2]), asmlanes::Abs(a.f[3])}};
  }
  static V Sqrt(V a) { return V{{std::sqrt(a.f[0]), std::sqrt(a.f[1]), std::sqrt(a.f[2]), std::sqrt(a.f[3])}}; }
  // Two complex values per vector: [re0 im0 re1 im1].
  static V ComplexMul(V a, V b) {
    V r;
    for (int k = 0; k < 4; k += 2) {
      r.f[k] = a.f[k] * b.f[k] - a.f[k + 1] * b.f[k + 1];
      r.f[k + 1] = a.f[k] * b.f[k + 1] + a.f[k + 1] * b.f[k];
    }
    return r;
  }
  // Squares of [re0 im0 re1 im1] and [re2 im2 re3 im3] summed per value: [m0 m1 m2 m3], im² + re².
  static V SumSquaresOfPairs(V lo, V hi) {
    return V{{lo.f[1] * lo.f[1] + lo.f[0] * lo.f[0], lo.f[3] * lo.f[3] + lo.f[2] * lo.f[2],
              hi.f[1] * hi.f[1] + hi.f[0] * hi.f[0], hi.f[3] * hi.f[3] + hi.f[2] * hi.f[2]}};
  }
  static V FromInt16(std::int16_t const* p) {
    std::int16_t s[4];
    std::memcpy(s, p, 8);
    return V{{static_cast<float>(s[0]), static_cast<float>(s[1]), static_cast<float>(s[2]), static_cast<float>(s[3])}};
  }
  static V FromInt32(std::int32_t const* p) {
    std::int32_t s[4];
    std::memcpy(s, p, 16);
    return V{{static_cast<float>(s[0]), static_cast<float>(s[1]), static_cast<float>(s[2]), static_cast<float>(s[3])}};
  }
  static void ToInt32(std::int32_t* p, V v) {
    std::int32_t s[4];
    for (int j = 0; j < 4; ++j) s[j] = asmlanes::ToInt32(v.f[j]);
    std::memcpy(p, s, 16);
  }
  static void ToInt16(std::int16_t* p, V v) {
    std::int16_t s[4];
    for (int j = 0; j < 4; ++j) s[j] = asmlanes::Low16(asmlanes::ToInt32(v.f[j]));
    std::memcpy(p, s, 8);
  }
};

struct SseLanes {
  using V = __m128;
  static V Zero() { return _mm_setzero_ps(); }
  static V Splat(float x) { return _mm_set1_ps(x); }
  static V Set(float a, float b, float c, float d) { return _mm_setr_ps(a, b, c, d); }
  static V Load(float const* p) { return mksimd::loadu(p); }
  static V LoadA(float const* p) { return mksimd::loadA(p); }
  static void Store(float* p, V v) { mksimd::storev<false>(p, v); }
  static void StoreA(float* p, V v) { mksimd::storev<true>(p, v); }
  static float Lane(V v, int j) { return mksimd::lane(v, j); }
  static V Add(V a, V b) { return _mm_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
  static V Max(V a, V b) { return _mm_max_ps(a, b); }
  static V Min(V a, V b) { return _mm_min_ps(a, b); }
  static V Abs(V a) { return _mm_and_ps(a, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))); }
  static V Sqrt(V a) { return _mm_sqrt_ps(a); }
  static V ComplexMul(V a, V b) {
    V const re = _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 2, 0, 0));
    V const im = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 1, 1));
    V const swapped = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1));
    V const straight = _mm_mul_ps(re, b);
    V const cross = _mm_mul_ps(im, swapped);
    // Real lanes subtract, imaginary lanes add (a true subtraction, so NaNs come out as from
    // ar·br − ai·bi written out).
    V const even = _mm_castsi128_ps(_mm_setr_epi32(-1, 0, -1, 0));
    return mksimd::Sse2::select(even, _mm_sub_ps(straight, cross), _mm_add_ps(straight, cross));
  }
  static V SumSquaresOfPairs(V lo, V hi) {
    V const re = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
    V const im = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
    return _mm_add_ps(_mm_mul_ps(im, im), _mm_mul_ps(re, re));
  }
  static V FromInt16(std::int16_t const* p) {
    __m128i const raw = _mm_loadl_epi64(reinterpret_cast<__m128i const*>(p));
    return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16));
  }
  static V FromInt32(std::int32_t const* p) { return _mm_cvtepi32_ps(mksimd::loadu(p)); }
  static void ToInt32(std::int32_t* p, V v) { mksimd::storei(p, _mm_cvtps_epi32(v)); }
  static void ToInt16(std::int16_t* p, V v) {
    // The low 16 bits of each integer (the pack of the SSE2 form keeps them).
    __m128i const i = _mm_cvtps_epi32(v);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), mksimd::Sse2::pack16(i, i));
  }
};

}  // namespace
