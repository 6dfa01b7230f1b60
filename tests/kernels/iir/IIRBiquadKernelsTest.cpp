// Biquad block, one-sample and direct-form-1 kernels and the order-2 double block kernels: every
// form against the scalar reference bit for bit, their conversions, and the caller's rounding.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "IIRTestUtil.h"
#include "kernels/iir/IIRKernels.h"
#include "kernels/iir/IIRRef.h"
#include "kernels/mkFpControl.h"

namespace iirbiquadkernelstest {
namespace {

using iirtest::as;
using mktest::firstBitDifference;
using mktest::GuardedBuffer;

// Runs the biquad kernels of each form beside scalar reference functions on the same inputs and
// requires equal bits, save for one check that allows a difference of 1. A table holds the
// function pointers per form; the fixture picks its row by the test parameter and builds a float
// and a double state of three biquads. Feed-forward kernels turn len + 2 inputs into len
// intermediate values, feedback kernels turn those into outputs that follow two earlier outputs,
// and the one- and two-sample kernels start from the state's delay line. The two cascade tests
// chain reference kernels into a whole filter and compare it with the library entry over two
// calls, so the carried delay line is checked too.
struct Kernels {
  decltype(&w7_ownsIIRxBQ_32f) xBQ_32f;
  decltype(&w7_ownsIIRxBQ_32f_16s) xBQ_32f_16s;
  decltype(&w7_ownsIIRxBQ_64f) xBQ_64f;
  decltype(&w7_ownsIIRxBQ64f_32f) xBQ64f_32f;
  decltype(&w7_ownsIIRxBQ64f_32s) xBQ64f_32s;
  decltype(&w7_ownsIIRxBQ64f_16s) xBQ64f_16s;
  decltype(&w7_ownsIIRyBQ_32f) yBQ_32f;
  decltype(&w7_ownsIIRyBQ_32f_16s) yBQ_32f_16s;
  decltype(&w7_ownsIIRyBQ_64f) yBQ_64f;
  decltype(&w7_ownsIIRyBQ64f_32f) yBQ64f_32f;
  decltype(&w7_ownsIIRyBQ64f_32s) yBQ64f_32s;
  decltype(&w7_ownsIIRyBQ64f_16s) yBQ64f_16s;
  decltype(&w7_ownsIIRBQOne_32f) one_32f;
  decltype(&w7_ownsIIRBQOne32f_16s) one32f_16s;
  decltype(&w7_ownsIIRBQOne_64f) one_64f;
  decltype(&w7_ownsIIRBQOne64f_32f) one64f_32f;
  decltype(&w7_ownsIIRBQOne64f_32s) one64f_32s;
  decltype(&w7_ownsIIRBQOne64f_16s) one64f_16s;
  decltype(&w7_ownsIIRBQTwo_64f) two_64f;
  decltype(&w7_ownsIIRBQTwo64f_32f) two64f_32f;
  decltype(&w7_onwsIIRBQDF1_32f) df1;
  decltype(&w7_ownsIIRxAR_64f) xAR_64f;
  decltype(&w7_ownsIIRxAR64f_32f) xAR64f_32f;
  decltype(&w7_ownsIIRyAR_64f) yAR_64f;
  decltype(&w7_ownsIIRyAR64f_32f) yAR64f_32f;
};

// The index is the form number and counts from 1: 1 gives the w7 row, 2 the v8 row and 3 the p8
// row. There is no range check, so a new form needs its row here before it is added to the test
// range.
Kernels const& kernels(int index) {
  // Rows are filled by position, so they must follow the member order of the struct. The compiler
  // catches a swap only where the signatures differ; xBQ_64f and yBQ_64f, for instance, are called
  // with the same kinds of arguments.
  static const Kernels k[3] = {
      {w7_ownsIIRxBQ_32f,      w7_ownsIIRxBQ_32f_16s,  w7_ownsIIRxBQ_64f,    w7_ownsIIRxBQ64f_32f,
       w7_ownsIIRxBQ64f_32s,   w7_ownsIIRxBQ64f_16s,   w7_ownsIIRyBQ_32f,    w7_ownsIIRyBQ_32f_16s,
       w7_ownsIIRyBQ_64f,      w7_ownsIIRyBQ64f_32f,   w7_ownsIIRyBQ64f_32s, w7_ownsIIRyBQ64f_16s,
       w7_ownsIIRBQOne_32f,    w7_ownsIIRBQOne32f_16s, w7_ownsIIRBQOne_64f,  w7_ownsIIRBQOne64f_32f,
       w7_ownsIIRBQOne64f_32s, w7_ownsIIRBQOne64f_16s, w7_ownsIIRBQTwo_64f,  w7_ownsIIRBQTwo64f_32f,
       w7_onwsIIRBQDF1_32f,    w7_ownsIIRxAR_64f,      w7_ownsIIRxAR64f_32f, w7_ownsIIRyAR_64f,
       w7_ownsIIRyAR64f_32f},
      {v8_ownsIIRxBQ_32f,      v8_ownsIIRxBQ_32f_16s,  v8_ownsIIRxBQ_64f,    v8_ownsIIRxBQ64f_32f,
       v8_ownsIIRxBQ64f_32s,   v8_ownsIIRxBQ64f_16s,   v8_ownsIIRyBQ_32f,    v8_ownsIIRyBQ_32f_16s,
       v8_ownsIIRyBQ_64f,      v8_ownsIIRyBQ64f_32f,   v8_ownsIIRyBQ64f_32s, v8_ownsIIRyBQ64f_16s,
       v8_ownsIIRBQOne_32f,    v8_ownsIIRBQOne32f_16s, v8_ownsIIRBQOne_64f,  v8_ownsIIRBQOne64f_32f,
       v8_ownsIIRBQOne64f_32s, v8_ownsIIRBQOne64f_16s, v8_ownsIIRBQTwo_64f,  v8_ownsIIRBQTwo64f_32f,
       v8_onwsIIRBQDF1_32f,    v8_ownsIIRxAR_64f,      v8_ownsIIRxAR64f_32f, v8_ownsIIRyAR_64f,
       v8_ownsIIRyAR64f_32f},
      {p8_ownsIIRxBQ_32f,      p8_ownsIIRxBQ_32f_16s,  p8_ownsIIRxBQ_64f,    p8_ownsIIRxBQ64f_32f,
       p8_ownsIIRxBQ64f_32s,   p8_ownsIIRxBQ64f_16s,   p8_ownsIIRyBQ_32f,    p8_ownsIIRyBQ_32f_16s,
       p8_ownsIIRyBQ_64f,      p8_ownsIIRyBQ64f_32f,   p8_ownsIIRyBQ64f_32s, p8_ownsIIRyBQ64f_16s,
       p8_ownsIIRBQOne_32f,    p8_ownsIIRBQOne32f_16s, p8_ownsIIRBQOne_64f,  p8_ownsIIRBQOne64f_32f,
       p8_ownsIIRBQOne64f_32s, p8_ownsIIRBQOne64f_16s, p8_ownsIIRBQTwo_64f,  p8_ownsIIRBQTwo64f_32f,
       p8_onwsIIRBQDF1_32f,    p8_ownsIIRxAR_64f,      p8_ownsIIRxAR64f_32f, p8_ownsIIRyAR_64f,
       p8_ownsIIRyAR64f_32f},
  };
  // Taking the address through the w7 types in the struct also means that the v8 and p8 kernels
  // must keep exactly the same signatures.
  return k[index - 1];
}

// Each test gets fresh states, built and freed through the entries of the form under test, because
// the tables inside a state depend on the form.
class IIRBiquadKernels : public mktest::FormTest {
protected:
  void SetUp() override {
    FormTest::SetUp();
    // The base SetUp may skip the test. A skip does not leave this function by itself, so without
    // the return the entries of a skipped form would still be called.
    if (IsSkipped()) return;
    auto const taps = iirtest::lowPass(3);
    ASSERT_EQ(iirtest::entries(form()).initBQ(&s_, as<float>(taps).data(), 3, nullptr), 0);
    ASSERT_EQ(iirtest::entries(form()).initBQ64(&s64_, taps.data(), 3, nullptr), 0);
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when SetUp skipped or failed half way, hence the null checks:
    // a state that was not built is still nullptr.
    if (s_) iirtest::entries(form()).free32(s_);
    if (s64_) iirtest::entries(form()).free64(s64_);
  }
  Kernels const& k() const { return kernels(form()); }
  // Flag for the single-precision feedback references. With 0 (form 1) the current input reaches
  // the output through the table, whose entry 8 is then 1; with 1 (the other forms) that entry is
  // 0 and the input is added directly. Flag and table have to match, or the input would be counted
  // twice or not at all.
  int ownWork() const { return form() == 1 ? 0 : 1; }
  IIRState_32f* s_ = nullptr;
  IIRState64f_32f* s64_ = nullptr;
};

// Covers the empty block, lengths below one group of four, exact multiples such as 4, 8, 16 and
// 64, and their neighbours, which leave one to three values for the tail code. 101 is 25 groups
// and one single value.
const std::vector<int> kLens = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 64, 101};

template <class T>
std::vector<T> samples(int n, unsigned seed, double scale) {
  auto const v = iirtest::signal(n, seed);
  std::vector<T> r(n);
  // For integer T the conversion cuts off the fraction, and it is undefined when the product does
  // not fit. The scales leave some headroom: 30000 against 32767, and 2e9 against 2147483647.
  for (int i = 0; i < n; ++i) r[i] = T(v[i] * scale);
  return r;
}

TEST_P(IIRBiquadKernels, FeedForwardKernelsEqualTheReference) {
  for (int const len : kLens) {
    for (const std::size_t off : {0u, 4u, 8u, 12u}) {
      // Output i depends on inputs i, i + 1 and i + 2, so len outputs need len + 2 inputs. With
      // len 0 there are still two inputs and nothing may be written.
      auto const xf = samples<float>(len + 2, len, 1.0);
      auto const xs = samples<mk16s>(len + 2, len, 30000.0);
      auto const xi = samples<mk32s>(len + 2, len, 2e9);
      auto const xd = samples<double>(len + 2, len, 1.0);
      GuardedBuffer<float> w(len, off), r(len, off);
      k().xBQ_32f(xf.data(), w.data(), len, s_->xTaps);
      ref_ownsIIRxBQ_32f(xf.data(), r.data(), len, s_->xTaps);
      EXPECT_EQ(firstBitDifference(w.data(), r.data(), len), -1) << len << " " << off;
      EXPECT_TRUE(w.guardsIntact());
      // Each biquad takes 12 floats in xTaps, so + 12 selects the second one. The double table
      // below takes 6 values per biquad, hence + 6 there.
      k().xBQ_32f_16s(xs.data(), w.data(), len, s_->xTaps + 12);
      ref_ownsIIRxBQ_32f_16s(xs.data(), r.data(), len, s_->xTaps + 12);
      EXPECT_EQ(firstBitDifference(w.data(), r.data(), len), -1) << len;

      // Masking with 8 turns the offsets 0, 4, 8, 12 into 0, 0, 8, 8, since a double cannot be
      // placed on an odd multiple of 4.
      GuardedBuffer<double> wd(len, off & 8), rd(len, off & 8);
      // Generic, because the four kernels share the output type and the taps but read double,
      // float, 32-bit and 16-bit input.
      auto const cmp = [&](auto kernel, auto refk, auto const& x) {
        kernel(x.data(), wd.data(), len, s64_->xTaps + 6);
        refk(x.data(), rd.data(), len, s64_->xTaps + 6);
        EXPECT_EQ(firstBitDifference(wd.data(), rd.data(), len), -1) << len;
        EXPECT_TRUE(wd.guardsIntact());
      };
      cmp(k().xBQ_64f, ref_ownsIIRxBQ_64f, xd);
      cmp(k().xBQ64f_32f, ref_ownsIIRxBQ64f_32f, xf);
      cmp(k().xBQ64f_32s, ref_ownsIIRxBQ64f_32s, xi);
      cmp(k().xBQ64f_16s, ref_ownsIIRxBQ64f_16s, xs);
    }
  }
}

TEST_P(IIRBiquadKernels, FeedbackKernelsEqualTheReference) {
  for (int const len : kLens) {
    for (const std::size_t off : {0u, 4u, 8u, 12u}) {
      auto const w = samples<float>(len, 100 + len, 0.3);
      // The first two entries are the outputs before the block, and the kernel writes its len
      // results from index 2 on. Comparing len + 2 values therefore also covers the two history
      // entries.
      auto y = samples<float>(len + 2, 200 + len, 1.0);
      GuardedBuffer<float> a(len + 2, off), b(len + 2, off);
      for (int i = 0; i < len + 2; ++i) a.put(i, y[i]), b.put(i, y[i]);
      // The feedback tables hold 20 values per biquad, so + 20 is the second biquad in both
      // precisions.
      k().yBQ_32f(w.data(), a.data(), len, s_->yTaps + 20);
      ref_ownsIIRyBQ_32f(w.data(), b.data(), len, s_->yTaps + 20, ownWork());
      EXPECT_EQ(firstBitDifference(a.data(), b.data(), len + 2), -1) << len << " " << off;
      EXPECT_TRUE(a.guardsIntact());

      // 16-bit outputs of outputs near the bounds, scale factor -14 (times 16384).
      std::vector<mk16s> o(len + 2, 7), p(len + 2, 7);
      // Separate copies, because the kernel also writes its unconverted outputs into this array,
      // and both sides must start from the same history.
      std::vector<float> ha(y), hb(y);
      k().yBQ_32f_16s(w.data(), ha.data(), len, s_->yTaps + 20, o.data(), -14);
      ref_ownsIIRyBQ_32f_16s(w.data(), hb.data(), len, s_->yTaps + 20, p.data(), -14, ownWork());
      EXPECT_EQ(o, p) << len;
      // The 16-bit outputs start at index 2 like the others, so the fill value 7 has to survive in
      // the history slots.
      EXPECT_EQ(o[0], 7);
      // Just the last two entries are compared: they are the history a following block would need.
      // What the kernel leaves in between is not held to the reference here.
      EXPECT_EQ(firstBitDifference(ha.data() + len, hb.data() + len, 2), -1);

      auto const wd = samples<double>(len, 300 + len, 0.3);
      auto const yd = samples<double>(len + 2, 400 + len, 1.0);
      GuardedBuffer<double> c(len + 2, off & 8), d(len + 2, off & 8);
      for (int i = 0; i < len + 2; ++i) c.put(i, yd[i]), d.put(i, yd[i]);
      k().yBQ_64f(wd.data(), c.data(), len, s64_->yTaps + 20);
      ref_ownsIIRyBQ_64f(wd.data(), d.data(), len, s64_->yTaps + 20);
      EXPECT_EQ(firstBitDifference(c.data(), d.data(), len + 2), -1) << len;
      EXPECT_TRUE(c.guardsIntact());
      // The previous call overwrote everything after the history, so both buffers are filled again
      // to start this pair equal.
      for (int i = 0; i < len + 2; ++i) c.put(i, yd[i]), d.put(i, yd[i]);
      std::vector<float> fo(len + 2, 7), fp(len + 2, 7);
      k().yBQ64f_32f(wd.data(), c.data(), len, s64_->yTaps + 20, fo.data());
      ref_ownsIIRyBQ64f_32f(wd.data(), d.data(), len, s64_->yTaps + 20, fp.data());
      EXPECT_EQ(firstBitDifference(fo.data(), fp.data(), len + 2), -1) << len;
      EXPECT_EQ(firstBitDifference(c.data() + len, d.data() + len, 2), -1) << len;
      std::vector<mk32s> io(len + 2, 7), ip(len + 2, 7);
      // The buffers are not refilled here, so this pair and the next start from the first two
      // entries left by the call before. Scale factor -30 multiplies by 1073741824, so an output
      // of 2.0 already exceeds 2147483647 and has to saturate.
      k().yBQ64f_32s(wd.data(), c.data(), len, s64_->yTaps + 20, io.data(), -30);
      ref_ownsIIRyBQ64f_32s(wd.data(), d.data(), len, s64_->yTaps + 20, ip.data(), -30);
      EXPECT_EQ(io, ip) << len;
      std::vector<mk16s> so(len + 2, 7), sp(len + 2, 7);
      k().yBQ64f_16s(wd.data(), c.data(), len, s64_->yTaps + 20, so.data(), -14);
      ref_ownsIIRyBQ64f_16s(wd.data(), d.data(), len, s64_->yTaps + 20, sp.data(), -14);
      EXPECT_EQ(so, sp) << len;
    }
  }
}

// Kernel and reference each advance a state of their own, built from the same taps. All sample
// types share that state, so the calls must come in the same order on both sides.
TEST_P(IIRBiquadKernels, OneAndTwoSampleKernelsEqualTheReference) {
  auto const x = samples<float>(50, 7, 1.0);
  IIRState_32f* r = nullptr;
  IIRState64f_32f* r64 = nullptr;
  auto const taps = iirtest::lowPass(3);
  ASSERT_EQ(iirtest::entries(form()).initBQ(&r, as<float>(taps).data(), 3, nullptr), 0);
  ASSERT_EQ(iirtest::entries(form()).initBQ64(&r64, taps.data(), 3, nullptr), 0);
  for (int i = 0; i < 50; ++i) {
    float a, b;
    k().one_32f(x[i], &a, s_);
    ref_ownsIIRBQOne_32f(x[i], &b, r);
    // ASSERT rather than EXPECT: once one output differs, the delay lines have usually parted too,
    // and every later sample would only repeat the failure.
    ASSERT_TRUE(mktest::sameBits(a, b)) << i;
    mk16s sa, sb;
    // Scale factor -1 doubles the result: an input of 0.5 becomes 4500 and, at a gain of 1, comes
    // out as 9000.
    k().one32f_16s(mk16s(x[i] * 9000), &sa, s_, -1);
    ref_ownsIIRBQOne32f_16s(mk16s(x[i] * 9000), &sb, r, -1);
    ASSERT_EQ(sa, sb) << i;
    double da, db;
    k().one_64f(x[i], &da, s64_);
    ref_ownsIIRBQOne_64f(x[i], &db, r64);
    ASSERT_TRUE(mktest::sameBits(da, db)) << i;
    k().one64f_32f(x[i], &a, s64_);
    ref_ownsIIRBQOne64f_32f(x[i], &b, r64);
    ASSERT_TRUE(mktest::sameBits(a, b)) << i;
    mk32s ia, ib;
    k().one64f_32s(mk32s(x[i] * 1e9), &ia, s64_, 0, 1);
    ref_ownsIIRBQOne64f_32s(mk32s(x[i] * 1e9), &ib, r64, 0, 1);
    ASSERT_EQ(ia, ib);
    k().one64f_16s(mk16s(x[i] * 9000), &sa, s64_, 0, -1);
    ref_ownsIIRBQOne64f_16s(mk16s(x[i] * 9000), &sb, r64, 0, -1);
    ASSERT_EQ(sa, sb);
  }
  // Three biquads with two delay values each make six. This finds a difference in the state that
  // has not yet reached an output.
  EXPECT_EQ(firstBitDifference(s_->dlyLine, r->dlyLine, 6), -1);
  EXPECT_EQ(firstBitDifference(s64_->dlyLine, r64->dlyLine, 6), -1);
  for (int const j : {0, 1, 2}) {
    double const xd[2] = {0.25, -0.75};
    double a[2], b[2];
    // Kernel and reference use the same state here, and the in-place call uses it a third time.
    // That works because the two-sample kernels read the delay line of biquad j without advancing
    // it; the caller updates it afterwards.
    k().two_64f(xd, a, j, s64_);
    ref_ownsIIRBQTwo_64f(xd, b, j, s64_);
    EXPECT_EQ(firstBitDifference(a, b, 2), -1);
    double io[2] = {0.25, -0.75};
    k().two_64f(io, io, j, s64_);  // in place
    EXPECT_EQ(firstBitDifference(io, b, 2), -1);
  }
  double a[2], b[2];
  k().two64f_32f(x.data(), a, s64_);
  ref_ownsIIRBQTwo64f_32f(x.data(), b, s64_);
  EXPECT_EQ(firstBitDifference(a, b, 2), -1);
  iirtest::entries(form()).free32(r);
  iirtest::entries(form()).free64(r64);
}

TEST_P(IIRBiquadKernels, DirectForm1KernelEqualsTheReference) {
  IIRState_32f* d = nullptr;
  ASSERT_EQ(iirtest::entries(form()).initDF1(&d, as<float>(iirtest::lowPass(2)).data(), 2, nullptr), 0);
  // Starts at 1, not 0: the cascade handles one and two samples itself and passes this kernel len
  // - 2, which is then at least 1.
  for (int const len : {1, 2, 3, 4, 5, 6, 7, 8, 13, 64, 203}) {
    // An offset of 2 is not a multiple of the size of a float, so no amount of single steps brings
    // the output to a 16-byte boundary.
    for (const std::size_t off : {0u, 4u, 8u, 12u, 2u}) {
      auto const x = samples<float>(len, len, 1.0);
      GuardedBuffer<float> a(len, off), b(len, off);
      // History of the kernel: the two previous inputs, then the two previous outputs. The kernel
      // replaces it with the last ones of the block, which is why it is compared after the call.
      float ha[4] = {0.5f, -0.25f, 0.125f, 0.75f}, hb[4] = {0.5f, -0.25f, 0.125f, 0.75f};
      k().df1(x.data(), a.data(), len, d->work + 32, ha);
      ref_onwsIIRBQDF1_32f(x.data(), b.data(), len, d->work + 32, hb);
      EXPECT_EQ(firstBitDifference(a.data(), b.data(), len), -1) << len << " " << off;
      EXPECT_EQ(std::memcmp(ha, hb, sizeof ha), 0);
      EXPECT_TRUE(a.guardsIntact());
    }
  }
  // The table is the one the reference computes from the normalised taps.
  float t[32];
  // Taps 5 to 9 belong to the second biquad, as does the table at work + 32. The state stores the
  // feedback taps as they are subtracted, while the table takes them as added terms, hence the
  // minus signs.
  ref_iirDf1Table(d->taps[5], d->taps[6], d->taps[7], -d->taps[8], -d->taps[9], t);
  EXPECT_EQ(firstBitDifference(t, d->work + 32, 32), -1);
  iirtest::entries(form()).free32(d);
}

TEST_P(IIRBiquadKernels, TablesEqualTheReference) {
  for (int j = 0; j < 3; ++j) {
    float const c[2] = {-s_->taps[5 * j + 3], -s_->taps[5 * j + 4]};
    float y[20];
    // The third argument is the weight of the current input in the table: 1 for form 1 and 0 for
    // the forms that add the input outside the table. The double table has no such choice.
    ref_iirFeedbackTable_32f(c, 2, form() == 1 ? 1.0f : 0.0f, y);
    EXPECT_EQ(firstBitDifference(y, s_->yTaps + 20 * j, 20), -1) << j;
    double const cd[2] = {-s64_->taps[5 * j + 3], -s64_->taps[5 * j + 4]};
    double yd[20];
    ref_iirFeedbackTable_64f(cd, 2, yd);
    EXPECT_EQ(firstBitDifference(yd, s64_->yTaps + 20 * j, 20), -1) << j;
  }
}

TEST_P(IIRBiquadKernels, Order2DoubleBlockKernelsEqualTheReference) {
  for (int const count : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 64, 1022}) {
    auto const xd = samples<double>(count + 3, count, 1.0);
    auto const xf = samples<float>(count + 2, count, 1.0);
    // The longest count, 1022, is what the cascade passes for a full block of 1024 samples,
    // because the first two outputs are computed separately.
    alignas(16) static double w[1100], r[1100];
    for (int const shift : {0, 1}) {  // double input on a 16-byte boundary, or 8 off it
      std::vector<double> in(count + 4);
      double* p = in.data();
      // Moves on by one double when the alignment is not the wanted one. If the vector starts on a
      // 16-byte boundary, shift 0 stays there and shift 1 moves 8 bytes; the two spare elements
      // leave room for it.
      if (((reinterpret_cast<std::uintptr_t>(p) & 15) == 0) != (shift == 0)) ++p;
      std::copy(xd.begin(), xd.begin() + count + 2, p);
      k().xAR_64f(p, w, count, s64_->xTaps, 2);
      // The kernel sees the address, but the scalar reference has to be told the alignment, since
      // the order of the additions, and so the last bit, may depend on it.
      ref_ownsIIRxAR_64f(p, r, count, s64_->xTaps, 2, shift);
      EXPECT_EQ(firstBitDifference(w, r, count), -1) << count << " " << shift;
    }
    k().xAR64f_32f(xf.data(), w, count, s64_->xTaps, 2);
    ref_ownsIIRxAR64f_32f(xf.data(), r, count, s64_->xTaps, 2);
    EXPECT_EQ(firstBitDifference(w, r, count), -1) << count;

    auto ya = samples<double>(count + 2, 500 + count, 1.0), yb = ya;
    // Both sides get the kernel's w, so a difference in the feed-forward step does not show up
    // again as a feedback failure.
    k().yAR_64f(w, ya.data(), count, s64_->yTaps, 2);
    ref_ownsIIRyAR_64f(w, yb.data(), count, s64_->yTaps, 2);
    EXPECT_EQ(firstBitDifference(ya.data(), yb.data(), count + 2), -1) << count;
    std::vector<float> fa(count + 2, 7), fb(count + 2, 7);
    k().yAR64f_32f(w, ya.data(), count, s64_->yTaps, 2, fa.data());
    ref_ownsIIRyAR64f_32f(w, yb.data(), count, s64_->yTaps, 2, fb.data());
    EXPECT_EQ(firstBitDifference(fa.data(), fb.data(), count + 2), -1) << count;
    // The doubles behind the float outputs matter as well: the cascade builds its new delay line
    // from the last two.
    EXPECT_EQ(firstBitDifference(ya.data() + count, yb.data() + count, 2), -1) << count;
  }
}

