// SSE4.1 build of the float dot product: the SSSE3 code under its own names.

#include "kernels/dotprod/DotProdBody.h"
#include "kernels/mksDotProd.h"

#pragma GCC target("sse4.1")

void p8_DotProd_32f(const mk32f* src1, const mk32f* src2, int len, mk32f* out) {
  dot::V8Plan(src1, src2, len, out);
}

int p8_mksDotProd_32f(const mk32f* src1, const mk32f* src2, int len, mk32f* out) {
  if (const int st = dot::Check(src1, src2, len, out)) return st;
  p8_DotProd_32f(src1, src2, len, out);
  return mkStsNoErr;
}
