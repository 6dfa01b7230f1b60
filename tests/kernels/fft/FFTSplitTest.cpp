// Split-array radix-4 transforms and row copies against their interleaved twins, and the
// four-way split cores with their last pass (SSSE3/SSE4.1 only).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "../KernelTestUtil.h"
#include "FFTTestUtil.h"
#include "kernels/fft/FFTKernels.h"
#include "kernels/fft/FFTTwiddle.h"

namespace fftsplittest {
namespace {

using mktest::firstBitDifference;
using mktest::GuardedBuffer;
using mktest::pick;

// Checks FFT kernels on separate real and imaginary arrays against interleaved kernels, and a
// 4n-point transform built from n-point columns. A Tables builds the base, bit-reversal and
// twiddle tables for one form and size, and the kernels take them by pointer, so it must outlive
// the calls. In the four-way tests one core call turns two of four interleaved columns into
// spectra stored as four real parts, then four imaginary parts; a last pass combines the four
// columns. The helpers join and unquad bring both layouts back to interleaved order, so that
// results can be compared bit for bit.
int log2i(long n) {
  int m = 0;
  while ((1L << m) < n) ++m;
  return m;
}

// Zero-filled float storage whose data() starts on a 32-byte boundary. The start is computed anew
// at each call and costs at most 7 of the 16 spare floats.
class Aligned {
public:
  explicit Aligned(std::size_t n) : raw_(n + 16) {}
  float* data() {
    // Adding 31 and clearing the low five bits rounds up: an address ending in 0x10 becomes 0x2f,
    // then 0x20, and an aligned address stays put.
    return reinterpret_cast<float*>((reinterpret_cast<std::uintptr_t>(raw_.data()) + 31) & ~std::uintptr_t(31));
  }

private:
  std::vector<float> raw_;
};

// The tables a form builds for n complex points: base, bit reversal, twiddles.
struct Tables {
  // The constructor's initialiser list replaces these sizes of 1.
  Aligned base{1}, bitRev{1}, twd{1};
  int bo;
  // The base table gets a quarter of 2^bo floats plus 64 spare, and max(8n, 1024) equals 2^bo. For
  // n = 32, bo is 10 and the size is 256 + 64 = 320; for n = 4096, bo is 15 and the size is 8192 +
  // 64 = 8256. A change to bo has to be matched in this size.
  Tables(int form, long n) : base(std::max(8 * n, 1024L) / 4 + 64), bitRev(n / 4 + 64), twd(2 * n + 64) {
    int const d = log2i(n);
    bo = std::max(d + 3, 10);  // room for the last pass's records of 4n
    // The base table comes first because the twiddle builder below reads it.
    pick(form, w7_mks_initTabTwdBase_32f, v8_mks_initTabTwdBase_32f, p8_mks_initTabTwdBase_32f)(bo, base.data());
    // The bit-reversal table holds ints in float storage, which works in size because both take 4
    // bytes; rev() casts back the same way.
    pick(form, w7_mks_initTabBitRevNorm, v8_mks_initTabBitRevNorm, p8_mks_initTabBitRevNorm)(
        d, reinterpret_cast<int*>(bitRev.data()));
    pick(form, w7_mks_initTabTwd_L1_32f, v8_mks_initTabTwd_L1_32f, p8_mks_initTabTwd_L1_32f)(d, base.data(), bo,
                                                                                             twd.data());
  }
  int const* rev() { return reinterpret_cast<int const*>(bitRev.data()); }
  // The last pass's records for 4 * span points: one radix-4 record of that block length.
  std::vector<float> lastRecords(long span) {
    // Each of the span positions needs three complex twiddles, or 6 floats. The 8 extra floats
    // leave room to round the start up to 16 bytes.
    std::vector<float> r(6 * span + 8);
    float* t = Aligned16(r);
    // The block length 4 * span must not exceed 2^bo. With span = n, log2 is d + 2, which the d +
    // 3 in the constructor covers.
    fft::twiddle::Radix4Record(log2i(4 * span), base.data(), bo, t);
    // The returned copy loses the alignment of t, so callers have to move it into aligned storage
    // before passing it to a kernel.
    return std::vector<float>(t, t + 6 * span);
  }
  static float* Aligned16(std::vector<float>& v) {
    return reinterpret_cast<float*>((reinterpret_cast<std::uintptr_t>(v.data()) + 15) & ~std::uintptr_t(15));
  }
};

// Split arrays joined into interleaved values.
std::vector<float> join(float const* re, float const* im, long n) {
  std::vector<float> v(2 * n);
  for (long i = 0; i < n; ++i) v[2 * i] = re[i], v[2 * i + 1] = im[i];
  return v;
}

class FFTSplit : public mktest::FormTest {
protected:
  // The loops double n up to this limit: from 8 that is 13 sizes at 32768 and 10 at 4096.
  long top() const { return mktest::kSanitized ? 4096 : 32768; }
};
INSTANTIATE_TEST_SUITE_P(Forms, FFTSplit, mktest::formRange(), mktest::formParamName);

// The interleaved twin runs once on aligned buffers and sets the expected bits. The split kernel
// must then match them for separate, identical, exchanged and overlapping arrays.
TEST_P(FFTSplit, NaturalOrderEqualsItsTwinForAnyPlacement) {
  for (long n = 8; n <= top(); n *= 2) {
    Tables tb(form(), n);
    const std::vector<float> x = ffttest::randomFloats(2 * n, unsigned(n));
    std::vector<float> re(n), im(n);
    for (long i = 0; i < n; ++i) re[i] = x[2 * i], im[i] = x[2 * i + 1];
    for (bool const inv : {false, true}) {
      SCOPED_TRACE(testing::Message() << "n " << n << (inv ? " inverse" : " forward"));
      auto const twin =
          inv ? pick(form(), w7_mks_cRadix4InvNorm_32fc, v8_mks_cRadix4InvNorm_32fc, p8_mks_cRadix4InvNorm_32fc)
              : pick(form(), w7_mks_cRadix4FwdNorm_32fc, v8_mks_cRadix4FwdNorm_32fc, p8_mks_cRadix4FwdNorm_32fc);
      auto const split =
          inv ? pick(form(), w7_mks_crRadix4InvNorm_32f, v8_mks_crRadix4InvNorm_32f, p8_mks_crRadix4InvNorm_32f)
              : pick(form(), w7_mks_crRadix4FwdNorm_32f, v8_mks_crRadix4FwdNorm_32f, p8_mks_crRadix4FwdNorm_32f);
      Aligned tw(2 * n), tout(2 * n), work(2 * n);
      std::vector<float> want(2 * n);
      std::memcpy(tw.data(), x.data(), 8 * n);
      twin(tw.data(), tout.data(), n, tb.twd.data(), tb.rev(), work.data());
      std::memcpy(want.data(), tout.data(), 8 * n);

      // At 8 points the split kernel gets null tables and no work buffer, which pins that this
      // size does not depend on them. The twin above still receives real ones.
      float const* twd = n == 8 ? nullptr : tb.twd.data();
      int const* bitRev = n == 8 ? nullptr : tb.rev();
      float* wk = n == 8 ? nullptr : work.data();
      // Separate arrays, aligned and 4 bytes off.
      for (std::size_t off : {0, 4}) {
        // The real destination takes the opposite offset to the other three arrays, so in both
        // rounds the four pointers differ in alignment.
        GuardedBuffer<float> sr(n, off), si(n, off), dr(n, 4 - off), di(n, off);
        std::memcpy(sr.data(), re.data(), 4 * n);
        std::memcpy(si.data(), im.data(), 4 * n);
        split(sr.data(), si.data(), dr.data(), di.data(), n, twd, bitRev, wk);
        ASSERT_EQ(firstBitDifference(join(dr.data(), di.data(), n).data(), want.data(), 2 * n), -1) << "offset " << off;
        ASSERT_TRUE(dr.guardsIntact() && di.guardsIntact());
      }
      // In place, swapped, and shifted by one value within one buffer.
      std::vector<float> a = re, b = im;
      split(a.data(), b.data(), a.data(), b.data(), n, twd, bitRev, wk);
      ASSERT_EQ(firstBitDifference(join(a.data(), b.data(), n).data(), want.data(), 2 * n), -1) << "in place";
      // The previous call overwrote its inputs, so they are restored. The real output now lands in
      // b, which is why b comes first in the join.
      a = re, b = im;
      split(a.data(), b.data(), b.data(), a.data(), n, twd, bitRev, wk);
      ASSERT_EQ(firstBitDifference(join(b.data(), a.data(), n).data(), want.data(), 2 * n), -1) << "swapped";
      // The sources fill [0, 2n); the real output goes to [1, n + 1) and the imaginary output to
      // [2n + 1, 3n + 1). With n = 8 the real output covers indices 1 to 8, and index 8 is the
      // first imaginary input, so the kernel must have read it before storing there.
      std::vector<float> both(3 * n + 1);
      std::memcpy(both.data(), re.data(), 4 * n);
      std::memcpy(both.data() + n, im.data(), 4 * n);
      split(both.data(), both.data() + n, both.data() + 1, both.data() + 2 * n + 1, n, twd, bitRev, wk);
      ASSERT_EQ(firstBitDifference(join(both.data() + 1, both.data() + 2 * n + 1, n).data(), want.data(), 2 * n), -1)
          << "overlapping";
    }
  }
}

// These kernels work in place and leave the result in bit-reversed order. The twin leaves the same
// order, so the arrays are compared directly, without a reordering step.
TEST_P(FFTSplit, BitReversedOrderEqualsItsTwinAndStaysInItsBuffers) {
  for (long n = 32; n <= top(); n *= 2) {
    Tables tb(form(), n);
    const std::vector<float> x = ffttest::randomFloats(2 * n, unsigned(3 * n));
    for (bool const inv : {false, true}) {
      SCOPED_TRACE(testing::Message() << "n " << n << (inv ? " inverse" : " forward"));
      auto const twin = inv ? pick(form(), w7_mks_cRadix4Inv_32fc, v8_mks_cRadix4Inv_32fc, p8_mks_cRadix4Inv_32fc)
                            : pick(form(), w7_mks_cRadix4Fwd_32fc, v8_mks_cRadix4Fwd_32fc, p8_mks_cRadix4Fwd_32fc);
      auto const split = inv ? pick(form(), w7_mks_crRadix4Inv_32f, v8_mks_crRadix4Inv_32f, p8_mks_crRadix4Inv_32f)
                             : pick(form(), w7_mks_crRadix4Fwd_32f, v8_mks_crRadix4Fwd_32f, p8_mks_crRadix4Fwd_32f);
      Aligned d(2 * n), w(2 * n);
      std::memcpy(d.data(), x.data(), 8 * n);
      twin(d.data(), n, tb.twd.data(), w.data(), 1);
      for (std::size_t off : {0, 4}) {
        // The work buffer stays at offset 0 while the data arrays move. It is guarded at exactly
        // 2n floats, so a write just past that size is caught.
        GuardedBuffer<float> re(n, off), im(n, off), work(2 * n, 0);
        for (long i = 0; i < n; ++i) re.data()[i] = x[2 * i], im.data()[i] = x[2 * i + 1];
        split(re.data(), im.data(), n, tb.twd.data(), work.data());
        ASSERT_EQ(firstBitDifference(join(re.data(), im.data(), n).data(), d.data(), 2 * n), -1) << "offset " << off;
        ASSERT_TRUE(re.guardsIntact() && im.guardsIntact() && work.guardsIntact());
      }
    }
  }
}

// The out-of-place call comes first because the second one overwrites re and im. A flat spectrum
// looks the same in natural and bit-reversed order, so one loop can check both. Comparing bits
// also rejects a negative zero.
TEST_P(FFTSplit, ImpulseGivesExactOnesAndPositiveZeros) {
  long const n = 1024;
  Tables tb(form(), n);
  Aligned work(2 * n);
  for (bool const inv : {false, true}) {
    std::vector<float> re(n, 0.0f), im(n, 0.0f), dr(n), di(n);
    re[0] = 1.0f;
    (inv ? pick(form(), w7_mks_crRadix4InvNorm_32f, v8_mks_crRadix4InvNorm_32f, p8_mks_crRadix4InvNorm_32f)
         : pick(form(), w7_mks_crRadix4FwdNorm_32f, v8_mks_crRadix4FwdNorm_32f, p8_mks_crRadix4FwdNorm_32f))(
        re.data(), im.data(), dr.data(), di.data(), n, tb.twd.data(), tb.rev(), work.data());
    (inv ? pick(form(), w7_mks_crRadix4Inv_32f, v8_mks_crRadix4Inv_32f, p8_mks_crRadix4Inv_32f)
         : pick(form(), w7_mks_crRadix4Fwd_32f, v8_mks_crRadix4Fwd_32f, p8_mks_crRadix4Fwd_32f))(
        re.data(), im.data(), n, tb.twd.data(), work.data());
    for (long i = 0; i < n; ++i) {
      ASSERT_EQ(mktest::bitsOf(dr[i]), mktest::bitsOf(1.0f)) << i;
      ASSERT_EQ(mktest::bitsOf(di[i]), 0u) << i;
      ASSERT_EQ(mktest::bitsOf(re[i]), mktest::bitsOf(1.0f)) << i;
      ASSERT_EQ(mktest::bitsOf(im[i]), 0u) << i;
    }
  }
}

TEST_P(FFTSplit, RowCopiesMoveUnitsOfTwoQuadGroups) {
  auto const merge = pick(form(), w7_mks_crFft_BlkMerge_32f, v8_mks_crFft_BlkMerge_32f, p8_mks_crFft_BlkMerge_32f);
  auto const split = pick(form(), w7_mks_crFft_BlkSplit_32f, v8_mks_crFft_BlkSplit_32f, p8_mks_crFft_BlkSplit_32f);
  // A unit is 8 complex elements, so 12 columns round up to two units, or 16 elements per row. The
  // stride of 24 leaves 8 elements per row that must not be touched.
  int const rows = 3, stride = 24, cols = 12;
  std::vector<float> re(rows * stride), im(rows * stride);
  // Real values are whole and imaginary values end in .5, so no value occurs twice and a misplaced
  // element cannot pass by chance.
  for (int i = 0; i < rows * stride; ++i) re[i] = float(i), im[i] = -float(i) - 0.5f;
  GuardedBuffer<float> buf(rows * 2 * 16, 0);
  merge(re.data(), im.data(), buf.data(), stride, rows, cols);
  ASSERT_TRUE(buf.guardsIntact()) << "more than six units";
  for (int r = 0; r < rows; ++r)
    for (int u = 0; u < 2; ++u)
      for (int half = 0; half < 2; ++half)
        for (int e = 0; e < 4; ++e) {
          // Each half unit holds four real parts, then four imaginary parts. For r = 1, u = 1,
          // half = 1 the source index starts at 24 + 8 + 4 = 36 and q at 16 * 3 + 8 = 56, so
          // re[36] is at 56 and im[36] at 60.
          float const* q = buf.data() + 16 * (2 * r + u) + 8 * half;
          int const i = r * stride + 8 * u + 4 * half + e;
          ASSERT_EQ(q[e], re[i]);
          ASSERT_EQ(q[4 + e], im[i]);
        }
  std::vector<float> r2(rows * stride, 7.0f), i2(rows * stride, 7.0f);
  split(r2.data(), i2.data(), buf.data(), stride, rows, cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < stride; ++c) {
      int const i = r * stride + c;
      // Columns 12 to 15 are copied too, since whole units move. From column 16 on the fill of 7
      // must survive; no source value there equals 7, so a copy that ran too far would show.
      ASSERT_EQ(r2[i], c < 16 ? re[i] : 7.0f) << i;
      ASSERT_EQ(i2[i], c < 16 ? im[i] : 7.0f) << i;
    }
}

// ---- four-way split ---------------------------------------------------------------------------

class FFTFourWay : public ::testing::TestWithParam<int> {
protected:
  // Skipping in SetUp keeps the test body from running, so the tests of this class need no check
  // of the processor themselves.
  void SetUp() override {
    if (!mktest::cpuHas(GetParam()))
      GTEST_SKIP() << "processor lacks the " << ffttest::formName(GetParam()) << " instructions";
  }
  bool v8() const { return GetParam() == 2; }
};
INSTANTIATE_TEST_SUITE_P(Forms, FFTFourWay, ::testing::Values(2, 3),
                         [](auto const& info) { return std::string(ffttest::formName(info.param)); });

// The pointer types come from the v8 forward kernels, so the inverse and p8 kernels must have the
// same signatures for coreOf to compile.
struct Core {
  decltype(&v8_mks_cFftFwd_CoreMT_32fc) c;
  decltype(&v8_mks_crFftFwd_CoreMT_32f) cr;
  decltype(&v8_mks_cFftFwd_Fact4_Last_32fc) last;
  decltype(&v8_mks_crFftFwd_Fact4_Last_32f) crLast;
};
Core coreOf(bool v8, bool inv) {
  if (v8)
    return inv ? Core{v8_mks_cFftInv_CoreMT_32fc, v8_mks_crFftInv_CoreMT_32f, v8_mks_cFftInv_Fact4_Last_32fc,
                      v8_mks_crFftInv_Fact4_Last_32f}
               : Core{v8_mks_cFftFwd_CoreMT_32fc, v8_mks_crFftFwd_CoreMT_32f, v8_mks_cFftFwd_Fact4_Last_32fc,
                      v8_mks_crFftFwd_Fact4_Last_32f};
  return inv ? Core{p8_mks_cFftInv_CoreMT_32fc, p8_mks_crFftInv_CoreMT_32f, p8_mks_cFftInv_Fact4_Last_32fc,
                    p8_mks_crFftInv_Fact4_Last_32f}
             : Core{p8_mks_cFftFwd_CoreMT_32fc, p8_mks_crFftFwd_CoreMT_32f, p8_mks_cFftFwd_Fact4_Last_32fc,
                    p8_mks_crFftFwd_Fact4_Last_32f};
}

// Quad-split elements [from, from + n) as interleaved values.
std::vector<float> unquad(float const* q, long from, long n) {
  std::vector<float> v(2 * n);
  for (long e = 0; e < n; ++e) {
    // Groups of four elements take 8 floats. Element 6 is lane 2 of group 1, so its real part is
    // at 8 + 2 = 10 and its imaginary part at 14. A column that starts at element n therefore
    // begins at float 2n.
    long const k = from + e;
    v[2 * e] = q[8 * (k / 4) + k % 4];
    v[2 * e + 1] = q[8 * (k / 4) + 4 + k % 4];
  }
  return v;
}

TEST_P(FFTFourWay, CoreColumnsEqualTheNaturalOrderTransform) {
  for (long n : {32L, 64L, 2048L, 4096L}) {
    // Both forms run on tables built by the v8 builders, and the reference transform below is v8
    // too, so the p8 core must match the v8 bits.
    Tables tb(2, n);
    const std::vector<float> x = ffttest::randomFloats(8 * n, unsigned(n + 1));
    for (bool const inv : {false, true}) {
      SCOPED_TRACE(testing::Message() << "n " << n << (inv ? " inverse" : " forward"));
      const Core k = coreOf(v8(), inv);
      Aligned dst(4 * n), work(4 * n);
      // The marker value shows whether the core writes to the work buffer; with an aligned
      // destination all 4n markers must remain.
      std::fill(work.data(), work.data() + 4 * n, -3.0f);
      k.c(x.data(), dst.data(), n, tb.twd.data(), tb.rev(), work.data());
      ASSERT_EQ(std::count(work.data(), work.data() + 4 * n, -3.0f), 4 * n)
          << "work touched with an aligned destination";
      for (int c = 0; c < 2; ++c) {
        Aligned col(2 * n), want(2 * n), w(2 * n);
        // The input is n rows of four complex values, 8 floats a row. Column c sits at floats 2c
        // and 2c + 1 of each row, so column 1 of row 2 is at 18 and 19.
        for (long m = 0; m < n; ++m) col.data()[2 * m] = x[8 * m + 2 * c], col.data()[2 * m + 1] = x[8 * m + 2 * c + 1];
        (inv ? v8_mks_cRadix4InvNorm_32fc : v8_mks_cRadix4FwdNorm_32fc)(col.data(), want.data(), n, tb.twd.data(),
                                                                        tb.rev(), w.data());
        ASSERT_EQ(firstBitDifference(unquad(dst.data(), c * n, n).data(), want.data(), 2 * n), -1) << "column " << c;
      }
      // The split-form core on the same values.
      std::vector<float> re(4 * n), im(4 * n);
      for (long i = 0; i < 4 * n; ++i) re[i] = x[2 * i], im[i] = x[2 * i + 1];
      Aligned sd(4 * n);
      k.cr(re.data(), im.data(), sd.data(), n, tb.twd.data(), tb.rev());
      ASSERT_EQ(firstBitDifference(sd.data(), dst.data(), 4 * n), -1) << "split form";
      // Columns 2 and 3 play no part.
      std::vector<float> y = x;
      // Floats 4 to 7 of a row are the two columns the core must ignore; a value as large as 1e6
      // would change the result if it were mixed in.
      for (long m = 0; m < n; ++m)
        for (int f = 4; f < 8; ++f) y[8 * m + f] = 1e6f;
      Aligned d2(4 * n);
      k.c(y.data(), d2.data(), n, tb.twd.data(), tb.rev(), work.data());
      ASSERT_EQ(firstBitDifference(d2.data(), dst.data(), 4 * n), -1) << "columns 2 and 3";
      // In place (n = 64, 4096) and an unaligned destination give the same values.
      if (n == 64 || n == 4096) {
        // The buffer has the 8n floats of the input, although the result fills just the first 4n.
        Aligned inPlace(8 * n);
        std::memcpy(inPlace.data(), x.data(), 32 * n);
        k.c(inPlace.data(), inPlace.data(), n, tb.twd.data(), tb.rev(), work.data());
        ASSERT_EQ(firstBitDifference(inPlace.data(), dst.data(), 4 * n), -1) << "in place";
      }
      // An unaligned destination makes the core use the work buffer, which must hold the complete
      // result afterwards. It is cleared first, so a match can come only from this call.
      GuardedBuffer<float> off(4 * n, 8);
      Aligned w2(4 * n);
      std::fill(w2.data(), w2.data() + 4 * n, 0.0f);
      k.c(x.data(), off.data(), n, tb.twd.data(), tb.rev(), w2.data());
      ASSERT_EQ(firstBitDifference(off.data(), dst.data(), 4 * n), -1) << "destination 8 bytes off";
      ASSERT_TRUE(off.guardsIntact());
      ASSERT_EQ(firstBitDifference(w2.data(), dst.data(), 4 * n), -1) << "work holds the result";
    }
  }
}

// The impulse sits in row 0 of column 0. That column becomes ones with +0 imaginary parts, and
// column 1, which is zero on input, must stay +0 throughout.
TEST_P(FFTFourWay, CoreImpulseIsExact) {
  long const n = 256;
  Tables tb(2, n);
  for (bool const inv : {false, true}) {
    std::vector<float> x(8 * n, 0.0f);
    x[0] = 1.0f;
    Aligned dst(4 * n), work(4 * n);
    coreOf(v8(), inv).c(x.data(), dst.data(), n, tb.twd.data(), tb.rev(), work.data());
    const std::vector<float> c0 = unquad(dst.data(), 0, n), c1 = unquad(dst.data(), n, n);
    for (long i = 0; i < n; ++i) {
      ASSERT_EQ(mktest::bitsOf(c0[2 * i]), mktest::bitsOf(1.0f)) << i;
      ASSERT_EQ(mktest::bitsOf(c0[2 * i + 1]), 0u) << i;
      ASSERT_EQ(mktest::bitsOf(c1[2 * i]), 0u) << i;
      ASSERT_EQ(mktest::bitsOf(c1[2 * i + 1]), 0u) << i;
    }
  }
}

// Two cores and the last pass give the 4n-point DFT; at n = 32 and 2048 log2(4n) is odd and
// the records come from the builder alone.
TEST_P(FFTFourWay, CoresAndLastPassMakeThe4nPointDFT) {
  for (long n : {32L, 64L, 2048L, 4096L}) {
    SCOPED_TRACE(testing::Message() << "n " << n);
    Tables tb(2, n);
    std::vector<float> rec = tb.lastRecords(n);
    const std::vector<float> x = ffttest::randomFloats(8 * n, unsigned(7 * n));
    // Holds the forward result, which the second round takes as its input, so the forward
    // direction has to run first.
    std::vector<float> back;
    for (bool const inv : {false, true}) {
      const Core k = coreOf(v8(), inv);
      std::vector<float> const& in = inv ? back : x;
      Aligned mid(8 * n), work(4 * n), out(8 * n), out2(8 * n), rv(6 * n);
      // The records are copied into aligned storage because the vector from lastRecords promises
      // no such alignment.
      std::memcpy(rv.data(), rec.data(), 24 * n);
      k.c(in.data(), mid.data(), n, tb.twd.data(), tb.rev(), work.data());
      // Moving the input by 4 floats skips two complex columns, so the same core now handles
      // columns 2 and 3. Their spectra fill the second half of mid.
      k.c(in.data() + 4, mid.data() + 4 * n, n, tb.twd.data(), tb.rev(), work.data());
      k.last(mid.data(), out.data(), n, n, rv.data());
      // Cut in two calls, and in place.
      k.last(mid.data(), out2.data(), n, n / 2, rv.data());
      // The second call starts at position n/2, which is n floats into both the data and the
      // output, and 6 * n/2 = 3n floats into the records. For n = 32 that is position 16, float 32
      // and record float 96.
      k.last(mid.data() + n, out2.data() + n, n, n / 2, rv.data() + 3 * n);
      ASSERT_EQ(firstBitDifference(out2.data(), out.data(), 8 * n), -1) << "two calls";
      // The split form of the last pass.
      std::vector<float> re(4 * n), im(4 * n);
      k.crLast(mid.data(), re.data(), im.data(), n, n, rv.data());
      ASSERT_EQ(firstBitDifference(join(re.data(), im.data(), 4 * n).data(), out.data(), 8 * n), -1)
          << "split last pass";
      // This run overwrites mid, so it has to follow the other passes that read it.
      k.last(mid.data(), mid.data(), n, n, rv.data());
      ASSERT_EQ(firstBitDifference(mid.data(), out.data(), 8 * n), -1) << "in place";
      if (!inv) {
        std::vector<ffttest::cd> c(4 * n);
        // The 4n inputs are taken in their stored order and the output is compared index by index,
        // so the cores and last pass together must yield natural order.
        for (long i = 0; i < 4 * n; ++i) c[i] = ffttest::cd(x[2 * i], x[2 * i + 1]);
        const std::vector<ffttest::cd> X = ffttest::dft(c, false, 64);
        std::vector<double> want(8 * n);
        for (long i = 0; i < 4 * n; ++i) want[2 * i] = X[i].real(), want[2 * i + 1] = X[i].imag();
        EXPECT_LT(ffttest::relativeError(out.data(), want), 1e-6);
        back.assign(out.data(), out.data() + 8 * n);
      } else {
        double err = 0;
        // Neither direction is normalised, so the round trip multiplies by 4n, which is 128 for n
        // = 32. Dividing in double keeps that step from adding float rounding to the measured
        // error.
        for (long i = 0; i < 8 * n; ++i) err = std::max(err, std::fabs(double(out.data()[i]) / (4.0 * n) - x[i]));
        EXPECT_LT(err, 1e-5) << "round trip";
      }
    }
  }
}

}  // namespace
}  // namespace fftsplittest
