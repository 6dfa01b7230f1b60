#pragma once
// Scalar reference of the element-wise arithmetic, for the tests: the same checks, shortcuts and
// per-element operations as the kernels, written as plain loops in index order.

#include "kernels/MKernelTypes.h"

int ref_mksAbs_32f(mk32f const* src, mk32f* dst, int len);
int ref_mksAbs_32f_I(mk32f* srcDst, int len);
int ref_mksAdd_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len);
int ref_mksAdd_32f_I(mk32f const* src, mk32f* srcDst, int len);
int ref_mksAddC_32f(mk32f const* src, mk32f value, mk32f* dst, int len);
int ref_mksAddC_32f_I(mk32f value, mk32f* srcDst, int len);
int ref_mksSub_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len);
int ref_mksSub_32f_I(mk32f const* src, mk32f* srcDst, int len);
int ref_mksMul_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len);
int ref_mksMul_32fc(mk32fc const* src1, mk32fc const* src2, mk32fc* dst, int len);
int ref_mksMulC_32f(mk32f const* src, mk32f value, mk32f* dst, int len);
int ref_mksMulC_32f_I(mk32f value, mk32f* srcDst, int len);
int ref_mksMulC_64f_I(mk64f value, mk64f* srcDst, int len);
int ref_mksAddProduct_32f(mk32f const* src1, mk32f const* src2, mk32f* srcDst, int len);
// SSSE3/SSE4.1 order: im = ((ai*br) + di) + (ar*bi).
int ref_mksAddProduct_32fc(mk32fc const* src1, mk32fc const* src2, mk32fc* srcDst, int len);
// SSE2 order: im = ((ar*bi) + di) + (ai*br).
int ref_w7_mksAddProduct_32fc(mk32fc const* src1, mk32fc const* src2, mk32fc* srcDst, int len);
int ref_mksSqr_32f(mk32f const* src, mk32f* dst, int len);
int ref_mksSqr_32f_I(mk32f* srcDst, int len);

// Kernels without an entry point (no checks).
void ref_ownmksAbs_64f(mk64f const* src, mk64f* dst, int len);
void ref_ownmksAbs_16s(mk16s const* src, mk16s* dst, int len);
void ref_ownmksAbs_32s(mk32s const* src, mk32s* dst, int len);
void ref_ownmksSqr_64f(mk64f const* src, mk64f* dst, int len);
void ref_ownmksSqr_32fc(mk32fc const* src, mk32fc* dst, int len);
void ref_ownmksSqr_64fc(mk64fc const* src, mk64fc* dst, int len);
void ref_ownmksSqr_8u(mk8u const* src, mk8u* dst, int len, int scaleFactor);
void ref_ownmksSqr_16u(mk16u const* src, mk16u* dst, int len, int scaleFactor);
void ref_ownmksSqr_16s(mk16s const* src, mk16s* dst, int len, int scaleFactor);
void ref_ownmksSqr_16sc(mk16sc const* src, mk16sc* dst, int len, int scaleFactor);
