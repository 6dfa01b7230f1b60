// SSSE3 forms (`v8_`) of the real FFT: odd orders end with a radix-2 pass over the table's radix-2
// record, the early passes run in 2048-element blocks, and the recombination tables keep each
// entry's two values together.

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

#pragma GCC target("ssse3")

#include "kernels/simd/Ssse3.h"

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

// Binds the shared FFT templates to SSSE3 vector operations and gives each instantiation a plain
// function name. V8Shape holds the constants that fix table layout and pass order; the table
// builders and the passes that read those tables are instantiated with it, so both sides agree.
// V8Form inherits the shape and adds kernel tables, allocators and pointers to the named
// functions, and the entry points pass it to the fft::entry templates. Tables are built in
// sequence, the twiddle base first, because the later twiddle builders read from it. Large
// transforms close a loop: V8Form points to functions that are themselves instantiated with
// V8Form.
struct V8Small : mksimd::Ssse3 {
  static void CFwd16(mk32fc const* s, mk32fc* d) { v8_mks_cFFTfwd_16_32fc(s, d); }
  static void CInv16(mk32fc const* s, mk32fc* d) { v8_mks_cFFTinv_16_32fc(s, d); }
};

}  // namespace

// A one-point transform is the identity, so direction plays no part and the scaled variant comes
// down to one product: an input of 3 with f = 0.5 gives 1.5.
void v8_mks_rFFT_1_32f(mk32f const* s, mk32f* d) { fft::real::One(s, d, Unscaled{}); }
void v8_mks_rFFT_1_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::One(s, d, Scaled{f}); }
void v8_mks_rFFT_2_32f(mk32f const* s, mk32f* d) { fft::real::Two(s, d, Unscaled{}); }
void v8_mks_rFFT_2_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Two(s, d, Scaled{f}); }
// The real kernels have separate Fwd and Inv templates instead of a direction flag, because the
// two are not mirror images: forward goes from real samples to a packed spectrum, inverse from the
// packed spectrum back to samples.
void v8_mks_rFFTfwd_4_32f(mk32f const* s, mk32f* d) { fft::real::Fwd4(s, d, Unscaled{}); }
void v8_mks_rFFTfwd_4_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Fwd4(s, d, Scaled{f}); }
void v8_mks_rFFTinv_4_32f(mk32f const* s, mk32f* d) { fft::real::Inv4(s, d, Unscaled{}); }
void v8_mks_rFFTinv_4_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Inv4(s, d, Scaled{f}); }
void v8_mks_rFFTfwd_8_32f(mk32f const* s, mk32f* d) { fft::real::Fwd8(s, d, Unscaled{}); }
void v8_mks_rFFTfwd_8_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Fwd8(s, d, Scaled{f}); }
void v8_mks_rFFTinv_8_32f(mk32f const* s, mk32f* d) { fft::real::Inv8(s, d, Unscaled{}); }
void v8_mks_rFFTinv_8_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Inv8(s, d, Scaled{f}); }
void v8_mks_rFFTfwd_16_32f(mk32f const* s, mk32f* d) { fft::real::Fwd16(s, d, Unscaled{}); }
void v8_mks_rFFTfwd_16_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Fwd16(s, d, Scaled{f}); }
void v8_mks_rFFTinv_16_32f(mk32f const* s, mk32f* d) { fft::real::Inv16(s, d, Unscaled{}); }
void v8_mks_rFFTinv_16_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Inv16(s, d, Scaled{f}); }
// V8Small inherits mksimd::Ssse3, so this one argument brings both the vector operations and the
// 16-point complex kernels into the 32-point transform.
void v8_mks_rFFTfwd_32_32f(mk32f const* s, mk32f* d) { fft::real::Fwd32<V8Small>(s, d, Unscaled{}); }
void v8_mks_rFFTfwd_32_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Fwd32<V8Small>(s, d, Scaled{f}); }
void v8_mks_rFFTinv_32_32f(mk32f const* s, mk32f* d) { fft::real::Inv32<V8Small>(s, d, Unscaled{}); }
void v8_mks_rFFTinv_32_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Inv32<V8Small>(s, d, Scaled{f}); }
void v8_mks_cFFT_1_32fc(mk32fc const* s, mk32fc* d) { fft::cplx::C1(s, d); }
void v8_mks_cFFT_1_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { fft::cplx::C1Scaled(s, d, f); }
void v8_mks_cFFT_2_32fc(mk32fc const* s, mk32fc* d) { fft::cplx::C2(s, d); }
void v8_mks_cFFT_2_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { fft::cplx::C2Scaled(s, d, f); }
// The template bool is the direction. Forward and inverse differ in the sign of the twiddle
// exponent, which first matters at 4 points, where i and -i appear.
void v8_mks_cFFTfwd_4_32fc(mk32fc const* s, mk32fc* d) { fft::cplx::C4<false>(s, d); }
void v8_mks_cFFTfwd_4_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { fft::cplx::C4Scaled<false>(s, d, f); }
void v8_mks_cFFTinv_4_32fc(mk32fc const* s, mk32fc* d) { fft::cplx::C4<true>(s, d); }
void v8_mks_cFFTinv_4_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { fft::cplx::C4Scaled<true>(s, d, f); }
void v8_mks_cFFTfwd_8_32fc(mk32fc const* s, mk32fc* d) { fft::cplx::C8<false>(s, d); }
void v8_mks_cFFTfwd_8_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { fft::cplx::C8Scaled<false>(s, d, f); }
void v8_mks_cFFTinv_8_32fc(mk32fc const* s, mk32fc* d) { fft::cplx::C8<true>(s, d); }
void v8_mks_cFFTinv_8_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { fft::cplx::C8Scaled<true>(s, d, f); }
void v8_mks_cFFTfwd_16_32fc(mk32fc const* s, mk32fc* d) { fft::cplx::C16<false, false>(s, d, 1.0f); }
// Here f is a run-time value, but whether it is applied is fixed by the second template bool, so
// the unscaled instantiation can leave out the multiplication.
void v8_mks_cFFTfwd_16_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { fft::cplx::C16<false, true>(s, d, f); }
void v8_mks_cFFTinv_16_32fc(mk32fc const* s, mk32fc* d) { fft::cplx::C16<true, false>(s, d, 1.0f); }
void v8_mks_cFFTinv_16_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { fft::cplx::C16<true, true>(s, d, f); }
void v8_mks_cFFTfwd_32_32fc(mk32fc const* s, mk32fc* d) { fft::cplx::C32<false, false>(s, d, 1.0f); }
void v8_mks_cFFTfwd_32_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { fft::cplx::C32<false, true>(s, d, f); }
void v8_mks_cFFTinv_32_32fc(mk32fc const* s, mk32fc* d) { fft::cplx::C32<true, false>(s, d, 1.0f); }
void v8_mks_cFFTinv_32_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { fft::cplx::C32<true, true>(s, d, f); }

