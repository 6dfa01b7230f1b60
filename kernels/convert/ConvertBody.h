#pragma once
// Bodies of the conversions. `Body<Isa>` takes the form's vocabulary type (kernels/simd/), whose
// widening, selection, minimum and packing operations are what set the forms apart;
// ConvertSse2.cpp, ConvertSsse3.cpp and ConvertSse41.cpp instantiate it after their target
// pragma and export its members under their `w7_`, `v8_` and `p8_` names. Internal linkage only.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernels/MKernelTypes.h"
#include "kernels/simd/Sse2.h"

namespace {
namespace cvt {

using namespace mksimd;
using std::size_t;
using std::uintptr_t;
template <class Isa>
struct Body {
  static __m128i set32(mk32u v) { return _mm_set1_epi32(int(v)); }
  static __m128 loadps(mk32f const* p) { return _mm_loadu_ps(p); }
  static void storeps(mk32f* p, __m128 v) { _mm_storeu_ps(p, v); }
  static void storesi(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

  // Runs `step` on up to W elements through padded copies.
  template <int W, typename S, typename D, typename Step>
  static void partial(const S* src, D* dst, int n, Step const& step) {
    while (n > 0) {
      int const k = n < W ? n : W;
      S in[W] = {};
      D out[W];
      std::memcpy(in, src, size_t(k) * sizeof(S));
      step(in, out);
      std::memcpy(dst, out, size_t(k) * sizeof(D));
      src += k, dst += k, n -= k;
    }
  }

  // Elements before the destination's 16-byte boundary, then whole steps of W elements, then the
  // rest. Heads and tails run through the same step, so every element is treated alike.
  template <int W, typename S, typename D, typename Step>
  static void blocks(const S* src, D* dst, int len, Step const& step) {
    int i = 0;
    const uintptr_t a = reinterpret_cast<uintptr_t>(dst);
    if (a % sizeof(D) == 0) {
      int head = int(((16 - (a & 15)) & 15) / sizeof(D));
      if (head > len) head = len;
      partial<W>(src, dst, head, step);
      i = head;
    }
    for (; i + W <= len; i += W) step(src + i, dst + i);
    partial<W>(src + i, dst + i, len - i, step);
  }

  // 2^-sf in single precision by repeated halving or doubling; stops once the value no longer
  // changes (zero, infinity, or a denormal held by the rounding mode), which gives the same result.
  static float ownSetScFctr(int sf) {
    float f = 1.0f;
    float const m = sf > 0 ? 0.5f : 2.0f;
    for (long k = sf > 0 ? sf : -long(sf); k > 0; --k) {
      float const next = f * m;
      if (next == f) break;
      f = next;
    }
    return f;
  }

  struct Scale {
    bool on;
    bool nearest;
    __m128 factor;
    __m128d factor64;

    __m128 apply(__m128 x) const { return on ? _mm_mul_ps(x, factor) : x; }
    __m128d apply(__m128d x) const { return on ? _mm_mul_pd(x, factor64) : x; }
    __m128i toInt(__m128 x) const { return nearest ? _mm_cvtps_epi32(x) : _mm_cvttps_epi32(x); }
    __m128i toInt(__m128d x) const { return nearest ? _mm_cvtpd_epi32(x) : _mm_cvttpd_epi32(x); }
  };

  static Scale makeScale(int rndMode, int sf) {
    Scale s{sf != 0, rndMode != 0, _mm_set1_ps(1.0f), _mm_set1_pd(1.0)};
    if (s.on) {
      float const f = ownSetScFctr(sf);
      s.factor = _mm_set1_ps(f);
      s.factor64 = _mm_set1_pd(double(f));
    }
    return s;
  }

  static bool isNan32(mk32f const* p) {
    mk32u u;
    std::memcpy(&u, p, 4);
    return (u & 0x7FFFFFFFu) > 0x7F800000u;
  }

  static bool isNan64(mk64f const* p) {
    mk64u u;
    std::memcpy(&u, p, 8);
    const mk32u hi = mk32u(u >> 32) & 0x7FFFFFFFu, lo = mk32u(u);
    return hi > 0x7FF00000u || (hi == 0x7FF00000u && lo != 0);
  }

  // The conversions run in separate, not inlined functions so that no floating-point operation is
  // moved across the reads and writes of MXCSR around them.
  template <typename Run>
  [[gnu::noinline]] static void runBody(Run const& body) {
    body();
  }

  // Rounding to nearest for rndMode != 0 (with denormals-are-zero off), then the caller's rounding
  // mode and invalid flag back. Returns whether the invalid flag was raised or already set.
  template <typename Run>
  static bool withRounding(int rndMode, Run const& body) {
    const mk32u saved = _mm_getcsr();
    if (rndMode != 0 && (saved & 0x6000) != 0) _mm_setcsr(saved & 0x9FBF);
    runBody(body);
    const mk32u now = _mm_getcsr();
    // The caller's whole register comes back, denormals-are-zero included.
    if ((now ^ saved) & 0x6001) _mm_setcsr(saved);
    return (now & 1) != 0;
  }

  template <typename S, typename D, typename IsNan>
  static void zeroNans(const S* src, D* dst, int len, IsNan isNan) {
    const D zero = 0;
    for (int i = 0; i < len; ++i)
      if (isNan(src + i)) std::memcpy(dst + i, &zero, sizeof(D));
  }

  // Half-precision bits (in the low 16 bits of each lane) of four floats.
  static __m128i halfBits(__m128 x, bool nearest) {
    const __m128i b = _mm_castps_si128(x);
    const __m128i sign = _mm_srli_epi32(_mm_and_si128(b, set32(0x80000000u)), 16);
    __m128i a = _mm_and_si128(b, set32(0x7FFFFFFFu));
    const __m128 down = _mm_castsi128_ps(set32(0x07800000u));  // 2^-112
    __m128i h;
    if (nearest) {
      // Magnitudes above 65536 (infinity too) become 65536, which gives infinity; a NaN stays.
      const __m128 m = _mm_min_ps(_mm_castsi128_ps(set32(0x47800000u)), _mm_castsi128_ps(a));
      const __m128i y = _mm_castps_si128(_mm_mul_ps(m, down));
      const __m128i odd = _mm_and_si128(_mm_srli_epi32(y, 13), set32(1));
      h = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(y, set32(4095)), odd), 13);
      h = Isa::minEpi32(h, set32(0x7FFF));
    } else {
      const __m128i inf = _mm_cmpeq_epi32(a, set32(0x7F800000u));
      const __m128i big = _mm_and_si128(_mm_cmpgt_epi32(a, set32(0x477FFFFFu)), _mm_cmplt_epi32(a, set32(0x7F800000u)));
      a = Isa::select(inf, set32(0x47800000u), a);
      a = Isa::select(big, set32(0x477FFFFFu), a);
      const __m128i y = _mm_castps_si128(_mm_mul_ps(_mm_castsi128_ps(a), down));
      h = _mm_and_si128(_mm_srli_epi32(y, 13), set32(0x7FFF));
    }
    return _mm_or_si128(h, sign);
  }

