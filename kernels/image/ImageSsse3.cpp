// SSSE3 form of the image copy and fill.
#include <emmintrin.h>
#include <tmmintrin.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/KernelCacheSize.h"
#include "kernels/mkCpu.h"
#include "kernels/mkiImage.h"

#pragma GCC target("ssse3")

#include "kernels/image/ImageBody.h"

int v8_mkiCopy_8u_C4R(const mk8u* pSrc, int srcStep, mk8u* pDst, int dstStep, mkiSize roiSize) {
  return mkimage::copy<mkimage::V8>(pSrc, srcStep, pDst, dstStep, roiSize);
}

int v8_mkiSet_8u_C4R(const mk8u* pValue, mk8u* pDst, int dstStep, mkiSize roiSize) {
  return mkimage::set<mkimage::V8>(pValue, pDst, dstStep, roiSize);
}
