// SSE2 forms (`w7_`) of the real FFT, the x86-64 baseline: its radix-2 step of odd orders comes first
// with the constant eighths, and its recombination tables group four first values, then four
// second values.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernels/fft/FFTKernels.h"
#include "kernels/fft/mksFFT.h"
#include "kernels/mkMemory.h"
#include "kernels/mksArith.h"
#include "kernels/mksCopy.h"

#include "kernels/simd/Sse2.h"

#include "kernels/fft/FFTBitRev.h"
#include "kernels/fft/FFTEntries.h"
#include "kernels/fft/FFTLarge.h"
#include "kernels/fft/FFTPlan.h"
#include "kernels/fft/FFTRadix4.h"
#include "kernels/fft/FFTRecombine.h"
#include "kernels/fft/FFTSmallComplex.h"
#include "kernels/fft/FFTSmallReal.h"
#include "kernels/fft/FFTSplit.h"
#include "kernels/fft/FFTTwiddle.h"

using fft::real::Scaled;
using fft::real::Unscaled;

namespace {

// Gives the 32-point real kernels their 16-point complex step. Both members are the unscaled
// kernels even when the caller is a scaled transform: Fwd32 and Inv32 have already multiplied
// their level-1 values by the factor, so a scaled kernel here would apply it twice.
struct W7Small : mksimd::Sse2 {
  static void CFwd16(mk32fc const* s, mk32fc* d) { w7_mks_cFFTfwd_16_32fc(s, d); }
  static void CInv16(mk32fc const* s, mk32fc* d) { w7_mks_cFFTinv_16_32fc(s, d); }
};

}  // namespace

