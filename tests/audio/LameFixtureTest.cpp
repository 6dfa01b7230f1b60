// The lame fixture writes what the decoding tests rely on: Layer III frames only, back to back, with
// the asked version, rate, channel mode and bit rate, covering the asked duration.
#include <gtest/gtest.h>

#include "LameFixture.h"
#include "MpegFrameWalk.h"

namespace {

TEST(LameFixtureTest, WritesTheAskedStream) {
  struct Case {
    int rate;
    LameMode mode;
    int kbps;
    bool vbr;
    int version, headerMode;
  } const cases[] = {
      {44100, LameMode::Stereo, 128, false, 3, 0},     {48000, LameMode::JointStereo, 192, false, 3, 1},
      {32000, LameMode::Mono, 64, false, 3, 3},        {22050, LameMode::Mono, 64, false, 2, 3},
      {16000, LameMode::JointStereo, 32, false, 2, 1}, {24000, LameMode::Mono, 48, false, 2, 3},
      {8000, LameMode::Mono, 16, false, 0, 3},         {11025, LameMode::Stereo, 32, false, 0, 0},
      {12000, LameMode::Mono, 24, false, 0, 3},        {44100, LameMode::DualChannel, 128, false, 3, 2},
      {44100, LameMode::JointStereo, 160, true, 3, 1},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " " << static_cast<int>(c.mode) << " " << c.kbps);
    LameTone t;
    t.rate = c.rate;
    t.mode = c.mode;
    t.kbps = c.kbps;
    t.vbr = c.vbr;
    t.seconds = 2.0;
    auto const data = LameEncode(t);
    ASSERT_FALSE(data.empty());
    size_t at = 0;
    int frames = 0;
    bool bitrates = true;
    while (at < data.size()) {
      MpegFrameHeader const f = ParseMpegHeader(data.data() + at, data.size() - at);
      ASSERT_GT(f.size, 0) << "at byte " << at;
      EXPECT_EQ(f.layer, 3);
      EXPECT_EQ(f.version, c.version);
      EXPECT_EQ(f.rate, c.rate);
      EXPECT_EQ(f.mode, c.headerMode);
      if (f.kbps != c.kbps) bitrates = false;
      at += f.size;
      ++frames;
    }
    EXPECT_EQ(at, data.size());
    EXPECT_EQ(bitrates, !c.vbr);  // constant rate exactly, or a mean that varies
    int const samples = c.version == 3 ? 1152 : 576;
    EXPECT_GE(frames * samples, 2 * c.rate);
    EXPECT_LE(frames * samples, 2 * c.rate + 4 * samples + 2304);
  }
}

TEST(LameFixtureTest, InfoFrameComesFirst) {
  LameTone t;
  t.infoFrame = true;
  auto const data = LameEncode(t);
  ASSERT_GT(data.size(), 200u);
  // The Info frame of a constant-rate stream names itself "Info" after its side information.
  std::string const bytes(data.begin(), data.begin() + 200);
  EXPECT_NE(bytes.find("Info"), std::string::npos);
}

}  // namespace
