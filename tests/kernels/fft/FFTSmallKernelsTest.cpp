// Small real and complex transforms of 1 to 32 points: values against a double DFT, exact values
// the flows guarantee, the scaled twins, and every form bit for bit against the scalar reference
// in place, out of place and at every misalignment.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../KernelTestUtil.h"
#include "FFTTestUtil.h"
#include "kernels/fft/FFTKernels.h"

namespace fftsmallkernelstest {
namespace {

using mktest::bitsOf;
using mktest::firstBitDifference;
using mktest::GuardedBuffer;

// Runs small FFT kernels through function tables and checks their output by value and by bit. A
// Kernel picks one table entry by realness, direction and log2 of the point count; its run method
// finds the matching table in a Tables and calls it, so one loop over allKernels reaches the whole
// set. Random inputs are compared with the double-precision result of expected and with the output
// of table set 0, fixed inputs with outputs known by hand. The loops ask cpuHas before running a
// form, because a kernel built on instructions the processor lacks would end the process.
struct Tables {
  MksRealSmallFn const* rFwd;
  MksRealSmallScaleFn const* rFwdScale;
  MksRealSmallFn const* rInv;
  MksRealSmallScaleFn const* rInvScale;
  MksCplxSmallFn const* cFwd;
  MksCplxSmallScaleFn const* cFwdScale;
  MksCplxSmallFn const* cInv;
  MksCplxSmallScaleFn const* cInvScale;
};

// Index 0 is the scalar reference, 1 to 3 the forms.
Tables tablesOf(int index) {
  // The braces fill Tables by position. Forward and inverse tables share a type, so two names in
  // the wrong order would still compile and run the wrong direction.
  switch (index) {
    case 0:
      return {ref_tbl_rFFTfwd_small, ref_tbl_rFFTfwd_small_scale, ref_tbl_rFFTinv_small, ref_tbl_rFFTinv_small_scale,
              ref_tbl_cFFTfwd_small, ref_tbl_cFFTfwd_small_scale, ref_tbl_cFFTinv_small, ref_tbl_cFFTinv_small_scale};
    case 1:
      return {w7_tbl_rFFTfwd_small, w7_tbl_rFFTfwd_small_scale, w7_tbl_rFFTinv_small, w7_tbl_rFFTinv_small_scale,
              w7_tbl_cFFTfwd_small, w7_tbl_cFFTfwd_small_scale, w7_tbl_cFFTinv_small, w7_tbl_cFFTinv_small_scale};
    case 2:
      return {v8_tbl_rFFTfwd_small, v8_tbl_rFFTfwd_small_scale, v8_tbl_rFFTinv_small, v8_tbl_rFFTinv_small_scale,
              v8_tbl_cFFTfwd_small, v8_tbl_cFFTfwd_small_scale, v8_tbl_cFFTinv_small, v8_tbl_cFFTinv_small_scale};
    default:
      return {p8_tbl_rFFTfwd_small, p8_tbl_rFFTfwd_small_scale, p8_tbl_rFFTinv_small, p8_tbl_rFFTinv_small_scale,
              p8_tbl_cFFTfwd_small, p8_tbl_cFFTfwd_small_scale, p8_tbl_cFFTinv_small, p8_tbl_cFFTinv_small_scale};
  }
}

// One kernel of a table, unscaled (factor null) or scaled, real or complex, as one call on
// float arrays of `floats` elements.
struct Kernel {
  bool complex, inverse;
  int entry;
  // A complex point takes two floats, so entry 5 means 32 floats for a real kernel and 64 for a
  // complex one.
  int floats() const { return (complex ? 2 : 1) << entry; }
  // A null factor selects the unscaled table, so a factor of 1 still goes through the scaled twin.
  // Complex data must be interleaved as re, im pairs for the casts to fit. The two pointers may be
  // equal, which the in-place checks use.
  void run(Tables const& t, float const* src, float* dst, float const* factor) const {
    if (complex) {
      auto* s = reinterpret_cast<mk32fc const*>(src);
      auto* d = reinterpret_cast<mk32fc*>(dst);
      if (factor)
        (inverse ? t.cInvScale : t.cFwdScale)[entry](s, d, *factor);
      else
        (inverse ? t.cInv : t.cFwd)[entry](s, d);
    } else {
      if (factor)
        (inverse ? t.rInvScale : t.rFwdScale)[entry](src, dst, *factor);
      else
        (inverse ? t.rInv : t.rFwd)[entry](src, dst);
    }
  }
};

// Two kinds, two directions and six sizes give 24 kernels; the entry doubles as log2 of the size,
// from 0 for 1 point to 5 for 32 points.
std::vector<Kernel> allKernels() {
  std::vector<Kernel> k;
  for (bool c : {false, true})
    for (bool inv : {false, true})
      for (int e = 0; e < 6; ++e) k.push_back({c, inv, e});
  return k;
}

std::string describe(Kernel const& k) {
  return std::string(k.complex ? "complex " : "real ") + (k.inverse ? "inverse " : "forward ") +
         std::to_string(1 << k.entry) + " points";
}

// The double-precision result of a kernel, unnormalised.
std::vector<double> expected(Kernel const& k, std::vector<float> const& x) {
  const std::size_t n = std::size_t(1) << k.entry;
  // In the packed real layout the first two elements are purely real bins and the rest are re, im
  // pairs, so n arbitrary floats form a valid spectrum and the inverse can take random input
  // without any symmetry being forced on it.
  if (!k.complex) return k.inverse ? ffttest::dftPermToReal(x.data(), n) : ffttest::dftRealToPerm(x.data(), n);
  std::vector<ffttest::cd> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = {x[2 * i], x[2 * i + 1]};
  auto const X = ffttest::dft(v, k.inverse);
  std::vector<double> r(2 * n);
  for (std::size_t i = 0; i < n; ++i) r[2 * i] = X[i].real(), r[2 * i + 1] = X[i].imag();
  return r;
}

TEST(FFTSmallKernels, ComputeTheTransformsInThePermAndComplexLayouts) {
  for (int form = 0; form <= 3; ++form) {
    if (!mktest::cpuHas(form)) continue;
    for (Kernel const& k : allKernels()) {
      SCOPED_TRACE(describe(k) + ", form " + std::to_string(form));
      const std::vector<float> x = ffttest::randomFloats(k.floats(), 7 + k.entry);
      std::vector<float> y(k.floats());
      k.run(tablesOf(form), x.data(), y.data(), nullptr);
      // The bound is 8 * 2^-24, about 4.8e-7 or four float epsilons, and stays the same from 1 to
      // 32 points.
      EXPECT_LT(ffttest::relativeError(y.data(), expected(k, x)), 8 * 0x1p-24);
      // The scaled twin at 1/N.
      float const s = 1.0f / float(1 << k.entry);
      k.run(tablesOf(form), x.data(), y.data(), &s);
      std::vector<double> e = expected(k, x);
      // The factor is a power of two, such as 1/32 = 0.03125, so it is exact in float and scaling
      // the expected values adds no rounding of its own.
      for (double& v : e) v *= s;
      EXPECT_LT(ffttest::relativeError(y.data(), e), 8 * 0x1p-24);
    }
  }
}

// The reference runs once per kernel and scaling mode, out of place. The form under test then has
// to reproduce those bits in 16 source and destination pairings and 4 in-place runs.
TEST(FFTSmallKernels, EveryFormEqualsTheReferenceBitForBitAtEveryPlacement) {
  const Tables ref = tablesOf(0);
  for (int form = 1; form <= 3; ++form) {
    if (!mktest::cpuHas(form)) continue;
    const Tables t = tablesOf(form);
    for (Kernel const& k : allKernels()) {
      for (bool scaled : {false, true}) {
        SCOPED_TRACE(describe(k) + (scaled ? " scaled" : "") + ", form " + ffttest::formName(form));
        int const n = k.floats();
        // This factor is not a power of two, so multiplying at another point of the flow would
        // round differently and show up in the bits.
        float const factor = 0.7071f;
        float const* f = scaled ? &factor : nullptr;
        const std::vector<float> x = ffttest::randomFloats(n, 100 + n);
        std::vector<float> want(n);
        k.run(ref, x.data(), want.data(), f);
        // The offsets are in bytes and move the data by one float at a time through a 16-byte
        // vector.
        for (std::size_t srcOff : {0, 4, 8, 12}) {
          for (std::size_t dstOff : {0, 4, 8, 12}) {
            // New buffers for each pairing keep an earlier correct result from hiding an element
            // the kernel failed to write.
            GuardedBuffer<float> src(n, srcOff), dst(n, dstOff);
            std::memcpy(src.data(), x.data(), n * 4);
            k.run(t, src.data(), dst.data(), f);
            ASSERT_EQ(firstBitDifference(dst.data(), want.data(), n), -1) << "offsets " << srcOff << ", " << dstOff;
            ASSERT_TRUE(dst.guardsIntact());
            ASSERT_EQ(firstBitDifference(src.data(), x.data(), n), -1) << "the source changed";
          }
          GuardedBuffer<float> inPlace(n, srcOff);
          std::memcpy(inPlace.data(), x.data(), n * 4);
          k.run(t, inPlace.data(), inPlace.data(), f);
          ASSERT_EQ(firstBitDifference(inPlace.data(), want.data(), n), -1) << "in place at " << srcOff;
          ASSERT_TRUE(inPlace.guardsIntact());
        }
      }
    }
  }
}

// An impulse at index 0 has a flat spectrum of ones, and a constant signal has its whole sum in
// bin 0. Both come out without rounding, so the values are compared exactly.
TEST(FFTSmallKernels, RealImpulseAndConstantGiveExactValues) {
  for (int form = 0; form <= 3; ++form) {
    if (!mktest::cpuHas(form)) continue;
    const Tables t = tablesOf(form);
    for (int e = 0; e < 6; ++e) {
      int const n = 1 << e;
      SCOPED_TRACE(std::to_string(n) + " points, form " + std::to_string(form));
      std::vector<float> x(n, 0.0f), y(n);
      x[0] = 1.0f;
      t.rFwd[e](x.data(), y.data());
      for (int i = 0; i < n; ++i) {
        // Elements 0, 1 and every real part are 1; every imaginary part is a zero.
        if (i < 2 || i % 2 == 0)
          EXPECT_EQ(y[i], 1.0f) << i;
        else
          EXPECT_EQ(y[i], 0.0f) << i;
      }
      // EXPECT_EQ takes -0 and +0 as equal, so the loop above cannot see the sign of a zero. The
      // bit patterns pin it at 8 points: y[3], the imaginary part of bin 1, is -0 and y[5], that
      // of bin 2, is +0.
      if (n == 8) {
        EXPECT_EQ(bitsOf(y[3]), 0x80000000u) << "(h - d2) with h = -0";
        EXPECT_EQ(bitsOf(y[5]), 0u) << "a subtraction from +0";
      }
      std::fill(x.begin(), x.end(), 1.0f);
      t.rFwd[e](x.data(), y.data());
      EXPECT_EQ(y[0], float(n));
      for (int i = 1; i < n; ++i) EXPECT_EQ(y[i], 0.0f) << i;
    }
  }
}

TEST(FFTSmallKernels, ComplexImpulseAndConstantGiveExactValues) {
  for (int form = 0; form <= 3; ++form) {
    if (!mktest::cpuHas(form)) continue;
    const Tables t = tablesOf(form);
    for (int e = 0; e < 6; ++e) {
      int const n = 1 << e;
      SCOPED_TRACE(std::to_string(n) + " points, form " + std::to_string(form));
      // Both inputs have real, symmetric spectra, so the forward and inverse kernels share the
      // same expected values. Comparing with == leaves the sign of the zeros open.
      for (bool inv : {false, true}) {
        std::vector<mk32fc> x(n, mk32fc{0, 0}), y(n);
        x[0] = {1, 0};
        (inv ? t.cInv : t.cFwd)[e](x.data(), y.data());
        for (int k = 0; k < n; ++k) EXPECT_TRUE(y[k].re == 1.0f && y[k].im == 0.0f) << k;
        std::fill(x.begin(), x.end(), mk32fc{1, 0});
        (inv ? t.cInv : t.cFwd)[e](x.data(), y.data());
        EXPECT_TRUE(y[0].re == float(n) && y[0].im == 0.0f);
        for (int k = 1; k < n; ++k) EXPECT_TRUE(y[k].re == 0.0f && y[k].im == 0.0f) << k;
      }
    }
  }
}

TEST(FFTSmallKernels, SmallestRealTransformsMatchTheirDefinitions) {
  for (int form = 0; form <= 3; ++form) {
    if (!mktest::cpuHas(form)) continue;
    const Tables t = tablesOf(form);
    float one[1] = {2.5f}, y1[1];
    t.rFwd[0](one, y1);
    EXPECT_EQ(y1[0], 2.5f);
    t.rInvScale[0](one, y1, 0.5f);
    EXPECT_EQ(y1[0], 1.25f);
    float const two[2] = {3, 5};
    float y2[2];
    // At two points both directions are a sum and a difference: 3 + 5 = 8 and 3 - 5 = -2.
    for (const MksRealSmallFn f : {t.rFwd[1], t.rInv[1]}) {
      f(two, y2);
      EXPECT_EQ(y2[0], 8.0f);
      EXPECT_EQ(y2[1], -2.0f);
    }
    float const four[4] = {1, 2, 3, 4};
    float y4[4];
    // Bin 0 is 1 + 2 + 3 + 4 = 10, bin 2 is 1 - 2 + 3 - 4 = -2 and is stored second, and bin 1 is
    // (1 - 3) + i(4 - 2) = -2 + 2i.
    t.rFwd[2](four, y4);
    EXPECT_EQ(std::vector<float>(y4, y4 + 4), (std::vector<float>{10, -2, -2, 2}));
  }
}

// A scaled twin with factor 1 gives the unscaled bits, and with a power of two the unscaled
// bits times the factor. Complex kernels scale their results, so at 1, 2, 4, 8 and 32 points any
// factor gives the product; the 16-point kernel scales inside its last stage.
TEST(FFTSmallKernels, ScaledTwinsAgreeWithTheUnscaledResult) {
  for (int form = 0; form <= 3; ++form) {
    if (!mktest::cpuHas(form)) continue;
    const Tables t = tablesOf(form);
    for (Kernel const& k : allKernels()) {
      SCOPED_TRACE(describe(k) + ", form " + std::to_string(form));
      int const n = k.floats();
      const std::vector<float> x = ffttest::randomFloats(n, 55 + n);
      std::vector<float> plain(n), scaled(n);
      k.run(t, x.data(), plain.data(), nullptr);
      // Powers of two change just the exponent of these values, so the product has the same bits
      // wherever the kernel applies the factor.
      std::vector<float> factors = {1.0f, 2.0f, 0.25f, 1.0f / 32, 1.0f / 64};
      // Entry 4 is the 16-point kernel. Real kernels also stay with the powers of two, since other
      // factors may round differently when applied before the last additions.
      bool const anyFactor = k.complex && k.entry != 4;
      if (anyFactor) factors.insert(factors.end(), {0.70710677f, 0.17677669f, 0.3f});
      for (float const f : factors) {
        k.run(t, x.data(), scaled.data(), &f);
        for (int i = 0; i < n; ++i)
          ASSERT_TRUE(mktest::sameBits(scaled[i], plain[i] * f)) << "factor " << f << " at " << i;
      }
    }
  }
}

// The inverse reads the spectrum exactly as the forward kernel wrote it, so this also checks that
// both agree on the layout.
TEST(FFTSmallKernels, ForwardThenInverseReturnsTheSignalTimesN) {
  for (int form = 0; form <= 3; ++form) {
    if (!mktest::cpuHas(form)) continue;
    const Tables t = tablesOf(form);
    for (bool complex : {false, true}) {
      for (int e = 0; e < 6; ++e) {
        SCOPED_TRACE(std::to_string(1 << e) + (complex ? " complex" : " real") + " points, form " +
                     std::to_string(form));
        const Kernel fwd{complex, false, e}, inv{complex, true, e};
        int const n = fwd.floats();
        const std::vector<float> x = ffttest::randomFloats(n, 3 + e);
        std::vector<float> X(n), y(n);
        fwd.run(t, x.data(), X.data(), nullptr);
        inv.run(t, X.data(), y.data(), nullptr);
        // The gain is the number of points, not of floats: a complex kernel with e = 3 handles 16
        // floats but multiplies by 8.
        float const N = float(1 << e);
        std::vector<double> want(x.begin(), x.end());
        for (double& v : want) v *= N;
        EXPECT_LT(ffttest::relativeError(y.data(), want), 8 * 0x1p-24);
        float const s = 1.0f / N;
        inv.run(t, X.data(), y.data(), &s);
        EXPECT_LT(ffttest::relativeError(y.data(), std::vector<double>(x.begin(), x.end())), 8 * 0x1p-24);
      }
    }
  }
}

}  // namespace
}  // namespace fftsmallkernelstest
