// SSE2 forms (`w7_`) of the magnitude and phase routines.
#include "kernels/mksMagnitude.h"

#include "kernels/simd/Sse2.h"
#include "kernels/magnitude/MagnitudeBody.h"

using F = magn::Body<mksimd::Sse2>;

// The three status-returning forms test pointers, then length, and run the kernel only if both
// pass.
int w7_mksMagnitude_32fc(const mk32fc* src, mk32f* dst, int len) { return F::magnitude32fc(src, dst, len); }
int w7_mksMagnitude_64fc(const mk64fc* src, mk64f* dst, int len) { return F::magnitude64fc(src, dst, len); }
int w7_mksPhase_32fc(const mk32fc* src, mk32f* dst, int len) { return F::phase32fc(src, dst, len); }

void w7_ownmksMagn_32fc32f(const mk32fc* src, mk32f* dst, int len) { F::kernelMagn32fc(src, dst, len); }
// Separate real and imaginary arrays run through the same template as interleaved input; only the
// loading of the sums differs.
void w7_ownmksMagn_32f(const mk32f* re, const mk32f* im, mk32f* dst, int len) {
  F::magn32f(F::Split32f{re, im}, dst, len);
}
// len must be at least 1: a destination with address bit 3 set gets its first element before len
// is compared.
void w7_ownmksMagn_64fc64f(const mk64fc* src, mk64f* dst, int len) { F::kernelMagn64fc(src, dst, len); }
void w7_ownmksMagn_64f(const mk64f* re, const mk64f* im, mk64f* dst, int len) {
  F::magn64f(F::Split64f{re, im}, dst, len);
}
void w7_ownmksMagn_16sc32f(const mk16sc* src, mk32f* dst, int len) { F::magn16sc32f(src, dst, len); }
// Results are divided by 2^scaleFactor, rounded to nearest even and capped at 32767.
void w7_ownmksMagn_16sc16s_Sfs_ASM(const mk16sc* src, mk16s* dst, int len, int scaleFactor) {
  F::magn16sc16sSfs(src, dst, len, scaleFactor);
}
void w7_ownmksMagn_16s_Sfs_ASM(const mk16s* re, const mk16s* im, mk16s* dst, int len, int scaleFactor) {
  F::magn16sSfs(re, im, dst, len, scaleFactor);
}
// Rounding to nearest is forced in MXCSR for the run, and the caller's mode is put back at the
// end.
void w7_ownmksMagn_32sc32s_Sfs_ASM(const mk32sc* src, mk32s* dst, int len, int scaleFactor) {
  F::magn32sc32sSfs(src, dst, len, scaleFactor);
}
void w7_Pase_32fc_A6(const mk32fc* src, mk32f* dst, int len) { F::kernelPhase32fc(src, dst, len); }
void w7_Pase_32f_A6(const mk32f* re, const mk32f* im, mk32f* dst, int len) {
  F::phase(F::PhaseSplit{re, im}, dst, len);
}
