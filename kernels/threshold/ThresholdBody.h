#pragma once
// Bodies of the threshold kernels. `Body<Isa>` takes the form's vocabulary type (kernels/simd/);
// ThresholdSse2.cpp, ThresholdSsse3.cpp and ThresholdSse41.cpp instantiate it after their target
// pragma and export its members under their `w7_`, `v8_` and `p8_` names. Internal linkage only,
// so each form keeps its own copy.
//
// Every element is treated by itself; each operation exists as a scalar and a vector overload
// that give the same bits, so the head/body/tail split never shows in the results.
#include <cstdint>

#include "kernels/MKernelTypes.h"
#include "kernels/simd/Sse2.h"

namespace {
namespace thr {

using namespace mksimd;

inline __m128 splat(float v) { return _mm_set1_ps(v); }
inline __m128d splat(double v) { return _mm_set1_pd(v); }
inline __m128 vmax(__m128 a, __m128 b) { return _mm_max_ps(a, b); }
inline __m128d vmax(__m128d a, __m128d b) { return _mm_max_pd(a, b); }
inline __m128 vmin(__m128 a, __m128 b) { return _mm_min_ps(a, b); }
inline __m128d vmin(__m128d a, __m128d b) { return _mm_min_pd(a, b); }
inline __m128 vle(__m128 a, __m128 b) { return _mm_cmple_ps(a, b); }
inline __m128d vle(__m128d a, __m128d b) { return _mm_cmple_pd(a, b); }
inline __m128 vgt(__m128 a, __m128 b) { return _mm_cmpgt_ps(a, b); }
inline __m128d vgt(__m128d a, __m128d b) { return _mm_cmpgt_pd(a, b); }
inline __m128 vand(__m128 a, __m128 b) { return _mm_and_ps(a, b); }
inline __m128d vand(__m128d a, __m128d b) { return _mm_and_pd(a, b); }
inline __m128 vandnot(__m128 a, __m128 b) { return _mm_andnot_ps(a, b); }
inline __m128d vandnot(__m128d a, __m128d b) { return _mm_andnot_pd(a, b); }
inline __m128 vor(__m128 a, __m128 b) { return _mm_or_ps(a, b); }
inline __m128d vor(__m128d a, __m128d b) { return _mm_or_pd(a, b); }

template <class T>
struct VecOf;
template <>
struct VecOf<float> {
  using type = __m128;
};
template <>
struct VecOf<double> {
  using type = __m128d;
};
template <>
struct VecOf<mk16s> {
  using type = __m128i;
};
template <>
struct VecOf<mk32s> {
  using type = __m128i;
};
template <class T>
using Vec = typename VecOf<T>::type;

template <class Isa>
struct Body {
  // Sign-bit mask of a float or double, as the number whose bit pattern it is.
  template <class T>
  static T signMask() {
    if constexpr (sizeof(T) == 4) {
      std::uint32_t b = 0x80000000u;
      T v;
      __builtin_memcpy(&v, &b, 4);
      return v;
    } else {
      std::uint64_t b = 0x8000000000000000ull;
      T v;
      __builtin_memcpy(&v, &b, 8);
      return v;
    }
  }

  template <class T>
  static T orBits(T a, T b) {
    std::uint64_t x = bitsOf(a) | bitsOf(b);
    T v;
    __builtin_memcpy(&v, &x, sizeof v);
    return v;
  }
  template <class T>
  static T andNotSign(T a) {  // a with its sign bit cleared
    std::uint64_t x = bitsOf(a) & ~bitsOf(signMask<T>());
    T v;
    __builtin_memcpy(&v, &x, sizeof v);
    return v;
  }
  template <class T>
  static T negated(T a) {  // sign bit flipped
    std::uint64_t x = bitsOf(a) ^ bitsOf(signMask<T>());
    T v;
    __builtin_memcpy(&v, &x, sizeof v);
    return v;
  }
  template <class T>
  static T signOf(T a) {
    std::uint64_t x = bitsOf(a) & bitsOf(signMask<T>());
    T v;
    __builtin_memcpy(&v, &x, sizeof v);
    return v;
  }

