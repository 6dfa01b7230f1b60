#pragma once
// Element-wise kernels of the library that no public entry point reaches: absolute values and
// squares of other element types, including the integer squares with a scale factor. They
// check nothing (len > 0 and valid pointers are the caller's duty).
//
// Integer squares: the exact square (for 16sc the exact re*re - im*im and 2*re*im) times
// 2^-scaleFactor, rounded to nearest with ties to even, saturated to the destination type
// (16s squares to 0..32767). The complex float squares compute re*re - im*im and
// re*im + re*im, each product rounded first.
//
// SSSE3 and SSE4.1 builds only: the in-place reversal kernels (4-, 1- and 2-byte elements; the
// SSE2 ones are in kernels/mksCopy.h), the complex product in place (srcDst[i] = src[i] x
// srcDst[i], in the order of mksMul_32fc) and the complex double multiply-accumulate (in the
// order of mksAddProduct_32fc: re = ((ar*br) + dr) - (ai*bi), im = ((ai*br) + di) + (ar*bi)).

#include "kernels/MKernelTypes.h"

void w7_ownmksAbs_64f(mk64f const* src, mk64f* dst, int len);
void w7_ownmksAbs_16s(mk16s const* src, mk16s* dst, int len);  // -32768 gives 32767
void w7_ownmksAbs_32s(mk32s const* src, mk32s* dst, int len);  // INT32_MIN gives INT32_MAX
void w7_ownmksSqr_64f(mk64f const* src, mk64f* dst, int len);
void w7_ownmksSqr_32fc(mk32fc const* src, mk32fc* dst, int len);
void w7_ownmksSqr_64fc(mk64fc const* src, mk64fc* dst, int len);
void w7_ownmksSqr_8u(mk8u const* src, mk8u* dst, int len, int scaleFactor);
void w7_ownmksSqr_16u(mk16u const* src, mk16u* dst, int len, int scaleFactor);
void w7_ownmksSqr_16s_ASM(mk16s const* src, mk16s* dst, int len, int scaleFactor);
void w7_ownmksSqr_16sc_ASM(mk16sc const* src, mk16sc* dst, int len, int scaleFactor);

void v8_ownmksAbs_64f(mk64f const* src, mk64f* dst, int len);
void v8_ownmksAbs_16s(mk16s const* src, mk16s* dst, int len);
void v8_ownmksAbs_32s(mk32s const* src, mk32s* dst, int len);
void v8_ownmksSqr_64f(mk64f const* src, mk64f* dst, int len);
void v8_ownmksSqr_32fc(mk32fc const* src, mk32fc* dst, int len);
void v8_ownmksSqr_64fc(mk64fc const* src, mk64fc* dst, int len);
void v8_ownmksSqr_8u(mk8u const* src, mk8u* dst, int len, int scaleFactor);
void v8_ownmksSqr_16u(mk16u const* src, mk16u* dst, int len, int scaleFactor);
void v8_ownmksSqr_16s_ASM(mk16s const* src, mk16s* dst, int len, int scaleFactor);
void v8_ownmksSqr_16sc_ASM(mk16sc const* src, mk16sc* dst, int len, int scaleFactor);
void v8_ownsFlip_32f_I_W7(mk32f* srcDst, int len);
void v8_ownsFlip_8u_I_W7(mk8u* srcDst, int len);
void v8_ownsFlip_16u_I_W7(mk16u* srcDst, int len);
void v8_ownsMul_32fc_I(mk32fc const* src, mk32fc* srcDst, int len);
void v8_ownsAddProduct_64fc(mk64fc const* src1, mk64fc const* src2, mk64fc* srcDst, int len);

void p8_ownmksAbs_64f(mk64f const* src, mk64f* dst, int len);
void p8_ownmksAbs_16s(mk16s const* src, mk16s* dst, int len);
void p8_ownmksAbs_32s(mk32s const* src, mk32s* dst, int len);
void p8_ownmksSqr_64f(mk64f const* src, mk64f* dst, int len);
void p8_ownmksSqr_32fc(mk32fc const* src, mk32fc* dst, int len);
void p8_ownmksSqr_64fc(mk64fc const* src, mk64fc* dst, int len);
void p8_ownmksSqr_8u(mk8u const* src, mk8u* dst, int len, int scaleFactor);
void p8_ownmksSqr_16u(mk16u const* src, mk16u* dst, int len, int scaleFactor);
void p8_ownmksSqr_16s_ASM(mk16s const* src, mk16s* dst, int len, int scaleFactor);
void p8_ownmksSqr_16sc_ASM(mk16sc const* src, mk16sc* dst, int len, int scaleFactor);
void p8_ownsFlip_32f_I_W7(mk32f* srcDst, int len);
void p8_ownsFlip_8u_I_W7(mk8u* srcDst, int len);
void p8_ownsFlip_16u_I_W7(mk16u* srcDst, int len);
void p8_ownsMul_32fc_I(mk32fc const* src, mk32fc* srcDst, int len);
void p8_ownsAddProduct_64fc(mk64fc const* src1, mk64fc const* src2, mk64fc* srcDst, int len);
