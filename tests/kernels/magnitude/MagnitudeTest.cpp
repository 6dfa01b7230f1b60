/*
 * Runs several forms of the same complex magnitude and phase kernels over shared inputs and
 * compares them, mostly bit by bit, with reference functions, hand-worked values or the standard
 * library. Tables pair a form's name with its function, so a test body is written once, loops over
 * the rows and puts the name in its failure trace. Placed buffers move source and destination to
 * different alignments and carry guards that reveal writes outside the requested elements. Two
 * pieces of state would outlive a test if left changed, the index mkJumpIndexForMergedLibs and the
 * processor's rounding mode. The tests that change them save the old value first and put it back
 * before they end.
 */
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "ExtremaTestUtil.h"
#include "kernels/magnitude/MagnitudeRef.h"
#include "kernels/mksMagnitude.h"

namespace magnitudetest {
using namespace extrema_test;
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Results are compared with these two by bit pattern, so they must be the floats nearest to pi and
// pi/2. The nearest float to pi lies slightly above pi, which lets it also serve as the upper
// bound for an angle.
float const kPi = 3.14159274f;      // 0x40490FDB
float const kHalfPi = 1.57079637f;  // 0x3FC90FDB

// The public entry is the last row, so the shared tests also cover whatever form it currently
// selects. EntriesFollowTheIndex steps that selection through its index values.
Form<MkMagnitude32fcFn> const kMagnitude32fc[] = {{"w7", w7_mksMagnitude_32fc},
                                                  {"v8", v8_mksMagnitude_32fc},
                                                  {"p8", p8_mksMagnitude_32fc},
                                                  {"entry", mksMagnitude_32fc}};
Form<MkMagnitude64fcFn> const kMagnitude64fc[] = {{"w7", w7_mksMagnitude_64fc},
                                                  {"v8", v8_mksMagnitude_64fc},
                                                  {"p8", p8_mksMagnitude_64fc},
                                                  {"entry", mksMagnitude_64fc}};
Form<MkPhase32fcFn> const kPhase32fc[] = {
    {"w7", w7_mksPhase_32fc}, {"v8", v8_mksPhase_32fc}, {"p8", p8_mksPhase_32fc}, {"entry", mksPhase_32fc}};
// The tests read no status from these split-array forms, so they pass them valid pointers and
// positive lengths and leave the error cases to the tables above.
Form<MkMagn32fFn> const kMagnSplit32f[] = {
    {"w7", w7_ownmksMagn_32f}, {"v8", v8_ownmksMagn_32f}, {"p8", p8_ownmksMagn_32f}};
Form<MkMagn64fFn> const kMagnSplit64f[] = {
    {"w7", w7_ownmksMagn_64f}, {"v8", v8_ownmksMagn_64f}, {"p8", p8_ownmksMagn_64f}};
Form<MkPase32fFn> const kPhaseSplit[] = {{"w7", w7_Pase_32f_A6}, {"v8", v8_Pase_32f_A6}, {"p8", p8_Pase_32f_A6}};
Form<MkMagn16sc32fFn> const kMagn16sc32f[] = {
    {"w7", w7_ownmksMagn_16sc32f}, {"v8", v8_ownmksMagn_16sc32f}, {"p8", p8_ownmksMagn_16sc32f}};
Form<MkMagn16sc16sSfsFn> const kMagn16sc16s[] = {{"w7", w7_ownmksMagn_16sc16s_Sfs_ASM},
                                                 {"v8", v8_ownmksMagn_16sc16s_Sfs_ASM},
                                                 {"p8", p8_ownmksMagn_16sc16s_Sfs_ASM}};
Form<MkMagn16sSfsFn> const kMagn16s[] = {
    {"w7", w7_ownmksMagn_16s_Sfs_ASM}, {"v8", v8_ownmksMagn_16s_Sfs_ASM}, {"p8", p8_ownmksMagn_16s_Sfs_ASM}};
Form<MkMagn32sc32sSfsFn> const kMagn32s[] = {{"w7", w7_ownmksMagn_32sc32s_Sfs_ASM},
                                             {"v8", v8_ownmksMagn_32sc32s_Sfs_ASM},
                                             {"p8", p8_ownmksMagn_32sc32s_Sfs_ASM}};

// Distance in units in the last place between two finite floats of the same sign.
int UlpDistance(float a, float b) { return std::abs(static_cast<int>(bitsOf(a)) - static_cast<int>(bitsOf(b))); }

// Parts stay below 2^20 in size, so a sum of two squares stays below 2^41 and cannot overflow a
// float. The spread of exponents makes one part often dwarf the other, which equal-sized parts
// would not exercise.
std::vector<mk32fc> RandomComplex(int n, std::mt19937& rng, bool withZeros) {
  std::uniform_real_distribution<float> mant(-1.0f, 1.0f);
  std::uniform_int_distribution<int> expo(-20, 20);
  std::vector<mk32fc> v(n);
  for (auto& c : v) {
    c = {std::ldexp(mant(rng), expo(rng)), std::ldexp(mant(rng), expo(rng))};
    // The generator is advanced here only when withZeros is set, because of the short circuit. The
    // flag therefore changes the values that follow as well as adding about one zero pair in
    // seven.
    if (withZeros && rng() % 7 == 0) c = {0.0f, 0.0f};
  }
  return v;
}

// A null pointer combined with length 0 must report the null pointer, which fixes the order of the
// two checks. The sevens in dst show that a rejected call leaves the output alone, and that a call
// of length 1 leaves the second element alone.
TEST(MagnitudeKernels, PointersAreCheckedBeforeTheLengthAndErrorsWriteNothing) {
  const mk32fc src32[2] = {{3, 4}, {1, 1}};
  const mk64fc src64[2] = {{3, 4}, {1, 1}};
  // The function is a deduced parameter so that one body serves both the magnitude and the phase
  // table. The output value is not compared here, since the two tables compute different things
  // from the same pair.
  auto check32 = [&](char const* name, auto* fn) {
    SCOPED_TRACE(name);
    float dst[2] = {7, 7};
    EXPECT_EQ(fn(nullptr, dst, 2), mkStsNullPtrErr);
    EXPECT_EQ(fn(src32, nullptr, 2), mkStsNullPtrErr);
    EXPECT_EQ(fn(nullptr, dst, 0), mkStsNullPtrErr);
    EXPECT_EQ(fn(src32, dst, 0), mkStsSizeErr);
    EXPECT_EQ(fn(src32, dst, -1), mkStsSizeErr);
    EXPECT_EQ(dst[0], 7.0f);
    EXPECT_EQ(dst[1], 7.0f);
    EXPECT_EQ(fn(src32, dst, 1), mkStsNoErr);
    EXPECT_EQ(dst[1], 7.0f);
  };
  for (auto const& f : kMagnitude32fc) check32(f.name, f.fn);
  for (auto const& f : kPhase32fc) check32(f.name, f.fn);
  // The double forms need their own loop because source and destination types differ. Here the
  // result can be pinned too: 3*3 + 4*4 = 25 is exact and its root is exactly 5.
  for (auto const& f : kMagnitude64fc) {
    SCOPED_TRACE(f.name);
    double dst[2] = {7, 7};
    EXPECT_EQ(f.fn(nullptr, dst, 0), mkStsNullPtrErr);
    EXPECT_EQ(f.fn(src64, nullptr, 1), mkStsNullPtrErr);
    EXPECT_EQ(f.fn(src64, dst, 0), mkStsSizeErr);
    EXPECT_EQ(dst[0], 7.0);
    EXPECT_EQ(f.fn(src64, dst, 1), mkStsNoErr);
    EXPECT_EQ(dst[0], 5.0);
    EXPECT_EQ(dst[1], 7.0);
  }
}

TEST(MagnitudeKernels, FloatMagnitudeOfSpecialPairsAtEveryPositionAndAlignment) {
  // Each case is put at every position of an 11-element vector of ordinary neighbours, so it
  // lands in the head, a full block and the tail for some destination alignment.
  struct Case {
    mk32fc in;
    float expected;  // bit-exact
  };
  // The expected values follow from squaring in single precision without rescaling. 3e19 squared
  // is 9e38, above the largest float of about 3.4e38, so the result is infinity although 3e19
  // itself is an ordinary float. 1e-20 squared is 1e-40, a subnormal with few significant bits, so
  // its root is not quite 1e-20 and is computed here the same way. Negative zeros square to +0, so
  // the root is +0.
  const Case cases[] = {
      {{0.0f, 0.0f}, 0.0f},
      {{-0.0f, -0.0f}, 0.0f},
      {{-0.0f, 0.0f}, 0.0f},
      {{kInf, 0.0f}, kInf},
      {{1.0f, -kInf}, kInf},
      {{-kInf, kInf}, kInf},
      {{3e19f, 0.0f}, kInf},
      {{3e19f, 3e19f}, kInf},
      {{1e-20f, 0.0f}, std::sqrt(1e-20f * 1e-20f)},
      {{0.0f, 3e-20f}, std::sqrt(3e-20f * 3e-20f)},
  };
  for (auto const& f : kMagnitude32fc) {
    for (Case const& c : cases) {
      for (int offset : {0, 4, 8, 12}) {
        for (int pos = 0; pos < 11; ++pos) {
          SCOPED_TRACE(testing::Message()
                       << f.name << " (" << c.in.re << ", " << c.in.im << ") offset " << offset << " position " << pos);
          std::vector<mk32fc> src(11, mk32fc{1.5f, -2.0f});
          src[pos] = c.in;
          Placed<float> dst(11, offset);
          ASSERT_EQ(f.fn(src.data(), dst.data(), 11), mkStsNoErr);
          // Comparing bits tells +0 from -0, which an ordinary float comparison treats as equal.
          EXPECT_EQ(bitsOf(dst.Get(pos)), bitsOf(c.expected));
        }
      }
    }
    SCOPED_TRACE(f.name);
    // NaN is kept out of the table because its exact bit pattern is not part of what is tested; it
    // is enough that the NaN reaches the output.
    mk32fc nanPair[1] = {{kNaN, 1.0f}};
    float out = 0;
    f.fn(nanPair, &out, 1);
    EXPECT_TRUE(std::isnan(out));
  }
}

TEST(MagnitudeKernels, FloatMagnitudeOfThreeFourIsFive) {
  for (auto const& f : kMagnitude32fc) {
    SCOPED_TRACE(f.name);
    // The alignment keeps elements 0 and 1 in one block. The exact 5 below relies on that, since
    // it is the zero pair next to it that switches the block to the exact root.
    alignas(16) float dst[8];
    // With a zero pair in its block every element takes the exact root.
    const mk32fc withZero[8] = {{3, 4}, {0, 0}, {3, 4}, {3, 4}, {3, 4}, {3, 4}, {3, 4}, {3, 4}};
    f.fn(withZero, dst, 8);
    EXPECT_EQ(dst[0], 5.0f);
    EXPECT_EQ(dst[1], 0.0f);
    const mk32fc alone[1] = {{3, 4}};
    // A lone pair has no zero beside it, so it may take the estimated root, and a difference of
    // two representable steps from 5 is accepted.
    f.fn(alone, dst, 1);
    EXPECT_LE(UlpDistance(dst[0], 5.0f), 2);
  }
}

TEST(MagnitudeKernels, FloatMagnitudeFormsMatchTheReferenceBitForBit) {
  std::mt19937 rng(11);
  for (int n = 1; n <= 40; ++n) {
    // Lengths divisible by 3 get zero pairs, so both the blocks with a zero and those without are
    // covered across the range of lengths.
    const std::vector<mk32fc> src = RandomComplex(n, rng, n % 3 == 0);
    std::vector<float> re(n), im(n);
    for (int i = 0; i < n; ++i) {
      re[i] = src[i].re;
      im[i] = src[i].im;
    }
    for (int dstOffset : {0, 4, 8, 12, 2}) {
      // The reference writes to a buffer with the same offset as the form under test. Which
      // elements take the estimate and which the exact root can depend on how the destination
      // divides into blocks, so a result computed for another alignment could differ in its last
      // bits.
      Placed<float> expected(n, dstOffset);
      ref_mksMagnitude_32fc(src.data(), expected.data(), n);
      // The expected values are not recomputed for a new source offset: moving the source may
      // change how data is loaded, but must not change any result bit.
      for (int srcOffset : {0, 8, 4, 1}) {
        Placed<mk32fc> in(src, srcOffset);
        for (auto const& f : kMagnitude32fc) {
          SCOPED_TRACE(testing::Message() << f.name << " n=" << n << " dst+" << dstOffset << " src+" << srcOffset);
          Placed<float> dst(n, dstOffset);
          ASSERT_EQ(f.fn(in.data(), dst.data(), n), mkStsNoErr);
          for (int i = 0; i < n; ++i) ASSERT_EQ(bitsOf(dst.Get(i)), bitsOf(expected.Get(i))) << "element " << i;
          // The guards catch a write before the first or after the last element, for example by a
          // tail that stores a whole block.
          EXPECT_TRUE(dst.GuardsIntact());
        }
      }
      // Separate arrays give what the interleaved form gives for the same destination.
      for (auto const& f : kMagnSplit32f) {
        SCOPED_TRACE(testing::Message() << f.name << " split n=" << n << " dst+" << dstOffset);
        Placed<float> dst(n, dstOffset);
        f.fn(re.data(), im.data(), dst.data(), n);
        for (int i = 0; i < n; ++i) ASSERT_EQ(bitsOf(dst.Get(i)), bitsOf(expected.Get(i))) << "element " << i;
        EXPECT_TRUE(dst.GuardsIntact());
      }
    }
  }
}

TEST(MagnitudeKernels, FloatMagnitudeStaysWithinFourUlpOfTheTrueRoot) {
  std::mt19937 rng(5);
  int const n = 20000;
  // Zero pairs are left out on purpose. One of them would move its whole block to the exact root,
  // and the error of the estimate would go unmeasured there.
  const std::vector<mk32fc> src = RandomComplex(n, rng, false);
  std::vector<float> dst(n);
  for (auto const& f : kMagnitude32fc) {
    SCOPED_TRACE(f.name);
    f.fn(src.data(), dst.data(), n);
    int worst = 0;
    for (int i = 0; i < n; ++i) {
      // Against the root of the single-precision sum: the estimate only replaces the root.
      float const s = src[i].re * src[i].re + src[i].im * src[i].im;
      // The root is taken in double and then rounded to float, which gives the correctly rounded
      // float root of s. Near 5 one step is 2^-21, about 4.8e-7, so four steps allow an error of
      // about 1.9e-6.
      worst = std::max(worst, UlpDistance(dst[i], static_cast<float>(std::sqrt(static_cast<double>(s)))));
    }
    EXPECT_LE(worst, 4);  // the estimate after one Newton step, plus four roundings
  }
}

// The double forms use a real root, so unlike the float forms they must agree to the last bit at
// any alignment. The lack of rescaling shows at the ends of the range: 1e200 squared overflows to
// infinity, though the magnitude would fit, and 1e-170 squared is 1e-340, below the smallest
// subnormal, so it becomes 0.
TEST(MagnitudeKernels, DoubleMagnitudeIsTheCorrectlyRoundedRootWithoutRescaling) {
  double const inf = std::numeric_limits<double>::infinity();
  const std::vector<mk64fc> special = {{3, 4}, {0, 0}, {-0.0, -0.0}, {1e200, 1e200}, {1e200, 0}, {-5, 12}, {1e-170, 0}};
  double const expected[] = {5, 0, 0, inf, inf, 13, 0};
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1e3, 1e3);
  for (auto const& f : kMagnitude64fc) {
    SCOPED_TRACE(f.name);
    std::vector<double> out(special.size());
    f.fn(special.data(), out.data(), static_cast<int>(special.size()));
    for (std::size_t i = 0; i < special.size(); ++i) EXPECT_EQ(bitsOf(out[i]), bitsOf(expected[i])) << i;
    for (int n = 1; n <= 9; ++n) {
      std::vector<mk64fc> src(n);
      for (auto& c : src) c = {u(rng), u(rng)};
      // One reference result in a plain vector is enough for the three offsets below, because a
      // correctly rounded root leaves nothing for the alignment to influence.
      std::vector<double> re(n), im(n), ref(n);
      for (int i = 0; i < n; ++i) {
        re[i] = src[i].re;
        im[i] = src[i].im;
      }
      ref_mksMagnitude_64fc(src.data(), ref.data(), n);
      for (int offset : {0, 8, 4}) {
        Placed<double> dst(n, offset);
        f.fn(src.data(), dst.data(), n);
        for (int i = 0; i < n; ++i) ASSERT_EQ(bitsOf(dst.Get(i)), bitsOf(ref[i])) << "n=" << n << " offset " << offset;
        EXPECT_TRUE(dst.GuardsIntact());
      }
    }
  }
  for (auto const& f : kMagnSplit64f) {
    SCOPED_TRACE(f.name);
    // The split forms get one ordinary pair, one that overflows and one of negative zeros. The
    // last must give +0, whose bits are all clear; -0 would have the sign bit set.
    double const re[3] = {3, 1e200, -0.0}, im[3] = {4, 1e200, -0.0};
    double out[3];
    f.fn(re, im, out, 3);
    EXPECT_EQ(out[0], 5.0);
    EXPECT_EQ(out[1], inf);
    EXPECT_EQ(bitsOf(out[2]), 0u);
  }
}

