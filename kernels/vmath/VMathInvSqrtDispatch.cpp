/*
 * Sends the public reciprocal and square root to the form that mkJumpIndexForMergedLibs selects,
 * using the same slot order in both tables.
 */
#include "kernels/mksVectorMath.h"
#include "kernels/vmath/VMathInvSqrt.h"

// Slots 0 and 1 share the SSE2 form; 2 is SSSE3 and 3 is SSE4.1.
MkInv64fFn* const mksInv_64f_A53_arraddr[4] = {w7_mksInv_64f_A53, w7_mksInv_64f_A53, v8_mksInv_64f_A53,
                                               p8_mksInv_64f_A53};
MkUnary32fFn* const mksSqrt_32f_A24_arraddr[4] = {w7_mksSqrt_32f_A24, w7_mksSqrt_32f_A24, v8_mksSqrt_32f_A24,
                                                  p8_mksSqrt_32f_A24};

int mksInv_64f_A53(mk64f const* src, mk64f* dst, int n) {
  return mksInv_64f_A53_arraddr[mkJumpIndexForMergedLibs](src, dst, n);
}

// Length and pointers pass through untested, because the chosen form checks them itself.
int mksSqrt_32f_A24(mk32f const* src, mk32f* dst, int n) {
  return mksSqrt_32f_A24_arraddr[mkJumpIndexForMergedLibs](src, dst, n);
}