// ---- conversions -----------------------------------------------------------------------------

// Runs single values through the identity feedback table, so that the output is the value itself.
struct Converted {
  mk16s f16;  // float kernel, 16-bit
  mk16s d16;  // double kernel, 16-bit
  mk32s d32;  // double kernel, 32-bit
};

// With zero history and a table that passes just the current input, each output equals v before
// scaling, so only the conversion is under test. Both code paths must agree, and the result of the
// group path is returned.
Converted convert(Kernels const& k, int index, double v, int sf) {
  alignas(16) float yt[20] = {};
  alignas(16) double yd[20] = {};
  // For forms 2 and 3 this leaves the whole float table at zero. The output is still v, because
  // those forms add the input outside the table.
  yt[8] = index == 1 ? 1.0f : 0.0f;  // D of the form
  yd[8] = 1.0;
  yt[13] = yt[18] = yt[8];
  yd[13] = yd[18] = 1.0;
  Converted c{};
  // Four values so that the group step converts them (the first) and one single (the fifth).
  for (int const len : {4, 1}) {
    alignas(16) float w[4] = {float(v), float(v), float(v), float(v)};
    alignas(16) double wd[4] = {v, v, v, v};
    float h[6] = {};
    double hd[6] = {};
    mk16s o16[6] = {}, p16[6] = {};
    mk32s o32[6] = {};
    k.yBQ_32f_16s(w, h, len, yt, o16, sf);
    k.yBQ64f_16s(wd, hd, len, yd, p16, sf);
    k.yBQ64f_32s(wd, hd, len, yd, o32, sf);
    if (len == 4) {
      // Index 2 is the first output, after the two history slots; the arrays of 6 hold those and
      // four outputs.
      c = {o16[2], p16[2], o32[2]};
    } else {
      EXPECT_EQ(o16[2], c.f16) << v;
      EXPECT_EQ(p16[2], c.d16) << v;
      EXPECT_EQ(o32[2], c.d32) << v;
    }
  }
  return c;
}

