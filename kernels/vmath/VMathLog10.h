#pragma once
// Forms of the decimal logarithm (see kernels/mksVectorMath.h for the contract). The three forms
// are the same code over the same table and give identical results.

#include "kernels/MKernelTypes.h"

int w7_mksLog10_32f_A24(mk32f const* src, mk32f* dst, int n);
int v8_mksLog10_32f_A24(mk32f const* src, mk32f* dst, int n);
int p8_mksLog10_32f_A24(mk32f const* src, mk32f* dst, int n);