TEST(PhaseKernels, QuadrantsSignedZerosAndPiAreExact) {
  struct Case {
    float re, im, expected;
  };
  // Signed zeros follow the atan2 convention: the sign of the imaginary part becomes the sign of
  // the angle, and the sign of the real part chooses between 0 and pi. So (-0, -0) gives -pi,
  // while (+0, -0) gives -0.
  const Case cases[] = {
      {+0.0f, +0.0f, +0.0f},
      {+0.0f, -0.0f, -0.0f},
      {-0.0f, +0.0f, kPi},
      {-0.0f, -0.0f, -kPi},
      {-3.0f, +0.0f, kPi},
      {-3.0f, -0.0f, -kPi},
      {2.0f, +0.0f, +0.0f},
      {2.0f, -0.0f, -0.0f},
      {+0.0f, 5.0f, kHalfPi},
      {-0.0f, 5.0f, kHalfPi},
      {+0.0f, -2.0f, -kHalfPi},
      {-0.0f, -2.0f, -kHalfPi},
      {-1.0f, 0.0f, kPi},
      {0.0f, 1.0f, kHalfPi},
      // a larger part of 2^126 or more: its reciprocal estimate flushes to 0, so the ratio is 0
      {1e38f, 1.0f, 0.0f},
      {-1e38f, 5.0f, kPi},
      {3.0f, -1e38f, -kHalfPi},
  };
  int const n = static_cast<int>(std::size(cases));
  std::vector<mk32fc> src(n);
  std::vector<float> re(n), im(n);
  for (int i = 0; i < n; ++i) {
    src[i] = {cases[i].re, cases[i].im};
    re[i] = cases[i].re;
    im[i] = cases[i].im;
  }
  for (int offset : {0, 4, 8, 12}) {
    for (auto const& f : kPhase32fc) {
      SCOPED_TRACE(testing::Message() << f.name << " offset " << offset);
      Placed<float> dst(n, offset);
      f.fn(src.data(), dst.data(), n);
      for (int i = 0; i < n; ++i)
        EXPECT_EQ(bitsOf(dst.Get(i)), bitsOf(cases[i].expected)) << "(" << cases[i].re << ", " << cases[i].im << ")";
    }
    // The split forms must give the same bits as the interleaved ones, so the same table of
    // expected values is used for both.
    for (auto const& f : kPhaseSplit) {
      SCOPED_TRACE(testing::Message() << f.name << " split offset " << offset);
      Placed<float> dst(n, offset);
      f.fn(re.data(), im.data(), dst.data(), n);
      for (int i = 0; i < n; ++i) EXPECT_EQ(bitsOf(dst.Get(i)), bitsOf(cases[i].expected)) << i;
    }
  }
  for (auto const& f : kPhase32fc) {
    SCOPED_TRACE(f.name);
    // The first two are inexact results, pi/4 and -3*pi/4, and get a tolerance. The last one
    // records a difference from std::atan2: for an imaginary part of 1 and an infinite real part
    // that function returns 0, while these forms return NaN.
    const mk32fc odd[4] = {{1, 1}, {-1, -1}, {kNaN, 1}, {kInf, 1}};
    float out[4];
    f.fn(odd, out, 4);
    EXPECT_NEAR(out[0], M_PI / 4, 1e-6);
    EXPECT_NEAR(out[1], -3 * M_PI / 4, 1e-6);
    EXPECT_TRUE(std::isnan(out[2]));
    EXPECT_TRUE(std::isnan(out[3]));
  }
}

