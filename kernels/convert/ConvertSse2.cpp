// SSE2 form (`w7_`) of the conversions: the conversion body over the SSE2 vocabulary.
#include "kernels/mksConvert.h"

#include "kernels/simd/Sse2.h"
#include "kernels/convert/ConvertBody.h"

using F = cvt::Body<mksimd::Sse2>;

// This and the kernels below forward straight to the SSE2 instantiation of the shared body and
// check neither pointers nor length themselves.
void w7_ownmksCnvrt_8s32f(const mk8s* src, mk32f* dst, int len) { F::cnvrt8s32f(src, dst, len); }
void w7_ownmksCnvrt_8u32f(const mk8u* src, mk32f* dst, int len) { F::cnvrt8u32f(src, dst, len); }
void w7_ownmksCnvrt_16s32f(const mk16s* src, mk32f* dst, int len) { F::cnvrt16s32f(src, dst, len); }
void w7_ownmksCnvrt_16u32f(const mk16u* src, mk32f* dst, int len) { F::cnvrt16u32f(src, dst, len); }
void w7_ownmksCnvrt_32s32f(const mk32s* src, mk32f* dst, int len) { F::cnvrt32s32f(src, dst, len); }
// The destination elements are doubles, so the output takes twice the bytes of the input.
void w7_ownmksCnvrt_32s64f(const mk32s* src, mk64f* dst, int len) { F::cnvrt32s64f(src, dst, len); }
// The scaled kernels hand on rndMode and sf untouched, so rounding and scaling are decided in the
// body. In the scalar reference a nonzero rndMode means nearest-even, and a positive sf divides by
// 2^sf.
void w7_ownmksCnvrt_32f8s_Sfs(const mk32f* src, mk8s* dst, int len, int rndMode, int sf) {
  F::cnvrt32f8sSfs(src, dst, len, rndMode, sf);
}
void w7_ownmksCnvrt_32f8u_Sfs(const mk32f* src, mk8u* dst, int len, int rndMode, int sf) {
  F::cnvrt32f8uSfs(src, dst, len, rndMode, sf);
}
void w7_ownmksCnvrt_32f16s_Sfs(const mk32f* src, mk16s* dst, int len, int rndMode, int sf) {
  F::cnvrt32f16sSfs(src, dst, len, rndMode, sf);
}
void w7_ownmksCnvrt_32f16u_Sfs(const mk32f* src, mk16u* dst, int len, int rndMode, int sf) {
  F::cnvrt32f16uSfs(src, dst, len, rndMode, sf);
}
void w7_ownmksCnvrt_32f32s_Sfs(const mk32f* src, mk32s* dst, int len, int rndMode, int sf) {
  F::cnvrt32f32sSfs(src, dst, len, rndMode, sf);
}
void w7_ownmksCnvrt_64f32s_Sfs(const mk64f* src, mk32s* dst, int len, int rndMode, int sf) {
  F::cnvrt64f32sSfs(src, dst, len, rndMode, sf);
}
void w7_ownmksCnvrt_16f32f(const mk16f* src, mk32f* dst, int len) { F::cnvrt16f32f(src, dst, len); }
// There is no sf here: the step to half precision takes only a rounding mode.
void w7_ownmksCnvrt_32f16f_Asm(const mk32f* src, mk16f* dst, int len, int rndMode) {
  F::cnvrt32f16fAsm(src, dst, len, rndMode);
}
void w7_ownmksCnvrt_16s16f(const mk16s* src, mk16f* dst, int len, int rndMode) {
  F::cnvrt16s16f(src, dst, len, rndMode);
}
void w7_ownmksCnvrt_16f16s_Asm(const mk16f* src, mk16s* dst, int len, int rndMode, int sf) {
  F::cnvrt16f16sAsm(src, dst, len, rndMode, sf);
}

// The kernel returns nothing, so the status comes from F::checked, which receives the kernel as an
// argument. The dispatch table uses this function for both index 0 and index 1, so a change here
// affects both.
int w7_mksConvert_16s32f(const mk16s* src, mk32f* dst, int len) {
  return F::checked(src, dst, len, w7_ownmksCnvrt_16s32f);
}

int w7_mksConvert_32s32f(const mk32s* src, mk32f* dst, int len) {
  return F::checked(src, dst, len, w7_ownmksCnvrt_32s32f);
}
