// SSSE3 forms (`v8_`) of the magnitude and phase routines.
#include "kernels/mksMagnitude.h"

#pragma GCC target("ssse3")

#include "kernels/magnitude/MagnitudeBody.h"
#include "kernels/simd/Ssse3.h"

using F = magn::Body<mksimd::Ssse3>;

int v8_mksMagnitude_32fc(mk32fc const* src, mk32f* dst, int len) { return F::magnitude32fc(src, dst, len); }
int v8_mksMagnitude_64fc(mk64fc const* src, mk64f* dst, int len) { return F::magnitude64fc(src, dst, len); }
int v8_mksPhase_32fc(mk32fc const* src, mk32f* dst, int len) { return F::phase32fc(src, dst, len); }

// Skips the pointer and length checks, so the caller must have made them.
void v8_ownmksMagn_32fc32f(mk32fc const* src, mk32f* dst, int len) { F::kernelMagn32fc(src, dst, len); }
void v8_ownmksMagn_32f(mk32f const* re, mk32f const* im, mk32f* dst, int len) {
  F::magn32f(F::Split32f{re, im}, dst, len);
}
void v8_ownmksMagn_64fc64f(mk64fc const* src, mk64f* dst, int len) { F::kernelMagn64fc(src, dst, len); }
// Every element takes the exact double root, so no sum needs a fallback path.
void v8_ownmksMagn_64f(mk64f const* re, mk64f const* im, mk64f* dst, int len) {
  F::magn64f(F::Split64f{re, im}, dst, len);
}
// A destination not aligned to 4 bytes can never reach a 16-byte boundary, so the one-by-one head
// is skipped for it.
void v8_ownmksMagn_16sc32f(mk16sc const* src, mk32f* dst, int len) { F::magn16sc32f(src, dst, len); }
void v8_ownmksMagn_16sc16s_Sfs_ASM(mk16sc const* src, mk16s* dst, int len, int scaleFactor) {
  F::magn16sc16sSfs(src, dst, len, scaleFactor);
}
// Eight pairs at a time are interleaved and then rounded by the same code as the interleaved form.
void v8_ownmksMagn_16s_Sfs_ASM(mk16s const* re, mk16s const* im, mk16s* dst, int len, int scaleFactor) {
  F::magn16sSfs(re, im, dst, len, scaleFactor);
}
// For scaleFactor of 0 or less, values are capped at 2147483647 before conversion, which would
// otherwise turn larger ones into INT_MIN.
void v8_ownmksMagn_32sc32s_Sfs_ASM(mk32sc const* src, mk32s* dst, int len, int scaleFactor) {
  F::magn32sc32sSfs(src, dst, len, scaleFactor);
}
void v8_Pase_32fc_A6(mk32fc const* src, mk32f* dst, int len) { F::kernelPhase32fc(src, dst, len); }
// Phase is the one kernel in Body that uses Isa, through its select.
void v8_Pase_32f_A6(mk32f const* re, mk32f const* im, mk32f* dst, int len) {
  F::phase(F::PhaseSplit{re, im}, dst, len);
}
