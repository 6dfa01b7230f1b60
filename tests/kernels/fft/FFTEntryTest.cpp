// Real FFT entry points: statuses in their order, sizes, the specification record and its life,
// the flags' scaling, small transforms through the entries, allocation failures and dispatch.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../KernelTestUtil.h"
#include "FFTTestUtil.h"
#include "kernels/fft/mksFFT.h"

namespace fftentrytest {
namespace {

using ffttest::Form;
using mktest::bitsOf;

class FFTEntry : public ::testing::TestWithParam<int> {
protected:
  // Skipping here keeps the test body from running, so a form's instructions are not executed on a
  // processor without them.
  void SetUp() override {
    if (!mktest::cpuHas(GetParam()))
      GTEST_SKIP() << "processor lacks the " << ffttest::formName(GetParam()) << " instructions";
  }
  Form f() const { return ffttest::formOf(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Forms, FFTEntry, ::testing::Values(1, 2, 3),
                         [](auto const& info) { return std::string(ffttest::formName(info.param)); });

TEST_P(FFTEntry, ReportsTheFirstFailingArgument) {
  int s = 0, i = 0, w = 0;
  FFTSpec_R_32f* spec = nullptr;
  struct Row {
    int order, flag, getSize, initAlloc, init;
  };
  // A flag must be exactly one of 1, 2, 4 or 8, so the sums 3 and 5 fail. The last row has both
  // arguments wrong and shows the order of the checks: getSize and initAlloc report the flag
  // (-16), while init reports the order (-15).
  const Row rows[] = {
      {-1, 8, -15, -15, -15}, {30, 8, -15, -15, -15}, {31, 8, -15, -15, -15}, {3, 0, -16, -16, -16},
      {3, 3, -16, -16, -16},  {3, 5, -16, -16, -16},  {3, 16, -16, -16, -16}, {30, 3, -16, -16, -15},
  };
  alignas(32) mk8u mem[256];
  for (Row const& r : rows) {
    SCOPED_TRACE(testing::Message() << "order " << r.order << " flag " << r.flag);
    EXPECT_EQ(f().getSize(r.order, r.flag, 0, &s, &i, &w), r.getSize);
    EXPECT_EQ(f().initAlloc(&spec, r.order, r.flag, 0), r.initAlloc);
    EXPECT_EQ(f().init(&spec, r.order, r.flag, 0, mem, nullptr), r.init);
    EXPECT_EQ(spec, nullptr) << "no record handed out";
  }
  // Order 30 reports a null size pointer before its flag and its order.
  EXPECT_EQ(f().getSize(30, 3, 0, nullptr, &i, &w), -8);
  EXPECT_EQ(f().getSize(3, 8, 0, &s, nullptr, &w), -8);
  EXPECT_EQ(f().getSize(3, 8, 0, &s, &i, nullptr), -8);
  EXPECT_EQ(f().init(nullptr, 3, 8, 0, mem, nullptr), -8);
  EXPECT_EQ(f().init(&spec, 3, 8, 0, nullptr, nullptr), -8);
  EXPECT_EQ(f().initAlloc(nullptr, 3, 8, 0), -8);
  EXPECT_EQ(f().getBufSize(nullptr, nullptr), -8);
  EXPECT_EQ(f().free(nullptr), -8);
  EXPECT_EQ(f().fwd(nullptr, nullptr, nullptr, nullptr), -8);

  // A record whose id is 0 counts as dead. The data pointers are null as well, so -17 instead of
  // -8 shows that the id is checked before them.
  alignas(32) mk8u dead[128] = {};
  auto const* deadSpec = reinterpret_cast<FFTSpec_R_32f const*>(dead);
  EXPECT_EQ(f().fwd(nullptr, nullptr, deadSpec, nullptr), -17);
  EXPECT_EQ(f().inv(nullptr, nullptr, deadSpec, nullptr), -17);
  EXPECT_EQ(f().getBufSize(deadSpec, &s), -17);

  // Order 2 needs no work buffer, so the null buffer is acceptable and -8 can only come from the
  // null data or size pointer.
  ASSERT_EQ(f().initAlloc(&spec, 2, 8, 0), 0);
  float x[4] = {};
  EXPECT_EQ(f().fwd(nullptr, x, spec, nullptr), -8);
  EXPECT_EQ(f().fwd(x, nullptr, spec, nullptr), -8);
  EXPECT_EQ(f().inv(x, nullptr, spec, nullptr), -8);
  EXPECT_EQ(f().getBufSize(spec, nullptr), -8);
  EXPECT_EQ(f().free(spec), 0);
}

TEST_P(FFTEntry, SizesFollowTheOrder) {
  struct Row {
    int order, spec, init, work;
  };
  // Sizes are in bytes and must be the same for the four flags and for the three forms. Work is 4N
  // + 32 from order 7 on: order 11 has N = 2048, hence 8192 + 32 = 8224.
  const Row rows[] = {{0, 116, 0, 0}, {1, 116, 0, 0},    {4, 116, 0, 0},          {5, 256, 0, 0},
                      {6, 384, 0, 0}, {7, 1280, 0, 544}, {11, 17600, 2112, 8224}, {16, 557248, 65600, 262176}};
  for (Row const& r : rows) {
    for (int flag : {1, 2, 4, 8}) {
      // Starting from -1 proves that a size of 0 is really written and not just left over.
      int s = -1, i = -1, w = -1;
      ASSERT_EQ(f().getSize(r.order, flag, 0, &s, &i, &w), 0);
      EXPECT_EQ(s, r.spec) << "order " << r.order;
      EXPECT_EQ(i, r.init) << "order " << r.order;
      EXPECT_EQ(w, r.work) << "order " << r.order;
    }
  }
}

// The work buffer a built specification reports: none up to order 6, then the 4N bytes of the
// radix-4 orders and 32 bytes of alignment slack.
TEST_P(FFTEntry, WorkBufferSizeFollowsTheOrder) {
  // The 4N + 32 rule ends where the blocked transform takes over, at order 17 for form 1 and 19
  // for the others. Form 1 at order 17 needs only 32800 bytes, where the rule would give 524320.
  int const last = GetParam() == 1 ? 16 : 18;
  for (int order = 0; order <= last; ++order) {
    FFTSpec_R_32f* spec = nullptr;
    ASSERT_EQ(f().initAlloc(&spec, order, 8, 0), 0);
    int size = -1;
    EXPECT_EQ(f().getBufSize(spec, &size), 0);
    EXPECT_EQ(size, order <= 6 ? 0 : 4 * (1 << order) + 32) << "order " << order;
    // The size asked for before building must match the one the built record reports, since a
    // caller may allocate from either.
    int s = 0, i = 0, w = 0;
    ASSERT_EQ(f().getSize(order, 8, 0, &s, &i, &w), 0);
    EXPECT_EQ(w, size) << "order " << order;
    EXPECT_EQ(f().free(spec), 0);
  }
}

TEST_P(FFTEntry, RecordLivesAtTheFirst32ByteBoundaryOfTheCallersBlock) {
  // Large enough for the worst skew: 31 bytes plus the 116 that getSize asks for at these small
  // orders is 147.
  alignas(32) mk8u block[200];
  for (int skew : {0, 1, 13, 31}) {
    // The fill pattern makes a field that init fails to write show up as garbage instead of
    // passing as zero.
    std::memset(block, 0x5A, sizeof block);
    FFTSpec_R_32f* spec = nullptr;
    ASSERT_EQ(f().init(&spec, 3, 2, 77, block + skew, nullptr), 0);
    // An aligned block is used from its first byte; skews 1, 13 and 31 all round up to offset 32.
    EXPECT_EQ(reinterpret_cast<mk8u*>(spec), block + (skew ? 32 : 0));
    EXPECT_EQ(spec->id, 6);
    EXPECT_EQ(spec->order, 3);
    EXPECT_EQ(spec->hint, 77);
    EXPECT_EQ(spec->scaleFwd, 0);
    EXPECT_EQ(spec->scaleInv, 1);
    // Flag 2 scales the inverse only, by 1/N = 1/8 at order 3.
    EXPECT_EQ(spec->normFactor, 0.125f);
    EXPECT_EQ(spec->isAllocated, 0);
    EXPECT_EQ(spec->workBufSize, 0);
    // Order 3 needs no tables, so these fields must be zero; the OR is nonzero as soon as one of
    // them is not.
    EXPECT_EQ(spec->bitRevTab | spec->twdTab | spec->realRecTab | spec->ccsRecTab | spec->stepTwdTab[0], 0u);
    int size = -1;
    EXPECT_EQ(f().getBufSize(spec, &size), 0);
    EXPECT_EQ(size, 0);
    // Freeing a record in the caller's memory only marks it dead.
    EXPECT_EQ(f().free(spec), 0);
    // The record can still be read after free because its memory is the local block. With the id
    // at 0, a second free is refused with -17.
    EXPECT_EQ(spec->id, 0);
    EXPECT_EQ(f().free(spec), -17);
  }
}

TEST_P(FFTEntry, FlagsSetScalingAndNormFactor) {
  struct Row {
    int flag, order, scaleFwd, scaleInv;
    float norm;
  };
  // Flag 1 scales the forward transform by 1/N, flag 2 the inverse by 1/N, flag 4 both by
  // 1/sqrt(N), and flag 8 neither, with a factor of 0. At order 0, N is 1 and the factor is 1 for
  // flags 1 and 4.
  const Row rows[] = {
      {1, 3, 1, 0, 0.125f},
      {2, 4, 0, 1, 0.0625f},
      {8, 3, 0, 0, 0.0f},
      {4, 3, 1, 1, float(1.0 / std::sqrt(8.0))},
      {4, 1, 1, 1, float(1.0 / std::sqrt(2.0))},
      {4, 0, 1, 1, 1.0f},
      {1, 0, 1, 0, 1.0f},
  };
  for (Row const& r : rows) {
    FFTSpec_R_32f* spec = nullptr;
    ASSERT_EQ(f().initAlloc(&spec, r.order, r.flag, 1), 0);
    EXPECT_EQ(spec->isAllocated, 1);
    EXPECT_EQ(spec->scaleFwd, r.scaleFwd);
    EXPECT_EQ(spec->scaleInv, r.scaleInv);
    // Compared bit for bit: the factor must be the double quotient rounded once to float, not a
    // quotient computed in float.
    EXPECT_TRUE(mktest::sameBits(spec->normFactor, r.norm)) << "flag " << r.flag << " order " << r.order;
    EXPECT_EQ(f().free(spec), 0);
  }
}

TEST_P(FFTEntry, RejectedFlagLeavesADeadHeaderInTheCallersBlock) {
  alignas(32) mk8u block[200];
  std::memset(block, 0x5A, sizeof block);
  FFTSpec_R_32f* out = nullptr;
  ASSERT_EQ(f().init(&out, 3, 5, 0, block + 3, nullptr), -16);
  EXPECT_EQ(out, nullptr);
  // The block starts 3 bytes off, so the header sits at offset 32. Its id must have been
  // overwritten with 0, because the 0x5A fill would otherwise remain there; later calls on it then
  // stop with -17.
  auto* header = reinterpret_cast<FFTSpec_R_32f*>(block + 32);
  EXPECT_EQ(header->id, 0);
  float x[8] = {};
  EXPECT_EQ(f().fwd(x, x, header, nullptr), -17);
  EXPECT_EQ(f().invI(x, header, nullptr), -17);
  EXPECT_EQ(f().free(header), -17);
}

// Mended: a stop for a missing initialisation buffer used to leave a live-looking header
// without tables.
TEST_P(FFTEntry, MissingInitBufferLeavesADeadHeader) {
  // Order 11 is used because it needs an initialisation buffer (2112 bytes); orders whose init
  // size is 0 accept a null one, as order 3 does above.
  int s = 0, i = 0, w = 0;
  ASSERT_EQ(f().getSize(11, 8, 0, &s, &i, &w), 0);
  std::vector<mk8u> mem(s + 32);
  FFTSpec_R_32f* out = nullptr;
  EXPECT_EQ(f().init(&out, 11, 8, 0, mem.data(), nullptr), -8);
  EXPECT_EQ(out, nullptr);
  // No pointer is handed out on failure, so the test finds the header itself by rounding the
  // address up to a multiple of 32, as init does.
  auto* header =
      reinterpret_cast<FFTSpec_R_32f*>((reinterpret_cast<std::uintptr_t>(mem.data()) + 31) & ~std::uintptr_t(31));
  EXPECT_EQ(header->id, 0);
  // 2048 samples match order 11, so the data argument is valid and -17 can only come from the dead
  // header.
  std::vector<float> x(2048);
  EXPECT_EQ(f().fwdI(x.data(), header, nullptr), -17);
  EXPECT_EQ(f().free(header), -17);
}

TEST_P(FFTEntry, SmallOrdersTransformThroughTheEntries) {
  for (int order = 0; order <= 4; ++order) {
    int const n = 1 << order;
    for (int flag : {1, 2, 4, 8}) {
      SCOPED_TRACE(testing::Message() << "order " << order << " flag " << flag);
      FFTSpec_R_32f* spec = nullptr;
      ASSERT_EQ(f().initAlloc(&spec, order, flag, 0), 0);
      const std::vector<float> x = ffttest::randomFloats(n, order * 10 + flag);
      std::vector<float> X(n), y(n), inPlace(x);
      ASSERT_EQ(f().fwd(x.data(), X.data(), spec, nullptr), 0);
      ASSERT_EQ(f().fwdI(inPlace.data(), spec, nullptr), 0);
      // The in-place and out-of-place entries must agree in every bit, not merely within the error
      // bound.
      EXPECT_EQ(mktest::firstBitDifference(X.data(), inPlace.data(), n), -1);
      std::vector<double> want = ffttest::dftRealToPerm(x.data(), n);
      // normFactor cannot be applied unconditionally: under flag 2 it is 1/N although the forward
      // transform is unscaled, and under flag 8 it is 0.
      double const fwdScale = spec->scaleFwd ? spec->normFactor : 1.0;
      for (double& v : want) v *= fwdScale;
      EXPECT_LT(ffttest::relativeError(X.data(), want), 8 * 0x1p-24);

      ASSERT_EQ(f().inv(X.data(), y.data(), spec, nullptr), 0);
      ASSERT_EQ(f().invI(inPlace.data(), spec, nullptr), 0);
      EXPECT_EQ(mktest::firstBitDifference(y.data(), inPlace.data(), n), -1);
      // Round trip: flag 8 gives N x; 1, 2 and 4 give x.
      double const gain = flag == 8 ? n : 1.0;
      std::vector<double> back(x.begin(), x.end());
      for (double& v : back) v *= gain;
      // The bound is twice the forward one, as the result carries the rounding of two transforms.
      EXPECT_LT(ffttest::relativeError(y.data(), back), 16 * 0x1p-24);
      EXPECT_EQ(f().free(spec), 0);
    }
  }
  // Order 0 copies the sample, times normFactor = 1 under flags 1, 2 and 4.
  for (int flag : {1, 2, 4}) {
    FFTSpec_R_32f* spec = nullptr;
    ASSERT_EQ(f().initAlloc(&spec, 0, flag, 0), 0);
    float v = -3.75f;
    ASSERT_EQ(f().fwdI(&v, spec, nullptr), 0);
    ASSERT_EQ(f().invI(&v, spec, nullptr), 0);
    EXPECT_EQ(v, -3.75f);
    f().free(spec);
  }
}

// Order 11 takes two blocks, the record and the initialisation buffer, while order 3 takes only
// the record. Both failures must return -9, and the number of frees must equal the number of
// blocks obtained before the failure.
TEST_P(FFTEntry, AllocationFailuresReleaseWhatWasTaken) {
  {
    // The second block (initialisation) fails: the first is released.
    mktest::ScopedFailingAlloc alloc(2);
    FFTSpec_R_32f* spec = nullptr;
    EXPECT_EQ(f().initAlloc(&spec, 11, 8, 0), -9);
    EXPECT_EQ(spec, nullptr);
    // The failing request is counted too, so two calls mean that nothing was requested after it.
    EXPECT_EQ(mktest::ScopedFailingAlloc::calls(), 2);
    EXPECT_EQ(mktest::ScopedFailingAlloc::frees(), 1);
  }
  {
    mktest::ScopedFailingAlloc alloc(1);
    FFTSpec_R_32f* spec = nullptr;
    EXPECT_EQ(f().initAlloc(&spec, 3, 8, 0), -9);
    EXPECT_EQ(mktest::ScopedFailingAlloc::frees(), 0);
  }
}

// Each index shows by a result only its form gives: at order 8 the SSE2 form's radix-2 step
// changes the last bits against the other two, and at order 21 the SSE4.1 plan needs a larger
// work buffer than the SSSE3 one.
TEST(FFTDispatch, ForcedIndexReachesItsForm) {
  const std::vector<float> x = ffttest::randomFloats(256, 8);
  // Uses EXPECT because the ASSERT macros return without a value and cannot stand in a lambda that
  // returns a vector.
  auto transformWith = [&](MksFFTInitAllocFn init, MksFFTTransformIFn fwd, MksFFTFreeFn release) {
    FFTSpec_R_32f* spec = nullptr;
    EXPECT_EQ(init(&spec, 8, 8, 0), 0);
    std::vector<float> v(x);
    EXPECT_EQ(fwd(v.data(), spec, nullptr), 0);
    release(spec);
    return v;
  };
  // The reference calls the w7 functions directly, so it does not depend on the dispatch under
  // test.
  const std::vector<float> w7 =
      transformWith(w7_mksFFTInitAlloc_R_32f, w7_mksFFTFwd_RToPerm_32f_I, w7_mksFFTFree_R_32f);
  for (int index = 0; index <= 3; ++index) {
    if (!mktest::cpuHas(index)) continue;
    SCOPED_TRACE(testing::Message() << "index " << index);
    mktest::ScopedJumpIndex jump(index);
    const std::vector<float> viaEntry = transformWith(mksFFTInitAlloc_R_32f, mksFFTFwd_RToPerm_32f_I, mksFFTFree_R_32f);
    // Indexes 0 and 1 must both reach w7 and match it bit for bit; 2 and 3 must differ from it.
    // The buffer size below then tells 3 from 2.
    EXPECT_EQ(mktest::firstBitDifference(viaEntry.data(), w7.data(), 256) == -1, index <= 1);

    FFTSpec_R_32f* spec = nullptr;
    ASSERT_EQ(mksFFTInitAlloc_R_32f(&spec, 21, 8, 0), 0);
    int size = -1;
    EXPECT_EQ(mksFFTGetBufSize_R_32f(spec, &size), 0);
    EXPECT_EQ(size, index == 3 ? 524288 + 32 : 131072 + 32);
    EXPECT_EQ(mksFFTFree_R_32f(spec), 0);

    ASSERT_EQ(mksFFTInitAlloc_R_32f(&spec, 2, 8, 0), 0);
    // Read as X0 = 1, X2 = 2 and X1 = 3 + 4i, the unscaled inverse gives 1 + 2 + 6 = 9, 1 - 2 - 8
    // = -9, 1 + 2 - 6 = -3 and 1 - 2 + 8 = 7. These are small integers, so exact equality is fair.
    float four[4] = {1, 2, 3, 4};
    ASSERT_EQ(mksFFTInv_PermToR_32f_I(four, spec, nullptr), 0);
    EXPECT_EQ(std::vector<float>(four, four + 4), (std::vector<float>{9, -9, -3, 7}));
    EXPECT_EQ(mksFFTFree_R_32f(spec), 0);
  }
}

}  // namespace
}  // namespace fftentrytest
