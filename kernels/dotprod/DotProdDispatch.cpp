// Dispatch table and public entry point of the float dot product.

#include "kernels/mksDotProd.h"

MkDotProd32fFn* const mksDotProd_32f_arraddr[4] = {w7_mksDotProd_32f, w7_mksDotProd_32f, v8_mksDotProd_32f,
                                                   p8_mksDotProd_32f};

int mksDotProd_32f(mk32f const* src1, mk32f const* src2, int len, mk32f* out) {
  return mksDotProd_32f_arraddr[mkJumpIndexForMergedLibs](src1, src2, len, out);
}
