#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "AudioTestSupport.h"
#include "core/MObject.h"

namespace {

void Fill(MAudioBuffer& buffer, float base) {
  for (int c = 0; c < buffer.GetChannelCount(); ++c) {
    for (int i = 0; i < buffer.GetLength(); ++i) buffer.GetChannel(c)[i] = base + static_cast<float>(c * 1000 + i);
  }
}

// Every allocated channel has a zero word before its first sample and a zero sample after its last.
void ExpectGuardZeros(MAudioBuffer const& buffer) {
  for (int c = 0; c < buffer.GetChannelCount(); ++c) {
    float const* samples = buffer.GetChannel(c);
    ASSERT_NE(samples, nullptr);
    std::uint32_t before;
    std::memcpy(&before, samples - 1, 4);
    EXPECT_EQ(before, 0u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(samples[buffer.GetLength()]), 0u);
  }
}

struct Counted : MObject {
  explicit Counted(int* deaths) : deaths_(deaths) {}
  ~Counted() override { ++*deaths_; }
  int* deaths_;
};

}  // namespace

TEST(AudioBuffer, ConstructionGivesTheDefaults) {
  MAudioBuffer buffer;
  EXPECT_EQ(buffer.GetLength(), 0);
  EXPECT_EQ(buffer.GetChannelCount(), 1);
  EXPECT_EQ(buffer.GetSampleRate(), 44100.0);
  EXPECT_EQ(buffer.GetBitDepth(), 16);
  EXPECT_EQ(buffer.GetScale(), 0.0f);
  EXPECT_TRUE(buffer.IsFloatingPointSource());
  EXPECT_EQ(buffer.GetChannel(0), nullptr);
  EXPECT_EQ(buffer.GetSlot(3).index, -1);
}

TEST(AudioBuffer, AllocateCapsChannelsAndKeepsBlocksOfAnUnchangedShape) {
  CountingAllocator allocator;
  MAudioBuffer buffer;
  buffer.Allocate(12, 100);
  EXPECT_EQ(buffer.GetChannelCount(), 8);
  EXPECT_EQ(buffer.GetLength(), 100);
  EXPECT_EQ(buffer.GetAllocatedLength(), 100);
  EXPECT_EQ(CountingAllocator::calls, 8);
  EXPECT_EQ(CountingAllocator::largest, 4u * 100 + 8);
  ExpectGuardZeros(buffer);
  Fill(buffer, 0.5f);

  buffer.Allocate(8, 100);
  EXPECT_EQ(CountingAllocator::calls, 8);
  EXPECT_EQ(buffer.GetChannel(7)[99], 0.5f + 7099);

  buffer.Allocate(8, 101);
  EXPECT_EQ(CountingAllocator::calls, 16);
  EXPECT_EQ(buffer.GetLength(), 101);
  ExpectGuardZeros(buffer);

  buffer.SetForceReallocation(true);
  buffer.Allocate(8, 101);
  EXPECT_EQ(CountingAllocator::calls, 24);

  buffer.Allocate(0, 50);
  EXPECT_EQ(buffer.GetChannelCount(), 0);
  EXPECT_EQ(buffer.GetChannel(0), nullptr);
}

TEST(AudioBuffer, CreateReallocatesOnlyForANewShapeOrRateAndZeroesEveryTime) {
  CountingAllocator allocator;
  MAudioBuffer buffer;
  buffer.Create(2, 44100.0, 10, 1);
  EXPECT_EQ(CountingAllocator::calls, 2);
  Fill(buffer, 3.0f);
  buffer.Create(2, 44100.0, 10, 1);
  EXPECT_EQ(CountingAllocator::calls, 2);
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < 10; ++i) EXPECT_EQ(buffer.GetChannel(c)[i], 0.0f);
  }
  Fill(buffer, 3.0f);
  buffer.Create(2, 44100.0, 10, 0);
  EXPECT_EQ(buffer.GetChannel(1)[9], 3.0f + 1009);

  buffer.Create(2, 48000.0, 10, 1);
  EXPECT_EQ(CountingAllocator::calls, 4);
  EXPECT_EQ(buffer.GetSampleRate(), 48000.0);
}

