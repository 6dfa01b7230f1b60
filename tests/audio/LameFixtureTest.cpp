// The lame fixture writes what the decoding tests rely on: Layer III frames only, back to back, with
// the asked version, rate, channel mode and bit rate, covering the asked duration.
#include <gtest/gtest.h>

#include "LameFixture.h"

namespace {

struct Frame {
  int version;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5 (the header's two bits)
  int layer, rate, mode, kbps, size;
};

// Parses the Layer III header at `at`; size 0 when there is none.
Frame ParseHeader(std::vector<uint8_t> const& d, size_t at) {
  static int const rates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
  static int const kbps1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  static int const kbps2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
  Frame f{};
  if (at + 4 > d.size() || d[at] != 0xFF || (d[at + 1] & 0xE0) != 0xE0) return f;
  f.version = (d[at + 1] >> 3) & 3;
  f.layer = 4 - ((d[at + 1] >> 1) & 3);
  int const rateIndex = (d[at + 2] >> 2) & 3;
  if (f.version == 1 || rateIndex == 3 || f.layer != 3) return f;
  f.rate = rates[f.version][rateIndex];
  f.kbps = (f.version == 3 ? kbps1 : kbps2)[d[at + 2] >> 4];
  f.mode = d[at + 3] >> 6;
  if (f.kbps == 0) return f;
  f.size = (f.version == 3 ? 144 : 72) * f.kbps * 1000 / f.rate + ((d[at + 2] >> 1) & 1);
  return f;
}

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
      Frame const f = ParseHeader(data, at);
      ASSERT_GT(f.size, 0) << "at byte " << at;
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
