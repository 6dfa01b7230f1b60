#pragma once
// Real FFT of N = 2^order float samples (order 0 to 29), spectrum in the packed Perm layout:
// element 0 = Re X[0], element 1 = Re X[N/2], then Re X[k], Im X[k] for k = 1 .. N/2 - 1.
//
// A specification (FFTSpec_R_32f) is built once per length, in the caller's memory
// (mksFFTInit_R_32f) or in a block of its own (mksFFTInitAlloc_R_32f, released by
// mksFFTFree_R_32f), and only read afterwards: several threads may transform with one
// specification when each passes its own arrays and work buffer (or none). A specification is
// used with the form (w7_ SSE2, v8_ SSSE3, p8_ SSE4.1) that built it.
//
// Statuses: 0, -8 null pointer, -9 allocation failed, -15 order out of range, -16 flag not
// 1, 2, 4 or 8, -17 not a live specification. Flags: 1 scales the forward transform by 1/N,
// 2 the inverse by 1/N, 4 both by 1/sqrt(N), 8 neither (the inverse of the forward is then N*x).
//
// The five plain names jump through their `_arraddr` table {w7, w7, v8, p8} to the form chosen
// at start-up; every routine can be called in each form directly.

#include "kernels/MKernelTypes.h"

// The record at the first 32-byte boundary of its block, 84 bytes, tables behind it in the same
// block. Table fields hold byte offsets from the record's start (0: no table), so the record
// keeps its layout with 8-byte pointers.
struct FFTSpec_R_32f {
  mk32s id;  // 6 while live
  mk32s order;
  mk32s scaleFwd;  // the forward transform multiplies by normFactor
  mk32s scaleInv;  // the inverse transform multiplies by normFactor
  mk32f normFactor;
  mk32s hint;         // stored, never read
  mk32s workBufSize;  // bytes of work buffer without the 32 bytes of alignment slack
  mk32s isAllocated;  // the block came from mksFFTInitAlloc_R_32f
  mk32s reserved0;
  mk32u bitRevTab;
  mk32u twdTab;
  mk32u blkTwdTab;
  mk32u outerTwdTab;
  mk32u realRecTab;
  mk32u ccsRecTab;
  mk32s reserved1[3];
  mk32u stepTwdTab[3];
};
static_assert(sizeof(FFTSpec_R_32f) == 84, "the header is 21 words");

inline constexpr mk32s kFFTSpecId = 6;

// Dispatched entry points.
int mksFFTInitAlloc_R_32f(FFTSpec_R_32f** specOut, int order, int flag, int hint);
int mksFFTFree_R_32f(FFTSpec_R_32f* spec);
int mksFFTGetBufSize_R_32f(FFTSpec_R_32f const* spec, int* size);
int mksFFTFwd_RToPerm_32f_I(mk32f* srcDst, FFTSpec_R_32f const* spec, mk8u* buffer);
int mksFFTInv_PermToR_32f_I(mk32f* srcDst, FFTSpec_R_32f const* spec, mk8u* buffer);

using MksFFTInitAllocFn = int (*)(FFTSpec_R_32f**, int, int, int);
using MksFFTFreeFn = int (*)(FFTSpec_R_32f*);
using MksFFTGetBufSizeFn = int (*)(FFTSpec_R_32f const*, int*);
using MksFFTTransformIFn = int (*)(mk32f*, FFTSpec_R_32f const*, mk8u*);
using MksFFTGetSizeFn = int (*)(int, int, int, int*, int*, int*);
using MksFFTInitFn = int (*)(FFTSpec_R_32f**, int, int, int, mk8u*, mk8u*);
using MksFFTTransformFn = int (*)(mk32f const*, mk32f*, FFTSpec_R_32f const*, mk8u*);

extern const MksFFTInitAllocFn mksFFTInitAlloc_R_32f_arraddr[4];
extern const MksFFTFreeFn mksFFTFree_R_32f_arraddr[4];
extern const MksFFTGetBufSizeFn mksFFTGetBufSize_R_32f_arraddr[4];
extern const MksFFTTransformIFn mksFFTFwd_RToPerm_32f_I_arraddr[4];
extern const MksFFTTransformIFn mksFFTInv_PermToR_32f_I_arraddr[4];

