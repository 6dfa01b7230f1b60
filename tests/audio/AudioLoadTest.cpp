#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "tests/io/FileTestSupport.h"

namespace audioloadtest {
using namespace audiofixtures;
namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

std::string Floats(std::initializer_list<float> values) {
  std::string s;
  for (float v : values) s.append(reinterpret_cast<char const*>(&v), 4);
  return s;
}

std::string Double(double value) { return std::string(reinterpret_cast<char const*>(&value), 8); }

std::string MonoAiff() {
  Aiff aiff;
  aiff.data = Be16(0x4000) + Be16(-0x4000);
  return MakeAIFF(aiff);
}

std::string StereoWav() {
  Wav wav;
  wav.channels = 2;
  wav.data = Le16(16384) + Le16(-16384) + Le16(1) + Le16(2);
  return MakeWAV(wav);
}

MAudioBuffer LoadWav(Wav const& shape) {
  ByteStream bytes(MakeWAV(shape));
  MAudioBuffer buffer;
  buffer.LoadWAV(bytes.stream);
  return buffer;
}

std::string WavFailure(std::string const& file) {
  ByteStream bytes(file);
  MAudioBuffer buffer;
  return Failure([&] { buffer.LoadWAV(bytes.stream); });
}

class AudioLoad : public TempFolderTest {};

}  // namespace

TEST_F(AudioLoad, TheExtensionChoosesTheReaderIgnoringCaseOtherwiseTheTrialOrderDoes) {
  // A directly chosen reader's error reaches the caller: the WAV reader refuses AIFF bytes.
  WriteFile("song.WAV", MonoAiff());
  MAudioBuffer buffer;
  EXPECT_EQ(Failure([&] { buffer.Load(M("song.WAV")); }),
            "Invalid file contents. The stream is not a RIFF standard file.|256");
  WriteFile("song.AiFc", StereoWav());
  EXPECT_EQ(Failure([&] { buffer.Load(M("song.AiFc")); }),
            "Invalid file contents. The stream is not an AIFF standard file.|256");
  // "ai" is no AIFF extension: the trial order finds the AIFF reader after the WAV reader failed.
  WriteFile("song.ai", MonoAiff());
  buffer.Load(M("song.ai"));
  EXPECT_EQ(buffer.GetLength(), 2);
  EXPECT_EQ(buffer.GetChannel(0)[0], 16384 * kScale16);
  WriteFile("song", StereoWav());
  buffer.Load(M("song"));
  EXPECT_EQ(buffer.GetChannelCount(), 2);
  WriteFile("song.wav", StereoWav());
  buffer.Load(M("song.wav"));
  EXPECT_EQ(buffer.GetChannel(1)[0], -16384 * kScale16);
  Flac flac;
  flac.interleaved = {16384, -16384, 0, 1};
  WriteFile("song.Flac", MakeFLAC(flac));
  buffer.Load(M("song.Flac"));
  EXPECT_EQ(buffer.GetLength(), 2);
  Maf maf;
  maf.length = 1;
  maf.samples = {1 << 30};
  WriteFile("song.data", MakeMAF(maf));
  buffer.Load(M("song.data"));
  EXPECT_EQ(buffer.GetBitDepth(), 32);
}

TEST_F(AudioLoad, NoReaderGivesUnknownFormatWithThePathAsPassed) {
  WriteFile("x.dat", "This is no audio file at all, just text that no reader accepts.");
  MAudioBuffer buffer;
  EXPECT_EQ(Failure([&] { buffer.Load(M("x.dat")); }), "Unknown audio format " + At("x.dat") + ".|0");
  WriteFile("x.mpeg", "neither");
  EXPECT_EQ(Failure([&] { buffer.Load(M("x.mpeg")); }), "Unknown audio format " + At("x.mpeg") + ".|0");
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(At("").c_str()), 0);
  std::string const relative = Failure([&] { buffer.Load(MString("x.dat")); });
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(relative, "Unknown audio format x.dat.|0");
}

TEST_F(AudioLoad, NoSamplesGiveEmptyAudioFileAndAMissingFileTheStreamError) {
  Wav wav;
  wav.channels = 2;
  wav.data = "abc";  // 3 bytes: no whole 16-bit stereo frame
  WriteFile("short.wav", MakeWAV(wav));
  MAudioBuffer buffer;
  EXPECT_EQ(Failure([&] { buffer.Load(M("short.wav")); }), "Empty audio file.|0");
  EXPECT_EQ(Failure([&] { buffer.Load(M("missing.wav")); }),
            "File \"" + At("missing.wav") + "\" could not be open. Make sure it exists.|257");
  EXPECT_EQ(Failure([&] { buffer.Load(M("missing.mp3")); }),
            "File \"" + At("missing.mp3") + "\" could not be open. Make sure it exists.|257");
}

