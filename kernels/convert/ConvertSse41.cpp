// SSE4.1 form (`p8_`) of the conversions: the conversion body over the SSE4.1 vocabulary.
#include "kernels/mksConvert.h"

#pragma GCC target("sse4.1")

#include "kernels/convert/ConvertBody.h"
#include "kernels/simd/Sse41.h"

using F = cvt::Body<mksimd::Sse41>;

void p8_ownmksCnvrt_8s32f(mk8s const* src, mk32f* dst, int len) { F::cnvrt8s32f(src, dst, len); }
void p8_ownmksCnvrt_8u32f(mk8u const* src, mk32f* dst, int len) { F::cnvrt8u32f(src, dst, len); }
void p8_ownmksCnvrt_16s32f(mk16s const* src, mk32f* dst, int len) { F::cnvrt16s32f(src, dst, len); }
void p8_ownmksCnvrt_16u32f(mk16u const* src, mk32f* dst, int len) { F::cnvrt16u32f(src, dst, len); }
void p8_ownmksCnvrt_32s32f(mk32s const* src, mk32f* dst, int len) { F::cnvrt32s32f(src, dst, len); }
void p8_ownmksCnvrt_32s64f(mk32s const* src, mk64f* dst, int len) { F::cnvrt32s64f(src, dst, len); }
// Narrowing kernels take the rounding mode and scale as plain ints and pass them on in the same
// order; swapping the two would still compile.
void p8_ownmksCnvrt_32f8s_Sfs(mk32f const* src, mk8s* dst, int len, int rndMode, int sf) {
  F::cnvrt32f8sSfs(src, dst, len, rndMode, sf);
}
void p8_ownmksCnvrt_32f8u_Sfs(mk32f const* src, mk8u* dst, int len, int rndMode, int sf) {
  F::cnvrt32f8uSfs(src, dst, len, rndMode, sf);
}
void p8_ownmksCnvrt_32f16s_Sfs(mk32f const* src, mk16s* dst, int len, int rndMode, int sf) {
  F::cnvrt32f16sSfs(src, dst, len, rndMode, sf);
}
void p8_ownmksCnvrt_32f16u_Sfs(mk32f const* src, mk16u* dst, int len, int rndMode, int sf) {
  F::cnvrt32f16uSfs(src, dst, len, rndMode, sf);
}
void p8_ownmksCnvrt_32f32s_Sfs(mk32f const* src, mk32s* dst, int len, int rndMode, int sf) {
  F::cnvrt32f32sSfs(src, dst, len, rndMode, sf);
}
void p8_ownmksCnvrt_64f32s_Sfs(mk64f const* src, mk32s* dst, int len, int rndMode, int sf) {
  F::cnvrt64f32sSfs(src, dst, len, rndMode, sf);
}
// Half input carries no rounding mode because each half value, subnormals included, is exactly
// representable as a float.
void p8_ownmksCnvrt_16f32f(mk16f const* src, mk32f* dst, int len) { F::cnvrt16f32f(src, dst, len); }
void p8_ownmksCnvrt_32f16f_Asm(mk32f const* src, mk16f* dst, int len, int rndMode) {
  F::cnvrt32f16fAsm(src, dst, len, rndMode);
}
void p8_ownmksCnvrt_16s16f(mk16s const* src, mk16f* dst, int len, int rndMode) {
  F::cnvrt16s16f(src, dst, len, rndMode);
}
void p8_ownmksCnvrt_16f16s_Asm(mk16f const* src, mk16s* dst, int len, int rndMode, int sf) {
  F::cnvrt16f16sAsm(src, dst, len, rndMode, sf);
}

// Reached through slot 3 of the dispatch table. The p8 kernel is named explicitly as the callback,
// so the checked entry and the direct kernel run the same code.
int p8_mksConvert_16s32f(mk16s const* src, mk32f* dst, int len) {
  return F::checked(src, dst, len, p8_ownmksCnvrt_16s32f);
}

int p8_mksConvert_32s32f(mk32s const* src, mk32f* dst, int len) {
  return F::checked(src, dst, len, p8_ownmksCnvrt_32s32f);
}
