#pragma once
// Byte-moving blocks of the SSSE3 copies, shared by the signal copy kernels (copy/) and the image
// copy (image/): pieces, aligned 64-byte blocks, the copies from sources 4, 8 or 12 bytes past a
// 16-byte boundary built from aligned loads shifted together, and the touch-ahead streaming copy.
// Included after the form file's target pragma and the vocabulary; internal linkage.

#include <tmmintrin.h>

#include <cstddef>
#include <cstring>

#include "kernels/MKernelTypes.h"
#include "kernels/simd/Sse2.h"

namespace mkcopy {
namespace {

using namespace mksimd;
using std::size_t;

// Loads the whole piece before storing it, so that overlapping moves stay correct.
template <size_t N>
inline void piece(mk8u const* s, mk8u* d) {
  mk8u t[N];
  std::memcpy(t, s, N);
  std::memcpy(d, t, N);
}

inline void piece32(mk8u const* s, mk8u* d) {
  const __m128i a = loadi(s), b = loadi(s + 16);
  storei(d, a);
  storei(d + 16, b);
}

inline void block64(mk8u const* s, mk8u* d, bool alignedLoads) {
  __m128i a, b, c, e;
  if (alignedLoads) {
    a = loadAi(s), b = loadAi(s + 16), c = loadAi(s + 32), e = loadAi(s + 48);
  } else {
    a = loadi(s), b = loadi(s + 16), c = loadi(s + 32), e = loadi(s + 48);
  }
  storeAi(d, a);
  storeAi(d + 16, b);
  storeAi(d + 32, c);
  storeAi(d + 48, e);
}

// Under 64 bytes: pieces of 32, 16, 8 and 4 from the start, then the last bytes from the end down.
inline void copySmall(mk8u const* s, mk8u* d, size_t n) {
  size_t o = 0;
  if (n & 32) piece32(s, d), o = 32;
  if (n & 16) storei(d + o, loadi(s + o)), o += 16;
  if (n & 8) piece<8>(s + o, d + o), o += 8;
  if (n & 4) piece<4>(s + o, d + o), o += 4;
  for (size_t i = n; i > o;) --i, d[i] = s[i];
}

// Pieces of 32, 16, 8, 4, 2, 1 bytes upwards from the start (bits of n).
inline void piecesUp(mk8u const* s, mk8u* d, size_t n) {
  if (n & 32) piece32(s, d), s += 32, d += 32;
  if (n & 16) storei(d, loadi(s)), s += 16, d += 16;
  if (n & 8) piece<8>(s, d), s += 8, d += 8;
  if (n & 4) piece<4>(s, d), s += 4, d += 4;
  if (n & 2) piece<2>(s, d), s += 2, d += 2;
  if (n & 1) *d = *s;
}

// Pieces of 1, 2, 4, 8, 16, 32 bytes downwards from the ends se/de (bits of n).
inline void piecesDown(mk8u const* se, mk8u* de, size_t n) {
  if (n & 1) se -= 1, de -= 1, *de = *se;
  if (n & 2) se -= 2, de -= 2, piece<2>(se, de);
  if (n & 4) se -= 4, de -= 4, piece<4>(se, de);
  if (n & 8) se -= 8, de -= 8, piece<8>(se, de);
  if (n & 16) se -= 16, de -= 16, storei(de, loadi(se));
  if (n & 32) se -= 32, de -= 32, piece32(se, de);
}

// The pieces are skipped outright for whole blocks (the common case), not bit by bit.
inline void copyUp(mk8u const* s, mk8u* d, size_t n) {
  for (; n >= 64; n -= 64, s += 64, d += 64) block64(s, d, true);
  if (n) piecesUp(s, d, n);
}

inline void copyDown(mk8u const* s, mk8u* d, size_t n) {
  if (n & 63) piecesDown(s + n, d + n, n & 63);
  for (size_t i = n & ~size_t(63); i > 0;) {
    i -= 64;
    block64(s + i, d + i, true);
  }
}

// Source 4, 8 or 12 bytes past a 16-byte boundary: aligned loads joined by a byte shift. The first
// 16 bytes are loaded unaligned so that no byte before the source is read.
template <int Off>
inline void copyShifted(mk8u const* s, mk8u* d, size_t n) {
  storeAi(d, loadi(s));
  s += 16, d += 16, n -= 16;
  __m128i prev = loadAi(s - Off);
  // Each block also reads the 16 bytes after it.
  for (; n >= 80; n -= 64, s += 64, d += 64) {
    mk8u const* base = s - Off;
    const __m128i x1 = loadAi(base + 16), x2 = loadAi(base + 32), x3 = loadAi(base + 48), x4 = loadAi(base + 64);
    storeAi(d, _mm_alignr_epi8(x1, prev, Off));
    storeAi(d + 16, _mm_alignr_epi8(x2, x1, Off));
    storeAi(d + 32, _mm_alignr_epi8(x3, x2, Off));
    storeAi(d + 48, _mm_alignr_epi8(x4, x3, Off));
    prev = x4;
  }
  if (n >= 64) block64(s, d, false), s += 64, d += 64, n -= 64;
  copySmall(s, d, n);
}

inline void copyUnalignedSource(mk8u const* s, mk8u* d, size_t n) {
  for (; n >= 64; n -= 64, s += 64, d += 64) block64(s, d, false);
  copySmall(s, d, n);
}

// Copies the whole 16-byte pieces of n bytes with non-temporal stores, each 256 KiB block of the
// source read in first (one byte of every 64) so that its loads hit the cache; returns the bytes
// copied (n rounded down to 16). The destination is 16-byte aligned; the caller fences and copies
// the rest.
inline size_t streamWhole(mk8u const* s, mk8u* d, size_t n) {
  constexpr size_t kBlock = 256 * 1024;
  mk8u sink = 0;
  size_t done = 0;
  for (; n - done >= kBlock; done += kBlock) {
    for (size_t i = 0; i < kBlock; i += 64) sink ^= *static_cast<const volatile mk8u*>(s + done + i);
    for (size_t i = 0; i < kBlock; i += 16) streami(d + done + i, loadi(s + done + i));
  }
  for (size_t i = n - done; i >= 64; i -= 64) sink ^= *static_cast<const volatile mk8u*>(s + done + i - 64);
  asm volatile("" : : "r"(sink));
  const size_t whole = n & ~size_t(15);
  for (; done < whole; done += 16) streami(d + done, loadi(s + done));
  return whole;
}

}  // namespace
}  // namespace mkcopy
