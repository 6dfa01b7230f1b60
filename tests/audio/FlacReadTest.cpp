#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "audio/MFLACContext.h"

namespace flacreadtest {
using namespace audiofixtures;
namespace {

MAudioBuffer LoadFlac(Flac const& shape) {
  ByteStream bytes(MakeFLAC(shape));
  MAudioBuffer buffer;
  buffer.LoadFLAC(bytes.stream);
  return buffer;
}

std::string FlacFailure(std::string const& file) {
  ByteStream bytes(file);
  MAudioBuffer buffer;
  return Failure([&] { buffer.LoadFLAC(bytes.stream); });
}

}  // namespace

TEST(FlacRead, DepthsScaleToTheFullRange) {
  struct Case {
    int bits, channels;
    std::vector<std::int32_t> interleaved;
    int channel, index;
    float expected;
  } const cases[] = {
      {16, 2, {16384, -32768, 5, 6}, 0, 0, static_cast<float>(16384 << 16) * kScale32},
      {16, 2, {16384, -32768, 5, 6}, 1, 0, static_cast<float>(-32768 * 65536) * kScale32},
      {24, 1, {8388607, -8388608}, 0, 0, static_cast<float>(8388607 * 256) * kScale32},
      {8, 1, {64, -128}, 0, 1, static_cast<float>(-128 * 16777216) * kScale32},
      {20, 1, {1000, -5}, 0, 0, 1000.0f * kScale32},  // other depths pass unscaled
  };
  for (Case const& c : cases) {
    Flac flac;
    flac.bits = c.bits;
    flac.channels = c.channels;
    flac.interleaved = c.interleaved;
    MAudioBuffer buffer = LoadFlac(flac);
    ASSERT_EQ(buffer.GetChannelCount(), c.channels) << c.bits;
    EXPECT_EQ(buffer.GetLength(), static_cast<int>(c.interleaved.size()) / c.channels) << c.bits;
    EXPECT_EQ(buffer.GetBitDepth(), c.bits);
    EXPECT_EQ(buffer.GetSampleRate(), 44100.0);
    EXPECT_EQ(buffer.GetChannel(c.channel)[c.index], c.expected) << c.bits;
  }
  EXPECT_NEAR(static_cast<float>(16384 << 16) * kScale32, 0.5f, 1e-6f);
  EXPECT_NEAR(static_cast<float>(8388607 * 256) * kScale32, 1.0f, 1e-6f);
}

TEST(FlacRead, ALongStereoSignalSurvivesTheRoundTrip) {
  Flac flac;
  flac.interleaved = Sine(2, 20000, 30000, 44100);
  MAudioBuffer buffer = LoadFlac(flac);
  ASSERT_EQ(buffer.GetLength(), 20000);
  for (int i = 0; i < 20000; i += 997) {
    EXPECT_EQ(buffer.GetChannel(1)[i], static_cast<float>(flac.interleaved[2 * i + 1] * 65536) * kScale32);
  }
}

TEST(FlacRead, StreamInformationOutOfRangeFails) {
  Flac slow;
  slow.rate = 8000;
  slow.interleaved = {1, 2, 3, 4};
  Flac noTotal;
  noTotal.interleaved = {1, 2, 3, 4};
  noTotal.zeroTotal = true;
  EXPECT_EQ(FlacFailure(MakeFLAC(slow)), "Could not load flac file.|0");
  EXPECT_EQ(FlacFailure(MakeFLAC(noTotal)), "Could not load flac file.|0");
  EXPECT_EQ(FlacFailure("RIFF this is no FLAC stream"), "Could not load flac file.|0");
  EXPECT_EQ(FlacFailure(""), "Could not load flac file.|0");
  std::string const cut = MakeFLAC(noTotal);
  EXPECT_EQ(FlacFailure(cut.substr(0, 30)), "Could not load flac file.|0");
}

TEST(FlacRead, AFailedLoadLeavesTheBufferAsItWas) {
  Flac flac;
  flac.interleaved = {100, 200, 300, 400};
  MAudioBuffer buffer = LoadFlac(flac);
  float* samples = buffer.GetChannel(1);
  Flac slow = flac;
  slow.rate = 8000;
  ByteStream bytes(MakeFLAC(slow));
  EXPECT_EQ(Failure([&] { buffer.LoadFLAC(bytes.stream); }), "Could not load flac file.|0");
  EXPECT_EQ(buffer.GetChannel(1), samples);
  EXPECT_EQ(buffer.GetLength(), 2);
  EXPECT_EQ(buffer.GetSampleRate(), 44100.0);
  EXPECT_EQ(samples[1], static_cast<float>(400 * 65536) * kScale32);
}

TEST(FlacRead, AReadRequestOfNothingAborts) {
  ByteStream bytes("abc");
  MFLACContext context;
  context.source = &bytes.stream;
  unsigned char out[8];
  std::size_t count = 0;
  EXPECT_EQ(context.Read(out, &count), 2);
  count = 8;
  EXPECT_EQ(context.Read(out, &count), 0);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(context.Read(out, &count), 1);
  EXPECT_EQ(count, 0u);
}

TEST(FlacRead, FramesWithFewerChannelsAreNotOverReadAndShortChannelsEndInZeros) {
  MFLACContext context;
  context.SetStreamInfo(0x100000006ull, 44100, 2, 16);
  EXPECT_EQ(context.totalSamples, 6);  // the low 32 bits
  EXPECT_EQ(context.multiplier, 65536);
  std::int32_t const left[] = {1, 2, 3, 4};
  std::int32_t const right[] = {-1, -2, -3, -4};
  std::int32_t const* const both[] = {left, right};
  ASSERT_TRUE(context.Collect(4, 2, both));
  std::int32_t const more[] = {5, 6};
  // One array only: reading a second would leave this array (ASan).
  std::int32_t const* const one[] = {more};
  ASSERT_TRUE(context.Collect(2, 1, one));
  ASSERT_TRUE(context.IsValid());

  MAudioBuffer buffer;
  buffer.Create(2, 44100.0, 6, 0);
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < 6; ++i) buffer.GetChannel(c)[i] = 99.0f;  // what Create leaves behind
  }
  context.Deliver(buffer);
  ASSERT_EQ(buffer.GetLength(), 6);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(buffer.GetChannel(0)[i], static_cast<float>(left[i] * 65536) * kScale32);
    EXPECT_EQ(buffer.GetChannel(1)[i], static_cast<float>(right[i] * 65536) * kScale32);
  }
  // Both channels stop at the shorter stream; the tail is silence, not stale samples.
  for (int i = 4; i < 6; ++i) {
    EXPECT_EQ(buffer.GetChannel(0)[i], 0.0f);
    EXPECT_EQ(buffer.GetChannel(1)[i], 0.0f);
  }
}

TEST(FlacRead, UnscaledDepthsAppendWholeBlocksAndMoreThanEightChannelsAreCapped) {
  MFLACContext context;
  context.SetStreamInfo(3, 48000, 8, 32);
  EXPECT_EQ(context.multiplier, 1);
  std::vector<std::vector<std::int32_t>> data(9, std::vector<std::int32_t>{7, 8, 9});
  std::vector<std::int32_t const*> arrays;
  for (auto const& d : data) arrays.push_back(d.data());
  ASSERT_TRUE(context.Collect(3, 9, arrays.data()));
  for (int c = 0; c < 8; ++c) EXPECT_EQ(context.channels[c].GetSize(), 12);
  context.SetStreamInfo(3, 48000, 9, 32);
  EXPECT_FALSE(context.IsValid());
}
}  // namespace flacreadtest
