#pragma once
// Dot products: the lane plans of the float dot product, the complex kernels, and `Body<Form>`,
// whose form type names its float plan (`plan`). Included by the form files before their target
// pragma; the SSSE3 plan carries its own target. Accumulators A, B, C, D hold four lanes each;
// every product is rounded to single before it is added, and every lane starts at +0.0.

#include <emmintrin.h>
#include <tmmintrin.h>

#include <cstdint>
#include <cstring>

#include "kernels/MKernelTypes.h"
#include "kernels/simd/Sse2.h"

namespace {
namespace dot {

using namespace mksimd;

struct Lanes {
  __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps(), c = _mm_setzero_ps(), d = _mm_setzero_ps();

  [[gnu::always_inline]] void AddToA0(mk32f p) { a = _mm_add_ss(a, _mm_set_ss(p)); }
  // Pairs into A0 and A1, a last single into A0. Adding +0.0 leaves the other lanes as they
  // are: a lane that starts at +0.0 never becomes -0.0.
  [[gnu::always_inline]] void PairTail(mk32f const* s1, mk32f const* s2, int i, int n) {
    for (; i + 2 <= n; i += 2) {
      a = _mm_add_ps(a, _mm_setr_ps(ld(s1 + i) * ld(s2 + i), ld(s1 + i + 1) * ld(s2 + i + 1), 0.0f, 0.0f));
    }
    if (i < n) AddToA0(ld(s1 + i) * ld(s2 + i));
  }
  // Blocks of 16 with both current positions 16-byte aligned, while 16 or more remain.
  [[gnu::always_inline]] int Blocks16(mk32f const* s1, mk32f const* s2, int i, int n) {
    for (; n - i >= 16; i += 16) {
      a = _mm_add_ps(a, _mm_mul_ps(_mm_load_ps(s1 + i), _mm_load_ps(s2 + i)));
      b = _mm_add_ps(b, _mm_mul_ps(_mm_load_ps(s1 + i + 4), _mm_load_ps(s2 + i + 4)));
      c = _mm_add_ps(c, _mm_mul_ps(_mm_load_ps(s1 + i + 8), _mm_load_ps(s2 + i + 8)));
      d = _mm_add_ps(d, _mm_mul_ps(_mm_load_ps(s1 + i + 12), _mm_load_ps(s2 + i + 12)));
    }
    return i;
  }
  // T = (A + B) + (C + D) lane by lane; result (T1 + T3) + (T0 + T2).
  [[gnu::always_inline]] mk32f Reduce() const {
    const __m128 t = _mm_add_ps(_mm_add_ps(a, b), _mm_add_ps(c, d));
    const __m128 f = _mm_add_ps(t, _mm_movehl_ps(t, t));  // (T0 + T2, T1 + T3, ...)
    return _mm_cvtss_f32(_mm_add_ss(_mm_shuffle_ps(f, f, _MM_SHUFFLE(1, 1, 1, 1)), f));
  }
};

// Up to 15 elements: even and odd sums, the last odd element into the odd sum; O + E.
[[gnu::always_inline]] inline mk32f Short(mk32f const* s1, mk32f const* s2, int n) {
  mk32f e = 0.0f, o = 0.0f;
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    e += ld(s1 + i) * ld(s2 + i);
    o += ld(s1 + i + 1) * ld(s2 + i + 1);
  }
  if (i < n) o += ld(s1 + i) * ld(s2 + i);
  return o + e;
}

// ---- SSE2 plan -------------------------------------------------------------------------------
// Not both aligned: Q is src2 (src1 when only src2 is off a 4-byte boundary). Single products go
// to A0 until Q is 16-byte aligned; then blocks of 16 when P is aligned too, blocks of 8 into
// A, B when P sits 4 or 12 past a boundary, blocks of 12 into A, B, C otherwise.
[[gnu::always_inline]] inline void W7Plan(mk32f const* s1, mk32f const* s2, int n, mk32f* out) {
  if (n <= 15) {
    const mk32f r = Short(s1, s2, n);
    std::memcpy(out, &r, 4);
    return;
  }
  Lanes L;
  int i = 0;
  if (aligned16(s1) && aligned16(s2)) {
    i = L.Blocks16(s1, s2, 0, n);
  } else {
    bool const swap = (addrOf(s2) & 3) != 0 && (addrOf(s1) & 3) == 0;
    mk32f const* q = swap ? s1 : s2;
    mk32f const* p = swap ? s2 : s1;
    for (; i < n && !aligned16(q + i); ++i) L.AddToA0(ld(s1 + i) * ld(s2 + i));
    unsigned const pm = addrOf(p + i) & 15;
    if (i == n) {
    } else if (pm == 0) {
      i = L.Blocks16(s1, s2, i, n);
    } else if (pm == 4 || pm == 12) {
      for (; n - i >= 8; i += 8) {
        L.a = _mm_add_ps(L.a, _mm_mul_ps(_mm_loadu_ps(p + i), _mm_load_ps(q + i)));
        L.b = _mm_add_ps(L.b, _mm_mul_ps(_mm_loadu_ps(p + i + 4), _mm_load_ps(q + i + 4)));
      }
    } else {
      for (; n - i >= 12; i += 12) {
        L.a = _mm_add_ps(L.a, _mm_mul_ps(_mm_loadu_ps(p + i), _mm_load_ps(q + i)));
        L.b = _mm_add_ps(L.b, _mm_mul_ps(_mm_loadu_ps(p + i + 4), _mm_load_ps(q + i + 4)));
        L.c = _mm_add_ps(L.c, _mm_mul_ps(_mm_loadu_ps(p + i + 8), _mm_load_ps(q + i + 8)));
      }
    }
  }
  L.PairTail(s1, s2, i, n);
  const mk32f r = L.Reduce();
  std::memcpy(out, &r, 4);
}

// ---- SSSE3 plan ------------------------------------------------------------------------------

// Blocks of 12 while 16 or more remain: `al` on a 16-byte boundary, `mis` Off bytes past one.
// The misaligned source is read with aligned loads and rebuilt by byte-wise align-right; the
// last load reaches at most three elements past the block, inside the 16 that remain.
template <int Off>
[[gnu::target("ssse3"), gnu::always_inline]] inline int V8Blocks12(Lanes& L, mk32f const* al, mk32f const* mis, int i,
                                                                   int n) {
  __m128i const* base = reinterpret_cast<__m128i const*>(mis + i - Off / 4);
  __m128i v0 = _mm_load_si128(base);
  for (; n - i >= 16; i += 12, base += 3) {
    const __m128i v1 = _mm_load_si128(base + 1), v2 = _mm_load_si128(base + 2), v3 = _mm_load_si128(base + 3);
    const __m128 g0 = _mm_castsi128_ps(_mm_alignr_epi8(v1, v0, Off));
    const __m128 g1 = _mm_castsi128_ps(_mm_alignr_epi8(v2, v1, Off));
    const __m128 g2 = _mm_castsi128_ps(_mm_alignr_epi8(v3, v2, Off));
    L.a = _mm_add_ps(L.a, _mm_mul_ps(_mm_load_ps(al + i), g0));
    L.b = _mm_add_ps(L.b, _mm_mul_ps(_mm_load_ps(al + i + 4), g1));
    L.c = _mm_add_ps(L.c, _mm_mul_ps(_mm_load_ps(al + i + 8), g2));
    v0 = v3;
  }
  return i;
}

[[gnu::target("ssse3"), gnu::always_inline]] inline void V8Plan(mk32f const* s1, mk32f const* s2, int n, mk32f* out) {
  if (n <= 15) {
    const mk32f r = Short(s1, s2, n);
    std::memcpy(out, &r, 4);
    return;
  }
  Lanes L;
  int i = 0;
  if (((addrOf(s1) | addrOf(s2)) & 3) != 0) {
    // pairs only
  } else if (aligned16(s1) && aligned16(s2)) {
    i = L.Blocks16(s1, s2, 0, n);
  } else {
    bool both = false;
    if (!aligned16(s1) && !aligned16(s2)) {
      for (; !aligned16(s2 + i); ++i) L.AddToA0(ld(s1 + i) * ld(s2 + i));
      if (aligned16(s1 + i)) {
        i = L.Blocks16(s1, s2, i, n);
        both = true;
      }
    }
    if (!both) {
      L.a = _mm_add_ps(L.a, _mm_mul_ps(_mm_loadu_ps(s1 + i), _mm_loadu_ps(s2 + i)));
      i += 4;
      bool const firstAligned = aligned16(s1 + i);
      mk32f const* al = firstAligned ? s1 : s2;
      mk32f const* mis = firstAligned ? s2 : s1;
      switch (addrOf(mis + i) & 15) {
        case 4:
          i = V8Blocks12<4>(L, al, mis, i, n);
          break;
        case 8:
          i = V8Blocks12<8>(L, al, mis, i, n);
          break;
        default:
          i = V8Blocks12<12>(L, al, mis, i, n);
          break;
      }
    }
  }
  L.PairTail(s1, s2, i, n);
  const mk32f r = L.Reduce();
  std::memcpy(out, &r, 4);
}

// Pointers first (src1, src2, out: -8), then the length (-6).
[[gnu::always_inline]] inline int Check(mk32f const* s1, mk32f const* s2, int n, mk32f const* out) {
  if (s1 == nullptr || s2 == nullptr || out == nullptr) return mkStsNullPtrErr;
  return n <= 0 ? mkStsSizeErr : mkStsNoErr;
}

// ---- complex kernels -------------------------------------------------------------------------
// Each sum of products (per part) is accumulated in the order of the float plan for two 16-byte
// aligned arrays, whatever the placement: up to 15 elements the even and odd sums (S1 + S0);
// otherwise blocks of 16 with element 16k + 4j + l in lane l of accumulator j, pairs of the tail
// in lanes 0 and 1 of the first, a last single in lane 0, and the reduction
// (E1 + E3) + (E0 + E2) with E_l = (A_l + B_l) + (C_l + D_l). A sum thus equals the float dot
// product of the two part sequences placed on 16-byte boundaries, bit for bit.
//
// Eight vectors hold two lanes of each of two sums: vector m covers elements 2m and 2m+1 of a
// block, as (first sum, second sum) for each.
struct PairLanes {
  __m128 v[8] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(),
                 _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};

