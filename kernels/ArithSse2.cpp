// SSE2 build of the element-wise arithmetic (baseline x86-64). Its complex products add the
// two products of the first operand's real part first.
#include "kernels/ArithBody.h"
#include "kernels/ArithKernels.h"
#include "kernels/mksArith.h"
#include "kernels/mksCopy.h"
using namespace arith;

namespace {

// Adds, subtracts, multiplies, squares and takes absolute values of arrays for the SSE2 build. An
// entry point runs Check first and returns any non-zero status unchanged; it then takes a shortcut
// for a constant of zero or one where it has one, and otherwise calls a file-local kernel that
// pairs an operation with a shared loop from the arith namespace. The Plan constants tune those
// loops and are template arguments, so they must be compile-time constants. The void functions at
// the end have external linkage and test nothing, so their callers must pass valid pointers and
// lengths.
constexpr Plan kAddPlan{.ntBlocks = 5461};
constexpr Plan kInPlacePlan{.prefetchSrc = true};
constexpr Plan kConstInPlacePlan{.prefetchNtaAbove = 131072};
constexpr Plan kMulCPlan{.ntBlocks = 8192, .ntNeedsAlignedSrc = true};
constexpr Plan kPlainPlan{};
// Unlike the Plan values, this reaches RunI64f as an ordinary function argument.
constexpr int kMulC64PrefetchAbove = 65536;

void w7_ownsAdd_32f(const mk32f* s1, const mk32f* s2, mk32f* d, int n) { Run32f<kAddPlan>(d, n, AddOp{}, s1, s2); }
void w7_ownsAdd_32f_I(const mk32f* s, mk32f* sd, int n) { Run32f<kInPlacePlan>(sd, n, AddOp{}, s, sd); }
// The sources go to SubOp in reverse, s2 before s1, which matches the in-place form's sd before s.
// So src1 here plays the part that src plays there; with SubOp taking its second operand from its
// first, src1 = 3 and src2 = 10 give 7.
void w7_ownsSub_32f(const mk32f* s1, const mk32f* s2, mk32f* d, int n) { Run32f<kAddPlan>(d, n, SubOp{}, s2, s1); }
void w7_ownsSub_32f_I(const mk32f* s, mk32f* sd, int n) { Run32f<kInPlacePlan>(sd, n, SubOp{}, sd, s); }
void w7_ownsMul_32f(const mk32f* s1, const mk32f* s2, mk32f* d, int n) { Run32f<kPlainPlan>(d, n, MulOp{}, s1, s2); }
void w7_ownsAddC_32f(const mk32f* s, mk32f v, mk32f* d, int n) { Run32f<kPlainPlan>(d, n, AddCOp(v), s); }
void w7_ownsAddC_32f_I(mk32f v, mk32f* sd, int n) { Run32f<kConstInPlacePlan>(sd, n, AddCOp(v), sd); }
void w7_ownsMulC_32f(const mk32f* s, mk32f v, mk32f* d, int n) { Run32f<kMulCPlan>(d, n, MulCOp(v), s); }
void w7_ownsMulC_32f_I(mk32f v, mk32f* sd, int n) { Run32f<kConstInPlacePlan>(sd, n, MulCOp(v), sd); }
void w7_ownsMulC_64f_I(mk64f v, mk64f* sd, int n) { RunI64f(sd, n, MulC64Op(v), kMulC64PrefetchAbove); }
void w7_ownsMul_32fc(const mk32fc* s1, const mk32fc* s2, mk32fc* d, int n) { Run32fc(d, n, W7MulComplexOp{}, s1, s2); }
// sd is passed twice, as the destination and as the third source, because the old contents are the
// sum being added to.
void w7_ownsAddProduct_32fc(const mk32fc* s1, const mk32fc* s2, mk32fc* sd, int n) {
  Run32fc(sd, n, W7AddProductComplexOp{}, s1, s2, sd);
}
void w7_ownmksSqr_32f(const mk32f* s, mk32f* d, int n) { RunUnary32f<2>(s, d, n, SqrOp{}); }
void w7_ownmksAbs_32f(const mk32f* s, mk32f* d, int n) { RunUnary32f<4>(s, d, n, AbsOp{}); }
}  // namespace

