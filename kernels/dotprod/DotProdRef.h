#pragma once
// Scalar models of the two lane plans of the float dot product, for the tests: sixteen float
// partial sums L[group][lane] filled in the order each build uses, then the same reduction.

#include "kernels/MKernelTypes.h"

// The SSSE3/SSE4.1 plan (used by the v8_ and p8_ forms).
int ref_mksDotProd_32f(mk32f const* src1, mk32f const* src2, int len, mk32f* out);
// The SSE2 plan (w7_).
int ref_w7_mksDotProd_32f(mk32f const* src1, mk32f const* src2, int len, mk32f* out);
