// The blocked complex transform behind the real orders 17 (w7) or 19 (v8, p8) and up: work and
// specification sizes, scaling, the tile and strip copies, the radix-2 merges, and the forms
// against each other. Accuracy, round trips and placement run through FFTRealTransformTest up
// to real order 22; the larger orders are in tests/kernels_large.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "../KernelTestUtil.h"
#include "FFTTestUtil.h"
#include "kernels/fft/FFTKernels.h"
#include "kernels/fft/FFTLarge.h"

namespace fftblockedtest {
namespace {

using ffttest::cd;
using mktest::pick;

class FFTBlocked : public mktest::FormTest {
protected:
  ffttest::Form f() const { return ffttest::formOf(form()); }
};
INSTANTIATE_TEST_SUITE_P(Forms, FFTBlocked, mktest::formRange(), mktest::formParamName);

struct Spec {
  Spec(ffttest::Form const& f, int order, int flag) : f_(f) { EXPECT_EQ(f.initAlloc(&s, order, flag, 0), 0); }
  ~Spec() {
    if (s) f_.free(s);
  }
  Spec(Spec const&) = delete;
  Spec& operator=(Spec const&) = delete;
  ffttest::Form f_;
  FFTSpec_R_32f* s = nullptr;
};

TEST_P(FFTBlocked, WorkBufferIsThePlansNeedPlus32) {
  struct Row {
    int order, w7, v8, p8;
  };
  const Row rows[] = {
      {17, 32800, 0, 0}, {19, 131104, 131104, 131104}, {20, 65568, 262176, 262176}, {21, 131104, 131104, 524320}};
  for (Row const& r : rows) {
    int const want = pick(form(), r.w7, r.v8, r.p8);
    if (want == 0) continue;
    Spec spec(f(), r.order, 8);
    int size = -1;
    ASSERT_EQ(f().getBufSize(spec.s, &size), 0);
    EXPECT_EQ(size, want) << "order " << r.order;
    int s = 0, i = 0, w = 0;
    ASSERT_EQ(f().getSize(r.order, 8, 0, &s, &i, &w), 0);
    EXPECT_EQ(w, want) << "order " << r.order;
  }
}

// Order 29 is sized but never built here (a 2 GiB array): its three sizes, worked out from the
// plan by hand (two-level recombination tables, blocked bit-reversal table, the level tables of
// complex orders 28 and 20 and the leaf table), must fit int32.
TEST_P(FFTBlocked, Order29SizesFollowItsPlan) {
  long long const N = 1LL << 29;
  long long const rec = ((N / 4096) * 16 + 16446) & ~63LL;
  long long const leaf = form() == 3 ? ((8LL << 16) + 39) & ~31LL : ((8LL << 14) + 39) & ~31LL;
  long long const levels = (8LL << 27) + (8LL << 19);
  long long const bitRev = 4 * (1LL << 16) + 4128;
  long long const spec = rec + leaf + levels + bitRev + 128;
  long long const init = (((N / 4) * 4 + 35) & ~31LL) + 32;
  long long const work = (form() == 3 ? 524288 : 131072) + 32;
  int s = 0, i = 0, w = 0;
  for (int flag : {1, 2, 4, 8}) {
    ASSERT_EQ(f().getSize(29, flag, 0, &s, &i, &w), 0);
    EXPECT_EQ(s, spec);
    EXPECT_EQ(i, init);
    EXPECT_EQ(w, work);
  }
  EXPECT_EQ(spec, pick(form(), 1080447168LL, 1080447168LL, 1080840384LL));
  EXPECT_LT(spec + 64, INT_MAX);
}

// Scaling happens once per point after its leaf: 1/N is a power of two, so the scaled forward
// transform is the unscaled one times 1/N bit for bit; with 1/sqrt(N) only within rounding.
TEST_P(FFTBlocked, ForwardScalingIsOnePowerOfTwoProduct) {
  int const top = mktest::kSanitized ? 19 : 22;
  for (int order = pick(form(), 17, 19, 19); order <= top; ++order) {
    SCOPED_TRACE(testing::Message() << "order " << order);
    int const n = 1 << order;
    const std::vector<float> x = ffttest::randomFloats(n, 70 + order);
    Spec plain(f(), order, 8), byN(f(), order, 1), bySqrt(f(), order, 4);
    std::vector<float> a(n), b(n), c(n);
    ASSERT_EQ(f().fwd(x.data(), a.data(), plain.s, nullptr), 0);
    ASSERT_EQ(f().fwd(x.data(), b.data(), byN.s, nullptr), 0);
    ASSERT_EQ(f().fwd(x.data(), c.data(), bySqrt.s, nullptr), 0);
    float const inv = 1.0f / float(n);
    double const sq = 1.0 / std::sqrt(double(n));
    double err = 0, norm = 0;
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(mktest::bitsOf(b[i]), mktest::bitsOf(a[i] * inv)) << i;
      err = std::max(err, std::fabs(double(c[i]) - double(a[i]) * sq));
      norm = std::max(norm, std::fabs(double(a[i]) * sq));
    }
    EXPECT_LT(err, norm * order * 0x1p-22);
  }
}

// Copies between a strided array and the contiguous buffer.
TEST(FFTBlockedCopies, MergeThenSplitRestoresAndConvertInterleaves) {
  int const stride = 96, rows = 5, cols = 24;
  std::vector<float> src(2 * stride * rows + 2);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = float(i) + 0.5f;
  for (int off : {0, 1}) {  // rows 16-byte aligned, or 8 bytes off
    SCOPED_TRACE(off);
    mktest::GuardedBuffer<float> buf(2 * rows * cols, 0);
    float const* s = src.data() + 2 * off;
    w7_mks_cFft_BlkMerge_32fc(s, buf.data(), stride, rows, cols);
    for (int r = 0; r < rows; ++r)
      ASSERT_EQ(std::memcmp(buf.data() + 2 * r * cols, s + 2 * r * stride, 8 * cols), 0) << r;
    ASSERT_TRUE(buf.guardsIntact());
    for (auto const split : {w7_mks_cFft_BlkSplit_32fc, v8_mks_cFft_BlkSplit_32fc, p8_mks_cFft_BlkSplit_32fc}) {
      std::vector<float> back(src.size(), -1.0f);
      split(back.data() + 2 * off, buf.data(), stride, rows, cols, 0);
      for (int r = 0; r < rows; ++r) {
        ASSERT_EQ(std::memcmp(back.data() + 2 * off + 2 * r * stride, s + 2 * r * stride, 8 * cols), 0) << r;
        ASSERT_EQ(back[2 * off + 2 * r * stride + 2 * cols], -1.0f) << "past the row";
      }
      split(back.data() + 2 * off, buf.data(), stride, rows, cols, 1);
      for (int r = 0; r < rows; ++r)
        for (int g = 0; g < cols / 4; ++g)
          for (int e = 0; e < 4; ++e) {
            float const* q = buf.data() + 2 * r * cols + 8 * g;
            float const* d = back.data() + 2 * off + 2 * r * stride + 8 * g + 2 * e;
            ASSERT_EQ(d[0], q[e]);
            ASSERT_EQ(d[1], q[4 + e]);
          }
    }
  }
}

// Tile 0 is its own partner: merged, reversed in the buffer and split back, every point of it
// holds what the whole array's bit reversal puts there.
TEST(FFTBlockedCopies, SelfPartneredTileComesBackReversedInItsPlace) {
  int const m = 16, N = 1 << m;
  std::vector<int> table(N / 4096 + 1024 + 16);
  w7_mks_initTabBitRevLarge(m, 6, table.data());
  ASSERT_EQ(table[0], 0);
  std::vector<float> a(2 * N);
  for (int i = 0; i < 2 * N; ++i) a[i] = float(i);
  const std::vector<float> orig = a;
  mktest::GuardedBuffer<float> A(2 * 4096, 0);
  w7_mks_cFft_BlkMerge_32fc(a.data(), A.data(), N / 64, 64, 64);
  w7_mks_cBitRev1_Blk(reinterpret_cast<mk32fc*>(A.data()), 4096, table.data() + N / 4096);
  w7_mks_cFft_BlkSplit_32fc(a.data(), A.data(), N / 64, 64, 64, 0);
  auto const rev = [](int v, int bits) {
    int r = 0;
    for (int b = 0; b < bits; ++b) r |= ((v >> b) & 1) << (bits - 1 - b);
    return r;
  };
  for (int row = 0; row < 64; ++row)
    for (int col = 0; col < 64; ++col) {
      int const j = row * (N / 64) + col, from = rev(j, m);
      ASSERT_EQ(a[2 * j], orig[2 * from]) << j;
      ASSERT_EQ(a[2 * j + 1], orig[2 * from + 1]) << j;
    }
  for (int j = 64; j < N / 64; ++j) ASSERT_EQ(a[2 * j], orig[2 * j]) << "outside the tile";
}

// Radix-2 merges of adjacent sub-transforms.
TEST(FFTBlockedRadix2, MergesSubTransformsIntoTheDFT) {
  int const n = 4096, b = 1024, parts = n / b;
  std::vector<float> t(n / 2);
  for (int j = 0; j < n / 4; ++j) {
    t[2 * j] = float(std::cos(2 * M_PI * j / n));
    t[2 * j + 1] = float(-std::sin(2 * M_PI * j / n));
  }
  const std::vector<float> xs = ffttest::randomFloats(2 * n, 3);
  std::vector<cd> x(n);
  for (int i = 0; i < n; ++i) x[i] = cd(xs[2 * i], xs[2 * i + 1]);
  for (bool const inverse : {false, true}) {
    SCOPED_TRACE(inverse);
    std::vector<float> in(2 * n);
    int const revParts[4] = {0, 2, 1, 3};
    for (int s = 0; s < parts; ++s) {
      std::vector<cd> sub(b);
      for (int j = 0; j < b; ++j) sub[j] = x[revParts[s] + parts * j];
      const std::vector<cd> S = ffttest::dft(sub, inverse);
      for (int j = 0; j < b; ++j)
        in[2 * (s * b + j)] = float(S[j].real()), in[2 * (s * b + j) + 1] = float(S[j].imag());
    }
    std::vector<float> a = in, c = in;
    auto const run = inverse ? fft::large::BlkR2<true> : fft::large::BlkR2<false>;
    run(a.data(), n, b, t.data(), 256);
    run(c.data(), n, b, t.data(), 1024);
    ASSERT_EQ(mktest::firstBitDifference(a.data(), c.data(), 2 * n), -1) << "chunk changes bits";
    const std::vector<cd> X = ffttest::dft(x, inverse);
    std::vector<double> want(2 * n);
    for (int k = 0; k < n; ++k) want[2 * k] = X[k].real(), want[2 * k + 1] = X[k].imag();
    EXPECT_LT(ffttest::relativeError(a.data(), want), 1e-6);
    std::vector<float> one = in;
    run(one.data(), b, b, t.data(), 256);  // n/b < 2
    EXPECT_EQ(mktest::firstBitDifference(one.data(), in.data(), 2 * n), -1);
  }
}

}  // namespace
}  // namespace fftblockedtest