// Entry k transforms 2^k points, so a 16-point call uses entry 4. Unscaled and scaled tables
// follow the same sequence, so one index fits both; a kernel inserted or moved in one has to move
// in the other as well.
const MksRealSmallFn v8_tbl_rFFTfwd_small[6] = {v8_mks_rFFT_1_32f,    v8_mks_rFFT_2_32f,     v8_mks_rFFTfwd_4_32f,
                                                v8_mks_rFFTfwd_8_32f, v8_mks_rFFTfwd_16_32f, v8_mks_rFFTfwd_32_32f};
const MksRealSmallScaleFn v8_tbl_rFFTfwd_small_scale[6] = {v8_mks_rFFT_1_scale_32f,     v8_mks_rFFT_2_scale_32f,
                                                           v8_mks_rFFTfwd_4_scale_32f,  v8_mks_rFFTfwd_8_scale_32f,
                                                           v8_mks_rFFTfwd_16_scale_32f, v8_mks_rFFTfwd_32_scale_32f};
// The first two entries repeat those of the forward table, since 1 and 2 points have no direction.
const MksRealSmallFn v8_tbl_rFFTinv_small[6] = {v8_mks_rFFT_1_32f,    v8_mks_rFFT_2_32f,     v8_mks_rFFTinv_4_32f,
                                                v8_mks_rFFTinv_8_32f, v8_mks_rFFTinv_16_32f, v8_mks_rFFTinv_32_32f};
