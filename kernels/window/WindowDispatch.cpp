// Dispatch tables and public entry points of the window functions.

#include "kernels/mksWindow.h"

// Slots follow mkJumpIndexForMergedLibs: 0 and 1 share the w7_ form, 2 takes v8_ and 3 takes p8_.
// All three tables must keep this order, since one index serves them all.
MkWindow32fFn* const mksWinBartlett_32f_I_arraddr[4] = {w7_mksWinBartlett_32f_I, w7_mksWinBartlett_32f_I,
                                                        v8_mksWinBartlett_32f_I, p8_mksWinBartlett_32f_I};
MkWindow32fFn* const mksWinHann_32f_I_arraddr[4] = {w7_mksWinHann_32f_I, w7_mksWinHann_32f_I, v8_mksWinHann_32f_I,
                                                    p8_mksWinHann_32f_I};
MkWindow32fFn* const mksWinBlackmanStd_32f_I_arraddr[4] = {w7_mksWinBlackmanStd_32f_I, w7_mksWinBlackmanStd_32f_I,
                                                           v8_mksWinBlackmanStd_32f_I, p8_mksWinBlackmanStd_32f_I};

// The index must already be 0..3 here. The chosen form does the argument checks, and its status is
// passed on as it is.
int mksWinBartlett_32f_I(mk32f* srcDst, int len) {
  return mksWinBartlett_32f_I_arraddr[mkJumpIndexForMergedLibs](srcDst, len);
}
int mksWinHann_32f_I(mk32f* srcDst, int len) { return mksWinHann_32f_I_arraddr[mkJumpIndexForMergedLibs](srcDst, len); }
int mksWinBlackmanStd_32f_I(mk32f* srcDst, int len) {
  return mksWinBlackmanStd_32f_I_arraddr[mkJumpIndexForMergedLibs](srcDst, len);
}
