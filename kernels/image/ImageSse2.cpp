// SSE2 form of the image copy and fill. SSE2 is the x86-64 baseline: no target pragma.
#include "kernels/image/ImageBody.h"

int w7_mkiCopy_8u_C4R(const mk8u* pSrc, int srcStep, mk8u* pDst, int dstStep, mkiSize roiSize) {
  return mkimage::copy<mkimage::W7>(pSrc, srcStep, pDst, dstStep, roiSize);
}

int w7_mkiSet_8u_C4R(const mk8u* pValue, mk8u* pDst, int dstStep, mkiSize roiSize) {
  return mkimage::set<mkimage::W7>(pValue, pDst, dstStep, roiSize);
}