const MksRealSmallScaleFn v8_tbl_rFFTinv_small_scale[6] = {v8_mks_rFFT_1_scale_32f,     v8_mks_rFFT_2_scale_32f,
                                                           v8_mks_rFFTinv_4_scale_32f,  v8_mks_rFFTinv_8_scale_32f,
                                                           v8_mks_rFFTinv_16_scale_32f, v8_mks_rFFTinv_32_scale_32f};
// Sizes count complex elements. A real transform of order k folds into a complex one of order k -
// 1, so a real length of 32 corresponds to entry 4 here, 16 complex values.
const MksCplxSmallFn v8_tbl_cFFTfwd_small[6] = {v8_mks_cFFT_1_32fc,    v8_mks_cFFT_2_32fc,     v8_mks_cFFTfwd_4_32fc,
                                                v8_mks_cFFTfwd_8_32fc, v8_mks_cFFTfwd_16_32fc, v8_mks_cFFTfwd_32_32fc};
const MksCplxSmallScaleFn v8_tbl_cFFTfwd_small_scale[6] = {v8_mks_cFFT_1_scale_32fc,     v8_mks_cFFT_2_scale_32fc,
                                                           v8_mks_cFFTfwd_4_scale_32fc,  v8_mks_cFFTfwd_8_scale_32fc,
                                                           v8_mks_cFFTfwd_16_scale_32fc, v8_mks_cFFTfwd_32_scale_32fc};
const MksCplxSmallFn v8_tbl_cFFTinv_small[6] = {v8_mks_cFFT_1_32fc,    v8_mks_cFFT_2_32fc,     v8_mks_cFFTinv_4_32fc,
                                                v8_mks_cFFTinv_8_32fc, v8_mks_cFFTinv_16_32fc, v8_mks_cFFTinv_32_32fc};
const MksCplxSmallScaleFn v8_tbl_cFFTinv_small_scale[6] = {v8_mks_cFFT_1_scale_32fc,     v8_mks_cFFT_2_scale_32fc,
                                                           v8_mks_cFFTinv_4_scale_32fc,  v8_mks_cFFTinv_8_scale_32fc,
                                                           v8_mks_cFFTinv_16_scale_32fc, v8_mks_cFFTinv_32_scale_32fc};

// Row order and strip buffer order of the blocked plan, entry j for complex order j + 9.
int const v8_tbl_blk_order[24] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 6, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0};
// Where a row order is set, the buffer order is the row order plus 6: 4 gives 10, 6 gives 12, 8
// gives 14. A strip buffer is thus 2^6 = 64 times as long as a row. Zeros stand at the same
// indexes in both tables, so change the two together. The first entry in use is 9, complex order
// 18 by the rule above, and the last is 21, order 30.
int const v8_tbl_buf_order[24] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 12, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 0, 0};

namespace {

// How this form shapes its tables and passes.
struct V8Shape : mksimd::Ssse3 {
  // Radix-4 passes use up two orders each, so an odd order leaves one radix-2 pass over. False
  // puts it at the end: order 5 runs as 4 * 4 * 2 = 32. The twiddle table has to place its radix-2
  // record to match, which it does as long as builder and passes share this shape.
  static constexpr bool kOddRadix2First = false;
  // Elements per block in the early passes, so a transform of 8192 elements goes through them as
  // four blocks.
  static constexpr long kBlock = 2048;
  static constexpr long kBlockedSpan = 256;
  static constexpr bool kDirectInverse16 = false;
  static constexpr bool kQuadRec = false;
  static constexpr int kLevelMinC = 18;  // rows of this order and up are levels themselves
  // The lookups go through the shape, so the templates need not know the v8_ table names.
  static constexpr int const* kBlkOrder = v8_tbl_blk_order;
  static constexpr int const* kBufOrder = v8_tbl_buf_order;
};

}  // namespace

