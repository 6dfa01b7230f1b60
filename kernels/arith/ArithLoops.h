#pragma once
// Loop shapes and element operations of the element-wise arithmetic (ArithBody.h puts them together).
// Everything here uses SSE2 only and is inlined into the kernels of each form file (which
// include this before their target pragma); the few SSSE3-only bodies carry their own target.
//
// Sections: memory helpers, loop plans, float loops, complex loops, double loops, operations,
// in-place reversal, kernels of other element types, argument checks.

#include <emmintrin.h>
#include <pmmintrin.h>
#include <xmmintrin.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "kernels/MKernelTypes.h"
#include "kernels/simd/Sse2.h"

namespace {
namespace arith {

using namespace mksimd;

// ---- memory helpers --------------------------------------------------------------------------
// Single elements and addresses through the vocabulary (ld, st, addrOf).

template <class T, class... Rest>
[[gnu::always_inline]] inline const T* First(const T* p, Rest const*...) {
  return p;
}

// ---- loop plans ------------------------------------------------------------------------------
// How a kernel treats long arrays; none of it changes a result. The thresholds are kept as
// defined even where they cost: above ntBlocks the stores go around the cache, 0.40-0.56 of a
// -O3 loop while the arrays would still fit the cache, 1.8-2.4 once they do not (and a layout
// where the destination aliases a source modulo 4 KiB flips between the two); the in-place
// forms prefetch the destination non-temporally above prefetchNtaAbove in the same way.
struct Plan {
  int shortLen = 11;               // arrays shorter than this go one element at a time
  int ntBlocks = -1;               // non-temporal stores when the blocked part has more blocks
  bool ntNeedsAlignedSrc = false;  // ... and only when the sources are 16-byte aligned too
  int prefetchNtaAbove = -1;       // prefetch the destination (NTA) above this many elements
  bool prefetchSrc = false;        // prefetch the first source 64 bytes ahead
};

// ---- float loops -----------------------------------------------------------------------------
// Single elements until the destination is 16-byte aligned, blocks of 8 with aligned stores,
// single elements for the tail; a destination off a 4-byte boundary runs unaligned blocks.
template <Plan P, class Op, class... Src>
[[gnu::always_inline]] inline void Run32f(mk32f* d, int n, Op const& op, Src const*... s) {
  int i = 0;
  if (n >= P.shortLen) {
    const std::uintptr_t a = addrOf(d);
    if ((a & 3) == 0) {
      int const head = static_cast<int>(((16 - (a & 15)) & 15) >> 2);
      for (; i < head; ++i) st(d + i, op.S(ld(s + i)...));
      int const blocks = (n - i) >> 3;
      bool nt = P.ntBlocks >= 0 && blocks > P.ntBlocks;
      if constexpr (P.ntNeedsAlignedSrc) nt = nt && ((((addrOf(s + i) & 15) == 0) && ...));
      if (nt) {
        for (int b = 0; b < blocks; ++b, i += 8) {
          _mm_stream_ps(d + i, op.V(_mm_loadu_ps(s + i)...));
          _mm_stream_ps(d + i + 4, op.V(_mm_loadu_ps(s + i + 4)...));
        }
        _mm_sfence();
      } else if (P.prefetchNtaAbove >= 0 && blocks * 8 > P.prefetchNtaAbove) {
        for (int b = 0; b < blocks; ++b, i += 8) {
          _mm_prefetch(reinterpret_cast<char const*>(d + i) + 512, _MM_HINT_NTA);
          _mm_store_ps(d + i, op.V(_mm_loadu_ps(s + i)...));
          _mm_store_ps(d + i + 4, op.V(_mm_loadu_ps(s + i + 4)...));
        }
      } else {
        for (int b = 0; b < blocks; ++b, i += 8) {
          if constexpr (P.prefetchSrc) {
            _mm_prefetch(reinterpret_cast<char const*>(First(s...) + i) + 64, _MM_HINT_T0);
          }
          _mm_store_ps(d + i, op.V(_mm_loadu_ps(s + i)...));
          _mm_store_ps(d + i + 4, op.V(_mm_loadu_ps(s + i + 4)...));
        }
      }
    } else {
      for (; i + 8 <= n; i += 8) {
        _mm_storeu_ps(d + i, op.V(_mm_loadu_ps(s + i)...));
        _mm_storeu_ps(d + i + 4, op.V(_mm_loadu_ps(s + i + 4)...));
      }
    }
  }
  for (; i < n; ++i) st(d + i, op.S(ld(s + i)...));
}

// Abs and Sqr shape: no short path; head to a 16-byte boundary, blocks of BlockVecs vectors,
// then one vector at a time, then single elements.
template <int BlockVecs, class Op>
[[gnu::always_inline]] inline void RunUnary32f(mk32f const* s, mk32f* d, int n, Op const& op) {
  int i = 0;
  const std::uintptr_t a = addrOf(d);
  if ((a & 3) == 0) {
    int const head = static_cast<int>(((16 - (a & 15)) & 15) >> 2);
    for (; i < head && i < n; ++i) st(d + i, op.S(ld(s + i)));
    // The block is spelled out (not an inner loop), so the compiler emits one flat loop.
    auto const block = [&]<int... V>(std::integer_sequence<int, V...>) {
      (_mm_store_ps(d + i + 4 * V, op.V(_mm_loadu_ps(s + i + 4 * V))), ...);
    };
    for (; i + 4 * BlockVecs <= n; i += 4 * BlockVecs) block(std::make_integer_sequence<int, BlockVecs>{});
    for (; i + 4 <= n; i += 4) _mm_store_ps(d + i, op.V(_mm_loadu_ps(s + i)));
  } else {
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(d + i, op.V(_mm_loadu_ps(s + i)));
  }
  for (; i < n; ++i) st(d + i, op.S(ld(s + i)));
}

// ---- complex loops ---------------------------------------------------------------------------
// Fewer than 5 elements one at a time; one element first when the destination is on an 8-byte
// but not a 16-byte boundary; blocks of 4 complex elements (two vectors).
template <class Op, class... Src>
[[gnu::always_inline]] inline void Run32fc(mk32fc* d, int n, Op const& op, Src const*... s) {
  int i = 0;
  auto const vec = [](mk32fc const* p) { return _mm_loadu_ps(reinterpret_cast<const float*>(p)); };
  if (n >= 5) {
    const std::uintptr_t a = addrOf(d);
    if ((a & 7) == 0) {
      if ((a & 15) != 0) {
        st(d, op.S(ld(s)...));
        i = 1;
      }
      for (; i + 4 <= n; i += 4) {
        _mm_store_ps(reinterpret_cast<float*>(d + i), op.V(vec(s + i)...));
        _mm_store_ps(reinterpret_cast<float*>(d + i + 2), op.V(vec(s + i + 2)...));
      }
    } else {
      for (; i + 4 <= n; i += 4) {
        _mm_storeu_ps(reinterpret_cast<float*>(d + i), op.V(vec(s + i)...));
        _mm_storeu_ps(reinterpret_cast<float*>(d + i + 2), op.V(vec(s + i + 2)...));
      }
    }
  }
  for (; i < n; ++i) st(d + i, op.S(ld(s + i)...));
}

// ---- double loops ----------------------------------------------------------------------------
// In-place double shape of MulC_64f_I: fewer than 5 one at a time, one element to reach a
// 16-byte boundary, blocks of 4 doubles.
template <class Op>
[[gnu::always_inline]] inline void RunI64f(mk64f* d, int n, Op const& op, int prefetchNtaAbove) {
  int i = 0;
  if (n >= 5) {
    const std::uintptr_t a = addrOf(d);
    if ((a & 7) == 0) {
      if ((a & 15) != 0) {
        st(d, op.S(ld(d)));
        i = 1;
      }
      int const blocks = (n - i) >> 2;
      // The prefetch decision is made once, outside the loop: two loops, no test per block.
      if (prefetchNtaAbove >= 0 && blocks * 4 > prefetchNtaAbove) {
        for (int b = 0; b < blocks; ++b, i += 4) {
          _mm_prefetch(reinterpret_cast<char const*>(d + i) + 512, _MM_HINT_NTA);
          _mm_store_pd(d + i, op.V(_mm_load_pd(d + i)));
          _mm_store_pd(d + i + 2, op.V(_mm_load_pd(d + i + 2)));
        }
      } else {
        for (int b = 0; b < blocks; ++b, i += 4) {
          _mm_store_pd(d + i, op.V(_mm_load_pd(d + i)));
          _mm_store_pd(d + i + 2, op.V(_mm_load_pd(d + i + 2)));
        }
      }
    } else {
      for (; i + 4 <= n; i += 4) {
        _mm_storeu_pd(d + i, op.V(_mm_loadu_pd(d + i)));
        _mm_storeu_pd(d + i + 2, op.V(_mm_loadu_pd(d + i + 2)));
      }
    }
  }
  for (; i < n; ++i) st(d + i, op.S(ld(d + i)));
}

// Generic 16-byte loop for the kernels of other element types: unaligned vectors, then singles.
template <class T, class Op>
[[gnu::always_inline]] inline void RunBytes(const T* s, T* d, int n, Op const& op) {
  constexpr int kPerVec = static_cast<int>(16 / sizeof(T));
  int i = 0;
  for (; i + kPerVec <= n; i += kPerVec) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<__m128i const*>(s + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), op.V(v));
  }
  for (; i < n; ++i) st(d + i, op.S(ld(s + i)));
}