TEST(AudioBuffer, ClearKeepsTheFormatAndDropsTheSamples) {
  MAudioBuffer buffer;
  buffer.Create(3, 22050.0, 16, 1);
  buffer.SetBitDepth(24);
  buffer.Clear();
  EXPECT_EQ(buffer.GetLength(), 0);
  EXPECT_EQ(buffer.GetAllocatedLength(), 0);
  EXPECT_EQ(buffer.GetChannelCount(), 3);
  EXPECT_EQ(buffer.GetSampleRate(), 22050.0);
  EXPECT_EQ(buffer.GetBitDepth(), 24);
  for (int c = 0; c < 8; ++c) EXPECT_EQ(buffer.GetChannel(c), nullptr);
}

TEST(AudioBuffer, AssignmentCopiesFormatAndSamplesButNotTextOrSlots) {
  int deaths = 0;
  {
    MAudioBuffer source;
    source.Create(2, 96000.0, 5, 0);
    Fill(source, 0.25f);
    source.SetBitDepth(24);
    source.SetScale(0.5f);
    source.SetFloatingPointSource(false);
    source.SetText(MString("source"));
    source.SetSlot(0, 7, 2, new Counted(&deaths));

    MAudioBuffer target;
    target.SetText(MString("target"));
    target.SetSlot(1, 3, 2, new Counted(&deaths));
    target.SetSlot(2, 4, 3, nullptr);
    target = source;
    EXPECT_EQ(target.GetChannelCount(), 2);
    EXPECT_EQ(target.GetLength(), 5);
    EXPECT_EQ(target.GetSampleRate(), 96000.0);
    EXPECT_EQ(target.GetBitDepth(), 24);
    EXPECT_EQ(target.GetScale(), 0.5f);
    EXPECT_FALSE(target.IsFloatingPointSource());
    EXPECT_NE(target.GetChannel(1), source.GetChannel(1));
    EXPECT_EQ(target.GetChannel(1)[4], 0.25f + 1004);
    ExpectGuardZeros(target);
    EXPECT_EQ(Text(target.GetText()), "target");
    EXPECT_EQ(target.GetSlot(0).index, -1);
    EXPECT_EQ(target.GetSlot(1).index, 3);
    EXPECT_EQ(target.GetSlot(2).kind, 3);

    MAudioBuffer copy(source);
    EXPECT_EQ(copy.GetChannel(0)[2], 0.25f + 2);
    EXPECT_EQ(deaths, 0);
  }
  // Each buffer deletes its own owned attachment, and only that.
  EXPECT_EQ(deaths, 2);
}

TEST(AudioBuffer, AFailedAllocationThrowsOutOfMemoryAndLeavesTheBufferCleared) {
  CountingAllocator allocator(3);
  MAudioBuffer buffer;
  EXPECT_EQ(Failure([&] { buffer.Allocate(4, 1000); }), "Out of memory.|0");
  EXPECT_EQ(buffer.GetLength(), 0);
  EXPECT_EQ(buffer.GetAllocatedLength(), 0);
  for (int c = 0; c < 8; ++c) EXPECT_EQ(buffer.GetChannel(c), nullptr);
}

TEST(AudioBuffer, TransformsMapLevelsOntoTheDrawingScale) {
  using T = MAudioBuffer::BitmapTransformation;
  auto f = [](T::Enum t, double v) { return MAudioBuffer::TransformFunctions[t](v); };
  struct Case {
    T::Enum transform;
    double in;
    double out;
  } const cases[] = {
      {T::None, -0.5, -0.5},
      {T::Abs, -0.5, 0.5},
      {T::Sqr, -0.5, 0.25},
      {T::dB, 0.00005, 0.0},
      {T::dB, 1.0, 1.0},
      {T::dB, -0.5, 1.0 + 20.0 * std::log10(0.5) * 0.0125},
      // The threshold is strict: exactly 0.0001 takes the logarithm (-80 dB gives 0 by the formula).
      {T::dB, 0.0001, 20.0 * std::log10(0.0001) * 0.0125 + 1.0},
      {T::dBAccurate, 0.0000009, 0.0},
      {T::dBAccurate, 0.001, 20.0 * std::log10(0.001) * 0.0083333333333333332 + 1.0},
      {T::dBAccurate, 2.0, 20.0 * std::log10(2.0) * 0.0083333333333333332 + 1.0},
  };
  for (Case const& c : cases) EXPECT_EQ(f(c.transform, c.in), c.out) << c.transform << " " << c.in;
  EXPECT_EQ(MAudioBuffer::TransformFunctions[T::dB], &AudioSampleTransformdB);
}