TEST(PhaseKernels, AnglesStayWithinAMicroradianOfAtan2InEveryQuadrant) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> u(-1000.0f, 1000.0f);
  int const n = 20000;
  std::vector<mk32fc> src(n);
  for (auto& c : src) c = {u(rng), u(rng)};
  std::vector<float> out(n);
  for (auto const& f : kPhase32fc) {
    SCOPED_TRACE(f.name);
    f.fn(src.data(), out.data(), n);
    double worst = 0;
    for (int i = 0; i < n; ++i) {
      // This also rejects NaN, since a comparison with NaN is false. It has to come before the
      // next line, where std::max would keep the old worst value and silently drop a NaN.
      ASSERT_LE(std::fabs(out[i]), kPi);
      worst = std::max(worst, std::fabs(out[i] - std::atan2(static_cast<double>(src[i].im), src[i].re)));
    }
    // Floats just below pi are 2^-22 apart, about 2.4e-7, so the limit is roughly four
    // representable steps there.
    EXPECT_LT(worst, 1e-6);
  }
}

TEST(PhaseKernels, ResultsDoNotDependOnLengthOrDestinationAlignment) {
  std::mt19937 rng(23);
  const std::vector<mk32fc> src = RandomComplex(17, rng, true);
  std::vector<float> expected(17);
  // One run at full length supplies the expected values for the shorter lengths and the other
  // alignments. An element must therefore get the same bits whether it is handled in a block or in
  // a tail, which is stricter than what the float magnitude promises.
  ref_mksPhase_32fc(src.data(), expected.data(), 17);
  for (auto const& f : kPhase32fc) {
    for (int n = 1; n <= 17; ++n) {
      for (int offset : {0, 4, 8, 12}) {
        for (int srcOffset : {0, 4}) {
          SCOPED_TRACE(testing::Message() << f.name << " n=" << n << " dst+" << offset << " src+" << srcOffset);
          Placed<mk32fc> in(std::vector<mk32fc>(src.begin(), src.begin() + n), srcOffset);
          Placed<float> dst(n, offset);
          ASSERT_EQ(f.fn(in.data(), dst.data(), n), mkStsNoErr);
          for (int i = 0; i < n; ++i) ASSERT_EQ(bitsOf(dst.Get(i)), bitsOf(expected[i])) << "element " << i;
          EXPECT_TRUE(dst.GuardsIntact()) << "the element after the last was written";
        }
      }
    }
  }
}

