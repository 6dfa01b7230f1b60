// SSE2 build of copy, move, fill, zero and flip. SSE2 is the x86-64 baseline: no target pragma.
// The copy runs upward whatever the page offsets, as defined for this form: with the destination
// just ahead of the source modulo 4 KiB its loads alias earlier stores (0.74-0.87 of memcpy at
// 64 KiB-1 MiB, where a downward copy would be within 8 %); the SSSE3 form chooses a direction.

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "kernels/KernelCacheSize.h"
#include "kernels/mksCopy.h"
#include "kernels/simd/Sse2.h"

namespace {

using namespace mksimd;
using std::size_t;
using std::uintptr_t;

// Loads the whole piece before storing it, so that overlapping moves stay correct.
template <size_t N>
inline void piece(mk8u const* s, mk8u* d) {
  mk8u t[N];
  std::memcpy(t, s, N);
  std::memcpy(d, t, N);
}

// Below 64 bytes. Under 4 bytes: from the last byte down. Otherwise the last word, then words
// from the end towards the start on 4-byte aligned destination addresses, then the first word.
void copySmall(mk8u const* s, mk8u* d, size_t n) {
  if (n < 4) {
    while (n > 0) {
      --n;
      d[n] = s[n];
    }
    return;
  }
  piece<4>(s + n - 4, d + n - 4);
  size_t p = ((addrOf(d) + n - 4) & ~uintptr_t(3)) - addrOf(d);
  while (p > 0 && p < n) {
    piece<4>(s + p, d + p);
    p = p >= 4 ? p - 4 : 0;
  }
  piece<4>(s, d);
}

// One 256 KiB block is brought into the cache by reading a byte of every 32-byte line first.
void touchForward(mk8u const* s, size_t n) {
  mk8u sink = 0;
  for (size_t i = 0; i < n; i += 32) sink ^= *static_cast<const volatile mk8u*>(s + i);
  asm volatile("" : : "r"(sink));
}

void touchBackward(mk8u const* s, size_t n) {
  mk8u sink = 0;
  for (size_t i = n; i >= 32; i -= 32) sink ^= *static_cast<const volatile mk8u*>(s + i - 32);
  asm volatile("" : : "r"(sink));
}

void copyOrdinary(mk8u const* s, mk8u* d, size_t n) {
  // d is 16-byte aligned here.
  if ((addrOf(s) & 15) == 0) {
    for (; n >= 64; n -= 64, s += 64, d += 64) {
      const __m128i a = loadAi(s), b = loadAi(s + 16), c = loadAi(s + 32), e = loadAi(s + 48);
      storeAi(d, a);
      storeAi(d + 16, b);
      storeAi(d + 32, c);
      storeAi(d + 48, e);
    }
  } else {
    for (; n >= 64; n -= 64, s += 64, d += 64) {
      const __m128i a = loadi(s), b = loadi(s + 16), c = loadi(s + 32), e = loadi(s + 48);
      storeAi(d, a);
      storeAi(d + 16, b);
      storeAi(d + 32, c);
      storeAi(d + 48, e);
    }
  }
  for (; n >= 16; n -= 16, s += 16, d += 16) storeAi(d, loadi(s));
  copySmall(s, d, n);
}

void copyStreaming(mk8u const* s, mk8u* d, size_t n) {
  constexpr size_t kBlock = 256 * 1024;
  for (; n >= kBlock; n -= kBlock, s += kBlock, d += kBlock) {
    touchForward(s, kBlock);
    for (size_t i = 0; i < kBlock; i += 16) streami(d + i, loadi(s + i));
  }
  touchBackward(s, n);
  const size_t whole = n & ~size_t(15);
  for (size_t i = 0; i < whole; i += 16) streami(d + i, loadi(s + i));
  _mm_sfence();
  copySmall(s + whole, d + whole, n - whole);
}

// Fill of E-byte elements with the pattern `v` (the element repeated over 16 bytes, in phase with
// element 0 at byte 0).
template <size_t E>
struct Fill {
  mk8u const* element;  // E bytes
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