TEST_P(IIRBiquadKernels, ConversionsSaturateAndRoundToEven) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  // Expected results per width. 3.0 with scale factor 1 is 1.5 and gives 2, 2.5 also gives 2, and
  // 3.5 gives 4: halves go to the even neighbour. NaN ends at opposite bounds, -32768 in 16 bits
  // but 2147483647 in 32 bits, so it cannot be treated like an ordinary overflow.
  struct Case {
    double v;
    int sf;
    mk16s s16;
    mk32s s32;
  } cases[] = {
      {40000.0, 0, 32767, 40000},
      {3.0e9, 0, 32767, 2147483647},
      {-40000.0, 0, -32768, -40000},
      {-3.0e9, 0, -32768, INT32_MIN},
      {2.5, 0, 2, 2},
      {3.5, 0, 4, 4},
      {-2.5, 0, -2, -2},
      {3.0, 1, 2, 2},
      {5.0, -1, 10, 10},
      {nan, 0, -32768, 2147483647},
      {2147483647.6, 0, 32767, 2147483647},
  };
  for (Case const& c : cases) {
    const Converted r = convert(k(), form(), c.v, c.sf);
    EXPECT_EQ(r.f16, c.s16) << c.v;
    EXPECT_EQ(r.d16, c.s16) << c.v;
    EXPECT_EQ(r.d32, c.s32) << c.v;
  }
}

