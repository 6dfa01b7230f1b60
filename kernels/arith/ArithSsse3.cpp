// SSSE3 forms (`v8_`) of the element-wise arithmetic. Complex products use the alternating
// subtract-add, which sums the imaginary part of AddProduct_32fc in the other order than the SSE2
// build; large-array thresholds are twice the SSE2 ones.
#include "kernels/arith/ArithKernels.h"
#include "kernels/mksArith.h"
#include "kernels/mksCopy.h"
// The loops are SSE2 code in every form (the few SSSE3 operations carry their own target).
#include "kernels/arith/ArithLoops.h"

#pragma GCC target("ssse3")

#include "kernels/arith/ArithBody.h"
#include "kernels/simd/Ssse3.h"

using namespace arith;

namespace {

struct ArithSsse3Form : mksimd::Ssse3 {
  // Twice the 5461 of ArithSse2Form. The limits 262144, 16384 and 131072 below are likewise double
  // their SSE2 counterparts, so changing one of them alone breaks the ratio between the forms.
  static constexpr Plan kAddPlan{.ntBlocks = 10922};
  // Holds no threshold, so it is the same as in the SSE2 form.
  static constexpr Plan kInPlacePlan{.prefetchSrc = true};
  static constexpr Plan kConstInPlacePlan{.prefetchNtaAbove = 262144};
  static constexpr Plan kMulCPlan{.ntBlocks = 16384, .ntNeedsAlignedSrc = true};
  static constexpr Plan kPlainPlan{};
  static constexpr int kMulC64PrefetchAbove = 131072;

  using MulComplexOp = V8MulComplexOp;
  using AddProductComplexOp = V8AddProductComplexOp;

  // The constant shortcuts of AddC and MulC end in this form's copy and zero entries.
  static constexpr auto kCopy_32s = v8_mksCopy_32s;
  // auto accepts any function here, so a w7_ name would compile as well and quietly send the
  // shortcuts to the other form's code.
  static constexpr auto kCopy_32f = v8_mksCopy_32f;
  static constexpr auto kZero_32f = v8_mksZero_32f;
  static constexpr auto kZero_64f = v8_mksZero_64f;
};

using F = Body<ArithSsse3Form>;

}  // namespace

int v8_mksAbs_32f(mk32f const* src, mk32f* dst, int len) { return F::Abs_32f(src, dst, len); }
int v8_mksAbs_32f_I(mk32f* srcDst, int len) { return F::Abs_32f_I(srcDst, len); }
int v8_mksAdd_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len) {
  return F::Add_32f(src1, src2, dst, len);
}
int v8_mksAdd_32f_I(mk32f const* src, mk32f* srcDst, int len) { return F::Add_32f_I(src, srcDst, len); }
int v8_mksAddC_32f(mk32f const* src, mk32f value, mk32f* dst, int len) { return F::AddC_32f(src, value, dst, len); }
int v8_mksAddC_32f_I(mk32f value, mk32f* srcDst, int len) { return F::AddC_32f_I(value, srcDst, len); }
int v8_mksSub_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len) {
  return F::Sub_32f(src1, src2, dst, len);
}
int v8_mksSub_32f_I(mk32f const* src, mk32f* srcDst, int len) { return F::Sub_32f_I(src, srcDst, len); }
int v8_mksMul_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len) {
  return F::Mul_32f(src1, src2, dst, len);
}
int v8_mksMul_32fc(mk32fc const* src1, mk32fc const* src2, mk32fc* dst, int len) {
  return F::Mul_32fc(src1, src2, dst, len);
}
// In the reference, a value of 0 fills dst with +0.0 whatever src holds, NaN and infinity
// included, and a value of 1 copies src.
int v8_mksMulC_32f(mk32f const* src, mk32f value, mk32f* dst, int len) { return F::MulC_32f(src, value, dst, len); }
int v8_mksMulC_32f_I(mk32f value, mk32f* srcDst, int len) { return F::MulC_32f_I(value, srcDst, len); }
int v8_mksMulC_64f_I(mk64f value, mk64f* srcDst, int len) { return F::MulC_64f_I(value, srcDst, len); }
int v8_mksAddProduct_32f(mk32f const* src1, mk32f const* src2, mk32f* srcDst, int len) {
  return F::AddProduct_32f(src1, src2, srcDst, len);
}
// Its reference is ref_mksAddProduct_32fc. With ai*br = 1, ar*bi = -1 and di = 16777216, this
// order gives 16777215 where the SSE2 order gives 16777216, so the two forms cannot share expected
// values.
int v8_mksAddProduct_32fc(mk32fc const* src1, mk32fc const* src2, mk32fc* srcDst, int len) {
  return F::AddProduct_32fc(src1, src2, srcDst, len);
}
int v8_mksSqr_32f(mk32f const* src, mk32f* dst, int len) { return F::Sqr_32f(src, dst, len); }
int v8_mksSqr_32f_I(mk32f* srcDst, int len) { return F::Sqr_32f_I(srcDst, len); }
int v8_mksFlip_32f_I(mk32f* srcDst, int len) { return F::Flip_32f_I(srcDst, len); }

