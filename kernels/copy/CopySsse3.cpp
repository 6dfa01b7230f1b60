// SSSE3 build of copy, move, fill and zero. The SSE4.1 build runs these same bodies.

#include <tmmintrin.h>

#include <cstdint>
#include <cstring>

#include "kernels/KernelCacheSize.h"
#include "kernels/mksCopy.h"

#pragma GCC target("ssse3")

#include "kernels/simd/Ssse3.h"

#include "kernels/copy/CopyBlocks.h"

namespace {

using namespace mksimd;
using namespace mkcopy;
using std::size_t;
using std::uintptr_t;

// Brings each 256 KiB block into the cache before copying it with non-temporal stores.
void copyStreaming(mk8u const* s, mk8u* d, size_t n) {
  const size_t whole = mkcopy::streamWhole(s, d, n);
  _mm_sfence();
  copySmall(s + whole, d + whole, n - whole);
}

void moveUp(mk8u const* s, mk8u* d, size_t n) {
  if (n >= 64 && !(addrOf(s) & 15) && !(addrOf(d) & 15)) {
    for (; n >= 64; n -= 64, s += 64, d += 64) block64(s, d, true);
    piecesUp(s, d, n);
    return;
  }
  if (n >= 64) {
    const size_t head = (16 - (addrOf(d) & 15)) & 15;
    if (head & 1) *d = *s, s += 1, d += 1;
    if (head & 2) piece<2>(s, d), s += 2, d += 2;
    if (head & 4) piece<4>(s, d), s += 4, d += 4;
    if (head & 8) piece<8>(s, d), s += 8, d += 8;
    n -= head;
    bool const alignedLoads = !(addrOf(s) & 15);
    for (; n >= 32; n -= 32, s += 32, d += 32) {
      const __m128i a = alignedLoads ? loadAi(s) : loadi(s);
      const __m128i b = alignedLoads ? loadAi(s + 16) : loadi(s + 16);
      storeAi(d, a);
      storeAi(d + 16, b);
    }
  }
  piecesUp(s, d, n);
}

void moveDown(mk8u const* s, mk8u* d, size_t n) {
  mk8u const* se = s + n;
  mk8u* de = d + n;
  if (n >= 64 && !(addrOf(s) & 15) && !(addrOf(d) & 15)) {
    piecesDown(se, de, n & 63);
    for (size_t i = n & ~size_t(63); i > 0;) {
      i -= 64;
      block64(s + i, d + i, true);
    }
    return;
  }
  if (n >= 64) {
    const size_t tail = addrOf(de) & 15;
    if (tail & 1) se -= 1, de -= 1, *de = *se;
    if (tail & 2) se -= 2, de -= 2, piece<2>(se, de);
    if (tail & 4) se -= 4, de -= 4, piece<4>(se, de);
    if (tail & 8) se -= 8, de -= 8, piece<8>(se, de);
    n -= tail;
    bool const alignedLoads = !(addrOf(se) & 15);
    for (; n >= 32; n -= 32) {
      se -= 32, de -= 32;
      const __m128i a = alignedLoads ? loadAi(se) : loadi(se);
      const __m128i b = alignedLoads ? loadAi(se + 16) : loadi(se + 16);
      storeAi(de, a);
      storeAi(de + 16, b);
    }
  }
  piecesDown(se, de, n);
}

[[gnu::always_inline]] inline void zeroSmall(mk8u* d, size_t n) {
  const mk64u zero = 0;
  if (n >= 8) {
    std::memcpy(d + n - 8, &zero, 8);
    if (n > 8) std::memcpy(d, &zero, 8);
  } else if (n >= 4) {
    std::memcpy(d + n - 4, &zero, 4);
    if (n > 4) std::memcpy(d, &zero, 4);
  } else {
    // Spelled out: as a loop the compiler turns it into a call to memset.
    if (n >= 1) d[0] = 0;
    if (n >= 2) d[1] = 0;
    if (n >= 3) d[2] = 0;
  }
}

// Fill of E-byte elements with the pattern `v` (the element repeated over 16 bytes, element 0 at
// byte 0).
template <size_t E>
struct Fill {
  mk8u const* element;
  __m128i v;

  void single(mk8u* d) const {
    if constexpr (E == 16)
      storei(d, v);
    else
      std::memcpy(d, element, E);
  }
  void singles(mk8u* d, size_t n) const {
    for (size_t i = 0; i < n; ++i) single(d + i * E);
  }

  // Above 1 MiB: to a 16-byte boundary, then the cache lookup and the streaming stores if the
  // fill outgrows the cache, then the ordinary stores for what is left. Out of line, so that
  // shorter fills need neither the call nor the registers saved around it.
  [[gnu::noinline]] static void alignedLarge(mk8u const* element, __m128i v, mk8u* d, size_t n) {
    const Fill f{element, v};
    while (addrOf(d) & 15) f.single(d), d += E, --n;
    int cache = 0;
    if (mkKernelCacheSizeB(&cache) && n > size_t(cache) / E) {
      const size_t vectors = n * E / 16;
      for (size_t i = 0; i < vectors; ++i) streami(d + 16 * i, v);
      _mm_sfence();
      n -= vectors * 16 / E;
      d += 16 * vectors;
    }
    f.alignedOrdinary(d, n);
  }

