// SSSE3 forms (`v8_`) of the float dot product: the SSSE3 lane plan.

#include "kernels/dotprod/DotProdBody.h"
#include "kernels/mksDotProd.h"

#pragma GCC target("ssse3")

#include "kernels/simd/Ssse3.h"

namespace {
struct DotProdSsse3Form : mksimd::Ssse3 {
  static void plan(mk32f const* s1, mk32f const* s2, int n, mk32f* out) { dot::V8Plan(s1, s2, n, out); }
};
using F = dot::Body<DotProdSsse3Form>;
}  // namespace

void v8_DotProd_32f(mk32f const* src1, mk32f const* src2, int len, mk32f* out) { F::DotProd_32f(src1, src2, len, out); }

int v8_mksDotProd_32f(mk32f const* src1, mk32f const* src2, int len, mk32f* out) {
  return F::mksDotProd_32f(src1, src2, len, out);
}
