#pragma once
// Bodies of the minimum/maximum kernels. `Body<Isa>` takes the form's vocabulary type
// (kernels/simd/); MinMaxSse2.cpp, MinMaxSsse3.cpp and MinMaxSse41.cpp instantiate it after their
// target pragma and export its members under their `w7_`, `v8_` and `p8_` names. Internal
// linkage only, so each form keeps its own copy.
//
// Lane rule: running = (running > x) ? running : x, which is exactly MAXPS(running, x); the
// minimum mirrors it. Strict rule (index searches): the best changes only for x > best.
#include <cstddef>
#include <cstdint>

#include "kernels/MKernelTypes.h"
#include "kernels/simd/Sse2.h"

namespace {
namespace mm {

using namespace mksimd;

template <class Isa>
struct Body {
  struct MaxOp {
    static __m128 fold(__m128 run, __m128 x) { return _mm_max_ps(run, x); }
    static __m128 fold1(__m128 run, __m128 x) { return _mm_max_ss(run, x); }
    static __m128d fold(__m128d run, __m128d x) { return _mm_max_pd(run, x); }
    static __m128d fold1(__m128d run, __m128d x) { return _mm_max_sd(run, x); }
    template <class T>
    static T fold(T run, T x) {
      return run > x ? run : x;
    }
    static __m128 beyond(__m128 x, __m128 best) { return _mm_cmpgt_ps(x, best); }
    static bool beyond(float x, float best) { return x > best; }
    static __m128i fold16s(__m128i run, __m128i x) { return _mm_max_epi16(run, x); }
  };

  struct MinOp {
    static __m128 fold(__m128 run, __m128 x) { return _mm_min_ps(run, x); }
    static __m128 fold1(__m128 run, __m128 x) { return _mm_min_ss(run, x); }
    static __m128d fold(__m128d run, __m128d x) { return _mm_min_pd(run, x); }
    static __m128d fold1(__m128d run, __m128d x) { return _mm_min_sd(run, x); }
    template <class T>
    static T fold(T run, T x) {
      return run < x ? run : x;
    }
    static __m128 beyond(__m128 x, __m128 best) { return _mm_cmplt_ps(x, best); }
    static bool beyond(float x, float best) { return x < best; }
    static __m128i fold16s(__m128i run, __m128i x) { return _mm_min_epi16(run, x); }
  };

  // Lane 0 with lane 2, lane 1 with lane 3, then the first result with the second.
  template <class Op>
  static float reduceLanes(__m128 v) {
    __m128 h = Op::fold(v, _mm_movehl_ps(v, v));
    return _mm_cvtss_f32(Op::fold1(h, _mm_shuffle_ps(h, h, 1)));
  }

  template <class Op>
  static float foldRest(float r, float const* s, int i, int n) {
    for (; i < n; ++i) r = Op::fold(r, ld(s + i));
    return r;
  }

  template <class Op>
  static float reduce32f(float const* s, int n) {
    __m128 lanes = _mm_set1_ps(ld(s));
    int i = 0;
    if ((addrOf(s) & 3) != 0) {
      // Never reaches a 16-byte boundary: unaligned loads from the start.
      for (; n - i >= 4; i += 4) lanes = Op::fold(lanes, _mm_loadu_ps(s + i));
      return foldRest<Op>(reduceLanes<Op>(lanes), s, i, n);
    }
    while (!aligned16(s + i)) {
      lanes = Op::fold1(lanes, _mm_set_ss(ld(s + i)));
      if (++i == n) return _mm_cvtss_f32(lanes);
    }
    if ((addrOf(s + i) & 31) != 0) {
      if (n - i < 4) return foldRest<Op>(_mm_cvtss_f32(lanes), s, i, n);
      lanes = Op::fold(lanes, _mm_load_ps(s + i));
      i += 4;
    }
    if (n - i >= 16) {
      __m128 g0 = lanes, g1 = lanes, g2 = lanes, g3 = lanes;
      for (; n - i >= 16; i += 16) {
        _mm_prefetch(reinterpret_cast<char const*>(s + i) + 128, _MM_HINT_T0);
        g0 = Op::fold(g0, _mm_load_ps(s + i));
        g1 = Op::fold(g1, _mm_load_ps(s + i + 4));
        g2 = Op::fold(g2, _mm_load_ps(s + i + 8));
        g3 = Op::fold(g3, _mm_load_ps(s + i + 12));
      }
      lanes = Op::fold(Op::fold(g0, g2), Op::fold(g1, g3));
    }
    for (; n - i >= 4; i += 4) lanes = Op::fold(lanes, _mm_load_ps(s + i));
    return foldRest<Op>(reduceLanes<Op>(lanes), s, i, n);
  }