TEST(MagnitudeKernels, ScaledSixteenBitMagnitudeExamples) {
  struct Case {
    mk16s re, im;
    int scale;
    mk16s expected;
  };
  // The result is the magnitude divided by 2^scale, rounded to nearest with ties to even and
  // capped at 32767. (3, 4) at scale 1 is 2.5 and gives 2, and (5, 12) is 6.5 and gives 6. At
  // scale 16, (-32768, 0) is exactly 0.5 and gives 0, while (-32768, -32768) is about 0.707 and
  // gives 1. (1, 0) at scale -20 is 1048576 and is capped, but a zero pair stays 0 at any negative
  // scale.
  const Case cases[] = {{3, 4, 0, 5},           {-32768, -32768, 0, 32767},
                        {3, 4, 1, 2},           {5, 12, 1, 6},
                        {3, 4, -1, 10},         {0, 0, 0, 0},
                        {0, 0, -30, 0},         {1, 0, -20, 32767},
                        {32767, 0, 30, 0},      {-32768, 0, 16, 0},
                        {-32768, -32768, 16, 1}};
  for (Case const& c : cases) {
    for (auto const& f : kMagn16sc16s) {
      SCOPED_TRACE(testing::Message() << f.name << " (" << c.re << ", " << c.im << ") sf " << c.scale);
      const mk16sc src[1] = {{c.re, c.im}};
      // The 77 shows that a call for one element does not write a second.
      mk16s out[2] = {0, 77};
      f.fn(src, out, 1, c.scale);
      EXPECT_EQ(out[0], c.expected);
      EXPECT_EQ(out[1], 77);
    }
    for (auto const& f : kMagn16s) {
      SCOPED_TRACE(f.name);
      mk16s out = 0;
      f.fn(&c.re, &c.im, &out, 1, c.scale);
      EXPECT_EQ(out, c.expected);
    }
  }
}

