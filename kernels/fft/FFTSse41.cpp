// SSE4.1 form of the real FFT: small kernels, their tables and the entry points.
#include "kernels/fft/FFTEntries.h"
#include "kernels/fft/FFTSmallComplex.h"
#include "kernels/fft/FFTSmallReal.h"
#include "kernels/mkMemory.h"
#include "kernels/mksArith.h"
#include "kernels/mksCopy.h"

#pragma GCC target("sse4.1")

using fft::real::Scaled;
using fft::real::Unscaled;

namespace {

// Instantiates the shared FFT templates for lengths 1 to 32 as plain functions, real and complex,
// each with and without a scale factor, and lists them in eight tables indexed by order. P8Form
// then bundles those tables with the p8_ memory and arithmetic routines as static members, and the
// public functions at the end hand that type to the fft::entry templates. P8Small closes a loop
// inside the kernels: the 32-point real transforms receive it as a template argument and reach
// this file's own 16-point complex kernels through it. A caller builds a spec first and then
// passes it to the forward and inverse calls.
struct P8Small {
  static void CFwd16(const mk32fc* s, mk32fc* d) { p8_mks_cFFTfwd_16_32fc(s, d); }
  static void CInv16(const mk32fc* s, mk32fc* d) { p8_mks_cFFTinv_16_32fc(s, d); }
};

}  // namespace

void p8_mks_rFFT_1_32f(const mk32f* s, mk32f* d) { fft::real::One(s, d, Unscaled{}); }
// The type of the last argument selects the scaling: Scaled carries f into the kernel, Unscaled
// carries no factor, so one template body serves both variants.
void p8_mks_rFFT_1_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::One(s, d, Scaled{f}); }
// Two points need no direction. The only twiddle is -1, which equals its own conjugate, so the
// same sum and difference serve forward and inverse: (3, 1) gives (4, 2), and a second run gives
// (6, 2), twice the input. A factor of 0.5 on one of the runs restores it.
void p8_mks_rFFT_2_32f(const mk32f* s, mk32f* d) { fft::real::Two(s, d, Unscaled{}); }
void p8_mks_rFFT_2_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Two(s, d, Scaled{f}); }
void p8_mks_rFFTfwd_4_32f(const mk32f* s, mk32f* d) { fft::real::Fwd4(s, d, Unscaled{}); }
void p8_mks_rFFTfwd_4_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Fwd4(s, d, Scaled{f}); }
void p8_mks_rFFTinv_4_32f(const mk32f* s, mk32f* d) { fft::real::Inv4(s, d, Unscaled{}); }
void p8_mks_rFFTinv_4_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Inv4(s, d, Scaled{f}); }
void p8_mks_rFFTfwd_8_32f(const mk32f* s, mk32f* d) { fft::real::Fwd8(s, d, Unscaled{}); }
void p8_mks_rFFTfwd_8_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Fwd8(s, d, Scaled{f}); }
void p8_mks_rFFTinv_8_32f(const mk32f* s, mk32f* d) { fft::real::Inv8(s, d, Unscaled{}); }
void p8_mks_rFFTinv_8_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Inv8(s, d, Scaled{f}); }
void p8_mks_rFFTfwd_16_32f(const mk32f* s, mk32f* d) { fft::real::Fwd16(s, d, Unscaled{}); }
void p8_mks_rFFTfwd_16_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Fwd16(s, d, Scaled{f}); }
void p8_mks_rFFTinv_16_32f(const mk32f* s, mk32f* d) { fft::real::Inv16(s, d, Unscaled{}); }
void p8_mks_rFFTinv_16_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Inv16(s, d, Scaled{f}); }
// From here the real kernel takes a type parameter. 32 real values can be paired into 16 complex
// ones, so the kernel needs a 16-point complex transform, and P8Small makes it the one built for
// this instruction set.
void p8_mks_rFFTfwd_32_32f(const mk32f* s, mk32f* d) { fft::real::Fwd32<P8Small>(s, d, Unscaled{}); }
void p8_mks_rFFTfwd_32_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Fwd32<P8Small>(s, d, Scaled{f}); }
void p8_mks_rFFTinv_32_32f(const mk32f* s, mk32f* d) { fft::real::Inv32<P8Small>(s, d, Unscaled{}); }
void p8_mks_rFFTinv_32_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Inv32<P8Small>(s, d, Scaled{f}); }
void p8_mks_cFFT_1_32fc(const mk32fc* s, mk32fc* d) { fft::cplx::C1(s, d); }
void p8_mks_cFFT_1_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { fft::cplx::C1Scaled(s, d, f); }
void p8_mks_cFFT_2_32fc(const mk32fc* s, mk32fc* d) { fft::cplx::C2(s, d); }
void p8_mks_cFFT_2_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { fft::cplx::C2Scaled(s, d, f); }
// The bool selects the direction, false for forward and true for inverse. From 4 points on the
// twiddles include i and -i, which swap with the direction, so one function can no longer serve
// both.
void p8_mks_cFFTfwd_4_32fc(const mk32fc* s, mk32fc* d) { fft::cplx::C4<false>(s, d); }
void p8_mks_cFFTfwd_4_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { fft::cplx::C4Scaled<false>(s, d, f); }
void p8_mks_cFFTinv_4_32fc(const mk32fc* s, mk32fc* d) { fft::cplx::C4<true>(s, d); }
void p8_mks_cFFTinv_4_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { fft::cplx::C4Scaled<true>(s, d, f); }
void p8_mks_cFFTfwd_8_32fc(const mk32fc* s, mk32fc* d) { fft::cplx::C8<false>(s, d); }
void p8_mks_cFFTfwd_8_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { fft::cplx::C8Scaled<false>(s, d, f); }
void p8_mks_cFFTinv_8_32fc(const mk32fc* s, mk32fc* d) { fft::cplx::C8<true>(s, d); }
void p8_mks_cFFTinv_8_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { fft::cplx::C8Scaled<true>(s, d, f); }
// At 16 and 32 points the scaling is a second template bool and the factor is an ordinary
// parameter. The unscaled variants must still fill it, and 1.0f is the neutral value.
void p8_mks_cFFTfwd_16_32fc(const mk32fc* s, mk32fc* d) { fft::cplx::C16<false, false>(s, d, 1.0f); }
void p8_mks_cFFTfwd_16_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { fft::cplx::C16<false, true>(s, d, f); }
void p8_mks_cFFTinv_16_32fc(const mk32fc* s, mk32fc* d) { fft::cplx::C16<true, false>(s, d, 1.0f); }
void p8_mks_cFFTinv_16_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { fft::cplx::C16<true, true>(s, d, f); }
void p8_mks_cFFTfwd_32_32fc(const mk32fc* s, mk32fc* d) { fft::cplx::C32<false, false>(s, d, 1.0f); }
void p8_mks_cFFTfwd_32_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { fft::cplx::C32<false, true>(s, d, f); }
void p8_mks_cFFTinv_32_32fc(const mk32fc* s, mk32fc* d) { fft::cplx::C32<true, false>(s, d, 1.0f); }
void p8_mks_cFFTinv_32_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { fft::cplx::C32<true, true>(s, d, f); }