  // ---- real operations ------------------------------------------------------------------------

  template <class T>
  struct ClipBelow {  // x > L ? x : L
    T l;
    Vec<T> lv = splat(l);
    T operator()(T x) const { return x > l ? x : l; }
    Vec<T> operator()(Vec<T> x) const { return vmax(x, lv); }
  };

  template <class T>
  struct ClipAbove {  // x < L ? x : L
    T l;
    Vec<T> lv = splat(l);
    T operator()(T x) const { return x < l ? x : l; }
    Vec<T> operator()(Vec<T> x) const { return vmin(x, lv); }
  };

  template <class T>
  struct BelowValue {  // x stays only when L <= x
    T l, v;
    Vec<T> lv = splat(l), vv = splat(v);
    T operator()(T x) const { return l <= x ? x : v; }
    Vec<T> operator()(Vec<T> x) const { return Isa::select(vle(lv, x), x, vv); }
  };

  template <class T>
  struct AboveValue {  // replaced only when x > L
    T l, v;
    Vec<T> lv = splat(l), vv = splat(v);
    T operator()(T x) const { return x > l ? v : x; }
    Vec<T> operator()(Vec<T> x) const { return Isa::select(vgt(x, lv), vv, x); }
  };

  template <class T>
  struct TwoSided {
    T lo, vlo, hi, vhi;
    Vec<T> lov = splat(lo), vlov = splat(vlo), hiv = splat(hi), vhiv = splat(vhi);
    T operator()(T x) const {
      T y = lo <= x ? x : vlo;
      return x > hi ? vhi : y;
    }
    Vec<T> operator()(Vec<T> x) const {
      Vec<T> y = Isa::select(vle(lov, x), x, vlov);
      return Isa::select(vgt(x, hiv), vhiv, y);
    }
  };

  template <class T>
  struct BelowAbs {  // |x| < L: L with the sign bit of x; NaN counts as below
    T l;
    T lAbs = andNotSign(l);
    Vec<T> lv = splat(l), lAbsv = splat(lAbs), signv = splat(signMask<T>());
    T operator()(T x) const { return l <= andNotSign(x) ? x : orBits(lAbs, signOf(x)); }
    Vec<T> operator()(Vec<T> x) const {
      Vec<T> keep = vle(lv, vandnot(signv, x));
      return Isa::select(keep, x, vor(lAbsv, vand(signv, x)));
    }
  };

  template <class T>
  struct AboveAbs {  // clamp to [-L, L]; the minimum first, so a NaN becomes +L
    T l, nl = negated(l);
    Vec<T> lv = splat(l), nlv = splat(nl);
    T operator()(T x) const {
      T y = x < l ? x : l;
      return y > nl ? y : nl;
    }
    Vec<T> operator()(Vec<T> x) const { return vmax(vmin(x, lv), nlv); }
  };

  // 16-bit and 32-bit integer operations.
  struct Int16 {
    using T = mk16s;
    static __m128i splat(T v) { return _mm_set1_epi16(v); }
    static __m128i max(__m128i a, __m128i b) { return _mm_max_epi16(a, b); }
    static __m128i min(__m128i a, __m128i b) { return _mm_min_epi16(a, b); }
    static __m128i gt(__m128i a, __m128i b) { return _mm_cmpgt_epi16(a, b); }
  };
  struct Int32 {
    using T = mk32s;
    static __m128i splat(T v) { return _mm_set1_epi32(v); }
    static __m128i max(__m128i a, __m128i b) { return Isa::maxEpi32(a, b); }
    static __m128i min(__m128i a, __m128i b) { return Isa::minEpi32(a, b); }
    static __m128i gt(__m128i a, __m128i b) { return _mm_cmpgt_epi32(a, b); }
  };