  // d is a multiple of E.
  [[gnu::always_inline]] void aligned(mk8u* d, size_t n) const {
    if (n > (size_t(1) << 20) / E) [[unlikely]] {
      alignedLarge(element, v, d, n);
      return;
    }
    alignedOrdinary(d, n);
  }

  [[gnu::always_inline]] void alignedOrdinary(mk8u* d, size_t n) const {
    size_t bytes = n * E;
    if (bytes < 16) {
      singles(d, n);
      return;
    }
    mk8u* const end = d + bytes;
    storei(d, v);
    const size_t advance = 16 - (addrOf(d) & 15);
    d += advance, bytes -= advance;
    for (; bytes >= 64; bytes -= 64, d += 64) {
      storeAi(d, v);
      storeAi(d + 16, v);
      storeAi(d + 32, v);
      storeAi(d + 48, v);
    }
    for (; bytes >= 16; bytes -= 16, d += 16) storeAi(d, v);
    if (bytes > 0) storei(end - 16, v);  // overlaps bytes already holding the same values
  }

  [[gnu::always_inline]] void run(mk8u* d, size_t n) const {
    const size_t mis = addrOf(d) % E;
    if (mis == 0) {
      aligned(d, n);
    } else if (E >= 4 && mis == E / 2) {
      // Both ends whole, then the pattern with its halves swapped from the next element boundary.
      single(d);
      single(d + (n - 1) * E);
      constexpr int kHalf = int(E / 2);
      mk8u swapped[E];
      std::memcpy(swapped, element + kHalf, kHalf);
      std::memcpy(swapped + kHalf, element, kHalf);
      Fill<E> const inner{swapped, _mm_alignr_epi8(v, v, kHalf)};
      if (n > 1) inner.aligned(d + kHalf, n - 1);
    } else {
      singles(d, n);
    }
  }
};

template <size_t E>
[[gnu::always_inline]] inline void fill(void const* element, void* dst, int len) {
  mk8u const* e = static_cast<mk8u const*>(element);
  alignas(16) mk8u bytes[16];
  for (size_t i = 0; i < 16; i += E) std::memcpy(bytes + i, e, E);
  Fill<E>{e, loadAi(bytes)}.run(static_cast<mk8u*>(dst), size_t(len));
}

// From 64 bytes on, with the destination 16-byte aligned: the way the source's offset within 16
// bytes asks for. The common offset 0 is tested first; the others are rarer.
[[gnu::always_inline]] inline void copyAlignedDestination(mk8u const* s, mk8u* d, size_t n) {
  const uintptr_t offset = addrOf(s) & 15;
  if (offset == 0) [[likely]] {
    // Choose the direction from the page offsets, so that loads do not trail stores to
    // addresses that alias them within a page.
    long const delta = long(addrOf(s) & 4095) - long(addrOf(d) & 4095);
    if ((delta > 0 && delta <= 160) || delta < -3936)
      copyUp(s, d, n);
    else
      copyDown(s, d, n);
  } else if (offset & 3) {
    copyUnalignedSource(s, d, n);
  } else if (offset == 4) {
    copyShifted<4>(s, d, n);
  } else if (offset == 8) {
    copyShifted<8>(s, d, n);
  } else {
    copyShifted<12>(s, d, n);
  }
}

// From 1 MiB on: the cache lookup, then the streaming copy or the ordinary one. Kept out of line so
// that shorter copies need neither the call nor the registers saved around it.
[[gnu::noinline]] void copyLarge(mk8u const* s, mk8u* d, size_t n) {
  int cache = 0;
  if (mkKernelCacheSizeB(&cache) && n >= size_t(cache) / 2)
    copyStreaming(s, d, n);
  else
    copyAlignedDestination(s, d, n);
}

// The copy itself; the checked entries of this file inline it, so that they reach the bytes
// without a second call.
[[gnu::always_inline]] inline void copyBytes(mk8u const* s, mk8u* d, size_t n) {
  if (n < 64) {
    copySmall(s, d, n);
    return;
  }
  if (addrOf(d) & 15) {
    storei(d, loadi(s));
    const size_t advance = 16 - (addrOf(d) & 15);
    s += advance, d += advance, n -= advance;
    if (n < 64) {
      copySmall(s, d, n);
      return;
    }
  }
  if (n >= (size_t(1) << 20)) [[unlikely]] {
    copyLarge(s, d, n);
    return;
  }
  copyAlignedDestination(s, d, n);
}

// d 16-byte aligned: blocks of 64 bytes, then the rest by the bits of n (as loops, the compiler
// would turn these into calls to memset).
[[gnu::always_inline]] inline void zeroAligned(mk8u* d, size_t n) {
  const __m128i z = _mm_setzero_si128();
  for (; n >= 64; n -= 64, d += 64) {
    storeAi(d, z);
    storeAi(d + 16, z);
    storeAi(d + 32, z);
    storeAi(d + 48, z);
  }
  if (n & 32) storeAi(d, z), storeAi(d + 16, z), d += 32;
  if (n & 16) storeAi(d, z), d += 16;
  if (n & 15) zeroSmall(d, n & 15);
}

// Above 512 KiB, d 16-byte aligned: non-temporal stores when the clear outgrows the largest cache,
// ordinary ones otherwise. Out of line, so that shorter clears need neither the lookup's call nor
// the registers saved around it.
[[gnu::noinline]] void zeroLarge(mk8u* d, size_t n) {
  int cache = 0;
  if (mkKernelCacheSizeB(&cache) && n >= size_t(cache)) {
    const __m128i z = _mm_setzero_si128();
    for (; n >= 16; n -= 16, d += 16) streami(d, z);
    _mm_sfence();
  }
  zeroAligned(d, n);
}

[[gnu::always_inline]] inline void zeroBytes(mk8u* d, size_t n) {
  if (n < 16) {
    zeroSmall(d, n);
    return;
  }
  const size_t head = (16 - (addrOf(d) & 15)) & 15;
  if (head & 1) *d = 0, d += 1;
  if (head & 2) std::memset(d, 0, 2), d += 2;
  if (head & 4) std::memset(d, 0, 4), d += 4;
  if (head & 8) std::memset(d, 0, 8), d += 8;
  n -= head;
  if (n > 512 * 1024) [[unlikely]] {
    zeroLarge(d, n);
    return;
  }
  zeroAligned(d, n);
}

}  // namespace

