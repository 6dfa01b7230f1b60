// SSSE3 build of the float dot product: realigned blocks of 12 for arrays off a 16-byte boundary.

#include "kernels/dotprod/DotProdBody.h"
#include "kernels/mksDotProd.h"

#pragma GCC target("ssse3")

void v8_DotProd_32f(const mk32f* src1, const mk32f* src2, int len, mk32f* out) {
  dot::V8Plan(src1, src2, len, out);
}

int v8_mksDotProd_32f(const mk32f* src1, const mk32f* src2, int len, mk32f* out) {
  if (const int st = dot::Check(src1, src2, len, out)) return st;
  v8_DotProd_32f(src1, src2, len, out);
  return mkStsNoErr;
}
