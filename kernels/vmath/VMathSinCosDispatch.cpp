/*
 * Routes the public single and double precision sine/cosine calls through a four-slot table to the
 * w7_, v8_ or p8_ form, returning its result unchanged. mkJumpIndexForMergedLibs is used as the
 * slot unchecked, so it must be 0..3.
 */
#include "kernels/mksVectorMath.h"
#include "kernels/vmath/VMathSinCos.h"

MkSinCos32fFn* const mksSinCos_32f_A24_arraddr[4] = {w7_mksSinCos_32f_A24, w7_mksSinCos_32f_A24, v8_mksSinCos_32f_A24,
                                                     p8_mksSinCos_32f_A24};
MkSinCos64fFn* const mksSinCos_64f_A53_arraddr[4] = {w7_mksSinCos_64f_A53, w7_mksSinCos_64f_A53, v8_mksSinCos_64f_A53,
                                                     p8_mksSinCos_64f_A53};

int mksSinCos_32f_A24(mk32f const* src, mk32f* sinDst, mk32f* cosDst, int n) {
  return mksSinCos_32f_A24_arraddr[mkJumpIndexForMergedLibs](src, sinDst, cosDst, n);
}

int mksSinCos_64f_A53(mk64f const* src, mk64f* sinDst, mk64f* cosDst, int n) {
  return mksSinCos_64f_A53_arraddr[mkJumpIndexForMergedLibs](src, sinDst, cosDst, n);
}
