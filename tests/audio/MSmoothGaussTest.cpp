/*
 * Checks a circular Gaussian smoother against a plain double-precision sum, and its direct
 * convolution against its transform. The width fixes a radius and a kernel of 2r + 1 taps that add
 * up to 1. ProcessWrapped then chooses the way by radius and allowFFT. The work buffer, transform
 * and kernel spectrum stay in the object between calls, so the tests also follow when they are
 * reused, resized or dropped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "audio/MSmoothGauss.h"
#include "tests/audio/SpectralTestSupport.h"

namespace {

using Smooth = MInterpolation::SmoothGauss<float, 256>;

std::vector<float> Kernel(Smooth const& s) {
  return std::vector<float>(s.GetKernel().GetItems(), s.GetKernel().GetItems() + s.GetKernel().GetCount());
}

// Two sines plus a jagged term from integer arithmetic: rough enough to test the smoothing, yet
// the same in every run.
std::vector<float> Signal(int count) {
  std::vector<float> v(count);
  for (int i = 0; i < count; ++i)
    v[i] = static_cast<float>(std::sin(0.05 * i) + 0.3 * std::sin(0.91 * i) + ((i * 7919) % 13) * 0.02);
  return v;
}

std::vector<float> Smoothed(Smooth& s, std::vector<float> const& src, char allowFFT) {
  std::vector<float> dst(src.size());
  s.ProcessWrapped(dst.data(), src.data(), static_cast<int>(src.size()), allowFFT);
  return dst;
}

// sum over j of kernel[j] * src[(i + j - r) mod count], in double.
std::vector<double> Reference(Smooth const& s, std::vector<float> const& src) {
  int const r = s.GetRadius(), n = static_cast<int>(src.size());
  float const* k = s.GetKernel().GetItems();
  std::vector<double> out(n);
  for (int i = 0; i < n; ++i) {
    double sum = 0;
    // In C++ the remainder of a negative number is negative, hence the second step: with r = 31
    // and n = 1000 the first index is -31, then -31 + 1000 = 969.
    for (int j = 0; j <= 2 * r; ++j) sum += static_cast<double>(k[j]) * src[((i + j - r) % n + n) % n];
    out[i] = sum;
  }
  return out;
}

}  // namespace

TEST(SmoothGauss, KernelOfWidthOne) {
  Smooth s(1);
  ASSERT_EQ(s.GetRadius(), 1);
  // One tap from the centre at width 1 is exp(-(2 * 1 / 1)^2) = exp(-4).
  float const e = static_cast<float>(std::exp(-4.0));
  // Follows the kernel's order of rounding: taps in float, sum in double, factor back to float.
  // The exact comparisons below need the same steps.
  double const sum = 1.0 + 2.0 * static_cast<double>(e);
  float const factor = static_cast<float>(1.0 / sum);
  EXPECT_EQ(s.GetKernelSum(), sum);
  EXPECT_EQ(Kernel(s), (std::vector<float>{e * factor, factor, e * factor}));
}

TEST(SmoothGauss, KernelKeptWhileTheRadiusStays) {
  Smooth s(1);
  s.Initialize(2.5);
  std::vector<float> const k25 = Kernel(s);
  ASSERT_EQ(k25.size(), 7u);
  // 2.7 rounds up to 3 just as 2.5 does, so the radius is unchanged and the taps must be too.
  s.Initialize(2.7);
  EXPECT_EQ(s.GetRadius(), 3);
  EXPECT_EQ(Kernel(s), k25);
  // Tap j from the centre is exp(-(2j/w)^2) before normalisation: exp(-4) at j = w.
  Smooth w3(3);
  // Index 0 is 3 away from the centre tap at index 3. Dividing by the centre cancels the
  // normalisation.
  EXPECT_NEAR(Kernel(w3)[0] / Kernel(w3)[3], std::exp(-4.0), 1e-7);
  double total = 0;
  for (float v : Kernel(w3)) total += v;
  EXPECT_NEAR(total, 1.0, 1e-6);
}

// Widths whose ceiling is 0 or below have no Gaussian: they pass the signal through.
TEST(SmoothGauss, NonPositiveWidthsPassThrough) {
  std::vector<float> const src = Signal(50);
  for (double width : {0.0, -0.5, -7.0, std::numeric_limits<double>::quiet_NaN()}) {
    // Starts from a real kernel, so Initialize has to replace it and not merely leave an empty
    // one.
    Smooth s(5);
    s.Initialize(width);
    EXPECT_EQ(s.GetRadius(), 0) << width;
    EXPECT_EQ(Kernel(s), std::vector<float>{1.0f}) << width;
    EXPECT_EQ(Smoothed(s, src, 1), src) << width;
  }
  Smooth zero(0);
  EXPECT_EQ(Kernel(zero), std::vector<float>{1.0f});
}

TEST(SmoothGauss, DirectUpToRadius30AndFftFrom31) {
  std::vector<float> const src = Signal(1000);
  Smooth direct(30);
  std::vector<float> const d = Smoothed(direct, src, 1);
  EXPECT_EQ(direct.GetSpectrumSize(), 0);
  EXPECT_EQ(direct.GetFFT().GetSize(), 0);
  // The direct way extends the signal by the radius on both sides: 1000 + 2 * 30.
  EXPECT_EQ(direct.GetWorkBuffer().GetCount(), 1060);

  Smooth fft(31);
  std::vector<float> const f = Smoothed(fft, src, 1);
  EXPECT_EQ(fft.GetSpectrumSize(), 2048);  // next power of two of 1000 + 62
  EXPECT_EQ(fft.GetFFT().GetSize(), 2048);
  EXPECT_EQ(fft.GetKernelSpectrum().GetCount(), 2048);

  // Both agree with the circular convolution.
  for (Smooth* s : {&direct, &fft}) {
    std::vector<float> const out = s == &direct ? d : f;
    std::vector<double> const ref = Reference(*s, src);
    for (size_t i = 0; i < src.size(); ++i) EXPECT_NEAR(out[i], ref[i], 2e-6) << s->GetRadius() << " " << i;
  }
}

TEST(SmoothGauss, DirectAndFftAgreeOnAPeriodicSignal) {
  // 31 equals the radius, the shortest block that is accepted; there the wrapped part at each end
  // is the entire signal.
  for (int count : {8192, 100, 31}) {
    std::vector<float> const src = Signal(count);
    Smooth s(31);
    std::vector<float> const direct = Smoothed(s, src, 0);
    std::vector<float> const fft = Smoothed(s, src, 1);
    for (int i = 0; i < count; ++i) EXPECT_NEAR(fft[i], direct[i], 2e-6) << count << " " << i;
  }
  Smooth wide(200);
  std::vector<float> const src = Signal(8192);
  std::vector<float> const fft = Smoothed(wide, src, 1);
  std::vector<float> const direct = Smoothed(wide, src, 0);
  for (int i = 0; i < 8192; i += 7) EXPECT_NEAR(fft[i], direct[i], 2e-6) << i;
}

TEST(SmoothGauss, ConstantStaysConstant) {
  // 5 takes the direct way and 40 the transform. Taps that add up to 1 leave a constant as it is.
  for (int width : {5, 40}) {
    Smooth s(width);
    std::vector<float> const src(3000, 0.75f);
    for (float v : Smoothed(s, src, 1)) ASSERT_NEAR(v, 0.75f, 2e-6) << width;
  }
}

TEST(SmoothGauss, InPlace) {
  for (int width : {4, 33}) {
    Smooth s(width);
    std::vector<float> buf = Signal(500);
    // The separate result has to be taken first, because the next call overwrites its own input.
    std::vector<float> const apart = Smoothed(s, buf, 1);
    // The wrapped ends must come from the original samples; reading them after the output was
    // written would mix in smoothed values.
    s.ProcessWrapped(buf.data(), buf.data(), 500, 1);
    EXPECT_EQ(buf, apart) << width;
  }
}

TEST(SmoothGauss, RepeatedBlocksAllocateNothing) {
  for (int width : {12, 45}) {
    Smooth s(width);
    std::vector<float> src = Signal(4000);
    std::vector<float> dst(4000);
    // The first block sizes the buffers and, at width 45, builds the transform. Everything
    // recorded after it must survive further blocks of the same length.
    s.ProcessWrapped(dst.data(), src.data(), 4000, 1);
    float const* work = s.GetWorkBuffer().GetItems();
    int const workCapacity = s.GetWorkBuffer().GetCapacity();
    float const* spectrum = s.GetKernelSpectrum().GetItems();
    auto const* spec = s.GetFFT().GetSpecification();
    unsigned char const* fftBuffer = s.GetFFT().GetWorkBuffer();
    // Counting starts only after that first block, so the expected number is 0.
    KernelAllocations allocations;
    for (int round = 0; round < 3; ++round) s.ProcessWrapped(dst.data(), src.data(), 4000, 1);
    EXPECT_EQ(KernelAllocations::calls, 0) << width;
    EXPECT_EQ(s.GetWorkBuffer().GetItems(), work) << width;
    EXPECT_EQ(s.GetWorkBuffer().GetCapacity(), workCapacity) << width;
    EXPECT_EQ(s.GetKernelSpectrum().GetItems(), spectrum) << width;
    EXPECT_EQ(s.GetFFT().GetSpecification(), spec) << width;
    EXPECT_EQ(s.GetFFT().GetWorkBuffer(), fftBuffer) << width;
  }
}

TEST(SmoothGauss, KernelSpectrumFollowsSizeAndRadius) {
  Smooth s(40);
  std::vector<float> const a = Signal(1000), b = Signal(3000);
  Smoothed(s, a, 1);
  EXPECT_EQ(s.GetSpectrumSize(), 2048);
  Smoothed(s, b, 1);
  // 3000 + 2 * 40 = 3080 needs 4096, while 1000 + 80 = 1080 fits in 2048.
  EXPECT_EQ(s.GetSpectrumSize(), 4096);
  Smoothed(s, a, 1);  // shrinks back to what 2048 needs
  EXPECT_EQ(s.GetSpectrumSize(), 2048);
  EXPECT_EQ(s.GetKernelSpectrum().GetCount(), 2048);
  s.Initialize(50);  // a new radius: the spectrum is built again
  // Size 0 marks the kernel spectrum as not built. 1000 + 2 * 50 = 1100 needs 2048 again, so a
  // check of the size alone would reuse the spectrum of radius 40.
  EXPECT_EQ(s.GetSpectrumSize(), 0);
  std::vector<float> const out = Smoothed(s, a, 1);
  std::vector<double> const ref = Reference(s, a);
  for (size_t i = 0; i < a.size(); i += 11) EXPECT_NEAR(out[i], ref[i], 2e-6) << i;
}

TEST(SmoothGauss, SameResultsWithAndWithoutSse) {
  std::vector<float> const src = Signal(777);
  std::vector<float> kernels[2], outputs[2];
  for (int sse = 0; sse < 2; ++sse) {
    ProcessorFlags flags(sse != 0);
    // Constructed under the flags, so the kernel is computed with the same setting as the signal.
    Smooth s(9);
    kernels[sse] = Kernel(s);
    outputs[sse] = Smoothed(s, src, 1);
  }
  EXPECT_EQ(kernels[0], kernels[1]);
  EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(SmoothGaussDeathTest, BlockShorterThanTheRadius) {
  Smooth s(10);
  // 9 samples cannot supply the 10 that a radius of 10 takes from each end.
  std::vector<float> src(9, 1.0f), dst(9);
  EXPECT_DEATH(s.ProcessWrapped(dst.data(), src.data(), 9, 0), "shorter than the kernel");
}

namespace {

// Stands in for the kernels' allocator and fails each request.
void* NoMemory(std::size_t) { return nullptr; }

}  // namespace

// When the kernels cannot make the transform's specification the direct way gives the result.
TEST(SmoothGauss, WithoutATransformItConvolvesDirectly) {
  std::vector<float> const src = Signal(600);
  // Radius 35 would normally take the transform, so the fallback is really reached.
  Smooth s(35);
  std::vector<float> const direct = Smoothed(s, src, 0);
  std::vector<float> fallback;
  {
    auto* saved = i_malloc;
    i_malloc = &NoMemory;
    fallback = Smoothed(s, src, 1);
    // i_malloc is shared by the whole program, so it is put back as soon as the call is done.
    i_malloc = saved;
  }
  EXPECT_EQ(s.GetFFT().GetSpecification(), nullptr);
  // Exact equality holds because the fallback runs the same direct convolution as the call with
  // allowFFT 0.
  EXPECT_EQ(fallback, direct);
}
