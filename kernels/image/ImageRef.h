#pragma once
// Plain scalar references of the image copy and fill, with the same argument checks and statuses
// as every build. Tests compare each build against these.

#include "kernels/mkiImage.h"

int ref_mkiCopy_8u_C4R(mk8u const* pSrc, int srcStep, mk8u* pDst, int dstStep, mkiSize roiSize);
int ref_mkiSet_8u_C4R(mk8u const* pValue, mk8u* pDst, int dstStep, mkiSize roiSize);