// ---- operations ------------------------------------------------------------------------------
// V works on four lanes, S on one element; both are the same IEEE operation.

struct AddOp {
  __m128 V(__m128 a, __m128 b) const { return _mm_add_ps(a, b); }
  mk32f S(mk32f a, mk32f b) const { return a + b; }
};
struct SubOp {  // a - b
  __m128 V(__m128 a, __m128 b) const { return _mm_sub_ps(a, b); }
  mk32f S(mk32f a, mk32f b) const { return a - b; }
};
struct MulOp {
  __m128 V(__m128 a, __m128 b) const { return _mm_mul_ps(a, b); }
  mk32f S(mk32f a, mk32f b) const { return a * b; }
};
struct AddCOp {
  __m128 v;
  mk32f c;
  explicit AddCOp(mk32f value) : v(_mm_set1_ps(value)), c(value) {}
  __m128 V(__m128 a) const { return _mm_add_ps(a, v); }
  mk32f S(mk32f a) const { return a + c; }
};
struct MulCOp {
  __m128 v;
  mk32f c;
  explicit MulCOp(mk32f value) : v(_mm_set1_ps(value)), c(value) {}
  __m128 V(__m128 a) const { return _mm_mul_ps(a, v); }
  mk32f S(mk32f a) const { return a * c; }
};
struct MulC64Op {
  __m128d v;
  mk64f c;
  explicit MulC64Op(mk64f value) : v(_mm_set1_pd(value)), c(value) {}
  __m128d V(__m128d a) const { return _mm_mul_pd(a, v); }
  mk64f S(mk64f a) const { return a * c; }
};
struct AddProductOp {  // (a * b) + d
  __m128 V(__m128 a, __m128 b, __m128 d) const { return _mm_add_ps(_mm_mul_ps(a, b), d); }
  mk32f S(mk32f a, mk32f b, mk32f d) const { return (a * b) + d; }
};
struct SqrOp {
  __m128 V(__m128 a) const { return _mm_mul_ps(a, a); }
  mk32f S(mk32f a) const { return a * a; }
};
struct AbsOp {
  __m128 V(__m128 a) const { return _mm_and_ps(a, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))); }
  mk32f S(mk32f a) const {
    mk32u bits;
    std::memcpy(&bits, &a, 4);
    bits &= 0x7FFFFFFFu;
    std::memcpy(&a, &bits, 4);
    return a;
  }
};