  template <class I>
  struct IntClipBelow {
    using T = typename I::T;
    T l;
    __m128i lv = I::splat(l);
    T operator()(T x) const { return x > l ? x : l; }
    __m128i operator()(__m128i x) const { return I::max(x, lv); }
  };

  template <class I>
  struct IntClipAbove {
    using T = typename I::T;
    T l;
    __m128i lv = I::splat(l);
    T operator()(T x) const { return x < l ? x : l; }
    __m128i operator()(__m128i x) const { return I::min(x, lv); }
  };

  template <class I>
  struct IntTwoSided {  // also the one-sided value forms, with the other side out of reach
    using T = typename I::T;
    T lo, vlo, hi, vhi;
    bool useLo = true, useHi = true;
    __m128i lov = I::splat(lo), vlov = I::splat(vlo), hiv = I::splat(hi), vhiv = I::splat(vhi);
    T operator()(T x) const {
      T y = useLo && x < lo ? vlo : x;
      return useHi && x > hi ? vhi : y;
    }
    __m128i operator()(__m128i x) const {
      __m128i y = useLo ? Isa::select(I::gt(lov, x), vlov, x) : x;
      return useHi ? Isa::select(I::gt(x, hiv), vhiv, y) : y;
    }
  };

  template <class I>
  struct IntBelowAbs {  // -L < x < L: L with the sign of x, 0 giving +L
    using T = typename I::T;
    T l, nl = static_cast<T>(-static_cast<std::int64_t>(l));  // wraps like the packed negation
    __m128i lv = I::splat(l), nlv = I::splat(nl);
    T operator()(T x) const { return x > nl && x < l ? (x < 0 ? nl : l) : x; }
    __m128i operator()(__m128i x) const {
      __m128i inside = _mm_and_si128(I::gt(x, nlv), I::gt(lv, x));
      __m128i repl = Isa::select(I::gt(_mm_setzero_si128(), x), nlv, lv);
      return Isa::select(inside, repl, x);
    }
  };

  template <class I>
  struct IntAboveAbs {  // clamp to [-L, L]
    using T = typename I::T;
    T l, nl = static_cast<T>(-static_cast<std::int64_t>(l));
    __m128i lv = I::splat(l), nlv = I::splat(nl);
    T operator()(T x) const {
      T y = x < l ? x : l;
      return y > nl ? y : nl;
    }
    __m128i operator()(__m128i x) const { return I::max(I::min(x, lv), nlv); }
  };

  // ---- element-wise driver --------------------------------------------------------------------

  template <bool Aligned, class T, class Op>
  static int mapBody(const T* src, T* dst, int i, int n, Op const& op) {
    constexpr int kLanes = 16 / sizeof(T);
    for (; n - i >= 2 * kLanes; i += 2 * kLanes) {
      Vec<T> a = loadu(src + i), b = loadu(src + i + kLanes);
      storev<Aligned>(dst + i, op(a));
      storev<Aligned>(dst + i + kLanes, op(b));
    }
    if (n - i >= kLanes) {
      storev<Aligned>(dst + i, op(loadu(src + i)));
      i += kLanes;
    }
    return i;
  }

  // One element at a time up to the destination's 16-byte boundary, then two vectors per step,
  // one more vector, and the rest singly. In place when src == dst.
  template <class T, class Op>
  static void mapElements(const T* src, T* dst, int n, Op const& op) {
    int i = 0;
    if (addrOf(dst) % sizeof(T) == 0)
      for (; i < n && !aligned16(dst + i); ++i) st(dst + i, op(ld(src + i)));
    i = aligned16(dst + i) ? mapBody<true>(src, dst, i, n, op) : mapBody<false>(src, dst, i, n, op);
    for (; i < n; ++i) st(dst + i, op(ld(src + i)));
  }