  // (first, second) of both sums: lanes 0 and 1 of the result.
  [[gnu::always_inline]] __m128 Reduce() const {
    const __m128 lo = _mm_add_ps(_mm_add_ps(v[0], v[2]), _mm_add_ps(v[4], v[6]));  // E0, E1
    const __m128 hi = _mm_add_ps(_mm_add_ps(v[1], v[3]), _mm_add_ps(v[5], v[7]));  // E2, E3
    const __m128 f = _mm_add_ps(lo, hi);                                           // F0, F1
    return _mm_add_ps(_mm_movehl_ps(f, f), f);                                     // F1 + F0
  }
};

// Products of element i as four lanes (p0(i), p1(i), p0(i+1), p1(i+1)) for the two sums a
// kernel keeps; Tail adds the pairs and a last single of the elements from i on.
template <class Products>
[[gnu::always_inline]] inline void PairPlan(PairLanes& L, Products const& prod, int n) {
  int i = 0;
  for (; n - i >= 16; i += 16)
    for (int m = 0; m < 8; ++m) L.v[m] = _mm_add_ps(L.v[m], prod.Two(i + 2 * m));
  for (; i + 2 <= n; i += 2) L.v[0] = _mm_add_ps(L.v[0], prod.Two(i));
  if (i < n) L.v[0] = _mm_add_ps(L.v[0], prod.One(i));
}

