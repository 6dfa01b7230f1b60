/*
 * Routes two integer-to-float conversions through four-slot function tables indexed by
 * mkJumpIndexForMergedLibs, and returns the chosen form's status unchanged.
 */
#include "kernels/mksConvert.h"

// Slots 0 and 1 share the w7 form; the index is used unchecked, so it must stay within 0 to 3.
MkConvert16s32fFn* const mksConvert_16s32f_arraddr[4] = {w7_mksConvert_16s32f, w7_mksConvert_16s32f,
                                                         v8_mksConvert_16s32f, p8_mksConvert_16s32f};
MkConvert32s32fFn* const mksConvert_32s32f_arraddr[4] = {w7_mksConvert_32s32f, w7_mksConvert_32s32f,
                                                         v8_mksConvert_32s32f, p8_mksConvert_32s32f};

int mksConvert_16s32f(mk16s const* pSrc, mk32f* pDst, int len) {
  return mksConvert_16s32f_arraddr[mkJumpIndexForMergedLibs](pSrc, pDst, len);
}
int mksConvert_32s32f(mk32s const* pSrc, mk32f* pDst, int len) {
  return mksConvert_32s32f_arraddr[mkJumpIndexForMergedLibs](pSrc, pDst, len);
}
