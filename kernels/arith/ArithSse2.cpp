// SSE2 forms (`w7_`) of the element-wise arithmetic (baseline x86-64). Its complex products add the
// two products of the first operand's real part first.
#include "kernels/arith/ArithKernels.h"
#include "kernels/mksArith.h"
#include "kernels/mksCopy.h"
// The loops are SSE2 code in every form (the few SSSE3 operations carry their own target).
#include "kernels/arith/ArithLoops.h"

#include "kernels/arith/ArithBody.h"
#include "kernels/simd/Sse2.h"

using namespace arith;

namespace {

// Supplies Body with the SSE2 operations it inherits and with this form's constants and operation
// types. Being in an unnamed namespace, it gives Body<ArithSse2Form> internal linkage, so the
// linker cannot merge its functions with those of a form compiled for another target.
struct ArithSse2Form : mksimd::Sse2 {
  // The designated initialisers set only the members they name; the others keep the defaults of
  // Plan, which kPlainPlan takes throughout.
  static constexpr Plan kAddPlan{.ntBlocks = 5461};
  static constexpr Plan kInPlacePlan{.prefetchSrc = true};
  static constexpr Plan kConstInPlacePlan{.prefetchNtaAbove = 131072};
  static constexpr Plan kMulCPlan{.ntBlocks = 8192, .ntNeedsAlignedSrc = true};
  static constexpr Plan kPlainPlan{};
  static constexpr int kMulC64PrefetchAbove = 65536;

  using MulComplexOp = W7MulComplexOp;
  using AddProductComplexOp = W7AddProductComplexOp;

  // The constant shortcuts of AddC and MulC end in this form's copy and zero entries.
  static constexpr auto kCopy_32s = w7_mksCopy_32s;
  // The type is deduced as a function pointer, which works only while the name has a single
  // overload.
  static constexpr auto kCopy_32f = w7_mksCopy_32f;
  static constexpr auto kZero_32f = w7_mksZero_32f;
  static constexpr auto kZero_64f = w7_mksZero_64f;
};

using F = Body<ArithSse2Form>;

}  // namespace

int w7_mksAbs_32f(mk32f const* src, mk32f* dst, int len) { return F::Abs_32f(src, dst, len); }
int w7_mksAbs_32f_I(mk32f* srcDst, int len) { return F::Abs_32f_I(srcDst, len); }
int w7_mksAdd_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len) {
  return F::Add_32f(src1, src2, dst, len);
}
int w7_mksAdd_32f_I(mk32f const* src, mk32f* srcDst, int len) { return F::Add_32f_I(src, srcDst, len); }
int w7_mksAddC_32f(mk32f const* src, mk32f value, mk32f* dst, int len) { return F::AddC_32f(src, value, dst, len); }
// The in-place constant functions take value first, while the others take it after src.
int w7_mksAddC_32f_I(mk32f value, mk32f* srcDst, int len) { return F::AddC_32f_I(value, srcDst, len); }
// Both sources have the same type, so swapping them would still compile but reverse the
// difference, which the reference defines as src2 - src1.
int w7_mksSub_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len) {
  return F::Sub_32f(src1, src2, dst, len);
}
int w7_mksSub_32f_I(mk32f const* src, mk32f* srcDst, int len) { return F::Sub_32f_I(src, srcDst, len); }
int w7_mksMul_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len) {
  return F::Mul_32f(src1, src2, dst, len);
}
// ref_mksMul_32fc can serve this form and the SSSE3 one, since swapping the two terms of a single
// sum does not change its rounding.
int w7_mksMul_32fc(mk32fc const* src1, mk32fc const* src2, mk32fc* dst, int len) {
  return F::Mul_32fc(src1, src2, dst, len);
}
int w7_mksMulC_32f(mk32f const* src, mk32f value, mk32f* dst, int len) { return F::MulC_32f(src, value, dst, len); }
int w7_mksMulC_32f_I(mk32f value, mk32f* srcDst, int len) { return F::MulC_32f_I(value, srcDst, len); }
int w7_mksMulC_64f_I(mk64f value, mk64f* srcDst, int len) { return F::MulC_64f_I(value, srcDst, len); }
int w7_mksAddProduct_32f(mk32f const* src1, mk32f const* src2, mk32f* srcDst, int len) {
  return F::AddProduct_32f(src1, src2, srcDst, len);
}
// Its reference is ref_w7_mksAddProduct_32fc. The old srcDst value is added between the two
// products, so here their order does affect the rounding.
int w7_mksAddProduct_32fc(mk32fc const* src1, mk32fc const* src2, mk32fc* srcDst, int len) {
  return F::AddProduct_32fc(src1, src2, srcDst, len);
}
int w7_mksSqr_32f(mk32f const* src, mk32f* dst, int len) { return F::Sqr_32f(src, dst, len); }
int w7_mksSqr_32f_I(mk32f* srcDst, int len) { return F::Sqr_32f_I(srcDst, len); }

// From here on the functions skip Body and call the shared loops directly. They return no status,
// so a caller gets no report of a null pointer or a bad length.
void w7_ownmksAbs_64f(mk64f const* src, mk64f* dst, int len) { RunBytes(src, dst, len, Abs64Op{}); }
void w7_ownmksAbs_16s(mk16s const* src, mk16s* dst, int len) { RunBytes(src, dst, len, Abs16sOp{}); }
void w7_ownmksAbs_32s(mk32s const* src, mk32s* dst, int len) { RunBytes(src, dst, len, Abs32sOp{}); }
void w7_ownmksSqr_64f(mk64f const* src, mk64f* dst, int len) { RunBytes(src, dst, len, Sqr64Op{}); }
void w7_ownmksSqr_32fc(mk32fc const* src, mk32fc* dst, int len) { RunBytes(src, dst, len, Sqr32fcOp{}); }
void w7_ownmksSqr_64fc(mk64fc const* src, mk64fc* dst, int len) { RunBytes(src, dst, len, Sqr64fcOp{}); }
void w7_ownmksSqr_8u(mk8u const* src, mk8u* dst, int len, int scaleFactor) { Sqr8u(src, dst, len, scaleFactor); }
void w7_ownmksSqr_16u(mk16u const* src, mk16u* dst, int len, int scaleFactor) { Sqr16u(src, dst, len, scaleFactor); }
// Unlike the operations above, which are built without arguments, Sqr16sOp takes the scale factor
// with it into the loop.
void w7_ownmksSqr_16s_ASM(mk16s const* src, mk16s* dst, int len, int scaleFactor) {
  RunBytes(src, dst, len, Sqr16sOp{scaleFactor});
}
// The reference clamps the two parts separately: 100+200i with scale 0 gives -30000 and 40000,
// stored as -30000 and 32767.
void w7_ownmksSqr_16sc_ASM(mk16sc const* src, mk16sc* dst, int len, int scaleFactor) {
  Sqr16sc(src, dst, len, scaleFactor);
}