// One point has no direction, so this kernel and its scaled twin stand in both the forward and the
// inverse tables.
void w7_mks_rFFT_1_32f(mk32f const* s, mk32f* d) { fft::real::One(s, d, Unscaled{}); }
void w7_mks_rFFT_1_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::One(s, d, Scaled{f}); }
// The sum and difference are their own inverse up to a factor of 2, so both directions share this
// too: (3, 1) gives (4, 2), and a second pass gives (6, 2).
void w7_mks_rFFT_2_32f(mk32f const* s, mk32f* d) { fft::real::Two(s, d, Unscaled{}); }
void w7_mks_rFFT_2_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Two(s, d, Scaled{f}); }
// The output is packed into as many floats as the input: bin 0, then the bin at half the length,
// then real and imaginary part of the bins between. Input 1, 2, 3, 4 gives a = 4, b = 6, c = -2, d
// = 2 and so 10, -2, -2, 2, where bin 1 is -2 + 2i.
void w7_mks_rFFTfwd_4_32f(mk32f const* s, mk32f* d) { fft::real::Fwd4(s, d, Unscaled{}); }
void w7_mks_rFFTfwd_4_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Fwd4(s, d, Scaled{f}); }
// Undoes the packed forward result up to the length: 10, -2, -2, 2 gives e0 = 8, e1 = 12, f = -4,
// g = 4 and so 4, 8, 12, 16, four times the original 1, 2, 3, 4.
void w7_mks_rFFTinv_4_32f(mk32f const* s, mk32f* d) { fft::real::Inv4(s, d, Unscaled{}); }
// A factor of 0.25 makes this the exact counterpart of the unscaled forward kernel: in the example
// above e0 and e1 become 2 and 3, f and g become -1 and 1, and the output is 1, 2, 3, 4.
void w7_mks_rFFTinv_4_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Inv4(s, d, Scaled{f}); }
void w7_mks_rFFTfwd_8_32f(mk32f const* s, mk32f* d) { fft::real::Fwd8(s, d, Unscaled{}); }
void w7_mks_rFFTfwd_8_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Fwd8(s, d, Scaled{f}); }
void w7_mks_rFFTinv_8_32f(mk32f const* s, mk32f* d) { fft::real::Inv8(s, d, Unscaled{}); }
void w7_mks_rFFTinv_8_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Inv8(s, d, Scaled{f}); }
// Besides serving its own length, the Fwd16 template also computes the even bins of the 32-point
// transform, so a change in its output order must be matched in Fwd32.
void w7_mks_rFFTfwd_16_32f(mk32f const* s, mk32f* d) { fft::real::Fwd16(s, d, Unscaled{}); }
void w7_mks_rFFTfwd_16_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Fwd16(s, d, Scaled{f}); }
// Inv16 likewise yields the even-numbered outputs of Inv32, which builds its input in this same
// packed order, with the half-length bin in element 1.
void w7_mks_rFFTinv_16_32f(mk32f const* s, mk32f* d) { fft::real::Inv16(s, d, Unscaled{}); }
void w7_mks_rFFTinv_16_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Inv16(s, d, Scaled{f}); }
// Only the first eight of the sixteen complex results D are stored. The differences are real, so
// the rest are conjugates: D[8] is bin 17, the conjugate of bin 15, which is D[7].
void w7_mks_rFFTfwd_32_32f(mk32f const* s, mk32f* d) { fft::real::Fwd32<W7Small>(s, d, Unscaled{}); }
void w7_mks_rFFTfwd_32_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Fwd32<W7Small>(s, d, Scaled{f}); }
// Bin 8 is its own partner in the pairing of k with 16 - k, so it is handled apart: its real
// difference cancels and its imaginary part doubles. The imaginary parts of the complex result are
// dropped, as the output is real.
void w7_mks_rFFTinv_32_32f(mk32f const* s, mk32f* d) { fft::real::Inv32<W7Small>(s, d, Unscaled{}); }
void w7_mks_rFFTinv_32_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Inv32<W7Small>(s, d, Scaled{f}); }
void w7_mks_cFFT_1_32fc(mk32fc const* s, mk32fc* d) { fft::cplx::C1(s, d); }
void w7_mks_cFFT_1_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { fft::cplx::C1Scaled(s, d, f); }
void w7_mks_cFFT_2_32fc(mk32fc const* s, mk32fc* d) { fft::cplx::C2(s, d); }
void w7_mks_cFFT_2_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { fft::cplx::C2Scaled(s, d, f); }
void w7_mks_cFFTfwd_4_32fc(mk32fc const* s, mk32fc* d) { fft::cplx::C4<false>(s, d); }
void w7_mks_cFFTfwd_4_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { fft::cplx::C4Scaled<false>(s, d, f); }
void w7_mks_cFFTinv_4_32fc(mk32fc const* s, mk32fc* d) { fft::cplx::C4<true>(s, d); }
void w7_mks_cFFTinv_4_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { fft::cplx::C4Scaled<true>(s, d, f); }
void w7_mks_cFFTfwd_8_32fc(mk32fc const* s, mk32fc* d) { fft::cplx::C8<false>(s, d); }
void w7_mks_cFFTfwd_8_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { fft::cplx::C8Scaled<false>(s, d, f); }
void w7_mks_cFFTinv_8_32fc(mk32fc const* s, mk32fc* d) { fft::cplx::C8<true>(s, d); }
void w7_mks_cFFTinv_8_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { fft::cplx::C8Scaled<true>(s, d, f); }
// The first template flag selects the inverse, the second the scaled form. The unscaled entries
// still have to fill the factor parameter and pass 1.0f.
void w7_mks_cFFTfwd_16_32fc(mk32fc const* s, mk32fc* d) { fft::cplx::C16<false, false>(s, d, 1.0f); }
void w7_mks_cFFTfwd_16_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { fft::cplx::C16<false, true>(s, d, f); }
void w7_mks_cFFTinv_16_32fc(mk32fc const* s, mk32fc* d) { fft::cplx::C16<true, false>(s, d, 1.0f); }
void w7_mks_cFFTinv_16_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { fft::cplx::C16<true, true>(s, d, f); }
void w7_mks_cFFTfwd_32_32fc(mk32fc const* s, mk32fc* d) { fft::cplx::C32<false, false>(s, d, 1.0f); }
void w7_mks_cFFTfwd_32_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { fft::cplx::C32<false, true>(s, d, f); }
void w7_mks_cFFTinv_32_32fc(mk32fc const* s, mk32fc* d) { fft::cplx::C32<true, false>(s, d, 1.0f); }
void w7_mks_cFFTinv_32_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { fft::cplx::C32<true, true>(s, d, f); }

