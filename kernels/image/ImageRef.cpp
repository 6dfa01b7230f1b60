/*
 * Copies and fills four-channel images byte by byte. Null pointers are tested before sizes, so a
 * null pointer with an empty size reports mkStsNullPtrErr.
 */
#include "kernels/image/ImageRef.h"

#include <cstddef>

int ref_mkiCopy_8u_C4R(mk8u const* pSrc, int srcStep, mk8u* pDst, int dstStep, mkiSize roiSize) {
  if (!pSrc || !pDst) return mkStsNullPtrErr;
  if (roiSize.width <= 0 || roiSize.height <= 0) return mkStsSizeErr;
  const std::size_t rowBytes = std::size_t(roiSize.width) * 4;
  for (int y = 0; y < roiSize.height; ++y) {
    // Steps count bytes, not pixels, and may be negative. Widening y first keeps the offset of a
    // far row from overflowing int.
    mk8u const* s = pSrc + std::ptrdiff_t(y) * srcStep;
    mk8u* d = pDst + std::ptrdiff_t(y) * dstStep;
    for (std::size_t i = 0; i < rowBytes; ++i) d[i] = s[i];
  }
  return mkStsNoErr;
}

int ref_mkiSet_8u_C4R(mk8u const* pValue, mk8u* pDst, int dstStep, mkiSize roiSize) {
  if (!pValue || !pDst) return mkStsNullPtrErr;
  if (roiSize.width <= 0 || roiSize.height <= 0) return mkStsSizeErr;
  for (int y = 0; y < roiSize.height; ++y) {
    mk8u* d = pDst + std::ptrdiff_t(y) * dstStep;
    for (int x = 0; x < roiSize.width; ++x)
      for (int k = 0; k < 4; ++k) d[4 * x + k] = pValue[k];
  }
  return mkStsNoErr;
}
