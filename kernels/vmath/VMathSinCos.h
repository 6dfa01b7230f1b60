#pragma once
// Forms of the sine and cosine (see kernels/mksVectorMath.h for the contract) and of the
// reduction by pi/2 that their scalar routine uses for |x| >= 2^17.
//
// The float function is the same in every form: reduction by pi/2 and polynomials in double for
// |x| <= 10000, the double routine beyond. The double function's blocks use the table method with
// 64 entries and degree-4 polynomials in w7 and with 128 entries and degree-3 polynomials in v8
// and p8, so an ordinary result may differ in its last bit between w7 and the others; the scalar
// routine (|x| >= 90112, infinities, NaNs) is the same everywhere.

#include "kernels/MKernelTypes.h"

int w7_mksSinCos_32f_A24(mk32f const* src, mk32f* sinDst, mk32f* cosDst, int n);
int v8_mksSinCos_32f_A24(mk32f const* src, mk32f* sinDst, mk32f* cosDst, int n);
int p8_mksSinCos_32f_A24(mk32f const* src, mk32f* sinDst, mk32f* cosDst, int n);

int w7_mksSinCos_64f_A53(mk64f const* src, mk64f* sinDst, mk64f* cosDst, int n);
int v8_mksSinCos_64f_A53(mk64f const* src, mk64f* sinDst, mk64f* cosDst, int n);
int p8_mksSinCos_64f_A53(mk64f const* src, mk64f* sinDst, mk64f* cosDst, int n);

// x finite with |x| >= 2^17: writes {r_hi, r_lo} with x = (4k + q)*pi/2 + r_hi + r_lo,
// |r_hi| <= pi/4, and returns q in 0..3.
int w7_mkvreduce_pio2d(double x, double* r);
int v8_mkvreduce_pio2d(double x, double* r);
int p8_mkvreduce_pio2d(double x, double* r);
