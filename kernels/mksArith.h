#pragma once
// Element-wise arithmetic on float vectors: add, subtract, multiply (real and complex), constants,
// multiply-accumulate, square, absolute value and in-place reversal.
//
// Every routine checks its pointers (-8), then the length (-6, a length of 0 included) before it
// writes anything, and returns 0 otherwise. Each element is computed by one operation in its own
// precision, so the result never depends on alignment or length. Constant shortcuts: MulC with a
// value comparing equal to 0 writes +0.0 (even over infinities and NaNs), with 1 copies bit for
// bit; AddC with a value comparing equal to 0 copies bit for bit (so -0.0 elements stay -0.0).
// A NaN constant never takes a shortcut.
//
// Sub subtracts the FIRST array from the second: dst[i] = src2[i] - src1[i].
//
// The public entry points jump through their `_arraddr` table to the build chosen at start-up;
// the w7_ (SSE2), v8_ (SSSE3) and p8_ (SSE4.1) forms can be called directly. The forms agree
// element for element, except AddProduct_32fc, whose SSE2 form adds the two imaginary products
// in the other order (w7: (ar*bi + di) + ai*br; v8/p8: (ai*br + di) + ar*bi).

#include "kernels/MKernelTypes.h"

// Public entry points.
int mksAbs_32f(mk32f const* src, mk32f* dst, int len);
int mksAbs_32f_I(mk32f* srcDst, int len);
int mksAdd_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len);
int mksAdd_32f_I(mk32f const* src, mk32f* srcDst, int len);
int mksAddC_32f(mk32f const* src, mk32f value, mk32f* dst, int len);
int mksAddC_32f_I(mk32f value, mk32f* srcDst, int len);
int mksSub_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len);
int mksSub_32f_I(mk32f const* src, mk32f* srcDst, int len);
int mksMul_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len);
int mksMul_32fc(mk32fc const* src1, mk32fc const* src2, mk32fc* dst, int len);
int mksMulC_32f_I(mk32f value, mk32f* srcDst, int len);
int mksMulC_64f_I(mk64f value, mk64f* srcDst, int len);
int mksAddProduct_32f(mk32f const* src1, mk32f const* src2, mk32f* srcDst, int len);
int mksAddProduct_32fc(mk32fc const* src1, mk32fc const* src2, mk32fc* srcDst, int len);
int mksSqr_32f(mk32f const* src, mk32f* dst, int len);
int mksSqr_32f_I(mk32f* srcDst, int len);
int mksFlip_32f_I(mk32f* srcDst, int len);

// Routine signatures shared by the dispatch tables.
using MkUnary32fFn = int(mk32f const*, mk32f*, int);
using MkUnaryI32fFn = int(mk32f*, int);
using MkBinary32fFn = int(mk32f const*, mk32f const*, mk32f*, int);
using MkBinaryI32fFn = int(mk32f const*, mk32f*, int);
using MkConst32fFn = int(mk32f const*, mk32f, mk32f*, int);
using MkConstI32fFn = int(mk32f, mk32f*, int);
using MkConstI64fFn = int(mk64f, mk64f*, int);
using MkBinary32fcFn = int(mk32fc const*, mk32fc const*, mk32fc*, int);

// Dispatch tables {w7, w7, v8, p8}, indexed by mkJumpIndexForMergedLibs.
extern MkUnary32fFn* const mksAbs_32f_arraddr[4];
extern MkUnaryI32fFn* const mksAbs_32f_I_arraddr[4];
extern MkBinary32fFn* const mksAdd_32f_arraddr[4];
extern MkBinaryI32fFn* const mksAdd_32f_I_arraddr[4];
extern MkConst32fFn* const mksAddC_32f_arraddr[4];
extern MkConstI32fFn* const mksAddC_32f_I_arraddr[4];
extern MkBinary32fFn* const mksSub_32f_arraddr[4];
extern MkBinaryI32fFn* const mksSub_32f_I_arraddr[4];
extern MkBinary32fFn* const mksMul_32f_arraddr[4];
extern MkBinary32fcFn* const mksMul_32fc_arraddr[4];
extern MkConstI32fFn* const mksMulC_32f_I_arraddr[4];
extern MkConstI64fFn* const mksMulC_64f_I_arraddr[4];
extern MkBinary32fFn* const mksAddProduct_32f_arraddr[4];
extern MkBinary32fcFn* const mksAddProduct_32fc_arraddr[4];
extern MkUnary32fFn* const mksSqr_32f_arraddr[4];
extern MkUnaryI32fFn* const mksSqr_32f_I_arraddr[4];
extern MkUnaryI32fFn* const mksFlip_32f_I_arraddr[4];