TEST_P(IIRBiquadKernels, ConversionsFollowTheCallersRoundingMode) {
  // The mode belongs to the whole thread, so it is saved here and restored before the checks;
  // otherwise later tests would round down as well.
  const mk32u before = ps_get_ssx();
  ps_set_ssx(0x2000, 0x6000);  // round down
  const Converted a = convert(k(), form(), 2.5, 0);
  const Converted b = convert(k(), form(), -2.5, 0);
  const mk32u during = ps_get_ssx();
  ps_set_ssx(before & 0x6000, 0x6000);
  EXPECT_EQ(during & 0x6000, 0x2000u) << "the kernels leave the caller's mode";
  EXPECT_EQ(a.f16, 2);
  EXPECT_EQ(a.d16, 2);
  EXPECT_EQ(a.d32, 2);
  // This is the telling half of the test: rounding to even would give -2, whereas 2.5 gives 2 in
  // both modes.
  EXPECT_EQ(b.f16, -3);
  EXPECT_EQ(b.d16, -3);
  EXPECT_EQ(b.d32, -3);
}

TEST_P(IIRBiquadKernels, OneSampleKernelAndBlockPathAgreeOnASingleBiquad) {
  auto const taps = iirtest::lowPass(1);
  auto const x = samples<float>(64, 11, 0.5);
  IIRState64f_32f* a = nullptr;
  IIRState64f_32f* b = nullptr;
  ASSERT_EQ(iirtest::entries(form()).initBQ64(&a, taps.data(), 1, nullptr), 0);
  ASSERT_EQ(iirtest::entries(form()).initBQ64(&b, taps.data(), 1, nullptr), 0);
  auto const xi = samples<mk32s>(64, 11, 1e9);
  // Block path of the 32-bit members: Two, x and y kernels; one-sample path alongside.
  std::vector<double> w(62), hist(64);
  std::vector<mk32s> blk(64), one(64);
  std::vector<double> xd(xi.begin(), xi.end());
  // 64 inputs give 62 feed-forward values. The first two outputs come from the two-sample kernel
  // and the fresh delay line, and the feedback kernel continues from them at index 2.
  k().xBQ64f_32s(xi.data(), w.data(), 62, a->xTaps);
  k().two_64f(xd.data(), hist.data(), 0, a);
  // Dividing by 4 is scale factor 2, done by hand because the two-sample kernel returns unscaled
  // doubles.
  for (int i = 0; i < 2; ++i) blk[i] = mk32s(std::nearbyint(hist[i] / 4));
  k().yBQ64f_32s(w.data(), hist.data(), 62, a->yTaps, blk.data(), 2);
  for (int i = 0; i < 64; ++i) k().one64f_32s(xi[i], &one[i], b, 0, 2);
  // The two paths add the same products in a different order, so a value close to a half may round
  // either way; hence a tolerance of 1 instead of equality.
  for (int i = 0; i < 64; ++i) EXPECT_NEAR(blk[i], one[i], 1) << i;
  iirtest::entries(form()).free64(a);
  iirtest::entries(form()).free64(b);
}