// Up to 15 elements: the even and odd sums of both kinds of product; lanes 0 and 1: S1 + S0.
template <class Products>
[[gnu::always_inline]] inline __m128 PairShort(Products const& prod, int n) {
  __m128 e = _mm_setzero_ps(), o = _mm_setzero_ps();
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m128 two = prod.Two(i);
    e = _mm_add_ps(e, two);
    o = _mm_add_ps(o, _mm_movehl_ps(two, two));
  }
  if (i < n) o = _mm_add_ps(o, prod.One(i));
  return _mm_add_ps(o, e);
}

template <class Products>
[[gnu::always_inline]] inline __m128 PairSums(Products const& prod, int n) {
  if (n <= 15) return PairShort(prod, n);
  PairLanes L;
  PairPlan(L, prod, n);
  return L.Reduce();
}

// Real times complex: (r x re, r x im).
struct RealByComplex {
  mk32f const* r;
  mk32f const* c;  // interleaved parts
  [[gnu::always_inline]] __m128 Two(int i) const {
    const mk32f a = ld(r + i), b = ld(r + i + 1);
    return _mm_mul_ps(_mm_setr_ps(a, a, b, b), _mm_loadu_ps(c + 2 * i));
  }
  [[gnu::always_inline]] __m128 One(int i) const {
    const mk32f a = ld(r + i);
    return _mm_setr_ps(a * ld(c + 2 * i), a * ld(c + 2 * i + 1), 0.0f, 0.0f);
  }
};

