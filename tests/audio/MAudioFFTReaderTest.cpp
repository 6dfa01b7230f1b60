/*
 * Feeds ramps and a tone to a block reader through Process and compares the blocks it cuts from
 * the stream. A recording subclass copies what the three hooks are handed, so the tests can check
 * content and count, while GetFill tells how many samples still wait. A new block size or overlap
 * ratio has to be followed by Actualise before Process may run, and the last test pins that order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "audio/MAudioFFTReader.h"
#include "kernels/fft/mksFFT.h"

namespace {

// Keeps a copy of what each hook saw.
class RecordingReader : public MAudioFFTReader {
public:
  // Copies the values, so a recorded block stays what this stage saw, whatever happens to the
  // buffer afterwards.
  void ProcessBeforeWindowing(int size, float* block) override { raw.emplace_back(block, block + size); }
  void ProcessBeforeFFT(int size, float* block) override { windowed.emplace_back(block, block + size); }
  void ProcessFFT(int size, float* spectrum) override { spectra.emplace_back(spectrum, spectrum + size); }

  std::vector<std::vector<float>> raw, windowed, spectra;
};

// Element i holds from + i, so a value names its own position in the stream. Whole numbers this
// small are exact in float, which lets blocks be compared with EXPECT_EQ.
std::vector<float> Ramp(int count, float from = 0.0f) {
  std::vector<float> v(count);
  for (int i = 0; i < count; ++i) v[i] = from + static_cast<float>(i);
  return v;
}

}  // namespace

TEST(MAudioFFTReader, BlocksWithoutOverlap) {
  auto reader = std::make_unique<RecordingReader>();
  reader->Actualise();
  EXPECT_EQ(reader->GetBlockSize(), 4096);
  EXPECT_EQ(reader->GetOverlap(), 0);

  std::vector<float> samples = Ramp(12288);
  // 10000 = 2 * 4096 + 1808: two blocks run and 1808 samples wait.
  reader->Process(samples.data(), 10000);
  EXPECT_EQ(reader->raw.size(), 2u);
  EXPECT_EQ(reader->GetFill(), 1808);
  // 1808 + 2288 = 4096 completes the third block exactly, so it joins samples from two calls and
  // nothing is left.
  reader->Process(samples.data() + 10000, 2288);
  ASSERT_EQ(reader->raw.size(), 3u);
  EXPECT_EQ(reader->GetFill(), 0);
  for (int b = 0; b < 3; ++b) EXPECT_EQ(reader->raw[b], Ramp(4096, 4096.0f * b)) << b;
}

TEST(MAudioFFTReader, ChainWindowsTransformsAndRaisesTheSpectrum) {
  auto reader = std::make_unique<RecordingReader>();
  reader->SetBlockSize(256);
  reader->Actualise();
  std::vector<float> samples(256);
  for (int i = 0; i < 256; ++i) samples[i] = static_cast<float>(std::sin(0.3 * i) + 0.25 * std::cos(1.7 * i));
  // In pieces of uneven length.
  reader->Process(samples.data(), 100);
  reader->Process(samples.data() + 100, 156);
  ASSERT_EQ(reader->spectra.size(), 1u);

  MSignalWindow<float> const& window = reader->GetWindow();
  EXPECT_EQ(window.GetType(), MSignalWindowType::Hann);
  ASSERT_EQ(window.GetSize(), 256);
  std::vector<float> expected(256);
  for (int i = 0; i < 256; ++i) expected[i] = samples[i] * window.GetValues()[i];
  EXPECT_EQ(reader->windowed[0], expected);

  FFTSpec_R_32f* spec = nullptr;
  // Order 8 means 2^8 = 256 points, the block size set above.
  mksFFTInitAlloc_R_32f(&spec, 8, 2, 1);
  int bytes = 0;
  mksFFTGetBufSize_R_32f(spec, &bytes);
  std::vector<unsigned char> buffer(static_cast<size_t>(bytes) + 1);
  mksFFTFwd_RToPerm_32f_I(expected.data(), spec, buffer.data());
  mksFFTFree_R_32f(spec);
  // The reader adds this offset to each spectrum value. Float absorbs it in values of ordinary
  // size, so it only shows in those very close to zero.
  for (float& v : expected) v += 1e-15f;
  EXPECT_EQ(reader->spectra[0], expected);
}

TEST(MAudioFFTReader, OverlapFromTheRatio) {
  // The overlap is ratio * 4096, held to 0..4095, so that a new block advances by at least one
  // sample. A negative ratio and NaN both end at 0.
  struct Case {
    double ratio;
    int overlap;
  } const cases[] = {{0.5, 2048},  {1.0, 4095}, {7.0, 4095},
                     {0.25, 1024}, {-0.3, 0},   {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (Case const& c : cases) {
    MAudioFFTReader reader;
    reader.SetOverlapRatio(c.ratio);
    reader.Actualise();
    EXPECT_EQ(reader.GetOverlap(), c.overlap) << c.ratio;
    // The effective ratio comes from the clamped overlap: a request of 7.0 reads back as 4095 /
    // 4096.
    EXPECT_EQ(reader.GetEffectiveOverlapRatio(), c.overlap / 4096.0) << c.ratio;
  }
}

TEST(MAudioFFTReader, HalfOverlapStartsABlockEveryHalfBlock) {
  auto reader = std::make_unique<RecordingReader>();
  reader->SetOverlapRatio(0.5);
  reader->Actualise();
  std::vector<float> samples = Ramp(4096 + 3 * 2048 + 100);
  reader->Process(samples.data(), static_cast<int>(samples.size()));
  ASSERT_EQ(reader->raw.size(), 4u);
  for (int b = 0; b < 4; ++b) EXPECT_EQ(reader->raw[b], Ramp(4096, 2048.0f * b)) << b;
  // The last block leaves its second half, 2048 samples, as the start of the next one, and the 100
  // samples of the tail follow it.
  EXPECT_EQ(reader->GetFill(), 2048 + 100);

  // Overlap N - 1: one block per new sample.
  auto dense = std::make_unique<RecordingReader>();
  dense->SetBlockSize(16);
  dense->SetOverlapRatio(1.0);
  dense->Actualise();
  std::vector<float> few = Ramp(20);
  dense->Process(few.data(), 20);
  // With overlap 15 the first block needs 16 samples and each later one a single sample: 20 - 16 +
  // 1 = 5 blocks, the last starting at sample 4.
  ASSERT_EQ(dense->raw.size(), 5u);
  EXPECT_EQ(dense->raw[4], Ramp(16, 4.0f));
}

TEST(MAudioFFTReader, NoSamplesConsumeNothing) {
  auto reader = std::make_unique<RecordingReader>();
  reader->Actualise();
  float sample = 1.0f;
  reader->Process(&sample, 0);
  reader->Process(&sample, -5);
  EXPECT_EQ(reader->GetFill(), 0);
  EXPECT_TRUE(reader->raw.empty());
  EXPECT_EQ(reader->GetFFT().GetSize(), 4096);  // the transform is still prepared
}

TEST(MAudioFFTReader, BlockSizeChangeTakesEffectAtActualise) {
  auto reader = std::make_unique<RecordingReader>();
  reader->Actualise();
  std::vector<float> samples = Ramp(3000);
  // 3000 samples are fewer than a block of 4096, so they all wait.
  reader->Process(samples.data(), 3000);
  reader->SetBlockSize(1024);
  reader->Actualise();
  EXPECT_EQ(reader->GetFill(), 1024);  // the waiting samples are cut to one block
  EXPECT_EQ(reader->GetWindow().GetSize(), 1024);
  reader->Process(samples.data(), 10);  // the full block runs first, then 10 samples wait
  ASSERT_EQ(reader->raw.size(), 1u);
  // The cut keeps the oldest 1024 samples: the block starts at 0, not at 1976.
  EXPECT_EQ(reader->raw[0], Ramp(1024));
  EXPECT_EQ(reader->GetFill(), 10);
  EXPECT_EQ(reader->GetFFT().GetSize(), 1024);
  EXPECT_EQ(reader->GetFFT().GetOrder(), 10);
}

TEST(MAudioFFTReaderDeathTest, BlockSizeMustBeAPowerOfTwoWithinTheCapacity) {
  MAudioFFTReader reader;
  // 3000 is no power of two, 65536 is one but exceeds the capacity, and 0 is refused as well. Each
  // death statement runs in a child process, so the reader here keeps its state.
  EXPECT_DEATH(reader.SetBlockSize(3000), "power of two");
  EXPECT_DEATH(reader.SetBlockSize(65536), "power of two");
  EXPECT_DEATH(reader.SetBlockSize(0), "power of two");
  // Processing after a change without Actualise would overrun.
  reader.SetOverlapRatio(0.5);
  reader.Actualise();
  reader.SetBlockSize(1024);
  float samples[8] = {};
  EXPECT_DEATH(reader.Process(samples, 8), "without Actualise");
}
