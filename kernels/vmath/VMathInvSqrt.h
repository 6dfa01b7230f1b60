#pragma once
// Forms of the reciprocal and the square root (see kernels/mksVectorMath.h for the contract).
// The reciprocal is the same code in every form. The square root computes ordinary results by
// different means, so they may differ in the last bit between forms:
//   w7: reciprocal-square-root estimate refined by a cubic correction,
//   v8: estimate, one coupled Newton step and an exact residual correction,
//   p8: the correctly rounded hardware square root.
// Special values and statuses are the same in every form.

#include "kernels/MKernelTypes.h"

int w7_mksInv_64f_A53(mk64f const* src, mk64f* dst, int n);
int v8_mksInv_64f_A53(mk64f const* src, mk64f* dst, int n);
int p8_mksInv_64f_A53(mk64f const* src, mk64f* dst, int n);

int w7_mksSqrt_32f_A24(mk32f const* src, mk32f* dst, int n);
int v8_mksSqrt_32f_A24(mk32f const* src, mk32f* dst, int n);
int p8_mksSqrt_32f_A24(mk32f const* src, mk32f* dst, int n);