// Tables from InitNorm belong to the Norm permutations and those from InitPairs to the Pairs ones.
// All are plain int arrays, so the compiler won't catch a mix-up.
int* v8_mks_initTabBitRevNorm(int m, int* t) { return fft::bitrev::InitNorm(m, t); }
int* v8_mks_initTabBitRev(int m, int* t) { return fft::bitrev::InitPairs(m, t); }
int* v8_mks_initTabBitRevLarge(int m, int b, int* t) { return fft::bitrev::InitLarge(m, b, t); }
// The template number is the element size in bytes: 4 for mk32f, 8 for mk32fc and mk64f, 16 for
// mk64fc. A permutation only moves elements whole, so their type doesn't matter beyond that. It
// must match the pointer's type, or values would be torn apart.
void v8_mks_BitRev1_S(mk32f* data, int n, int const* t) { fft::bitrev::NormInPlace<4>(data, n, t); }
void v8_mks_BitRev2_S(mk32f const* src, mk32f* dst, int n, int const* t) {
  fft::bitrev::NormOutOfPlace<4>(src, dst, n, t, 65536);
}
// Bit reversal is its own inverse, which is why it can be done in place by swaps: among 8
// elements, index 3 (011) trades with 6 (110), while 2 (010) stays. Running it twice restores the
// original order.
void v8_mks_BitRev1_C(mk32fc* data, int n, int const* t) { fft::bitrev::NormInPlace<8>(data, n, t); }
void v8_mks_BitRev2_C(mk32fc const* src, mk32fc* dst, int n, int const* t) {
  fft::bitrev::NormOutOfPlace<8>(src, dst, n, t, 32768);
}
void v8_mks_BitRev1_D(mk64f* data, int n, int const* t) { fft::bitrev::NormInPlace<8>(data, n, t); }
void v8_mks_BitRev2_D(mk64f const* src, mk64f* dst, int n, int const* t) {
  fft::bitrev::NormOutOfPlace<8>(src, dst, n, t, 32768);
}
void v8_mks_BitRev1_Z(mk64fc* data, int n, int const* t) { fft::bitrev::NormInPlace<16>(data, n, t); }
void v8_mks_BitRev2_Z(mk64fc const* src, mk64fc* dst, int n, int const* t) {
  fft::bitrev::NormOutOfPlace<16>(src, dst, n, t, 32768);
}
// Needs a table from v8_mks_initTabBitRev, not the one from v8_mks_initTabBitRevNorm that the
// functions above take.
void v8_mks_BitRev1_4(mk32f* data, int n, int const* t) { fft::bitrev::PairsInPlace<4>(data, n, t); }
void v8_mks_BitRev2_4(mk32f const* src, mk32f* dst, int n, int const* t) {
  fft::bitrev::PairsOutOfPlace<4>(src, dst, n, t);
}
void v8_mks_BitRev1_8(mk64f* data, int n, int const* t) { fft::bitrev::PairsInPlace<8>(data, n, t); }
void v8_mks_BitRev2_8(mk64f const* src, mk64f* dst, int n, int const* t) {
  fft::bitrev::PairsOutOfPlace<8>(src, dst, n, t);
}
void v8_mks_sBitRev1_Blk(mk32f* data, int n, int const* t) { v8_mks_BitRev1_4(data, n, t); }
// Complex floats move as 8-byte units, the same size as the doubles below, so real and imaginary
// part stay together.
void v8_mks_cBitRev1_Blk(mk32fc* data, int n, int const* t) { fft::bitrev::PairsInPlace<8>(data, n, t); }
void v8_mks_dBitRev1_Blk(mk64f* data, int n, int const* t) { fft::bitrev::PairsInPlace<8>(data, n, t); }
void v8_mks_zBitRev1_Blk(mk64fc* data, int n, int const* t) { fft::bitrev::PairsInPlace<16>(data, n, t); }