TEST(WavConvert, SamplesOfEveryDepthAndLayout) {
  struct Case {
    char const* what;
    int tag, channels, bits;
    std::string data;
    int channel, index;
    float expected;
  };
  std::int32_t const big = 2147483647;
  std::int32_t const odd = 1234567891;
  Case const cases[] = {
      {"24-bit minimum", 1, 1, 24, Bytes({0x00, 0x00, 0x80}), 0, 0, -8388608.0f * kScale24},
      {"24-bit maximum", 1, 1, 24, Bytes({0xFF, 0xFF, 0x7F}), 0, 0, 8388607.0f * kScale24},
      {"24-bit stereo right", 1, 2, 24, Bytes({1, 0, 0, 0xFF, 0xFF, 0xFF}), 1, 0, -1.0f * kScale24},
      {"8-bit 127 is zero", 1, 1, 8, Bytes({127}), 0, 0, 0.0f},
      {"8-bit 128", 1, 1, 8, Bytes({128}), 0, 0, kScale8},
      {"8-bit 0", 1, 1, 8, Bytes({0}), 0, 0, -127.0f * kScale8},
      {"16-bit mono", 1, 1, 16, Le16(16384) + Le16(-32768), 0, 1, -32768.0f * kScale16},
      {"16-bit stereo", 1, 2, 16, Le16(16384) + Le16(-32768), 1, 0, -32768.0f * kScale16},
      {"16-bit three channels", 1, 3, 16, Le16(1) + Le16(2) + Le16(3), 2, 0, 3.0f * kScale16},
      // One channel: the float scale after a float conversion; more: the double product.
      {"32-bit mono", 1, 1, 32, Le32(big) + Le32(odd), 0, 1, static_cast<float>(odd) * kScale32},
      {"32-bit mono full", 1, 1, 32, Le32(big), 0, 0, static_cast<float>(big) * kScale32},
      {"32-bit stereo", 1, 2, 32, Le32(big) + Le32(odd), 1, 0, static_cast<float>(odd * 4.6566131506331653e-10)},
      {"32-bit float mono", 3, 1, 32, Floats({1.5f, -0.25f}), 0, 1, -0.25f},
      {"32-bit float three", 3, 3, 32, Floats({1.5f, -0.25f, 7.0f}), 2, 0, 7.0f},
      {"64-bit float", 3, 1, 64, Double(0.1), 0, 0, 0.1f},
      {"64-bit integer", 1, 1, 64, Le32(0) + Le32(0x40000000), 0, 0, 0.5f},
  };
  for (Case const& c : cases) {
    Wav wav;
    wav.tag = c.tag;
    wav.channels = c.channels;
    wav.bits = c.bits;
    wav.data = c.data;
    MAudioBuffer buffer = LoadWav(wav);
    EXPECT_EQ(buffer.GetBitDepth(), c.bits) << c.what;
    EXPECT_EQ(buffer.IsFloatingPointSource(), c.tag == 3) << c.what;
    EXPECT_EQ(buffer.GetChannelCount(), c.channels) << c.what;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(buffer.GetChannel(c.channel)[c.index]),
              std::bit_cast<std::uint32_t>(c.expected))
        << c.what;
  }
  EXPECT_NEAR(8388607.0f * kScale24, 1.0f, 1e-6f);
  EXPECT_NEAR(kScale8, 0.00787f, 1e-5f);
  EXPECT_EQ(-127.0f * kScale8, -1.0f);
  EXPECT_NEAR(static_cast<float>(big) * kScale32, 1.0f, 1e-6f);
}

TEST(WavConvert, SixteenBitStereoAtEveryLengthIsTheScaledSamples) {
  // Every 16-bit value once, then lengths around the four-frame steps.
  std::vector<int16_t> all;
  for (int v = -32768; v <= 32767; ++v) all.push_back(static_cast<int16_t>(v * 7919));
  for (int frames : {0, 1, 2, 3, 4, 5, 7, 8, 9, 32768}) {
    MAudioBuffer buffer;
    buffer.Convert(all.data(), 4 * frames, 16, 2, 0, 0);
    ASSERT_EQ(buffer.GetLength(), frames);
    ASSERT_EQ(buffer.GetChannelCount(), 2);
    int mismatches = 0;
    for (int i = 0; i < frames; ++i) {
      if (buffer.GetChannel(0)[i] != all[2 * i] * kScale16 || buffer.GetChannel(1)[i] != all[2 * i + 1] * kScale16) {
        ++mismatches;
      }
    }
    EXPECT_EQ(mismatches, 0) << frames;
    if (frames > 0) {
      EXPECT_EQ(buffer.GetChannel(1)[frames], 0.0f) << frames;
    }
  }
}