// The nine routines of each form. specMem and initBuf need the sizes mksFFTGetSize_R_32f gives
// (initBuf only from order 11 on); buffer may be null or hold mksFFTGetBufSize_R_32f bytes. src
// and dst are the same array or do not overlap, at any alignment.
int w7_mksFFTGetSize_R_32f(int order, int flag, int hint, int* specSize, int* initBufSize, int* workBufSize);
int w7_mksFFTInit_R_32f(FFTSpec_R_32f** specOut, int order, int flag, int hint, mk8u* specMem, mk8u* initBuf);
int w7_mksFFTInitAlloc_R_32f(FFTSpec_R_32f** specOut, int order, int flag, int hint);
int w7_mksFFTFree_R_32f(FFTSpec_R_32f* spec);
int w7_mksFFTGetBufSize_R_32f(FFTSpec_R_32f const* spec, int* size);
int w7_mksFFTFwd_RToPerm_32f(mk32f const* src, mk32f* dst, FFTSpec_R_32f const* spec, mk8u* buffer);
int w7_mksFFTFwd_RToPerm_32f_I(mk32f* srcDst, FFTSpec_R_32f const* spec, mk8u* buffer);
int w7_mksFFTInv_PermToR_32f(mk32f const* src, mk32f* dst, FFTSpec_R_32f const* spec, mk8u* buffer);
int w7_mksFFTInv_PermToR_32f_I(mk32f* srcDst, FFTSpec_R_32f const* spec, mk8u* buffer);

int v8_mksFFTGetSize_R_32f(int order, int flag, int hint, int* specSize, int* initBufSize, int* workBufSize);
int v8_mksFFTInit_R_32f(FFTSpec_R_32f** specOut, int order, int flag, int hint, mk8u* specMem, mk8u* initBuf);
int v8_mksFFTInitAlloc_R_32f(FFTSpec_R_32f** specOut, int order, int flag, int hint);
int v8_mksFFTFree_R_32f(FFTSpec_R_32f* spec);
int v8_mksFFTGetBufSize_R_32f(FFTSpec_R_32f const* spec, int* size);
int v8_mksFFTFwd_RToPerm_32f(mk32f const* src, mk32f* dst, FFTSpec_R_32f const* spec, mk8u* buffer);
int v8_mksFFTFwd_RToPerm_32f_I(mk32f* srcDst, FFTSpec_R_32f const* spec, mk8u* buffer);
int v8_mksFFTInv_PermToR_32f(mk32f const* src, mk32f* dst, FFTSpec_R_32f const* spec, mk8u* buffer);
int v8_mksFFTInv_PermToR_32f_I(mk32f* srcDst, FFTSpec_R_32f const* spec, mk8u* buffer);

int p8_mksFFTGetSize_R_32f(int order, int flag, int hint, int* specSize, int* initBufSize, int* workBufSize);
int p8_mksFFTInit_R_32f(FFTSpec_R_32f** specOut, int order, int flag, int hint, mk8u* specMem, mk8u* initBuf);
int p8_mksFFTInitAlloc_R_32f(FFTSpec_R_32f** specOut, int order, int flag, int hint);
int p8_mksFFTFree_R_32f(FFTSpec_R_32f* spec);
int p8_mksFFTGetBufSize_R_32f(FFTSpec_R_32f const* spec, int* size);
int p8_mksFFTFwd_RToPerm_32f(mk32f const* src, mk32f* dst, FFTSpec_R_32f const* spec, mk8u* buffer);
int p8_mksFFTFwd_RToPerm_32f_I(mk32f* srcDst, FFTSpec_R_32f const* spec, mk8u* buffer);
int p8_mksFFTInv_PermToR_32f(mk32f const* src, mk32f* dst, FFTSpec_R_32f const* spec, mk8u* buffer);
int p8_mksFFTInv_PermToR_32f_I(mk32f* srcDst, FFTSpec_R_32f const* spec, mk8u* buffer);