// Build this table first: the L1, recombination and large builders take it as their const base,
// together with the order it was built for.
float* v8_mks_initTabTwdBase_32f(int a, float* t) { return fft::twiddle::InitBase(a, t); }
// There is no direction parameter. The inverse twiddles are the conjugates of the forward ones, so
// one table serves both v8_mks_cRadix4Fwd_32fc and v8_mks_cRadix4Inv_32fc, and the pass accounts
// for the sign.
float* v8_mks_initTabTwd_L1_32f(int d, float const* base, int baseOrder, float* t) {
  return fft::twiddle::InitRadix4Table<V8Shape>(d, base, baseOrder, t);
}
// Must use the same shape as v8_mks_cRealRecombine_32f, which reads this table. The Ccs builder
// and its recombination form a second such pair.
float* v8_mks_initTabTwdRealRec_32f(int order, float const* base, int baseOrder, float* t) {
  return fft::recombine::InitRealRec<V8Shape>(order, base, baseOrder, t);
}
float* v8_mks_initTabTwdCcsRec_32f(int order, float const* base, int baseOrder, float* t) {
  return fft::recombine::InitCcsRec<V8Shape>(order, base, baseOrder, t);
}
// Separates the spectrum of a real signal from the half-length complex transform, in place. Each
// result needs a bin and its mirror, so with 4 complex bins, 1 and 3 have to be read together
// before either is overwritten. The unnamed int is ignored.
void v8_mks_cRealRecombine_32f(mk32f* data, int M, int, float const* table) {
  fft::recombine::RealRecombine<V8Shape>(data, M, table);
}
// Reads src and writes dst, unlike the real recombination, which has a single array. The unnamed
// int has no effect here either.
void v8_mks_cCcsRecombine_32f(mk32f const* src, mk32f* dst, int M, int, float const* table) {
  fft::recombine::CcsRecombine<V8Shape>(src, dst, M, table);
}
// No bit-reversal table comes in, so index reordering is not part of this call; the Norm variants
// below take one. Direction and shape are fixed at compile time, while interleaveOut is chosen for
// each call.
void v8_mks_cRadix4Fwd_32fc(mk32f* data, int n, float const* twd, mk32f* work, int interleaveOut) {
  fft::radix4::Radix4<V8Shape, false>(data, n, twd, work, interleaveOut);
}
void v8_mks_cRadix4Inv_32fc(mk32f* data, int n, float const* twd, mk32f* work, int interleaveOut) {
  fft::radix4::Radix4<V8Shape, true>(data, n, twd, work, interleaveOut);
}
// Takes separate source and destination plus a table from v8_mks_initTabBitRevNorm, so the
// reordering is covered by this one call.
void v8_mks_cRadix4FwdNorm_32fc(mk32f const* src, mk32f* dst, int n, float const* twd, int const* bitRev, mk32f* work) {
  fft::radix4::Radix4Norm<V8Shape, false>(src, dst, n, twd, bitRev, work);
}
void v8_mks_cRadix4InvNorm_32fc(mk32f const* src, mk32f* dst, int n, float const* twd, int const* bitRev, mk32f* work) {
  fft::radix4::Radix4Norm<V8Shape, true>(src, dst, n, twd, bitRev, work);
}

// Gets the writable spec besides the base table. The large transforms later receive only that spec
// and no table pointers, so all they look up must be reachable from it once this has run.
float* v8_mks_initTabTwd_Large_32f(FFTSpec_R_32f* spec, int d, float const* base, int baseOrder, int* t) {
  return fft::plan::InitLarge<V8Shape>(spec, d, base, baseOrder, t);
}
// Uses the same shape as v8_mks_initTabTwd_Large_32f, so a changed constant moves the sizes and
// the layout together. The three outputs are written unconditionally and must be valid pointers.
// Each byte count is cast to int, so an order is usable only while its sizes stay below 2^31.
void v8_mks_getSizesTwd_Large_32f(int d, int* specBytes, int* initBytes, int* workBytes) {
  const fft::plan::Sizes s = fft::plan::LargeSizes<V8Shape>(d);
  *specBytes = static_cast<int>(s.spec);
  *initBytes = static_cast<int>(s.init);
  *workBytes = static_cast<int>(s.work);
}

