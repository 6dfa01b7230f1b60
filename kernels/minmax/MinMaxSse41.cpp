// SSE4.1 forms (`p8_`) of the minimum and maximum routines.
#include "kernels/mksMinMax.h"

#pragma GCC target("sse4.1")

#include "kernels/minmax/MinMaxBody.h"
#include "kernels/simd/Sse41.h"

using F = mm::Body<mksimd::Sse41>;

using MaxOp = F::MaxOp;
using MinOp = F::MinOp;

int p8_mksMax_32f(mk32f const* src, int len, mk32f* max) { return F::reduceEntry<MaxOp>(src, len, max); }
int p8_mksMin_32f(mk32f const* src, int len, mk32f* min) { return F::reduceEntry<MinOp>(src, len, min); }
int p8_mksMaxIndx_32f(mk32f const* src, int len, mk32f* max, int* index) {
  return F::indxEntry<MaxOp>(src, len, max, index);
}
int p8_mksMinIndx_32f(mk32f const* src, int len, mk32f* min, int* index) {
  return F::indxEntry<MinOp>(src, len, min, index);
}
int p8_mksMinMax_32f(mk32f const* src, int len, mk32f* min, mk32f* max) { return F::minMaxEntry(src, len, min, max); }
int p8_mksMaxEvery_32f_I(mk32f const* src, mk32f* srcDst, int len) { return F::maxEveryEntry(src, srcDst, len); }

void p8_ownmksMax_32f(mk32f const* src, int len, mk32f* r) { mksimd::st(r, F::reduce32f<MaxOp>(src, len)); }
void p8_ownmksMin_32f(mk32f const* src, int len, mk32f* r) { mksimd::st(r, F::reduce32f<MinOp>(src, len)); }
void p8_ownmksMax_64f(mk64f const* src, int len, mk64f* r) { mksimd::st(r, F::reduce64f<MaxOp>(src, len)); }
void p8_ownmksMin_64f(mk64f const* src, int len, mk64f* r) { mksimd::st(r, F::reduce64f<MinOp>(src, len)); }
void p8_ownmksMax_16s(mk16s const* src, int len, mk16s* r) { mksimd::st(r, F::reduce16s<MaxOp>(src, len)); }
void p8_ownmksMin_16s(mk16s const* src, int len, mk16s* r) { mksimd::st(r, F::reduce16s<MinOp>(src, len)); }

void p8_MiniMax_32f_W7(mk32f const* src, int len, mk32f* min, mk32f* max) { F::minimax32f(src, len, min, max); }
void p8_MiniMax_64f_W7(mk64f const* src, int len, mk64f* min, mk64f* max) { F::minimax64f(src, len, min, max); }
void p8_MiniMax_16s_W7(mk16s const* src, int len, mk16s* min, mk16s* max) {
  F::minimaxInt(src, len, min, max, F::max16s, F::min16s);
}
void p8_MiniMax_8u_W7(mk8u const* src, int len, mk8u* min, mk8u* max) {
  F::minimaxInt(src, len, min, max, F::max8u, F::min8u);
}
void p8_MiniMax_16u_W7(mk16u const* src, int len, mk16u* min, mk16u* max) {
  F::minimaxInt(src, len, min, max, F::max16u, F::min16u);
}
void p8_MiniMax_32s_W7(mk32s const* src, int len, mk32s* min, mk32s* max) {
  F::minimaxInt(src, len, min, max, F::max32s, F::min32s);
}

void p8_ownps_MaxEvery_32f_I(mk32f const* src, mk32f* srcDst, int len) { F::every32f<MaxOp>(src, srcDst, len); }
void p8_ownps_MinEvery_32f_I(mk32f const* src, mk32f* srcDst, int len) { F::every32f<MinOp>(src, srcDst, len); }

void p8_ownsMaxFind_32f_W7(mk32f const* block, int len, mk32f* r) { mksimd::st(r, F::findBlock32f<MaxOp>(block, len)); }
void p8_ownsMinFind_32f_W7(mk32f const* block, int len, mk32f* r) { mksimd::st(r, F::findBlock32f<MinOp>(block, len)); }
int p8_ownsIndx_32f_W7(mk32f const* block, int len, mk32f const* value) {
  return F::indxBlock32f(block, len, mksimd::ld(value));
}
mk16s p8_ownsMaxFind_16s_W7(mk16s const* block, int len) { return F::findBlock16s<MaxOp>(block, len); }
mk16s p8_ownsMinFind_16s_W7(mk16s const* block, int len) { return F::findBlock16s<MinOp>(block, len); }
int p8_ownsIndx_16s_W7(mk16s const* block, int len, mk16s value) { return F::indxBlock16s(block, len, value); }

void p8_ownsMaxIndx_64f_W7(mk64f const* src, int len, mk64f* r, int* index) {
  F::extremeIndx64f<MaxOp>(src, len, r, index);
}
void p8_ownsMinIndx_64f_W7(mk64f const* src, int len, mk64f* r, int* index) {
  F::extremeIndx64f<MinOp>(src, len, r, index);
}
