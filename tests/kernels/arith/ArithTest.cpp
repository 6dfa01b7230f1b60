// Element-wise arithmetic: special values and shortcuts, argument checks, every form against the
// scalar reference at every misalignment, integer squares with scale factors, dispatch.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "KernelTestUtil.h"
#include "kernels/arith/ArithKernels.h"
#include "kernels/arith/ArithRef.h"
#include "kernels/copy/CopyRef.h"
#include "kernels/mksArith.h"
#include "kernels/mksCopy.h"

namespace arithtest {
namespace {

using mktest::bitsOf;
using mktest::cpuHas;
using mktest::floatFromBits;
using mktest::GuardedBuffer;

// Spells infinity once for the float tests; the double test takes its own from numeric_limits.
constexpr float kInf = std::numeric_limits<float>::infinity();
// The three NaNs carry different non-zero payloads, so a bit comparison can tell a moved value
// from one that went through arithmetic. This one is quiet and positive.
float const kQNaN = floatFromBits(0x7FC01234u);
// Signalling: the top mantissa bit is clear. SSE arithmetic returns such a NaN with that bit set,
// 0x7F800055 becoming 0x7FC00055, so finding the original bits in the output means that the value
// was only copied.
float const kSNaN = floatFromBits(0x7F800055u);
// Quiet with the sign bit set, which lets the absolute value tests check that only the sign
// changes.
float const kNegNaN = floatFromBits(0xFFC00777u);

using mktest::formParamName;
using mktest::pick;

// form() is 1, 2 or 3 and selects the w7, v8 or p8 function from the three passed to pick. Each
// TEST_P below therefore runs once for each form that the instantiation further down supplies.
class ArithForm : public mktest::FormTest {};

// ---- special values and shortcuts -------------------------------------------------------------

TEST_P(ArithForm, MultiplyingByZeroWritesPositiveZeroOverEverything) {
  // The constant zero is a fill, not a product: IEEE multiplication would give NaN for infinity
  // times zero and -0 for -3.5 times zero, and both have to come out as +0.
  auto const mulC = pick(form(), w7_mksMulC_32f, v8_mksMulC_32f, p8_mksMulC_32f);
  auto const mulCI = pick(form(), w7_mksMulC_32f_I, v8_mksMulC_32f_I, p8_mksMulC_32f_I);
  auto const mulC64 = pick(form(), w7_mksMulC_64f_I, v8_mksMulC_64f_I, p8_mksMulC_64f_I);
  // Both signs compare equal to zero, so -0 has to give the same +0 fill instead of passing its
  // sign on.
  for (float zero : {0.0f, -0.0f}) {
    // Thirteen floats make three whole vectors of four and one left over, so the tail is checked
    // as well as the vector loop.
    std::vector<float> src = {kInf, -kInf, kQNaN, kNegNaN, -3.5f, -0.0f, 2.0f, kSNaN, -1e-40f, 7.0f, -8.0f, 1.0f, 5.0f};
    std::vector<float> dst(src.size(), 9.0f);
    ASSERT_EQ(mulC(src.data(), zero, dst.data(), int(dst.size())), 0);
    // Comparing bits is needed here, because -0.0f == 0.0f would let a wrong sign pass.
    for (float v : dst) EXPECT_EQ(bitsOf(v), 0u);
    // The in-place call comes after the out-of-place one because it destroys src; the vector is
    // rebuilt for the second sign of zero.
    ASSERT_EQ(mulCI(zero, src.data(), int(src.size())), 0);
    for (float v : src) EXPECT_EQ(bitsOf(v), 0u);
    // Seven doubles fill three vectors of two and leave one for the tail.
    std::vector<double> d = {std::numeric_limits<double>::infinity(), std::nan(""), -2.0, -0.0, 3.0, 1.0, 4.0};
    ASSERT_EQ(mulC64(double(zero), d.data(), int(d.size())), 0);
    for (double v : d) EXPECT_EQ(bitsOf(v), 0u);
  }
}

// A real multiplication by one would set the quiet bit of the signalling NaNs, so equal bits prove
// that the data was copied or left alone.
TEST_P(ArithForm, MultiplyingByOneKeepsTheBits) {
  auto const mulC = pick(form(), w7_mksMulC_32f, v8_mksMulC_32f, p8_mksMulC_32f);
  auto const mulCI = pick(form(), w7_mksMulC_32f_I, v8_mksMulC_32f_I, p8_mksMulC_32f_I);
  auto const mulC64 = pick(form(), w7_mksMulC_64f_I, v8_mksMulC_64f_I, p8_mksMulC_64f_I);
  const std::vector<float> src = {kSNaN, -0.0f, kNegNaN, 1e-42f, -kInf, 3.0f, kQNaN, -0.0f, kSNaN, 2.5f, 1.0f, -7.0f};
  std::vector<float> dst(src.size());
  ASSERT_EQ(mulC(src.data(), 1.0f, dst.data(), int(dst.size())), 0);
  EXPECT_EQ(mktest::firstBitDifference(src.data(), dst.data(), src.size()), -1);
  // dst already holds an exact copy of src from the call above, so the in-place form can be
  // checked against src again.
  ASSERT_EQ(mulCI(1.0f, dst.data(), int(dst.size())), 0);
  EXPECT_EQ(mktest::firstBitDifference(src.data(), dst.data(), src.size()), -1);
  // The first value is a signalling NaN in double format: exponent all ones, quiet bit clear,
  // lowest mantissa bit set.
  const std::vector<double> d0 = {mktest::doubleFromBits(0x7FF0000000000001ull), -0.0, 5.0, 1.0, 2.0, 3.0};
  std::vector<double> d = d0;
  ASSERT_EQ(mulC64(1.0, d.data(), int(d.size())), 0);
  EXPECT_EQ(mktest::firstBitDifference(d0.data(), d.data(), d.size()), -1);
}

// An SSE scalar compare reports unordered operands with the zero flag set, just as for equal ones.
// A shortcut that looked at that flag alone would take a NaN constant for 0 or 1 and fill or copy;
// requiring NaN in every output rules this out.
TEST_P(ArithForm, NaNConstantsTakeNoShortcut) {
  auto const mulC = pick(form(), w7_mksMulC_32f, v8_mksMulC_32f, p8_mksMulC_32f);
  auto const mulCI = pick(form(), w7_mksMulC_32f_I, v8_mksMulC_32f_I, p8_mksMulC_32f_I);
  auto const addCI = pick(form(), w7_mksAddC_32f_I, v8_mksAddC_32f_I, p8_mksAddC_32f_I);
  // The zeros and the one are included because NaN has to win over them too: 0 * NaN is NaN.
  std::vector<float> v = {0.0f, 1.0f, -2.0f, 3.0f, 0.0f, -0.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f};
  std::vector<float> out(v.size());
  ASSERT_EQ(mulC(v.data(), kQNaN, out.data(), int(v.size())), 0);
  for (float x : out) EXPECT_TRUE(std::isnan(x));
  std::vector<float> w = v;
  ASSERT_EQ(mulCI(kQNaN, w.data(), int(w.size())), 0);
  for (float x : w) EXPECT_TRUE(std::isnan(x));
  // w is all NaN after the multiplication, so it is reloaded; otherwise the addition would pass
  // without doing anything.
  w = v;
  ASSERT_EQ(addCI(kQNaN, w.data(), int(w.size())), 0);
  for (float x : w) EXPECT_TRUE(std::isnan(x));
}

// In round-to-nearest, -0 + +0 is +0, so a real addition of +0 would lose the sign of each -0 in
// src. Adding -0 would keep the signs but still quiet the signalling NaN, so both constants have
// to leave the bits untouched.
TEST_P(ArithForm, AddingZeroOfEitherSignLeavesNegativeZero) {
  auto const addC = pick(form(), w7_mksAddC_32f, v8_mksAddC_32f, p8_mksAddC_32f);
  auto const addCI = pick(form(), w7_mksAddC_32f_I, v8_mksAddC_32f_I, p8_mksAddC_32f_I);
  const std::vector<float> src = {-0.0f, 0.0f, kSNaN, -0.0f, 1.0f, -0.0f, 2.0f, 3.0f, -0.0f, 4.0f, 5.0f, 6.0f};
  for (float zero : {0.0f, -0.0f}) {
    // dst starts as ones, which differ from most of src, so a call that writes nothing fails the
    // comparison.
    std::vector<float> dst(src.size(), 1.0f);
    ASSERT_EQ(addC(src.data(), zero, dst.data(), int(src.size())), 0);
    EXPECT_EQ(mktest::firstBitDifference(src.data(), dst.data(), src.size()), -1);
    ASSERT_EQ(addCI(zero, dst.data(), int(dst.size())), 0);
    EXPECT_EQ(mktest::firstBitDifference(src.data(), dst.data(), src.size()), -1);
  }
}

TEST_P(ArithForm, SmallCasesOfEachOperation) {
  int const f = form();
  float const one[2] = {1.0f, 1.0f}, five7[2] = {5.0f, 7.0f};
  float out[2] = {};
  // The first argument is subtracted from the second: 5 - 1 = 4 and 7 - 1 = 6. Swapping the
  // sources would give -4 and -6.
  ASSERT_EQ(pick(f, w7_mksSub_32f, v8_mksSub_32f, p8_mksSub_32f)(one, five7, out, 2), 0);
  EXPECT_EQ(out[0], 4.0f);
  EXPECT_EQ(out[1], 6.0f);
  float sd[2] = {5.0f, 7.0f};
  // In place the same order holds: the source is taken away from the array that receives the
  // result.
  ASSERT_EQ(pick(f, w7_mksSub_32f_I, v8_mksSub_32f_I, p8_mksSub_32f_I)(one, sd, 2), 0);
  EXPECT_EQ(sd[0], 4.0f);
  EXPECT_EQ(sd[1], 6.0f);

  // (1 + 2i)(3 + 4i) has real part 1*3 - 2*4 = -5 and imaginary part 1*4 + 2*3 = 10.
  const mk32fc a[1] = {{1, 2}}, b[1] = {{3, 4}};
  mk32fc c[1] = {};
  ASSERT_EQ(pick(f, w7_mksMul_32fc, v8_mksMul_32fc, p8_mksMul_32fc)(a, b, c, 1), 0);
  EXPECT_EQ(c[0].re, -5.0f);
  EXPECT_EQ(c[0].im, 10.0f);
  // The product is added to what is already there: 0.5 - 5 = -4.5 and -0.5 + 10 = 9.5.
  mk32fc acc[1] = {{0.5f, -0.5f}};
  ASSERT_EQ(pick(f, w7_mksAddProduct_32fc, v8_mksAddProduct_32fc, p8_mksAddProduct_32fc)(a, b, acc, 1), 0);
  EXPECT_EQ(acc[0].re, -4.5f);
  EXPECT_EQ(acc[0].im, 9.5f);

  // Absolute value only clears the sign bit, so -0 becomes +0 and the NaN 0xFFC00777 becomes
  // 0x7FC00777 with its payload kept.
  float const x[3] = {-0.0f, kNegNaN, -2.5f};
  float ax[3] = {};
  ASSERT_EQ(pick(f, w7_mksAbs_32f, v8_mksAbs_32f, p8_mksAbs_32f)(x, ax, 3), 0);
  EXPECT_EQ(bitsOf(ax[0]), 0u);
  EXPECT_EQ(bitsOf(ax[1]), 0x7FC00777u);
  EXPECT_EQ(ax[2], 2.5f);

  // 1e30 squared is 1e60, beyond the float range, and has to overflow to infinity without an error
  // status.
  float sq[3] = {-3.0f, 1e30f, 0.5f};
  ASSERT_EQ(pick(f, w7_mksSqr_32f_I, v8_mksSqr_32f_I, p8_mksSqr_32f_I)(sq, 3), 0);
  EXPECT_EQ(sq[0], 9.0f);
  EXPECT_EQ(sq[1], kInf);
  EXPECT_EQ(sq[2], 0.25f);

  // The destination takes part in the sum: 1 + 2*4 = 9 and 1 + 3*(-1) = -2.
  float p1[2] = {2.0f, 3.0f}, p2[2] = {4.0f, -1.0f}, pd[2] = {1.0f, 1.0f};
  ASSERT_EQ(pick(f, w7_mksAddProduct_32f, v8_mksAddProduct_32f, p8_mksAddProduct_32f)(p1, p2, pd, 2), 0);
  EXPECT_EQ(pd[0], 9.0f);
  EXPECT_EQ(pd[1], -2.0f);
}

// The two builds sum the imaginary part of the complex multiply-accumulate in their own orders.
TEST_P(ArithForm, ComplexMultiplyAccumulateFollowsItsBuildsOrder) {
  // ar*bi = 1, ai*br = 2^-25 and di = -1: (1 + -1) + 2^-25 = 2^-25, but 2^-25 + -1 rounds to -1
  // (a tie, to even), so (2^-25 + -1) + 1 = 0.
  const mk32fc a[1] = {{1.0f, 0x1p-25f}}, b[1] = {{1.0f, 1.0f}};
  mk32fc acc[1] = {{0.0f, -1.0f}};
  ASSERT_EQ(pick(form(), w7_mksAddProduct_32fc, v8_mksAddProduct_32fc, p8_mksAddProduct_32fc)(a, b, acc, 1), 0);
  // Form 1 adds the old imaginary part to ar*bi first, while forms 2 and 3 start from ai*br. A
  // kernel that changed its order would give the other of these two values.
  EXPECT_EQ(acc[0].im, form() == 1 ? 0x1p-25f : 0.0f);
}

// Reversal has to move bits, not values, so a signalling NaN is placed where it must travel the
// full length of the array.
TEST_P(ArithForm, FlipKeepsTheMiddleAndMovesBitPatterns) {
  auto const flip = pick(form(), w7_mksFlip_32f_I, v8_mksFlip_32f_I, p8_mksFlip_32f_I);
  float one[1] = {kSNaN};
  ASSERT_EQ(flip(one, 1), 0);
  EXPECT_EQ(bitsOf(one[0]), bitsOf(kSNaN));
  // With an odd length of 17, elements 0 and 16 trade places and index 8 is the centre that stays
  // where it is.
  std::vector<float> v(17);
  for (int i = 0; i < 17; ++i) v[i] = float(i);
  v[0] = kSNaN;
  ASSERT_EQ(flip(v.data(), 17), 0);
  EXPECT_EQ(v[8], 8.0f);
  EXPECT_EQ(v[0], 16.0f);
  EXPECT_EQ(bitsOf(v[16]), bitsOf(kSNaN));
}

// ---- argument checks --------------------------------------------------------------------------

TEST_P(ArithForm, NullPointersWinOverBadLengthsAndNothingIsWritten) {
  // The checks have a fixed order: a null pointer is reported even if the length is also bad, and
  // the length error appears only when the pointers are valid.
  int const f = form();
  // The nines in the destinations are sentinels; no call in this test is valid, so they have to
  // survive the whole table.
  float a[4] = {1, 2, 3, 4}, b[4] = {1, 2, 3, 4}, d[4] = {9, 9, 9, 9};
  double dd[2] = {9, 9};
  mk32fc ca[2] = {}, cd[2] = {{9, 9}, {9, 9}};
  // Gives routines with different signatures one call shape. With separate source and destination
  // the flags null the first source and the destination; where the call has only one array, either
  // flag nulls it.
  struct Call {
    char const* name;
    std::function<int(bool nullFirst, bool nullLast, int len)> call;
  };
  // The lambdas hold references to f and to the arrays above, so the table must not outlive them.
  // The calls that take a constant pass zero, the value that has a shortcut, which checks that the
  // shortcut does not skip the argument checks.
  const std::vector<Call> calls = {
      {"Add",
       [&](bool n1, bool n2, int l) {
         return pick(f, w7_mksAdd_32f, v8_mksAdd_32f, p8_mksAdd_32f)(n1 ? nullptr : a, b, n2 ? nullptr : d, l);
       }},
      {"Add_I",
       [&](bool n1, bool n2, int l) {
         return pick(f, w7_mksAdd_32f_I, v8_mksAdd_32f_I, p8_mksAdd_32f_I)(n1 ? nullptr : a, n2 ? nullptr : d, l);
       }},
      {"Sub",
       [&](bool n1, bool n2, int l) {
         return pick(f, w7_mksSub_32f, v8_mksSub_32f, p8_mksSub_32f)(n1 ? nullptr : a, b, n2 ? nullptr : d, l);
       }},
      {"Sub_I",
       [&](bool n1, bool n2, int l) {
         return pick(f, w7_mksSub_32f_I, v8_mksSub_32f_I, p8_mksSub_32f_I)(n1 ? nullptr : a, n2 ? nullptr : d, l);
       }},
      {"Mul",
       [&](bool n1, bool n2, int l) {
         return pick(f, w7_mksMul_32f, v8_mksMul_32f, p8_mksMul_32f)(n1 ? nullptr : a, b, n2 ? nullptr : d, l);
       }},
      {"Mul_32fc",
       [&](bool n1, bool n2, int l) {
         return pick(f, w7_mksMul_32fc, v8_mksMul_32fc, p8_mksMul_32fc)(n1 ? nullptr : ca, ca, n2 ? nullptr : cd, l);
       }},
      {"AddProduct",
       [&](bool n1, bool n2, int l) {
         return pick(f, w7_mksAddProduct_32f, v8_mksAddProduct_32f, p8_mksAddProduct_32f)(n1 ? nullptr : a, b,
                                                                                          n2 ? nullptr : d, l);
       }},
      {"AddProduct_32fc",
       [&](bool n1, bool n2, int l) {
         return pick(f, w7_mksAddProduct_32fc, v8_mksAddProduct_32fc, p8_mksAddProduct_32fc)(n1 ? nullptr : ca, ca,
                                                                                             n2 ? nullptr : cd, l);
       }},
      {"AddC",
       [&](bool n1, bool n2, int l) {
         return pick(f, w7_mksAddC_32f, v8_mksAddC_32f, p8_mksAddC_32f)(n1 ? nullptr : a, 0.0f, n2 ? nullptr : d, l);
       }},
      {"AddC_I",
       [&](bool n1, bool n2, int l) {
         return pick(f, w7_mksAddC_32f_I, v8_mksAddC_32f_I, p8_mksAddC_32f_I)(0.0f, n1 || n2 ? nullptr : d, l);
       }},
      {"MulC",
       [&](bool n1, bool n2, int l) {
         return pick(f, w7_mksMulC_32f, v8_mksMulC_32f, p8_mksMulC_32f)(n1 ? nullptr : a, 0.0f, n2 ? nullptr : d, l);
       }},
      {"MulC_I",
       [&](bool n1, bool n2, int l) {
         return pick(f, w7_mksMulC_32f_I, v8_mksMulC_32f_I, p8_mksMulC_32f_I)(0.0f, n1 || n2 ? nullptr : d, l);
       }},
      {"MulC_64f_I",
       [&](bool n1, bool n2, int l) {
         return pick(f, w7_mksMulC_64f_I, v8_mksMulC_64f_I, p8_mksMulC_64f_I)(0.0, n1 || n2 ? nullptr : dd, l);
       }},
      {"Sqr",
       [&](bool n1, bool n2, int l) {
         return pick(f, w7_mksSqr_32f, v8_mksSqr_32f, p8_mksSqr_32f)(n1 ? nullptr : a, n2 ? nullptr : d, l);
       }},
      {"Sqr_I",
       [&](bool n1, bool n2, int l) {
         return pick(f, w7_mksSqr_32f_I, v8_mksSqr_32f_I, p8_mksSqr_32f_I)(n1 || n2 ? nullptr : d, l);
       }},
      {"Abs",
       [&](bool n1, bool n2, int l) {
         return pick(f, w7_mksAbs_32f, v8_mksAbs_32f, p8_mksAbs_32f)(n1 ? nullptr : a, n2 ? nullptr : d, l);
       }},
      {"Abs_I",
       [&](bool n1, bool n2, int l) {
         return pick(f, w7_mksAbs_32f_I, v8_mksAbs_32f_I, p8_mksAbs_32f_I)(n1 || n2 ? nullptr : d, l);
       }},
      {"Flip_I",
       [&](bool n1, bool n2, int l) {
         return pick(f, w7_mksFlip_32f_I, v8_mksFlip_32f_I, p8_mksFlip_32f_I)(n1 || n2 ? nullptr : d, l);
       }},
  };
  for (Call const& c : calls) {
    SCOPED_TRACE(c.name);
    // Null together with length 0 is the case that shows the order, since both errors apply.
    EXPECT_EQ(c.call(true, false, 0), mkStsNullPtrErr);
    EXPECT_EQ(c.call(false, true, 0), mkStsNullPtrErr);
    // With a good length, the null pointer is the only error left to report.
    EXPECT_EQ(c.call(false, true, 4), mkStsNullPtrErr);
    EXPECT_EQ(c.call(false, false, 0), mkStsSizeErr);
    EXPECT_EQ(c.call(false, false, -1), mkStsSizeErr);
    // Checked after each routine, so the trace names the one that wrote.
    for (float x : d) EXPECT_EQ(x, 9.0f);
    EXPECT_EQ(dd[0], 9.0);
    EXPECT_EQ(cd[1].im, 9.0f);
  }
}

// ---- every form against the reference ---------------------------------------------------------

// A value mix that exercises rounding, signed zeros, infinities, NaNs and subnormals.
void fillFloats(std::mt19937& rng, GuardedBuffer<float>& buf, std::size_t count) {
  // Ordinary values are a mantissa in [-1, 1) scaled by 2^-20 to 2^20. That spread is wider than
  // the 24 bits of a float mantissa, so many sums have to round.
  std::uniform_real_distribution<float> mant(-1.0f, 1.0f);
  // Kinds 0 to 6 each come up about once in a hundred values and replace the ordinary one; the
  // remaining 93 leave it as drawn.
  std::uniform_int_distribution<int> pickKind(0, 99), expo(-20, 20);
  for (std::size_t i = 0; i < count; ++i) {
    int const k = pickKind(rng);
    float v = std::ldexp(mant(rng), expo(rng));
    if (k == 0) v = -0.0f;
    if (k == 1) v = 0.0f;
    if (k == 2) v = kInf;
    if (k == 3) v = -kInf;
    if (k == 4) v = kQNaN;
    // 1e-39 is below the smallest normal float, about 1.18e-38, so these products are subnormal or
    // zero.
    if (k == 5) v = 1e-39f * mant(rng);
    if (k == 6) v = 1.0f;
    // The buffer can start at any byte offset, so the value goes in through put instead of through
    // a float reference.
    buf.put(i, v);
  }
}

// Zeros of different sign count as a mismatch, because their bits differ. NaNs match whatever
// their payload: when both operands are NaN, SSE keeps the first, and a compiler may swap the
// operands of a sum or product in the reference.
bool sameOrBothNaN(float a, float b) { return bitsOf(a) == bitsOf(b) || (std::isnan(a) && std::isnan(b)); }

// Describes one routine in a uniform shape, so that a single comparison function can fill, run and
// check routines with different signatures. The adapters below turn each real function into this
// shape.
struct Routine {
  std::string name;
  int arrays;         // arrays passed, the last one written
  int floatsPerElem;  // 1, or 2 for complex and double
  bool exactNaN;      // NaN payloads must match too (bit moves, not arithmetic)
  std::function<int(std::array<void*, 3>&, int)> ref;
  std::array<std::function<int(std::array<void*, 3>&, int)>, 3> forms;  // w7, v8, p8
  std::function<int(std::array<void*, 3>&, int)> refW7 = {};            // when the SSE2 form has its own order
};

using Arrays = std::array<void*, 3>;
// The arrays travel as void pointers because float, complex and double routines share one table;
// the casts restore the type just before the call.
float* F(void* p) { return static_cast<float*>(p); }
mk32fc* C(void* p) { return static_cast<mk32fc*>(p); }

// The adapters copy the function pointer, and the constant if there is one, into the closure, so
// the table stays valid after routines() returns. This one passes three float arrays, the last
// being the destination.
template <class Fn>
std::function<int(Arrays&, int)> bin(Fn fn) {
  return [fn](Arrays& a, int n) { return fn(F(a[0]), F(a[1]), F(a[2]), n); };
}
// Same shape for complex arrays; n then counts complex elements, each taking two floats of the
// buffer.
template <class Fn>
std::function<int(Arrays&, int)> binC(Fn fn) {
  return [fn](Arrays& a, int n) { return fn(C(a[0]), C(a[1]), C(a[2]), n); };
}
// Serves both source-to-destination routines and in-place ones with a second operand, since the
// written array comes last in each.
template <class Fn>
std::function<int(Arrays&, int)> two(Fn fn) {
  return [fn](Arrays& a, int n) { return fn(F(a[0]), F(a[1]), n); };
}
// For routines whose only array is both input and output.
template <class Fn>
std::function<int(Arrays&, int)> one(Fn fn) {
  return [fn](Arrays& a, int n) { return fn(F(a[0]), n); };
}
// The constant sits between source and destination in the out-of-place signature.
template <class Fn>
std::function<int(Arrays&, int)> withConst(Fn fn, float v) {
  return [fn, v](Arrays& a, int n) { return fn(F(a[0]), v, F(a[1]), n); };
}
// In the in-place signature the constant comes first, ahead of the array.
template <class Fn>
std::function<int(Arrays&, int)> constI(Fn fn, float v) {
  return [fn, v](Arrays& a, int n) { return fn(v, F(a[0]), n); };
}
// The buffer was filled as floats and is read here as doubles, two floats to each.
template <class Fn>
std::function<int(Arrays&, int)> constI64(Fn fn, double v) {
  return [fn, v](Arrays& a, int n) { return fn(v, static_cast<double*>(a[0]), n); };
}

// Builds the table used by both comparison tests. The three forms must be listed in the order w7,
// v8, p8, because compareAt picks them by form number minus one.
std::vector<Routine> routines() {
  std::vector<Routine> r = {
      {"Add_32f", 3, 1, false, bin(ref_mksAdd_32f), {bin(w7_mksAdd_32f), bin(v8_mksAdd_32f), bin(p8_mksAdd_32f)}},
      {"Sub_32f", 3, 1, false, bin(ref_mksSub_32f), {bin(w7_mksSub_32f), bin(v8_mksSub_32f), bin(p8_mksSub_32f)}},
      {"Mul_32f", 3, 1, false, bin(ref_mksMul_32f), {bin(w7_mksMul_32f), bin(v8_mksMul_32f), bin(p8_mksMul_32f)}},
      {"AddProduct_32f",
       3,
       1,
       false,
       bin(ref_mksAddProduct_32f),
       {bin(w7_mksAddProduct_32f), bin(v8_mksAddProduct_32f), bin(p8_mksAddProduct_32f)}},
      {"Add_32f_I",
       2,
       1,
       false,
       two(ref_mksAdd_32f_I),
       {two(w7_mksAdd_32f_I), two(v8_mksAdd_32f_I), two(p8_mksAdd_32f_I)}},
      {"Sub_32f_I",
       2,
       1,
       false,
       two(ref_mksSub_32f_I),
       {two(w7_mksSub_32f_I), two(v8_mksSub_32f_I), two(p8_mksSub_32f_I)}},
      {"Sqr_32f", 2, 1, false, two(ref_mksSqr_32f), {two(w7_mksSqr_32f), two(v8_mksSqr_32f), two(p8_mksSqr_32f)}},
      {"Abs_32f", 2, 1, true, two(ref_mksAbs_32f), {two(w7_mksAbs_32f), two(v8_mksAbs_32f), two(p8_mksAbs_32f)}},
      {"Sqr_32f_I",
       1,
       1,
       false,
       one(ref_mksSqr_32f_I),
       {one(w7_mksSqr_32f_I), one(v8_mksSqr_32f_I), one(p8_mksSqr_32f_I)}},
      {"Abs_32f_I",
       1,
       1,
       true,
       one(ref_mksAbs_32f_I),
       {one(w7_mksAbs_32f_I), one(v8_mksAbs_32f_I), one(p8_mksAbs_32f_I)}},
      {"Flip_32f_I",
       1,
       1,
       true,
       one(ref_mksFlip_32f_I),
       {one(w7_mksFlip_32f_I), one(v8_mksFlip_32f_I), one(p8_mksFlip_32f_I)}},
      {"Mul_32fc",
       3,
       2,
       false,
       binC(ref_mksMul_32fc),
       {binC(w7_mksMul_32fc), binC(v8_mksMul_32fc), binC(p8_mksMul_32fc)}},
      {"AddProduct_32fc",
       3,
       2,
       false,
       binC(ref_mksAddProduct_32fc),
       {binC(w7_mksAddProduct_32fc), binC(v8_mksAddProduct_32fc), binC(p8_mksAddProduct_32fc)},
       binC(ref_w7_mksAddProduct_32fc)},
  };
  // Two ordinary constants, then the values that have shortcuts, zero of either sign and one, and
  // a NaN that must not take them.
  float const kConsts[] = {1.7f, -0.3f, 0.0f, -0.0f, 1.0f, kQNaN};
  for (float v : kConsts) {
    // to_string writes six decimals, so 1.7f gives the tag (1.700000). The long-array test selects
    // routines by the start of these names and depends on this spelling.
    const std::string tag = "(" + std::to_string(v) + ")";
    // Adding zero is a plain copy, so NaN payloads must match there; v == 0.0f also holds for -0.
    r.push_back({"AddC_32f" + tag,
                 2,
                 1,
                 v == 0.0f,
                 withConst(ref_mksAddC_32f, v),
                 {withConst(w7_mksAddC_32f, v), withConst(v8_mksAddC_32f, v), withConst(p8_mksAddC_32f, v)}});
    // Here one is the constant that copies bits. Multiplying by zero needs no exact NaN rule,
    // since its output is +0 and contains no NaN.
    r.push_back({"MulC_32f" + tag,
                 2,
                 1,
                 v == 1.0f,
                 withConst(ref_mksMulC_32f, v),
                 {withConst(w7_mksMulC_32f, v), withConst(v8_mksMulC_32f, v), withConst(p8_mksMulC_32f, v)}});
    r.push_back({"AddC_32f_I" + tag,
                 1,
                 1,
                 v == 0.0f,
                 constI(ref_mksAddC_32f_I, v),
                 {constI(w7_mksAddC_32f_I, v), constI(v8_mksAddC_32f_I, v), constI(p8_mksAddC_32f_I, v)}});
    r.push_back({"MulC_32f_I" + tag,
                 1,
                 1,
                 v == 1.0f,
                 constI(ref_mksMulC_32f_I, v),
                 {constI(w7_mksMulC_32f_I, v), constI(v8_mksMulC_32f_I, v), constI(p8_mksMulC_32f_I, v)}});
    // Two floats per element make the buffers large enough for doubles; the float constant is
    // widened exactly, so reference and kernel get the same multiplier.
    r.push_back({"MulC_64f_I" + tag,
                 1,
                 2,
                 v == 1.0f,
                 constI64(ref_mksMulC_64f_I, v),
                 {constI64(w7_mksMulC_64f_I, v), constI64(v8_mksMulC_64f_I, v), constI64(p8_mksMulC_64f_I, v)}});
  }
  return r;
}

// Runs one routine at one placement and length; returns a description of the first mismatch.
std::string compareAt(Routine const& r, int formIndex, std::array<std::size_t, 3> offsets, int len, std::mt19937& rng) {
  // Lengths are in elements but buffers and comparisons are in floats: 5 complex elements need 10
  // floats.
  const std::size_t floats = std::size_t(len) * r.floatsPerElem;
  // in goes to the reference and out to the form under test. Both start with the same bits at the
  // same offsets, so a difference afterwards comes from the routines.
  std::vector<GuardedBuffer<float>> in, out;
  for (int k = 0; k < r.arrays; ++k) {
    in.emplace_back(floats, offsets[k]);
    fillFloats(rng, in.back(), floats);
    out.emplace_back(floats, offsets[k]);
    std::memcpy(out.back().data(), in.back().data(), floats * sizeof(float));
  }
  // Pointers are collected only after all the buffers exist, because emplace_back may move the
  // earlier ones when the vector grows.
  Arrays refArgs{}, formArgs{};
  for (int k = 0; k < r.arrays; ++k) {
    refArgs[k] = in[k].data();
    formArgs[k] = out[k].data();
  }
  // Form 1 uses its own reference where one is given, since its summation order can change the
  // last bits; an empty refW7 tests as false and falls back to the common one.
  int const stRef = (formIndex == 1 && r.refW7) ? r.refW7(refArgs, len) : r.ref(refArgs, len);
  int const stForm = r.forms[formIndex - 1](formArgs, len);
  if (stRef != stForm) return "status " + std::to_string(stForm) + " instead of " + std::to_string(stRef);
  // Sources are compared along with the destination, so a kernel that changes one of its inputs is
  // caught too.
  for (int k = 0; k < r.arrays; ++k) {
    if (!out[k].guardsIntact()) return "wrote outside array " + std::to_string(k);
    for (std::size_t i = 0; i < floats; ++i) {
      float const want = in[k].get(i), got = out[k].get(i);
      if (r.exactNaN ? bitsOf(want) != bitsOf(got) : !sameOrBothNaN(want, got)) {
        return "array " + std::to_string(k) + " float " + std::to_string(i) + ": " + std::to_string(bitsOf(got)) +
               " instead of " + std::to_string(bitsOf(want));
      }
    }
  }
  // An empty string means that everything matched.
  return {};
}

TEST_P(ArithForm, EveryRoutineMatchesTheReferenceAtEveryPlacement) {
  // Lengths around multiples of 4, 8 and 16 vary how many elements are left after the vector
  // loops; the larger ones keep those loops running for many rounds.
  const std::vector<int> lengths = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,  12,  13,
                                    15, 16, 17, 19, 23, 24, 31, 33, 47, 64, 100, 257, 1000};
  // Destination at every byte offset within 16, the sources at offsets that vary with it (whole
  // elements and odd bytes), then the sources at every offset under an aligned destination.
  std::vector<std::array<std::size_t, 3>> placements;
  // 5 and 7 are odd, so over d = 0 to 15 both sources also pass through all 16 offsets. For d = 3
  // the triple is (3, 13, 3).
  for (std::size_t d = 0; d < 16; ++d) placements.push_back({(d * 5 + 4) % 16, (d * 7 + 8) % 16, d});
  // The destination stays at offset 0 while the sources move: s = 5 gives (5, 15, 0). s = 0 would
  // put everything at offset 0.
  for (std::size_t s = 1; s < 16; ++s) placements.push_back({s, (s * 3) % 16, 0});
  // The fixed seed makes a run repeatable, and sharing the generator gives each comparison new
  // data.
  std::mt19937 rng(1234);
  for (Routine const& r : routines()) {
    for (auto const& place : placements) {
      // The written array is the last one; give each array of the routine its own offset.
      std::array<std::size_t, 3> offs = place;
      // Place[2] is the destination's offset, so it has to move to the slot of the last array that
      // the routine really has.
      if (r.arrays == 2) offs = {place[0], place[2], 0};
      if (r.arrays == 1) offs = {place[2], 0, 0};
      for (int len : lengths) {
        const std::string bad = compareAt(r, form(), offs, len, rng);
        ASSERT_TRUE(bad.empty()) << r.name << " len " << len << " offsets " << offs[0] << "," << offs[1] << ","
                                 << offs[2] << ": " << bad;
      }
    }
  }
}

// Long arrays take the non-temporal stores and prefetches; the results stay the same.
TEST_P(ArithForm, LongArraysMatchTheReference) {
  std::mt19937 rng(99);
  // Only the kernels with a large-array path, and their constants off the shortcuts.
  const std::vector<std::string> large = {"Add_32f",        "Sub_32f",        "MulC_32f(1.7",
                                          "AddC_32f_I(1.7", "MulC_32f_I(1.7", "MulC_64f_I(1.7"};
  for (Routine const& r : routines()) {
    bool wanted = false;
    // rfind with start position 0 can only match at the beginning of the name, which makes it a
    // prefix test.
    for (std::string const& l : large) wanted = wanted || r.name.rfind(l, 0) == 0;
    if (!wanted) continue;
    bool const prefetching = r.name.rfind("AddC_32f_I", 0) == 0 || r.name.rfind("MulC_32f_I", 0) == 0;
    // 140000 floats take 560000 bytes per array and 270000 take 1080000. The length counts
    // elements, so the double routine covers 1120000 bytes.
    int const len = prefetching ? 270000 : 140000;
    // Non-temporal vector stores need a 16-byte aligned address. At offset 4, three floats lead up
    // to the next boundary, while doubles placed there cannot reach one by whole elements.
    for (std::size_t off : {0u, 4u}) {
      const std::string bad = compareAt(r, form(), {off, off, off}, len, rng);
      ASSERT_TRUE(bad.empty()) << r.name << " len " << len << " offset " << off << ": " << bad;
    }
  }
}

// ---- kernels of other element types -----------------------------------------------------------

TEST_P(ArithForm, SignedSixteenBitSquaresRoundToEvenAndSaturate) {
  // The result is x*x divided by 2^sf, rounded to nearest with ties to even, then limited to
  // 32767. A negative sf multiplies instead.
  auto const sqr = pick(form(), w7_ownmksSqr_16s_ASM, v8_ownmksSqr_16s_ASM, p8_ownmksSqr_16s_ASM);
  struct Case {
    mk16s x;
    int sf;
    mk16s want;
  };
  // Ties: 2*2/8 = 0.5 gives 0, 6*6/8 = 4.5 gives 4 and 7*7/2 = 24.5 gives 24. Range: 181*181 =
  // 32761 still fits and 182*182 = 33124 saturates. (-32768)^2 is 2^30, so sf 30 gives 1 and sf 31
  // gives 0.5, rounded to 0. Zero stays zero at any scale.
  const Case cases[] = {
      {3, 2, 2},       {5, 2, 6},       {2, 3, 0},          {6, 3, 4},       {100, -2, 32767}, {-3, 2, 2},
      {181, 0, 32761}, {182, 0, 32767}, {-32768, 0, 32767}, {-32768, 30, 1}, {-32768, 31, 0},  {1, -14, 16384},
      {1, -15, 32767}, {1, -16, 32767}, {0, -40, 0},        {7, 1, 24},      {32767, 32, 0},   {32767, 40, 0},
  };
  for (Case const& c : cases) {
    // Vector lanes and the scalar tail both see the value.
    std::vector<mk16s> src(9, c.x), dst(9, 77);
    sqr(src.data(), dst.data(), 9, c.sf);
    // Index 0 lies in the first group of eight 16-bit lanes; index 8 is the one element left over.
    EXPECT_EQ(dst[0], c.want) << c.x << " sf " << c.sf;
    EXPECT_EQ(dst[8], c.want) << c.x << " sf " << c.sf;
  }
  // Every input at the scale factors where the rules change.
  std::vector<mk16s> all(65536), got(65536), want(65536);
  // Maps index 0 to -32768 and index 65535 to 32767, so each 16-bit value appears once.
  for (int i = 0; i < 65536; ++i) all[i] = mk16s(i - 32768);
  // At -15 even 1*1 becomes 32768 and saturates, so from there down each non-zero input gives
  // 32767. From 31 up the largest square, 2^30, rounds to 0 and so does everything else.
  for (int sf : {-17, -16, -15, -8, -1, 0, 1, 2, 3, 7, 15, 16, 29, 30, 31, 32, 33}) {
    sqr(all.data(), got.data(), 65536, sf);
    ref_ownmksSqr_16s(all.data(), want.data(), 65536, sf);
    ASSERT_EQ(mktest::firstBitDifference(got.data(), want.data(), 65536), -1) << "sf " << sf;
  }
}

TEST_P(ArithForm, UnsignedAndComplexSquaresFollowTheScaleRule) {
  int const f = form();
  std::vector<mk8u> b(256), b2(256), bw(256);
  for (int i = 0; i < 256; ++i) b[i] = mk8u(i);
  // The range passes both ends of the rule: at -8 an input of 1 already gives 256 and saturates,
  // at 16 the largest square 65025 still rounds to 1, and at 17 it rounds to 0.
  for (int sf = -10; sf <= 18; ++sf) {
    pick(f, w7_ownmksSqr_8u, v8_ownmksSqr_8u, p8_ownmksSqr_8u)(b.data(), b2.data(), 256, sf);
    ref_ownmksSqr_8u(b.data(), bw.data(), 256, sf);
    ASSERT_EQ(mktest::firstBitDifference(b2.data(), bw.data(), 256), -1) << "sf " << sf;
  }
  mk8u two[2] = {0, 1};
  // Source and destination are the same array, so this also checks that squaring in place works. 1
  // * 2^8 = 256 is cut to 255 while 0 stays 0.
  pick(f, w7_ownmksSqr_8u, v8_ownmksSqr_8u, p8_ownmksSqr_8u)(two, two, 2, -8);
  EXPECT_EQ(two[0], 0);
  EXPECT_EQ(two[1], 255);

  std::mt19937 rng(5);
  std::uniform_int_distribution<int> u16(0, 65535), s16(-32768, 32767);
  std::vector<mk16u> w(4000), w2(4000), ww(4000);
  for (auto& x : w) x = mk16u(u16(rng));
  // 65535 squared is 4294836225, which fits 32 bits only as unsigned; a signed intermediate would
  // turn it negative.
  w[0] = 65535;
  w[1] = 3;
  std::vector<mk16sc> c(4000), c2(4000), cw(4000);
  for (auto& x : c) x = {mk16s(s16(rng)), mk16s(s16(rng))};
  // The imaginary part 2*re*im is 2^31 here, one more than a signed 32-bit integer can hold. The
  // next entry gives -2147418112, close to the negative end.
  c[0] = {-32768, -32768};
  c[1] = {-32768, 32767};
  c[2] = {3, 1};
  // The steps around 32 matter most: 65535 squared rounds to 1 at sf 32 and to 0 at 33, while the
  // complex maximum 2^31 gives 1 at 31 and the tie 0.5, so 0, at 32.
  for (int sf : {-33, -31, -16, -3, -1, 0, 1, 2, 3, 5, 15, 16, 17, 31, 32, 33, 34, 50}) {
    pick(f, w7_ownmksSqr_16u, v8_ownmksSqr_16u, p8_ownmksSqr_16u)(w.data(), w2.data(), 4000, sf);
    ref_ownmksSqr_16u(w.data(), ww.data(), 4000, sf);
    ASSERT_EQ(mktest::firstBitDifference(w2.data(), ww.data(), 4000), -1) << "16u sf " << sf;
    pick(f, w7_ownmksSqr_16sc_ASM, v8_ownmksSqr_16sc_ASM, p8_ownmksSqr_16sc_ASM)(c.data(), c2.data(), 4000, sf);
    ref_ownmksSqr_16sc(c.data(), cw.data(), 4000, sf);
    ASSERT_EQ(mktest::firstBitDifference(c2.data(), cw.data(), 4000), -1) << "16sc sf " << sf;
  }
  // (3 + i)^2 = 8 + 6i; at sf 2: 8/4 = 2, 6/4 = 1.5 rounds to 2.
  mk16sc z[1] = {{3, 1}};
  pick(f, w7_ownmksSqr_16sc_ASM, v8_ownmksSqr_16sc_ASM, p8_ownmksSqr_16sc_ASM)(z, z, 1, 2);
  EXPECT_EQ(z[0].re, 2);
  EXPECT_EQ(z[0].im, 2);
  // (-32768 - 32768i)^2 = 0 + 2^31 i: the imaginary part saturates.
  mk16sc m[1] = {{-32768, -32768}};
  pick(f, w7_ownmksSqr_16sc_ASM, v8_ownmksSqr_16sc_ASM, p8_ownmksSqr_16sc_ASM)(m, m, 1, 0);
  EXPECT_EQ(m[0].re, 0);
  EXPECT_EQ(m[0].im, 32767);
}

TEST_P(ArithForm, OtherAbsoluteValuesAndSquaresMatchTheReference) {
  int const f = form();
  std::mt19937 rng(11);
  // 37 is one more than a multiple of 4 and of 2, and five more than a multiple of 8, so each
  // element size leaves a remainder after its 16-byte vectors.
  int const n = 37;
  std::vector<mk16s> s16(n), d16(n), r16(n);
  std::vector<mk32s> s32(n), d32(n), r32(n);
  std::vector<double> s64(n), d64(n), r64(n);
  std::vector<mk32fc> sc(n), dc(n), rc(n);
  std::vector<mk64fc> sz(n), dz(n), rz(n);
  std::uniform_int_distribution<int> i16(-32768, 32767);
  std::uniform_int_distribution<mk32s> i32(INT32_MIN, INT32_MAX);
  std::uniform_real_distribution<double> real(-100.0, 100.0);
  for (int i = 0; i < n; ++i) {
    s16[i] = mk16s(i16(rng));
    s32[i] = i32(rng);
    s64[i] = real(rng);
    sc[i] = {float(real(rng)), float(real(rng))};
    sz[i] = {real(rng), real(rng)};
  }
  // The minimum has no positive counterpart, so its absolute value saturates: -32768 gives 32767.
  // It stands at both ends to reach the start of the array and the remainder.
  s16[0] = INT16_MIN;
  s16[n - 1] = INT16_MIN;
  s32[0] = INT32_MIN;
  s32[n - 1] = INT32_MIN;
  s64[0] = -0.0;
  // Its absolute value must lose only the sign bit, which the bit comparison below verifies. In
  // the squares it is the one input that yields NaN.
  s64[1] = -std::numeric_limits<double>::quiet_NaN();
  pick(f, w7_ownmksAbs_16s, v8_ownmksAbs_16s, p8_ownmksAbs_16s)(s16.data(), d16.data(), n);
  ref_ownmksAbs_16s(s16.data(), r16.data(), n);
  EXPECT_EQ(mktest::firstBitDifference(d16.data(), r16.data(), n), -1);
  EXPECT_EQ(d16[0], 32767);
  pick(f, w7_ownmksAbs_32s, v8_ownmksAbs_32s, p8_ownmksAbs_32s)(s32.data(), d32.data(), n);
  ref_ownmksAbs_32s(s32.data(), r32.data(), n);
  EXPECT_EQ(mktest::firstBitDifference(d32.data(), r32.data(), n), -1);
  EXPECT_EQ(d32[n - 1], INT32_MAX);
  pick(f, w7_ownmksAbs_64f, v8_ownmksAbs_64f, p8_ownmksAbs_64f)(s64.data(), d64.data(), n);
  ref_ownmksAbs_64f(s64.data(), r64.data(), n);
  EXPECT_EQ(mktest::firstBitDifference(d64.data(), r64.data(), n), -1);
  // Reuses d64 and r64, so the absolute values have to be compared before this call.
  pick(f, w7_ownmksSqr_64f, v8_ownmksSqr_64f, p8_ownmksSqr_64f)(s64.data(), d64.data(), n);
  ref_ownmksSqr_64f(s64.data(), r64.data(), n);
  // The sign and payload of a NaN that went through multiplication are not compared; the remaining
  // results must match bit for bit.
  for (int i = 0; i < n; ++i) EXPECT_TRUE(mktest::sameBits(d64[i], r64[i]) || std::isnan(d64[i])) << i;
  pick(f, w7_ownmksSqr_32fc, v8_ownmksSqr_32fc, p8_ownmksSqr_32fc)(sc.data(), dc.data(), n);
  ref_ownmksSqr_32fc(sc.data(), rc.data(), n);
  EXPECT_EQ(mktest::firstBitDifference(dc.data(), rc.data(), n), -1);
  pick(f, w7_ownmksSqr_64fc, v8_ownmksSqr_64fc, p8_ownmksSqr_64fc)(sz.data(), dz.data(), n);
  ref_ownmksSqr_64fc(sz.data(), rz.data(), n);
  EXPECT_EQ(mktest::firstBitDifference(dz.data(), rz.data(), n), -1);
  // (1 + 2i)^2 = -3 + 4i
  mk32fc one[1] = {{1, 2}};
  // Input and output share the array, so the kernel needs both old parts before it stores: re is
  // 1*1 - 2*2 = -3 and im is 2*1*2 = 4.
  pick(f, w7_ownmksSqr_32fc, v8_ownmksSqr_32fc, p8_ownmksSqr_32fc)(one, one, 1);
  EXPECT_EQ(one[0].re, -3.0f);
  EXPECT_EQ(one[0].im, 4.0f);
}

// Creates the runs of the TEST_P cases above; formRange supplies the form numbers.
INSTANTIATE_TEST_SUITE_P(Forms, ArithForm, mktest::formRange(), formParamName);

// ---- dispatch ---------------------------------------------------------------------------------

TEST(ArithDispatch, EntriesReachTheChosenFormAndPassItsStatus) {
  // Calls the public entries instead of a chosen form. Indices that this CPU does not support are
  // skipped, since running their instructions could fault.
  for (int index = 0; index < 4; ++index) {
    if (!cpuHas(index)) continue;
    // Declared inside the loop so that it lasts for one iteration and covers the calls below it.
    mktest::ScopedJumpIndex scoped(index);
    // Only the builds' own summation order tells them apart.
    const mk32fc a[1] = {{1.0f, 0x1p-25f}}, b[1] = {{1.0f, 1.0f}};
    mk32fc acc[1] = {{0.0f, -1.0f}};
    ASSERT_EQ(mksAddProduct_32fc(a, b, acc, 1), 0);
    // Indices 0 and 1 both lead to the summation order of the w7 build, the higher ones to the
    // other order.
    EXPECT_EQ(acc[0].im, index <= 1 ? 0x1p-25f : 0.0f) << "index " << index;
    float v[3] = {1, 2, 3};
    EXPECT_EQ(mksFlip_32f_I(v, 3), 0);
    EXPECT_EQ(v[0], 3.0f);
    // The null pointer comes with length 0, so the entry has to hand back the null error that the
    // form reports first.
    EXPECT_EQ(mksMulC_32f_I(2.0f, nullptr, 0), mkStsNullPtrErr);
    EXPECT_EQ(mksSub_32f(v, v, v, 0), mkStsSizeErr);
    float sum[3];
    // v was reversed above and now holds 3, 2, 1, so the last sum is 1 + 1 = 2.
    EXPECT_EQ(mksAdd_32f(v, v, sum, 3), 0);
    EXPECT_EQ(sum[2], 2.0f);
    double d[2] = {1.5, -2.0};
    EXPECT_EQ(mksMulC_64f_I(4.0, d, 2), 0);
    EXPECT_EQ(d[1], -8.0);
  }
}

}  // namespace
}  // namespace arithtest