// Indexed by the order, the base-2 logarithm of the length: entry 3 is the 8-point kernel and
// entry 5 the 32-point one. The position alone identifies the length, so entries must not be
// reordered.
const MksRealSmallFn w7_tbl_rFFTfwd_small[6] = {w7_mks_rFFT_1_32f,    w7_mks_rFFT_2_32f,     w7_mks_rFFTfwd_4_32f,
                                                w7_mks_rFFTfwd_8_32f, w7_mks_rFFTfwd_16_32f, w7_mks_rFFTfwd_32_32f};
// Same indexing as the unscaled table, with kernels that take the factor as a third argument. The
// two tables must stay in step, so that an order means the same length in both.
const MksRealSmallScaleFn w7_tbl_rFFTfwd_small_scale[6] = {w7_mks_rFFT_1_scale_32f,     w7_mks_rFFT_2_scale_32f,
                                                           w7_mks_rFFTfwd_4_scale_32f,  w7_mks_rFFTfwd_8_scale_32f,
                                                           w7_mks_rFFTfwd_16_scale_32f, w7_mks_rFFTfwd_32_scale_32f};
const MksRealSmallFn w7_tbl_rFFTinv_small[6] = {w7_mks_rFFT_1_32f,    w7_mks_rFFT_2_32f,     w7_mks_rFFTinv_4_32f,
                                                w7_mks_rFFTinv_8_32f, w7_mks_rFFTinv_16_32f, w7_mks_rFFTinv_32_32f};
const MksRealSmallScaleFn w7_tbl_rFFTinv_small_scale[6] = {w7_mks_rFFT_1_scale_32f,     w7_mks_rFFT_2_scale_32f,
                                                           w7_mks_rFFTinv_4_scale_32f,  w7_mks_rFFTinv_8_scale_32f,
                                                           w7_mks_rFFTinv_16_scale_32f, w7_mks_rFFTinv_32_scale_32f};
// The complex tables follow the same rule, with the order counting complex points: entry 4
// transforms 16 complex values, which are 32 floats.
const MksCplxSmallFn w7_tbl_cFFTfwd_small[6] = {w7_mks_cFFT_1_32fc,    w7_mks_cFFT_2_32fc,     w7_mks_cFFTfwd_4_32fc,
                                                w7_mks_cFFTfwd_8_32fc, w7_mks_cFFTfwd_16_32fc, w7_mks_cFFTfwd_32_32fc};
const MksCplxSmallScaleFn w7_tbl_cFFTfwd_small_scale[6] = {w7_mks_cFFT_1_scale_32fc,     w7_mks_cFFT_2_scale_32fc,
                                                           w7_mks_cFFTfwd_4_scale_32fc,  w7_mks_cFFTfwd_8_scale_32fc,
                                                           w7_mks_cFFTfwd_16_scale_32fc, w7_mks_cFFTfwd_32_scale_32fc};
const MksCplxSmallFn w7_tbl_cFFTinv_small[6] = {w7_mks_cFFT_1_32fc,    w7_mks_cFFT_2_32fc,     w7_mks_cFFTinv_4_32fc,
                                                w7_mks_cFFTinv_8_32fc, w7_mks_cFFTinv_16_32fc, w7_mks_cFFTinv_32_32fc};