  template <bool Aligned>
  static __m128 load4(float const* p) {
    if constexpr (Aligned)
      return _mm_load_ps(p);
    else
      return _mm_loadu_ps(p);
  }

  template <bool Aligned>
  static int minimax32fBody(float const* s, int n, __m128& lo, __m128& hi) {
    int i = 0;
    for (; n - i >= 8; i += 8) {
      __m128 a = load4<Aligned>(s + i), b = load4<Aligned>(s + i + 4);
      hi = _mm_max_ps(hi, a);
      lo = _mm_min_ps(lo, a);
      hi = _mm_max_ps(hi, b);
      lo = _mm_min_ps(lo, b);
    }
    return i;
  }

  static void minimax32f(float const* s, int n, float* mn, float* mx) {
    __m128 hi = _mm_set1_ps(ld(s)), lo = hi;
    // Element 0 is folded again by the first group; harmless, and it keeps the loop plain.
    int i = aligned16(s) ? minimax32fBody<true>(s, n, lo, hi) : minimax32fBody<false>(s, n, lo, hi);
    for (; i < n; ++i) {
      __m128 x = _mm_set_ss(ld(s + i));
      hi = _mm_max_ss(hi, x);
      lo = _mm_min_ss(lo, x);
    }
    // Upper lanes as the running values: (lane 3 with lane 1) with (lane 2 with lane 0).
    __m128 ha = _mm_max_ps(_mm_movehl_ps(hi, hi), hi);
    __m128 la = _mm_min_ps(_mm_movehl_ps(lo, lo), lo);
    st(mx, _mm_cvtss_f32(_mm_max_ss(_mm_shuffle_ps(ha, ha, 1), ha)));
    st(mn, _mm_cvtss_f32(_mm_min_ss(_mm_shuffle_ps(la, la, 1), la)));
  }

  // Extreme of a block (16-byte aligned, a multiple of 8 long) in eight lanes.
  template <class Op>
  static float findBlock32f(float const* b, int len) {
    __m128 a = _mm_load_ps(b), c = _mm_load_ps(b + 4);
    for (int i = 8; i < len; i += 8) {
      a = Op::fold(a, _mm_load_ps(b + i));
      c = Op::fold(c, _mm_load_ps(b + i + 4));
    }
    return reduceLanes<Op>(Op::fold(a, c));
  }

  // First position of the value's bit pattern (so -0 and +0 differ), searched within len only.
  static int indxBlock32f(float const* b, int len, float value) {
    const std::uint32_t bits = static_cast<std::uint32_t>(bitsOf(value));
    const __m128i v = _mm_set1_epi32(static_cast<int>(bits));
    int i = 0;
    for (; len - i >= 8; i += 8) {
      __m128i e0 = _mm_cmpeq_epi32(loadAi(b + i), v), e1 = _mm_cmpeq_epi32(loadAi(b + i + 4), v);
      int m = _mm_movemask_ps(_mm_castsi128_ps(e0)) | (_mm_movemask_ps(_mm_castsi128_ps(e1)) << 4);
      if (m != 0) return i + __builtin_ctz(static_cast<unsigned>(m));
    }
    for (; i < len; ++i)
      if (static_cast<std::uint32_t>(bitsOf(ld(b + i))) == bits) return i;
    return -1;
  }

  static constexpr int kIndexBlock = 2048;