// Complex products of the SSE2 build: both products of the real part of a first, so
//   re = (ar*br) + -(ai*bi),  im = (ar*bi) + (ai*br);  with d: re = ((ar*br) + dr) + -(ai*bi),
//   im = ((ar*bi) + di) + (ai*br).
struct W7ComplexParts {
  __m128 first, second;  // (ar*br, ar*bi, ...) and (-(ai*bi), ai*br, ...)
  W7ComplexParts(__m128 a, __m128 b) {
    const __m128 re = _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128 im = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 1, 1));
    const __m128 bSwap = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1));
    const __m128 negEven = _mm_castsi128_ps(_mm_set_epi32(0, INT32_MIN, 0, INT32_MIN));
    first = _mm_mul_ps(re, b);
    second = _mm_xor_ps(_mm_mul_ps(im, bSwap), negEven);
  }
};
struct W7MulComplexOp {
  __m128 V(__m128 a, __m128 b) const {
    const W7ComplexParts p(a, b);
    return _mm_add_ps(p.first, p.second);
  }
  mk32fc S(mk32fc a, mk32fc b) const { return {(a.re * b.re) + -(a.im * b.im), (a.re * b.im) + (a.im * b.re)}; }
};
struct W7AddProductComplexOp {
  __m128 V(__m128 a, __m128 b, __m128 d) const {
    const W7ComplexParts p(a, b);
    return _mm_add_ps(_mm_add_ps(p.first, d), p.second);
  }
  mk32fc S(mk32fc a, mk32fc b, mk32fc d) const {
    return {((a.re * b.re) + d.re) + -(a.im * b.im), ((a.re * b.im) + d.im) + (a.im * b.re)};
  }
  // Complex doubles in the same order.
  mk64fc S(mk64fc a, mk64fc b, mk64fc d) const {
    return {((a.re * b.re) + d.re) + -(a.im * b.im), ((a.re * b.im) + d.im) + (a.im * b.re)};
  }
};

