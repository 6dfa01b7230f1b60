// The real FFT at real orders 23 to 28, every form: the only orders where the nested level runs
// (from 25 in w7, from 27 in v8 and p8) and where v8 and p8 stage an out-of-place source (from
// 24). No reference DFT at these sizes: the round trip, a single tone, the exact impulse and
// constant, and in place against out of place. One test per form and order, each a few GB at
// most; they run one at a time.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "../kernels/KernelTestUtil.h"
#include "../kernels/fft/FFTTestUtil.h"
#include "kernels/fft/mksFFT.h"

namespace {

class FFTLargeOrders : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
  void SetUp() override {
    if (!mktest::cpuHas(form())) GTEST_SKIP() << "processor lacks the " << ffttest::formName(form()) << " instructions";
  }
  int form() const { return std::get<0>(GetParam()); }
  int order() const { return std::get<1>(GetParam()); }
};

std::uint64_t hashOf(std::vector<float> const& v) {
  std::uint64_t h = 1469598103934665603ull;
  for (float const f : v) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    h = (h ^ b) * 1099511628211ull;
  }
  return h;
}

TEST_P(FFTLargeOrders, RoundTripToneImpulseAndPlacement) {
  const ffttest::Form f = ffttest::formOf(form());
  int const order = this->order();
  const std::size_t n = std::size_t(1) << order;
  FFTSpec_R_32f* spec = nullptr;
  ASSERT_EQ(f.initAlloc(&spec, order, 2, 0), 0);  // inverse scaled by 1/N
  int bufSize = 0;
  ASSERT_EQ(f.getBufSize(spec, &bufSize), 0);
  std::vector<mk8u> buf(bufSize);

  std::vector<float> x(n);
  {
    std::mt19937 gen(order);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (float& v : x) v = d(gen);
  }
  const std::uint64_t hx = hashOf(x);
  std::vector<float> out(n), in = x;
  ASSERT_EQ(f.fwd(x.data(), out.data(), spec, buf.data()), 0);
  EXPECT_EQ(hashOf(x), hx) << "out of place changed the source";
  ASSERT_EQ(f.fwdI(in.data(), spec, buf.data()), 0);
  EXPECT_EQ(mktest::firstBitDifference(in.data(), out.data(), n), -1) << "in place differs from out of place";

  ASSERT_EQ(f.invI(out.data(), spec, nullptr), 0);
  double err = 0;
  for (std::size_t i = 0; i < n; ++i) err = std::max(err, std::fabs(double(out[i]) - double(x[i])));
  EXPECT_LT(err, order * 0x1p-19) << "round trip";

  // A tone at bin k: N/2 at Re X[k], zero elsewhere, within rounding.
  const std::size_t k = n / 8 + 12345;
  for (std::size_t j = 0; j < n; ++j) in[j] = float(std::cos(2 * M_PI * double((j * k) % n) / double(n)));
  ASSERT_EQ(f.fwdI(in.data(), spec, buf.data()), 0);
  double const peak = double(n) / 2;
  double worst = 0;
  for (std::size_t i = 0; i < n; ++i) worst = std::max(worst, std::fabs(double(in[i]) - (i == 2 * k ? peak : 0.0)));
  EXPECT_LT(worst, peak * order * 0x1p-22) << "tone";

  // The first value of `in` that is not exact, or n: one comparison per value instead of an
  // assertion's, at a hundred million values.
  auto const firstWrong = [&](auto exact) {
    std::size_t i = 0;
    while (i < n && in[i] == exact(i)) ++i;
    return i;
  };
  std::fill(in.begin(), in.end(), 0.0f);
  in[0] = 1.0f;
  ASSERT_EQ(f.fwdI(in.data(), spec, buf.data()), 0);
  EXPECT_EQ(firstWrong([](std::size_t i) { return (i < 2 || i % 2 == 0) ? 1.0f : 0.0f; }), n) << "impulse";
  std::fill(in.begin(), in.end(), 1.0f);
  ASSERT_EQ(f.fwdI(in.data(), spec, buf.data()), 0);
  EXPECT_EQ(firstWrong([n](std::size_t i) { return i == 0 ? float(n) : 0.0f; }), n) << "constant";
  EXPECT_EQ(f.free(spec), 0);
}

std::string nameOf(testing::TestParamInfo<std::tuple<int, int>> const& info) {
  return std::string(ffttest::formName(std::get<0>(info.param))) + "_order" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Large, FFTLargeOrders,
                         ::testing::Combine(::testing::Values(1, 2, 3), ::testing::Range(23, 28)), nameOf);
INSTANTIATE_TEST_SUITE_P(Huge, FFTLargeOrders, ::testing::Combine(::testing::Values(1, 2, 3), ::testing::Values(28)),
                         nameOf);

}  // namespace
