#pragma once
// Bodies of the magnitude and phase kernels. `Body<Isa>` takes the form's vocabulary type
// (kernels/simd/); MagnitudeSse2.cpp, MagnitudeSsse3.cpp and MagnitudeSse41.cpp instantiate it
// after their target pragma and export its members under their `w7_`, `v8_` and `p8_` names.
// Internal linkage only, so each form keeps its own copy.
#include <cstdint>

#include "kernels/MKernelTypes.h"
#include "kernels/simd/Sse2.h"

namespace {
namespace magn {

using namespace mksimd;

template <class Isa>
struct Body {
  static constexpr float kMinNormal = 1.17549435e-38f;  // 0x00800000
  static constexpr float kInf = __builtin_inff();

  static __m128 bitsPs(int bits) { return _mm_castsi128_ps(_mm_set1_epi32(bits)); }

  // One Newton-Raphson step on r ≈ 1/sqrt(s): a = s·r, result = (a·r − 3)·(a·halfNeg); with
  // halfNeg = −0.5 that is s·r·(3 − s·r²)/2 ≈ sqrt(s). Other halfNeg values scale the result.
  static __m128 approxSqrt(__m128 s, __m128 halfNeg) {
    __m128 r = _mm_rsqrt_ps(s);
    __m128 a = _mm_mul_ps(s, r);
    __m128 b = _mm_mul_ps(a, r);
    __m128 c = _mm_mul_ps(a, halfNeg);
    __m128 d = _mm_sub_ps(b, _mm_set1_ps(3.0f));
    return _mm_mul_ps(c, d);
  }

  static float approxSqrt1(float s, float halfNeg = -0.5f) {
    __m128 v = _mm_set_ss(s);
    __m128 r = _mm_rsqrt_ss(v);
    __m128 a = _mm_mul_ss(v, r);
    __m128 b = _mm_mul_ss(a, r);
    __m128 c = _mm_mul_ss(a, _mm_set_ss(halfNeg));
    __m128 d = _mm_sub_ss(b, _mm_set_ss(3.0f));
    return _mm_cvtss_f32(_mm_mul_ss(c, d));
  }

  static float exactSqrt1(float s) { return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(s))); }

  // The estimate is only good for normal, finite sums: rsqrt(+inf) = 0 would turn an infinite sum
  // into inf·0 = NaN, so infinite sums take the exact root (+inf) like zero and subnormal ones.
  static bool headTakesEstimate(float s) { return s >= kMinNormal && s < kInf; }
  static bool blockTakesEstimate(float s) { return s > kMinNormal && s < kInf; }
  static __m128 blockTakesEstimate(__m128 s) {
    return _mm_and_ps(_mm_cmpgt_ps(s, _mm_set1_ps(kMinNormal)), _mm_cmplt_ps(s, _mm_set1_ps(kInf)));
  }