TEST(MagnitudeKernels, ScaledSixteenBitMagnitudeIsExactlyRoundedForEveryScaleFactor) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> comp(-32768, 32767);
  // Full-range pairs mostly hit the cap once the scale is negative. These small ones stay at or
  // below about 424, so down to scale -6 they still give about 27150 and exercise the rounding
  // instead of the cap.
  std::uniform_int_distribution<int> small(-300, 300);
  std::vector<mk16sc> src;
  for (int i = 0; i < 1500; ++i) src.push_back({static_cast<mk16s>(comp(rng)), static_cast<mk16s>(comp(rng))});
  for (int i = 0; i < 1500; ++i) src.push_back({static_cast<mk16s>(small(rng)), static_cast<mk16s>(small(rng))});
  // Fixed values near the limits: (23170, 23170) has magnitude 32767.33, which rounds to 32767
  // without needing the cap, and pairs with -32768 exceed it.
  for (mk16s a : {0, 1, -1, 2, 32767, -32768, 181, 46, -23170, 23170})
    for (mk16s b : {0, 1, -1, 32767, -32768, 23170}) src.push_back({a, b});
  int const n = static_cast<int>(src.size());
  std::vector<mk16s> re(n), im(n);
  for (int i = 0; i < n; ++i) {
    re[i] = src[i].re;
    im[i] = src[i].im;
  }
  std::vector<int> scales;
  for (int sf = -18; sf <= 20; ++sf) scales.push_back(sf);
  // Scales far outside the useful range must still give defined results. From 17 up even the
  // largest magnitude, 46340.95, falls below one half and gives 0; from -15 down a nonzero
  // magnitude is at least 32768 and is capped.
  for (int sf : {31, 40, 60, 200, -40, -60, -200}) scales.push_back(sf);
  for (int sf : scales) {
    for (auto const& f : kMagn16sc16s) {
      for (int offset : {0, 2, 1}) {
        SCOPED_TRACE(testing::Message() << f.name << " sf " << sf << " dst+" << offset);
        int const len = n - offset;  // varies the tail
        Placed<mk16s> dst(len, offset);
        f.fn(src.data(), dst.data(), len, sf);
        for (int i = 0; i < len; ++i)
          ASSERT_EQ(dst.Get(i), ref_mksMagn_16s_Sfs(src[i].re, src[i].im, sf))
              << "(" << src[i].re << ", " << src[i].im << ")";
        EXPECT_TRUE(dst.GuardsIntact());
      }
    }
    for (auto const& f : kMagn16s) {
      SCOPED_TRACE(testing::Message() << f.name << " split sf " << sf);
      std::vector<mk16s> dst(n);
      f.fn(re.data(), im.data(), dst.data(), n, sf);
      for (int i = 0; i < n; ++i) ASSERT_EQ(dst[i], ref_mksMagn_16s_Sfs(re[i], im[i], sf)) << i;
    }
  }
}

