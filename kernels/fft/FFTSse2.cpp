// SSE2 form of the real FFT (the x86-64 baseline): small kernels, their tables and the entry points.
#include "kernels/fft/FFTEntries.h"
#include "kernels/fft/FFTSmallComplex.h"
#include "kernels/fft/FFTSmallReal.h"
#include "kernels/mkMemory.h"
#include "kernels/mksArith.h"
#include "kernels/mksCopy.h"

using fft::real::Scaled;
using fft::real::Unscaled;

namespace {

struct W7Small {
  static void CFwd16(const mk32fc* s, mk32fc* d) { w7_mks_cFFTfwd_16_32fc(s, d); }
  static void CInv16(const mk32fc* s, mk32fc* d) { w7_mks_cFFTinv_16_32fc(s, d); }
};

}  // namespace

void w7_mks_rFFT_1_32f(const mk32f* s, mk32f* d) { fft::real::One(s, d, Unscaled{}); }
void w7_mks_rFFT_1_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::One(s, d, Scaled{f}); }
void w7_mks_rFFT_2_32f(const mk32f* s, mk32f* d) { fft::real::Two(s, d, Unscaled{}); }
void w7_mks_rFFT_2_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Two(s, d, Scaled{f}); }
void w7_mks_rFFTfwd_4_32f(const mk32f* s, mk32f* d) { fft::real::Fwd4(s, d, Unscaled{}); }
void w7_mks_rFFTfwd_4_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Fwd4(s, d, Scaled{f}); }
void w7_mks_rFFTinv_4_32f(const mk32f* s, mk32f* d) { fft::real::Inv4(s, d, Unscaled{}); }
void w7_mks_rFFTinv_4_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Inv4(s, d, Scaled{f}); }
void w7_mks_rFFTfwd_8_32f(const mk32f* s, mk32f* d) { fft::real::Fwd8(s, d, Unscaled{}); }
void w7_mks_rFFTfwd_8_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Fwd8(s, d, Scaled{f}); }
void w7_mks_rFFTinv_8_32f(const mk32f* s, mk32f* d) { fft::real::Inv8(s, d, Unscaled{}); }
void w7_mks_rFFTinv_8_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Inv8(s, d, Scaled{f}); }
void w7_mks_rFFTfwd_16_32f(const mk32f* s, mk32f* d) { fft::real::Fwd16(s, d, Unscaled{}); }
void w7_mks_rFFTfwd_16_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Fwd16(s, d, Scaled{f}); }
void w7_mks_rFFTinv_16_32f(const mk32f* s, mk32f* d) { fft::real::Inv16(s, d, Unscaled{}); }
void w7_mks_rFFTinv_16_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Inv16(s, d, Scaled{f}); }
void w7_mks_rFFTfwd_32_32f(const mk32f* s, mk32f* d) { fft::real::Fwd32<W7Small>(s, d, Unscaled{}); }
void w7_mks_rFFTfwd_32_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Fwd32<W7Small>(s, d, Scaled{f}); }
void w7_mks_rFFTinv_32_32f(const mk32f* s, mk32f* d) { fft::real::Inv32<W7Small>(s, d, Unscaled{}); }
void w7_mks_rFFTinv_32_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Inv32<W7Small>(s, d, Scaled{f}); }
void w7_mks_cFFT_1_32fc(const mk32fc* s, mk32fc* d) { fft::cplx::C1(s, d); }
void w7_mks_cFFT_1_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { fft::cplx::C1Scaled(s, d, f); }
void w7_mks_cFFT_2_32fc(const mk32fc* s, mk32fc* d) { fft::cplx::C2(s, d); }
void w7_mks_cFFT_2_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { fft::cplx::C2Scaled(s, d, f); }
void w7_mks_cFFTfwd_4_32fc(const mk32fc* s, mk32fc* d) { fft::cplx::C4<false>(s, d); }
void w7_mks_cFFTfwd_4_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { fft::cplx::C4Scaled<false>(s, d, f); }
void w7_mks_cFFTinv_4_32fc(const mk32fc* s, mk32fc* d) { fft::cplx::C4<true>(s, d); }
void w7_mks_cFFTinv_4_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { fft::cplx::C4Scaled<true>(s, d, f); }
void w7_mks_cFFTfwd_8_32fc(const mk32fc* s, mk32fc* d) { fft::cplx::C8<false>(s, d); }
void w7_mks_cFFTfwd_8_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { fft::cplx::C8Scaled<false>(s, d, f); }
void w7_mks_cFFTinv_8_32fc(const mk32fc* s, mk32fc* d) { fft::cplx::C8<true>(s, d); }
void w7_mks_cFFTinv_8_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { fft::cplx::C8Scaled<true>(s, d, f); }
void w7_mks_cFFTfwd_16_32fc(const mk32fc* s, mk32fc* d) { fft::cplx::C16<false, false>(s, d, 1.0f); }
void w7_mks_cFFTfwd_16_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { fft::cplx::C16<false, true>(s, d, f); }
void w7_mks_cFFTinv_16_32fc(const mk32fc* s, mk32fc* d) { fft::cplx::C16<true, false>(s, d, 1.0f); }
void w7_mks_cFFTinv_16_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { fft::cplx::C16<true, true>(s, d, f); }
void w7_mks_cFFTfwd_32_32fc(const mk32fc* s, mk32fc* d) { fft::cplx::C32<false, false>(s, d, 1.0f); }
void w7_mks_cFFTfwd_32_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { fft::cplx::C32<false, true>(s, d, f); }
void w7_mks_cFFTinv_32_32fc(const mk32fc* s, mk32fc* d) { fft::cplx::C32<true, false>(s, d, 1.0f); }
void w7_mks_cFFTinv_32_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { fft::cplx::C32<true, true>(s, d, f); }

