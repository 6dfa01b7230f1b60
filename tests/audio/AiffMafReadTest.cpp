/*
 * Checks how MAudioBuffer reads AIFF and MAF data, from header fields through to scaled samples
 * and error texts. Each test changes fields of a small Aiff or Maf description, turns it into file
 * bytes and loads those from an in-memory stream. Successful loads are compared by exact sample
 * value, failures by the string that Failure returns. Two tests also count allocations, to show
 * that an impossible size is rejected before memory is requested.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "AudioTestSupport.h"

namespace aiffmafreadtest {
using namespace audiofixtures;
namespace {

// Begins many of the expected errors, but not those for a stream that ends too early or for an
// unsupported bit depth.
std::string const kPrefix = "Invalid file contents. ";

MAudioBuffer LoadAiff(Aiff const& shape) {
  ByteStream bytes(MakeAIFF(shape));
  MAudioBuffer buffer;
  buffer.LoadAIFF(bytes.stream);
  return buffer;
}

// Takes finished bytes instead of an Aiff, so that tests can also pass files that were cut short
// or patched after building.
std::string AiffFailure(std::string const& file) {
  ByteStream bytes(file);
  MAudioBuffer buffer;
  return Failure([&] { buffer.LoadAIFF(bytes.stream); });
}

std::string MafFailure(std::string const& file) {
  ByteStream bytes(file);
  MAudioBuffer buffer;
  return Failure([&] { buffer.LoadMAF(bytes.stream); });
}

MAudioBuffer LoadMaf(Maf const& shape) {
  ByteStream bytes(MakeMAF(shape));
  MAudioBuffer buffer;
  buffer.LoadMAF(bytes.stream);
  return buffer;
}

}  // namespace

// The pair 22050.5 and 22050.49 brackets the rounding point: the first must go up to 22051, the
// second down to 22050.
TEST(AiffRead, RatesAreRoundedHalfUp) {
  struct Case {
    long double rate;
    double expected;
  } const cases[] = {{44100, 44100}, {22050.5L, 22051}, {22050.49L, 22050}, {8000.75L, 8001}, {96000, 96000}};
  for (Case const& c : cases) {
    Aiff aiff;
    aiff.rate = c.rate;
    aiff.data = Be16(1);
    MAudioBuffer buffer = LoadAiff(aiff);
    EXPECT_EQ(buffer.GetSampleRate(), c.expected) << static_cast<double>(c.rate);
    EXPECT_FALSE(buffer.IsFloatingPointSource());
  }
}

TEST(AiffRead, ExtendedValuesConvertExactly) {
  struct Case {
    long double value;
    double expected;
  } const cases[] = {{0, 0}, {1, 1}, {44100, 44100}, {0.375L, 0.375}, {1e300L, 1e300}};
  for (Case const& c : cases) {
    std::string const bytes = Extended(c.value);
    EXPECT_EQ(ConvertFromIeeeExtended(reinterpret_cast<unsigned char const*>(bytes.data())), c.expected);
  }
  unsigned char negativeZero[10] = {0x80};
  // A plain comparison wouldn't do, since -0.0 equals 0.0; only the sign bit tells them apart.
  EXPECT_TRUE(std::signbit(ConvertFromIeeeExtended(negativeZero)));
  // Sign bit set, exponent bits all ones and only the leading mantissa bit set: negative infinity
  // in the 80-bit extended format.
  unsigned char infinity[10] = {0xFF, 0xFF, 0x80};
  EXPECT_EQ(ConvertFromIeeeExtended(infinity), -std::numeric_limits<double>::infinity());
}

TEST(AiffRead, ChunksOffsetsAndDepthsReachTheRightSamples) {
  Aiff aiff;
  aiff.before = AiffChunk("NAME", "odd");  // odd length: the pad byte is skipped
  aiff.between = AiffChunk("ANNO", "x");
  aiff.commLength = 22;  // a longer "COMM" is stepped over to its end
  aiff.offset = 4;
  // The smallest step below zero matters here: -2 has its high byte full of ones, so a missing
  // sign extension would show up as a large positive sample.
  aiff.data = Be16(0x7FFF) + Be16(-2);
  MAudioBuffer buffer = LoadAiff(aiff);
  ASSERT_EQ(buffer.GetLength(), 2);  // chunk length 16 - offset 4 - 8 bytes: two samples
  EXPECT_EQ(buffer.GetChannel(0)[0], 32767.0f * kScale16);
  EXPECT_EQ(buffer.GetChannel(0)[1], -2.0f * kScale16);
  EXPECT_EQ(buffer.GetBitDepth(), 16);

  struct Case {
    char const* what;
    int bits, channels;
    std::string data;
    // Which channel to inspect. The stereo cases put their value in the second channel, so a
    // reader that mixed up the interleaving would find 0 there.
    int channel;
    float expected;
  } const cases[] = {
      {"32-bit integer", 32, 1, Be32(0x40000000), 0, static_cast<float>(0x40000000) * kScale32},
      {"32-bit stereo", 32, 2, Be32(0) + Be32(0x40000000), 1, static_cast<float>(0x40000000 * 4.6566131506331653e-10)},
      {"24-bit", 24, 1, std::string("\x80\x00\x00", 3), 0, -8388608.0f * kScale24},
      {"8-bit -128", 8, 1, std::string("\x80", 1), 0, -1.0f},
      {"8-bit 127", 8, 2, std::string("\x00\x7F", 2), 1, 127.0f / 128.0f},
      {"64-bit integer", 64, 1, Be32(0x40000000) + Be32(0), 0, 0.5f},
  };
  for (Case const& c : cases) {
    Aiff shape;
    shape.bits = c.bits;
    shape.channels = c.channels;
    shape.data = c.data;
    MAudioBuffer loaded = LoadAiff(shape);
    // Stops the test on a wrong channel count, because the next line indexes into the channels.
    ASSERT_EQ(loaded.GetChannelCount(), c.channels) << c.what;
    EXPECT_EQ(loaded.GetChannel(c.channel)[0], c.expected) << c.what;
  }
  // The table uses kScale32 in its own expectation, so this ties the constant to a real level:
  // 0x40000000 is half of the 32-bit range and must come out near 0.5.
  EXPECT_NEAR(static_cast<float>(0x40000000) * kScale32, 0.5f, 1e-6f);
}

TEST(AiffRead, TenChannelsKeepEight) {
  Aiff aiff;
  aiff.channels = 10;
  for (int frame = 0; frame < 2; ++frame) {
    // Each sample names its place: 107 is frame 1, channel 7. A reader that stepped by the eight
    // kept channels instead of the ten stored would find 105 there.
    for (int c = 0; c < 10; ++c) aiff.data += Be16(frame * 100 + c);
  }
  MAudioBuffer buffer = LoadAiff(aiff);
  ASSERT_EQ(buffer.GetChannelCount(), 8);
  ASSERT_EQ(buffer.GetLength(), 2);
  EXPECT_EQ(buffer.GetChannel(7)[1], 107.0f * kScale16);
}

TEST(AiffRead, BadFilesGiveTheirErrors) {
  // Starts from a valid file with two samples and lets each case spoil it, so the error can be put
  // down to that change.
  auto aiff = [](auto change) {
    Aiff shape;
    shape.data = Be16(1) + Be16(2);
    change(shape);
    return MakeAIFF(shape);
  };
  // The unspoiled file, for cases that cut or patch bytes. The form header takes 12 bytes and the
  // COMM chunk 8 + 18 = 26, so cutting at 12 + 26 ends the file just where SSND would begin.
  std::string const plain = aiff([](Aiff&) {});
  std::string const notAiff = kPrefix + "The stream is not an AIFF standard file.|256";
  std::string const samples = kPrefix + "Could not load AIFF samples.|256";
  std::string const early = "Could not read required data from stream.|256";
  struct Case {
    char const* what;
    std::string file;
    std::string error;
  } const cases[] = {
      {"AIFC form", aiff([](Aiff& a) { a.formType = "AIFC"; }), notAiff},
      {"not FORM", "RIFF" + plain.substr(4), notAiff},
      {"empty", "", early},
      {"short form header", plain.substr(0, 10), early},
      {"no SSND", plain.substr(0, 12 + 26), early},
      {"short COMM field", plain.substr(0, 12 + 8 + 10), early},
      {"data beyond the file", aiff([](Aiff& a) { a.ssndLength = 100; }), samples},
      {"offset beyond the length", aiff([](Aiff& a) {
         // The length also covers 8 bytes of fields ahead of the data, so 10 - 8 - 4 leaves -2
         // bytes for samples.
         a.offset = 4;
         a.ssndLength = 10;
       }),
       samples},
      {"odd bits", aiff([](Aiff& a) { a.bits = 12; }), "Invalid source bitrate.|0"},
      // Guarded where the raw header fields would move backwards, loop or size from nothing.
      {"short COMM", aiff([](Aiff& a) { a.commLength = 10; }), notAiff},
      {"negative chunk length", aiff([](Aiff& a) { a.before = "NAME" + Be32(0xFFFFFFF0u); }), notAiff},
      {"no channels", aiff([](Aiff& a) { a.channels = 0; }), kPrefix + "Invalid AIFF channel count.|256"},
      {"negative channels", aiff([](Aiff& a) { a.channels = -1; }), kPrefix + "Invalid AIFF channel count.|256"},
      {"SSND before COMM", aiff([](Aiff& a) { a.commonFirst = false; }), kPrefix + "No AIFF format chunk found.|256"},
      {"rate rounding to 0", aiff([](Aiff& a) { a.rate = 0.25L; }), kPrefix + "Invalid AIFF sample rate.|256"},
      {"infinite rate", aiff([](Aiff& a) { a.rate = 1e4000L; }), kPrefix + "Invalid AIFF sample rate.|256"},
      {"negative offset", aiff([](Aiff& a) {
         // Negative when read as a signed 32-bit number. The length of 12 is right for 8 bytes of
         // fields and 4 of data, which leaves the offset as the only fault.
         a.offset = 0x80000000u;
         a.ssndLength = 12;
       }),
       samples},
  };
  for (Case const& c : cases) EXPECT_EQ(AiffFailure(c.file), c.error) << c.what;
}

TEST(AiffRead, AHugeSoundChunkInATinyFileFailsBeforeAllocating) {
  Aiff aiff;
  aiff.data = Be16(1);
  // Just under the signed 32-bit limit, so the length is still positive and has to be rejected by
  // comparison with the file's real size.
  aiff.ssndLength = 0x7FFFFF00;
  CountingAllocator allocator;
  EXPECT_EQ(AiffFailure(MakeAIFF(aiff)), kPrefix + "Could not load AIFF samples.|256");
  EXPECT_EQ(CountingAllocator::calls, 0);
}

TEST(MafRead, TheScaleMapsTheFullIntegerRange) {
  for (float scale : {1.0f, 0.5f}) {
    Maf maf;
    maf.rate = 48000;
    maf.length = 2;
    maf.scale = scale;
    // The largest integer must give exactly the scale. The second value is about half the negative
    // range: roughly -0.5 at scale 1 and -0.25 at scale 0.5.
    maf.samples = {2147483647, -1073741824};
    MAudioBuffer buffer = LoadMaf(maf);
    EXPECT_EQ(buffer.GetChannel(0)[0], scale);
    EXPECT_EQ(buffer.GetChannel(0)[1], static_cast<float>(-1073741824 * (static_cast<double>(scale) / 2147483647.0)));
    EXPECT_EQ(buffer.GetScale(), scale);
    EXPECT_EQ(buffer.GetBitDepth(), 32);
    EXPECT_EQ(buffer.GetSampleRate(), 48000.0);
  }
}

TEST(MafRead, TenChannelsLoadTheFirstEight) {
  Maf maf;
  maf.channels = 10;
  maf.length = 3;
  for (int c = 0; c < 10; ++c) {
    // MAF samples are stored one whole channel after another, unlike the interleaved AIFF frames.
    // The shift gives values large enough to tell apart after scaling, and the largest, 92 << 20,
    // still fits an int.
    for (int i = 0; i < 3; ++i) maf.samples.push_back((c * 10 + i) << 20);
  }
  MAudioBuffer buffer = LoadMaf(maf);
  ASSERT_EQ(buffer.GetChannelCount(), 8);
  ASSERT_EQ(buffer.GetLength(), 3);
  for (int c = 0; c < 8; ++c) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(buffer.GetChannel(c)[i], static_cast<float>(((c * 10 + i) << 20) * (1.0 / 2147483647.0)));
    }
  }
}

TEST(MafRead, BadHeadersGiveTheirErrors) {
  // The base file is valid with two samples, so raising the length to 3 is enough to make the
  // samples end early.
  auto maf = [](auto change) {
    Maf shape;
    shape.length = 2;
    shape.samples = {1, 2};
    change(shape);
    return MakeMAF(shape);
  };
  // Shared by the cases whose header is complete but holds a bad field; a file of 59 bytes gets a
  // different error.
  std::string const header = kPrefix + "Invalid MAF header.|256";
  struct Case {
    char const* what;
    std::string file;
    std::string error;
  } const cases[] = {
      {"59 bytes", maf([](Maf&) {}).substr(0, 59), kPrefix + "No MAF header found.|256"},
      {"magic", maf([](Maf& m) { m.magic = "MAF2"; }), header},
      {"no channels", maf([](Maf& m) { m.channels = 0; }), header},
      {"negative length", maf([](Maf& m) { m.length = -1; }), header},
      {"no rate", maf([](Maf& m) { m.rate = 0; }), header},
      {"samples end early", maf([](Maf& m) { m.length = 3; }), kPrefix + "Could not load samples.|256"},
  };
  for (Case const& c : cases) EXPECT_EQ(MafFailure(c.file), c.error) << c.what;
}

TEST(MafRead, AHugeLengthInATinyFileFailsBeforeAllocating) {
  Maf maf;
  maf.channels = 200;
  // 200 channels of 2^28 four-byte samples make 200 * 2^30 bytes. In 32-bit arithmetic that
  // product wraps to exactly 0, so the size check has to be done in a wider type to notice it.
  maf.length = 1 << 28;
  maf.samples = {1, 2, 3};
  CountingAllocator allocator;
  EXPECT_EQ(MafFailure(MakeMAF(maf)), kPrefix + "Could not load samples.|256");
  EXPECT_EQ(CountingAllocator::calls, 0);
}
}  // namespace aiffmafreadtest
