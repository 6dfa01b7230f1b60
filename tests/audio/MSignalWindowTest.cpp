/*
 * Checks window tables against their formulas and against the kernels, and the transform wrapper
 * by its specification and a round trip. A window gets its parameter first, then Initialize fills
 * the table whose sum and energy are read back. The wrapper makes its specification and work
 * buffer in SetSize, and the kernels are called with both. Several comparisons are exact on
 * purpose, because the paths with and without SSE must produce the same table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/MAudioSse.h"
#include "audio/MFFT.h"
#include "audio/MSignalWindow.h"
#include "core/MException.h"
#include "kernels/fft/mksFFT.h"
#include "kernels/mksDotProd.h"
#include "kernels/mksWindow.h"
#include "tests/audio/SpectralTestSupport.h"
#include "tests/support/MTestText.h"

namespace {

using Type = MSignalWindowType;

std::vector<float> Values(MSignalWindow<float> const& w) {
  return std::vector<float>(w.GetValues(), w.GetValues() + w.GetSize());
}

// The parameter goes in before Initialize, because the Kaiser shape is computed from it. The
// values are copied out, as the window ends with this function.
std::vector<float> Window(int n, Type::Enum type, double parameter = 0.0, char complement = 0) {
  MSignalWindow<float> w;
  w.SetParameter(parameter);
  w.Initialize(n, type, complement);
  return Values(w);
}

}  // namespace

TEST(MSignalWindow, FormulaShapes) {
  std::vector<float> h = Window(5, Type::Hamming);
  // 0.53836 - 0.46164 cos(2 pi i / 4): the ends give 0.0767, the quarter points 0.53836 and the
  // centre 1.
  float const hamming[] = {0.0767f, 0.53836f, 1.0f, 0.53836f, 0.0767f};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(h[i], hamming[i], 5e-5) << i;

  std::vector<float> s = Window(3, Type::Sine);
  EXPECT_NEAR(s[0], 0.0f, 1e-7);
  EXPECT_EQ(s[1], 1.0f);
  EXPECT_NEAR(s[2], 0.0f, 1e-7);

  std::vector<float> sinc = Window(5, Type::Sinc);
  // The argument of sin(x) / x runs from -1 to 1, so the ends are sin(1). The centre would be 0 /
  // 0 and has to be 1.
  EXPECT_EQ(sinc[0], static_cast<float>(std::sin(1.0)));
  EXPECT_EQ(sinc[2], 1.0f);
  EXPECT_EQ(sinc[4], sinc[0]);

  std::vector<float> g = Window(5, Type::Gauss);
  // 3.125 = 0.5 * 2.5^2: the ends lie 2.5 standard deviations from the centre.
  EXPECT_EQ(g[0], static_cast<float>(std::exp(-3.125)));
  EXPECT_EQ(g[4], g[0]);
  EXPECT_EQ(g[2], 1.0f);

  for (float v : Window(7, Type::Rectangular)) EXPECT_EQ(v, 1.0f);
}

TEST(MSignalWindow, KaiserBetaFromTheStopBand) {
  for (float v : Window(16, Type::Kaiser, 19.9)) EXPECT_EQ(v, 1.0f);  // beta 0

  // beta = (170 - 8.7) * 0.1102; the first value is I0(0) / I0(beta), the centre 1.
  double const beta = (170.0 - 8.7) * 0.1102;
  EXPECT_NEAR(beta, 17.77526, 1e-9);
  std::vector<float> k = Window(64, Type::Kaiser, 170.0);
  // I0(beta) is about 5e6, so this value is about 2e-7. The tolerance is scaled down with it,
  // since an absolute 1e-7 would accept nearly anything here.
  EXPECT_NEAR(k[0], 1.0 / std::cyl_bessel_i(0.0, beta), 1e-7 / std::cyl_bessel_i(0.0, beta));
  EXPECT_EQ(k[32], 1.0f);
  // Index 16 is 16 away from the centre at 32: 1 - 4 * 256 / 4096 = 0.75, so z = beta *
  // sqrt(0.75).
  double const z = beta * std::sqrt(1.0 - 4.0 * 16.0 * 16.0 / (64.0 * 64.0));
  EXPECT_NEAR(k[16], std::cyl_bessel_i(0.0, z) / std::cyl_bessel_i(0.0, beta), 1e-6);
  // The symmetry is about index 32 and not 31.5, so k[0] has no partner in the table.
  EXPECT_EQ(k[1], k[63]);  // symmetric about N/2
}

TEST(MSignalWindow, KernelShapesAreTheKernelsAppliedToOnes) {
  struct Case {
    Type::Enum type;
    int (*kernel)(mk32f*, int);
  } const cases[] = {{Type::Hann, mksWinHann_32f_I},
                     {Type::Blackman, mksWinBlackmanStd_32f_I},
                     {Type::Bartlett, mksWinBartlett_32f_I}};
  for (Case const& c : cases) {
    std::vector<float> expected(1000, 1.0f);
    // The kernel multiplies in place, so a block of ones turns into the window itself.
    c.kernel(expected.data(), 1000);
    EXPECT_EQ(Window(1000, c.type), expected) << c.type;
  }
}

TEST(MSignalWindow, ComplementMirrorsTheSecondHalf) {
  std::vector<float> plain = Window(8, Type::Hann);
  std::vector<float> complemented = Window(8, Type::Hann, 0.0, 1);
  // The second half stays and the first becomes 1 minus it, so values half a window apart add up
  // to 1.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(complemented[k], 1.0f - plain[4 + k]);
    EXPECT_EQ(complemented[4 + k], plain[4 + k]);
  }
  EXPECT_EQ(Window(1, Type::Hann, 0.0, 1), std::vector<float>{1.0f});  // below 2 values: untouched
}

TEST(MSignalWindow, UnknownTypeThrowsAfterStoringTypeAndSize) {
  for (int bad : {9, -1}) {
    MSignalWindow<float> w;
    try {
      w.Initialize(12, static_cast<Type::Enum>(bad), 0);
      FAIL() << "no exception for type " << bad;
    } catch (MException const& e) {
      EXPECT_EQ(Text(e.message), "Unknown signal window type.");
      EXPECT_EQ(e.code, 0);
      EXPECT_TRUE(e.context.IsEmpty());
    }
    // Type and size are stored before the throw, so after a failure the getters report the refused
    // request.
    EXPECT_EQ(w.GetType(), bad);
    EXPECT_EQ(w.GetSize(), 12);
  }
}

// A single value would divide by N - 1 = 0 in the formulas: it is 1, never NaN.
TEST(MSignalWindow, SingleValueWindowsAreOne) {
  for (Type::Enum t : {Type::Hamming, Type::Sine, Type::Sinc, Type::Gauss, Type::Hann})
    EXPECT_EQ(Window(1, t), std::vector<float>{1.0f}) << t;
  EXPECT_TRUE(Window(0, Type::Hamming).empty());
}

TEST(MSignalWindow, SumAndEnergyWithAndWithoutSse) {
  std::vector<float> values[2];
  float sums[2], energies[2];
  for (int sse = 0; sse < 2; ++sse) {
    // Holds the SSE setting for one pass, so the window is both filled and summed under it.
    ProcessorFlags flags(sse != 0);
    MSignalWindow<float> w;
    w.Initialize(1001, Type::Blackman, 0);
    values[sse] = Values(w);
    sums[sse] = w.GetSum();
    energies[sse] = w.GetEnergy();
  }
  EXPECT_EQ(values[0], values[1]);
  std::vector<float> const& v = values[0];
  // Float addition depends on its order. The plain path adds one by one and the SSE path in
  // groups, so each sum gets its own expected value.
  float inOrder = 0.0f;
  for (float x : v) inOrder += x;
  float grouped = 0.0f;
  _asm_GetSum(v.data(), 1001, &grouped);
  float dot = 0.0f;
  mksDotProd_32f(v.data(), v.data(), 1001, &dot);
  EXPECT_EQ(sums[0], inOrder);
  EXPECT_EQ(sums[1], grouped);
  EXPECT_EQ(energies[0], dot);
  EXPECT_EQ(energies[1], dot);
  double exact = 0.0;
  for (float x : v) exact += x;
  // The double sum bounds the rounding error of the float one.
  EXPECT_NEAR(sums[0], exact, 1e-3);
}

TEST(MSignalWindow, ReinitialisingResizesTheTable) {
  MSignalWindow<float> w;
  w.Initialize(300, Type::Sine, 0);
  // Going from 300 to 5 values must shrink the count as well, or sine values of the first table
  // would remain behind the new ones.
  w.Initialize(5, Type::Hamming, 0);
  EXPECT_EQ(w.GetValueList().GetCount(), 5);
  EXPECT_EQ(w.GetSize(), 5);
  EXPECT_NEAR(w.GetValues()[2], 1.0f, 1e-7);
  EXPECT_NEAR(w.GetSum(), 0.0767f * 2 + 0.53836f * 2 + 1.0f, 1e-4);
}

TEST(MFFT, SpecificationIsMadeOncePerSize) {
  KernelAllocations allocations;
  MFFT<float> fft;
  EXPECT_EQ(fft.GetSize(), 0);
  EXPECT_EQ(fft.GetSpecification(), nullptr);
  fft.SetSize(4096);
  long const afterFirst = KernelAllocations::calls;
  FFTSpec_R_32f* spec = fft.GetSpecification();
  unsigned char* buffer = fft.GetWorkBuffer();
  ASSERT_NE(spec, nullptr);
  // Shows that the counter does see the kernels' allocations; without this the unchanged count
  // below would prove nothing.
  EXPECT_GE(afterFirst, 1);
  EXPECT_EQ(fft.GetOrder(), 12);
  EXPECT_EQ(spec->order, 12);
  fft.SetSize(4096);
  EXPECT_EQ(KernelAllocations::calls, afterFirst);
  EXPECT_EQ(fft.GetSpecification(), spec);
  EXPECT_EQ(fft.GetWorkBuffer(), buffer);

  // Not a power of two: the largest power of two below it.
  fft.SetSize(3000);
  // The size is kept as asked while the order is rounded down: 2^11 = 2048 <= 3000 < 4096.
  EXPECT_EQ(fft.GetSize(), 3000);
  EXPECT_EQ(fft.GetOrder(), 11);
  ASSERT_NE(fft.GetSpecification(), nullptr);
  EXPECT_EQ(fft.GetSpecification()->order, 11);

  fft.SetSize(1);
  EXPECT_EQ(fft.GetOrder(), 0);
}

TEST(MFFT, NormaliseFlagChoosesTheInverseScaling) {
  for (bool normalise : {true, false}) {
    MFFT<float> fft(normalise);
    fft.SetSize(16);
    std::vector<float> x(16);
    for (int i = 0; i < 16; ++i) x[i] = static_cast<float>(i % 5) - 2.0f;
    std::vector<float> y = x;
    mksFFTFwd_RToPerm_32f_I(y.data(), fft.GetSpecification(), fft.GetWorkBuffer());
    mksFFTInv_PermToR_32f_I(y.data(), fft.GetSpecification(), fft.GetWorkBuffer());
    // Forward and inverse without scaling multiply the signal by the number of points, 16.
    float const factor = normalise ? 1.0f : 16.0f;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(y[i], x[i] * factor, 1e-4) << normalise << " " << i;
  }
}

TEST(MFFT, SizeTheKernelsCannotServeLeavesNoSpecification) {
  MFFT<float> fft;
  // A specification exists before the failing size is set, so the test also shows that the old one
  // is not left in place.
  fft.SetSize(16);
  fft.SetSize(1 << 30);  // order 30
  EXPECT_EQ(fft.GetSpecification(), nullptr);
  EXPECT_EQ(fft.GetWorkBuffer(), nullptr);
  // The size still reports the request, so only the null specification tells that no transform is
  // available.
  EXPECT_EQ(fft.GetSize(), 1 << 30);
}
