#pragma once
// Conversions between the kernel element types, in every build.
//
// Two are public entry points (integer samples to floats); the rest are inner kernels that check
// nothing. The scaled float-to-integer kernels (_Sfs) multiply by 2^-scaleFactor, clamp, convert
// with rndMode 0 toward zero or any other value to nearest-even (switching the SSE rounding mode
// for the call when needed), saturate to the destination type and map NaN to 0; afterwards the
// caller's rounding mode and invalid-operation flag are as before the call. The half-precision
// kernels work on IEEE binary16 bit patterns (mk16f).

#include "kernels/MKernelTypes.h"

// Dispatched entry points: source null or destination null -8, then length <= 0 -6.
int mksConvert_16s32f(mk16s const* pSrc, mk32f* pDst, int len);
int mksConvert_32s32f(mk32s const* pSrc, mk32f* pDst, int len);

using MkConvert16s32fFn = int(mk16s const*, mk32f*, int);
using MkConvert32s32fFn = int(mk32s const*, mk32f*, int);
extern MkConvert16s32fFn* const mksConvert_16s32f_arraddr[4];
extern MkConvert32s32fFn* const mksConvert_32s32f_arraddr[4];

int w7_mksConvert_16s32f(mk16s const* pSrc, mk32f* pDst, int len);
int w7_mksConvert_32s32f(mk32s const* pSrc, mk32f* pDst, int len);
int v8_mksConvert_16s32f(mk16s const* pSrc, mk32f* pDst, int len);
int v8_mksConvert_32s32f(mk32s const* pSrc, mk32f* pDst, int len);
int p8_mksConvert_16s32f(mk16s const* pSrc, mk32f* pDst, int len);
int p8_mksConvert_32s32f(mk32s const* pSrc, mk32f* pDst, int len);

// Inner kernels; len > 0 and valid pointers.
void w7_ownmksCnvrt_8s32f(mk8s const* pSrc, mk32f* pDst, int len);
void w7_ownmksCnvrt_8u32f(mk8u const* pSrc, mk32f* pDst, int len);
void w7_ownmksCnvrt_16s32f(mk16s const* pSrc, mk32f* pDst, int len);
void w7_ownmksCnvrt_16u32f(mk16u const* pSrc, mk32f* pDst, int len);
void w7_ownmksCnvrt_32s32f(mk32s const* pSrc, mk32f* pDst, int len);
void w7_ownmksCnvrt_32s64f(mk32s const* pSrc, mk64f* pDst, int len);
void w7_ownmksCnvrt_32f8s_Sfs(mk32f const* pSrc, mk8s* pDst, int len, int rndMode, int sf);
void w7_ownmksCnvrt_32f8u_Sfs(mk32f const* pSrc, mk8u* pDst, int len, int rndMode, int sf);
void w7_ownmksCnvrt_32f16s_Sfs(mk32f const* pSrc, mk16s* pDst, int len, int rndMode, int sf);
void w7_ownmksCnvrt_32f16u_Sfs(mk32f const* pSrc, mk16u* pDst, int len, int rndMode, int sf);
void w7_ownmksCnvrt_32f32s_Sfs(mk32f const* pSrc, mk32s* pDst, int len, int rndMode, int sf);
void w7_ownmksCnvrt_64f32s_Sfs(mk64f const* pSrc, mk32s* pDst, int len, int rndMode, int sf);
void w7_ownmksCnvrt_16f32f(mk16f const* pSrc, mk32f* pDst, int len);
void w7_ownmksCnvrt_32f16f_Asm(mk32f const* pSrc, mk16f* pDst, int len, int rndMode);
void w7_ownmksCnvrt_16s16f(mk16s const* pSrc, mk16f* pDst, int len, int rndMode);
void w7_ownmksCnvrt_16f16s_Asm(mk16f const* pSrc, mk16s* pDst, int len, int rndMode, int sf);

