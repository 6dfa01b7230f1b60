// Real transforms of orders 5 and up through the entry points: accuracy against a double DFT,
// round trips under every flag, the Perm layout, exact values, and bit-level properties (in place,
// work buffers, form agreement).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../KernelTestUtil.h"
#include "FFTTestUtil.h"
#include "kernels/fft/mksFFT.h"

namespace fftrealtransformtest {
namespace {

using ffttest::Form;

// Highest order each form transforms end to end here (the larger ones in tests/kernels_large).
int maxOrder(int) { return 22; }

// A specification built by a form, freed at scope end.
class Spec {
public:
  // EXPECT is used because the ASSERT macros return from the function and cannot stand in a
  // constructor. After a failure spec_ may still be null.
  Spec(Form const& f, int order, int flag) : f_(f) { EXPECT_EQ(f.initAlloc(&spec_, order, flag, 1), 0); }
  ~Spec() {
    if (spec_) f_.free(spec_);
  }
  // A copy would free the same specification twice.
  Spec(Spec const&) = delete;
  Spec& operator=(Spec const&) = delete;
  FFTSpec_R_32f const* get() const { return spec_; }
  int bufSize() const {
    // Starting from -1 makes a call that leaves the size unset visible to the caller.
    int s = -1;
    EXPECT_EQ(f_.getBufSize(spec_, &s), 0);
    return s;
  }

private:
  // Held by value, since the tests pass the temporary returned by f().
  Form f_;
  FFTSpec_R_32f* spec_ = nullptr;
};

class FFTReal : public ::testing::TestWithParam<int> {
protected:
  void SetUp() override {
    if (!mktest::cpuHas(GetParam()))
      GTEST_SKIP() << "processor lacks the " << ffttest::formName(GetParam()) << " instructions";
  }
  Form f() const { return ffttest::formOf(GetParam()); }
  // Sanitizer builds are capped at order 20.
  int top() const { return mktest::kSanitized ? std::min(maxOrder(GetParam()), 20) : maxOrder(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Forms, FFTReal, ::testing::Values(1, 2, 3),
                         [](auto const& info) { return std::string(ffttest::formName(info.param)); });

// Error bound relative to the spectrum's norm: a few units of 2^-24 per stage.
double bound(int order) { return 2.0 * order * 0x1p-24; }

TEST_P(FFTReal, ForwardAndInverseAgreeWithTheDoubleDFT) {
  double worst = 0;
  for (int order = 5; order <= top(); ++order) {
    SCOPED_TRACE(testing::Message() << "order " << order);
    int const n = 1 << order;
    Spec spec(f(), order, 8);
    const std::vector<float> x = ffttest::randomFloats(n, order);
    std::vector<float> X(n), y(n);
    ASSERT_EQ(f().fwd(x.data(), X.data(), spec.get(), nullptr), 0);
    // The expected spectrum is computed in double from the same float input, so the difference is
    // the error of the float transform.
    double const ef = ffttest::relativeError(X.data(), ffttest::dftRealToPerm(x.data(), n));
    EXPECT_LT(ef, bound(order));
    ASSERT_EQ(f().inv(X.data(), y.data(), spec.get(), nullptr), 0);
    // The reference starts from the float spectrum X and not from x, so the forward error does not
    // count against the inverse.
    double const ei = ffttest::relativeError(y.data(), ffttest::dftPermToReal(X.data(), n));
    EXPECT_LT(ei, bound(order));
    // Scaled so that the limit set by bound() corresponds to 2, which lets the recorded figure be
    // compared across orders.
    worst = std::max({worst, ef / (order * 0x1p-24), ei / (order * 0x1p-24)});
  }
  RecordProperty("worst_error_in_order_ulps", std::to_string(worst));
}

TEST_P(FFTReal, RoundTripsUnderEveryFlag) {
  // Each order up to 12 is run, then every third: 15, 18 and 21. Sanitizer builds end at 18.
  for (int order = 5; order <= top(); order += (order < 12 ? 1 : 3)) {
    int const n = 1 << order;
    const std::vector<float> x = ffttest::randomFloats(n, 100 + order);
    for (int flag : {1, 2, 4, 8}) {
      SCOPED_TRACE(testing::Message() << "order " << order << " flag " << flag);
      Spec spec(f(), order, flag);
      std::vector<float> v(x);
      ASSERT_EQ(f().fwdI(v.data(), spec.get(), nullptr), 0);
      if (flag == 1) {
        // The unscaled inverse of the scaled spectrum.
        Spec plain(f(), order, 8);
        // Flag 1 already scales the forward result, so an inverse built with flag 8, which does
        // not scale, brings back x itself.
        ASSERT_EQ(f().invI(v.data(), plain.get(), nullptr), 0);
      } else {
        ASSERT_EQ(f().invI(v.data(), spec.get(), nullptr), 0);
      }
      // Flags 2 and 4 must return x as well. Flag 8 scales in neither direction, so the round trip
      // returns n times the input.
      std::vector<double> want(x.begin(), x.end());
      if (flag == 8)
        for (double& w : want) w *= n;
      // Two transforms contribute their errors, hence twice the bound.
      EXPECT_LT(ffttest::relativeError(v.data(), want), 2 * bound(order));
    }
  }
}

TEST_P(FFTReal, PermLayoutAtOrder10) {
  int const n = 1024;
  Spec spec(f(), 10, 8);
  const std::vector<float> x = ffttest::randomFloats(n, 5);
  std::vector<ffttest::cd> c(x.begin(), x.end());
  const std::vector<ffttest::cd> X = ffttest::dft(c, false);
  std::vector<float> P(n);
  ASSERT_EQ(f().fwd(x.data(), P.data(), spec.get(), nullptr), 0);
  // Spectrum values grow with the square root of n for random input, and so does the tolerance:
  // 1e-5 * 32 = 3.2e-4.
  double const tol = 1e-5 * std::sqrt(double(n));
  EXPECT_NEAR(P[0], X[0].real(), tol);
  // Bins 0 and 512 are purely real for real input, so the second float can hold bin 512 in place
  // of an imaginary part that is zero.
  EXPECT_NEAR(P[1], X[512].real(), tol);
  for (int k = 1; k < 512; ++k) {
    ASSERT_NEAR(P[2 * k], X[k].real(), tol) << k;
    ASSERT_NEAR(P[2 * k + 1], X[k].imag(), tol) << k;
  }
}

TEST_P(FFTReal, ImpulseAndConstantGiveExactValues) {
  // Starts at order 0, unlike the other tests of this fixture that sweep the orders, so the
  // smallest sizes are covered too.
  for (int order = 0; order <= top(); ++order) {
    SCOPED_TRACE(testing::Message() << "order " << order);
    int const n = 1 << order;
    Spec spec(f(), order, 8);
    std::vector<float> v(n, 0.0f);
    v[0] = 1.0f;
    ASSERT_EQ(f().fwdI(v.data(), spec.get(), nullptr), 0);
    for (int i = 0; i < n; ++i) {
      // An impulse has 1 + 0i in every bin. Float 1 is the real part of the middle bin and so also
      // 1: for n = 8 the result is 1 1 1 0 1 0 1 0.
      if (i < 2 || i % 2 == 0) {
        ASSERT_EQ(v[i], 1.0f) << i;
      } else {
        ASSERT_EQ(v[i], 0.0f) << i;
      }
    }
    std::fill(v.begin(), v.end(), 1.0f);
    ASSERT_EQ(f().fwdI(v.data(), spec.get(), nullptr), 0);
    // A constant puts the whole sum into bin 0. For order 0 the loop below has nothing to check.
    ASSERT_EQ(v[0], float(n));
    for (int i = 1; i < n; ++i) ASSERT_EQ(v[i], 0.0f) << i;
  }
}

// In place, out of place, a caller's buffer off its 32-byte boundary and no buffer all give
// the same bits.
TEST_P(FFTReal, PlacementAndWorkBufferDoNotChangeBits) {
  for (int order = 5; order <= top(); ++order) {
    SCOPED_TRACE(testing::Message() << "order " << order);
    int const n = 1 << order;
    Spec spec(f(), order, 4);
    const std::vector<float> x = ffttest::randomFloats(n, 9 * order);
    for (bool const inverse : {false, true}) {
      auto const run = inverse ? f().inv : f().fwd;
      std::vector<float> want(n);
      ASSERT_EQ(run(x.data(), want.data(), spec.get(), nullptr), 0);

      // The size may be 0, so at least one byte is counted. The 64 spare bytes cover up to 31 for
      // the rounding and 8 for the offset below.
      std::vector<mk8u> buf(std::max(spec.bufSize(), 1) + 64);
      // Rounding up first and adding 8 afterwards makes the pointer miss a 32-byte boundary by
      // exactly 8, wherever the vector was allocated.
      mk8u* off8 =
          reinterpret_cast<mk8u*>((reinterpret_cast<std::uintptr_t>(buf.data()) + 31) & ~std::uintptr_t(31)) + 8;
      for (std::size_t offset : {0, 4, 8}) {
        mktest::GuardedBuffer<float> src(n, offset), dst(n, 16 - offset);
        std::memcpy(src.data(), x.data(), 4 * n);
        ASSERT_EQ(run(src.data(), dst.data(), spec.get(), off8), 0);
        ASSERT_EQ(mktest::firstBitDifference(dst.data(), want.data(), n), -1) << "offset " << offset;
        ASSERT_TRUE(dst.guardsIntact());
        auto const runI = inverse ? f().invI : f().fwdI;
        // Runs after the out-of-place call because it overwrites src. It matches want only if that
        // call left its source unchanged.
        ASSERT_EQ(runI(src.data(), spec.get(), nullptr), 0);
        ASSERT_EQ(mktest::firstBitDifference(src.data(), want.data(), n), -1) << "in place, offset " << offset;
        ASSERT_TRUE(src.guardsIntact());
      }
    }
  }
}

TEST(FFTRealForms, AgreeBitForBitWhereTheirPassesMatch) {
  const Form w7 = ffttest::formOf(1), v8 = ffttest::formOf(2), p8 = ffttest::formOf(3);
  if (!mktest::cpuHas(3)) GTEST_SKIP() << "needs SSE4.1";
  int const top = mktest::kSanitized ? 20 : 22;
  for (int order = 0; order <= top; ++order) {
    SCOPED_TRACE(testing::Message() << "order " << order);
    int const n = 1 << order;
    const std::vector<float> x = ffttest::randomFloats(n, 31 + order);
    std::vector<float> a(n), b(n), c(n);
    for (bool const inverse : {false, true}) {
      Spec sv(v8, order, 2), sp(p8, order, 2);
      ASSERT_EQ((inverse ? v8.inv : v8.fwd)(x.data(), b.data(), sv.get(), nullptr), 0);
      ASSERT_EQ((inverse ? p8.inv : p8.fwd)(x.data(), c.data(), sp.get(), nullptr), 0);
      // Their blocked plans differ only at real order 21.
      if (order != 21) {
        EXPECT_EQ(mktest::firstBitDifference(b.data(), c.data(), n), -1) << "v8 and p8";
      } else {
        // Real order 21 is complex order 20, where one form blocks by 6 bits and the other by 4.
        // Rounding then differs, so only closeness can be asked for.
        std::vector<double> cd(c.begin(), c.end());
        EXPECT_LT(ffttest::relativeError(b.data(), cd), bound(order));
      }
      // Apart from the smallest sizes, odd real orders up to 15 match because their complex order
      // is even: 9 gives 8 and 15 gives 14. Order 8 gives 7 and is compared within the bound.
      bool const same = order <= 7 || (order <= 15 && order % 2 == 1);
      Spec sw(w7, order, 2);
      ASSERT_EQ((inverse ? w7.inv : w7.fwd)(x.data(), a.data(), sw.get(), nullptr), 0);
      if (same) {
        EXPECT_EQ(mktest::firstBitDifference(a.data(), b.data(), n), -1) << "w7 and v8";
      } else {
        std::vector<double> bd(b.begin(), b.end());
        EXPECT_LT(ffttest::relativeError(a.data(), bd), bound(order));
      }
    }
  }
}

TEST_P(FFTReal, TransformWithoutWorkBufferReportsAllocationFailureBeforeWriting) {
  int const order = 7, n = 128;
  Spec spec(f(), order, 8);
  std::vector<float> x = ffttest::randomFloats(n, 1);
  mktest::GuardedBuffer<float> dst(n, 0);
  dst.fillBytes(0x5A);
  for (bool const inverse : {false, true}) {
    // Created after the specification, so that its own allocation succeeds, and anew in each
    // round, so that each direction meets the failure.
    mktest::ScopedFailingAlloc alloc(1);
    EXPECT_EQ((inverse ? f().inv : f().fwd)(x.data(), dst.data(), spec.get(), nullptr), -9);
    // No frees may be counted, since the failed call obtained nothing it would have to give back.
    EXPECT_EQ(mktest::ScopedFailingAlloc::frees(), 0);
  }
  // Checked once after both directions: if either had written to dst before returning the error,
  // the fill byte would be gone.
  for (std::size_t i = 0; i < dst.size() * 4; ++i) ASSERT_EQ(dst.bytes()[i], 0x5A);
}

}  // namespace
}  // namespace fftrealtransformtest