// Complex products of the SSSE3 build, with the alternating subtract-add of SSE3:
//   re = (ar*br) - (ai*bi), im = (ai*br) + (ar*bi); with d: re = ((ar*br) + dr) - (ai*bi),
//   im = ((ai*br) + di) + (ar*bi).
struct V8ComplexParts {
  __m128 first, second;  // (ar*br, ai*br, ...) and (ai*bi, ar*bi, ...)
  [[gnu::target("sse3")]] V8ComplexParts(__m128 a, __m128 b) {
    first = _mm_mul_ps(a, _mm_moveldup_ps(b));
    second = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)), _mm_movehdup_ps(b));
  }
};
struct V8MulComplexOp {
  [[gnu::target("sse3")]] __m128 V(__m128 a, __m128 b) const {
    const V8ComplexParts p(a, b);
    return _mm_addsub_ps(p.first, p.second);
  }
  mk32fc S(mk32fc a, mk32fc b) const { return {(a.re * b.re) - (a.im * b.im), (a.im * b.re) + (a.re * b.im)}; }
};
struct V8AddProductComplexOp {
  [[gnu::target("sse3")]] __m128 V(__m128 a, __m128 b, __m128 d) const {
    const V8ComplexParts p(a, b);
    return _mm_addsub_ps(_mm_add_ps(p.first, d), p.second);
  }
  mk32fc S(mk32fc a, mk32fc b, mk32fc d) const {
    return {((a.re * b.re) + d.re) - (a.im * b.im), ((a.im * b.re) + d.im) + (a.re * b.im)};
  }
  // Complex doubles in the same order.
  mk64fc S(mk64fc a, mk64fc b, mk64fc d) const {
    return {((a.re * b.re) + d.re) - (a.im * b.im), ((a.im * b.re) + d.im) + (a.re * b.im)};
  }
};

// ---- in-place reversal -----------------------------------------------------------------------
// Four elements from each end per step, reversed inside the vector and stored at the opposite
// end; the middle (fewer than 8 left) one exchange at a time. Moves bit patterns only.
[[gnu::always_inline]] inline void Flip32f(mk32f* p, int n) {
  int i = 0;
  int j = n - 1;
  if (n / 2 >= 8 && (addrOf(p) & 3) == 0) {
    for (; j - i + 1 >= 8; i += 4, j -= 4) {
      const __m128i lo = _mm_loadu_si128(reinterpret_cast<__m128i const*>(p + i));
      const __m128i hi = _mm_loadu_si128(reinterpret_cast<__m128i const*>(p + j - 3));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_shuffle_epi32(hi, _MM_SHUFFLE(0, 1, 2, 3)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + j - 3), _mm_shuffle_epi32(lo, _MM_SHUFFLE(0, 1, 2, 3)));
    }
  }
  for (; i < j; ++i, --j) {
    mk32u a, b;
    std::memcpy(&a, p + i, 4);
    std::memcpy(&b, p + j, 4);
    std::memcpy(p + i, &b, 4);
    std::memcpy(p + j, &a, 4);
  }
}