// The single-precision cascade of each form composed from the reference kernels: blocks of the
// x and y kernels (SSE2), or the direct-form-1 kernel over the whole length (SSSE3, SSE4.1).
void refCascade(int form, float const* src, float* dst, int len, IIRState_32f* s) {
  int const B = s->numBq;
  if (form == 1) {
    std::vector<float> work(1024);
    for (int off = 0; off < len; off += 1024) {
      int const n = std::min(1024, len - off);
      float const* in = src + off;
      float* y = dst + off;
      // Short blocks go sample by sample through all biquads. With 3 biquads the limit is 12, so
      // 1030 samples make one block of 1024 and a tail of 6 on this path. The limit must match the
      // library's, as the two paths may differ in the last bit.
      if (n <= 4 * B) {
        for (int i = 0; i < n; ++i) ref_ownsIIRBQOne_32f(in[i], y + i, s);
        continue;
      }
      for (int j = 0; j < B; ++j) {
        float const* x = j == 0 ? in : y;
        float const* t = s->taps + 5 * j;
        float* d = s->dlyLine + 2 * j;
        ref_ownsIIRxBQ_32f(x, work.data(), n - 2, s->xTaps + 12 * j);
        // The edge inputs are read before y is written, because from the second biquad on, or when
        // filtering in place, x and y are the same memory.
        float const x0 = x[0], x1 = x[1], xm2 = x[n - 2], xm1 = x[n - 1];
        float const y0 = t[0] * x0 + d[0];
        float const y1 = ((d[1] - t[3] * y0) + t[0] * x1) + t[1] * x0;
        y[0] = y0, y[1] = y1;
        // The new delay line consists of an input part, computed here while the inputs still
        // exist, and a feedback part that is added once the last two outputs are known.
        float const d0 = t[2] * xm2 + t[1] * xm1, d1 = t[2] * xm1;
        ref_ownsIIRyBQ_32f(work.data(), y, n - 2, s->yTaps + 20 * j, 0);
        d[0] = (-t[4] * y[n - 2] + -t[3] * y[n - 1]) + d0;
        d[1] = -t[4] * y[n - 1] + d1;
      }
    }
    return;
  }
  // The direct-form-1 history sits behind the 2 * B delay values. It is set up again for every
  // biquad, so it is scratch space and not state carried between calls.
  float* hist = s->dlyLine + 2 * B;
  for (int j = 0; j < B; ++j) {
    float const* x = j == 0 ? src : dst;
    float const* t = s->taps + 5 * j;
    float* d = s->dlyLine + 2 * j;
    float const b0 = t[0], b1 = t[1], b2 = t[2], a1 = t[3], a2 = t[4];
    // One and two samples are handled apart, since the kernel below needs two finished outputs and
    // at least one more sample.
    if (len == 1) {
      float const x0 = x[0], y = b0 * x0 + d[0];
      d[0] = (b1 * x0 + d[1]) - a1 * y;
      d[1] = b2 * x0 - a2 * y;
      dst[0] = y;
    } else if (len == 2) {
      float const x0 = x[0], x1 = x[1];
      float const y0 = b0 * x0 + d[0], y1 = ((b0 * x1 + b1 * x0) + d[1]) - a1 * y0;
      d[0] = ((b1 * x1 + b2 * x0) - a1 * y1) - a2 * y0;
      d[1] = b2 * x1 - a2 * y1;
      dst[0] = y0, dst[1] = y1;
    } else {
      float const x0 = x[0], x1 = x[1], xm2 = x[len - 2], xm1 = x[len - 1];
      // y1 is summed in another order than in the two-sample branch, where b1 * x0 is added before
      // the delay value. The branches cannot be merged without changing last bits.
      float const y0 = b0 * x0 + d[0], y1 = ((b0 * x1 + d[1]) - a1 * y0) + b1 * x0;
      hist[0] = x0, hist[1] = x1, hist[2] = y0, hist[3] = y1;
      float const d0 = b1 * xm1 + b2 * xm2, d1 = b2 * xm1;
      dst[0] = y0, dst[1] = y1;
      // The kernel starts at the third sample, with the first two inputs and outputs as its
      // history.
      ref_onwsIIRBQDF1_32f(x + 2, dst + 2, len - 2, s->work + 32 * j, hist);
      d[0] = (d0 - a1 * dst[len - 1]) - a2 * dst[len - 2];
      d[1] = d1 - a2 * dst[len - 1];
    }
  }
}

