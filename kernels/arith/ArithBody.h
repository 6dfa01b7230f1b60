/*
 * Splits each operation into two layers that share no state between calls. An `Own` function binds
 * a loop from ArithLoops.h to an element operation and trusts its pointers and length. The entry
 * of the same name without the prefix calls `Check` first, so a null pointer or a length below 1
 * returns before an element is touched, then settles constants 0 and 1 by shortcut where they
 * apply, and only then runs the loop. `AddProduct_32f` differs in that it carries its loop itself.
 */
#pragma once
// Kernels and checked entry points of the element-wise arithmetic. `Body<Form>` takes a form
// type that derives from the vocabulary type of its instruction set and adds what sets the form
// apart: the loop plans (kAddPlan, kInPlacePlan, kConstInPlacePlan, kMulCPlan, kPlainPlan,
// kMulC64PrefetchAbove), the complex product operations (MulComplexOp, AddProductComplexOp) and
// the form's copy and zero entries taken by the constant shortcuts (kCopy_32s, kCopy_32f,
// kZero_32f, kZero_64f). ArithSse2.cpp, ArithSsse3.cpp and ArithSse41.cpp instantiate it after
// their target pragma and export its members under their `w7_`, `v8_` and `p8_` names. Internal
// linkage only.

#include "kernels/arith/ArithLoops.h"

namespace {
namespace arith {
template <class Form>
struct Body {
  static void OwnAdd_32f(mk32f const* s1, mk32f const* s2, mk32f* d, int n) {
    // The plan is a template argument, so a form has to supply it as a compile-time constant. It
    // shapes the loop for long arrays and leaves the results alone.
    Run32f<Form::kAddPlan>(d, n, AddOp{}, s1, s2);
  }
  static void OwnAdd_32f_I(mk32f const* s, mk32f* sd, int n) { Run32f<Form::kInPlacePlan>(sd, n, AddOp{}, s, sd); }
  static void OwnSub_32f(mk32f const* s1, mk32f const* s2, mk32f* d, int n) {
    // The sources are passed in swapped order because `SubOp` computes its first operand minus its
    // second: the result is s2 - s1, so s1 = 3 and s2 = 10 give 7.
    Run32f<Form::kAddPlan>(d, n, SubOp{}, s2, s1);
  }
  // Here `sd` is the minuend and also the destination. The loop loads both operands of a vector
  // before storing at the same index, so updating in place never reads a finished result.
  static void OwnSub_32f_I(mk32f const* s, mk32f* sd, int n) { Run32f<Form::kInPlacePlan>(sd, n, SubOp{}, sd, s); }
  static void OwnMul_32f(mk32f const* s1, mk32f const* s2, mk32f* d, int n) {
    Run32f<Form::kPlainPlan>(d, n, MulOp{}, s1, s2);
  }
  static void OwnAddC_32f(mk32f const* s, mk32f v, mk32f* d, int n) { Run32f<Form::kPlainPlan>(d, n, AddCOp(v), s); }
  static void OwnAddC_32f_I(mk32f v, mk32f* sd, int n) { Run32f<Form::kConstInPlacePlan>(sd, n, AddCOp(v), sd); }
  static void OwnMulC_32f(mk32f const* s, mk32f v, mk32f* d, int n) { Run32f<Form::kMulCPlan>(d, n, MulCOp(v), s); }
  static void OwnMulC_32f_I(mk32f v, mk32f* sd, int n) { Run32f<Form::kConstInPlacePlan>(sd, n, MulCOp(v), sd); }
  // The double loop takes its prefetch threshold as an ordinary argument instead of a plan. It is
  // compared with the number of doubles in whole blocks of 4, and a negative value turns the
  // prefetch off.
  static void OwnMulC_64f_I(mk64f v, mk64f* sd, int n) { RunI64f(sd, n, MulC64Op(v), Form::kMulC64PrefetchAbove); }
  static void OwnMul_32fc(mk32fc const* s1, mk32fc const* s2, mk32fc* d, int n) {
    Run32fc(d, n, typename Form::MulComplexOp{}, s1, s2);
  }
  static void OwnAddProduct_32fc(mk32fc const* s1, mk32fc const* s2, mk32fc* sd, int n) {
    // `sd` comes last because the operation takes the accumulator as its third operand. The form's
    // operation fixes which product is added to it first, so the rounding of the imaginary part
    // can differ between forms.
    Run32fc(sd, n, typename Form::AddProductComplexOp{}, s1, s2, sd);
  }
  static void OwnSqr_32f(mk32f const* s, mk32f* d, int n) { RunUnary32f<2>(s, d, n, SqrOp{}); }
  // Four vectors per block, 16 floats, against 8 for the square. The operation only clears the
  // sign bit, so -0.0 becomes 0.0 and a NaN keeps its payload.
  static void OwnAbs_32f(mk32f const* s, mk32f* d, int n) { RunUnary32f<4>(s, d, n, AbsOp{}); }