// In-place reversal of any element type: 16 bytes from each end per step, reversed inside the
// vector by the form's byte shuffle, the middle one exchange at a time. Moves bit patterns only.
template <class Isa, class T>
[[gnu::always_inline]] inline void FlipElements(T* p, int n) {
  static_assert(sizeof(T) == 1 || sizeof(T) == 2);
  constexpr int kPerVec = int(16 / sizeof(T));
  const __m128i order = sizeof(T) == 1 ? _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
                                       : _mm_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
  int i = 0, j = n - 1;
  for (; j - i + 1 >= 2 * kPerVec; i += kPerVec, j -= kPerVec) {
    const __m128i lo = loadi(p + i), hi = loadi(p + j - kPerVec + 1);
    storei(p + i, Isa::shuffleBytes(hi, order));
    storei(p + j - kPerVec + 1, Isa::shuffleBytes(lo, order));
  }
  for (; i < j; ++i, --j) {
    const T a = ld(p + i), b = ld(p + j);
    st(p + i, b);
    st(p + j, a);
  }
}

// Complex doubles one element at a time (each result depends only on its own operands).
template <class Op>
[[gnu::always_inline]] inline void RunComplex64(mk64fc const* a, mk64fc const* b, mk64fc* d, int n, Op const& op) {
  for (int i = 0; i < n; ++i) st(d + i, op.S(ld(a + i), ld(b + i), ld(d + i)));
}

// ---- kernels of other element types ----------------------------------------------------------

// v x 2^-sf rounded to nearest with ties to even, saturated to [lo, hi]; |v| < 2^32.
inline mk64s ScaleRoundSat(mk64s v, int sf, mk64s lo, mk64s hi) {
  if (sf > 0) {
    if (sf >= 40) return 0;
    const mk64s q = v >> sf;  // floor
    const mk64s r = v - q * (mk64s{1} << sf);
    const mk64s half = mk64s{1} << (sf - 1);
    v = (r > half || (r == half && (q & 1) != 0)) ? q + 1 : q;
  } else if (sf < 0) {
    if (v == 0) return 0;
    if (-sf >= 32) return v > 0 ? hi : lo;
    v *= mk64s{1} << -sf;
  }
  return v < lo ? lo : (v > hi ? hi : v);
}

