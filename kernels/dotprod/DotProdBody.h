#pragma once
// Lane plans of the float dot product, shared by the form files (included before their target
// pragma). Accumulators A, B, C, D hold four lanes each; every product is rounded to single
// before it is added, and every lane starts at +0.0.

#include <emmintrin.h>
#include <tmmintrin.h>

#include <cstdint>
#include <cstring>

#include "kernels/MKernelTypes.h"

namespace {
namespace dot {

[[gnu::always_inline]] inline mk32f Ld(const mk32f* p) {
  mk32f v;
  std::memcpy(&v, p, 4);
  return v;
}
[[gnu::always_inline]] inline std::uintptr_t Addr(const void* p) {
  return reinterpret_cast<std::uintptr_t>(p);
}
[[gnu::always_inline]] inline bool Aligned16(const void* p) { return (Addr(p) & 15) == 0; }

struct Lanes {
  __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps(), c = _mm_setzero_ps(), d = _mm_setzero_ps();

  [[gnu::always_inline]] void AddToA0(mk32f p) { a = _mm_add_ss(a, _mm_set_ss(p)); }
  // Pairs into A0 and A1, a last single into A0. Adding +0.0 leaves the other lanes as they
  // are: a lane that starts at +0.0 never becomes -0.0.
  [[gnu::always_inline]] void PairTail(const mk32f* s1, const mk32f* s2, int i, int n) {
    for (; i + 2 <= n; i += 2) {
      a = _mm_add_ps(a, _mm_setr_ps(Ld(s1 + i) * Ld(s2 + i), Ld(s1 + i + 1) * Ld(s2 + i + 1), 0.0f, 0.0f));
    }
    if (i < n) AddToA0(Ld(s1 + i) * Ld(s2 + i));
  }
  // Blocks of 16 with both current positions 16-byte aligned, while 16 or more remain.
  [[gnu::always_inline]] int Blocks16(const mk32f* s1, const mk32f* s2, int i, int n) {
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
[[gnu::always_inline]] inline mk32f Short(const mk32f* s1, const mk32f* s2, int n) {
  mk32f e = 0.0f, o = 0.0f;
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    e += Ld(s1 + i) * Ld(s2 + i);
    o += Ld(s1 + i + 1) * Ld(s2 + i + 1);
  }
  if (i < n) o += Ld(s1 + i) * Ld(s2 + i);
  return o + e;
}

// ---- SSE2 plan -------------------------------------------------------------------------------
// Not both aligned: Q is src2 (src1 when only src2 is off a 4-byte boundary). Single products go
// to A0 until Q is 16-byte aligned; then blocks of 16 when P is aligned too, blocks of 8 into
// A, B when P sits 4 or 12 past a boundary, blocks of 12 into A, B, C otherwise.
[[gnu::always_inline]] inline void W7Plan(const mk32f* s1, const mk32f* s2, int n, mk32f* out) {
  if (n <= 15) {
    const mk32f r = Short(s1, s2, n);
    std::memcpy(out, &r, 4);
    return;
  }
  Lanes L;
  int i = 0;
  if (Aligned16(s1) && Aligned16(s2)) {
    i = L.Blocks16(s1, s2, 0, n);
  } else {
    const bool swap = (Addr(s2) & 3) != 0 && (Addr(s1) & 3) == 0;
    const mk32f* q = swap ? s1 : s2;
    const mk32f* p = swap ? s2 : s1;
    for (; i < n && !Aligned16(q + i); ++i) L.AddToA0(Ld(s1 + i) * Ld(s2 + i));
    const unsigned pm = Addr(p + i) & 15;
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
[[gnu::target("ssse3"), gnu::always_inline]] inline int V8Blocks12(Lanes& L, const mk32f* al, const mk32f* mis,
                                                                   int i, int n) {
  const __m128i* base = reinterpret_cast<const __m128i*>(mis + i - Off / 4);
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

[[gnu::target("ssse3"), gnu::always_inline]] inline void V8Plan(const mk32f* s1, const mk32f* s2, int n,
                                                                mk32f* out) {
  if (n <= 15) {
    const mk32f r = Short(s1, s2, n);
    std::memcpy(out, &r, 4);
    return;
  }
  Lanes L;
  int i = 0;
  if (((Addr(s1) | Addr(s2)) & 3) != 0) {
    // pairs only
  } else if (Aligned16(s1) && Aligned16(s2)) {
    i = L.Blocks16(s1, s2, 0, n);
  } else {
    bool both = false;
    if (!Aligned16(s1) && !Aligned16(s2)) {
      for (; !Aligned16(s2 + i); ++i) L.AddToA0(Ld(s1 + i) * Ld(s2 + i));
      if (Aligned16(s1 + i)) {
        i = L.Blocks16(s1, s2, i, n);
        both = true;
      }
    }
    if (!both) {
      L.a = _mm_add_ps(L.a, _mm_mul_ps(_mm_loadu_ps(s1 + i), _mm_loadu_ps(s2 + i)));
      i += 4;
      const bool firstAligned = Aligned16(s1 + i);
      const mk32f* al = firstAligned ? s1 : s2;
      const mk32f* mis = firstAligned ? s2 : s1;
      switch (Addr(mis + i) & 15) {
        case 4: i = V8Blocks12<4>(L, al, mis, i, n); break;
        case 8: i = V8Blocks12<8>(L, al, mis, i, n); break;
        default: i = V8Blocks12<12>(L, al, mis, i, n); break;
      }
    }
  }
  L.PairTail(s1, s2, i, n);
  const mk32f r = L.Reduce();
  std::memcpy(out, &r, 4);
}

// Pointers first (src1, src2, out: -8), then the length (-6).
[[gnu::always_inline]] inline int Check(const mk32f* s1, const mk32f* s2, int n, const mk32f* out) {
  if (s1 == nullptr || s2 == nullptr || out == nullptr) return mkStsNullPtrErr;
  return n <= 0 ? mkStsSizeErr : mkStsNoErr;
}

}  // namespace dot
}  // namespace