// The index is the order, log2 of the length: entry 0 handles 1 point, entry 4 handles 16, entry 5
// handles 32. The sequence must stay as it is, and order 6 would read past the end.
const MksRealSmallFn p8_tbl_rFFTfwd_small[6] = {p8_mks_rFFT_1_32f, p8_mks_rFFT_2_32f, p8_mks_rFFTfwd_4_32f, p8_mks_rFFTfwd_8_32f, p8_mks_rFFTfwd_16_32f, p8_mks_rFFTfwd_32_32f};
const MksRealSmallScaleFn p8_tbl_rFFTfwd_small_scale[6] = {p8_mks_rFFT_1_scale_32f, p8_mks_rFFT_2_scale_32f, p8_mks_rFFTfwd_4_scale_32f, p8_mks_rFFTfwd_8_scale_32f, p8_mks_rFFTfwd_16_scale_32f, p8_mks_rFFTfwd_32_scale_32f};
// Entries 0 and 1 are the same functions as in the forward table; the two directions part only
// from entry 2.
const MksRealSmallFn p8_tbl_rFFTinv_small[6] = {p8_mks_rFFT_1_32f, p8_mks_rFFT_2_32f, p8_mks_rFFTinv_4_32f, p8_mks_rFFTinv_8_32f, p8_mks_rFFTinv_16_32f, p8_mks_rFFTinv_32_32f};
const MksRealSmallScaleFn p8_tbl_rFFTinv_small_scale[6] = {p8_mks_rFFT_1_scale_32f, p8_mks_rFFT_2_scale_32f, p8_mks_rFFTinv_4_scale_32f, p8_mks_rFFTinv_8_scale_32f, p8_mks_rFFTinv_16_scale_32f, p8_mks_rFFTinv_32_scale_32f};
// Lengths here count complex elements, so entry 3 transforms 8 complex values, not 8 reals.
const MksCplxSmallFn p8_tbl_cFFTfwd_small[6] = {p8_mks_cFFT_1_32fc, p8_mks_cFFT_2_32fc, p8_mks_cFFTfwd_4_32fc, p8_mks_cFFTfwd_8_32fc, p8_mks_cFFTfwd_16_32fc, p8_mks_cFFTfwd_32_32fc};
const MksCplxSmallScaleFn p8_tbl_cFFTfwd_small_scale[6] = {p8_mks_cFFT_1_scale_32fc, p8_mks_cFFT_2_scale_32fc, p8_mks_cFFTfwd_4_scale_32fc, p8_mks_cFFTfwd_8_scale_32fc, p8_mks_cFFTfwd_16_scale_32fc, p8_mks_cFFTfwd_32_scale_32fc};
const MksCplxSmallFn p8_tbl_cFFTinv_small[6] = {p8_mks_cFFT_1_32fc, p8_mks_cFFT_2_32fc, p8_mks_cFFTinv_4_32fc, p8_mks_cFFTinv_8_32fc, p8_mks_cFFTinv_16_32fc, p8_mks_cFFTinv_32_32fc};
const MksCplxSmallScaleFn p8_tbl_cFFTinv_small_scale[6] = {p8_mks_cFFT_1_scale_32fc, p8_mks_cFFT_2_scale_32fc, p8_mks_cFFTinv_4_scale_32fc, p8_mks_cFFTinv_8_scale_32fc, p8_mks_cFFTinv_16_scale_32fc, p8_mks_cFFTinv_32_scale_32fc};