const MksCplxSmallScaleFn w7_tbl_cFFTinv_small_scale[6] = {w7_mks_cFFT_1_scale_32fc,     w7_mks_cFFT_2_scale_32fc,
                                                           w7_mks_cFFTinv_4_scale_32fc,  w7_mks_cFFTinv_8_scale_32fc,
                                                           w7_mks_cFFTinv_16_scale_32fc, w7_mks_cFFTinv_32_scale_32fc};

// Row order and strip buffer order of the blocked plan, entry j for complex order j + 9.
int const w7_tbl_blk_order[24] = {0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 6, 6, 6, 8, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0};
// Read with the same index as the row order table. Complex order 16 is entry 7 and gives row order
// 4 and buffer order 9; order 23 is entry 14 and gives 8 and 14. Orders 9 to 15 and the last two
// entries hold zero in both tables.
int const w7_tbl_buf_order[24] = {0, 0, 0, 0, 0, 0, 0, 9, 10, 10, 13, 13, 13, 14, 14, 14, 14, 14, 14, 14, 14, 14, 0, 0};

namespace {

// How this form shapes its tables and passes.
struct W7Shape : mksimd::Sse2 {
  // An odd order cannot be made of radix-4 steps alone: 32 points are 2 * 4 * 4. This form takes
  // the radix-2 step at the start, so its tables hold a different sequence of records from a form
  // that takes it last.
  static constexpr bool kOddRadix2First = true;
  // Blocking changes only the order of work; the SSE2 form blocks too, for the cache.
  static constexpr long kBlock = 2048;
  static constexpr long kBlockedSpan = 512;
  static constexpr bool kDirectInverse16 = true;
  // Selects recombination tables in groups of four first values followed by four second values.
  // The table builders and the recombination passes both get this shape, which keeps writer and
  // reader in agreement.
  static constexpr bool kQuadRec = true;
  static constexpr int kLevelMinC = 16;  // rows of this order and up are levels themselves
  // Points at the table itself, so the row and buffer orders are edited in one place, above.
  static constexpr int const* kBlkOrder = w7_tbl_blk_order;
  static constexpr int const* kBufOrder = w7_tbl_buf_order;
};

}  // namespace

int* w7_mks_initTabBitRevNorm(int m, int* t) { return fft::bitrev::InitNorm(m, t); }
int* w7_mks_initTabBitRev(int m, int* t) { return fft::bitrev::InitPairs(m, t); }
int* w7_mks_initTabBitRevLarge(int m, int b, int* t) { return fft::bitrev::InitLarge(m, b, t); }
// The template argument of the bit reversal routines is the element size in bytes: 4 for a float,
// 8 for a complex float or a double, 16 for a complex double. Elements move whole, so a real part
// stays with its imaginary part.
void w7_mks_BitRev1_S(mk32f* data, int n, int const* t) { fft::bitrev::NormInPlace<4>(data, n, t); }
void w7_mks_BitRev2_S(mk32f const* src, mk32f* dst, int n, int const* t) {
  fft::bitrev::NormOutOfPlace<4>(src, dst, n, t, 65536);
}
void w7_mks_BitRev1_C(mk32fc* data, int n, int const* t) { fft::bitrev::NormInPlace<8>(data, n, t); }
void w7_mks_BitRev2_C(mk32fc const* src, mk32fc* dst, int n, int const* t) {
  fft::bitrev::NormOutOfPlace<8>(src, dst, n, t, 32768);
}
// A double and a complex float are both eight bytes wide, so the two types run the same
// permutation width and differ only in the pointer type.
void w7_mks_BitRev1_D(mk64f* data, int n, int const* t) { fft::bitrev::NormInPlace<8>(data, n, t); }
void w7_mks_BitRev2_D(mk64f const* src, mk64f* dst, int n, int const* t) {
  fft::bitrev::NormOutOfPlace<8>(src, dst, n, t, 32768);
}
void w7_mks_BitRev1_Z(mk64fc* data, int n, int const* t) { fft::bitrev::NormInPlace<16>(data, n, t); }
void w7_mks_BitRev2_Z(mk64fc const* src, mk64fc* dst, int n, int const* t) {
  fft::bitrev::NormOutOfPlace<16>(src, dst, n, t, 32768);
}
void w7_mks_BitRev1_4(mk32f* data, int n, int const* t) { fft::bitrev::PairsInPlace<4>(data, n, t); }
void w7_mks_BitRev2_4(mk32f const* src, mk32f* dst, int n, int const* t) {
  fft::bitrev::PairsOutOfPlace<4>(src, dst, n, t);
}
void w7_mks_BitRev1_8(mk64f* data, int n, int const* t) { fft::bitrev::PairsInPlace<8>(data, n, t); }
void w7_mks_BitRev2_8(mk64f const* src, mk64f* dst, int n, int const* t) {
  fft::bitrev::PairsOutOfPlace<8>(src, dst, n, t);
}
// The block routines reuse the pair-table permutation, in place only; the complex float one is
// what W7Form passes on as BitRev1Blk.
void w7_mks_sBitRev1_Blk(mk32f* data, int n, int const* t) { w7_mks_BitRev1_4(data, n, t); }
void w7_mks_cBitRev1_Blk(mk32fc* data, int n, int const* t) { fft::bitrev::PairsInPlace<8>(data, n, t); }
void w7_mks_dBitRev1_Blk(mk64f* data, int n, int const* t) { fft::bitrev::PairsInPlace<8>(data, n, t); }
void w7_mks_zBitRev1_Blk(mk64fc* data, int n, int const* t) { fft::bitrev::PairsInPlace<16>(data, n, t); }