  struct Interleaved32fc {
    float const* p;
    __m128 sums4(int i) const {
      __m128 v0 = _mm_loadu_ps(p + 2 * i), v1 = _mm_loadu_ps(p + 2 * i + 4);
      __m128 q0 = _mm_mul_ps(v0, v0), q1 = _mm_mul_ps(v1, v1);
      return _mm_add_ps(_mm_shuffle_ps(q0, q1, _MM_SHUFFLE(2, 0, 2, 0)),
                        _mm_shuffle_ps(q0, q1, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    float sum1(int i) const {
      float re = ld(p + 2 * i), im = ld(p + 2 * i + 1);
      return re * re + im * im;
    }
  };

  struct Split32f {
    float const* re;
    float const* im;
    __m128 sums4(int i) const {
      __m128 r = _mm_loadu_ps(re + i), m = _mm_loadu_ps(im + i);
      return _mm_add_ps(_mm_mul_ps(r, r), _mm_mul_ps(m, m));
    }
    float sum1(int i) const {
      float r = ld(re + i), m = ld(im + i);
      return r * r + m * m;
    }
  };

  template <bool Aligned, class Src>
  static int magn32fBlocks(Src const& src, float* dst, int i, int n) {
    const __m128 halfNeg = _mm_set1_ps(-0.5f);
    for (; n - i >= 8; i += 8) {
      __m128 s0 = src.sums4(i), s1 = src.sums4(i + 4);
      __m128 r0, r1;
      // A whole block takes one path, so one mask test per block decides it.
      if (_mm_movemask_ps(_mm_and_ps(blockTakesEstimate(s0), blockTakesEstimate(s1))) == 15) {
        r0 = approxSqrt(s0, halfNeg);
        r1 = approxSqrt(s1, halfNeg);
      } else {
        r0 = _mm_sqrt_ps(s0);
        r1 = _mm_sqrt_ps(s1);
      }
      storev<Aligned>(dst + i, r0);
      storev<Aligned>(dst + i + 4, r1);
    }
    return i;
  }

  template <class Src>
  static void magn32f(Src const& src, float* dst, int n) {
    int i = 0;
    // Head: address bits 2 and 3 of the destination, one element at a time, each decided alone.
    for (; i < n && (addrOf(dst + i) & 12) != 0; ++i) {
      float s = src.sum1(i);
      st(dst + i, headTakesEstimate(s) ? approxSqrt1(s) : exactSqrt1(s));
    }
    i = aligned16(dst + i) ? magn32fBlocks<true>(src, dst, i, n) : magn32fBlocks<false>(src, dst, i, n);
    // Tail of 1 to 7: one last block, decided over its own elements only.
    int rest = n - i;
    if (rest <= 0) return;
    float s[8];
    bool estimate = true;
    for (int k = 0; k < rest; ++k) {
      s[k] = src.sum1(i + k);
      estimate = estimate && blockTakesEstimate(s[k]);
    }
    for (int k = 0; k < rest; ++k) st(dst + i + k, estimate ? approxSqrt1(s[k]) : exactSqrt1(s[k]));
  }

  struct Interleaved64fc {
    double const* p;
    __m128d sums2(int i) const {
      __m128d a = _mm_loadu_pd(p + 2 * i), b = _mm_loadu_pd(p + 2 * i + 2);
      __m128d qa = _mm_mul_pd(a, a), qb = _mm_mul_pd(b, b);
      return _mm_add_pd(_mm_unpacklo_pd(qa, qb), _mm_unpackhi_pd(qa, qb));
    }
    double sum1(int i) const {
      double re = ld(p + 2 * i), im = ld(p + 2 * i + 1);
      return re * re + im * im;
    }
  };

  struct Split64f {
    double const* re;
    double const* im;
    __m128d sums2(int i) const {
      __m128d r = _mm_loadu_pd(re + i), m = _mm_loadu_pd(im + i);
      return _mm_add_pd(_mm_mul_pd(r, r), _mm_mul_pd(m, m));
    }
    double sum1(int i) const {
      double r = ld(re + i), m = ld(im + i);
      return r * r + m * m;
    }
  };

  static double sqrt1(double s) { return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(s))); }

  template <bool Aligned, class Src>
  static int magn64fPairs(Src const& src, double* dst, int i, int n) {
    for (; n - i >= 2; i += 2) storev<Aligned>(dst + i, _mm_sqrt_pd(src.sums2(i)));
    return i;
  }

  template <class Src>
  static void magn64f(Src const& src, double* dst, int n) {
    int i = 0;
    if (addrOf(dst) & 8) {
      st(dst, sqrt1(src.sum1(0)));
      i = 1;
    }
    i = aligned16(dst + i) ? magn64fPairs<true>(src, dst, i, n) : magn64fPairs<false>(src, dst, i, n);
    if (i < n) st(dst + i, sqrt1(src.sum1(i)));
  }

  // Sums of squares of four complex 16-bit values, exact, as floats. The only sum beyond the signed
  // range is 2^31 (both parts -32768): PMADDWD wraps it to INT32_MIN, whose conversion -2^31 turns
  // into 2^31 once the sign bit is cleared.
  static __m128i sums16sc(__m128i v) { return _mm_madd_epi16(v, v); }
  static __m128 sumsToFloat(__m128i s) { return _mm_and_ps(_mm_cvtepi32_ps(s), bitsPs(0x7FFFFFFF)); }

  static __m128i load16sc(mk16s const* p, int k) {
    alignas(16) mk16s t[8] = {};
    __builtin_memcpy(t, p, static_cast<unsigned>(k) * 2 * sizeof(mk16s));
    return _mm_load_si128(reinterpret_cast<__m128i const*>(t));
  }

  static __m128i loadSplit16s(mk16s const* re, mk16s const* im, int k) {
    alignas(16) mk16s r[8] = {}, m[8] = {};
    __builtin_memcpy(r, re, static_cast<unsigned>(k) * sizeof(mk16s));
    __builtin_memcpy(m, im, static_cast<unsigned>(k) * sizeof(mk16s));
    return _mm_unpacklo_epi16(_mm_load_si128(reinterpret_cast<__m128i const*>(r)),
                              _mm_load_si128(reinterpret_cast<__m128i const*>(m)));
  }

