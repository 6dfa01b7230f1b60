#pragma once
// Plain scalar references of the conversions, element by element, with the entry points' checks.
// They compute in the calling thread's floating-point environment; the scaled references round to
// nearest-even (rndMode != 0) or toward zero whatever that environment says.

#include "kernels/MKernelTypes.h"

int ref_mksConvert_16s32f(const mk16s* pSrc, mk32f* pDst, int len);
int ref_mksConvert_32s32f(const mk32s* pSrc, mk32f* pDst, int len);

void ref_ownmksCnvrt_8s32f(const mk8s* pSrc, mk32f* pDst, int len);
void ref_ownmksCnvrt_8u32f(const mk8u* pSrc, mk32f* pDst, int len);
void ref_ownmksCnvrt_16s32f(const mk16s* pSrc, mk32f* pDst, int len);
void ref_ownmksCnvrt_16u32f(const mk16u* pSrc, mk32f* pDst, int len);
void ref_ownmksCnvrt_32s32f(const mk32s* pSrc, mk32f* pDst, int len);
void ref_ownmksCnvrt_32s64f(const mk32s* pSrc, mk64f* pDst, int len);
void ref_ownmksCnvrt_32f8s_Sfs(const mk32f* pSrc, mk8s* pDst, int len, int rndMode, int sf);
void ref_ownmksCnvrt_32f8u_Sfs(const mk32f* pSrc, mk8u* pDst, int len, int rndMode, int sf);
void ref_ownmksCnvrt_32f16s_Sfs(const mk32f* pSrc, mk16s* pDst, int len, int rndMode, int sf);
void ref_ownmksCnvrt_32f16u_Sfs(const mk32f* pSrc, mk16u* pDst, int len, int rndMode, int sf);
void ref_ownmksCnvrt_32f32s_Sfs(const mk32f* pSrc, mk32s* pDst, int len, int rndMode, int sf);
void ref_ownmksCnvrt_64f32s_Sfs(const mk64f* pSrc, mk32s* pDst, int len, int rndMode, int sf);
void ref_ownmksCnvrt_16f32f(const mk16f* pSrc, mk32f* pDst, int len);
void ref_ownmksCnvrt_32f16f_Asm(const mk32f* pSrc, mk16f* pDst, int len, int rndMode);
void ref_ownmksCnvrt_16s16f(const mk16s* pSrc, mk16f* pDst, int len, int rndMode);
void ref_ownmksCnvrt_16f16s_Asm(const mk16f* pSrc, mk16s* pDst, int len, int rndMode, int sf);
