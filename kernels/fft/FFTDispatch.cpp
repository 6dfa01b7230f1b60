// Dispatch tables and public entry points of the real FFT.
#include "kernels/fft/mksFFT.h"

// Slots 0 and 1 hold the w7_ form, slot 2 the v8_ form and slot 3 the p8_ form. The five tables
// must keep the same slot order, because a specification built through one table is read and freed
// through the others, and each form may lay out its tables in its own way. The index is used
// unchecked, so it must stay within 0 to 3.
const MksFFTInitAllocFn mksFFTInitAlloc_R_32f_arraddr[4] = {w7_mksFFTInitAlloc_R_32f, w7_mksFFTInitAlloc_R_32f,
                                                            v8_mksFFTInitAlloc_R_32f, p8_mksFFTInitAlloc_R_32f};
const MksFFTFreeFn mksFFTFree_R_32f_arraddr[4] = {w7_mksFFTFree_R_32f, w7_mksFFTFree_R_32f, v8_mksFFTFree_R_32f,
                                                  p8_mksFFTFree_R_32f};
const MksFFTGetBufSizeFn mksFFTGetBufSize_R_32f_arraddr[4] = {w7_mksFFTGetBufSize_R_32f, w7_mksFFTGetBufSize_R_32f,
                                                              v8_mksFFTGetBufSize_R_32f, p8_mksFFTGetBufSize_R_32f};
const MksFFTTransformIFn mksFFTFwd_RToPerm_32f_I_arraddr[4] = {w7_mksFFTFwd_RToPerm_32f_I, w7_mksFFTFwd_RToPerm_32f_I,
                                                               v8_mksFFTFwd_RToPerm_32f_I, p8_mksFFTFwd_RToPerm_32f_I};
const MksFFTTransformIFn mksFFTInv_PermToR_32f_I_arraddr[4] = {w7_mksFFTInv_PermToR_32f_I, w7_mksFFTInv_PermToR_32f_I,
                                                               v8_mksFFTInv_PermToR_32f_I, p8_mksFFTInv_PermToR_32f_I};

// The index is read anew on each call, so it must not change between creating a specification and
// freeing it.
int mksFFTInitAlloc_R_32f(FFTSpec_R_32f** specOut, int order, int flag, int hint) {
  return mksFFTInitAlloc_R_32f_arraddr[mkJumpIndexForMergedLibs](specOut, order, flag, hint);
}
int mksFFTFree_R_32f(FFTSpec_R_32f* spec) { return mksFFTFree_R_32f_arraddr[mkJumpIndexForMergedLibs](spec); }
int mksFFTGetBufSize_R_32f(FFTSpec_R_32f const* spec, int* size) {
  return mksFFTGetBufSize_R_32f_arraddr[mkJumpIndexForMergedLibs](spec, size);
}
int mksFFTFwd_RToPerm_32f_I(mk32f* srcDst, FFTSpec_R_32f const* spec, mk8u* buffer) {
  return mksFFTFwd_RToPerm_32f_I_arraddr[mkJumpIndexForMergedLibs](srcDst, spec, buffer);
}
int mksFFTInv_PermToR_32f_I(mk32f* srcDst, FFTSpec_R_32f const* spec, mk8u* buffer) {
  return mksFFTInv_PermToR_32f_I_arraddr[mkJumpIndexForMergedLibs](srcDst, spec, buffer);
}
