// SSE2 forms (`w7_`) of the dot products: the SSE2 lane plan, and the complex kernels the build
// names.

#include "kernels/dotprod/DotProdBody.h"
#include "kernels/mksDotProd.h"

namespace {
struct DotProdSse2Form : mksimd::Sse2 {
  static void plan(mk32f const* s1, mk32f const* s2, int n, mk32f* out) { dot::W7Plan(s1, s2, n, out); }
};
using F = dot::Body<DotProdSse2Form>;
}  // namespace

void w7_DotProd_32f(mk32f const* src1, mk32f const* src2, int len, mk32f* out) { F::DotProd_32f(src1, src2, len, out); }
void w7_DotProd_32f32fc(mk32f const* src1, mk32fc const* src2, int len, mk32fc* out) {
  F::DotProd_32f32fc(src1, src2, len, out);
}
void w7_DotProd_32fc(mk32fc const* src1, mk32fc const* src2, int len, mk32fc* out) {
  F::DotProd_32fc(src1, src2, len, out);
}

int w7_mksDotProd_32f(mk32f const* src1, mk32f const* src2, int len, mk32f* out) {
  return F::mksDotProd_32f(src1, src2, len, out);
}
