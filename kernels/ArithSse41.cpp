// SSE4.1 build of the element-wise arithmetic: the SSSE3 code under its own names.
#include "kernels/ArithBody.h"
#include "kernels/ArithKernels.h"
#include "kernels/mksArith.h"
#include "kernels/mksCopy.h"
#pragma GCC target("sse4.1")
using namespace arith;

namespace {

// Provides the SSE4.1 build of the array arithmetic, with the p8_ entry points checking their
// arguments before they touch any element. After Check, constants of zero or one are settled by a
// fill, a copy or an immediate return, and the other calls go through a file-local kernel to a
// shared arith loop. The numeric thresholds in these plans are twice those of the SSE2 build, for
// example 10922 against 5461, so the two sets must be tuned separately. The void functions at the
// end skip Check and report no status.
constexpr Plan kAddPlan{.ntBlocks = 10922};
constexpr Plan kInPlacePlan{.prefetchSrc = true};
constexpr Plan kConstInPlacePlan{.prefetchNtaAbove = 262144};
constexpr Plan kMulCPlan{.ntBlocks = 16384, .ntNeedsAlignedSrc = true};
// Sets no field, so the loops given this plan run with the defaults declared in Plan.
constexpr Plan kPlainPlan{};
constexpr int kMulC64PrefetchAbove = 131072;

void p8_ownsAdd_32f(const mk32f* s1, const mk32f* s2, mk32f* d, int n) { Run32f<kAddPlan>(d, n, AddOp{}, s1, s2); }
void p8_ownsAdd_32f_I(const mk32f* s, mk32f* sd, int n) { Run32f<kInPlacePlan>(sd, n, AddOp{}, s, sd); }
// s2 is handed over before s1, so that src1 takes the same operand place as src in the in-place
// form below. Swapping the two would flip the sign of the results.
void p8_ownsSub_32f(const mk32f* s1, const mk32f* s2, mk32f* d, int n) { Run32f<kAddPlan>(d, n, SubOp{}, s2, s1); }
void p8_ownsSub_32f_I(const mk32f* s, mk32f* sd, int n) { Run32f<kInPlacePlan>(sd, n, SubOp{}, sd, s); }
void p8_ownsMul_32f(const mk32f* s1, const mk32f* s2, mk32f* d, int n) { Run32f<kPlainPlan>(d, n, MulOp{}, s1, s2); }
void p8_ownsAddC_32f(const mk32f* s, mk32f v, mk32f* d, int n) { Run32f<kPlainPlan>(d, n, AddCOp(v), s); }
void p8_ownsAddC_32f_I(mk32f v, mk32f* sd, int n) { Run32f<kConstInPlacePlan>(sd, n, AddCOp(v), sd); }
void p8_ownsMulC_32f(const mk32f* s, mk32f v, mk32f* d, int n) { Run32f<kMulCPlan>(d, n, MulCOp(v), s); }
void p8_ownsMulC_32f_I(mk32f v, mk32f* sd, int n) { Run32f<kConstInPlacePlan>(sd, n, MulCOp(v), sd); }
void p8_ownsMulC_64f_I(mk64f v, mk64f* sd, int n) { RunI64f(sd, n, MulC64Op(v), kMulC64PrefetchAbove); }
// The complex operations are the V8 ones here, where the SSE2 build passes W7 ones; the loop and
// argument order are the same.
void p8_ownsMul_32fc(const mk32fc* s1, const mk32fc* s2, mk32fc* d, int n) { Run32fc(d, n, V8MulComplexOp{}, s1, s2); }
// The third source is sd itself, so the loop reads the running sums from the array it writes.
void p8_ownsAddProduct_32fc(const mk32fc* s1, const mk32fc* s2, mk32fc* sd, int n) {
  Run32fc(sd, n, V8AddProductComplexOp{}, s1, s2, sd);
}
void p8_ownmksSqr_32f(const mk32f* s, mk32f* d, int n) { RunUnary32f<2>(s, d, n, SqrOp{}); }
void p8_ownmksAbs_32f(const mk32f* s, mk32f* d, int n) { RunUnary32f<4>(s, d, n, AbsOp{}); }
void p8_ownsFlip_32f_I_W7(mk32f* sd, int n) { Flip32f(sd, n); }
}  // namespace

