#pragma once
// Copy and fill of images of 4-byte pixels, in every build.
//
// An image is a pointer to its first pixel, a step (bytes from the start of one row to the start
// of the next) and a size in pixels. The kernels never look into a pixel's bytes. Entry points
// jump through their <entry>_arraddr table {w7_, w7_, v8_, p8_} to the build chosen by
// mkStaticInit; p8_ runs the SSSE3 bodies. Every form checks its pointers (-8) before the size
// (-6: width or height not positive) and writes nothing on a failed check. Large images are
// written with non-temporal stores and a store fence; only the store kind changes. Source and
// destination must not overlap; steps are not checked.

#include "kernels/MKernelTypes.h"

struct mkiSize {
  int width;
  int height;
};

// Dispatched entry points.
int mkiCopy_8u_C4R(mk8u const* pSrc, int srcStep, mk8u* pDst, int dstStep, mkiSize roiSize);
// pValue: the 4 bytes written into every pixel, in their order.
int mkiSet_8u_C4R(mk8u const* pValue, mk8u* pDst, int dstStep, mkiSize roiSize);

extern int (*const mkiCopy_8u_C4R_arraddr[4])(mk8u const*, int, mk8u*, int, mkiSize);
extern int (*const mkiSet_8u_C4R_arraddr[4])(mk8u const*, mk8u*, int, mkiSize);

// SSE2 build: rows copied one by one (or the whole image as one row when it is contiguous),
// streaming above 1 MiB; fill streaming above 512 KiB when the largest cache is no bigger.
int w7_mkiCopy_8u_C4R(mk8u const* pSrc, int srcStep, mk8u* pDst, int dstStep, mkiSize roiSize);
int w7_mkiSet_8u_C4R(mk8u const* pValue, mk8u* pDst, int dstStep, mkiSize roiSize);

// SSSE3 build: the copy streams from half the largest cache (kernels/KernelCacheSize.h) and
// avoids 4 KiB aliasing between its loads and stores; the fill streams above 1 MiB.
int v8_mkiCopy_8u_C4R(mk8u const* pSrc, int srcStep, mk8u* pDst, int dstStep, mkiSize roiSize);
int v8_mkiSet_8u_C4R(mk8u const* pValue, mk8u* pDst, int dstStep, mkiSize roiSize);

// SSE4.1 build: the SSSE3 bodies.
int p8_mkiCopy_8u_C4R(mk8u const* pSrc, int srcStep, mk8u* pDst, int dstStep, mkiSize roiSize);
int p8_mkiSet_8u_C4R(mk8u const* pValue, mk8u* pDst, int dstStep, mkiSize roiSize);