TEST_P(IIRBiquadKernels, CascadeEqualsTheReferenceKernelsComposed) {
  for (int const B : {1, 3, 4, 7, 70}) {  // 70: more than the interleaved paths take
    std::vector<double> taps;
    for (int j = 0; j < B; ++j) {
      // The cutoff runs from 0.05 to 0.33 in steps of 0.04 and repeats after eight biquads, so
      // neighbouring sections differ and a mix-up of their taps changes the output.
      auto const t = iirtest::lowPass(1, 0.05 + 0.04 * (j % 8));
      taps.insert(taps.end(), t.begin(), t.end());
    }
    // 4 and 5 lie on both sides of the 4 * B limit for one biquad, and 29 is just above it for
    // seven. 1030 and 2500 cross the 1024 block border and leave tails of 6 and 452.
    for (int const len : {1, 2, 3, 4, 5, 9, 29, 30, 1030, 2500}) {
      for (const std::size_t off : {0u, 4u, 8u, 12u}) {
        for (bool const inPlace : {false, true}) {
          IIRState_32f* a = nullptr;
          IIRState_32f* b = nullptr;
          ASSERT_EQ(iirtest::entries(form()).initBQ(&a, as<float>(taps).data(), B, nullptr), 0);
          ASSERT_EQ(iirtest::entries(form()).initBQ(&b, as<float>(taps).data(), B, nullptr), 0);
          auto const x = samples<float>(len, len + B, 1.0);
          GuardedBuffer<float> y(len, off), z(len, off);
          for (int call = 0; call < 2; ++call) {  // the second call starts from the carried delay line
            if (inPlace)
              for (int i = 0; i < len; ++i) y.put(i, x[i]), z.put(i, x[i]);
            iirtest::entries(form()).iir(inPlace ? y.data() : x.data(), y.data(), len, a);
            refCascade(form(), inPlace ? z.data() : x.data(), z.data(), len, b);
            ASSERT_EQ(firstBitDifference(y.data(), z.data(), len), -1) << B << " " << len << " " << off;
            // Covers 2 * B values, the part carried to the next call; the scratch history behind
            // them is left out.
            ASSERT_EQ(firstBitDifference(a->dlyLine, b->dlyLine, 2 * B), -1) << B << " " << len;
            ASSERT_TRUE(y.guardsIntact());
          }
          iirtest::entries(form()).free32(a);
          iirtest::entries(form()).free32(b);
        }
      }
    }
  }
}

