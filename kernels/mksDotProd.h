#pragma once
// Dot product of two float vectors. The products are rounded to single and summed in up to
// sixteen single-precision lanes whose use depends on the length and on the addresses of the
// two arrays, so the same data at other addresses may differ in the last bits. The SSE2 build
// sums arrays that are not both 16-byte aligned in its own lane plan (blocks of 8 or 12 after
// aligning one source); the SSSE3 and SSE4.1 builds share another (a first group of four, then
// realigned blocks of 12, or pairs only when a source is off a 4-byte boundary).
//
// Status: -8 when src1, src2 or out is null, else -6 when len <= 0; *out is written only on 0.

#include "kernels/MKernelTypes.h"

int mksDotProd_32f(mk32f const* src1, mk32f const* src2, int len, mk32f* out);

using MkDotProd32fFn = int(mk32f const*, mk32f const*, int, mk32f*);
extern MkDotProd32fFn* const mksDotProd_32f_arraddr[4];

int w7_mksDotProd_32f(mk32f const* src1, mk32f const* src2, int len, mk32f* out);
int v8_mksDotProd_32f(mk32f const* src1, mk32f const* src2, int len, mk32f* out);
int p8_mksDotProd_32f(mk32f const* src1, mk32f const* src2, int len, mk32f* out);

// Kernels without checks.
void w7_DotProd_32f(mk32f const* src1, mk32f const* src2, int len, mk32f* out);
void v8_DotProd_32f(mk32f const* src1, mk32f const* src2, int len, mk32f* out);
void p8_DotProd_32f(mk32f const* src1, mk32f const* src2, int len, mk32f* out);

// Real-by-complex and complex dot products of the SSE2 build, reached by no entry point. Every
// sum of products (per part) is accumulated as the float dot product accumulates two 16-byte
// aligned arrays, whatever the placement. 32f32fc: (sum r x re, sum r x im). 32fc, without
// conjugation: (sum re1 re2 - sum im1 im2, sum re1 im2 + sum im1 re2).
void w7_DotProd_32f32fc(mk32f const* src1, mk32fc const* src2, int len, mk32fc* out);
void w7_DotProd_32fc(mk32fc const* src1, mk32fc const* src2, int len, mk32fc* out);
