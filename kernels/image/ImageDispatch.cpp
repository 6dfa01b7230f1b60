/*
 * Routes the public image copy and fill to the build picked by mkJumpIndexForMergedLibs, handing
 * back its status unchanged. Slots 0 and 1 both hold the SSE2 form.
 */
#include "kernels/mkiImage.h"

int (*const mkiCopy_8u_C4R_arraddr[4])(mk8u const*, int, mk8u*, int, mkiSize) = {w7_mkiCopy_8u_C4R, w7_mkiCopy_8u_C4R,
                                                                                 v8_mkiCopy_8u_C4R, p8_mkiCopy_8u_C4R};
int (*const mkiSet_8u_C4R_arraddr[4])(mk8u const*, mk8u*, int, mkiSize) = {w7_mkiSet_8u_C4R, w7_mkiSet_8u_C4R,
                                                                           v8_mkiSet_8u_C4R, p8_mkiSet_8u_C4R};

int mkiCopy_8u_C4R(mk8u const* pSrc, int srcStep, mk8u* pDst, int dstStep, mkiSize roiSize) {
  // The index must already lie in 0 to 3, the bounds of the table.
  return mkiCopy_8u_C4R_arraddr[mkJumpIndexForMergedLibs](pSrc, srcStep, pDst, dstStep, roiSize);
}

int mkiSet_8u_C4R(mk8u const* pValue, mk8u* pDst, int dstStep, mkiSize roiSize) {
  return mkiSet_8u_C4R_arraddr[mkJumpIndexForMergedLibs](pValue, pDst, dstStep, roiSize);
}