namespace {

// Because it inherits V8Shape, this type can be passed wherever a template expects a shape, as the
// large transforms do.
struct V8Form : V8Shape {
  static constexpr int kStageOrder = 23;  // out of place, copy first from this complex order
  static constexpr long kStageChunk = 67108864L;
  static constexpr bool kPlainCopyFirst = false;
  // Counts bytes in an int, so one call can't exceed 2^31 - 1. At complex order 23 the data is
  // already 2^23 * 8 = 67108864 bytes, so longer data has to be copied in pieces.
  static int Copy(mk8u const* s, mk8u* d, int n) { return v8_mksCopy_8u(s, d, n); }
  // Comes from the Pairs family, whereas BitRev1 and BitRev2 further down are Norm permutations.
  // The two need different tables.
  static constexpr auto BitRev1Blk = v8_mks_cBitRev1_Blk;
  // Only the address is taken here, so a declaration is enough. That lets the definition below use
  // this struct as its own template argument.
  static constexpr auto LargeFwd = v8_mks_cFftFwd_Large_32fc;
  static constexpr auto LargeInv = v8_mks_cFftInv_Large_32fc;
  // Lines up with the order tables: a real transform of order 19 folds into a complex one of order
  // 18, entry 9 of v8_tbl_blk_order and the first that isn't zero.
  static constexpr int kBlockedOrder = 19;
  static constexpr int kBitRevThenRadix4Order = 0;  // 0: none
  // Pairs with Free below; memory must return to the allocator it came from.
  static mk8u* Malloc(int n) { return v8_mksMalloc_8u(n); }
  static void Free(void* p) { v8_mksFree(p); }
  static int Zero(mk8u* p, int n) { return v8_mksZero_8u(p, n); }
  static int MulC(mk32f v, mk32f* p, int n) { return v8_mksMulC_32f_I(v, p, n); }
  // The templates see only a pointer, so the limit of orders 0 to 5 is theirs to keep.
  static constexpr MksRealSmallFn const* rFwd = v8_tbl_rFFTfwd_small;
  static constexpr MksRealSmallScaleFn const* rFwdScale = v8_tbl_rFFTfwd_small_scale;
  static constexpr MksRealSmallFn const* rInv = v8_tbl_rFFTinv_small;
  static constexpr MksRealSmallScaleFn const* rInvScale = v8_tbl_rFFTinv_small_scale;
  static constexpr MksCplxSmallFn const* cFwd = v8_tbl_cFFTfwd_small;
  static constexpr MksCplxSmallScaleFn const* cFwdScale = v8_tbl_cFFTfwd_small_scale;
  static constexpr MksCplxSmallFn const* cInv = v8_tbl_cFFTinv_small;
  static constexpr MksCplxSmallScaleFn const* cInvScale = v8_tbl_cFFTinv_small_scale;
  // Has to stay matched with BitRev1 and BitRev2, which expect the Norm table layout.
  static constexpr auto InitBitRevNorm = v8_mks_initTabBitRevNorm;
  static constexpr auto InitTwdBase = v8_mks_initTabTwdBase_32f;
  static constexpr auto InitTwdL1 = v8_mks_initTabTwd_L1_32f;
  static constexpr auto InitRealRec = v8_mks_initTabTwdRealRec_32f;
  static constexpr auto InitCcsRec = v8_mks_initTabTwdCcsRec_32f;
  static constexpr auto RealRecombine = v8_mks_cRealRecombine_32f;
  static constexpr auto CcsRecombine = v8_mks_cCcsRecombine_32f;
  static constexpr auto Radix4FwdNorm = v8_mks_cRadix4FwdNorm_32fc;
  static constexpr auto Radix4InvNorm = v8_mks_cRadix4InvNorm_32fc;
  static constexpr auto Radix4Fwd = v8_mks_cRadix4Fwd_32fc;
  static constexpr auto Radix4Inv = v8_mks_cRadix4Inv_32fc;
  static constexpr auto BitRev1 = v8_mks_BitRev1_C;
  static constexpr auto BitRev2 = v8_mks_BitRev2_C;
  static constexpr auto InitTwdLarge = v8_mks_initTabTwd_Large_32f;
  static constexpr auto GetSizesLarge = v8_mks_getSizesTwd_Large_32f;
  static constexpr int kTwoLevelSizeOrder = 19;
};

}  // namespace

using Form = V8Form;

