#pragma once
// Magnitude and phase of complex vectors.
//
// Public entry points jump through their `_arraddr` tables to the form chosen at start-up
// (`w7_` SSE2, `v8_` SSSE3, `p8_` SSE4.1); every form takes the same arguments, checks them in the
// same order and computes the same bits. The `own`/`Pase` kernels check nothing: their callers
// pass valid pointers and a length of at least 1. No routine keeps state; any thread may call.
//
// Single precision uses the reciprocal-square-root (or reciprocal) estimate with one
// Newton-Raphson step, so its last bits follow the processor's estimate tables; sums of squares
// that are zero, subnormal, infinite or NaN take the exact square root instead.

#include "kernels/MKernelTypes.h"

// Public routines: source, destination, length. -8 for a null pointer, else -6 for len < 1.
using MkMagnitude32fcFn = int(mk32fc const* src, mk32f* dst, int len);
using MkMagnitude64fcFn = int(mk64fc const* src, mk64f* dst, int len);
using MkPhase32fcFn = int(mk32fc const* src, mk32f* dst, int len);

int mksMagnitude_32fc(mk32fc const* src, mk32f* dst, int len);
int mksMagnitude_64fc(mk64fc const* src, mk64f* dst, int len);
int mksPhase_32fc(mk32fc const* src, mk32f* dst, int len);

extern MkMagnitude32fcFn* const mksMagnitude_32fc_arraddr[4];
extern MkMagnitude64fcFn* const mksMagnitude_64fc_arraddr[4];
extern MkPhase32fcFn* const mksPhase_32fc_arraddr[4];

MkMagnitude32fcFn w7_mksMagnitude_32fc, v8_mksMagnitude_32fc, p8_mksMagnitude_32fc;
MkMagnitude64fcFn w7_mksMagnitude_64fc, v8_mksMagnitude_64fc, p8_mksMagnitude_64fc;
MkPhase32fcFn w7_mksPhase_32fc, v8_mksPhase_32fc, p8_mksPhase_32fc;

// Kernels.
using MkMagn32fc32fFn = void(mk32fc const* src, mk32f* dst, int len);
using MkMagn32fFn = void(mk32f const* re, mk32f const* im, mk32f* dst, int len);
using MkMagn64fc64fFn = void(mk64fc const* src, mk64f* dst, int len);
using MkMagn64fFn = void(mk64f const* re, mk64f const* im, mk64f* dst, int len);
using MkMagn16sc32fFn = void(mk16sc const* src, mk32f* dst, int len);
// Result = sqrt(re² + im²) · 2^-scaleFactor, nearest integer (ties to even), saturated.
using MkMagn16sc16sSfsFn = void(mk16sc const* src, mk16s* dst, int len, int scaleFactor);
using MkMagn16sSfsFn = void(mk16s const* re, mk16s const* im, mk16s* dst, int len, int scaleFactor);
// Rounds to nearest even whatever the caller's MXCSR mode, which it restores before returning.
using MkMagn32sc32sSfsFn = void(mk32sc const* src, mk32s* dst, int len, int scaleFactor);
// Angles in [-pi, pi] (pi = 0x40490FDB) in the quadrant of (re, im), signed zeros respected.
using MkPase32fcFn = void(mk32fc const* src, mk32f* dst, int len);
using MkPase32fFn = void(mk32f const* re, mk32f const* im, mk32f* dst, int len);

MkMagn32fc32fFn w7_ownmksMagn_32fc32f, v8_ownmksMagn_32fc32f, p8_ownmksMagn_32fc32f;
MkMagn32fFn w7_ownmksMagn_32f, v8_ownmksMagn_32f, p8_ownmksMagn_32f;
MkMagn64fc64fFn w7_ownmksMagn_64fc64f, v8_ownmksMagn_64fc64f, p8_ownmksMagn_64fc64f;
MkMagn64fFn w7_ownmksMagn_64f, v8_ownmksMagn_64f, p8_ownmksMagn_64f;
MkMagn16sc32fFn w7_ownmksMagn_16sc32f, v8_ownmksMagn_16sc32f, p8_ownmksMagn_16sc32f;
MkMagn16sc16sSfsFn w7_ownmksMagn_16sc16s_Sfs_ASM, v8_ownmksMagn_16sc16s_Sfs_ASM, p8_ownmksMagn_16sc16s_Sfs_ASM;
MkMagn16sSfsFn w7_ownmksMagn_16s_Sfs_ASM, v8_ownmksMagn_16s_Sfs_ASM, p8_ownmksMagn_16s_Sfs_ASM;
MkMagn32sc32sSfsFn w7_ownmksMagn_32sc32s_Sfs_ASM, v8_ownmksMagn_32sc32s_Sfs_ASM, p8_ownmksMagn_32sc32s_Sfs_ASM;
MkPase32fcFn w7_Pase_32fc_A6, v8_Pase_32fc_A6, p8_Pase_32fc_A6;
MkPase32fFn w7_Pase_32f_A6, v8_Pase_32f_A6, p8_Pase_32f_A6;
