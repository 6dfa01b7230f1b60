// SSE4.1 forms (`p8_`) of the float dot product: the SSSE3 lane plan.

#include "kernels/dotprod/DotProdBody.h"
#include "kernels/mksDotProd.h"

#pragma GCC target("sse4.1")

#include "kernels/simd/Sse41.h"

namespace {
struct DotProdSse41Form : mksimd::Sse41 {
  static void plan(mk32f const* s1, mk32f const* s2, int n, mk32f* out) { dot::V8Plan(s1, s2, n, out); }
};
using F = dot::Body<DotProdSse41Form>;
}  // namespace

void p8_DotProd_32f(mk32f const* src1, mk32f const* src2, int len, mk32f* out) { F::DotProd_32f(src1, src2, len, out); }

int p8_mksDotProd_32f(mk32f const* src1, mk32f const* src2, int len, mk32f* out) {
  return F::mksDotProd_32f(src1, src2, len, out);
}
