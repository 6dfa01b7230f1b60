// SSE4.1 form of the image copy and fill: the SSSE3 bodies, built for SSE4.1.
#include <emmintrin.h>
#include <tmmintrin.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/KernelCacheSize.h"
#include "kernels/mkCpu.h"
#include "kernels/mkiImage.h"

#pragma GCC target("sse4.1")

#include "kernels/image/ImageBody.h"

int p8_mkiCopy_8u_C4R(const mk8u* pSrc, int srcStep, mk8u* pDst, int dstStep, mkiSize roiSize) {
  return mkimage::copy<mkimage::V8>(pSrc, srcStep, pDst, dstStep, roiSize);
}

int p8_mkiSet_8u_C4R(const mk8u* pValue, mk8u* pDst, int dstStep, mkiSize roiSize) {
  return mkimage::set<mkimage::V8>(pValue, pDst, dstStep, roiSize);
}