// Takes no twiddle or bit-reversal pointers, unlike the radix-4 functions; the spec stands in for
// them and must have been through v8_mks_initTabTwd_Large_32f.
void v8_mks_cFftFwd_Large_32fc(FFTSpec_R_32f const* spec, mk32f const* src, mk32f* dst, int m, mk32f* work) {
  fft::large::Large<Form, false>(spec, src, dst, m, work);
}
void v8_mks_cFftInv_Large_32fc(FFTSpec_R_32f const* spec, mk32f const* src, mk32f* dst, int m, mk32f* work) {
  fft::large::Large<Form, true>(spec, src, dst, m, work);
}
void v8_mks_cFft_BlkMerge_32fc(mk32f const* src, mk32f* dst, int stride, int rows, int cols) {
  fft::large::BlkMerge(src, dst, stride, rows, cols);
}
// Mind the argument order: the destination comes first here, but the source comes first in
// v8_mks_cFft_BlkMerge_32fc. Two writable pointers passed the wrong way round would still compile.
void v8_mks_cFft_BlkSplit_32fc(mk32f* dst, mk32f const* src, int stride, int rows, int cols, int convert) {
  fft::large::BlkSplit(dst, src, stride, rows, cols, convert);
}
// The unnamed second pointer is ignored: this step works in data alone, so no scratch needs to be
// supplied for it.
void v8_mks_cFftFwd_Fact4_32fc(mk32f* data, mk32f*, int M, int H, float const* twd) {
  fft::large::Fact4<false>(data, M, H, twd);
}
void v8_mks_cFftInv_Fact4_32fc(mk32f* data, mk32f*, int M, int H, float const* twd) {
  fft::large::Fact4<true>(data, M, H, twd);
}

// Real and imaginary parts live in separate arrays on both sides. Element k is (srcRe[k],
// srcIm[k]), so the four arrays advance together.
void v8_mks_crRadix4FwdNorm_32f(mk32f const* srcRe, mk32f const* srcIm, mk32f* dstRe, mk32f* dstIm, int n,
                                float const* twd, int const* bitRev, mk32f* work) {
  fft::split::Radix4Norm<V8Shape, false>(srcRe, srcIm, dstRe, dstIm, n, twd, bitRev, work);
}
void v8_mks_crRadix4InvNorm_32f(mk32f const* srcRe, mk32f const* srcIm, mk32f* dstRe, mk32f* dstIm, int n,
                                float const* twd, int const* bitRev, mk32f* work) {
  fft::split::Radix4Norm<V8Shape, true>(srcRe, srcIm, dstRe, dstIm, n, twd, bitRev, work);
}
// Works in place on both arrays and has no interleaveOut parameter, since the parts stay separate.
void v8_mks_crRadix4Fwd_32f(mk32f* dataRe, mk32f* dataIm, int n, float const* twd, mk32f* work) {
  fft::split::Radix4<V8Shape, false>(dataRe, dataIm, n, twd, work);
}
void v8_mks_crRadix4Inv_32f(mk32f* dataRe, mk32f* dataIm, int n, float const* twd, mk32f* work) {
  fft::split::Radix4<V8Shape, true>(dataRe, dataIm, n, twd, work);
}
// Goes from two split arrays to the single dst; v8_mks_crFft_BlkSplit_32f goes the other way,
// again with its destinations first.
void v8_mks_crFft_BlkMerge_32f(mk32f const* srcRe, mk32f const* srcIm, mk32f* dst, int stride, int rows, int cols) {
  fft::split::Merge(srcRe, srcIm, dst, stride, rows, cols);
}
void v8_mks_crFft_BlkSplit_32f(mk32f* dstRe, mk32f* dstIm, mk32f const* src, int stride, int rows, int cols) {
  fft::split::Split(dstRe, dstIm, src, stride, rows, cols);
}
void v8_mks_cFftFwd_CoreMT_32fc(mk32f const* src, mk32f* dst, int n, float const* twd, int const* bitRev, mk32f* work) {
  fft::split::CoreC<V8Shape, false>(src, dst, n, twd, bitRev, work);
}
void v8_mks_cFftInv_CoreMT_32fc(mk32f const* src, mk32f* dst, int n, float const* twd, int const* bitRev, mk32f* work) {
  fft::split::CoreC<V8Shape, true>(src, dst, n, twd, bitRev, work);
}
// Split input, one output array and no scratch parameter, unlike v8_mks_cFftFwd_CoreMT_32fc, which
// takes src as one array and a work buffer.
void v8_mks_crFftFwd_CoreMT_32f(mk32f const* srcRe, mk32f const* srcIm, mk32f* dst, int n, float const* twd,
                                int const* bitRev) {
  fft::split::CoreCr<V8Shape, false>(srcRe, srcIm, dst, n, twd, bitRev);
}
void v8_mks_crFftInv_CoreMT_32f(mk32f const* srcRe, mk32f const* srcIm, mk32f* dst, int n, float const* twd,
                                int const* bitRev) {
  fft::split::CoreCr<V8Shape, true>(srcRe, srcIm, dst, n, twd, bitRev);
}
// The pass itself doesn't know the output layout. It stores through a small adapter, here one that
// writes real and imaginary part side by side into dst.
void v8_mks_cFftFwd_Fact4_Last_32fc(mk32f const* src, mk32f* dst, int span, int count, float const* twd) {
  fft::split::Fact4Last<false>(src, fft::radix4::InterleavedOut{dst}, span, count, twd);
}
void v8_mks_cFftInv_Fact4_Last_32fc(mk32f const* src, mk32f* dst, int span, int count, float const* twd) {
  fft::split::Fact4Last<true>(src, fft::radix4::InterleavedOut{dst}, span, count, twd);
}
// Same pass and same single-array source, but SplitOut sends the real parts to dstRe and the
// imaginary parts to dstIm. Only the adapter differs, so the arithmetic is kept in one place.
void v8_mks_crFftFwd_Fact4_Last_32f(mk32f const* src, mk32f* dstRe, mk32f* dstIm, int span, int count,
                                    float const* twd) {
  fft::split::Fact4Last<false>(src, fft::split::SplitOut{dstRe, dstIm}, span, count, twd);
}
void v8_mks_crFftInv_Fact4_Last_32f(mk32f const* src, mk32f* dstRe, mk32f* dstIm, int span, int count,
                                    float const* twd) {
  fft::split::Fact4Last<true>(src, fft::split::SplitOut{dstRe, dstIm}, span, count, twd);
}