  template <class Op>
  static void extremeIndx32f(float const* s, int n, float* value, int* index) {
    float best = ld(s);
    int bestAt = 0;
    auto strict = [&](int k) {
      float x = ld(s + k);
      if (Op::beyond(x, best)) {
        best = x;
        bestAt = k;
      }
    };
    bool const floatAligned = (addrOf(s) & 3) == 0;
    int i = 1;
    if (n <= 33) {
      // Short vectors: lane values with lane indexes over whole groups of 8 after a head.
      int head = floatAligned ? static_cast<int>(((16 - (addrOf(s + 1) & 15)) & 15) / 4) : 0;
      if (floatAligned && n - 1 >= head + 8) {
        for (; i < 1 + head; ++i) strict(i);
        int const groups = (n - i) / 8;
        __m128 laneVal = _mm_set1_ps(best);
        __m128i laneAt = _mm_set1_epi32(bestAt);
        __m128i next = _mm_add_epi32(_mm_set1_epi32(i), _mm_setr_epi32(0, 1, 2, 3));
        const __m128i four = _mm_set1_epi32(4);
        for (int g = 0; g < groups * 2; ++g, i += 4) {
          __m128 x = _mm_load_ps(s + i);
          __m128 m = Op::beyond(x, laneVal);
          laneVal = Isa::select(m, x, laneVal);
          laneAt = Isa::select(_mm_castps_si128(m), next, laneAt);
          next = _mm_add_epi32(next, four);
        }
        __m128 m4 = _mm_set1_ps(reduceLanes<Op>(laneVal));
        // Smallest index among the lanes holding the extreme; the others count as INT32_MAX.
        __m128i at = Isa::select(_mm_castps_si128(_mm_cmpeq_ps(laneVal, m4)), laneAt, _mm_set1_epi32(INT32_MAX));
        at = Isa::minEpi32(at, _mm_shuffle_epi32(at, _MM_SHUFFLE(1, 0, 3, 2)));
        at = Isa::minEpi32(at, _mm_shuffle_epi32(at, _MM_SHUFFLE(2, 3, 0, 1)));
        best = _mm_cvtss_f32(m4);
        int const k = _mm_cvtsi128_si32(at);
        if (k != INT32_MAX) bestAt = k;  // none when element 0 is NaN: index 0 stays
      }
      for (; i < n; ++i) strict(i);
    } else {
      // Long vectors: block extremes, and a bounded rescan of a block only when it raises the best.
      i = 0;
      for (; i < n && !aligned16(s + i); ++i) strict(i);
      if (i < n) {
        int const end = i + (n - i) / 8 * 8;
        while (i < end) {
          int const len = end - i > kIndexBlock ? kIndexBlock : end - i;
          float const m = findBlock32f<Op>(s + i, len);
          if (Op::beyond(m, best)) {
            int const k = indxBlock32f(s + i, len, m);
            if (k >= 0) {
              best = m;
              bestAt = i + k;
            }
          }
          i += len;
        }
        for (; i < n; ++i) strict(i);
      }
    }
    st(value, best);
    st(index, bestAt);
  }

  template <class Op, bool SrcAligned>
  static int every32fBody(float const* src, float* dst, int i, int n) {
    // Each vector is stored before the next one is loaded: loading a whole group first makes the
    // loop stall when the two arrays lie a multiple of 4 KiB apart.
    // Two vectors per trip (still each stored before the next is loaded) and one index for
    // both arrays: the loop's own instructions no longer outnumber the work.
    int const vectors = (n - i) / 4;
    float const* s = src + i;
    float* d = dst + i;
    const std::ptrdiff_t end = std::ptrdiff_t(vectors) * 4;
    std::ptrdiff_t k = 0;
    for (; k + 8 <= end; k += 8) {
      _mm_store_ps(d + k, Op::fold(load4<SrcAligned>(s + k), _mm_load_ps(d + k)));
      _mm_store_ps(d + k + 4, Op::fold(load4<SrcAligned>(s + k + 4), _mm_load_ps(d + k + 4)));
    }
    if (k < end) _mm_store_ps(d + k, Op::fold(load4<SrcAligned>(s + k), _mm_load_ps(d + k)));
    return i + vectors * 4;
  }

  // dst[i] = (src[i] > dst[i]) ? src[i] : dst[i]: equal values and NaNs keep the destination.
  template <class Op>
  static void every32f(float const* src, float* dst, int n) {
    auto one = [&](int k) { st(dst + k, Op::fold(ld(src + k), ld(dst + k))); };
    int i = 0;
    if ((addrOf(dst) & 3) == 0) {
      int const head = static_cast<int>(((16 - (addrOf(dst) & 15)) & 15) / 4);
      if (n >= head) {
        for (; i < head; ++i) one(i);
        i = aligned16(src + i) ? every32fBody<Op, true>(src, dst, i, n) : every32fBody<Op, false>(src, dst, i, n);
      }
    }
    for (; i < n; ++i) one(i);
  }