TEST(MagnitudeKernels, ScaledSixteenBitMagnitudeBreaksEveryTieToEven) {
  // (x, 0) with scale factors 1 to 3 holds every halfway case x/2^f = m + 1/2 of the range.
  std::vector<mk16sc> src;
  // The counter is an int because a 16-bit one could never exceed 32767 and the loop would not
  // end.
  for (int x = -32768; x <= 32767; ++x) src.push_back({static_cast<mk16s>(x), 0});
  int const n = static_cast<int>(src.size());
  std::vector<mk16s> dst(n);
  for (int sf = 0; sf <= 3; ++sf) {
    for (auto const& f : kMagn16sc16s) {
      SCOPED_TRACE(testing::Message() << f.name << " sf " << sf);
      f.fn(src.data(), dst.data(), n, sf);
      for (int i = 0; i < n; ++i) {
        // Division by a power of two is exact in double, so a tie arrives at nearbyint as a true
        // tie. With sf 1, 5 becomes 2.5 and rounds to 2, while 7 becomes 3.5 and rounds to 4. The
        // absolute value is taken in double because 32768 does not fit in 16 bits.
        double const v = std::fabs(static_cast<double>(src[i].re)) / std::ldexp(1.0, sf);
        double const r = std::nearbyint(v);  // default mode: nearest, ties to even
        ASSERT_EQ(dst[i], r > 32767 ? 32767 : r) << src[i].re;
      }
    }
  }
}