TEST(WavConvert, FloatStereoIsCopiedUnchangedAcrossReadBlocks) {
  Wav wav;
  wav.tag = 3;
  wav.bits = 32;
  wav.channels = 2;
  int const frames = 1300;  // more than two blocks of 512 frames
  for (int i = 0; i < frames; ++i) {
    float const pair[2] = {static_cast<float>(i) * 0.001f, -static_cast<float>(i) - 0.5f};
    wav.data.append(reinterpret_cast<char const*>(pair), 8);
  }
  MAudioBuffer buffer = LoadWav(wav);
  ASSERT_EQ(buffer.GetLength(), frames);
  for (int i = 0; i < frames; ++i) {
    ASSERT_EQ(buffer.GetChannel(0)[i], static_cast<float>(i) * 0.001f);
    ASSERT_EQ(buffer.GetChannel(1)[i], -static_cast<float>(i) - 0.5f);
  }
}

TEST(WavConvert, TenChannelsFillEightAndSkipTwoPerFrame) {
  Wav wav;
  wav.channels = 10;
  for (int frame = 0; frame < 3; ++frame) {
    for (int c = 0; c < 10; ++c) wav.data += Le16(frame * 100 + c);
  }
  MAudioBuffer buffer = LoadWav(wav);
  ASSERT_EQ(buffer.GetChannelCount(), 8);
  ASSERT_EQ(buffer.GetLength(), 3);
  for (int frame = 0; frame < 3; ++frame) {
    for (int c = 0; c < 8; ++c) EXPECT_EQ(buffer.GetChannel(c)[frame], static_cast<float>(frame * 100 + c) * kScale16);
  }
}

TEST(WavConvert, ConvertRefusesOtherDepthsBeforeAllocating) {
  CountingAllocator allocator;
  MAudioBuffer buffer;
  char bytes[8] = {};
  for (int bits : {0, 4, 12, 20, 48}) {
    EXPECT_EQ(Failure([&] { buffer.Convert(bytes, 8, bits, 1, 0, 0); }), "Invalid source bitrate.|0") << bits;
  }
  EXPECT_EQ(CountingAllocator::calls, 0);
}

TEST(WavHeader, ChunksAroundTheFormatAreSkipped) {
  Wav wav;
  wav.fmtExtra = Le16(0);  // an 18-byte "fmt " chunk with its extension size
  wav.before = "LIST" + Le32(5) + "abcde" + std::string(1, '\0') + "fact" + Le32(4) + Le32(9);
  wav.data = Le16(-16384);
  MAudioBuffer buffer = LoadWav(wav);
  ASSERT_EQ(buffer.GetLength(), 1);
  EXPECT_EQ(buffer.GetChannel(0)[0], -16384.0f * kScale16);
  wav.bits = 12;
  EXPECT_EQ(WavFailure(MakeWAV(wav)), "Invalid source bitrate.|0");
}

