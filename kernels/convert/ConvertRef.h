#pragma once
// Plain scalar references of the conversions, element by element, with the entry points' checks.
// They compute in the calling thread's floating-point environment; the scaled references round to
// nearest-even (rndMode != 0) or toward zero whatever that environment says.

#include "kernels/MKernelTypes.h"

int ref_mksConvert_16s32f(mk16s const* pSrc, mk32f* pDst, int len);
int ref_mksConvert_32s32f(mk32s const* pSrc, mk32f* pDst, int len);

void ref_ownmksCnvrt_8s32f(mk8s const* pSrc, mk32f* pDst, int len);
void ref_ownmksCnvrt_8u32f(mk8u const* pSrc, mk32f* pDst, int len);
void ref_ownmksCnvrt_16s32f(mk16s const* pSrc, mk32f* pDst, int len);
void ref_ownmksCnvrt_16u32f(mk16u const* pSrc, mk32f* pDst, int len);
void ref_ownmksCnvrt_32s32f(mk32s const* pSrc, mk32f* pDst, int len);
void ref_ownmksCnvrt_32s64f(mk32s const* pSrc, mk64f* pDst, int len);
void ref_ownmksCnvrt_32f8s_Sfs(mk32f const* pSrc, mk8s* pDst, int len, int rndMode, int sf);
void ref_ownmksCnvrt_32f8u_Sfs(mk32f const* pSrc, mk8u* pDst, int len, int rndMode, int sf);
void ref_ownmksCnvrt_32f16s_Sfs(mk32f const* pSrc, mk16s* pDst, int len, int rndMode, int sf);
void ref_ownmksCnvrt_32f16u_Sfs(mk32f const* pSrc, mk16u* pDst, int len, int rndMode, int sf);
void ref_ownmksCnvrt_32f32s_Sfs(mk32f const* pSrc, mk32s* pDst, int len, int rndMode, int sf);
void ref_ownmksCnvrt_64f32s_Sfs(mk64f const* pSrc, mk32s* pDst, int len, int rndMode, int sf);
void ref_ownmksCnvrt_16f32f(mk16f const* pSrc, mk32f* pDst, int len);
void ref_ownmksCnvrt_32f16f_Asm(mk32f const* pSrc, mk16f* pDst, int len, int rndMode);
void ref_ownmksCnvrt_16s16f(mk16s const* pSrc, mk16f* pDst, int len, int rndMode);
void ref_ownmksCnvrt_16f16s_Asm(mk16f const* pSrc, mk16s* pDst, int len, int rndMode, int sf);
