/*
 * Sends each call through a four-entry table of function pointers indexed by
 * mkJumpIndexForMergedLibs and hands back the chosen build's status unchanged. Arguments are not
 * checked here, since the targets do that. The index is read on every call and used without a
 * bounds check, so it must stay within 0 to 3.
 */
#include "kernels/mksCopy.h"

// Slots 0 and 1 both hold the w7_ build, 2 holds v8_ and 3 holds p8_. Every table must keep this
// order, because one index selects from all of them.
MkCopy32fFn* const mksCopy_32f_arraddr[4] = {w7_mksCopy_32f, w7_mksCopy_32f, v8_mksCopy_32f, p8_mksCopy_32f};
MkCopy64fFn* const mksCopy_64f_arraddr[4] = {w7_mksCopy_64f, w7_mksCopy_64f, v8_mksCopy_64f, p8_mksCopy_64f};
MkCopy32fFn* const mksMove_32f_arraddr[4] = {w7_mksMove_32f, w7_mksMove_32f, v8_mksMove_32f, p8_mksMove_32f};
MkSet32fFn* const mksSet_32f_arraddr[4] = {w7_mksSet_32f, w7_mksSet_32f, v8_mksSet_32f, p8_mksSet_32f};
MkSet64fFn* const mksSet_64f_arraddr[4] = {w7_mksSet_64f, w7_mksSet_64f, v8_mksSet_64f, p8_mksSet_64f};
MkZero32fFn* const mksZero_32f_arraddr[4] = {w7_mksZero_32f, w7_mksZero_32f, v8_mksZero_32f, p8_mksZero_32f};
MkZero64fFn* const mksZero_64f_arraddr[4] = {w7_mksZero_64f, w7_mksZero_64f, v8_mksZero_64f, p8_mksZero_64f};

int mksCopy_32f(mk32f const* pSrc, mk32f* pDst, int len) {
  return mksCopy_32f_arraddr[mkJumpIndexForMergedLibs](pSrc, pDst, len);
}
int mksCopy_64f(mk64f const* pSrc, mk64f* pDst, int len) {
  return mksCopy_64f_arraddr[mkJumpIndexForMergedLibs](pSrc, pDst, len);
}
int mksMove_32f(mk32f const* pSrc, mk32f* pDst, int len) {
  return mksMove_32f_arraddr[mkJumpIndexForMergedLibs](pSrc, pDst, len);
}
int mksSet_32f(mk32f val, mk32f* pDst, int len) { return mksSet_32f_arraddr[mkJumpIndexForMergedLibs](val, pDst, len); }
int mksSet_64f(mk64f val, mk64f* pDst, int len) { return mksSet_64f_arraddr[mkJumpIndexForMergedLibs](val, pDst, len); }
int mksZero_32f(mk32f* pDst, int len) { return mksZero_32f_arraddr[mkJumpIndexForMergedLibs](pDst, len); }
int mksZero_64f(mk64f* pDst, int len) { return mksZero_64f_arraddr[mkJumpIndexForMergedLibs](pDst, len); }