int p8_mksAdd_32f(const mk32f* src1, const mk32f* src2, mk32f* dst, int len) {
  if (const int st = Check(len, src1, src2, dst)) return st;
  p8_ownsAdd_32f(src1, src2, dst, len);
  return mkStsNoErr;
}
int p8_mksAdd_32f_I(const mk32f* src, mk32f* srcDst, int len) {
  if (const int st = Check(len, src, srcDst)) return st;
  p8_ownsAdd_32f_I(src, srcDst, len);
  return mkStsNoErr;
}
int p8_mksSub_32f(const mk32f* src1, const mk32f* src2, mk32f* dst, int len) {
  if (const int st = Check(len, src1, src2, dst)) return st;
  p8_ownsSub_32f(src1, src2, dst, len);
  return mkStsNoErr;
}
int p8_mksSub_32f_I(const mk32f* src, mk32f* srcDst, int len) {
  if (const int st = Check(len, src, srcDst)) return st;
  p8_ownsSub_32f_I(src, srcDst, len);
  return mkStsNoErr;
}
int p8_mksMul_32f(const mk32f* src1, const mk32f* src2, mk32f* dst, int len) {
  if (const int st = Check(len, src1, src2, dst)) return st;
  p8_ownsMul_32f(src1, src2, dst, len);
  return mkStsNoErr;
}
int p8_mksMul_32fc(const mk32fc* src1, const mk32fc* src2, mk32fc* dst, int len) {
  if (const int st = Check(len, src1, src2, dst)) return st;
  p8_ownsMul_32fc(src1, src2, dst, len);
  return mkStsNoErr;
}
// The arguments are checked before the value is looked at, so an error status does not depend on
// the constant.
int p8_mksAddC_32f(const mk32f* src, mk32f value, mk32f* dst, int len) {
  if (const int st = Check(len, src, dst)) return st;
  // Adding zero copies the bits, so -0.0 elements stay -0.0.
  if (IsZero(value)) return p8_mksCopy_32s(reinterpret_cast<const mk32s*>(src), reinterpret_cast<mk32s*>(dst), len);
  p8_ownsAddC_32f(src, value, dst, len);
  return mkStsNoErr;
}
int p8_mksAddC_32f_I(mk32f value, mk32f* srcDst, int len) {
  if (const int st = Check(len, srcDst)) return st;
  // Returning early is more than a saving: -0.0 + 0.0 is +0.0, so running the kernel would change
  // the sign bit of negative zeros.
  if (IsZero(value)) return mkStsNoErr;
  p8_ownsAddC_32f_I(value, srcDst, len);
  return mkStsNoErr;
}
int p8_mksMulC_32f(const mk32f* src, mk32f value, mk32f* dst, int len) {
  if (const int st = Check(len, src, dst)) return st;
  // The result is zero for every element whatever src holds, NaN and infinity included, because
  // src is not read on this path.
  if (IsZero(value)) return p8_mksZero_32f(dst, len);
  // The copy repeats the null and length tests that Check has made, then returns its own
  // mkStsNoErr.
  if (IsOne(value)) return p8_mksCopy_32f(src, dst, len);
  p8_ownsMulC_32f(src, value, dst, len);
  return mkStsNoErr;
}
int p8_mksMulC_32f_I(mk32f value, mk32f* srcDst, int len) {
  if (const int st = Check(len, srcDst)) return st;
  if (IsZero(value)) return p8_mksZero_32f(srcDst, len);
  // The array already holds the result, so nothing is read or written.
  if (IsOne(value)) return mkStsNoErr;
  p8_ownsMulC_32f_I(value, srcDst, len);
  return mkStsNoErr;
}
int p8_mksMulC_64f_I(mk64f value, mk64f* srcDst, int len) {
  if (const int st = Check(len, srcDst)) return st;
  // Clears len * 8 bytes, which is +0.0 in each double; negative elements therefore do not become
  // -0.0 as they would by multiplying with +0.0.
  if (IsZero(value)) return p8_mksZero_64f(srcDst, len);
  if (IsOne(value)) return mkStsNoErr;
  p8_ownsMulC_64f_I(value, srcDst, len);
  return mkStsNoErr;
}
int p8_mksAddProduct_32f(const mk32f* src1, const mk32f* src2, mk32f* srcDst, int len) {
  if (const int st = Check(len, src1, src2, srcDst)) return st;
  // Works in its own body: single steps until the destination is 16-byte aligned, blocks of 8.
  int i = 0;
  const std::uintptr_t a = Addr(srcDst);
  // Gives the number of single steps up to a 16-byte boundary. An address ending in 8 leaves 8
  // bytes, so 2 floats; without the outer mask an aligned address would give 4 needless steps
  // instead of 0.
  const int head = static_cast<int>(((16 - (a & 15)) & 15) >> 2);
  // Both conditions must hold for the block path: whole floats can reach the boundary, and at
  // least one block of 8 remains after the head. With a head of 2 that takes 10 elements.
  if ((a & 3) == 0 && len >= head + 8) {
    for (; i < head; ++i) St(srcDst + i, AddProductOp{}.S(Ld(src1 + i), Ld(src2 + i), Ld(srcDst + i)));
    for (; i + 8 <= len; i += 8) {
      // Each block is two vectors of four floats, at offsets 0 and 4. Each vector is read in full
      // before it is stored, so a source that is exactly srcDst still gives the right result.
      for (int v = 0; v < 8; v += 4) {
        const __m128 acc = _mm_load_ps(srcDst + i + v);
        _mm_store_ps(srcDst + i + v, AddProductOp{}.V(_mm_loadu_ps(src1 + i + v), _mm_loadu_ps(src2 + i + v), acc));
      }
    }
  }
  // Finishes what the blocks left, at most 7 elements, or does all the work when the block path
  // was skipped.
  for (; i < len; ++i) St(srcDst + i, AddProductOp{}.S(Ld(src1 + i), Ld(src2 + i), Ld(srcDst + i)));
  return mkStsNoErr;
}
int p8_mksAddProduct_32fc(const mk32fc* src1, const mk32fc* src2, mk32fc* srcDst, int len) {
  if (const int st = Check(len, src1, src2, srcDst)) return st;
  p8_ownsAddProduct_32fc(src1, src2, srcDst, len);
  return mkStsNoErr;
}
int p8_mksSqr_32f(const mk32f* src, mk32f* dst, int len) {
  if (const int st = Check(len, src, dst)) return st;
  p8_ownmksSqr_32f(src, dst, len);
  return mkStsNoErr;
}
int p8_mksSqr_32f_I(mk32f* srcDst, int len) {
  if (const int st = Check(len, srcDst)) return st;
  // Runs the two-pointer kernel with both pointers equal, so any change to that loop must keep
  // reading ahead of writing.
  p8_ownmksSqr_32f(srcDst, srcDst, len);
  return mkStsNoErr;
}
int p8_mksAbs_32f(const mk32f* src, mk32f* dst, int len) {
  if (const int st = Check(len, src, dst)) return st;
  p8_ownmksAbs_32f(src, dst, len);
  return mkStsNoErr;
}
int p8_mksAbs_32f_I(mk32f* srcDst, int len) {
  if (const int st = Check(len, srcDst)) return st;
  p8_ownmksAbs_32f(srcDst, srcDst, len);
  return mkStsNoErr;
}
int p8_mksFlip_32f_I(mk32f* srcDst, int len) {
  if (const int st = Check(len, srcDst)) return st;
  // Unlike the other entry points here, this one has no counterpart in the SSE2 file, so a change
  // to it has no twin to update there.
  p8_ownsFlip_32f_I_W7(srcDst, len);
  return mkStsNoErr;
}