void v8_ownsCopy_8u(mk8u const* s, mk8u* d, size_t n) { copyBytes(s, d, n); }

void v8_ownsMove_8u(mk8u const* s, mk8u* d, size_t n) {
  if (s == d) return;
  if (addrOf(s) > addrOf(d))
    moveUp(s, d, n);
  else
    moveDown(s, d, n);
}

void v8_ownsZero_8u(mk8u* d, size_t n) { zeroBytes(d, n); }

void v8_ownsSet_16u(mk16u val, mk16u* d, int len) { fill<2>(&val, d, len); }
void v8_ownsSet_32s(mk32s val, mk32s* d, int len) { fill<4>(&val, d, len); }
void v8_ownsSet_64s(mk64s val, mk64s* d, int len) { fill<8>(&val, d, len); }
void v8_ownsSet_64sc(mk64sc val, mk64sc* d, int len) { fill<16>(&val, d, len); }

#include "kernels/copy/CopyBody.h"

namespace {

// The inner kernels behind the checked entry points.
struct CopySsse3Form : mksimd::Ssse3 {
  // Copy, zero and fill are inlined into the checked entries: one call from the dispatch table
  // reaches the bytes. The move stays a call (its entry is rarely on a hot path).
  [[gnu::always_inline]] static void copyBytes(mk8u const* s, mk8u* d, std::size_t n) { ::copyBytes(s, d, n); }
  static constexpr auto moveBytes = v8_ownsMove_8u;
  [[gnu::always_inline]] static void zeroBytes(mk8u* d, std::size_t n) { ::zeroBytes(d, n); }
  [[gnu::always_inline]] static void set32s(mk32s val, mk32s* d, int len) { fill<4>(&val, d, len); }
  [[gnu::always_inline]] static void set64s(mk64s val, mk64s* d, int len) { fill<8>(&val, d, len); }
};

using F = entry::Body<CopySsse3Form>;

}  // namespace

int v8_mksCopy_32f(mk32f const* s, mk32f* d, int len) { return F::copy(s, d, len); }
int v8_mksCopy_64f(mk64f const* s, mk64f* d, int len) { return F::copy(s, d, len); }
int v8_mksCopy_32s(mk32s const* s, mk32s* d, int len) { return F::copy(s, d, len); }
int v8_mksCopy_8u(mk8u const* s, mk8u* d, int len) { return F::copy(s, d, len); }
int v8_mksMove_32f(mk32f const* s, mk32f* d, int len) { return F::move32f(s, d, len); }
int v8_mksSet_32f(mk32f val, mk32f* d, int len) { return F::set32f(val, d, len); }
int v8_mksSet_64f(mk64f val, mk64f* d, int len) { return F::set64f(val, d, len); }
int v8_mksZero_32f(mk32f* d, int len) { return F::zero(d, len); }
int v8_mksZero_64f(mk64f* d, int len) { return F::zero(d, len); }
int v8_mksZero_8u(mk8u* d, int len) { return F::zero(d, len); }