  // d is a multiple of E.
  void aligned(mk8u* d, size_t n) const {
    constexpr size_t kThreshold = (1u << 20) / E;
    if (n > kThreshold) {
      while (addrOf(d) & 15) {
        single(d);
        d += E;
        --n;
      }
      int cache = 0;
      if (mkKernelCacheSizeB(&cache) && n * E > size_t(cache)) {
        const size_t vectors = n * E / 16;
        for (size_t i = 0; i < vectors; ++i) streami(d + 16 * i, v);
        _mm_sfence();
        singles(d + 16 * vectors, n - vectors * 16 / E);
        return;
      }
    }
    size_t bytes = n * E;
    if (bytes < 16) {
      singles(d, n);
      return;
    }
    mk8u* const end = d + bytes;
    storei(d, v);
    const size_t advance = 16 - (addrOf(d) & 15);
    d += advance;
    bytes -= advance;
    for (; bytes >= 64; bytes -= 64, d += 64) {
      storeAi(d, v);
      storeAi(d + 16, v);
      storeAi(d + 32, v);
      storeAi(d + 48, v);
    }
    for (; bytes >= 16; bytes -= 16, d += 16) storeAi(d, v);
    // The last partial vector overlaps bytes already written with the same values.
    if (bytes > 0) storei(end - 16, v);
  }

  void run(mk8u* d, size_t n) const {
    const size_t mis = addrOf(d) % E;
    if (mis == 0) {
      aligned(d, n);
    } else if (E >= 4 && mis == E / 2) {
      // Half an element off: write both ends whole, then fill with the pattern rotated by half an
      // element from the next element boundary, which puts the value back into every element.
      single(d);
      single(d + (n - 1) * E);
      constexpr int kHalf = int(E / 2);
      mk8u rotated[E];
      std::memcpy(rotated, element + kHalf, kHalf);
      std::memcpy(rotated + kHalf, element, kHalf);
      Fill<E> const inner{rotated, _mm_or_si128(_mm_srli_si128(v, kHalf), _mm_slli_si128(v, 16 - kHalf))};
      if (n > 1) inner.aligned(d + kHalf, n - 1);
    } else {
      singles(d, n);
    }
  }
};

template <size_t E>
__m128i broadcast(mk8u const* element) {
  alignas(16) mk8u bytes[16];
  for (size_t i = 0; i < 16; i += E) std::memcpy(bytes + i, element, E);
  return _mm_load_si128(reinterpret_cast<__m128i const*>(bytes));
}

template <size_t E>
void fill(void const* element, void* dst, int len) {
  mk8u const* e = static_cast<mk8u const*>(element);
  Fill<E>{e, broadcast<E>(e)}.run(static_cast<mk8u*>(dst), size_t(len));
}

// Moves: every block loads all its bytes before it stores any, and blocks follow the direction.
void moveUp(mk8u const* s, mk8u* d, size_t n) {
  for (; n >= 64; n -= 64, s += 64, d += 64) {
    const __m128i a = loadi(s), b = loadi(s + 16), c = loadi(s + 32), e = loadi(s + 48);
    storei(d, a);
    storei(d + 16, b);
    storei(d + 32, c);
    storei(d + 48, e);
  }
  if (n >= 32) {
    const __m128i a = loadi(s), b = loadi(s + 16);
    storei(d, a);
    storei(d + 16, b);
    s += 32, d += 32, n -= 32;
  }
  if (n >= 16) storei(d, loadi(s)), s += 16, d += 16, n -= 16;
  if (n >= 8) piece<8>(s, d), s += 8, d += 8, n -= 8;
  if (n >= 4) piece<4>(s, d), s += 4, d += 4, n -= 4;
  for (size_t i = 0; i < n; ++i) d[i] = s[i];
}

void moveDown(mk8u const* s, mk8u* d, size_t n) {
  mk8u const* se = s + n;
  mk8u* de = d + n;
  for (; n >= 64; n -= 64) {
    se -= 64, de -= 64;
    const __m128i a = loadi(se), b = loadi(se + 16), c = loadi(se + 32), e = loadi(se + 48);
    storei(de, a);
    storei(de + 16, b);
    storei(de + 32, c);
    storei(de + 48, e);
  }
  if (n >= 32) {
    se -= 32, de -= 32, n -= 32;
    const __m128i a = loadi(se), b = loadi(se + 16);
    storei(de, a);
    storei(de + 16, b);
  }
  if (n >= 16) se -= 16, de -= 16, n -= 16, storei(de, loadi(se));
  if (n >= 8) se -= 8, de -= 8, n -= 8, piece<8>(se, de);
  if (n >= 4) se -= 4, de -= 4, n -= 4, piece<4>(se, de);
  while (n > 0) --n, *--de = *--se;
}

// Exchanges through byte copies: the array need not be aligned to its element size, and no value
// passes through a float register.
template <typename T>
void flipInPlace(T* p, int len) {
  for (int i = 0, j = len - 1; i < j; ++i, --j) {
    mk8u a[sizeof(T)], b[sizeof(T)];
    std::memcpy(a, p + i, sizeof(T));
    std::memcpy(b, p + j, sizeof(T));
    std::memcpy(p + i, b, sizeof(T));
    std::memcpy(p + j, a, sizeof(T));
  }
}

template <typename T>
void flipOutOfPlace(const T* s, T* d, int len) {
  for (int i = 0; i < len; ++i) std::memcpy(d + i, s + len - 1 - i, sizeof(T));
}

}  // namespace