  template <class Op>
  static double reduce64f(double const* s, int n) {
    __m128d a0 = _mm_set1_pd(ld(s)), a1 = a0, a2 = a0, a3 = a0;
    int i = 0;
    for (; n - i >= 8; i += 8) {
      a0 = Op::fold(a0, _mm_loadu_pd(s + i));
      a1 = Op::fold(a1, _mm_loadu_pd(s + i + 2));
      a2 = Op::fold(a2, _mm_loadu_pd(s + i + 4));
      a3 = Op::fold(a3, _mm_loadu_pd(s + i + 6));
    }
    a0 = Op::fold(Op::fold(a0, a2), Op::fold(a1, a3));
    for (; n - i >= 2; i += 2) a0 = Op::fold(a0, _mm_loadu_pd(s + i));
    double r = _mm_cvtsd_f64(Op::fold1(a0, _mm_unpackhi_pd(a0, a0)));
    for (; i < n; ++i) r = Op::fold(r, ld(s + i));
    return r;
  }

  static void minimax64f(double const* s, int n, double* mn, double* mx) {
    __m128d hi = _mm_set1_pd(ld(s)), lo = hi;
    int i = 0;
    for (; n - i >= 2; i += 2) {
      __m128d x = _mm_loadu_pd(s + i);
      hi = _mm_max_pd(hi, x);
      lo = _mm_min_pd(lo, x);
    }
    double h = _mm_cvtsd_f64(_mm_max_sd(hi, _mm_unpackhi_pd(hi, hi)));
    double l = _mm_cvtsd_f64(_mm_min_sd(lo, _mm_unpackhi_pd(lo, lo)));
    for (; i < n; ++i) {
      double x = ld(s + i);
      h = MaxOp::fold(h, x);
      l = MinOp::fold(l, x);
    }
    st(mx, h);
    st(mn, l);
  }

  template <class Op>
  static void extremeIndx64f(double const* s, int n, double* value, int* index) {
    __m128d a0 = _mm_set1_pd(ld(s)), a1 = a0;
    int i = 0;
    for (; n - i >= 4; i += 4) {
      a0 = Op::fold(a0, _mm_loadu_pd(s + i));
      a1 = Op::fold(a1, _mm_loadu_pd(s + i + 2));
    }
    a0 = Op::fold(a0, a1);
    double r = _mm_cvtsd_f64(Op::fold1(a0, _mm_unpackhi_pd(a0, a0)));
    for (; i < n; ++i) r = Op::fold(r, ld(s + i));
    const std::uint64_t bits = bitsOf(r);
    int at = 0;
    while (at < n && bitsOf(ld(s + at)) != bits) ++at;
    st(value, r);
    st(index, at < n ? at : 0);
  }

  // Integer reductions: two vectors of lanes, folded in any order (integers have one order).
  template <class T, class VMax, class VMin>
  static void minimaxInt(const T* s, int n, T* mn, T* mx, VMax vmax, VMin vmin) {
    constexpr int kLanes = 16 / sizeof(T);
    T hi = ld(s), lo = hi;
    int i = 0;
    if (n >= 2 * kLanes) {
      __m128i h0 = loadi(s), h1 = loadi(s + kLanes), l0 = h0, l1 = h1;
      for (i = 2 * kLanes; n - i >= 2 * kLanes; i += 2 * kLanes) {
        __m128i a = loadi(s + i), b = loadi(s + i + kLanes);
        h0 = vmax(h0, a);
        h1 = vmax(h1, b);
        l0 = vmin(l0, a);
        l1 = vmin(l1, b);
      }
      alignas(16) T th[kLanes], tl[kLanes];
      _mm_store_si128(reinterpret_cast<__m128i*>(th), vmax(h0, h1));
      _mm_store_si128(reinterpret_cast<__m128i*>(tl), vmin(l0, l1));
      for (int k = 0; k < kLanes; ++k) {
        hi = th[k] > hi ? th[k] : hi;
        lo = tl[k] < lo ? tl[k] : lo;
      }
    }
    for (; i < n; ++i) {
      T x = ld(s + i);
      hi = x > hi ? x : hi;
      lo = x < lo ? x : lo;
    }
    st(mx, hi);
    st(mn, lo);
  }

