/*
 * Forwards each power call, arguments and result unchanged, to the SSE2, SSSE3 or SSE4.1 form that
 * mkJumpIndexForMergedLibs selects.
 */
#include "kernels/mksVectorMath.h"
#include "kernels/vmath/VMathPow.h"

// The index must be 0..3; 0 and 1 both select the SSE2 form.
MkPow32fFn* const mksPow_32f_A24_arraddr[4] = {w7_mksPow_32f_A24, w7_mksPow_32f_A24, v8_mksPow_32f_A24,
                                               p8_mksPow_32f_A24};
// Same order as the table above, since one index serves both.
MkPowx32fFn* const mksPowx_32f_A24_arraddr[4] = {w7_mksPowx_32f_A24, w7_mksPowx_32f_A24, v8_mksPowx_32f_A24,
                                                 p8_mksPowx_32f_A24};

int mksPow_32f_A24(mk32f const* src1, mk32f const* src2, mk32f* dst, int n) {
  return mksPow_32f_A24_arraddr[mkJumpIndexForMergedLibs](src1, src2, dst, n);
}

int mksPowx_32f_A24(mk32f const* src, mk32f val, mk32f* dst, int n) {
  return mksPowx_32f_A24_arraddr[mkJumpIndexForMergedLibs](src, val, dst, n);
}