// Has to run before the table builders below, since the radix-4, real and Ccs recombination tables
// are all derived from the base table and are told its order.
float* w7_mks_initTabTwdBase_32f(int a, float* t) { return fft::twiddle::InitBase(a, t); }
// The layout follows W7Shape, so the result belongs with the radix-4 passes of this same form. A
// table built for another shape may hold its records in another order.
float* w7_mks_initTabTwd_L1_32f(int d, float const* base, int baseOrder, float* t) {
  return fft::twiddle::InitRadix4Table<W7Shape>(d, base, baseOrder, t);
}
float* w7_mks_initTabTwdRealRec_32f(int order, float const* base, int baseOrder, float* t) {
  return fft::recombine::InitRealRec<W7Shape>(order, base, baseOrder, t);
}
float* w7_mks_initTabTwdCcsRec_32f(int order, float const* base, int baseOrder, float* t) {
  return fft::recombine::InitCcsRec<W7Shape>(order, base, baseOrder, t);
}
// The unnamed int is accepted and ignored; only M and the table reach the recombination. It has to
// stay for the signature, which W7Form exposes through a function pointer.
void w7_mks_cRealRecombine_32f(mk32f* data, int M, int, float const* table) {
  fft::recombine::RealRecombine<W7Shape>(data, M, table);
}
void w7_mks_cCcsRecombine_32f(mk32f const* src, mk32f* dst, int M, int, float const* table) {
  fft::recombine::CcsRecombine<W7Shape>(src, dst, M, table);
}
// Expects its input already in bit-reversed order. With interleaveOut at 0 the result stays in
// groups of four real parts followed by four imaginary parts, the layout the split-array twins
// rely on when they copy the groups out.
void w7_mks_cRadix4Fwd_32fc(mk32f* data, int n, float const* twd, mk32f* work, int interleaveOut) {
  fft::radix4::Radix4<W7Shape, false>(data, n, twd, work, interleaveOut);
}
void w7_mks_cRadix4Inv_32fc(mk32f* data, int n, float const* twd, mk32f* work, int interleaveOut) {
  fft::radix4::Radix4<W7Shape, true>(data, n, twd, work, interleaveOut);
}
// Takes natural-order input, which is why it needs the bit reversal table on top of the twiddles
// that the plain pass uses.
void w7_mks_cRadix4FwdNorm_32fc(mk32f const* src, mk32f* dst, int n, float const* twd, int const* bitRev, mk32f* work) {
  fft::radix4::Radix4Norm<W7Shape, false>(src, dst, n, twd, bitRev, work);
}
void w7_mks_cRadix4InvNorm_32fc(mk32f const* src, mk32f* dst, int n, float const* twd, int const* bitRev, mk32f* work) {
  fft::radix4::Radix4Norm<W7Shape, true>(src, dst, n, twd, bitRev, work);
}

