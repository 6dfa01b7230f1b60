#include "kernels/vmath/VMathPow.h"
#include "kernels/mksVectorMath.h"

MkPow32fFn* const mksPow_32f_A24_arraddr[4] = {w7_mksPow_32f_A24, w7_mksPow_32f_A24,
                                               v8_mksPow_32f_A24, p8_mksPow_32f_A24};
MkPowx32fFn* const mksPowx_32f_A24_arraddr[4] = {w7_mksPowx_32f_A24, w7_mksPowx_32f_A24,
                                                 v8_mksPowx_32f_A24, p8_mksPowx_32f_A24};

int mksPow_32f_A24(const mk32f* src1, const mk32f* src2, mk32f* dst, int n) {
  return mksPow_32f_A24_arraddr[mkJumpIndexForMergedLibs](src1, src2, dst, n);
}

int mksPowx_32f_A24(const mk32f* src, mk32f val, mk32f* dst, int n) {
  return mksPowx_32f_A24_arraddr[mkJumpIndexForMergedLibs](src, val, dst, n);
}