void w7_ownsCopy_8u(mk8u const* s, mk8u* d, size_t n) {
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
  if (n > 128 * 1024) {
    int cache = 0;
    if (mkKernelCacheSizeB(&cache) && n >= size_t(cache) / 2) {
      copyStreaming(s, d, n);
      return;
    }
  }
  copyOrdinary(s, d, n);
}

void w7_ownsMove_8u_W7(mk8u const* s, mk8u* d, size_t n) {
  if (s == d) return;
  if (addrOf(s) < addrOf(d))
    moveDown(s, d, n);
  else
    moveUp(s, d, n);
}

void w7_ownsZero_8u(mk8u* d, size_t n) {
  if (n >= 16) {
    const __m128i z = _mm_setzero_si128();
    const size_t head = (16 - (addrOf(d) & 15)) & 15;
    if (head & 1) *d = 0, d += 1;
    if (head & 2) std::memset(d, 0, 2), d += 2;
    if (head & 4) std::memset(d, 0, 4), d += 4;
    if (head & 8) std::memset(d, 0, 8), d += 8;
    bool const large = n > 512 * 1024;
    n -= head;
    int cache = 0;
    if (large && mkKernelCacheSizeB(&cache) && n >= size_t(cache)) {
      for (; n >= 16; n -= 16, d += 16) streami(d, z);
      _mm_sfence();
    } else {
      for (; n >= 64; n -= 64, d += 64) {
        storeAi(d, z);
        storeAi(d + 16, z);
        storeAi(d + 32, z);
        storeAi(d + 48, z);
      }
      for (; n >= 16; n -= 16, d += 16) storeAi(d, z);
    }
  }
  const mk64u zero = 0;
  if (n >= 8) {
    std::memcpy(d + n - 8, &zero, 8);
    if (n > 8) std::memcpy(d, &zero, 8);
  } else if (n >= 4) {
    std::memcpy(d + n - 4, &zero, 4);
    if (n > 4) std::memcpy(d, &zero, 4);
  } else {
    for (size_t i = 0; i < n; ++i) d[i] = 0;
  }
}