// The double-tap cascade composed from the reference kernels: the biquads as filters of order 2,
// the signal between them in double precision.
void refCascade64(float const* src, float* dst, int len, IIRState64f_32f* s) {
  int const B = s->numBq;
  alignas(16) static double w[1024], w2[1024];
  for (int off = 0; off < len; off += 1024) {
    int const n = std::min(1024, len - off);
    float const* in = src + off;
    float* out = dst + off;
    if (n <= 4 * B) {
      for (int i = 0; i < n; ++i) ref_ownsIIRBQOne64f_32f(in[i], out + i, s);
      continue;
    }
    for (int j = 0; j < B; ++j) {
      double const* t = s->taps + 5 * j;
      double* d = s->dlyLine + 2 * j;
      double xm2, xm1;
      if (j == 0) {
        ref_ownsIIRxAR64f_32f(in, w, n - 2, s->xTaps, 2);
        xm2 = in[n - 2], xm1 = in[n - 1];
        ref_ownsIIRBQTwo64f_32f(in, w2, s);
      } else {
        // w2 is 16-byte aligned, hence the final 0. This call must come before the two-sample
        // kernel, which overwrites w2[0] and w2[1] in place.
        ref_ownsIIRxAR_64f(w2, w, n - 2, s->xTaps + 6 * j, 2, 0);
        xm2 = w2[n - 2], xm1 = w2[n - 1];
        ref_ownsIIRBQTwo_64f(w2, w2, j, s);
      }
      double const d0 = t[2] * xm2 + t[1] * xm1, d1 = t[2] * xm1;
      if (j + 1 < B) {
        ref_ownsIIRyAR_64f(w, w2, n - 2, s->yTaps + 20 * j, 2);
      } else {
        // The feedback kernel writes floats from index 2 on, so the first two outputs are
        // converted here.
        out[0] = float(w2[0]), out[1] = float(w2[1]);
        ref_ownsIIRyAR64f_32f(w, w2, n - 2, s->yTaps + 20 * j, 2, out);
      }
      // Runs last: the two-sample kernel above still needs the old delay line, and the last two
      // entries of w2 exist only after the feedback kernel.
      d[0] = (-t[4] * w2[n - 2] + -t[3] * w2[n - 1]) + d0;
      d[1] = -t[4] * w2[n - 1] + d1;
    }
  }
}