const MksRealSmallFn w7_tbl_rFFTfwd_small[6] = {w7_mks_rFFT_1_32f, w7_mks_rFFT_2_32f, w7_mks_rFFTfwd_4_32f, w7_mks_rFFTfwd_8_32f, w7_mks_rFFTfwd_16_32f, w7_mks_rFFTfwd_32_32f};
const MksRealSmallScaleFn w7_tbl_rFFTfwd_small_scale[6] = {w7_mks_rFFT_1_scale_32f, w7_mks_rFFT_2_scale_32f, w7_mks_rFFTfwd_4_scale_32f, w7_mks_rFFTfwd_8_scale_32f, w7_mks_rFFTfwd_16_scale_32f, w7_mks_rFFTfwd_32_scale_32f};
const MksRealSmallFn w7_tbl_rFFTinv_small[6] = {w7_mks_rFFT_1_32f, w7_mks_rFFT_2_32f, w7_mks_rFFTinv_4_32f, w7_mks_rFFTinv_8_32f, w7_mks_rFFTinv_16_32f, w7_mks_rFFTinv_32_32f};
const MksRealSmallScaleFn w7_tbl_rFFTinv_small_scale[6] = {w7_mks_rFFT_1_scale_32f, w7_mks_rFFT_2_scale_32f, w7_mks_rFFTinv_4_scale_32f, w7_mks_rFFTinv_8_scale_32f, w7_mks_rFFTinv_16_scale_32f, w7_mks_rFFTinv_32_scale_32f};
const MksCplxSmallFn w7_tbl_cFFTfwd_small[6] = {w7_mks_cFFT_1_32fc, w7_mks_cFFT_2_32fc, w7_mks_cFFTfwd_4_32fc, w7_mks_cFFTfwd_8_32fc, w7_mks_cFFTfwd_16_32fc, w7_mks_cFFTfwd_32_32fc};
const MksCplxSmallScaleFn w7_tbl_cFFTfwd_small_scale[6] = {w7_mks_cFFT_1_scale_32fc, w7_mks_cFFT_2_scale_32fc, w7_mks_cFFTfwd_4_scale_32fc, w7_mks_cFFTfwd_8_scale_32fc, w7_mks_cFFTfwd_16_scale_32fc, w7_mks_cFFTfwd_32_scale_32fc};
const MksCplxSmallFn w7_tbl_cFFTinv_small[6] = {w7_mks_cFFT_1_32fc, w7_mks_cFFT_2_32fc, w7_mks_cFFTinv_4_32fc, w7_mks_cFFTinv_8_32fc, w7_mks_cFFTinv_16_32fc, w7_mks_cFFTinv_32_32fc};
const MksCplxSmallScaleFn w7_tbl_cFFTinv_small_scale[6] = {w7_mks_cFFT_1_scale_32fc, w7_mks_cFFT_2_scale_32fc, w7_mks_cFFTinv_4_scale_32fc, w7_mks_cFFTinv_8_scale_32fc, w7_mks_cFFTinv_16_scale_32fc, w7_mks_cFFTinv_32_scale_32fc};