  template <class T>
  static void clipReal(T level, const T* src, T* dst, int n, int gtFlag) {
    if (gtFlag != 0)
      mapElements(src, dst, n, ClipAbove<T>{level});
    else
      mapElements(src, dst, n, ClipBelow<T>{level});
  }

  static void clip16s(mk16s level, mk16s const* src, mk16s* dst, int n, int gtFlag) {
    if (gtFlag != 0)
      mapElements(src, dst, n, IntClipAbove<Int16>{level});
    else
      mapElements(src, dst, n, IntClipBelow<Int16>{level});
  }

  template <class I>
  static IntTwoSided<I> belowValue(typename I::T l, typename I::T v) {
    IntTwoSided<I> op{l, v, l, v};
    op.useHi = false;
    return op;
  }
  template <class I>
  static IntTwoSided<I> aboveValue(typename I::T l, typename I::T v) {
    IntTwoSided<I> op{l, v, l, v};
    op.useLo = false;
    return op;
  }

  // ---- complex doubles ------------------------------------------------------------------------

  static double sqrtD(double s) { return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(s))); }

  // Scales (re, im) by sqrt(L²/s). When re² + im² underflows or overflows although the magnitude
  // itself is an ordinary number, the parts are rescaled by a power of two first, which leaves the
  // quotient of a part and the magnitude unchanged; the unscaled formula would give inf or 0.
  static void scaleToLevel64(double& re, double& im, double l2, double s) {
    constexpr double kMinNormal = 2.2250738585072014e-308;
    if (s < kMinNormal || s == __builtin_inf()) {
      double const k = s < kMinNormal ? 0x1p600 : 0x1p-600;
      re *= k;
      im *= k;
      s = re * re + im * im;
    }
    double const f = sqrtD(l2 / s);
    re *= f;
    im *= f;
  }

  static void clip64fcOne(double level, double l2, bool above, double const* src, double* dst) {
    double re = ld(src), im = ld(src + 1);
    double const s = re * re + im * im;
    if (above ? s > l2 : s < l2) {
      if (s == 0.0 && re == 0.0 && im == 0.0) {
        re = level;
        im = 0.0;
      } else {
        scaleToLevel64(re, im, l2, s);
      }
    }
    st(dst, re);
    st(dst + 1, im);
  }

  static __m128d sums64fc(__m128d a, __m128d b) {
    __m128d qa = _mm_mul_pd(a, a), qb = _mm_mul_pd(b, b);
    return _mm_add_pd(_mm_unpacklo_pd(qa, qb), _mm_unpackhi_pd(qa, qb));
  }

  // Complex doubles two at a time: a step whose elements all stay is copied unchanged; One(k)
  // treats element k by itself.
  template <class One>
  static void complex64Steps(double const* src, double* dst, int n, __m128d l2v, bool above, One const& one) {
    int i = 0;
    for (; n - i >= 2; i += 2) {
      __m128d a = _mm_loadu_pd(src + 2 * i), b = _mm_loadu_pd(src + 2 * i + 2);
      __m128d s = sums64fc(a, b);
      __m128d hit = above ? _mm_cmpgt_pd(s, l2v) : _mm_cmplt_pd(s, l2v);
      if (_mm_movemask_pd(hit) == 0) {
        _mm_storeu_pd(dst + 2 * i, a);
        _mm_storeu_pd(dst + 2 * i + 2, b);
      } else {
        one(i);
        one(i + 1);
      }
    }
    if (i < n) one(i);
  }

  static void clip64fc(double level, mk64fc const* src, mk64fc* dst, int n, int gtFlag) {
    double const* s = reinterpret_cast<double const*>(src);
    double* d = reinterpret_cast<double*>(dst);
    double const l2 = level * level;
    bool const above = gtFlag != 0;
    complex64Steps(s, d, n, _mm_set1_pd(l2), above,
                   [&](int k) { clip64fcOne(level, l2, above, s + 2 * k, d + 2 * k); });
  }