  // Four halves (the 16-bit values in the high halves of 32-bit lanes) to floats.
  static __m128 halfToFloat(__m128i shifted) {
    const __m128i sign = _mm_and_si128(shifted, set32(0x80000000u));
    __m128i mag = _mm_srli_epi32(_mm_and_si128(shifted, set32(0x7FFF0000u)), 3);
    const __m128i special = _mm_cmpeq_epi32(_mm_and_si128(mag, set32(0x0F800000u)), set32(0x0F800000u));
    mag = _mm_or_si128(mag, _mm_and_si128(special, set32(0x70000000u)));
    return _mm_mul_ps(_mm_castsi128_ps(_mm_or_si128(mag, sign)),
                      _mm_castsi128_ps(set32(0x77800000u)));  // 2^112
  }

  static void halvesToFloats(mk16f const* s, __m128& lo, __m128& hi) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<__m128i const*>(s));
    const __m128i z = _mm_setzero_si128();
    lo = halfToFloat(_mm_unpacklo_epi16(z, v));
    hi = halfToFloat(_mm_unpackhi_epi16(z, v));
  }

  static void cnvrt8s32f(mk8s const* src, mk32f* dst, int len) {
    blocks<8>(src, dst, len, [](mk8s const* s, mk32f* d) {
      __m128i lo, hi;
      Isa::widen8s(s, lo, hi);
      storeps(d, _mm_cvtepi32_ps(lo));
      storeps(d + 4, _mm_cvtepi32_ps(hi));
    });
  }

  static void cnvrt8u32f(mk8u const* src, mk32f* dst, int len) {
    blocks<8>(src, dst, len, [](mk8u const* s, mk32f* d) {
      __m128i lo, hi;
      Isa::widen8u(s, lo, hi);
      storeps(d, _mm_cvtepi32_ps(lo));
      storeps(d + 4, _mm_cvtepi32_ps(hi));
    });
  }

  static void cnvrt16s32f(mk16s const* src, mk32f* dst, int len) {
    blocks<8>(src, dst, len, [](mk16s const* s, mk32f* d) {
      __m128i lo, hi;
      Isa::widen16s(s, lo, hi);
      storeps(d, _mm_cvtepi32_ps(lo));
      storeps(d + 4, _mm_cvtepi32_ps(hi));
    });
  }

  static void cnvrt16u32f(mk16u const* src, mk32f* dst, int len) {
    blocks<8>(src, dst, len, [](mk16u const* s, mk32f* d) {
      __m128i lo, hi;
      Isa::widen16u(s, lo, hi);
      storeps(d, _mm_cvtepi32_ps(lo));
      storeps(d + 4, _mm_cvtepi32_ps(hi));
    });
  }

  static void cnvrt32s32f(mk32s const* src, mk32f* dst, int len) {
    blocks<8>(src, dst, len, [](mk32s const* s, mk32f* d) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4));
      storeps(d, _mm_cvtepi32_ps(a));
      storeps(d + 4, _mm_cvtepi32_ps(b));
    });
  }

  static void cnvrt32s64f(mk32s const* src, mk64f* dst, int len) {
    blocks<4>(src, dst, len, [](mk32s const* s, mk64f* d) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
      _mm_storeu_pd(d, _mm_cvtepi32_pd(a));
      _mm_storeu_pd(d + 2, _mm_cvtepi32_pd(_mm_srli_si128(a, 8)));
    });
  }

  static void cnvrt32f8sSfs(mk32f const* src, mk8s* dst, int len, int rndMode, int sf) {
    bool const invalid = withRounding(rndMode, [&] {
      const Scale sc = makeScale(rndMode, sf);
      blocks<8>(src, dst, len, [&sc](const mk32f* s, mk8s* d) {
        const __m128 top = _mm_set1_ps(127.0f);
        const __m128i a = sc.toInt(_mm_min_ps(sc.apply(loadps(s)), top));
        const __m128i b = sc.toInt(_mm_min_ps(sc.apply(loadps(s + 4)), top));
        const __m128i w = _mm_packs_epi32(a, b);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packs_epi16(w, w));
      });
    });
    if (invalid) zeroNans(src, dst, len, isNan32);
  }

  static void cnvrt32f8uSfs(mk32f const* src, mk8u* dst, int len, int rndMode, int sf) {
    bool const invalid = withRounding(rndMode, [&] {
      const Scale sc = makeScale(rndMode, sf);
      blocks<8>(src, dst, len, [&sc](const mk32f* s, mk8u* d) {
        const __m128 top = _mm_set1_ps(255.0f);
        const __m128i a = sc.toInt(_mm_min_ps(sc.apply(loadps(s)), top));
        const __m128i b = sc.toInt(_mm_min_ps(sc.apply(loadps(s + 4)), top));
        const __m128i w = _mm_packs_epi32(a, b);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(w, w));
      });
    });
    if (invalid) zeroNans(src, dst, len, isNan32);
  }

  static void cnvrt32f16sSfs(mk32f const* src, mk16s* dst, int len, int rndMode, int sf) {
    bool const invalid = withRounding(rndMode, [&] {
      const Scale sc = makeScale(rndMode, sf);
      blocks<8>(src, dst, len, [&sc](const mk32f* s, mk16s* d) {
        const __m128 top = _mm_set1_ps(32767.0f);
        const __m128i a = sc.toInt(_mm_min_ps(sc.apply(loadps(s)), top));
        const __m128i b = sc.toInt(_mm_min_ps(sc.apply(loadps(s + 4)), top));
        storesi(d, _mm_packs_epi32(a, b));
      });
    });
    if (invalid) zeroNans(src, dst, len, isNan32);
  }

  static void cnvrt32f16uSfs(mk32f const* src, mk16u* dst, int len, int rndMode, int sf) {
    // The lower clamp maps NaN to 0 already; results are offset into the signed range for the
    // saturating pack and flipped back.
    withRounding(rndMode, [&] {
      const Scale sc = makeScale(rndMode, sf);
      blocks<8>(src, dst, len, [&sc](const mk32f* s, mk16u* d) {
        const __m128 zero = _mm_setzero_ps();
        const __m128i bias = set32(32768);
        const __m128i a = _mm_sub_epi32(sc.toInt(_mm_max_ps(sc.apply(loadps(s)), zero)), bias);
        const __m128i b = _mm_sub_epi32(sc.toInt(_mm_max_ps(sc.apply(loadps(s + 4)), zero)), bias);
        storesi(d, _mm_xor_si128(_mm_packs_epi32(a, b), _mm_set1_epi16(-32768)));
      });
    });
  }

  static void cnvrt32f32sSfs(mk32f const* src, mk32s* dst, int len, int rndMode, int sf) {
    bool const invalid = withRounding(rndMode, [&] {
      const Scale sc = makeScale(rndMode, sf);
      blocks<8>(src, dst, len, [&sc](const mk32f* s, mk32s* d) {
        // Positive values from 2^31 up (bit patterns above 4EFFFFFFh) give the largest integer.
        for (int k = 0; k < 8; k += 4) {
          const __m128 x = sc.apply(loadps(s + k));
          const __m128i over = _mm_cmpgt_epi32(_mm_castps_si128(x), set32(0x4EFFFFFFu));
          storesi(d + k, Isa::select(over, set32(0x7FFFFFFFu), sc.toInt(x)));
        }
      });
    });
    if (invalid) zeroNans(src, dst, len, isNan32);
  }

  static void cnvrt64f32sSfs(mk64f const* src, mk32s* dst, int len, int rndMode, int sf) {
    bool const invalid = withRounding(rndMode, [&] {
      const Scale sc = makeScale(rndMode, sf);
      blocks<4>(src, dst, len, [&sc](const mk64f* s, mk32s* d) {
        const __m128d top = _mm_set1_pd(2147483647.0);
        const __m128i a = sc.toInt(_mm_min_pd(sc.apply(_mm_loadu_pd(s)), top));
        const __m128i b = sc.toInt(_mm_min_pd(sc.apply(_mm_loadu_pd(s + 2)), top));
        storesi(d, _mm_unpacklo_epi64(a, b));
      });
    });
    if (invalid) zeroNans(src, dst, len, isNan64);
  }

  static void cnvrt16f32f(mk16f const* src, mk32f* dst, int len) {
    blocks<8>(src, dst, len, [](mk16f const* s, mk32f* d) {
      __m128 lo, hi;
      halvesToFloats(s, lo, hi);
      storeps(d, lo);
      storeps(d + 4, hi);
    });
  }

  static void cnvrt32f16fAsm(mk32f const* src, mk16f* dst, int len, int rndMode) {
    bool const nearest = rndMode != 0;
    blocks<8>(src, dst, len, [nearest](mk32f const* s, mk16f* d) {
      storesi(d, Isa::pack16(halfBits(loadps(s), nearest), halfBits(loadps(s + 4), nearest)));
    });
  }

  static void cnvrt16s16f(mk16s const* src, mk16f* dst, int len, int rndMode) {
    bool const nearest = rndMode != 0;
    blocks<8>(src, dst, len, [nearest](mk16s const* s, mk16f* d) {
      __m128i lo, hi;
      Isa::widen16s(s, lo, hi);
      storesi(d, Isa::pack16(halfBits(_mm_cvtepi32_ps(lo), nearest), halfBits(_mm_cvtepi32_ps(hi), nearest)));
    });
  }

  static void cnvrt16f16sAsm(mk16f const* src, mk16s* dst, int len, int rndMode, int sf) {
    // The scale is a power of two applied in double precision, where it is exact for every half.
    int const e = sf > 2000 ? 2000 : sf < -2000 ? -2000 : sf;
    const __m128d factor = _mm_set1_pd(std::ldexp(1.0, -e));
    bool const nearest = rndMode != 0;
    blocks<8>(src, dst, len, [factor, nearest](mk16f const* s, mk16s* d) {
      __m128 f[2];
      halvesToFloats(s, f[0], f[1]);
      __m128i q[4];
      for (int k = 0; k < 4; ++k) {
        const __m128 part = (k & 1) ? _mm_movehl_ps(f[k / 2], f[k / 2]) : f[k / 2];
        __m128d x = _mm_mul_pd(_mm_cvtps_pd(part), factor);
        x = _mm_andnot_pd(_mm_cmpunord_pd(x, x), x);  // NaN gives 0
        x = _mm_max_pd(_mm_min_pd(x, _mm_set1_pd(32767.0)), _mm_set1_pd(-32768.0));
        q[k] = nearest ? _mm_cvtpd_epi32(x) : _mm_cvttpd_epi32(x);
      }
      storesi(d, _mm_packs_epi32(_mm_unpacklo_epi64(q[0], q[1]), _mm_unpacklo_epi64(q[2], q[3])));
    });
  }

  // The checked entry points: null pointers, then the length.
  template <typename S, typename D>
  static int checked(const S* src, D* dst, int len, void (*kernel)(const S*, D*, int)) {
    if (!src || !dst) return mkStsNullPtrErr;
    if (len <= 0) return mkStsSizeErr;
    kernel(src, dst, len);
    return mkStsNoErr;
  }
};

}  // namespace cvt
}  // namespace