float* w7_mks_initTabTwd_Large_32f(FFTSpec_R_32f* spec, int d, float const* base, int baseOrder, int* t) {
  return fft::plan::InitLarge<W7Shape>(spec, d, base, baseOrder, t);
}
// All three results are written without a test, so none of the pointers may be null. The byte
// counts are narrowed to int and so must fit one.
void w7_mks_getSizesTwd_Large_32f(int d, int* specBytes, int* initBytes, int* workBytes) {
  const fft::plan::Sizes s = fft::plan::LargeSizes<W7Shape>(d);
  *specBytes = static_cast<int>(s.spec);
  *initBytes = static_cast<int>(s.init);
  *workBytes = static_cast<int>(s.work);
}

namespace {

// Collects everything the shared templates need from this form: the shape constants, the memory
// helpers, the small-kernel tables and the passes. The templates reach SSE2 code through these
// members, so replacing a member redirects each template that uses it.
struct W7Form : W7Shape {
  static constexpr int kStageOrder = 19;  // out of place, copy first from this complex order
  static constexpr long kStageChunk = 4194304L;
  static constexpr bool kPlainCopyFirst = true;
  static int Copy(mk8u const* s, mk8u* d, int n) { return w7_mksCopy_8u(s, d, n); }
  static constexpr auto BitRev1Blk = w7_mks_cBitRev1_Blk;
  // The function named here is itself an instance of a template over this struct, defined further
  // down. That circle works because taking the address needs only a declaration.
  static constexpr auto LargeFwd = w7_mks_cFftFwd_Large_32fc;
  static constexpr auto LargeInv = w7_mks_cFftInv_Large_32fc;
  static constexpr int kBlockedOrder = 17;
  static constexpr int kBitRevThenRadix4Order = 16;  // 0: none
  // Malloc and Free belong together: memory from one has to go back through the other, not through
  // the standard library.
  static mk8u* Malloc(int n) { return w7_mksMalloc_8u(n); }
  static void Free(void* p) { w7_mksFree(p); }
  static int Zero(mk8u* p, int n) { return w7_mksZero_8u(p, n); }
  static int MulC(mk32f v, mk32f* p, int n) { return w7_mksMulC_32f_I(v, p, n); }
  // These members point at the tables above and share their indexing by order, so rFwd[3] is the
  // 8-point forward kernel.
  static constexpr MksRealSmallFn const* rFwd = w7_tbl_rFFTfwd_small;
  static constexpr MksRealSmallScaleFn const* rFwdScale = w7_tbl_rFFTfwd_small_scale;
  static constexpr MksRealSmallFn const* rInv = w7_tbl_rFFTinv_small;
  static constexpr MksRealSmallScaleFn const* rInvScale = w7_tbl_rFFTinv_small_scale;
  static constexpr MksCplxSmallFn const* cFwd = w7_tbl_cFFTfwd_small;
  static constexpr MksCplxSmallScaleFn const* cFwdScale = w7_tbl_cFFTfwd_small_scale;
  static constexpr MksCplxSmallFn const* cInv = w7_tbl_cFFTinv_small;
  static constexpr MksCplxSmallScaleFn const* cInvScale = w7_tbl_cFFTinv_small_scale;
  // From here on, auto takes the exact signature of each routine, so a changed parameter list
  // shows up as a compile error in the shared templates that call it.
  static constexpr auto InitBitRevNorm = w7_mks_initTabBitRevNorm;
  static constexpr auto InitTwdBase = w7_mks_initTabTwdBase_32f;
  static constexpr auto InitTwdL1 = w7_mks_initTabTwd_L1_32f;
  static constexpr auto InitRealRec = w7_mks_initTabTwdRealRec_32f;
  static constexpr auto InitCcsRec = w7_mks_initTabTwdCcsRec_32f;
  static constexpr auto RealRecombine = w7_mks_cRealRecombine_32f;
  static constexpr auto CcsRecombine = w7_mks_cCcsRecombine_32f;
  static constexpr auto Radix4FwdNorm = w7_mks_cRadix4FwdNorm_32fc;
  static constexpr auto Radix4InvNorm = w7_mks_cRadix4InvNorm_32fc;
  static constexpr auto Radix4Fwd = w7_mks_cRadix4Fwd_32fc;
  static constexpr auto Radix4Inv = w7_mks_cRadix4Inv_32fc;
  static constexpr auto BitRev1 = w7_mks_BitRev1_C;
  static constexpr auto BitRev2 = w7_mks_BitRev2_C;
  static constexpr auto InitTwdLarge = w7_mks_initTabTwd_Large_32f;
  static constexpr auto GetSizesLarge = w7_mks_getSizesTwd_Large_32f;
  static constexpr int kTwoLevelSizeOrder = 19;
};

}  // namespace