TEST_P(IIRBiquadKernels, DoubleCascadeEqualsTheReferenceKernelsComposed) {
  for (int const B : {1, 2, 4, 70}) {
    std::vector<double> taps;
    for (int j = 0; j < B; ++j) {
      auto const t = iirtest::lowPass(1, 0.05 + 0.04 * (j % 8));
      taps.insert(taps.end(), t.begin(), t.end());
    }
    // 5, 9 and 17 are the first lengths above the 4 * B limit for 1, 2 and 4 biquads. With 70
    // biquads the limit is 280, so the blocks of 1024 and 452 use the block path and the tail of 6
    // does not.
    for (int const len : {1, 5, 9, 10, 17, 29, 30, 31, 1030, 2500}) {
      for (bool const inPlace : {false, true}) {
        IIRState64f_32f* a = nullptr;
        IIRState64f_32f* b = nullptr;
        ASSERT_EQ(iirtest::entries(form()).initBQ64(&a, taps.data(), B, nullptr), 0);
        ASSERT_EQ(iirtest::entries(form()).initBQ64(&b, taps.data(), B, nullptr), 0);
        auto const x = samples<float>(len, len + B, 1.0);
        std::vector<float> y(len), z(len);
        for (int call = 0; call < 2; ++call) {
          // The previous call left its output in these vectors, so the input is restored before
          // each in-place call.
          if (inPlace) y = x, z = x;
          iirtest::entries(form()).iir64(inPlace ? y.data() : x.data(), y.data(), len, a);
          refCascade64(inPlace ? z.data() : x.data(), z.data(), len, b);
          ASSERT_EQ(firstBitDifference(y.data(), z.data(), len), -1) << B << " " << len;
          ASSERT_EQ(firstBitDifference(a->dlyLine, b->dlyLine, 2 * B), -1) << B << " " << len;
        }
        iirtest::entries(form()).free64(a);
        iirtest::entries(form()).free64(b);
      }
    }
  }
}

// The range supplies the form numbers that kernels() uses as its index, so its values have to stay
// within 1 to 3.
INSTANTIATE_TEST_SUITE_P(Forms, IIRBiquadKernels, mktest::formRange(), mktest::formParamName);

}  // namespace
}  // namespace iirbiquadkernelstest