void v8_ownmksCnvrt_8s32f(mk8s const* pSrc, mk32f* pDst, int len);
void v8_ownmksCnvrt_8u32f(mk8u const* pSrc, mk32f* pDst, int len);
void v8_ownmksCnvrt_16s32f(mk16s const* pSrc, mk32f* pDst, int len);
void v8_ownmksCnvrt_16u32f(mk16u const* pSrc, mk32f* pDst, int len);
void v8_ownmksCnvrt_32s32f(mk32s const* pSrc, mk32f* pDst, int len);
void v8_ownmksCnvrt_32s64f(mk32s const* pSrc, mk64f* pDst, int len);
void v8_ownmksCnvrt_32f8s_Sfs(mk32f const* pSrc, mk8s* pDst, int len, int rndMode, int sf);
void v8_ownmksCnvrt_32f8u_Sfs(mk32f const* pSrc, mk8u* pDst, int len, int rndMode, int sf);
void v8_ownmksCnvrt_32f16s_Sfs(mk32f const* pSrc, mk16s* pDst, int len, int rndMode, int sf);
void v8_ownmksCnvrt_32f16u_Sfs(mk32f const* pSrc, mk16u* pDst, int len, int rndMode, int sf);
void v8_ownmksCnvrt_32f32s_Sfs(mk32f const* pSrc, mk32s* pDst, int len, int rndMode, int sf);
void v8_ownmksCnvrt_64f32s_Sfs(mk64f const* pSrc, mk32s* pDst, int len, int rndMode, int sf);
void v8_ownmksCnvrt_16f32f(mk16f const* pSrc, mk32f* pDst, int len);
void v8_ownmksCnvrt_32f16f_Asm(mk32f const* pSrc, mk16f* pDst, int len, int rndMode);
void v8_ownmksCnvrt_16s16f(mk16s const* pSrc, mk16f* pDst, int len, int rndMode);
void v8_ownmksCnvrt_16f16s_Asm(mk16f const* pSrc, mk16s* pDst, int len, int rndMode, int sf);

void p8_ownmksCnvrt_8s32f(mk8s const* pSrc, mk32f* pDst, int len);
void p8_ownmksCnvrt_8u32f(mk8u const* pSrc, mk32f* pDst, int len);
void p8_ownmksCnvrt_16s32f(mk16s const* pSrc, mk32f* pDst, int len);
void p8_ownmksCnvrt_16u32f(mk16u const* pSrc, mk32f* pDst, int len);
void p8_ownmksCnvrt_32s32f(mk32s const* pSrc, mk32f* pDst, int len);
void p8_ownmksCnvrt_32s64f(mk32s const* pSrc, mk64f* pDst, int len);
void p8_ownmksCnvrt_32f8s_Sfs(mk32f const* pSrc, mk8s* pDst, int len, int rndMode, int sf);
void p8_ownmksCnvrt_32f8u_Sfs(mk32f const* pSrc, mk8u* pDst, int len, int rndMode, int sf);
void p8_ownmksCnvrt_32f16s_Sfs(mk32f const* pSrc, mk16s* pDst, int len, int rndMode, int sf);
void p8_ownmksCnvrt_32f16u_Sfs(mk32f const* pSrc, mk16u* pDst, int len, int rndMode, int sf);
void p8_ownmksCnvrt_32f32s_Sfs(mk32f const* pSrc, mk32s* pDst, int len, int rndMode, int sf);
void p8_ownmksCnvrt_64f32s_Sfs(mk64f const* pSrc, mk32s* pDst, int len, int rndMode, int sf);
void p8_ownmksCnvrt_16f32f(mk16f const* pSrc, mk32f* pDst, int len);
void p8_ownmksCnvrt_32f16f_Asm(mk32f const* pSrc, mk16f* pDst, int len, int rndMode);
void p8_ownmksCnvrt_16s16f(mk16s const* pSrc, mk16f* pDst, int len, int rndMode);
void p8_ownmksCnvrt_16f16s_Asm(mk16f const* pSrc, mk16s* pDst, int len, int rndMode, int sf);