using Form = W7Form;

// Forward and inverse are one template with a direction flag, so an edit to Large changes both.
void w7_mks_cFftFwd_Large_32fc(FFTSpec_R_32f const* spec, mk32f const* src, mk32f* dst, int m, mk32f* work) {
  fft::large::Large<Form, false>(spec, src, dst, m, work);
}
void w7_mks_cFftInv_Large_32fc(FFTSpec_R_32f const* spec, mk32f const* src, mk32f* dst, int m, mk32f* work) {
  fft::large::Large<Form, true>(spec, src, dst, m, work);
}
void w7_mks_cFft_BlkMerge_32fc(mk32f const* src, mk32f* dst, int stride, int rows, int cols) {
  fft::large::BlkMerge(src, dst, stride, rows, cols);
}
void w7_mks_cFft_BlkSplit_32fc(mk32f* dst, mk32f const* src, int stride, int rows, int cols, int convert) {
  fft::large::BlkSplit(dst, src, stride, rows, cols, convert);
}
// The second pointer is unused: the pass works on data alone, with no scratch memory.
void w7_mks_cFftFwd_Fact4_32fc(mk32f* data, mk32f*, int M, int H, float const* twd) {
  fft::large::Fact4<false>(data, M, H, twd);
}
void w7_mks_cFftInv_Fact4_32fc(mk32f* data, mk32f*, int M, int H, float const* twd) {
  fft::large::Fact4<true>(data, M, H, twd);
}