// These wrappers are compiled for SSSE3 and call loops defined for the baseline. GCC can still
// inline them, because the baseline features are a subset of the caller's.
void v8_ownmksAbs_64f(mk64f const* src, mk64f* dst, int len) { RunBytes(src, dst, len, Abs64Op{}); }
void v8_ownmksAbs_16s(mk16s const* src, mk16s* dst, int len) { RunBytes(src, dst, len, Abs16sOp{}); }
void v8_ownmksAbs_32s(mk32s const* src, mk32s* dst, int len) { RunBytes(src, dst, len, Abs32sOp{}); }
void v8_ownmksSqr_64f(mk64f const* src, mk64f* dst, int len) { RunBytes(src, dst, len, Sqr64Op{}); }
void v8_ownmksSqr_32fc(mk32fc const* src, mk32fc* dst, int len) { RunBytes(src, dst, len, Sqr32fcOp{}); }
void v8_ownmksSqr_64fc(mk64fc const* src, mk64fc* dst, int len) { RunBytes(src, dst, len, Sqr64fcOp{}); }
void v8_ownmksSqr_8u(mk8u const* src, mk8u* dst, int len, int scaleFactor) { Sqr8u(src, dst, len, scaleFactor); }
void v8_ownmksSqr_16u(mk16u const* src, mk16u* dst, int len, int scaleFactor) { Sqr16u(src, dst, len, scaleFactor); }
// The reference clamps to 0..32767, as a square is never negative: -32768 with scale 15 gives 2^30
// / 2^15 = 32768, stored as 32767.
void v8_ownmksSqr_16s_ASM(mk16s const* src, mk16s* dst, int len, int scaleFactor) {
  RunBytes(src, dst, len, Sqr16sOp{scaleFactor});
}
void v8_ownmksSqr_16sc_ASM(mk16sc const* src, mk16sc* dst, int len, int scaleFactor) {
  Sqr16sc(src, dst, len, scaleFactor);
}

// Despite the W7 ending, these go through Body<ArithSsse3Form> and so are built with this form's
// operations and target. Like the ownmks functions they return no status, so the caller has to
// ensure usable pointers and a sensible length.
void v8_ownsFlip_32f_I_W7(mk32f* srcDst, int len) { F::OwnFlip_32f_I(srcDst, len); }
void v8_ownsFlip_8u_I_W7(mk8u* srcDst, int len) { F::OwnFlip_8u_I(srcDst, len); }
void v8_ownsFlip_16u_I_W7(mk16u* srcDst, int len) { F::OwnFlip_16u_I(srcDst, len); }
void v8_ownsMul_32fc_I(mk32fc const* src, mk32fc* srcDst, int len) { F::OwnMul_32fc_I(src, srcDst, len); }
void v8_ownsAddProduct_64fc(mk64fc const* src1, mk64fc const* src2, mk64fc* srcDst, int len) {
  F::OwnAddProduct_64fc(src1, src2, srcDst, len);
}