void w7_ownsSet_16u(mk16u val, mk16u* d, int len) { fill<2>(&val, d, len); }
void w7_ownsSet_32s(mk32s val, mk32s* d, int len) { fill<4>(&val, d, len); }
void w7_ownsSet_64s(mk64s val, mk64s* d, int len) { fill<8>(&val, d, len); }
void w7_ownsSet_64sc(mk64sc val, mk64sc* d, int len) { fill<16>(&val, d, len); }

void w7_ownsFlip_8u_I_W7(mk8u* p, int len) { flipInPlace(p, len); }
void w7_ownsFlip_16u_I_W7(mk16u* p, int len) { flipInPlace(p, len); }

void w7_ownsFlip_32f_I_W7(mk32f* p, int len) {
  if (len < 16 || (len & 1) || (addrOf(p) & 3)) {
    flipInPlace(p, len);
    return;
  }
  mk8u* lo = reinterpret_cast<mk8u*>(p);
  mk8u* hi = reinterpret_cast<mk8u*>(p + len - 4);
  for (; hi - lo >= 16; lo += 16, hi -= 16) {
    const __m128i a = loadi(lo), b = loadi(hi);
    storei(lo, _mm_shuffle_epi32(b, 0x1B));
    storei(hi, _mm_shuffle_epi32(a, 0x1B));
  }
  // Fewer than 8 elements remain in the middle.
  mk32u* l = reinterpret_cast<mk32u*>(lo);
  mk32u* h = reinterpret_cast<mk32u*>(hi) + 3;
  for (; l < h; ++l, --h) {
    const mk32u t = *l;
    *l = *h;
    *h = t;
  }
}

void w7_ownsFlip_8u_W7(mk8u const* s, mk8u* d, int len) { flipOutOfPlace(s, d, len); }
void w7_ownsFlip_16u_W7(mk16u const* s, mk16u* d, int len) { flipOutOfPlace(s, d, len); }
void w7_ownsFlip_32f_W7(mk32f const* s, mk32f* d, int len) {
  int i = 0;
  for (; i + 4 <= len; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<__m128i const*>(s + len - 4 - i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_shuffle_epi32(v, 0x1B));
  }
  for (; i < len; ++i) std::memcpy(d + i, s + len - 1 - i, 4);
}

#include "kernels/copy/CopyBody.h"

namespace {

// The inner kernels behind the checked entry points.
struct CopySse2Form : mksimd::Sse2 {
  static constexpr auto copyBytes = w7_ownsCopy_8u;
  static constexpr auto moveBytes = w7_ownsMove_8u_W7;
  static constexpr auto zeroBytes = w7_ownsZero_8u;
  static constexpr auto set32s = w7_ownsSet_32s;
  static constexpr auto set64s = w7_ownsSet_64s;
};

using F = entry::Body<CopySse2Form>;

}  // namespace

int w7_mksCopy_32f(mk32f const* s, mk32f* d, int len) { return F::copy(s, d, len); }
int w7_mksCopy_64f(mk64f const* s, mk64f* d, int len) { return F::copy(s, d, len); }
int w7_mksCopy_32s(mk32s const* s, mk32s* d, int len) { return F::copy(s, d, len); }
int w7_mksCopy_8u(mk8u const* s, mk8u* d, int len) { return F::copy(s, d, len); }
int w7_mksMove_32f(mk32f const* s, mk32f* d, int len) { return F::move32f(s, d, len); }
int w7_mksSet_32f(mk32f val, mk32f* d, int len) { return F::set32f(val, d, len); }
int w7_mksSet_64f(mk64f val, mk64f* d, int len) { return F::set64f(val, d, len); }
int w7_mksZero_32f(mk32f* d, int len) { return F::zero(d, len); }
int w7_mksZero_64f(mk64f* d, int len) { return F::zero(d, len); }
int w7_mksZero_8u(mk8u* d, int len) { return F::zero(d, len); }

int w7_mksFlip_32f_I(mk32f* p, int len) {
  if (!p) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  w7_ownsFlip_32f_I_W7(p, len);
  return mkStsNoErr;
}
