#pragma once
// Bit reversal of 2^m elements: the three table builders and the permutation family, written once
// for every form. rev_k(x) reverses the k lowest bits of x; the permutation moves element i to
// rev_m(i) and is its own inverse.
//
// Tables (int32, built into the caller's memory; each builder returns the first 32-byte boundary
// at or after its end):
//  - natural order, m >= 2, M = 2^(m-2): t[i] = 2 * rev_(m-2)(i) for i < M, then t[M] = 0;
//  - pairs, m >= 2: the pairs (4k, 4c), c = rev_(m-2)(k) > k, in increasing k; a 0; the
//    self-reversed 4k (k >= 1) in decreasing k; a final 0 at entry M;
//  - blocked (exponent b): t[0] = 0, t[i] = rev_(m-2b)(i) << b for i < 2^(m-2b), then the pair
//    table of order 2b.
// Elements are moved bit for bit; only their size matters (4, 8 or 16 bytes).

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace {
namespace fft::bitrev {

template <class T>
[[gnu::always_inline]] inline T* NextBoundary(T* p) {
  return reinterpret_cast<T*>((reinterpret_cast<std::uintptr_t>(p) + 31) & ~std::uintptr_t(31));
}

// The bit-reversed counter: advances c = rev(i - 1) to rev(i) over `bits` bits.
struct RevCounter {
  int half;  // 2^(bits-1)
  int c = 0;
  explicit RevCounter(int bits) : half(bits > 0 ? 1 << (bits - 1) : 0) {}
  int next() {
    int h = half;
    while (h > 0 && h <= c) {
      c -= h;
      h >>= 1;
    }
    c += h;
    return c;
  }
};

inline int* InitNorm(int m, int* t) {
  if (m < 2) return t;
  int const M = 1 << (m - 2);
  RevCounter rc(m - 2);
  t[0] = 0;
  for (int i = 1; i < M; ++i) t[i] = 2 * rc.next();
  t[M] = 0;
  return NextBoundary(t + M + 1);
}

inline int* InitPairs(int m, int* t) {
  if (m < 2) return t;
  int const M = 1 << (m - 2);
  RevCounter rc(m - 2);
  int front = 0, back = M - 1;
  for (int k = 1; k < M; ++k) {
    int const c = rc.next();
    if (k < c) {
      t[front++] = 4 * k;
      t[front++] = 4 * c;
    } else if (k == c) {
      t[back--] = 4 * k;
    }
  }
  t[front] = 0;
  t[M] = 0;
  return NextBoundary(t + M + 1);
}

inline int* InitLarge(int m, int b, int* t) {
  int const T = 1 << (m - 2 * b);
  RevCounter rc(m - 2 * b);
  t[0] = 0;
  for (int i = 1; i < T; ++i) t[i] = rc.next() << b;
  return InitPairs(2 * b, t + T);
}

// ---- permutations ------------------------------------------------------------------------------

template <int Bytes>
struct Elem {
  unsigned char b[Bytes];
};

template <int B>
[[gnu::always_inline]] inline Elem<B> Get(void const* base, std::size_t i) {
  Elem<B> e;
  std::memcpy(&e, static_cast<unsigned char const*>(base) + i * B, B);
  return e;
}
template <int B>
[[gnu::always_inline]] inline void Put(void* base, std::size_t i, Elem<B> const& e) {
  std::memcpy(static_cast<unsigned char*>(base) + i * B, &e, B);
}

inline constexpr int kRev2[4] = {0, 2, 1, 3};

// Natural-order family. A group y of 4 elements in each of the four quarters forms a 4 x 4
// block (element q*(n/4) + 4y + r); it goes transposed, rows and columns in the order 0, 2, 1, 3,
// to group y' = rev_(m-4)(y), found as t[y] / 8.
template <int B>
[[gnu::always_inline]] inline void LoadBlock(void const* d, std::size_t quarter, std::size_t y, Elem<B> (&blk)[4][4]) {
  for (int q = 0; q < 4; ++q)
    for (int r = 0; r < 4; ++r) blk[q][r] = Get<B>(d, q * quarter + 4 * y + r);
}
template <int B>
[[gnu::always_inline]] inline void StoreBlockTransposed(void* d, std::size_t quarter, std::size_t y,
                                                        const Elem<B> (&blk)[4][4]) {
  for (int q = 0; q < 4; ++q)
    for (int r = 0; r < 4; ++r) Put<B>(d, kRev2[r] * quarter + 4 * y + kRev2[q], blk[q][r]);
}

// 8-byte elements: a block row of four elements is two vectors; the transposition with rows
// and columns in the order 0, 2, 1, 3 is a set of 64-bit unpacks.
struct Block8 {
  __m128d a[4], b[4];  // row q: elements 0-1 and 2-3
  [[gnu::always_inline]] void load(double const* d, std::size_t quarter, std::size_t y) {
    for (int q = 0; q < 4; ++q) {
      a[q] = _mm_loadu_pd(d + q * quarter + 4 * y);
      b[q] = _mm_loadu_pd(d + q * quarter + 4 * y + 2);
    }
  }
  // Output row rev2(c) takes column c of the rows 0, 2, 1, 3.
  [[gnu::always_inline]] void storeTransposed(double* d, std::size_t quarter, std::size_t y) const {
    double* r0 = d + 4 * y;
    double* r1 = d + quarter + 4 * y;
    double* r2 = d + 2 * quarter + 4 * y;
    double* r3 = d + 3 * quarter + 4 * y;
    _mm_storeu_pd(r0, _mm_unpacklo_pd(a[0], a[2])), _mm_storeu_pd(r0 + 2, _mm_unpacklo_pd(a[1], a[3]));
    _mm_storeu_pd(r2, _mm_unpackhi_pd(a[0], a[2])), _mm_storeu_pd(r2 + 2, _mm_unpackhi_pd(a[1], a[3]));
    _mm_storeu_pd(r1, _mm_unpacklo_pd(b[0], b[2])), _mm_storeu_pd(r1 + 2, _mm_unpacklo_pd(b[1], b[3]));
    _mm_storeu_pd(r3, _mm_unpackhi_pd(b[0], b[2])), _mm_storeu_pd(r3 + 2, _mm_unpackhi_pd(b[1], b[3]));
  }
};

template <int B>
void NormInPlace(void* data, int n, int const* t) {
  if constexpr (B == 8) {
    if (n >= 16) {
      double* d = static_cast<double*>(data);
      const std::size_t quarter = std::size_t(n) / 4;
      for (int y = n / 16 - 1; y >= 0; --y) {
        int const y2 = t[y] / 8;
        if (y2 < y) continue;
        Block8 a;
        a.load(d, quarter, y);
        if (y2 != y) {
          Block8 b;
          b.load(d, quarter, y2);
          b.storeTransposed(d, quarter, y);
        }
        a.storeTransposed(d, quarter, y2);
      }
      return;
    }
  }
  if (n == 8) {
    Elem<B> const e1 = Get<B>(data, 1), e4 = Get<B>(data, 4), e3 = Get<B>(data, 3), e6 = Get<B>(data, 6);
    Put<B>(data, 1, e4), Put<B>(data, 4, e1), Put<B>(data, 3, e6), Put<B>(data, 6, e3);
    return;
  }
  const std::size_t quarter = std::size_t(n) / 4;
  for (int y = n / 16 - 1; y >= 0; --y) {
    int const y2 = t[y] / 8;
    if (y2 < y) continue;
    Elem<B> a[4][4];
    LoadBlock<B>(data, quarter, y, a);
    if (y2 == y) {
      StoreBlockTransposed<B>(data, quarter, y, a);
    } else {
      Elem<B> b[4][4];
      LoadBlock<B>(data, quarter, y2, b);
      StoreBlockTransposed<B>(data, quarter, y2, a);
      StoreBlockTransposed<B>(data, quarter, y, b);
    }
  }
}

// Out of place: sequential reads up to `threshold` elements, sequential writes above.
template <int B>
void NormOutOfPlace(void const* src, void* dst, int n, int const* t, int threshold) {
  if constexpr (B == 8) {
    if (n >= 16) {
      double const* s = static_cast<double const*>(src);
      double* d = static_cast<double*>(dst);
      const std::size_t quarter = std::size_t(n) / 4;
      Block8 a;
      if (n <= threshold) {
        for (int y = n / 16 - 1; y >= 0; --y) {
          a.load(s, quarter, y);
          a.storeTransposed(d, quarter, t[y] / 8);
        }
      } else {
        for (int y = 0; y < n / 16; ++y) {
          a.load(s, quarter, t[y] / 8);
          a.storeTransposed(d, quarter, y);
        }
      }
      return;
    }
  }
  if (n == 8) {
    static constexpr int kOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int i = 0; i < 8; ++i) Put<B>(dst, i, Get<B>(src, kOrder[i]));
    return;
  }
  const std::size_t quarter = std::size_t(n) / 4;
  Elem<B> a[4][4];
  if (n <= threshold) {
    for (int y = n / 16 - 1; y >= 0; --y) {
      LoadBlock<B>(src, quarter, y, a);
      StoreBlockTransposed<B>(dst, quarter, t[y] / 8, a);
    }
  } else {
    for (int y = 0; y < n / 16; ++y) {
      LoadBlock<B>(src, quarter, t[y] / 8, a);
      StoreBlockTransposed<B>(dst, quarter, y, a);
    }
  }
}

// Pair-table family: x = h*(n/2) + 2y + l goes to l*(n/2) + 2*rev_(m-2)(y) + h. A table value
// 4k stands for middle index k.
template <int B>
void PairsInPlace(void* data, int n, int const* t) {
  if (n < 4) return;
  const std::size_t half = std::size_t(n) / 2;
  if constexpr (B == 8) {
    // A 2 x 2 block is two rows of two elements; its transposition is two 64-bit unpacks.
    double* d = static_cast<double*>(data);
    auto transposeInto = [&](std::size_t to, __m128d r0, __m128d r1) {
      _mm_storeu_pd(d + 2 * to, _mm_unpacklo_pd(r0, r1));
      _mm_storeu_pd(d + half + 2 * to, _mm_unpackhi_pd(r0, r1));
    };
    int i = 0;
    for (; t[i] != 0; i += 2) {
      const std::size_t k = std::size_t(t[i]) / 4, c = std::size_t(t[i + 1]) / 4;
      const __m128d a0 = _mm_loadu_pd(d + 2 * k), a1 = _mm_loadu_pd(d + half + 2 * k);
      const __m128d b0 = _mm_loadu_pd(d + 2 * c), b1 = _mm_loadu_pd(d + half + 2 * c);
      transposeInto(c, a0, a1);
      transposeInto(k, b0, b1);
    }
    auto self = [&](std::size_t k) { transposeInto(k, _mm_loadu_pd(d + 2 * k), _mm_loadu_pd(d + half + 2 * k)); };
    self(0);
    for (++i; t[i] != 0; ++i) self(std::size_t(t[i]) / 4);
    return;
  }
  int i = 0;
  for (; t[i] != 0; i += 2) {
    const std::size_t k = std::size_t(t[i]) / 4, c = std::size_t(t[i + 1]) / 4;
    for (int h = 0; h < 2; ++h)
      for (int l = 0; l < 2; ++l) {
        const std::size_t from = h * half + 2 * k + l, to = l * half + 2 * c + h;
        Elem<B> const a = Get<B>(data, from), b = Get<B>(data, to);
        Put<B>(data, from, b), Put<B>(data, to, a);
      }
  }
  // The 0 that ends the pairs stands for k = 0; the self-reversed values follow up to the final
  // 0 (there are fewer than M - 2P of them, so it always comes).
  auto self = [&](std::size_t k) {
    const Elem<B> a = Get<B>(data, 2 * k + 1), b = Get<B>(data, half + 2 * k);
    Put<B>(data, 2 * k + 1, b), Put<B>(data, half + 2 * k, a);
  };
  self(0);
  for (++i; t[i] != 0; ++i) self(std::size_t(t[i]) / 4);
}

template <int B>
void PairsOutOfPlace(void const* src, void* dst, int n, int const* t) {
  if (n < 8) {
    static constexpr int kOrder[4] = {0, 2, 1, 3};
    for (int i = 0; i < n; ++i) Put<B>(dst, i, Get<B>(src, n == 4 ? kOrder[i] : i));
    return;
  }
  const std::size_t half = std::size_t(n) / 2;
  auto block = [&](std::size_t k, std::size_t c) {
    for (int h = 0; h < 2; ++h)
      for (int l = 0; l < 2; ++l) Put<B>(dst, l * half + 2 * c + h, Get<B>(src, h * half + 2 * k + l));
  };
  int i = 0;
  for (; t[i] != 0; i += 2) {
    const std::size_t k = std::size_t(t[i]) / 4, c = std::size_t(t[i + 1]) / 4;
    block(k, c);
    block(c, k);
  }
  block(0, 0);
  for (++i; t[i] != 0; ++i) block(std::size_t(t[i]) / 4, std::size_t(t[i]) / 4);
}

}  // namespace fft::bitrev
}  // namespace
