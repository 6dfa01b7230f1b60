#pragma once
// Minimum, maximum, both at once, the index of the first extreme and the element-wise maximum.
//
// Public entry points jump through their `_arraddr` tables to the form chosen at start-up
// (`w7_` SSE2, `v8_` SSSE3, `p8_` SSE4.1); all forms give the same results and statuses. Sources
// may start at any byte address. Packed steps combine as running = (running > x) ? running : x
// (the mirror for minima), so with NaNs or both signed zeros present the value found depends on
// the lane plan; the index searches take a new element only when it is strictly beyond the best,
// so the index is that of the first occurrence. Kernels (`own`, `MiniMax`, `Find`, `Indx`) check
// nothing. No routine keeps state; any thread may call.

#include "kernels/MKernelTypes.h"

// Public routines. -8 for a null required pointer (in argument order), else -6 for len < 1.
using MkMax32fFn = int(mk32f const* src, int len, mk32f* result);
using MkIndx32fFn = int(mk32f const* src, int len, mk32f* result, int* index);  // index may be null
using MkMinMax32fFn = int(mk32f const* src, int len, mk32f* min, mk32f* max);
using MkMaxEvery32fFn = int(mk32f const* src, mk32f* srcDst, int len);

int mksMax_32f(mk32f const* src, int len, mk32f* max);
int mksMin_32f(mk32f const* src, int len, mk32f* min);
int mksMaxIndx_32f(mk32f const* src, int len, mk32f* max, int* index);
int mksMinIndx_32f(mk32f const* src, int len, mk32f* min, int* index);
int mksMinMax_32f(mk32f const* src, int len, mk32f* min, mk32f* max);
int mksMaxEvery_32f_I(mk32f const* src, mk32f* srcDst, int len);

extern MkMax32fFn* const mksMax_32f_arraddr[4];
extern MkMax32fFn* const mksMin_32f_arraddr[4];
extern MkIndx32fFn* const mksMaxIndx_32f_arraddr[4];
extern MkIndx32fFn* const mksMinIndx_32f_arraddr[4];
extern MkMinMax32fFn* const mksMinMax_32f_arraddr[4];
extern MkMaxEvery32fFn* const mksMaxEvery_32f_I_arraddr[4];

MkMax32fFn w7_mksMax_32f, v8_mksMax_32f, p8_mksMax_32f;
MkMax32fFn w7_mksMin_32f, v8_mksMin_32f, p8_mksMin_32f;
MkIndx32fFn w7_mksMaxIndx_32f, v8_mksMaxIndx_32f, p8_mksMaxIndx_32f;
MkIndx32fFn w7_mksMinIndx_32f, v8_mksMinIndx_32f, p8_mksMinIndx_32f;
MkMinMax32fFn w7_mksMinMax_32f, v8_mksMinMax_32f, p8_mksMinMax_32f;
MkMaxEvery32fFn w7_mksMaxEvery_32f_I, v8_mksMaxEvery_32f_I, p8_mksMaxEvery_32f_I;

// Kernels.
using MkReduce32fFn = void(mk32f const* src, int len, mk32f* result);
using MkReduce64fFn = void(mk64f const* src, int len, mk64f* result);
using MkReduce16sFn = void(mk16s const* src, int len, mk16s* result);
template <class T>
using MkMiniMaxFn = void(const T* src, int len, T* min, T* max);
using MkEvery32fFn = void(mk32f const* src, mk32f* srcDst, int len);
// Block kernels: the block starts on a 16-byte boundary, its length is a positive multiple of 8
// (32f) or 16 (16s).
using MkFind32fFn = void(mk32f const* block, int len, mk32f* result);
using MkFind16sFn = mk16s(mk16s const* block, int len);
// Position of the first element with the value's bit pattern within len elements, -1 if none.
using MkIndx32fBlockFn = int(mk32f const* block, int len, mk32f const* value);
using MkIndx16sBlockFn = int(mk16s const* block, int len, mk16s value);
using MkExtremeIndx64fFn = void(mk64f const* src, int len, mk64f* result, int* index);

MkReduce32fFn w7_ownmksMax_32f, v8_ownmksMax_32f, p8_ownmksMax_32f;
MkReduce32fFn w7_ownmksMin_32f, v8_ownmksMin_32f, p8_ownmksMin_32f;
MkReduce64fFn w7_ownmksMax_64f, v8_ownmksMax_64f, p8_ownmksMax_64f;
MkReduce64fFn w7_ownmksMin_64f, v8_ownmksMin_64f, p8_ownmksMin_64f;
MkReduce16sFn w7_ownmksMax_16s, v8_ownmksMax_16s, p8_ownmksMax_16s;
MkReduce16sFn w7_ownmksMin_16s, v8_ownmksMin_16s, p8_ownmksMin_16s;
MkMiniMaxFn<mk32f> w7_MiniMax_32f_W7, v8_MiniMax_32f_W7, p8_MiniMax_32f_W7;
MkMiniMaxFn<mk64f> w7_MiniMax_64f_W7, v8_MiniMax_64f_W7, p8_MiniMax_64f_W7;
MkMiniMaxFn<mk16s> w7_MiniMax_16s_W7, v8_MiniMax_16s_W7, p8_MiniMax_16s_W7;
MkMiniMaxFn<mk8u> w7_MiniMax_8u_W7, v8_MiniMax_8u_W7, p8_MiniMax_8u_W7;
MkMiniMaxFn<mk16u> w7_MiniMax_16u_W7, v8_MiniMax_16u_W7, p8_MiniMax_16u_W7;
MkMiniMaxFn<mk32s> w7_MiniMax_32s_W7, v8_MiniMax_32s_W7, p8_MiniMax_32s_W7;
MkEvery32fFn w7_ownps_MaxEvery_32f_I, v8_ownps_MaxEvery_32f_I, p8_ownps_MaxEvery_32f_I;
MkEvery32fFn w7_ownps_MinEvery_32f_I, v8_ownps_MinEvery_32f_I, p8_ownps_MinEvery_32f_I;
MkFind32fFn w7_ownsMaxFind_32f_W7, v8_ownsMaxFind_32f_W7, p8_ownsMaxFind_32f_W7;
MkFind32fFn w7_ownsMinFind_32f_W7, v8_ownsMinFind_32f_W7, p8_ownsMinFind_32f_W7;
MkIndx32fBlockFn w7_ownsIndx_32f_W7, v8_ownsIndx_32f_W7, p8_ownsIndx_32f_W7;
MkFind16sFn w7_ownsMaxFind_16s_W7, v8_ownsMaxFind_16s_W7, p8_ownsMaxFind_16s_W7;
MkFind16sFn w7_ownsMinFind_16s_W7, v8_ownsMinFind_16s_W7, p8_ownsMinFind_16s_W7;
MkIndx16sBlockFn w7_ownsIndx_16s_W7, v8_ownsIndx_16s_W7, p8_ownsIndx_16s_W7;
MkExtremeIndx64fFn w7_ownsMaxIndx_64f_W7, v8_ownsMaxIndx_64f_W7, p8_ownsMaxIndx_64f_W7;
MkExtremeIndx64fFn w7_ownsMinIndx_64f_W7, v8_ownsMinIndx_64f_W7, p8_ownsMinIndx_64f_W7;
