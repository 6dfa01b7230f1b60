#pragma once
// Image copy and fill of 4-byte pixels: the one body of every form. Included after the form file's
// target pragma and vocabulary; internal linkage. The form type derives from the vocabulary and
// adds what the forms define differently:
//   kImageCopy        false: rows through the SSE2 block copy, streaming above 1 MiB;
//                     true: the SSSE3 whole-image copy (4 KiB alias avoidance, shifted aligned
//                     loads, touch-ahead streaming from half the largest cache);
//   kFillStreamAbove  the fill's first streaming threshold in bytes.
//
// Sections: the SSE2 row copy; the SSSE3 image copy; the row fill; the checked entries.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/KernelCacheSize.h"
#include "kernels/copy/CopyBlocks.h"
#include "kernels/mkCpu.h"
#include "kernels/mkiImage.h"

namespace mki {
namespace {

using namespace mksimd;
using std::size_t;
using std::uint64_t;

template <class Form>
struct Body {
  // ---- SSE2 row copy ------------------------------------------------------------------------

  // Below 64 bytes: 8-byte pieces, then one 4-, 2- and 1-byte piece.
  static void copyTail(mk8u const* s, mk8u* d, size_t n) {
    for (; n >= 8; n -= 8, s += 8, d += 8) mkcopy::piece<8>(s, d);
    if (n & 4) mkcopy::piece<4>(s, d), s += 4, d += 4;
    if (n & 2) mkcopy::piece<2>(s, d), s += 2, d += 2;
    if (n & 1) *d = *s;
  }

  static __m128i load8x2(mk8u const* s) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(s)),
                              _mm_loadl_epi64(reinterpret_cast<__m128i const*>(s + 8)));
  }

  static void copyRow(mk8u const* s, mk8u* d, size_t n, bool streaming) {
    if (n >= 64 && (addrOf(d) & 15)) {
      storei(d, loadi(s));
      const size_t k = 16 - (addrOf(d) & 15);
      s += k, d += k, n -= k;
    }
    if (n >= 64) {
      if (streaming) {
        // Read as 8-byte pieces, written past the cache.
        for (; n >= 64; n -= 64, s += 64, d += 64)
          for (int i = 0; i < 64; i += 16) streami(d + i, load8x2(s + i));
        _mm_sfence();
      } else {
        bool const aligned = (addrOf(s) & 15) == 0;
        for (; n >= 64; n -= 64, s += 64, d += 64) mkcopy::block64(s, d, aligned);
      }
    }
    copyTail(s, d, n);
  }

  static void copyRows(mk8u const* s, int sStep, mk8u* d, int dStep, size_t rowBytes, int height) {
    const uint64_t total = uint64_t(rowBytes) * uint64_t(height);
    bool const streaming = total > 1024 * 1024;
    if (sStep == dStep && uint64_t(sStep) == rowBytes) {
      copyRow(s, d, total, streaming);
      return;
    }
    for (int y = 0; y < height; ++y, s += sStep, d += dStep) copyRow(s, d, rowBytes, streaming);
  }

  // ---- SSSE3 image copy ---------------------------------------------------------------------

  // One row of 64 bytes or more through the cache.
  static void copyRegularRow(mk8u const* s, mk8u* d, size_t n) {
    if (addrOf(d) & 15) {
      storei(d, loadi(s));
      const size_t k = 16 - (addrOf(d) & 15);
      s += k, d += k, n -= k;
    }
    switch (addrOf(s) & 15) {
      case 0: {
        // Loads that trail the stores just made by a little less than a page alias them in the
        // store buffer; such rows go from their end towards their start.
        long const delta = long(addrOf(s) & 4095) - long(addrOf(d) & 4095);
        if (delta >= 3936 || (delta >= -160 && delta < 0))
          mkcopy::copyDown(s, d, n);
        else
          mkcopy::copyUp(s, d, n);
        break;
      }
      case 4:
        mkcopy::copyShifted<4>(s, d, n);
        break;
      case 8:
        mkcopy::copyShifted<8>(s, d, n);
        break;
      case 12:
        mkcopy::copyShifted<12>(s, d, n);
        break;
      default:
        mkcopy::copyUnalignedSource(s, d, n);
        break;
    }
  }

  // One row past the cache: bytes up to an aligned destination, the touch-ahead stream, the last
  // bytes singly. The caller fences after the last row.
  static void copyStreamingRow(mk8u const* s, mk8u* d, size_t n) {
    while (n > 0 && (addrOf(d) & 15)) *d++ = *s++, --n;
    for (size_t i = mkcopy::streamWhole(s, d, n); i < n; ++i) d[i] = s[i];
  }

  static void copyImage(mk8u const* s, int sStep, mk8u* d, int dStep, size_t rowBytes, int height) {
    const uint64_t total = uint64_t(rowBytes) * uint64_t(height);
    if (sStep == dStep && uint64_t(sStep) == rowBytes) {
      rowBytes = size_t(total);
      height = 1;
    }
    bool streaming = total > uint64_t(INT_MAX);
    if (!streaming) {
      if (rowBytes < 64) {
        for (int y = 0; y < height; ++y, s += sStep, d += dStep) mkcopy::copySmall(s, d, rowBytes);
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

  // ---- row fill -----------------------------------------------------------------------------

  // pattern: the 4 value bytes repeated over 32 bytes (16-byte aligned).
  static void setRow(mk8u const* pattern, mk8u* d, size_t n, bool streaming) {
    mk8u* const end = d + n;
    __m128i x = loadAi(pattern);
    if (n >= 64) {
      if (addrOf(d) & 15) {
        storei(d, x);
        const size_t k = 16 - (addrOf(d) & 15);
        d += k, n -= k;
        x = loadi(pattern + k);  // the value's byte phase at the new address
      }
      if (streaming) {
        for (; n >= 64; n -= 64, d += 64)
          for (int i = 0; i < 64; i += 16) streami(d + i, x);
        _mm_sfence();
      } else {
        for (; n >= 64; n -= 64, d += 64)
          for (int i = 0; i < 64; i += 16) storeAi(d + i, x);
      }
    }
    for (int i = 0; i < 3 && n > 16; ++i, d += 16, n -= 16) storei(d, x);
    // Whole values back from the row's end; the last one may cover bytes already holding the
    // same values.
    for (mk8u* p = end; p > d;) {
      p -= 4;
      std::memcpy(p, pattern, 4);
    }
  }

  // ---- checked entries ----------------------------------------------------------------------

  static int copy(mk8u const* pSrc, int srcStep, mk8u* pDst, int dstStep, mkiSize size) {
    if (!pSrc || !pDst) return mkStsNullPtrErr;
    if (size.width <= 0 || size.height <= 0) return mkStsSizeErr;
    const size_t rowBytes = size_t(size.width) * 4;
    if constexpr (Form::kImageCopy)
      copyImage(pSrc, srcStep, pDst, dstStep, rowBytes, size.height);
    else
      copyRows(pSrc, srcStep, pDst, dstStep, rowBytes, size.height);
    return mkStsNoErr;
  }

  static int set(mk8u const* pValue, mk8u* pDst, int dstStep, mkiSize size) {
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
};

}  // namespace
}  // namespace mki