TEST(MagnitudeKernels, SixteenBitToFloatMagnitude) {
  std::mt19937 rng(8);
  std::uniform_int_distribution<int> comp(-32768, 32767);
  // For (-32768, -32768) the sum of squares is exactly 2^31, one more than a signed 32-bit integer
  // holds, so a form that summed in that type would fail here.
  std::vector<mk16sc> src = {{0, 0}, {3, 4}, {-32768, -32768}, {0, -1}};
  for (int i = 0; i < 41; ++i) src.push_back({static_cast<mk16s>(comp(rng)), static_cast<mk16s>(comp(rng))});
  int const n = static_cast<int>(src.size());
  for (auto const& f : kMagn16sc32f) {
    for (int offset : {0, 4, 8, 12}) {
      SCOPED_TRACE(testing::Message() << f.name << " offset " << offset);
      Placed<float> dst(n, offset);
      f.fn(src.data(), dst.data(), n);
      EXPECT_EQ(bitsOf(dst.Get(0)), 0u);
      // The true value is 32768 times the square root of 2. Floats of this size are 2^-8 apart, so
      // 0.02 is about five steps; the loop below then demands the exact bits.
      EXPECT_NEAR(dst.Get(2), 46340.95, 0.02);
      for (int i = 0; i < n; ++i) ASSERT_EQ(bitsOf(dst.Get(i)), bitsOf(ref_mksMagn_16sc32f(src[i].re, src[i].im))) << i;
      EXPECT_TRUE(dst.GuardsIntact());
    }
  }
}