struct Abs64Op {
  __m128i V(__m128i a) const { return _mm_and_si128(a, _mm_set1_epi64x(INT64_MAX)); }
  mk64f S(mk64f a) const {
    mk64s bits;
    std::memcpy(&bits, &a, 8);
    bits &= INT64_MAX;
    std::memcpy(&a, &bits, 8);
    return a;
  }
};
struct Abs16sOp {  // saturating: 0 - (-32768) saturates to 32767
  __m128i V(__m128i a) const { return _mm_max_epi16(a, _mm_subs_epi16(_mm_setzero_si128(), a)); }
  mk16s S(mk16s a) const { return a == INT16_MIN ? INT16_MAX : static_cast<mk16s>(a < 0 ? -a : a); }
};
struct Abs32sOp {
  __m128i V(__m128i a) const {
    const __m128i m = _mm_srai_epi32(a, 31);
    const __m128i r = _mm_sub_epi32(_mm_xor_si128(a, m), m);
    return _mm_xor_si128(r, _mm_srai_epi32(r, 31));  // the one value left negative is INT32_MIN
  }
  mk32s S(mk32s a) const { return a == INT32_MIN ? INT32_MAX : (a < 0 ? -a : a); }
};
struct Sqr64Op {
  __m128i V(__m128i a) const {
    const __m128d x = _mm_castsi128_pd(a);
    return _mm_castpd_si128(_mm_mul_pd(x, x));
  }
  mk64f S(mk64f a) const { return a * a; }
};
struct Sqr32fcOp {
  __m128i V(__m128i a) const {
    const __m128 x = _mm_castsi128_ps(a);
    const __m128 sq = _mm_mul_ps(x, x);  // (re*re, im*im)
    const __m128 re = _mm_sub_ps(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m128 ri = _mm_mul_ps(_mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 2, 0, 0)), x);  // (., re*im)
    const __m128 im = _mm_add_ps(ri, ri);
    const __m128 evenMask = _mm_castsi128_ps(_mm_set_epi32(0, -1, 0, -1));
    return _mm_castps_si128(_mm_or_ps(_mm_and_ps(evenMask, re), _mm_andnot_ps(evenMask, im)));
  }
  mk32fc S(mk32fc a) const { return {(a.re * a.re) - (a.im * a.im), (a.re * a.im) + (a.re * a.im)}; }
};
struct Sqr64fcOp {
  __m128i V(__m128i a) const {
    const __m128d x = _mm_castsi128_pd(a);
    const __m128d sq = _mm_mul_pd(x, x);
    const __m128d re = _mm_sub_sd(sq, _mm_unpackhi_pd(sq, sq));
    const __m128d ri = _mm_mul_pd(_mm_unpacklo_pd(x, x), x);  // (., re*im)
    return _mm_castpd_si128(_mm_move_sd(_mm_add_pd(ri, ri), re));
  }
  mk64fc S(mk64fc a) const { return {(a.re * a.re) - (a.im * a.im), (a.re * a.im) + (a.re * a.im)}; }
};
struct Sqr16sOp {
  int sf;
  __m128i V(__m128i a) const {
    const __m128i lo = _mm_mullo_epi16(a, a);
    const __m128i hi = _mm_mulhi_epi16(a, a);
    return _mm_packs_epi32(Scale(_mm_unpacklo_epi16(lo, hi)), Scale(_mm_unpackhi_epi16(lo, hi)));
  }
  // Squares are 0 .. 2^30; the signed pack saturates to 32767.
  __m128i Scale(__m128i sq) const {
    if (sf >= 32) return _mm_setzero_si128();
    if (sf > 0) {
      const __m128i count = _mm_cvtsi32_si128(sf);
      const __m128i odd = _mm_and_si128(_mm_srl_epi32(sq, count), _mm_set1_epi32(1));
      const __m128i bias = _mm_add_epi32(_mm_set1_epi32((1 << (sf - 1)) - 1), odd);
      return _mm_srl_epi32(_mm_add_epi32(sq, bias), count);
    }
    if (sf == 0) return sq;
    int const sh = -sf;
    const __m128i limit = _mm_set1_epi32(sh >= 15 ? 0 : (32767 >> sh));
    const __m128i over = _mm_cmpgt_epi32(sq, limit);
    const __m128i shifted = _mm_sll_epi32(sq, _mm_cvtsi32_si128(sh));
    return _mm_or_si128(_mm_and_si128(over, _mm_set1_epi32(32767)), _mm_andnot_si128(over, shifted));
  }
  mk16s S(mk16s a) const { return static_cast<mk16s>(ScaleRoundSat(mk64s{a} * a, sf, 0, INT16_MAX)); }
};

inline void Sqr8u(mk8u const* s, mk8u* d, int n, int sf) {
  for (int i = 0; i < n; ++i) d[i] = static_cast<mk8u>(ScaleRoundSat(mk64s{s[i]} * s[i], sf, 0, 255));
}
inline void Sqr16u(mk16u const* s, mk16u* d, int n, int sf) {
  for (int i = 0; i < n; ++i) {
    const mk16u x = ld(s + i);
    st(d + i, static_cast<mk16u>(ScaleRoundSat(mk64s{x} * x, sf, 0, 65535)));
  }
}
inline void Sqr16sc(mk16sc const* s, mk16sc* d, int n, int sf) {
  for (int i = 0; i < n; ++i) {
    const mk16sc x = ld(s + i);
    const mk64s re = mk64s{x.re} * x.re - mk64s{x.im} * x.im;
    const mk64s im = 2 * mk64s{x.re} * x.im;
    st(d + i, mk16sc{static_cast<mk16s>(ScaleRoundSat(re, sf, INT16_MIN, INT16_MAX)),
                     static_cast<mk16s>(ScaleRoundSat(im, sf, INT16_MIN, INT16_MAX))});
  }
}

// ---- argument checks -------------------------------------------------------------------------
// Pointers in argument order first (-8), then the length (-6).
template <class... Ptr>
[[gnu::always_inline]] inline int Check(int n, Ptr const*... p) {
  if ((!p || ...)) return mkStsNullPtrErr;
  if (n <= 0) return mkStsSizeErr;
  return mkStsNoErr;
}

// Ordered comparisons: -0.0 counts as zero, a NaN as neither.
[[gnu::always_inline]] inline bool IsZero(mk64f v) { return v == 0.0; }
[[gnu::always_inline]] inline bool IsOne(mk64f v) { return v == 1.0; }

}  // namespace arith
}  // namespace