namespace {

// Everything in here is static, so the templates receive the form as a type and no object of it is
// ever needed.
struct P8Form {
  static constexpr int kBlockedOrder = 19;
  // Malloc and Free are a pair: memory from one must go back through the other, so replace both
  // together or neither.
  static mk8u* Malloc(int n) { return p8_mksMalloc_8u(n); }
  static void Free(void* p) { p8_mksFree(p); }
  static int Zero(mk8u* p, int n) { return p8_mksZero_8u(p, n); }
  // Multiplies in place: p is source and destination, and the constant comes first.
  static int MulC(mk32f v, mk32f* p, int n) { return p8_mksMulC_32f_I(v, p, n); }
  // A bare pointer loses the array length of 6, so whoever indexes these tables has to keep the
  // order within 0 to 5.
  static constexpr const MksRealSmallFn* rFwd = p8_tbl_rFFTfwd_small;
  static constexpr const MksRealSmallScaleFn* rFwdScale = p8_tbl_rFFTfwd_small_scale;
  static constexpr const MksRealSmallFn* rInv = p8_tbl_rFFTinv_small;
  static constexpr const MksRealSmallScaleFn* rInvScale = p8_tbl_rFFTinv_small_scale;
  static constexpr const MksCplxSmallFn* cFwd = p8_tbl_cFFTfwd_small;
  static constexpr const MksCplxSmallScaleFn* cFwdScale = p8_tbl_cFFTfwd_small_scale;
  static constexpr const MksCplxSmallFn* cInv = p8_tbl_cFFTinv_small;
  static constexpr const MksCplxSmallScaleFn* cInvScale = p8_tbl_cFFTinv_small_scale;
};

}  // namespace

using Form = P8Form;

// Run this before p8_mksFFTInit_R_32f, with the same order, flag and hint: the sizes are for the
// specMem and initBuf passed there and for the buffer passed to the transforms.
int p8_mksFFTGetSize_R_32f(int order, int flag, int hint, int* specSize, int* initBufSize, int* workBufSize) {
  return fft::entry::GetSize<Form>(order, flag, hint, specSize, initBufSize, workBufSize);
}
int p8_mksFFTInit_R_32f(FFTSpec_R_32f** specOut, int order, int flag, int hint, mk8u* specMem, mk8u* initBuf) {
  return fft::entry::Init<Form>(specOut, order, flag, hint, specMem, initBuf);
}
// Takes no memory from the caller, so the storage comes from the form's own allocator. Hand the
// resulting spec to p8_mksFFTFree_R_32f.
int p8_mksFFTInitAlloc_R_32f(FFTSpec_R_32f** specOut, int order, int flag, int hint) {
  return fft::entry::InitAlloc<Form>(specOut, order, flag, hint);
}
int p8_mksFFTFree_R_32f(FFTSpec_R_32f* spec) { return fft::entry::Free<Form>(spec); }
int p8_mksFFTGetBufSize_R_32f(const FFTSpec_R_32f* spec, int* size) { return fft::entry::GetBufSize<Form>(spec, size); }
int p8_mksFFTFwd_RToPerm_32f(const mk32f* src, mk32f* dst, const FFTSpec_R_32f* spec, mk8u* buffer) {
  return fft::entry::Fwd<Form>(src, dst, spec, buffer);
}
// Source and destination can be the same array because the packed spectrum is no longer than the
// signal: for 8 reals, bins 0 and 4 are real and bins 1 to 3 complex, 2 + 3 * 2 = 8 values.
int p8_mksFFTFwd_RToPerm_32f_I(mk32f* srcDst, const FFTSpec_R_32f* spec, mk8u* buffer) {
  return p8_mksFFTFwd_RToPerm_32f(srcDst, srcDst, spec, buffer);
}
int p8_mksFFTInv_PermToR_32f(const mk32f* src, mk32f* dst, const FFTSpec_R_32f* spec, mk8u* buffer) {
  return fft::entry::Inv<Form>(src, dst, spec, buffer);
}
int p8_mksFFTInv_PermToR_32f_I(mk32f* srcDst, const FFTSpec_R_32f* spec, mk8u* buffer) {
  return p8_mksFFTInv_PermToR_32f(srcDst, srcDst, spec, buffer);
}