// From here on the functions are visible outside this file and return nothing, so a null pointer
// or bad length cannot be reported and must be ruled out by the caller.
void p8_ownmksAbs_64f(const mk64f* src, mk64f* dst, int len) { RunBytes(src, dst, len, Abs64Op{}); }
void p8_ownmksAbs_16s(const mk16s* src, mk16s* dst, int len) { RunBytes(src, dst, len, Abs16sOp{}); }
void p8_ownmksAbs_32s(const mk32s* src, mk32s* dst, int len) { RunBytes(src, dst, len, Abs32sOp{}); }
void p8_ownmksSqr_64f(const mk64f* src, mk64f* dst, int len) { RunBytes(src, dst, len, Sqr64Op{}); }
void p8_ownmksSqr_32fc(const mk32fc* src, mk32fc* dst, int len) { RunBytes(src, dst, len, Sqr32fcOp{}); }
void p8_ownmksSqr_64fc(const mk64fc* src, mk64fc* dst, int len) { RunBytes(src, dst, len, Sqr64fcOp{}); }
void p8_ownmksSqr_8u(const mk8u* src, mk8u* dst, int len, int scaleFactor) { Sqr8u(src, dst, len, scaleFactor); }
void p8_ownmksSqr_16u(const mk16u* src, mk16u* dst, int len, int scaleFactor) { Sqr16u(src, dst, len, scaleFactor); }
void p8_ownmksSqr_16s_ASM(const mk16s* src, mk16s* dst, int len, int scaleFactor) {
  // Builds the scale factor into the operation before the loop starts, so one value applies to the
  // whole call.
  RunBytes(src, dst, len, Sqr16sOp{scaleFactor});
}
void p8_ownmksSqr_16sc_ASM(const mk16sc* src, mk16sc* dst, int len, int scaleFactor) {
  Sqr16sc(src, dst, len, scaleFactor);
}
