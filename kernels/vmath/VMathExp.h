#pragma once
// Forms of the exponential (see kernels/mksVectorMath.h for the contract). The three forms are
// the same code over the same table and give identical results and statuses.

#include "kernels/MKernelTypes.h"

int w7_mksExp_32f_A24(mk32f const* src, mk32f* dst, int n);
int v8_mksExp_32f_A24(mk32f const* src, mk32f* dst, int n);
int p8_mksExp_32f_A24(mk32f const* src, mk32f* dst, int n);