  static int Add_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len) {
    if (int const st = Check(len, src1, src2, dst)) return st;
    OwnAdd_32f(src1, src2, dst, len);
    return mkStsNoErr;
  }
  static int Add_32f_I(mk32f const* src, mk32f* srcDst, int len) {
    if (int const st = Check(len, src, srcDst)) return st;
    OwnAdd_32f_I(src, srcDst, len);
    return mkStsNoErr;
  }
  static int Sub_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len) {
    if (int const st = Check(len, src1, src2, dst)) return st;
    OwnSub_32f(src1, src2, dst, len);
    return mkStsNoErr;
  }
  static int Sub_32f_I(mk32f const* src, mk32f* srcDst, int len) {
    if (int const st = Check(len, src, srcDst)) return st;
    OwnSub_32f_I(src, srcDst, len);
    return mkStsNoErr;
  }
  static int Mul_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len) {
    if (int const st = Check(len, src1, src2, dst)) return st;
    OwnMul_32f(src1, src2, dst, len);
    return mkStsNoErr;
  }
  static int Mul_32fc(mk32fc const* src1, mk32fc const* src2, mk32fc* dst, int len) {
    if (int const st = Check(len, src1, src2, dst)) return st;
    OwnMul_32fc(src1, src2, dst, len);
    return mkStsNoErr;
  }
  static int AddC_32f(mk32f const* src, mk32f value, mk32f* dst, int len) {
    if (int const st = Check(len, src, dst)) return st;
    // Adding zero copies the bits, so -0.0 elements stay -0.0.
    if (IsZero(value)) return Form::kCopy_32s(reinterpret_cast<mk32s const*>(src), reinterpret_cast<mk32s*>(dst), len);
    OwnAddC_32f(src, value, dst, len);
    return mkStsNoErr;
  }
  static int AddC_32f_I(mk32f value, mk32f* srcDst, int len) {
    if (int const st = Check(len, srcDst)) return st;
    // A value of -0.0 also ends here, since it compares equal to zero. The array is left
    // unwritten, which matches the bit copy of the out-of-place entry.
    if (IsZero(value)) return mkStsNoErr;
    OwnAddC_32f_I(value, srcDst, len);
    return mkStsNoErr;
  }
  static int MulC_32f(mk32f const* src, mk32f value, mk32f* dst, int len) {
    if (int const st = Check(len, src, dst)) return st;
    // The source plays no part here, so NaN or infinite elements do not reach the result, although
    // a real product with zero would give NaN. The status of the zero kernel becomes the status of
    // this call.
    if (IsZero(value)) return Form::kZero_32f(dst, len);
    if (IsOne(value)) return Form::kCopy_32f(src, dst, len);
    OwnMulC_32f(src, value, dst, len);
    return mkStsNoErr;
  }
  static int MulC_32f_I(mk32f value, mk32f* srcDst, int len) {
    if (int const st = Check(len, srcDst)) return st;
    if (IsZero(value)) return Form::kZero_32f(srcDst, len);
    if (IsOne(value)) return mkStsNoErr;
    OwnMulC_32f_I(value, srcDst, len);
    return mkStsNoErr;
  }
  static int MulC_64f_I(mk64f value, mk64f* srcDst, int len) {
    if (int const st = Check(len, srcDst)) return st;
    if (IsZero(value)) return Form::kZero_64f(srcDst, len);
    if (IsOne(value)) return mkStsNoErr;
    OwnMulC_64f_I(value, srcDst, len);
    return mkStsNoErr;
  }
  static int AddProduct_32f(mk32f const* src1, mk32f const* src2, mk32f* srcDst, int len) {
    // This `st` lives only inside the `if`. Further down, `st(...)` is again the store helper.
    if (int const st = Check(len, src1, src2, srcDst)) return st;
    // Works in its own body: single steps until the destination is 16-byte aligned, blocks of 8.
    int i = 0;
    const std::uintptr_t a = addrOf(srcDst);
    // Number of floats before the next 16-byte boundary: an address ending in 4 gives (16 - 4) >>
    // 2 = 3, and the outer `& 15` turns the 16 of an aligned address into 0.
    int const head = static_cast<int>(((16 - (a & 15)) & 15) >> 2);
    // A destination off a 4-byte boundary can never reach 16-byte alignment in whole floats, so it
    // is left to the last loop entirely, as are arrays too short for the head plus one block. With
    // head 3 and length 21, blocks start at 3 and 11 and two elements remain.
    if ((a & 3) == 0 && len >= head + 8) {
      for (; i < head; ++i) st(srcDst + i, AddProductOp{}.S(ld(src1 + i), ld(src2 + i), ld(srcDst + i)));
      for (; i + 8 <= len; i += 8) {
        for (int v = 0; v < 8; v += 4) {
          // The aligned load and store fault on an unaligned address, so they depend on the head
          // loop having run. The sources may have any alignment.
          const __m128 acc = _mm_load_ps(srcDst + i + v);
          _mm_store_ps(srcDst + i + v, AddProductOp{}.V(_mm_loadu_ps(src1 + i + v), _mm_loadu_ps(src2 + i + v), acc));
        }
      }
    }
    // Continues from wherever `i` stands: the tail after the blocks, or the whole array when they
    // were skipped.
    for (; i < len; ++i) st(srcDst + i, AddProductOp{}.S(ld(src1 + i), ld(src2 + i), ld(srcDst + i)));
    return mkStsNoErr;
  }
  static int AddProduct_32fc(mk32fc const* src1, mk32fc const* src2, mk32fc* srcDst, int len) {
    if (int const st = Check(len, src1, src2, srcDst)) return st;
    OwnAddProduct_32fc(src1, src2, srcDst, len);
    return mkStsNoErr;
  }
  static int Sqr_32f(mk32f const* src, mk32f* dst, int len) {
    if (int const st = Check(len, src, dst)) return st;
    OwnSqr_32f(src, dst, len);
    return mkStsNoErr;
  }
  static int Sqr_32f_I(mk32f* srcDst, int len) {
    if (int const st = Check(len, srcDst)) return st;
    // Source and destination may be the same array because each element or vector is loaded before
    // its own position is written.
    OwnSqr_32f(srcDst, srcDst, len);
    return mkStsNoErr;
  }
  static int Abs_32f(mk32f const* src, mk32f* dst, int len) {
    if (int const st = Check(len, src, dst)) return st;
    OwnAbs_32f(src, dst, len);
    return mkStsNoErr;
  }
  static int Abs_32f_I(mk32f* srcDst, int len) {
    if (int const st = Check(len, srcDst)) return st;
    OwnAbs_32f(srcDst, srcDst, len);
    return mkStsNoErr;
  }

  static void OwnFlip_32f_I(mk32f* sd, int n) { Flip32f(sd, n); }
  // The form itself supplies `shuffleBytes` for the reversal. Members of a class template are
  // instantiated only when used, so a form lacking that function can still use the rest of `Body`.
  static void OwnFlip_8u_I(mk8u* sd, int n) { FlipElements<Form>(sd, n); }
  static void OwnFlip_16u_I(mk16u* sd, int n) { FlipElements<Form>(sd, n); }
  // In place: srcDst[i] = src[i] x srcDst[i], the loop and order of the out-of-place product.
  static void OwnMul_32fc_I(mk32fc const* s, mk32fc* sd, int n) {
    Run32fc(sd, n, typename Form::MulComplexOp{}, s, sd);
  }
  // Complex doubles in the order of the form's single-precision multiply-accumulate.
  static void OwnAddProduct_64fc(mk64fc const* s1, mk64fc const* s2, mk64fc* sd, int n) {
    // Uses the scalar `S` overload for complex doubles, so a form's multiply-accumulate operation
    // must offer one as well as the single-precision pair.
    RunComplex64(s1, s2, sd, n, typename Form::AddProductComplexOp{});
  }
  static int Flip_32f_I(mk32f* srcDst, int len) {
    if (int const st = Check(len, srcDst)) return st;
    OwnFlip_32f_I(srcDst, len);
    return mkStsNoErr;
  }
};

}  // namespace arith
}  // namespace