int w7_mksAdd_32f(const mk32f* src1, const mk32f* src2, mk32f* dst, int len) {
  if (const int st = Check(len, src1, src2, dst)) return st;
  w7_ownsAdd_32f(src1, src2, dst, len);
  return mkStsNoErr;
}
int w7_mksAdd_32f_I(const mk32f* src, mk32f* srcDst, int len) {
  if (const int st = Check(len, src, srcDst)) return st;
  w7_ownsAdd_32f_I(src, srcDst, len);
  return mkStsNoErr;
}
int w7_mksSub_32f(const mk32f* src1, const mk32f* src2, mk32f* dst, int len) {
  if (const int st = Check(len, src1, src2, dst)) return st;
  w7_ownsSub_32f(src1, src2, dst, len);
  return mkStsNoErr;
}
int w7_mksSub_32f_I(const mk32f* src, mk32f* srcDst, int len) {
  if (const int st = Check(len, src, srcDst)) return st;
  w7_ownsSub_32f_I(src, srcDst, len);
  return mkStsNoErr;
}
int w7_mksMul_32f(const mk32f* src1, const mk32f* src2, mk32f* dst, int len) {
  if (const int st = Check(len, src1, src2, dst)) return st;
  w7_ownsMul_32f(src1, src2, dst, len);
  return mkStsNoErr;
}
int w7_mksMul_32fc(const mk32fc* src1, const mk32fc* src2, mk32fc* dst, int len) {
  if (const int st = Check(len, src1, src2, dst)) return st;
  w7_ownsMul_32fc(src1, src2, dst, len);
  return mkStsNoErr;
}
// Check comes before the test for zero, so bad arguments are reported even for a constant that
// needs no arithmetic.
int w7_mksAddC_32f(const mk32f* src, mk32f value, mk32f* dst, int len) {
  if (const int st = Check(len, src, dst)) return st;
  // Adding zero copies the bits, so -0.0 elements stay -0.0.
  if (IsZero(value)) return w7_mksCopy_32s(reinterpret_cast<const mk32s*>(src), reinterpret_cast<mk32s*>(dst), len);
  w7_ownsAddC_32f(src, value, dst, len);
  return mkStsNoErr;
}
int w7_mksAddC_32f_I(mk32f value, mk32f* srcDst, int len) {
  if (const int st = Check(len, srcDst)) return st;
  // Leaving the array untouched keeps -0.0 elements as they are; really adding +0.0 would turn
  // them into +0.0.
  if (IsZero(value)) return mkStsNoErr;
  w7_ownsAddC_32f_I(value, srcDst, len);
  return mkStsNoErr;
}
int w7_mksMulC_32f(const mk32f* src, mk32f value, mk32f* dst, int len) {
  if (const int st = Check(len, src, dst)) return st;
  // A zero constant fills dst without reading src, so a NaN or infinite element also gives 0,
  // where a real multiplication would give NaN.
  if (IsZero(value)) return w7_mksZero_32f(dst, len);
  if (IsOne(value)) return w7_mksCopy_32f(src, dst, len);
  w7_ownsMulC_32f(src, value, dst, len);
  return mkStsNoErr;
}
int w7_mksMulC_32f_I(mk32f value, mk32f* srcDst, int len) {
  if (const int st = Check(len, srcDst)) return st;
  if (IsZero(value)) return w7_mksZero_32f(srcDst, len);
  // Multiplying by one in place leaves nothing to write, while the form with a separate dst still
  // has to copy.
  if (IsOne(value)) return mkStsNoErr;
  w7_ownsMulC_32f_I(value, srcDst, len);
  return mkStsNoErr;
}
int w7_mksMulC_64f_I(mk64f value, mk64f* srcDst, int len) {
  if (const int st = Check(len, srcDst)) return st;
  // As in the 32-bit form, zero overwrites NaN and infinite elements too.
  if (IsZero(value)) return w7_mksZero_64f(srcDst, len);
  if (IsOne(value)) return mkStsNoErr;
  w7_ownsMulC_64f_I(value, srcDst, len);
  return mkStsNoErr;
}
int w7_mksAddProduct_32f(const mk32f* src1, const mk32f* src2, mk32f* srcDst, int len) {
  if (const int st = Check(len, src1, src2, srcDst)) return st;
  // Works in its own body: single steps until the destination is 16-byte aligned, blocks of 8.
  int i = 0;
  const std::uintptr_t a = Addr(srcDst);
  // Counts the floats before the next 16-byte boundary. An address ending in 4 gives (16 - 4) & 15
  // = 12 bytes, so 3 elements; an aligned one gives 16 & 15 = 0, which is what the outer mask is
  // for.
  const int head = static_cast<int>(((16 - (a & 15)) & 15) >> 2);
  // A destination that is not 4-byte aligned can never reach a 16-byte boundary in whole floats,
  // so it goes entirely through the last loop. So does an array too short for the head and one
  // block: with a head of 3, that is below 11 elements.
  if ((a & 3) == 0 && len >= head + 8) {
    for (; i < head; ++i) St(srcDst + i, AddProductOp{}.S(Ld(src1 + i), Ld(src2 + i), Ld(srcDst + i)));
    // With len 20 and a head of 3, blocks start at 3 and 11, and i stops at 19, leaving one
    // element for the last loop.
    for (; i + 8 <= len; i += 8) {
      for (int v = 0; v < 8; v += 4) {
        // The aligned load and store rely on the head steps above and would fault without them.
        // The sources use unaligned loads because their alignment is independent of the
        // destination's.
        const __m128 acc = _mm_load_ps(srcDst + i + v);
        _mm_store_ps(srcDst + i + v, AddProductOp{}.V(_mm_loadu_ps(src1 + i + v), _mm_loadu_ps(src2 + i + v), acc));
      }
    }
  }
  // Continues from wherever i stands: the tail after the blocks, or the whole array when the block
  // path was not taken.
  for (; i < len; ++i) St(srcDst + i, AddProductOp{}.S(Ld(src1 + i), Ld(src2 + i), Ld(srcDst + i)));
  return mkStsNoErr;
}
int w7_mksAddProduct_32fc(const mk32fc* src1, const mk32fc* src2, mk32fc* srcDst, int len) {
  if (const int st = Check(len, src1, src2, srcDst)) return st;
  w7_ownsAddProduct_32fc(src1, src2, srcDst, len);
  return mkStsNoErr;
}
int w7_mksSqr_32f(const mk32f* src, mk32f* dst, int len) {
  if (const int st = Check(len, src, dst)) return st;
  w7_ownmksSqr_32f(src, dst, len);
  return mkStsNoErr;
}
int w7_mksSqr_32f_I(mk32f* srcDst, int len) {
  if (const int st = Check(len, srcDst)) return st;
  // The same pointer serves as source and destination, so the shared loop must read elements
  // before it overwrites them.
  w7_ownmksSqr_32f(srcDst, srcDst, len);
  return mkStsNoErr;
}
int w7_mksAbs_32f(const mk32f* src, mk32f* dst, int len) {
  if (const int st = Check(len, src, dst)) return st;
  w7_ownmksAbs_32f(src, dst, len);
  return mkStsNoErr;
}
int w7_mksAbs_32f_I(mk32f* srcDst, int len) {
  if (const int st = Check(len, srcDst)) return st;
  w7_ownmksAbs_32f(srcDst, srcDst, len);
  return mkStsNoErr;
}