  // Magnitudes of four complex 16-bit values (interleaved in v) as floats; a zero sum gives 0.
  static __m128 magn16sc4(__m128i v) {
    __m128 s = sumsToFloat(sums16sc(v));
    return _mm_and_ps(approxSqrt(s, _mm_set1_ps(-0.5f)), _mm_cmpneq_ps(s, _mm_setzero_ps()));
  }

  static void magn16sc32f(mk16sc const* src, float* dst, int n) {
    mk16s const* p = reinterpret_cast<mk16s const*>(src);
    int i = 0;
    if ((addrOf(dst) & 3) == 0) {
      for (; i < n && !aligned16(dst + i); ++i) {
        float s = static_cast<float>(sumOfSquares(ld(p + 2 * i), ld(p + 2 * i + 1)));
        st(dst + i, s == 0.0f ? 0.0f : approxSqrt1(s));
      }
    }
    for (; n - i >= 4; i += 4) _mm_storeu_ps(dst + i, magn16sc4(loadu(p + 2 * i)));
    if (i < n) {
      int k = n - i;
      __m128 r = magn16sc4(load16sc(p + 2 * i, k));
      for (int j = 0; j < k; ++j) st(dst + i + j, lane(r, j));
    }
  }

  static double pow2d(int e) {
    if (e > 1023) e = 1023;
    if (e < -1022) e = -1022;
    std::uint64_t bits = static_cast<std::uint64_t>(e + 1023) << 52;
    double d;
    __builtin_memcpy(&d, &bits, sizeof d);
    return d;
  }

  // Rounds the truncated estimate m of sqrt(s)·2^-f up by one when the exact value rounds up (to
  // nearest, ties to even). Exact as long as the estimate lies within 0.5 of the exact value.
  static int roundScaledMagnitude(std::uint32_t s, int m, int f) {
    if (m >= 32767) return 32767;
    using Wide = __int128;
    bool up;
    if (f == 0) {
      up = Wide{s} > Wide{m} * m + m;  // sqrt(s) > m + 1/2; never a tie for integer s
    } else if (f > 0) {
      if (f > 40) return m;  // the value stays below 2^-24
      Wide four = Wide{1} << (2 * f);
      // s + (m mod 2) > (m + 1/2)²·4^f: above the midpoint, or on it with m odd
      up = Wide{s} + (m & 1) > (Wide{m} * m + m) * four + (four >> 2);
    } else {
      int k = -f;
      if (k > 40) return s == 0 ? 0 : 32767;
      up = (Wide{s} << (2 * k)) - Wide{m} * m > m;
    }
    return up ? m + 1 : m;
  }

  // Four complex 16-bit values (interleaved in v); the first k results go to dst.
  static void magnSfs4(__m128i v, int k, mk16s* dst, int f, __m128 halfScaled) {
    __m128i si = sums16sc(v);
    __m128 s = sumsToFloat(si);
    __m128 y = _mm_and_ps(approxSqrt(s, halfScaled), _mm_cmpneq_ps(s, _mm_setzero_ps()));
    y = _mm_min_ps(y, _mm_set1_ps(32767.0f));  // also catches +inf from a huge 2^-f
    alignas(16) std::uint32_t sums[4];
    alignas(16) std::int32_t m[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(sums), si);
    _mm_store_si128(reinterpret_cast<__m128i*>(m), _mm_cvttps_epi32(y));
    for (int j = 0; j < k; ++j) st(dst + j, static_cast<mk16s>(roundScaledMagnitude(sums[j], m[j], f)));
  }

  static float halfScaledFor(int f) { return static_cast<float>(-0.5 * pow2d(-f)); }

  static void magn16sc16sSfs(mk16sc const* src, mk16s* dst, int n, int f) {
    mk16s const* p = reinterpret_cast<mk16s const*>(src);
    const __m128 half = _mm_set1_ps(halfScaledFor(f));
    for (int i = 0; i < n; i += 4) {
      int k = n - i < 4 ? n - i : 4;
      magnSfs4(k == 4 ? loadu(p + 2 * i) : load16sc(p + 2 * i, k), k, dst + i, f, half);
    }
  }

