/*
 * Picks the decimal logarithm's form at run time through a pointer table.
 */
#include "kernels/mksVectorMath.h"
#include "kernels/vmath/VMathLog10.h"

// Valid indices are 0 to 3; 0 and 1 share the SSE2 form.
MkUnary32fFn* const mksLog10_32f_A24_arraddr[4] = {w7_mksLog10_32f_A24, w7_mksLog10_32f_A24, v8_mksLog10_32f_A24,
                                                   p8_mksLog10_32f_A24};

int mksLog10_32f_A24(mk32f const* src, mk32f* dst, int n) {
  return mksLog10_32f_A24_arraddr[mkJumpIndexForMergedLibs](src, dst, n);
}