TEST(MagnitudeKernels, ScaledThirtyTwoBitMagnitudeRoundsToEvenInAnyCallerMode) {
  const std::vector<mk32sc> src = {{3, 4}, {5, 12}, {INT32_MIN, INT32_MIN}, {INT32_MAX, 0}, {0, 0}, {-7, 0}, {1, 1}};
  unsigned const saved = _mm_getcsr();
  // The mask 0x6000 covers the two rounding-control bits of the MXCSR register, and these are its
  // four settings. The forms must round to nearest even under each of them and hand the caller's
  // setting back.
  for (unsigned mode : {0x0000u, 0x2000u, 0x4000u, 0x6000u}) {
    // 2^2000 and 2^-2000 are both outside the range of a double, so the last two scales test that
    // such a factor still ends in the capped value or 0.
    for (int sf : {0, 1, -1, 2, 31, -31, 2000, -2000}) {
      for (auto const& f : kMagn32s) {
        SCOPED_TRACE(testing::Message() << f.name << " mode " << mode << " sf " << sf);
        std::vector<mk32s> dst(src.size() + 1, 77);
        // The altered mode is active for as short a time as possible. No assertion stands between
        // here and the restore, so nothing can leave the test early, and the reference runs under
        // the mode the test started with.
        _mm_setcsr((saved & ~0x6000u) | mode);
        f.fn(src.data(), dst.data(), static_cast<int>(src.size()), sf);
        unsigned const after = _mm_getcsr() & 0x6000u;
        _mm_setcsr(saved);
        EXPECT_EQ(after, mode) << "caller's rounding mode not restored";
        for (std::size_t i = 0; i < src.size(); ++i)
          EXPECT_EQ(dst[i], ref_mksMagn_32s_Sfs(src[i].re, src[i].im, sf)) << i;
        EXPECT_EQ(dst.back(), 77);
      }
    }
  }
  // The examples the rounding rule fixes.
  EXPECT_EQ(ref_mksMagn_32s_Sfs(3, 4, 1), 2);
  EXPECT_EQ(ref_mksMagn_32s_Sfs(5, 12, 1), 6);
  EXPECT_EQ(ref_mksMagn_32s_Sfs(INT32_MIN, INT32_MIN, 0), INT32_MAX);
  EXPECT_EQ(ref_mksMagn_32s_Sfs(3, 4, -1), 10);
}

TEST(MagnitudeKernels, EntriesFollowTheIndex) {
  // The index is global and the entry rows of the other tests depend on it. The checks below are
  // EXPECT and not ASSERT, so a failure does not skip the restore at the end.
  int const saved = mkJumpIndexForMergedLibs;
  const mk32fc src[1] = {{-1, 0}};
  // The results may not depend on the index, so the same values are expected on each pass,
  // including the null-pointer status.
  for (int index = 0; index < 4; ++index) {
    mkJumpIndexForMergedLibs = index;
    float out = 0;
    EXPECT_EQ(mksPhase_32fc(src, &out, 1), mkStsNoErr);
    EXPECT_EQ(out, kPi);
    EXPECT_EQ(mksMagnitude_32fc(src, nullptr, 1), mkStsNullPtrErr);
    const mk32fc c32[1] = {{3, -4}};
    EXPECT_EQ(mksMagnitude_32fc(c32, &out, 1), mkStsNoErr);
    EXPECT_EQ(out, 5.0f);
    const mk64fc c64[1] = {{-5, 12}};
    double m = 0;
    EXPECT_EQ(mksMagnitude_64fc(c64, &m, 1), mkStsNoErr);
    EXPECT_EQ(m, 13.0);
  }
  mkJumpIndexForMergedLibs = saved;
}

}  // namespace
}  // namespace magnitudetest
