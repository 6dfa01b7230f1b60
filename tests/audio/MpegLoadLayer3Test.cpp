// Loading Layer III streams made by lame: the length of long streams, the channels of every mode,
// and raw MPEG-2.5 streams, whose frame starts the junk search does not take.
#include <gtest/gtest.h>

#include <cstring>

#include "AudioTestSupport.h"
#include "LameFixture.h"
#include "MpegFrameWalk.h"
#include "MpegWrappers.h"
#include "audio/mpadec/mpegaudiodecoder.h"
#include "mpadec/MemoryByteStream.h"

namespace mpegloadlayer3test {
using namespace mpegwrap;
namespace {

// The junk search passes over MPEG-2.5 frame starts: such streams load behind a wrapper.
std::string Loadable(std::vector<uint8_t> const& stream, int rate) {
  return rate < 16000 ? Info("") + Bytes(stream) : Bytes(stream);
}

LameTone Tone(int rate, LameMode mode, int kbps, double seconds) {
  LameTone t;
  t.rate = rate;
  t.mode = mode;
  t.kbps = kbps;
  t.seconds = seconds;
  return t;
}

TEST(MpegLoadLayer3, SamplesAreTheDecodersOutputScaledChannelByChannel) {
  LameTone t = Tone(48000, LameMode::Stereo, 192, 1.0);
  t.hz[1] = 3000;
  t.amplitude[1] = 20000;
  auto const stream = LameEncode(t);
  MemoryByteStream source(stream, false);
  mpadec::mpegaudiodecoder decoder;
  int frequency = 0, stereo = 0;
  ASSERT_EQ(decoder.open(source, frequency, stereo, 1, 0, 0), 0);
  std::vector<int16_t> pcm(48000 * 4);
  pcm.resize(decoder.read(pcm.data(), static_cast<int>(pcm.size() * 2)) / 2);
  MAudioBuffer const b = LoadedMP3(Bytes(stream));
  ASSERT_EQ(b.GetChannelCount(), 2);
  ASSERT_EQ(static_cast<size_t>(b.GetLength()) * 2, pcm.size());
  int mismatches = 0;
  for (size_t i = 0; i < pcm.size(); ++i) {
    if (b.GetChannel(static_cast<int>(i % 2))[i / 2] != pcm[i] * kScale16) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(b.GetBitDepth(), 16);
}

TEST(MpegLoadLayer3, LongStreamsDecodeToTheirLastFrame) {
  // 90 s: longer than the estimate from the stream's size, which covers 1/1.024 of it. An output
  // frame is one MPEG-1 frame or two MPEG-2/2.5 frames, and one more follows the last.
  struct Case {
    int rate;
    LameMode mode;
    int kbps;
  } const cases[] = {{44100, LameMode::JointStereo, 128}, {22050, LameMode::Mono, 32}, {12000, LameMode::Mono, 16}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.rate);
    auto stream = LameEncode(Tone(c.rate, c.mode, c.kbps, 90.0));
    auto const starts = MpegFrameStarts(stream);
    ASSERT_FALSE(starts.empty());
    ASSERT_EQ(MpegFrameStarts(stream, starts.back()).size(), 1u);
    size_t frames = starts.size();
    bool const mpeg1 = c.rate >= 32000;
    if (!mpeg1 && frames % 2 == 1) {
      // An odd count ends half-way through an output frame: cut to an even one.
      stream.resize(starts[--frames]);
    }
    MAudioBuffer const b = LoadedMP3(Loadable(stream, c.rate));
    EXPECT_EQ(b.GetChannelCount(), c.mode == LameMode::Mono ? 1 : 2);
    EXPECT_EQ(b.GetSampleRate(), c.rate);
    size_t const outputFrames = mpeg1 ? frames : frames / 2;
    EXPECT_EQ(b.GetLength(), static_cast<int>(outputFrames + 1) * 1152);
    EXPECT_GT(b.GetLength(), 90 * c.rate);
  }
}

TEST(MpegLoadLayer3, MonoGivesOneChannelEveryOtherModeTwo) {
  struct Case {
    int rate;
    LameMode mode;
    int channels;
  } const cases[] = {{44100, LameMode::Mono, 1},        {48000, LameMode::Stereo, 2},
                     {32000, LameMode::JointStereo, 2}, {44100, LameMode::DualChannel, 2},
                     {24000, LameMode::JointStereo, 2}, {11025, LameMode::Mono, 1}};
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " " << static_cast<int>(c.mode));
    LameTone t = Tone(c.rate, c.mode, c.rate >= 32000 ? 128 : 32, 0.5);
    t.hz[1] = 1500;
    auto const stream = LameEncode(t);
    ASSERT_FALSE(stream.empty());
    // Raw from byte 0 (FF FB, FF F3, ...) and inside a WAV file the same.
    MAudioBuffer const raw = LoadedMP3(Loadable(stream, c.rate));
    EXPECT_EQ(raw.GetChannelCount(), c.channels);
    EXPECT_EQ(raw.GetSampleRate(), c.rate);
    MAudioBuffer const wav = LoadedMP3(RiffMpeg(Bytes(stream)));
    ASSERT_EQ(wav.GetLength(), raw.GetLength());
    for (int ch = 0; ch < c.channels; ++ch) {
      EXPECT_EQ(std::memcmp(wav.GetChannel(ch), raw.GetChannel(ch), 4 * raw.GetLength()), 0);
    }
  }
}

TEST(MpegLoadLayer3, RawMpeg25LoadsOnlyWhereTheJunkSearchStops) {
  // MPEG-2.5 frames start FF E2 / FF E3: below the pairs 0xFFF0..0xFFFE that the search takes.
  auto const stream = Bytes(LameEncode(Tone(8000, LameMode::Mono, 16, 3.0)));
  ASSERT_EQ(static_cast<uint8_t>(stream[1]) & 0xF0, 0xE0);
  // Behind a wrapper, or when the search ends exactly on a frame start (byte 1024 of a junk
  // without such pairs), the stream loads at 8 kHz.
  MAudioBuffer const wrapped = LoadedMP3(Info("") + stream);
  EXPECT_EQ(wrapped.GetSampleRate(), 8000.0);
  EXPECT_EQ(wrapped.GetChannelCount(), 1);
  MAudioBuffer const behindJunk = LoadedMP3(std::string(1024, 'j') + stream);
  EXPECT_EQ(behindJunk.GetLength(), wrapped.GetLength());
  // Raw, or behind less junk, the search passes over the frame starts: the probe then runs inside
  // the stream, which does not load as this stream (it fails, or what looks like a header there
  // gives something else).
  for (std::string const& bytes : {stream, std::string(100, 'j') + stream}) {
    ByteStream s(bytes);
    MAudioBuffer buffer;
    std::string const failure = Failure([&] { buffer.LoadMP3(s.stream); });
    if (failure == "no exception") {
      EXPECT_NE(buffer.GetSampleRate(), 8000.0);
    } else {
      EXPECT_EQ(failure, "Invalid file contents. Error initializing MPEG decoder.|256");
    }
  }
}

}  // namespace
}  // namespace mpegloadlayer3test