  template <class Op>
  static mk16s reduce16s(mk16s const* s, int n) {
    mk16s r = ld(s);
    int i = 0;
    if (n >= 16) {
      __m128i a = loadi(s), b = loadi(s + 8);
      for (i = 16; n - i >= 16; i += 16) {
        a = Op::fold16s(a, loadi(s + i));
        b = Op::fold16s(b, loadi(s + i + 8));
      }
      a = Op::fold16s(a, b);
      a = Op::fold16s(a, _mm_shuffle_epi32(a, _MM_SHUFFLE(1, 0, 3, 2)));
      a = Op::fold16s(a, _mm_shuffle_epi32(a, _MM_SHUFFLE(2, 3, 0, 1)));
      a = Op::fold16s(a, _mm_shufflelo_epi16(a, _MM_SHUFFLE(2, 3, 0, 1)));
      r = static_cast<mk16s>(_mm_extract_epi16(a, 0));
    }
    for (; i < n; ++i) r = Op::fold(r, ld(s + i));
    return r;
  }

  // Block extreme of 16-bit values: the block is 16-byte aligned and a multiple of 16 long.
  template <class Op>
  static mk16s findBlock16s(mk16s const* b, int len) {
    __m128i a = loadAi(b), c = loadAi(b + 8);
    for (int i = 16; i < len; i += 16) {
      a = Op::fold16s(a, loadAi(b + i));
      c = Op::fold16s(c, loadAi(b + i + 8));
    }
    a = Op::fold16s(a, c);
    a = Op::fold16s(a, _mm_shuffle_epi32(a, _MM_SHUFFLE(1, 0, 3, 2)));
    a = Op::fold16s(a, _mm_shuffle_epi32(a, _MM_SHUFFLE(2, 3, 0, 1)));
    a = Op::fold16s(a, _mm_shufflelo_epi16(a, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<mk16s>(_mm_extract_epi16(a, 0));
  }

  static int indxBlock16s(mk16s const* b, int len, mk16s value) {
    const __m128i v = _mm_set1_epi16(value);
    int i = 0;
    for (; len - i >= 8; i += 8) {
      int m = _mm_movemask_epi8(_mm_cmpeq_epi16(loadAi(b + i), v));
      if (m != 0) return i + __builtin_ctz(static_cast<unsigned>(m)) / 2;
    }
    for (; i < len; ++i)
      if (ld(b + i) == value) return i;
    return -1;
  }

  template <class Op>
  static int reduceEntry(float const* src, int len, float* result) {
    if (src == nullptr || result == nullptr) return mkStsNullPtrErr;
    if (len <= 0) return mkStsSizeErr;
    st(result, reduce32f<Op>(src, len));
    return mkStsNoErr;
  }

  template <class Op>
  static int indxEntry(float const* src, int len, float* value, int* index) {
    if (index == nullptr) return reduceEntry<Op>(src, len, value);
    if (src == nullptr || value == nullptr) return mkStsNullPtrErr;
    if (len <= 0) return mkStsSizeErr;
    extremeIndx32f<Op>(src, len, value, index);
    return mkStsNoErr;
  }

  static int minMaxEntry(float const* src, int len, float* mn, float* mx) {
    if (src == nullptr || mn == nullptr || mx == nullptr) return mkStsNullPtrErr;
    if (len <= 0) return mkStsSizeErr;
    minimax32f(src, len, mn, mx);
    return mkStsNoErr;
  }

  static int maxEveryEntry(float const* src, float* srcDst, int len) {
    if (src == nullptr || srcDst == nullptr) return mkStsNullPtrErr;
    if (len <= 0) return mkStsSizeErr;
    every32f<MaxOp>(src, srcDst, len);
    return mkStsNoErr;
  }

  static __m128i max8u(__m128i a, __m128i b) { return _mm_max_epu8(a, b); }
  static __m128i min8u(__m128i a, __m128i b) { return _mm_min_epu8(a, b); }
  static __m128i max16s(__m128i a, __m128i b) { return _mm_max_epi16(a, b); }
  static __m128i min16s(__m128i a, __m128i b) { return _mm_min_epi16(a, b); }
  static __m128i max16u(__m128i a, __m128i b) { return Isa::maxEpu16(a, b); }
  static __m128i min16u(__m128i a, __m128i b) { return Isa::minEpu16(a, b); }
  static __m128i max32s(__m128i a, __m128i b) { return Isa::maxEpi32(a, b); }
  static __m128i min32s(__m128i a, __m128i b) { return Isa::minEpi32(a, b); }
};

}  // namespace mm
}  // namespace