// Eight points go through a local buffer and leave twd, bitRev and work untouched. From 16 points
// on, work must be 16-byte aligned and hold 2n floats. For n = 16 a single gather step runs, and
// element 1 lands at position 8 of the reversed order, in group 2.
void w7_mks_crRadix4FwdNorm_32f(mk32f const* srcRe, mk32f const* srcIm, mk32f* dstRe, mk32f* dstIm, int n,
                                float const* twd, int const* bitRev, mk32f* work) {
  fft::split::Radix4Norm<W7Shape, false>(srcRe, srcIm, dstRe, dstIm, n, twd, bitRev, work);
}
void w7_mks_crRadix4InvNorm_32f(mk32f const* srcRe, mk32f const* srcIm, mk32f* dstRe, mk32f* dstIm, int n,
                                float const* twd, int const* bitRev, mk32f* work) {
  fft::split::Radix4Norm<W7Shape, true>(srcRe, srcIm, dstRe, dstIm, n, twd, bitRev, work);
}
// Works in place on arrays that are already bit-reversed. The arrays may be unaligned, but work
// must be 16-byte aligned with room for 2n floats, and n must be a multiple of 4 because values
// are interleaved four at a time.
void w7_mks_crRadix4Fwd_32f(mk32f* dataRe, mk32f* dataIm, int n, float const* twd, mk32f* work) {
  fft::split::Radix4<W7Shape, false>(dataRe, dataIm, n, twd, work);
}
void w7_mks_crRadix4Inv_32f(mk32f* dataRe, mk32f* dataIm, int n, float const* twd, mk32f* work) {
  fft::split::Radix4<W7Shape, true>(dataRe, dataIm, n, twd, work);
}
// Each row is read in whole units of eight values: cols = 12 gives (12 + 7) / 8 = 2 units, so 16
// values are read from each array and 32 floats written per row. The buffer must be 16-byte
// aligned. At least one row is copied, even for rows = 0.
void w7_mks_crFft_BlkMerge_32f(mk32f const* srcRe, mk32f const* srcIm, mk32f* dst, int stride, int rows, int cols) {
  fft::split::Merge(srcRe, srcIm, dst, stride, rows, cols);
}
// Writes whole units as well: with cols = 12, elements 12 to 15 of each row are overwritten, so
// they must exist and hold nothing still needed. The source must have the layout Merge produces.
void w7_mks_crFft_BlkSplit_32f(mk32f* dstRe, mk32f* dstIm, mk32f const* src, int stride, int rows, int cols) {
  fft::split::Split(dstRe, dstIm, src, stride, rows, cols);
}

// Reports the sizes of the memory that Init then takes from its caller, so it comes first, with
// the same order, flag and hint.
int w7_mksFFTGetSize_R_32f(int order, int flag, int hint, int* specSize, int* initBufSize, int* workBufSize) {
  return fft::entry::GetSize<Form>(order, flag, hint, specSize, initBufSize, workBufSize);
}
int w7_mksFFTInit_R_32f(FFTSpec_R_32f** specOut, int order, int flag, int hint, mk8u* specMem, mk8u* initBuf) {
  return fft::entry::Init<Form>(specOut, order, flag, hint, specMem, initBuf);
}
// Unlike Init, this takes no memory from the caller.
int w7_mksFFTInitAlloc_R_32f(FFTSpec_R_32f** specOut, int order, int flag, int hint) {
  return fft::entry::InitAlloc<Form>(specOut, order, flag, hint);
}
int w7_mksFFTFree_R_32f(FFTSpec_R_32f* spec) { return fft::entry::Free<Form>(spec); }
int w7_mksFFTGetBufSize_R_32f(FFTSpec_R_32f const* spec, int* size) { return fft::entry::GetBufSize<Form>(spec, size); }
int w7_mksFFTFwd_RToPerm_32f(mk32f const* src, mk32f* dst, FFTSpec_R_32f const* spec, mk8u* buffer) {
  return fft::entry::Fwd<Form>(src, dst, spec, buffer);
}
// Passes one pointer as both source and destination, so the out-of-place routine must keep
// accepting equal pointers. The small real kernels do, as they read what they need before the
// first store.
int w7_mksFFTFwd_RToPerm_32f_I(mk32f* srcDst, FFTSpec_R_32f const* spec, mk8u* buffer) {
  return w7_mksFFTFwd_RToPerm_32f(srcDst, srcDst, spec, buffer);
}
int w7_mksFFTInv_PermToR_32f(mk32f const* src, mk32f* dst, FFTSpec_R_32f const* spec, mk8u* buffer) {
  return fft::entry::Inv<Form>(src, dst, spec, buffer);
}
// The status of the out-of-place call is returned unchanged, so both variants report errors alike.
int w7_mksFFTInv_PermToR_32f_I(mk32f* srcDst, FFTSpec_R_32f const* spec, mk8u* buffer) {
  return w7_mksFFTInv_PermToR_32f(srcDst, srcDst, spec, buffer);
}