TEST(WavHeader, BadHeadersGiveTheReaderErrors) {
  std::string const prefix = "Invalid file contents. ";
  auto wav = [](auto change) {
    Wav shape;
    shape.data = Le16(1) + Le16(2);
    change(shape);
    return MakeWAV(shape);
  };
  std::string const plain = wav([](Wav&) {});
  std::string const badFmtLength = plain.substr(0, 16) + Le32(static_cast<std::uint32_t>(-8)) + plain.substr(20);
  struct Case {
    char const* what;
    std::string file;
    std::string error;
  } const cases[] = {
      {"short header", "RIFF\0\0\0\0WAV", prefix + "No WAVe header found.|256"},
      {"not RIFF", "RIFX" + plain.substr(4), prefix + "The stream is not a RIFF standard file.|256"},
      {"not WAVE", plain.substr(0, 8) + "AVI " + plain.substr(12), prefix + "Note a WAVe file.|256"},
      {"no chunk", plain.substr(0, 12) + "fm", prefix + "No chunk identifier found.|256"},
      {"short format", plain.substr(0, 30), prefix + "No format chunk found.|256"},
      {"format tag", wav([](Wav& w) { w.tag = 2; }), prefix + "Invalid WAVe file format tag contents.|256"},
      {"no data length", plain.substr(0, 36) + "data" + "\x01", prefix + "No data chunk length found.|256"},
      {"zero data length", wav([](Wav& w) { w.dataLength = 0; }), prefix + "Invalid data chunk length.|256"},
      {"negative data length", wav([](Wav& w) { w.dataLength = 0x80000000; }),
       prefix + "Invalid data chunk length.|256"},
      {"no unknown length", plain.substr(0, 12) + "LIST" + "\x01\x02", prefix + "No unknown chunk length found.|256"},
      {"huge unknown length", wav([](Wav& w) { w.before = "LIST" + Le32(0x7FFFFFFF); }),
       prefix + "Invalid unknown chunk length.|256"},
      {"negative unknown length", wav([](Wav& w) { w.before = "LIST" + Le32(static_cast<std::uint32_t>(-3)); }),
       prefix + "Invalid unknown chunk length.|256"},
      {"data beyond the file", wav([](Wav& w) { w.dataLength = 5; }), prefix + "Could not load WAV samples.|256"},
      // Guarded where the raw header fields would move backwards, loop or divide by zero.
      {"format length below 16", wav([](Wav& w) { w.fmtLength = 15; }), prefix + "No format chunk found.|256"},
      {"format length -8", badFmtLength, prefix + "No format chunk found.|256"},
      {"data before format", wav([](Wav& w) { w.formatFirst = false; }), prefix + "No format chunk found.|256"},
      {"no channels", wav([](Wav& w) { w.channels = 0; }), prefix + "Invalid WAVe format chunk contents.|256"},
      {"negative channels", wav([](Wav& w) { w.channels = -2; }), prefix + "Invalid WAVe format chunk contents.|256"},
      {"four bits", wav([](Wav& w) { w.bits = 4; }), prefix + "Invalid WAVe format chunk contents.|256"},
      {"no rate", wav([](Wav& w) { w.rate = 0; }), prefix + "Invalid WAVe format chunk contents.|256"},
      {"negative rate", wav([](Wav& w) { w.rate = -44100; }), prefix + "Invalid WAVe format chunk contents.|256"},
  };
  for (Case const& c : cases) EXPECT_EQ(WavFailure(c.file), c.error) << c.what;
}

TEST(WavHeader, AHugeDataChunkInATinyFileFailsBeforeAllocating) {
  CountingAllocator allocator;
  Wav wav;
  wav.channels = 2;
  wav.data = Le16(1) + Le16(2);
  wav.dataLength = 0x7FFFFFF0;
  EXPECT_EQ(WavFailure(MakeWAV(wav)), "Invalid file contents. Could not load WAV samples.|256");
  EXPECT_EQ(CountingAllocator::calls, 0);
}

TEST(WavConvert, TwentyFourBitFramesInBothByteOrdersMatchTheByteFormula) {
  // Byte patterns that sign-extend differently, spread over several stereo frames (and a skipped
  // third channel), so every frame but the last and the last one are both covered.
  std::string const patterns[] = {Bytes({0x00, 0x00, 0x80}), Bytes({0xFF, 0xFF, 0x7F}), Bytes({0x01, 0x02, 0xFF}),
                                  Bytes({0xFE, 0x00, 0x00}), Bytes({0x34, 0x12, 0x81})};
  auto value = [](std::string const& b) {
    auto const word = static_cast<std::uint32_t>(static_cast<unsigned char>(b[2])) << 24 |
                      static_cast<std::uint32_t>(static_cast<unsigned char>(b[1])) << 16 |
                      static_cast<std::uint32_t>(static_cast<unsigned char>(b[0])) << 8;
    return static_cast<float>(static_cast<std::int32_t>(word) >> 8) * kScale24;
  };
  for (int channels : {1, 2, 3}) {
    Wav wav;
    wav.bits = 24;
    wav.channels = channels;
    Aiff aiff;
    aiff.bits = 24;
    aiff.channels = channels;
    int const frames = 7;
    for (int i = 0; i < frames * channels; ++i) {
      std::string const& b = patterns[i % 5];
      wav.data += b;
      aiff.data += std::string(b.rbegin(), b.rend());
    }
    MAudioBuffer fromWav = LoadWav(wav);
    ByteStream bytes(MakeAIFF(aiff));
    MAudioBuffer fromAiff;
    fromAiff.LoadAIFF(bytes.stream);
    for (int i = 0; i < frames; ++i) {
      for (int c = 0; c < channels; ++c) {
        float const expected = value(patterns[(i * channels + c) % 5]);
        EXPECT_EQ(fromWav.GetChannel(c)[i], expected) << channels << " " << i << " " << c;
        EXPECT_EQ(fromAiff.GetChannel(c)[i], expected) << channels << " " << i << " " << c;
      }
    }
  }
}
}  // namespace audioloadtest
