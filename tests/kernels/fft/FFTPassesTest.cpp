// The passes of the real FFT on their own: recombination and radix-4 passes (bit-reversed and
// natural order) of every form against the scalar reference bit for bit, their alignment and
// buffer rules, and exact values.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "../KernelTestUtil.h"
#include "FFTTestUtil.h"
#include "kernels/fft/FFTKernels.h"
#include "kernels/fft/FFTRef.h"

namespace fftpassestest {
namespace {

using mktest::bitsOf;
using mktest::firstBitDifference;
using mktest::GuardedBuffer;
using mktest::pick;

// Rounds up to a whole power of two: 32 gives 5, 33 would give 6, and 1 gives 0. The callers here
// pass powers of two, so for them the result is the exact logarithm.
int log2i(long n) {
  int m = 0;
  while ((1L << m) < n) ++m;
  return m;
}
// The shape has to go with the form under test, because the comparisons with the reference are on
// bits and not within a tolerance. Forms 2 and 3 share one shape.
RefFFTShape shapeOf(int form) { return form == 1 ? kRefShapeW7 : kRefShapeV8; }

// 32-byte aligned floats.
class Aligned {
public:
  // The 16 extra floats are 64 bytes. Rounding the start up to a 32-byte boundary skips at most 31
  // of them, so n floats still fit behind data().
  explicit Aligned(std::size_t n) : raw_(n + 16) {}
  float* data() {
    // Adding 31 and clearing the low five bits rounds up: 0x1004 becomes 0x1020, while 0x1020
    // stays as it is.
    return reinterpret_cast<float*>((reinterpret_cast<std::uintptr_t>(raw_.data()) + 31) & ~std::uintptr_t(31));
  }

private:
  std::vector<float> raw_;
};

// The tables a form builds for n complex points: base, bit reversal, twiddles.
struct Tables {
  // Aligned has no default constructor; the constructor's initialiser list replaces these sizes
  // with the real ones.
  Aligned base{1}, bitRev{1}, twd{1};
  // The base size is a quarter of 1 << bo plus slack, with 1024 standing for the lowest base
  // order, 10. For n = 8 that is 256 + 64 floats.
  Tables(int form, long n) : base(std::max(2 * n, 1024L) / 4 + 64), bitRev(n / 4 + 64), twd(2 * n + 64) {
    // d is the complex order and order the real one. For n = 32 they are 5 and 6 and bo is raised
    // to 10; for n = 4096 they are 12 and 13 and bo is 13.
    int const d = log2i(n), order = d + 1, bo = std::max(order, 10);
    pick(form, w7_mks_initTabTwdBase_32f, v8_mks_initTabTwdBase_32f, p8_mks_initTabTwdBase_32f)(bo, base.data());
    pick(form, w7_mks_initTabBitRevNorm, v8_mks_initTabBitRevNorm, p8_mks_initTabBitRevNorm)(
        d, reinterpret_cast<int*>(bitRev.data()));
    // The twiddles are derived from the base table, so base must be filled first, and bo must be
    // the order it was filled with.
    pick(form, w7_mks_initTabTwd_L1_32f, v8_mks_initTabTwd_L1_32f, p8_mks_initTabTwd_L1_32f)(d, base.data(), bo,
                                                                                             twd.data());
  }
  int const* rev() { return reinterpret_cast<int const*>(bitRev.data()); }
};

class FFTPasses : public mktest::FormTest {
protected:
  // Highest complex order of the natural-order impulse sweep; the comparison with the reference
  // goes two orders further. Sanitizer builds stop earlier to keep the run short.
  int top() const { return mktest::kSanitized ? 13 : 15; }
};
INSTANTIATE_TEST_SUITE_P(Forms, FFTPasses, mktest::formRange(), mktest::formParamName);

// ---- recombination -----------------------------------------------------------------------------

TEST_P(FFTPasses, RecombinationEqualsTheReferenceAtEveryAlignment) {
  auto const realRec =
      pick(form(), w7_mks_initTabTwdRealRec_32f, v8_mks_initTabTwdRealRec_32f, p8_mks_initTabTwdRealRec_32f);
  auto const ccsRec =
      pick(form(), w7_mks_initTabTwdCcsRec_32f, v8_mks_initTabTwdCcsRec_32f, p8_mks_initTabTwdCcsRec_32f);
  auto const fwd = pick(form(), w7_mks_cRealRecombine_32f, v8_mks_cRealRecombine_32f, p8_mks_cRealRecombine_32f);
  auto const inv = pick(form(), w7_mks_cCcsRecombine_32f, v8_mks_cCcsRecombine_32f, p8_mks_cCcsRecombine_32f);
  // Order 5 is the smallest recombination, with 16 complex points. Orders 5, 6 and 9 use a base
  // table of a higher order than their own, 14 and 19 one of exactly their order.
  for (int order : {5, 6, 9, 14, 19}) {
    if (mktest::kSanitized && order == 19) continue;
    SCOPED_TRACE(testing::Message() << "order " << order);
    // N counts floats and M complex points: order 5 gives N = 32 and M = 16, with the base table
    // still at order 10.
    int const N = 1 << order, M = N / 2, bo = std::max(order, 10);
    Aligned base((1 << bo) / 4 + 64), tables(2 * N + 64);
    pick(form(), w7_mks_initTabTwdBase_32f, v8_mks_initTabTwdBase_32f, p8_mks_initTabTwdBase_32f)(bo, base.data());
    // The pointer returned by the first builder is where the second table goes, so both share one
    // buffer and the inverse must be given ccs, not the start of tables.
    float* ccs = realRec(order, base.data(), bo, tables.data());
    ccsRec(order, base.data(), bo, ccs);
    const std::vector<float> z = ffttest::randomFloats(N, order);
    // The forward reference works in place and so starts from a copy of z. The inverse target
    // starts as zeros, so that an element the reference skips can be recognised later.
    std::vector<float> wantF(z), wantI(N, 0.0f);
    ref_mks_cRealRecombine_32f(wantF.data(), M, tables.data(), shapeOf(form()));
    ref_mks_cCcsRecombine_32f(z.data(), wantI.data(), M, ccs, shapeOf(form()));
    // Offsets are in bytes. The output sits at 16 - offset, so offset 4 pairs a source at 4 with a
    // destination at 12, and the two are then misaligned differently.
    for (std::size_t offset : {0, 4, 8, 12}) {
      GuardedBuffer<float> d(N, offset), s(N, offset), o(N, 16 - offset);
      std::memcpy(d.data(), z.data(), 4 * N);
      fwd(d.data(), M, 1, tables.data());
      ASSERT_EQ(firstBitDifference(d.data(), wantF.data(), N), -1) << "forward, offset " << offset;
      ASSERT_TRUE(d.guardsIntact());
      std::memcpy(s.data(), z.data(), 4 * N);
      // Complex element 0 is not written by the inverse. Clearing the buffer makes it equal to the
      // zeros in wantI, so the whole range can be compared.
      o.fillBytes(0);
      inv(s.data(), o.data(), M, -1, ccs);
      ASSERT_EQ(firstBitDifference(o.data(), wantI.data(), N), -1) << "inverse, offset " << offset;
      // In place, element 0 keeps the input values from z instead of zeros, which is why the
      // comparison below starts at float 2.
      inv(s.data(), s.data(), M, -1, ccs);
      ASSERT_EQ(firstBitDifference(s.data() + 2, wantI.data() + 2, N - 2), -1) << "inverse in place";
      ASSERT_TRUE(o.guardsIntact() && s.guardsIntact());
    }
    // Element 0 is neither read nor written.
    EXPECT_EQ(firstBitDifference(wantF.data(), z.data(), 2), -1);
    // wantI was created as zeros and z is random, so zeros here show that the reference left
    // element 0 alone. The forms matched wantI over the full range, so the same goes for them.
    EXPECT_EQ(wantI[0], 0.0f);
    EXPECT_EQ(wantI[1], 0.0f);
  }
}

// Compares the forms with each other rather than with the reference. Each form builds its own
// tables, so a difference in either the builder or the pass would show.
TEST(FFTPassesForms, RecombinationGivesTheSameBitsInEveryFormWithItsOwnTable) {
  int const order = 12, N = 1 << order, M = N / 2;
  const std::vector<float> z = ffttest::randomFloats(N, 3);
  std::vector<std::vector<float>> out;
  for (int f : mktest::kFormIndices) {
    // Running a form on a processor without its instructions would fault, so it is left out before
    // any of its builders is called.
    if (!mktest::cpuHas(f)) continue;
    Aligned base(1024), tables(2 * N + 64);
    pick(f, w7_mks_initTabTwdBase_32f, v8_mks_initTabTwdBase_32f, p8_mks_initTabTwdBase_32f)(order, base.data());
    pick(f, w7_mks_initTabTwdRealRec_32f, v8_mks_initTabTwdRealRec_32f, p8_mks_initTabTwdRealRec_32f)(
        order, base.data(), order, tables.data());
    std::vector<float> d(z);
    pick(f, w7_mks_cRealRecombine_32f, v8_mks_cRealRecombine_32f, p8_mks_cRealRecombine_32f)(d.data(), M, 1,
                                                                                             tables.data());
    out.push_back(d);
  }
  // out[0] belongs to the first form the processor supports and serves as the yardstick for the
  // others.
  for (auto const& o : out) EXPECT_EQ(firstBitDifference(o.data(), out[0].data(), N), -1);
}

// With M = 16, element 8 is its own mirror image, since 16 - 8 = 8. The recombination formula then
// reduces to the complex conjugate, so the result can be checked exactly.
TEST_P(FFTPasses, SmallestRecombinationConjugatesItsMiddleValue) {
  int const order = 5, N = 32, M = 16;
  Aligned base(300), tables(256);
  pick(form(), w7_mks_initTabTwdBase_32f, v8_mks_initTabTwdBase_32f, p8_mks_initTabTwdBase_32f)(10, base.data());
  pick(form(), w7_mks_initTabTwdRealRec_32f, v8_mks_initTabTwdRealRec_32f, p8_mks_initTabTwdRealRec_32f)(
      order, base.data(), 10, tables.data());
  std::vector<float> z = ffttest::randomFloats(N, 77);
  // Complex element 8 lies in floats 16 and 17. Both are saved first because the pass overwrites
  // z.
  float const re8 = z[16], im8 = z[17];
  pick(form(), w7_mks_cRealRecombine_32f, v8_mks_cRealRecombine_32f, p8_mks_cRealRecombine_32f)(z.data(), M, 1,
                                                                                                tables.data());
  EXPECT_EQ(bitsOf(z[16]), bitsOf(re8));
  EXPECT_EQ(bitsOf(z[17]), bitsOf(-im8));
}

// ---- radix-4 passes ----------------------------------------------------------------------------

// Bit-reversed copy of interleaved complex values.
std::vector<float> bitReversed(std::vector<float> const& x) {
  long const n = long(x.size()) / 2;
  int const m = log2i(n);
  std::vector<float> y(x.size());
  for (long i = 0; i < n; ++i) {
    long r = 0;
    // Bit b of i moves to bit m - 1 - b of r. For n = 8, index 1 (001) goes to 4 (100) and index 3
    // (011) to 6 (110).
    for (int b = 0; b < m; ++b) r |= ((i >> b) & 1) << (m - 1 - b);
    y[2 * r] = x[2 * i], y[2 * r + 1] = x[2 * i + 1];
  }
  return y;
}

TEST_P(FFTPasses, Radix4OnBitReversedDataEqualsTheReference) {
  auto const fwd = pick(form(), w7_mks_cRadix4Fwd_32fc, v8_mks_cRadix4Fwd_32fc, p8_mks_cRadix4Fwd_32fc);
  auto const inv = pick(form(), w7_mks_cRadix4Inv_32fc, v8_mks_cRadix4Inv_32fc, p8_mks_cRadix4Inv_32fc);
  // The sizes cover odd and even orders: 5, 6, 7, 12, 13 and 15. An odd order cannot be made of
  // radix-4 steps alone.
  for (long n : {32L, 64L, 128L, 4096L, 8192L, 32768L}) {
    Tables t(form(), n);
    const std::vector<float> x = ffttest::randomFloats(2 * n, int(n));
    for (bool const inverse : {false, true}) {
      for (int interleave : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "n " << n << (inverse ? " inverse" : " forward") << " interleave "
                                        << interleave);
        std::vector<float> want(x);
        // The reference gets the twiddle table the form itself built, so this test compares the
        // passes and not the table builders.
        ref_mks_cRadix4_32fc(want.data(), int(n), t.twd.data(), interleave, inverse, shapeOf(form()));
        auto const run = inverse ? inv : fwd;
        // Aligned data: work is never touched.
        GuardedBuffer<float> data(2 * n, 0), work(2 * n, 0);
        std::memcpy(data.data(), x.data(), 8 * n);
        run(data.data(), int(n), t.twd.data(), work.data(), interleave);
        ASSERT_EQ(firstBitDifference(data.data(), want.data(), 2 * n), -1);
        // 0xA5 is the byte the fresh buffer is filled with. Checking each of the 8 * n bytes
        // catches even a single stray write.
        for (long i = 0; i < 8 * n; ++i) ASSERT_EQ(reinterpret_cast<mk8u*>(work.data())[i], 0xA5) << "work touched";
        // Data 8 bytes off a 16-byte boundary goes through work, same bits.
        GuardedBuffer<float> off(2 * n, 8);
        std::memcpy(off.data(), x.data(), 8 * n);
        // work still holds its fill pattern from the aligned run. That is what gives the check of
        // its first byte below a meaning, so the aligned run has to come first.
        run(off.data(), int(n), t.twd.data(), work.data(), interleave);
        ASSERT_EQ(firstBitDifference(off.data(), want.data(), 2 * n), -1);
        ASSERT_TRUE(off.guardsIntact() && work.guardsIntact());
        ASSERT_NE(reinterpret_cast<mk8u*>(work.data())[0], 0xA5) << "work filled";
      }
    }
  }
}

TEST_P(FFTPasses, Radix4ImpulseAndToneGiveExactValues) {
  auto const fwd = pick(form(), w7_mks_cRadix4Fwd_32fc, v8_mks_cRadix4Fwd_32fc, p8_mks_cRadix4Fwd_32fc);
  auto const inv = pick(form(), w7_mks_cRadix4Inv_32fc, v8_mks_cRadix4Inv_32fc, p8_mks_cRadix4Inv_32fc);
  for (long n : {32L, 64L, 32768L}) {
    Tables t(form(), n);
    // With the impulse at index 0 both directions give the same output, so one set of checks
    // serves for both.
    for (auto const run : {fwd, inv}) {
      Aligned d(2 * n);
      std::fill(d.data(), d.data() + 2 * n, 0.0f);
      // Index 0 is its own bit reversal, so the impulse needs no reordering.
      d.data()[0] = 1.0f;
      // A null work pointer is fine here because the data is 32-byte aligned, and aligned data
      // does not go through work.
      run(d.data(), int(n), t.twd.data(), nullptr, 1);
      for (long i = 0; i < n; ++i) {
        ASSERT_EQ(d.data()[2 * i], 1.0f) << i;
        // Comparing bits rejects a negative zero, which a float comparison with 0.0f would accept.
        ASSERT_EQ(bitsOf(d.data()[2 * i + 1]), 0u) << i;
      }
    }
    // exp(2 pi i j k0 / n) fed in bit-reversed order transforms to n at k0.
    long const k0 = n / 8 + 3;
    std::vector<float> tone(2 * n);
    for (long j = 0; j < n; ++j) {
      // Reducing j * k0 modulo n in integers keeps the angle below one turn, so no accuracy is
      // lost on large arguments. For n = 32, k0 is 7, and j = 5 gives 35 % 32 = 3.
      tone[2 * j] = float(std::cos(2 * M_PI * double(j * k0 % n) / double(n)));
      tone[2 * j + 1] = float(std::sin(2 * M_PI * double(j * k0 % n) / double(n)));
    }
    std::vector<float> y = bitReversed(tone);
    Aligned d(2 * n);
    std::memcpy(d.data(), y.data(), 8 * n);
    fwd(d.data(), int(n), t.twd.data(), nullptr, 1);
    for (long k = 0; k < n; ++k) {
      // The tone is rounded to float, so the result is checked within a tolerance: for n = 32 the
      // peak must be 32 within 0.032 and the other magnitudes below 0.032.
      double const mag = std::hypot(d.data()[2 * k], d.data()[2 * k + 1]);
      if (k == k0)
        ASSERT_NEAR(mag, double(n), 1e-3 * n);
      else
        ASSERT_LT(mag, 1e-3 * n) << k;
    }
  }
}

TEST_P(FFTPasses, NaturalOrderEqualsBitReversalThenTheRadix4Passes) {
  auto const norm = pick(form(), w7_mks_cRadix4FwdNorm_32fc, v8_mks_cRadix4FwdNorm_32fc, p8_mks_cRadix4FwdNorm_32fc);
  auto const normInv = pick(form(), w7_mks_cRadix4InvNorm_32fc, v8_mks_cRadix4InvNorm_32fc, p8_mks_cRadix4InvNorm_32fc);
  auto const fwd = pick(form(), w7_mks_cRadix4Fwd_32fc, v8_mks_cRadix4Fwd_32fc, p8_mks_cRadix4Fwd_32fc);
  auto const inv = pick(form(), w7_mks_cRadix4Inv_32fc, v8_mks_cRadix4Inv_32fc, p8_mks_cRadix4Inv_32fc);
  // The sweep starts at 8 points, below the 32 from which the bit-reversed passes are exercised.
  for (int m = 3; m <= top() + 2; ++m) {
    long const n = 1L << m;
    Tables t(form(), n);
    const std::vector<float> x = ffttest::randomFloats(2 * n, m);
    for (bool const inverse : {false, true}) {
      SCOPED_TRACE(testing::Message() << "n " << n << (inverse ? " inverse" : " forward"));
      std::vector<float> want(2 * n);
      ref_mks_cRadix4Norm_32fc(x.data(), want.data(), int(n), t.twd.data(), inverse, shapeOf(form()));
      // Below 32 points only the natural-order reference is used. From 32 on, want is also tied to
      // the separate route of reordering first and then running the passes.
      if (n >= 32) {
        std::vector<float> y = bitReversed(x);
        Aligned a(2 * n);
        std::memcpy(a.data(), y.data(), 8 * n);
        (inverse ? inv : fwd)(a.data(), int(n), t.twd.data(), nullptr, 1);
        ASSERT_EQ(firstBitDifference(a.data(), want.data(), 2 * n), -1) << "bit reversal then the passes";
      }
      auto const run = inverse ? normInv : norm;
      // Distinct aligned dst: work untouched.
      GuardedBuffer<float> src(2 * n, 0), dst(2 * n, 0), work(2 * n, 0);
      std::memcpy(src.data(), x.data(), 8 * n);
      run(src.data(), dst.data(), int(n), t.twd.data(), t.rev(), work.data());
      ASSERT_EQ(firstBitDifference(dst.data(), want.data(), 2 * n), -1);
      // The rule that work stays untouched is asserted from 64 points up; at 8, 16 and 32 only the
      // output bits and the guards are checked.
      if (n >= 64) {
        for (long i = 0; i < 8 * n; ++i) ASSERT_EQ(reinterpret_cast<mk8u*>(work.data())[i], 0xA5) << "work touched";
      }
      // dst 8 bytes off, src 8 bytes off, and in place: the same bits.
      GuardedBuffer<float> srcOff(2 * n, 8), dstOff(2 * n, 8);
      std::memcpy(srcOff.data(), x.data(), 8 * n);
      run(srcOff.data(), dstOff.data(), int(n), t.twd.data(), t.rev(), work.data());
      ASSERT_EQ(firstBitDifference(dstOff.data(), want.data(), 2 * n), -1);
      // The in-place run destroys its input, so it comes last. It also relies on the run before
      // having left srcOff unchanged, since want was computed from x.
      run(srcOff.data(), srcOff.data(), int(n), t.twd.data(), t.rev(), work.data());
      ASSERT_EQ(firstBitDifference(srcOff.data(), want.data(), 2 * n), -1);
      ASSERT_TRUE(srcOff.guardsIntact() && dstOff.guardsIntact() && work.guardsIntact() && dst.guardsIntact());
    }
  }
}

TEST_P(FFTPasses, NaturalOrderImpulseGivesOnesAndPositiveZeros) {
  for (int m = 3; m <= top(); ++m) {
    long const n = 1L << m;
    Tables t(form(), n);
    Aligned work(2 * n);
    for (bool const inverse : {false, true}) {
      std::vector<float> d(2 * n, 0.0f);
      d[0] = 1.0f;
      // The same array is source and destination, so the reordering must not overwrite values it
      // still needs. A plain vector is also not sure to be 32-byte aligned, hence the real work
      // buffer.
      pick(form(), inverse ? w7_mks_cRadix4InvNorm_32fc : w7_mks_cRadix4FwdNorm_32fc,
           inverse ? v8_mks_cRadix4InvNorm_32fc : v8_mks_cRadix4FwdNorm_32fc,
           inverse ? p8_mks_cRadix4InvNorm_32fc : p8_mks_cRadix4FwdNorm_32fc)(d.data(), d.data(), int(n), t.twd.data(),
                                                                              t.rev(), work.data());
      for (long i = 0; i < n; ++i) {
        ASSERT_EQ(d[2 * i], 1.0f) << "n " << n << " at " << i;
        ASSERT_EQ(bitsOf(d[2 * i + 1]), 0u) << "n " << n << " at " << i;
      }
    }
  }
}

TEST(FFTPassesForms, SixteenPointSse2InverseTouchesNoWorkAndMatchesSsse3) {
  // The skip must come before the tables, because building t2 already runs form 2 code.
  if (!mktest::cpuHas(2)) GTEST_SKIP() << "needs SSSE3";
  long const n = 16;
  Tables t1(1, n), t2(2, n);
  const std::vector<float> x = ffttest::randomFloats(32, 16);
  GuardedBuffer<float> work(32, 0);
  std::vector<float> a(x), b(x);
  // Form 1 is given no bit-reversal table at this size, and work must keep its fill pattern
  // although the transform is in place. The 128 bytes checked are the 32 floats of the buffer.
  w7_mks_cRadix4InvNorm_32fc(a.data(), a.data(), 16, t1.twd.data(), nullptr, work.data());
  for (int i = 0; i < 128; ++i) ASSERT_EQ(reinterpret_cast<mk8u*>(work.data())[i], 0xA5);
  Aligned w(32);
  v8_mks_cRadix4InvNorm_32fc(b.data(), b.data(), 16, t2.twd.data(), t2.rev(), w.data());
  EXPECT_EQ(firstBitDifference(a.data(), b.data(), 32), -1);
}

TEST(FFTPassesForms, EvenOrdersGiveTheSameBitsInEveryForm) {
  // The complex orders are 6, 8, 12 and 14. At even orders the forms agree bit for bit even though
  // form 1 has another reference shape.
  for (long n : {64L, 256L, 4096L, 16384L}) {
    const std::vector<float> x = ffttest::randomFloats(2 * n, int(n));
    std::vector<std::vector<float>> out;
    for (int f : mktest::kFormIndices) {
      if (!mktest::cpuHas(f)) continue;
      Tables t(f, n);
      Aligned work(2 * n);
      std::vector<float> d(x);
      pick(f, w7_mks_cRadix4FwdNorm_32fc, v8_mks_cRadix4FwdNorm_32fc, p8_mks_cRadix4FwdNorm_32fc)(
          d.data(), d.data(), int(n), t.twd.data(), t.rev(), work.data());
      out.push_back(d);
    }
    for (auto const& o : out) EXPECT_EQ(firstBitDifference(o.data(), out[0].data(), 2 * n), -1) << n;
  }
}

}  // namespace
}  // namespace fftpassestest