// Complex times complex, the straight products (re1 x re2, im1 x im2) or the crossed ones
// (re1 x im2, im1 x re2).
template <bool Crossed>
struct ComplexByComplex {
  mk32f const* a;
  mk32f const* b;
  [[gnu::always_inline]] __m128 Two(int i) const {
    __m128 y = _mm_loadu_ps(b + 2 * i);
    if constexpr (Crossed) y = _mm_shuffle_ps(y, y, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_mul_ps(_mm_loadu_ps(a + 2 * i), y);
  }
  [[gnu::always_inline]] __m128 One(int i) const {
    const mk32f re1 = ld(a + 2 * i), im1 = ld(a + 2 * i + 1), re2 = ld(b + 2 * i), im2 = ld(b + 2 * i + 1);
    return Crossed ? _mm_setr_ps(re1 * im2, im1 * re2, 0.0f, 0.0f) : _mm_setr_ps(re1 * re2, im1 * im2, 0.0f, 0.0f);
  }
};

// sum of real[i] x complex[i], both parts scaled by the real value.
[[gnu::always_inline]] inline void DotProd32f32fc(mk32f const* r, mk32fc const* c, int n, mk32fc* out) {
  const __m128 s = PairSums(RealByComplex{r, reinterpret_cast<mk32f const*>(c)}, n);
  alignas(16) mk32f lanes[4];
  _mm_store_ps(lanes, s);
  st(out, mk32fc{lanes[0], lanes[1]});
}

// sum of a[i] x b[i] without conjugation: (sum re1 re2 - sum im1 im2, sum re1 im2 + sum im1 re2).
[[gnu::always_inline]] inline void DotProd32fc(mk32fc const* a, mk32fc const* b, int n, mk32fc* out) {
  mk32f const* fa = reinterpret_cast<mk32f const*>(a);
  mk32f const* fb = reinterpret_cast<mk32f const*>(b);
  alignas(16) mk32f straight[4], crossed[4];
  _mm_store_ps(straight, PairSums(ComplexByComplex<false>{fa, fb}, n));
  _mm_store_ps(crossed, PairSums(ComplexByComplex<true>{fa, fb}, n));
  st(out, mk32fc{straight[0] - straight[1], crossed[0] + crossed[1]});
}

// ---- the body --------------------------------------------------------------------------------
template <class Form>
struct Body {
  static void DotProd_32f(mk32f const* s1, mk32f const* s2, int n, mk32f* out) { Form::plan(s1, s2, n, out); }
  static int mksDotProd_32f(mk32f const* s1, mk32f const* s2, int n, mk32f* out) {
    if (int const st = Check(s1, s2, n, out)) return st;
    DotProd_32f(s1, s2, n, out);
    return mkStsNoErr;
  }
  static void DotProd_32f32fc(mk32f const* r, mk32fc const* c, int n, mk32fc* out) { DotProd32f32fc(r, c, n, out); }
  static void DotProd_32fc(mk32fc const* a, mk32fc const* b, int n, mk32fc* out) { DotProd32fc(a, b, n, out); }
};

}  // namespace dot
}  // namespace
