#pragma once
// Copy, move, fill, zero and flip of sample arrays, in every build.
//
// Entry points (mksCopy_32f ...) jump through their <entry>_arraddr table to the build chosen by
// mkStaticInit. The forms w7_ (SSE2), v8_ (SSSE3) and p8_ (SSE4.1; the SSSE3 bodies) check their
// arguments (null pointer -8, then length -6) and run a byte-oriented kernel. Everything moves bit
// patterns only: NaN payloads, signed zeros and denormals are kept exactly. Large outputs are
// written with non-temporal stores once they pass each kernel's threshold and the largest cache
// size (KernelCacheSize.h) says so; only the store kind changes.
//
// Copy forms need non-overlapping arrays; mksMove_32f allows any overlap.

#include <cstddef>

#include "kernels/MKernelTypes.h"

// Dispatched entry points.
int mksCopy_32f(mk32f const* pSrc, mk32f* pDst, int len);
int mksCopy_64f(mk64f const* pSrc, mk64f* pDst, int len);
int mksMove_32f(mk32f const* pSrc, mk32f* pDst, int len);
int mksSet_32f(mk32f val, mk32f* pDst, int len);
int mksSet_64f(mk64f val, mk64f* pDst, int len);
int mksZero_32f(mk32f* pDst, int len);
int mksZero_64f(mk64f* pDst, int len);

using MkCopy32fFn = int(mk32f const*, mk32f*, int);
using MkCopy64fFn = int(mk64f const*, mk64f*, int);
using MkSet32fFn = int(mk32f, mk32f*, int);
using MkSet64fFn = int(mk64f, mk64f*, int);
using MkZero32fFn = int(mk32f*, int);
using MkZero64fFn = int(mk64f*, int);
extern MkCopy32fFn* const mksCopy_32f_arraddr[4];
extern MkCopy64fFn* const mksCopy_64f_arraddr[4];
extern MkCopy32fFn* const mksMove_32f_arraddr[4];
extern MkSet32fFn* const mksSet_32f_arraddr[4];
extern MkSet64fFn* const mksSet_64f_arraddr[4];
extern MkZero32fFn* const mksZero_32f_arraddr[4];
extern MkZero64fFn* const mksZero_64f_arraddr[4];

// SSE2 build.
int w7_mksCopy_32f(mk32f const* pSrc, mk32f* pDst, int len);
int w7_mksCopy_64f(mk64f const* pSrc, mk64f* pDst, int len);
int w7_mksCopy_32s(mk32s const* pSrc, mk32s* pDst, int len);
int w7_mksCopy_8u(mk8u const* pSrc, mk8u* pDst, int len);
int w7_mksMove_32f(mk32f const* pSrc, mk32f* pDst, int len);
int w7_mksSet_32f(mk32f val, mk32f* pDst, int len);
int w7_mksSet_64f(mk64f val, mk64f* pDst, int len);
int w7_mksZero_32f(mk32f* pDst, int len);
int w7_mksZero_64f(mk64f* pDst, int len);
int w7_mksZero_8u(mk8u* pDst, int len);
int w7_mksFlip_32f_I(mk32f* pSrcDst, int len);

// SSSE3 build.
int v8_mksCopy_32f(mk32f const* pSrc, mk32f* pDst, int len);
int v8_mksCopy_64f(mk64f const* pSrc, mk64f* pDst, int len);
int v8_mksCopy_32s(mk32s const* pSrc, mk32s* pDst, int len);
int v8_mksCopy_8u(mk8u const* pSrc, mk8u* pDst, int len);
int v8_mksMove_32f(mk32f const* pSrc, mk32f* pDst, int len);
int v8_mksSet_32f(mk32f val, mk32f* pDst, int len);
int v8_mksSet_64f(mk64f val, mk64f* pDst, int len);
int v8_mksZero_32f(mk32f* pDst, int len);
int v8_mksZero_64f(mk64f* pDst, int len);
int v8_mksZero_8u(mk8u* pDst, int len);

// SSE4.1 build.
int p8_mksCopy_32f(mk32f const* pSrc, mk32f* pDst, int len);
int p8_mksCopy_64f(mk64f const* pSrc, mk64f* pDst, int len);
int p8_mksCopy_32s(mk32s const* pSrc, mk32s* pDst, int len);
int p8_mksCopy_8u(mk8u const* pSrc, mk8u* pDst, int len);
int p8_mksMove_32f(mk32f const* pSrc, mk32f* pDst, int len);
int p8_mksSet_32f(mk32f val, mk32f* pDst, int len);
int p8_mksSet_64f(mk64f val, mk64f* pDst, int len);
int p8_mksZero_32f(mk32f* pDst, int len);
int p8_mksZero_64f(mk64f* pDst, int len);
int p8_mksZero_8u(mk8u* pDst, int len);

// Inner kernels: arguments already checked, counts > 0. Byte counts are size_t so that a 64-bit
// build copies arrays of any size; fill counts are elements.
void w7_ownsCopy_8u(mk8u const* pSrc, mk8u* pDst, std::size_t bytes);
void w7_ownsMove_8u_W7(mk8u const* pSrc, mk8u* pDst, std::size_t bytes);
void w7_ownsZero_8u(mk8u* pDst, std::size_t bytes);
void w7_ownsSet_16u(mk16u val, mk16u* pDst, int len);
void w7_ownsSet_32s(mk32s val, mk32s* pDst, int len);
void w7_ownsSet_64s(mk64s val, mk64s* pDst, int len);
void w7_ownsSet_64sc(mk64sc val, mk64sc* pDst, int len);
void w7_ownsFlip_8u_I_W7(mk8u* pSrcDst, int len);
void w7_ownsFlip_16u_I_W7(mk16u* pSrcDst, int len);
void w7_ownsFlip_32f_I_W7(mk32f* pSrcDst, int len);
void w7_ownsFlip_8u_W7(mk8u const* pSrc, mk8u* pDst, int len);
void w7_ownsFlip_16u_W7(mk16u const* pSrc, mk16u* pDst, int len);
void w7_ownsFlip_32f_W7(mk32f const* pSrc, mk32f* pDst, int len);

void v8_ownsCopy_8u(mk8u const* pSrc, mk8u* pDst, std::size_t bytes);
void v8_ownsMove_8u(mk8u const* pSrc, mk8u* pDst, std::size_t bytes);
void v8_ownsZero_8u(mk8u* pDst, std::size_t bytes);
void v8_ownsSet_16u(mk16u val, mk16u* pDst, int len);
void v8_ownsSet_32s(mk32s val, mk32s* pDst, int len);
void v8_ownsSet_64s(mk64s val, mk64s* pDst, int len);
void v8_ownsSet_64sc(mk64sc val, mk64sc* pDst, int len);
