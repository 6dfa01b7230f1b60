// SSE2 build of the float dot product.

#include "kernels/dotprod/DotProdBody.h"
#include "kernels/mksDotProd.h"

void w7_DotProd_32f(const mk32f* src1, const mk32f* src2, int len, mk32f* out) {
  dot::W7Plan(src1, src2, len, out);
}

int w7_mksDotProd_32f(const mk32f* src1, const mk32f* src2, int len, mk32f* out) {
  if (const int st = dot::Check(src1, src2, len, out)) return st;
  w7_DotProd_32f(src1, src2, len, out);
  return mkStsNoErr;
}
