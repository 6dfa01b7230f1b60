/*
 * Forwards the public exponential to one instruction-set form through a four-slot table.
 */
#include "kernels/mksVectorMath.h"
#include "kernels/vmath/VMathExp.h"

MkUnary32fFn* const mksExp_32f_A24_arraddr[4] = {w7_mksExp_32f_A24, w7_mksExp_32f_A24, v8_mksExp_32f_A24,
                                                 p8_mksExp_32f_A24};

// The index is not checked here, so it must stay within 0 to 3.
int mksExp_32f_A24(mk32f const* src, mk32f* dst, int n) {
  return mksExp_32f_A24_arraddr[mkJumpIndexForMergedLibs](src, dst, n);
}