int v8_mksFFTGetSize_R_32f(int order, int flag, int hint, int* specSize, int* initBufSize, int* workBufSize) {
  return fft::entry::GetSize<Form>(order, flag, hint, specSize, initBufSize, workBufSize);
}
// Builds the spec in memory the caller provides, so specMem and initBuf must have at least the
// sizes reported by v8_mksFFTGetSize_R_32f for the same order, flag and hint.
int v8_mksFFTInit_R_32f(FFTSpec_R_32f** specOut, int order, int flag, int hint, mk8u* specMem, mk8u* initBuf) {
  return fft::entry::Init<Form>(specOut, order, flag, hint, specMem, initBuf);
}
// The variant for callers that bring no memory; release the result with v8_mksFFTFree_R_32f, so
// that it goes back through the same form's allocator.
int v8_mksFFTInitAlloc_R_32f(FFTSpec_R_32f** specOut, int order, int flag, int hint) {
  return fft::entry::InitAlloc<Form>(specOut, order, flag, hint);
}
int v8_mksFFTFree_R_32f(FFTSpec_R_32f* spec) { return fft::entry::Free<Form>(spec); }
// Needs only a finished spec, so the work buffer can be sized without knowing the order or flag it
// was built with.
int v8_mksFFTGetBufSize_R_32f(FFTSpec_R_32f const* spec, int* size) { return fft::entry::GetBufSize<Form>(spec, size); }
// The spec is const and scratch space comes in through buffer, so one spec can be used again for
// further transforms.
int v8_mksFFTFwd_RToPerm_32f(mk32f const* src, mk32f* dst, FFTSpec_R_32f const* spec, mk8u* buffer) {
  return fft::entry::Fwd<Form>(src, dst, spec, buffer);
}
// Passes one pointer as both source and destination, so the forward template has to accept equal
// pointers. Keep that in mind when changing how it reads and writes.
int v8_mksFFTFwd_RToPerm_32f_I(mk32f* srcDst, FFTSpec_R_32f const* spec, mk8u* buffer) {
  return v8_mksFFTFwd_RToPerm_32f(srcDst, srcDst, spec, buffer);
}
// Expects the packed layout that the forward call produces, and the spec has to come from this
// form's own init functions, whose tables are shaped for these passes.
int v8_mksFFTInv_PermToR_32f(mk32f const* src, mk32f* dst, FFTSpec_R_32f const* spec, mk8u* buffer) {
  return fft::entry::Inv<Form>(src, dst, spec, buffer);
}
int v8_mksFFTInv_PermToR_32f_I(mk32f* srcDst, FFTSpec_R_32f const* spec, mk8u* buffer) {
  return v8_mksFFTInv_PermToR_32f(srcDst, srcDst, spec, buffer);
}