  static void magn16sSfs(mk16s const* re, mk16s const* im, mk16s* dst, int n, int f) {
    const __m128 half = _mm_set1_ps(halfScaledFor(f));
    int i = 0;
    for (; n - i >= 8; i += 8) {
      __m128i r = loadu(re + i), m = loadu(im + i);
      magnSfs4(_mm_unpacklo_epi16(r, m), 4, dst + i, f, half);
      magnSfs4(_mm_unpackhi_epi16(r, m), 4, dst + i + 4, f, half);
    }
    for (; i < n; i += 4) {
      int k = n - i < 4 ? n - i : 4;
      magnSfs4(loadSplit16s(re + i, im + i, k), k, dst + i, f, half);
    }
  }

  static void magn32sc32sSfs(mk32sc const* src, mk32s* dst, int n, int f) {
    // Conversions round to nearest even: force that mode when the caller runs another one.
    unsigned const csr = _mm_getcsr();
    unsigned const mode = csr & 0x6000u;
    if (mode != 0) _mm_setcsr(csr & ~0x6000u);
    mk32s const* p = reinterpret_cast<mk32s const*>(src);
    const __m128d scale = _mm_set1_pd(pow2d(-f));
    const __m128d limit = _mm_set1_pd(2147483647.0);
    bool const limited = f <= 0;
    int i = 0;
    for (; n - i >= 2; i += 2) {
      __m128i v = loadu(p + 2 * i);
      __m128d a = _mm_cvtepi32_pd(v), b = _mm_cvtepi32_pd(_mm_shuffle_epi32(v, _MM_SHUFFLE(3, 2, 3, 2)));
      __m128d qa = _mm_mul_pd(a, a), qb = _mm_mul_pd(b, b);
      __m128d r = _mm_mul_pd(_mm_sqrt_pd(_mm_add_pd(_mm_unpacklo_pd(qa, qb), _mm_unpackhi_pd(qa, qb))), scale);
      if (limited) r = _mm_min_pd(r, limit);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_cvtpd_epi32(r));
    }
    if (i < n) {
      double re = ld(p + 2 * i), im = ld(p + 2 * i + 1);
      __m128d r = _mm_mul_sd(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(re * re + im * im)), scale);
      if (limited) r = _mm_min_sd(r, limit);
      st(dst + i, _mm_cvtsd_si32(r));
    }
    if (mode != 0) _mm_setcsr((_mm_getcsr() & ~0x6000u) | mode);
  }

  // Phase of four elements, all in single precision: the arc tangent of the smaller over the larger
  // absolute part by a rational function, then folded into the octant, the half-plane and the sign.
  static __m128 phase4(__m128 x, __m128 y) {
    const __m128 msk = bitsPs(0x7FFFFFFF);
    const __m128 two = bitsPs(0x40000000);
    __m128 ax = _mm_and_ps(x, msk), ay = _mm_and_ps(y, msk);
    __m128 signY = _mm_andnot_ps(msk, y);
    __m128 negX = _mm_castsi128_ps(_mm_srai_epi32(_mm_castps_si128(x), 31));
    // Non-negative bit patterns order like the numbers they hold (NaNs above infinities).
    __m128 swap = _mm_castsi128_ps(_mm_cmpgt_epi32(_mm_castps_si128(ay), _mm_castps_si128(ax)));
    __m128 num = Isa::select(swap, ax, ay);
    __m128 den = Isa::select(swap, ay, ax);
    den = Isa::select(_mm_cmpeq_ps(den, _mm_setzero_ps()), two, den);  // two zeros: ratio 0
    __m128 r = _mm_rcp_ps(den);
    r = _mm_mul_ps(_mm_sub_ps(two, _mm_mul_ps(den, r)), r);
    __m128 t = _mm_mul_ps(num, r);
    __m128 z = _mm_mul_ps(t, t);
    __m128 p = _mm_add_ps(_mm_mul_ps(bitsPs(0x3C0C443B), z), bitsPs(0x3E8F9E4B));
    p = _mm_add_ps(_mm_mul_ps(p, z), bitsPs(0x3F8F63D4));
    p = _mm_add_ps(_mm_mul_ps(p, z), bitsPs(0x3F800000));
    __m128 q = _mm_add_ps(_mm_mul_ps(bitsPs(0x3D48C6AB), z), bitsPs(0x3F10A5DF));
    q = _mm_add_ps(_mm_mul_ps(q, z), bitsPs(0x3FBA0E7D));
    q = _mm_add_ps(_mm_mul_ps(q, z), bitsPs(0x3F800000));
    __m128 u = _mm_mul_ps(p, t);
    __m128 rq = _mm_rcp_ps(q);
    rq = _mm_mul_ps(_mm_sub_ps(two, _mm_mul_ps(q, rq)), rq);
    __m128 a = _mm_mul_ps(rq, u);
    a = Isa::select(swap, _mm_sub_ps(bitsPs(0x3FC90FDB), a), a);
    a = Isa::select(negX, _mm_sub_ps(bitsPs(0x40490FDB), a), a);
    return _mm_or_ps(a, signY);
  }

  struct PhaseInterleaved {
    float const* p;
    void load4(int i, __m128& x, __m128& y) const {
      __m128 v0 = _mm_loadu_ps(p + 2 * i), v1 = _mm_loadu_ps(p + 2 * i + 4);
      x = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(2, 0, 2, 0));
      y = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 1, 3, 1));
    }
    float re(int i) const { return ld(p + 2 * i); }
    float im(int i) const { return ld(p + 2 * i + 1); }
  };

  struct PhaseSplit {
    float const* pr;
    float const* pi;
    void load4(int i, __m128& x, __m128& y) const {
      x = _mm_loadu_ps(pr + i);
      y = _mm_loadu_ps(pi + i);
    }
    float re(int i) const { return ld(pr + i); }
    float im(int i) const { return ld(pi + i); }
  };

  // k (1 to 3) elements from position i computed as one vector; the empty lanes repeat element i.
  template <class Src>
  static void phasePartial(Src const& src, float* dst, int i, int k) {
    float x[4], y[4];
    for (int j = 0; j < 4; ++j) {
      x[j] = src.re(i + (j < k ? j : 0));
      y[j] = src.im(i + (j < k ? j : 0));
    }
    __m128 r = phase4(_mm_loadu_ps(x), _mm_loadu_ps(y));
    for (int j = 0; j < k; ++j) st(dst + i + j, lane(r, j));
  }

  template <class Src>
  static void phase(Src const& src, float* dst, int n) {
    int i = 0;
    if ((addrOf(dst) & 3) == 0 && !aligned16(dst)) {
      int k = static_cast<int>((16 - (addrOf(dst) & 15)) / 4);
      i = k < n ? k : n;
      phasePartial(src, dst, 0, i);
    }
    __m128 x, y;
    for (; n - i >= 8; i += 8) {
      src.load4(i, x, y);
      _mm_storeu_ps(dst + i, phase4(x, y));
      src.load4(i + 4, x, y);
      _mm_storeu_ps(dst + i + 4, phase4(x, y));
    }
    if (n - i >= 4) {
      src.load4(i, x, y);
      _mm_storeu_ps(dst + i, phase4(x, y));
      i += 4;
    }
    if (i < n) phasePartial(src, dst, i, n - i);
  }

  template <class S, class D>
  static int checked(const S* src, const D* dst, int len) {
    if (src == nullptr || dst == nullptr) return mkStsNullPtrErr;
    if (len <= 0) return mkStsSizeErr;
    return mkStsNoErr;
  }

  static void kernelMagn32fc(mk32fc const* src, mk32f* dst, int n) {
    magn32f(Interleaved32fc{reinterpret_cast<float const*>(src)}, dst, n);
  }
  static void kernelMagn64fc(mk64fc const* src, mk64f* dst, int n) {
    magn64f(Interleaved64fc{reinterpret_cast<double const*>(src)}, dst, n);
  }
  static void kernelPhase32fc(mk32fc const* src, mk32f* dst, int n) {
    phase(PhaseInterleaved{reinterpret_cast<float const*>(src)}, dst, n);
  }

  static int magnitude32fc(mk32fc const* src, mk32f* dst, int len) {
    int sts = checked(src, dst, len);
    if (sts == mkStsNoErr) kernelMagn32fc(src, dst, len);
    return sts;
  }
  static int magnitude64fc(mk64fc const* src, mk64f* dst, int len) {
    int sts = checked(src, dst, len);
    if (sts == mkStsNoErr) kernelMagn64fc(src, dst, len);
    return sts;
  }
  static int phase32fc(mk32fc const* src, mk32f* dst, int len) {
    int sts = checked(src, dst, len);
    if (sts == mkStsNoErr) kernelPhase32fc(src, dst, len);
    return sts;
  }
};

}  // namespace magn
}  // namespace
