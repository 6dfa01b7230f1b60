#pragma once
// Image copy and fill of 4-byte pixels: the one body of every form. A form is a type whose
// constants choose the copy scheme and the fill's streaming threshold; the form files include
// this after their target pragma and only instantiate `copy<Form>` and `set<Form>`. Everything
// has internal linkage, so each form file gets its own code for its instruction set.
//
// Sections: primitives; the row copy of the SSE2 form; the image copy of the SSSE3 forms
// (regular rows with 4 KiB alias avoidance and shifted aligned loads, streaming rows with a
// touch-ahead); the row fill; the checked entries.

#include <emmintrin.h>
#include <tmmintrin.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/KernelCacheSize.h"
#include "kernels/mkCpu.h"
#include "kernels/mkiImage.h"

namespace mkimage {
namespace {

using std::size_t;
using std::uint64_t;
using std::uintptr_t;

// The SSE2 form: rows through one block routine, streaming above 1 MiB; fill streaming above
// 512 KiB.
struct W7 {
  static constexpr bool kImageCopy = false;
  static constexpr uint64_t kFillStreamAbove = 512 * 1024;
};

// The SSSE3 and SSE4.1 forms: the whole-image copy; fill streaming above 1 MiB.
struct V8 {
  static constexpr bool kImageCopy = true;
  static constexpr uint64_t kFillStreamAbove = 1024 * 1024;
};

// ---- primitives -------------------------------------------------------------------------------

inline uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
inline __m128i loadu(const mk8u* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i loada(const mk8u* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
inline void storeu(mk8u* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline void storea(mk8u* p, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
inline void stream(mk8u* p, __m128i v) { _mm_stream_si128(reinterpret_cast<__m128i*>(p), v); }

template <size_t N>
inline void piece(const mk8u* s, mk8u* d) {
  std::memcpy(d, s, N);
}

// 64 bytes to a 16-byte aligned destination.
template <bool AlignedLoads>
inline void block64(const mk8u* s, mk8u* d) {
  __m128i a, b, c, e;
  if constexpr (AlignedLoads) {
    a = loada(s), b = loada(s + 16), c = loada(s + 32), e = loada(s + 48);
  } else {
    a = loadu(s), b = loadu(s + 16), c = loadu(s + 32), e = loadu(s + 48);
  }
  storea(d, a);
  storea(d + 16, b);
  storea(d + 32, c);
  storea(d + 48, e);
}

// ---- SSE2 row copy ----------------------------------------------------------------------------

// Below 64 bytes: 8-byte pieces, then one 4-, 2- and 1-byte piece.
inline void copyTailW7(const mk8u* s, mk8u* d, size_t n) {
  for (; n >= 8; n -= 8, s += 8, d += 8) piece<8>(s, d);
  if (n & 4) piece<4>(s, d), s += 4, d += 4;
  if (n & 2) piece<2>(s, d), s += 2, d += 2;
  if (n & 1) *d = *s;
}

inline __m128i load8x2(const mk8u* s) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 8)));
}

inline void copyRowW7(const mk8u* s, mk8u* d, size_t n, bool streaming) {
  if (n >= 64 && (addr(d) & 15)) {
    storeu(d, loadu(s));
    const size_t k = 16 - (addr(d) & 15);
    s += k, d += k, n -= k;
  }
  if (n >= 64) {
    if (streaming) {
      for (; n >= 64; n -= 64, s += 64, d += 64) {
        const __m128i a = load8x2(s), b = load8x2(s + 16), c = load8x2(s + 32), e = load8x2(s + 48);
        stream(d, a);
        stream(d + 16, b);
        stream(d + 32, c);
        stream(d + 48, e);
      }
      _mm_sfence();
    } else if ((addr(s) & 15) == 0) {
      for (; n >= 64; n -= 64, s += 64, d += 64) block64<true>(s, d);
    } else {
      for (; n >= 64; n -= 64, s += 64, d += 64) block64<false>(s, d);
    }
  }
  copyTailW7(s, d, n);
}

inline void copyImageW7(const mk8u* s, int sStep, mk8u* d, int dStep, size_t rowBytes, int height) {
  const uint64_t total = uint64_t(rowBytes) * uint64_t(height);
  const bool streaming = total > 1024 * 1024;
  if (sStep == dStep && uint64_t(sStep) == rowBytes) {
    copyRowW7(s, d, total, streaming);
    return;
  }
  for (int y = 0; y < height; ++y, s += sStep, d += dStep) copyRowW7(s, d, rowBytes, streaming);
}

// ---- SSSE3 image copy -------------------------------------------------------------------------

// Rows below 64 bytes: 32, 16, 8 and 4 bytes from the front as the count's bits say, then the
// last 1 to 3 bytes from the end.
inline void copySmallRow(const mk8u* s, mk8u* d, size_t n) {
  size_t o = 0;
  if (n & 32) piece<8>(s, d), piece<8>(s + 8, d + 8), piece<8>(s + 16, d + 16), piece<8>(s + 24, d + 24), o = 32;
  if (n & 16) piece<8>(s + o, d + o), piece<8>(s + o + 8, d + o + 8), o += 16;
  if (n & 8) piece<8>(s + o, d + o), o += 8;
  if (n & 4) piece<4>(s + o, d + o), o += 4;
  for (size_t i = n; i > o;) --i, d[i] = s[i];
}

// Remainders below 64 bytes: 32, 16, 8, 4, 2, 1 upwards from the start.
inline void piecesUp(const mk8u* s, mk8u* d, size_t n) {
  if (n & 32) piece<32>(s, d), s += 32, d += 32;
  if (n & 16) piece<16>(s, d), s += 16, d += 16;
  if (n & 8) piece<8>(s, d), s += 8, d += 8;
  if (n & 4) piece<4>(s, d), s += 4, d += 4;
  if (n & 2) piece<2>(s, d), s += 2, d += 2;
  if (n & 1) *d = *s;
}

// The same downwards from the ends se and de: 1, 2, 4, 8, 16, 32.
inline void piecesDown(const mk8u* se, mk8u* de, size_t n) {
  if (n & 1) se -= 1, de -= 1, *de = *se;
  if (n & 2) se -= 2, de -= 2, piece<2>(se, de);
  if (n & 4) se -= 4, de -= 4, piece<4>(se, de);
  if (n & 8) se -= 8, de -= 8, piece<8>(se, de);
  if (n & 16) se -= 16, de -= 16, piece<16>(se, de);
  if (n & 32) se -= 32, de -= 32, piece<32>(se, de);
}

inline void copyUnalignedSource(const mk8u* s, mk8u* d, size_t n) {
  for (; n >= 64; n -= 64, s += 64, d += 64) block64<false>(s, d);
  piecesUp(s, d, n);
}

// Source Off (4, 8 or 12) bytes past a 16-byte boundary: aligned loads joined by a byte shift.
// Each block also loads the 16 bytes after it, so the loop ends while that load stays inside the
// row; the rest goes the unaligned way.
template <int Off>
inline void copyShifted(const mk8u* s, mk8u* d, size_t n) {
  storea(d, loadu(s));
  s += 16, d += 16, n -= 16;
  __m128i prev = loada(s - Off);
  for (; n >= size_t(80 - Off); n -= 64, s += 64, d += 64) {
    const mk8u* base = s - Off;
    const __m128i x1 = loada(base + 16), x2 = loada(base + 32), x3 = loada(base + 48), x4 = loada(base + 64);
    storea(d, _mm_alignr_epi8(x1, prev, Off));
    storea(d + 16, _mm_alignr_epi8(x2, x1, Off));
    storea(d + 32, _mm_alignr_epi8(x3, x2, Off));
    storea(d + 48, _mm_alignr_epi8(x4, x3, Off));
    prev = x4;
  }
  copyUnalignedSource(s, d, n);
}

// One row of 64 bytes or more through the cache.
inline void copyRegularRow(const mk8u* s, mk8u* d, size_t n) {
  if (addr(d) & 15) {
    storeu(d, loadu(s));
    const size_t k = 16 - (addr(d) & 15);
    s += k, d += k, n -= k;
  }
  switch (addr(s) & 15) {
    case 0: {
      // Loads that trail the stores just made by a little less than a page alias them in the
      // store buffer; such rows go from their end towards their start.
      const long delta = long(addr(s) & 4095) - long(addr(d) & 4095);
      if (delta >= 3936 || (delta >= -160 && delta < 0)) {
        piecesDown(s + n, d + n, n & 63);
        for (size_t i = n & ~size_t(63); i > 0;) {
          i -= 64;
          block64<true>(s + i, d + i);
        }
      } else {
        for (; n >= 64; n -= 64, s += 64, d += 64) block64<true>(s, d);
        piecesUp(s, d, n);
      }
      break;
    }
    case 4: copyShifted<4>(s, d, n); break;
    case 8: copyShifted<8>(s, d, n); break;
    case 12: copyShifted<12>(s, d, n); break;
    default: copyUnalignedSource(s, d, n); break;
  }
}

inline void touch(const mk8u* p, mk8u& sink) { sink ^= *static_cast<const volatile mk8u*>(p); }

// One row past the cache: each whole 256 KiB of source is read in (one byte of every 64) before
// it is copied with non-temporal stores; the caller fences after the last row.
inline void copyStreamingRow(const mk8u* s, mk8u* d, size_t n) {
  constexpr size_t kBlock = 256 * 1024;
  while (n > 0 && (addr(d) & 15)) *d++ = *s++, --n;
  mk8u sink = 0;
  for (; n >= kBlock; n -= kBlock, s += kBlock, d += kBlock) {
    for (size_t i = 0; i < kBlock; i += 64) touch(s + i, sink);
    for (size_t i = 0; i < kBlock; i += 16) stream(d + i, loadu(s + i));
  }
  for (size_t i = n; i >= 64; i -= 64) touch(s + i - 64, sink);
  asm volatile("" : : "r"(sink));
  const size_t whole = n & ~size_t(15);
  for (size_t i = 0; i < whole; i += 16) stream(d + i, loadu(s + i));
  for (size_t i = whole; i < n; ++i) d[i] = s[i];
}

inline void copyImage(const mk8u* s, int sStep, mk8u* d, int dStep, size_t rowBytes, int height) {
  const uint64_t total = uint64_t(rowBytes) * uint64_t(height);
  if (sStep == dStep && uint64_t(sStep) == rowBytes) {
    rowBytes = size_t(total);
    height = 1;
  }
  bool streaming = total > uint64_t(INT_MAX);
  if (!streaming) {
    if (rowBytes < 64) {
      for (int y = 0; y < height; ++y, s += sStep, d += dStep) copySmallRow(s, d, rowBytes);
      return;
    }
    int cache = 0;
    streaming = total >= 1024 * 1024 && mkKernelCacheSizeB(&cache) && total >= uint64_t(cache >> 1);
    if (!streaming) {
      for (int y = 0; y < height; ++y, s += sStep, d += dStep) copyRegularRow(s, d, rowBytes);
      return;
    }
  }
  for (int y = 0; y < height; ++y, s += sStep, d += dStep) copyStreamingRow(s, d, rowBytes);
  _mm_sfence();
}

// ---- row fill ---------------------------------------------------------------------------------

// pattern: the 4 value bytes repeated over 32 bytes (16-byte aligned).
inline void setRow(const mk8u* pattern, mk8u* d, size_t n, bool streaming) {
  mk8u* const end = d + n;
  __m128i x = loada(pattern);
  if (n >= 64) {
    if (addr(d) & 15) {
      storeu(d, x);
      const size_t k = 16 - (addr(d) & 15);
      d += k, n -= k;
      x = loadu(pattern + k);  // the value's byte phase at the new address
    }
    if (streaming) {
      for (; n >= 64; n -= 64, d += 64) {
        stream(d, x);
        stream(d + 16, x);
        stream(d + 32, x);
        stream(d + 48, x);
      }
      _mm_sfence();
    } else {
      for (; n >= 64; n -= 64, d += 64) {
        storea(d, x);
        storea(d + 16, x);
        storea(d + 32, x);
        storea(d + 48, x);
      }
    }
  }
  for (int i = 0; i < 3 && n > 16; ++i, d += 16, n -= 16) storeu(d, x);
  // Whole values back from the row's end; the last one may cover bytes already holding the same
  // values.
  for (mk8u* p = end; p > d;) {
    p -= 4;
    std::memcpy(p, pattern, 4);
  }
}

// ---- checked entries --------------------------------------------------------------------------

template <class Form>
int copy(const mk8u* pSrc, int srcStep, mk8u* pDst, int dstStep, mkiSize size) {
  if (!pSrc || !pDst) return mkStsNullPtrErr;
  if (size.width <= 0 || size.height <= 0) return mkStsSizeErr;
  const size_t rowBytes = size_t(size.width) * 4;
  if constexpr (Form::kImageCopy)
    copyImage(pSrc, srcStep, pDst, dstStep, rowBytes, size.height);
  else
    copyImageW7(pSrc, srcStep, pDst, dstStep, rowBytes, size.height);
  return mkStsNoErr;
}

template <class Form>
int set(const mk8u* pValue, mk8u* pDst, int dstStep, mkiSize size) {
  if (!pValue || !pDst) return mkStsNullPtrErr;
  if (size.width <= 0 || size.height <= 0) return mkStsSizeErr;
  size_t rowBytes = size_t(size.width) * 4;
  const uint64_t total = uint64_t(rowBytes) * uint64_t(size.height);
  int rows = size.height;
  if (uint64_t(dstStep) == rowBytes) {
    rowBytes = size_t(total);
    rows = 1;
  }
  bool streaming = false;
  if (total > Form::kFillStreamAbove) {
    int cache = 0;
    streaming = mkGetMaxCacheSizeB(&cache) == mkStsNoErr && total >= uint64_t(cache);
  }
  alignas(16) mk8u pattern[32];
  for (int i = 0; i < 32; ++i) pattern[i] = pValue[i & 3];
  for (int y = 0; y < rows; ++y, pDst += dstStep) setRow(pattern, pDst, rowBytes, streaming);
  return mkStsNoErr;
}

}  // namespace
}  // namespace mkimage
