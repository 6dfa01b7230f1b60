// SSE2 forms (`w7_`) of the minimum and maximum routines.
#include "kernels/mksMinMax.h"

#include "kernels/minmax/MinMaxBody.h"
#include "kernels/simd/Sse2.h"

using F = mm::Body<mksimd::Sse2>;

using MaxOp = F::MaxOp;
using MinOp = F::MinOp;

int w7_mksMax_32f(mk32f const* src, int len, mk32f* max) { return F::reduceEntry<MaxOp>(src, len, max); }
int w7_mksMin_32f(mk32f const* src, int len, mk32f* min) { return F::reduceEntry<MinOp>(src, len, min); }
int w7_mksMaxIndx_32f(mk32f const* src, int len, mk32f* max, int* index) {
  return F::indxEntry<MaxOp>(src, len, max, index);
}
int w7_mksMinIndx_32f(mk32f const* src, int len, mk32f* min, int* index) {
  return F::indxEntry<MinOp>(src, len, min, index);
}
int w7_mksMinMax_32f(mk32f const* src, int len, mk32f* min, mk32f* max) { return F::minMaxEntry(src, len, min, max); }
int w7_mksMaxEvery_32f_I(mk32f const* src, mk32f* srcDst, int len) { return F::maxEveryEntry(src, srcDst, len); }

void w7_ownmksMax_32f(mk32f const* src, int len, mk32f* r) { mksimd::st(r, F::reduce32f<MaxOp>(src, len)); }
void w7_ownmksMin_32f(mk32f const* src, int len, mk32f* r) { mksimd::st(r, F::reduce32f<MinOp>(src, len)); }
void w7_ownmksMax_64f(mk64f const* src, int len, mk64f* r) { mksimd::st(r, F::reduce64f<MaxOp>(src, len)); }
void w7_ownmksMin_64f(mk64f const* src, int len, mk64f* r) { mksimd::st(r, F::reduce64f<MinOp>(src, len)); }
void w7_ownmksMax_16s(mk16s const* src, int len, mk16s* r) { mksimd::st(r, F::reduce16s<MaxOp>(src, len)); }
void w7_ownmksMin_16s(mk16s const* src, int len, mk16s* r) { mksimd::st(r, F::reduce16s<MinOp>(src, len)); }

void w7_MiniMax_32f_W7(mk32f const* src, int len, mk32f* min, mk32f* max) { F::minimax32f(src, len, min, max); }
void w7_MiniMax_64f_W7(mk64f const* src, int len, mk64f* min, mk64f* max) { F::minimax64f(src, len, min, max); }
void w7_MiniMax_16s_W7(mk16s const* src, int len, mk16s* min, mk16s* max) {
  F::minimaxInt(src, len, min, max, F::max16s, F::min16s);
}
void w7_MiniMax_8u_W7(mk8u const* src, int len, mk8u* min, mk8u* max) {
  F::minimaxInt(src, len, min, max, F::max8u, F::min8u);
}
void w7_MiniMax_16u_W7(mk16u const* src, int len, mk16u* min, mk16u* max) {
  F::minimaxInt(src, len, min, max, F::max16u, F::min16u);
}
void w7_MiniMax_32s_W7(mk32s const* src, int len, mk32s* min, mk32s* max) {
  F::minimaxInt(src, len, min, max, F::max32s, F::min32s);
}

void w7_ownps_MaxEvery_32f_I(mk32f const* src, mk32f* srcDst, int len) { F::every32f<MaxOp>(src, srcDst, len); }
void w7_ownps_MinEvery_32f_I(mk32f const* src, mk32f* srcDst, int len) { F::every32f<MinOp>(src, srcDst, len); }

void w7_ownsMaxFind_32f_W7(mk32f const* block, int len, mk32f* r) { mksimd::st(r, F::findBlock32f<MaxOp>(block, len)); }
void w7_ownsMinFind_32f_W7(mk32f const* block, int len, mk32f* r) { mksimd::st(r, F::findBlock32f<MinOp>(block, len)); }
int w7_ownsIndx_32f_W7(mk32f const* block, int len, mk32f const* value) {
  return F::indxBlock32f(block, len, mksimd::ld(value));
}
mk16s w7_ownsMaxFind_16s_W7(mk16s const* block, int len) { return F::findBlock16s<MaxOp>(block, len); }
mk16s w7_ownsMinFind_16s_W7(mk16s const* block, int len) { return F::findBlock16s<MinOp>(block, len); }
int w7_ownsIndx_16s_W7(mk16s const* block, int len, mk16s value) { return F::indxBlock16s(block, len, value); }

void w7_ownsMaxIndx_64f_W7(mk64f const* src, int len, mk64f* r, int* index) {
  F::extremeIndx64f<MaxOp>(src, len, r, index);
}
void w7_ownsMinIndx_64f_W7(mk64f const* src, int len, mk64f* r, int* index) {
  F::extremeIndx64f<MinOp>(src, len, r, index);
}