  static void value64fc(mk64fc const* src, mk64fc* dst, int n, double level, mk64fc value, bool above) {
    double const* s = reinterpret_cast<double const*>(src);
    double* d = reinterpret_cast<double*>(dst);
    double const l2 = level * level;
    complex64Steps(s, d, n, _mm_set1_pd(l2), above, [&](int k) {
      double re = ld(s + 2 * k), im = ld(s + 2 * k + 1);
      const double sum = re * re + im * im;
      if (above ? sum > l2 : sum < l2) {
        re = value.re;
        im = value.im;
      }
      st(d + 2 * k, re);
      st(d + 2 * k + 1, im);
    });
  }

  // ---- complex 16-bit -------------------------------------------------------------------------

  static mk16s sat16(std::int64_t v) { return static_cast<mk16s>(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

  // The exact sum s lies in [0, 2^31]; s - 1 always fits in 32 signed bits, so "s < L²" is
  // "s - 1 < L² - 1" and "s > L²" is "s - 1 > L² - 1" for every element.
  static bool hit16sc(mk16s re, mk16s im, std::int32_t l2m1, bool above) {
    const std::int32_t s1 = static_cast<std::int32_t>(sumOfSquares(re, im) - 1u);
    return above ? s1 > l2m1 : s1 < l2m1;
  }

  static __m128i hit16sc4(__m128i v, __m128i l2m1, bool above) {
    __m128i s1 = _mm_sub_epi32(_mm_madd_epi16(v, v), _mm_set1_epi32(1));
    return above ? _mm_cmpgt_epi32(s1, l2m1) : _mm_cmpgt_epi32(l2m1, s1);
  }

  // Four elements per step; elements that stay are copied, the others go through One.
  template <class One>
  static void complex16Steps(mk16s const* src, mk16s* dst, int n, std::int32_t l2m1, bool above, One const& one) {
    const __m128i l2v = _mm_set1_epi32(l2m1);
    int i = 0;
    for (; n - i >= 4; i += 4) {
      __m128i v = loadi(src + 2 * i);
      __m128i hit = hit16sc4(v, l2v, above);
      if (Isa::allZero(hit)) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i), v);
      } else {
        int const m = _mm_movemask_ps(_mm_castsi128_ps(hit));
        for (int k = 0; k < 4; ++k) {
          if (m & (1 << k)) {
            one(i + k);
          } else {
            st(dst + 2 * (i + k), ld(src + 2 * (i + k)));
            st(dst + 2 * (i + k) + 1, ld(src + 2 * (i + k) + 1));
          }
        }
      }
    }
    for (; i < n; ++i) {
      if (hit16sc(ld(src + 2 * i), ld(src + 2 * i + 1), l2m1, above)) {
        one(i);
      } else {
        st(dst + 2 * i, ld(src + 2 * i));
        st(dst + 2 * i + 1, ld(src + 2 * i + 1));
      }
    }
  }

  static void clip16sc(mk16s level, mk16sc const* src, mk16sc* dst, int n, int gtFlag) {
    mk16s const* s = reinterpret_cast<mk16s const*>(src);
    mk16s* d = reinterpret_cast<mk16s*>(dst);
    const std::int32_t l2 = std::int32_t{level} * level;
    bool const above = gtFlag != 0;
    // Added before truncation: just above 0 rounds toward zero (above the level), just below 1
    // rounds away from zero (below it), so the result does not cross the level.
    double const bias = above ? 0x1.b7cdfd9d7bdbbp-37 : 0x1.ffffffffa4190p-1;
    complex16Steps(s, d, n, l2 - 1, above, [&](int k) {
      const mk16s re = ld(s + 2 * k), im = ld(s + 2 * k + 1);
      const std::uint32_t sum = sumOfSquares(re, im);
      if (sum == 0) {
        st(d + 2 * k, level);
        st(d + 2 * k + 1, mk16s{0});
        return;
      }
      const double f = sqrtD(static_cast<double>(l2) / static_cast<double>(sum));
      auto part = [&](mk16s c) {
        const double mag = c < 0 ? -static_cast<double>(c) : static_cast<double>(c);
        const std::int64_t t = static_cast<std::int64_t>(mag * f + bias);
        return sat16(c < 0 ? -t : t);
      };
      st(d + 2 * k, part(re));
      st(d + 2 * k + 1, part(im));
    });
  }

  static void value16sc(mk16sc const* src, mk16sc* dst, int n, mk16s level, mk16sc value, bool above) {
    mk16s const* s = reinterpret_cast<mk16s const*>(src);
    mk16s* d = reinterpret_cast<mk16s*>(dst);
    complex16Steps(s, d, n, std::int32_t{level} * level - 1, above, [&](int k) {
      st(d + 2 * k, value.re);
      st(d + 2 * k + 1, value.im);
    });
  }

  // ---- complex floats -------------------------------------------------------------------------

  static constexpr float kMinNormalF = 1.17549435e-38f;

  // One Newton step on r ≈ 1/sqrt(s): (L/2)·r·(3 − s·r²) ≈ L/sqrt(s).
  static float scale32fc(float s, float halfLevel) {
    __m128 v = _mm_set_ss(s);
    __m128 r = _mm_rsqrt_ss(v);
    __m128 t = _mm_sub_ss(_mm_set_ss(3.0f), _mm_mul_ss(_mm_mul_ss(v, r), r));
    return _mm_cvtss_f32(_mm_mul_ss(_mm_mul_ss(_mm_set_ss(halfLevel), r), t));
  }
  static __m128 scale32fc(__m128 s, __m128 halfLevel) {
    __m128 r = _mm_rsqrt_ps(s);
    __m128 t = _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(_mm_mul_ps(s, r), r));
    return _mm_mul_ps(_mm_mul_ps(halfLevel, r), t);
  }

  static bool hit32fc(float s, float l2, bool above) { return above ? s > l2 : !(s >= l2); }

  // The estimate needs a normal, finite sum; zero, subnormal and infinite sums are scaled in double,
  // where re² + im² of two floats neither underflows nor overflows.
  static bool estimateFits(float s) { return s >= kMinNormalF && s < __builtin_inff(); }

  static void clip32fcOne(float level, float l2, bool above, float const* src, float* dst) {
    float re = ld(src), im = ld(src + 1);
    float const s = re * re + im * im;
    if (hit32fc(s, l2, above)) {
      if (re == 0.0f && im == 0.0f) {
        re = level;
        im = 0.0f;
      } else if (estimateFits(s) || s != s) {
        float const f = scale32fc(s, 0.5f * level);
        re *= f;
        im *= f;
      } else {
        double const dr = re, di = im;
        double const f = static_cast<double>(level) / sqrtD(dr * dr + di * di);
        re = static_cast<float>(dr * f);
        im = static_cast<float>(di * f);
      }
    }
    st(dst, re);
    st(dst + 1, im);
  }

  static __m128 sums32fc(__m128 v0, __m128 v1) {
    __m128 q0 = _mm_mul_ps(v0, v0), q1 = _mm_mul_ps(v1, v1);
    return _mm_add_ps(_mm_shuffle_ps(q0, q1, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(q0, q1, _MM_SHUFFLE(3, 1, 3, 1)));
  }

  static void clip32fc(float level, mk32fc const* src, mk32fc* dst, int n, int gtFlag) {
    float const* s = reinterpret_cast<float const*>(src);
    float* d = reinterpret_cast<float*>(dst);
    float const l2 = level * level;
    bool const above = gtFlag != 0;
    const __m128 l2v = _mm_set1_ps(l2), halfLevel = _mm_set1_ps(0.5f * level);
    const __m128 tiny = _mm_set1_ps(kMinNormalF), inf = _mm_set1_ps(__builtin_inff());
    int i = 0;
    for (; n - i >= 4; i += 4) {
      __m128 v0 = _mm_loadu_ps(s + 2 * i), v1 = _mm_loadu_ps(s + 2 * i + 4);
      __m128 sum = sums32fc(v0, v1);
      __m128 hit = above ? _mm_cmpgt_ps(sum, l2v) : _mm_cmpnge_ps(sum, l2v);
      int const m = _mm_movemask_ps(hit);
      if (m == 0) {
        _mm_storeu_ps(d + 2 * i, v0);
        _mm_storeu_ps(d + 2 * i + 4, v1);
        continue;
      }
      // Lanes the estimate cannot serve (and not NaN) are redone one by one from the saved input.
      __m128 fits = _mm_or_ps(_mm_and_ps(_mm_cmpge_ps(sum, tiny), _mm_cmplt_ps(sum, inf)), _mm_cmpunord_ps(sum, sum));
      int const odd = m & ~_mm_movemask_ps(fits);
      alignas(16) float in[8];
      if (odd != 0) {
        _mm_store_ps(in, v0);
        _mm_store_ps(in + 4, v1);
      }
      __m128 f = scale32fc(sum, halfLevel);
      __m128 h0 = _mm_unpacklo_ps(hit, hit), h1 = _mm_unpackhi_ps(hit, hit);
      __m128 r0 = Isa::select(h0, _mm_mul_ps(v0, _mm_unpacklo_ps(f, f)), v0);
      __m128 r1 = Isa::select(h1, _mm_mul_ps(v1, _mm_unpackhi_ps(f, f)), v1);
      _mm_storeu_ps(d + 2 * i, r0);
      _mm_storeu_ps(d + 2 * i + 4, r1);
      for (int k = 0; k < 4; ++k)
        if (odd & (1 << k)) clip32fcOne(level, l2, above, in + 2 * k, d + 2 * (i + k));
    }
    for (; i < n; ++i) clip32fcOne(level, l2, above, s + 2 * i, d + 2 * i);
  }

  static void value32fc(mk32fc const* src, mk32fc* dst, int n, float level, mk32fc value, bool above) {
    float const* s = reinterpret_cast<float const*>(src);
    float* d = reinterpret_cast<float*>(dst);
    float const l2 = level * level;
    const __m128 l2v = _mm_set1_ps(l2);
    const __m128 vv = _mm_setr_ps(value.re, value.im, value.re, value.im);
    int i = 0;
    for (; n - i >= 4; i += 4) {
      __m128 v0 = _mm_loadu_ps(s + 2 * i), v1 = _mm_loadu_ps(s + 2 * i + 4);
      __m128 sum = sums32fc(v0, v1);
      __m128 hit = above ? _mm_cmpgt_ps(sum, l2v) : _mm_cmplt_ps(sum, l2v);
      _mm_storeu_ps(d + 2 * i, Isa::select(_mm_unpacklo_ps(hit, hit), vv, v0));
      _mm_storeu_ps(d + 2 * i + 4, Isa::select(_mm_unpackhi_ps(hit, hit), vv, v1));
    }
    for (; i < n; ++i) {
      float re = ld(s + 2 * i), im = ld(s + 2 * i + 1);
      float const sum = re * re + im * im;
      if (above ? sum > l2 : sum < l2) {
        re = value.re;
        im = value.im;
      }
      st(d + 2 * i, re);
      st(d + 2 * i + 1, im);
    }
  }

  // ---- checked routine ------------------------------------------------------------------------

  static int threshold64fI(mk64f* srcDst, int len, mk64f level, int relation) {
    if (srcDst == nullptr) return mkStsNullPtrErr;
    if (len <= 0) return mkStsSizeErr;
    if (relation != mkCmpLess && relation != mkCmpGreater) return mkStsBadArgErr;
    clipReal(level, srcDst, srcDst, len, relation == mkCmpGreater ? 1 : 0);
    return mkStsNoErr;
  }
};

}  // namespace thr
}  // namespace