void w7_ownmksAbs_64f(const mk64f* src, mk64f* dst, int len) { RunBytes(src, dst, len, Abs64Op{}); }
void w7_ownmksAbs_16s(const mk16s* src, mk16s* dst, int len) { RunBytes(src, dst, len, Abs16sOp{}); }
void w7_ownmksAbs_32s(const mk32s* src, mk32s* dst, int len) { RunBytes(src, dst, len, Abs32sOp{}); }
void w7_ownmksSqr_64f(const mk64f* src, mk64f* dst, int len) { RunBytes(src, dst, len, Sqr64Op{}); }
void w7_ownmksSqr_32fc(const mk32fc* src, mk32fc* dst, int len) { RunBytes(src, dst, len, Sqr32fcOp{}); }
void w7_ownmksSqr_64fc(const mk64fc* src, mk64fc* dst, int len) { RunBytes(src, dst, len, Sqr64fcOp{}); }
void w7_ownmksSqr_8u(const mk8u* src, mk8u* dst, int len, int scaleFactor) { Sqr8u(src, dst, len, scaleFactor); }
void w7_ownmksSqr_16u(const mk16u* src, mk16u* dst, int len, int scaleFactor) { Sqr16u(src, dst, len, scaleFactor); }
void w7_ownmksSqr_16s_ASM(const mk16s* src, mk16s* dst, int len, int scaleFactor) {
  // The scale factor travels inside the operation here, since RunBytes takes no such argument; the
  // 8u, 16u and 16sc forms pass it to their own routines.
  RunBytes(src, dst, len, Sqr16sOp{scaleFactor});
}
void w7_ownmksSqr_16sc_ASM(const mk16sc* src, mk16sc* dst, int len, int scaleFactor) {
  Sqr16sc(src, dst, len, scaleFactor);
}
