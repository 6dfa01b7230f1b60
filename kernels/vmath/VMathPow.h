#pragma once
// Forms of the power of two arrays and of the power by a constant (see kernels/mksVectorMath.h
// for the contract). Every form gives the same results bit for bit and the same status: the
// SSSE3 and SSE4.1 forms of mksPow_32f_A24 only form the logarithm table index with masks where
// the SSE2 form shifts, and the three forms of mksPowx_32f_A24 are the same code.

#include "kernels/MKernelTypes.h"

int w7_mksPow_32f_A24(mk32f const* src1, mk32f const* src2, mk32f* dst, int n);
int v8_mksPow_32f_A24(mk32f const* src1, mk32f const* src2, mk32f* dst, int n);
int p8_mksPow_32f_A24(mk32f const* src1, mk32f const* src2, mk32f* dst, int n);

int w7_mksPowx_32f_A24(mk32f const* src, mk32f val, mk32f* dst, int n);
int v8_mksPowx_32f_A24(mk32f const* src, mk32f val, mk32f* dst, int n);
int p8_mksPowx_32f_A24(mk32f const* src, mk32f val, mk32f* dst, int n);