namespace {

struct W7Form {
  static constexpr int kBlockedOrder = 17;
  static mk8u* Malloc(int n) { return w7_mksMalloc_8u(n); }
  static void Free(void* p) { w7_mksFree(p); }
  static int Zero(mk8u* p, int n) { return w7_mksZero_8u(p, n); }
  static int MulC(mk32f v, mk32f* p, int n) { return w7_mksMulC_32f_I(v, p, n); }
  static constexpr const MksRealSmallFn* rFwd = w7_tbl_rFFTfwd_small;
  static constexpr const MksRealSmallScaleFn* rFwdScale = w7_tbl_rFFTfwd_small_scale;
  static constexpr const MksRealSmallFn* rInv = w7_tbl_rFFTinv_small;
  static constexpr const MksRealSmallScaleFn* rInvScale = w7_tbl_rFFTinv_small_scale;
  static constexpr const MksCplxSmallFn* cFwd = w7_tbl_cFFTfwd_small;
  static constexpr const MksCplxSmallScaleFn* cFwdScale = w7_tbl_cFFTfwd_small_scale;
  static constexpr const MksCplxSmallFn* cInv = w7_tbl_cFFTinv_small;
  static constexpr const MksCplxSmallScaleFn* cInvScale = w7_tbl_cFFTinv_small_scale;
};

}  // namespace

using Form = W7Form;

int w7_mksFFTGetSize_R_32f(int order, int flag, int hint, int* specSize, int* initBufSize, int* workBufSize) {
  return fft::entry::GetSize<Form>(order, flag, hint, specSize, initBufSize, workBufSize);
}
int w7_mksFFTInit_R_32f(FFTSpec_R_32f** specOut, int order, int flag, int hint, mk8u* specMem, mk8u* initBuf) {
  return fft::entry::Init<Form>(specOut, order, flag, hint, specMem, initBuf);
}
int w7_mksFFTInitAlloc_R_32f(FFTSpec_R_32f** specOut, int order, int flag, int hint) {
  return fft::entry::InitAlloc<Form>(specOut, order, flag, hint);
}
int w7_mksFFTFree_R_32f(FFTSpec_R_32f* spec) { return fft::entry::Free<Form>(spec); }
int w7_mksFFTGetBufSize_R_32f(const FFTSpec_R_32f* spec, int* size) { return fft::entry::GetBufSize<Form>(spec, size); }
int w7_mksFFTFwd_RToPerm_32f(const mk32f* src, mk32f* dst, const FFTSpec_R_32f* spec, mk8u* buffer) {
  return fft::entry::Fwd<Form>(src, dst, spec, buffer);
}
int w7_mksFFTFwd_RToPerm_32f_I(mk32f* srcDst, const FFTSpec_R_32f* spec, mk8u* buffer) {
  return w7_mksFFTFwd_RToPerm_32f(srcDst, srcDst, spec, buffer);
}
int w7_mksFFTInv_PermToR_32f(const mk32f* src, mk32f* dst, const FFTSpec_R_32f* spec, mk8u* buffer) {
  return fft::entry::Inv<Form>(src, dst, spec, buffer);
}
int w7_mksFFTInv_PermToR_32f_I(mk32f* srcDst, const FFTSpec_R_32f* spec, mk8u* buffer) {
  return w7_mksFFTInv_PermToR_32f(srcDst, srcDst, spec, buffer);
}
