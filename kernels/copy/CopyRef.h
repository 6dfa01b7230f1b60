#pragma once
// Plain scalar references of copy, move, fill, zero and flip, with the same argument checks and
// statuses as every build. Tests compare each build against these.

#include "kernels/MKernelTypes.h"

int ref_mksCopy_32f(mk32f const* pSrc, mk32f* pDst, int len);
int ref_mksCopy_64f(mk64f const* pSrc, mk64f* pDst, int len);
int ref_mksCopy_32s(mk32s const* pSrc, mk32s* pDst, int len);
int ref_mksCopy_8u(mk8u const* pSrc, mk8u* pDst, int len);
int ref_mksMove_32f(mk32f const* pSrc, mk32f* pDst, int len);
int ref_mksSet_32f(mk32f val, mk32f* pDst, int len);
int ref_mksSet_64f(mk64f val, mk64f* pDst, int len);
int ref_mksZero_32f(mk32f* pDst, int len);
int ref_mksZero_64f(mk64f* pDst, int len);
int ref_mksZero_8u(mk8u* pDst, int len);
int ref_mksFlip_32f_I(mk32f* pSrcDst, int len);

// Kernels no entry point reaches.
void ref_ownsSet_16u(mk16u val, mk16u* pDst, int len);
void ref_ownsSet_64sc(mk64sc val, mk64sc* pDst, int len);
void ref_ownsFlip_8u_I(mk8u* pSrcDst, int len);
void ref_ownsFlip_16u_I(mk16u* pSrcDst, int len);
void ref_ownsFlip_8u(mk8u const* pSrc, mk8u* pDst, int len);
void ref_ownsFlip_16u(mk16u const* pSrc, mk16u* pDst, int len);
void ref_ownsFlip_32f(mk32f const* pSrc, mk32f* pDst, int len);