// SSE2 build. w7_mksMulC_32f has no entry point: the FFT and IIR code call it directly.
int w7_mksAbs_32f(mk32f const* src, mk32f* dst, int len);
int w7_mksAbs_32f_I(mk32f* srcDst, int len);
int w7_mksAdd_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len);
int w7_mksAdd_32f_I(mk32f const* src, mk32f* srcDst, int len);
int w7_mksAddC_32f(mk32f const* src, mk32f value, mk32f* dst, int len);
int w7_mksAddC_32f_I(mk32f value, mk32f* srcDst, int len);
int w7_mksSub_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len);
int w7_mksSub_32f_I(mk32f const* src, mk32f* srcDst, int len);
int w7_mksMul_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len);
int w7_mksMul_32fc(mk32fc const* src1, mk32fc const* src2, mk32fc* dst, int len);
int w7_mksMulC_32f(mk32f const* src, mk32f value, mk32f* dst, int len);
int w7_mksMulC_32f_I(mk32f value, mk32f* srcDst, int len);
int w7_mksMulC_64f_I(mk64f value, mk64f* srcDst, int len);
int w7_mksAddProduct_32f(mk32f const* src1, mk32f const* src2, mk32f* srcDst, int len);
int w7_mksAddProduct_32fc(mk32fc const* src1, mk32fc const* src2, mk32fc* srcDst, int len);
int w7_mksSqr_32f(mk32f const* src, mk32f* dst, int len);
int w7_mksSqr_32f_I(mk32f* srcDst, int len);

// SSSE3 build.
int v8_mksAbs_32f(mk32f const* src, mk32f* dst, int len);
int v8_mksAbs_32f_I(mk32f* srcDst, int len);
int v8_mksAdd_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len);
int v8_mksAdd_32f_I(mk32f const* src, mk32f* srcDst, int len);
int v8_mksAddC_32f(mk32f const* src, mk32f value, mk32f* dst, int len);
int v8_mksAddC_32f_I(mk32f value, mk32f* srcDst, int len);
int v8_mksSub_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len);
int v8_mksSub_32f_I(mk32f const* src, mk32f* srcDst, int len);
int v8_mksMul_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len);
int v8_mksMul_32fc(mk32fc const* src1, mk32fc const* src2, mk32fc* dst, int len);
int v8_mksMulC_32f(mk32f const* src, mk32f value, mk32f* dst, int len);
int v8_mksMulC_32f_I(mk32f value, mk32f* srcDst, int len);
int v8_mksMulC_64f_I(mk64f value, mk64f* srcDst, int len);
int v8_mksAddProduct_32f(mk32f const* src1, mk32f const* src2, mk32f* srcDst, int len);
int v8_mksAddProduct_32fc(mk32fc const* src1, mk32fc const* src2, mk32fc* srcDst, int len);
int v8_mksSqr_32f(mk32f const* src, mk32f* dst, int len);
int v8_mksSqr_32f_I(mk32f* srcDst, int len);
int v8_mksFlip_32f_I(mk32f* srcDst, int len);

// SSE4.1 build: the SSSE3 code under its own names.
int p8_mksAbs_32f(mk32f const* src, mk32f* dst, int len);
int p8_mksAbs_32f_I(mk32f* srcDst, int len);
int p8_mksAdd_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len);
int p8_mksAdd_32f_I(mk32f const* src, mk32f* srcDst, int len);
int p8_mksAddC_32f(mk32f const* src, mk32f value, mk32f* dst, int len);
int p8_mksAddC_32f_I(mk32f value, mk32f* srcDst, int len);
int p8_mksSub_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len);
int p8_mksSub_32f_I(mk32f const* src, mk32f* srcDst, int len);
int p8_mksMul_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len);
int p8_mksMul_32fc(mk32fc const* src1, mk32fc const* src2, mk32fc* dst, int len);
int p8_mksMulC_32f(mk32f const* src, mk32f value, mk32f* dst, int len);
int p8_mksMulC_32f_I(mk32f value, mk32f* srcDst, int len);
int p8_mksMulC_64f_I(mk64f value, mk64f* srcDst, int len);
int p8_mksAddProduct_32f(mk32f const* src1, mk32f const* src2, mk32f* srcDst, int len);
int p8_mksAddProduct_32fc(mk32fc const* src1, mk32fc const* src2, mk32fc* srcDst, int len);
int p8_mksSqr_32f(mk32f const* src, mk32f* dst, int len);
int p8_mksSqr_32f_I(mk32f* srcDst, int len);
int p8_mksFlip_32f_I(mk32f* srcDst, int len);
