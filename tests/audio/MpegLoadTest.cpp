// Loading MPEG audio into an MAudioBuffer: the way to the first frame behind each wrapper and
// behind junk, the whole stream decoded however long, the channels, the errors, and streams that
// throw, lie about their size or run out of memory.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>

#include "AudioTestSupport.h"
#include "MpegFrameWalk.h"
#include "MpegWrappers.h"
#include "audio/mpadec/bytestreamMStream.h"
#include "audio/mpadec/mpegaudiodecoder.h"
#include "core/MError.h"
#include "mpadec/MemoryByteStream.h"
#include "mpadec/TwolameFixture.h"
#include "tests/support/MTempFolder.h"

namespace mpegloadtest {
using namespace mpegwrap;
namespace {

std::string LoadFailure(std::string const& bytes) {
  ByteStream s(bytes);
  MAudioBuffer buffer;
  return Failure([&] { buffer.LoadMP3(s.stream); });
}

// Same shape and bit for bit the same samples.
void ExpectSameAudio(MAudioBuffer const& got, MAudioBuffer const& want) {
  ASSERT_EQ(got.GetChannelCount(), want.GetChannelCount());
  ASSERT_EQ(got.GetLength(), want.GetLength());
  EXPECT_EQ(got.GetSampleRate(), want.GetSampleRate());
  EXPECT_EQ(got.GetBitDepth(), 16);
  for (int c = 0; c < got.GetChannelCount(); ++c) {
    EXPECT_EQ(std::memcmp(got.GetChannel(c), want.GetChannel(c), sizeof(float) * got.GetLength()), 0) << c;
  }
}

// A Layer II stream of 0.5 s of a 1 kHz tone, 44.1 kHz stereo.
std::string const& Tone() {
  static std::string const tone = Bytes(TwolameTone(44100, 2, true, 192, 1000, 10000, 0.5));
  return tone;
}

TEST(MpegLoad, EveryWrapperLeadsToTheFirstFrame) {
  MAudioBuffer const raw = LoadedMP3(Tone());
  ASSERT_EQ(raw.GetChannelCount(), 2);
  ASSERT_EQ(raw.GetSampleRate(), 44100.0);
  ASSERT_EQ(raw.GetLength(),
            static_cast<int>(MpegFrameStarts(std::vector<uint8_t>(Tone().begin(), Tone().end())).size() + 1) * 1152);
  // A different stream (mono, 48 kHz): decoded in place of the tone only by a wrong skip.
  std::string const decoy = Bytes(TwolameTone(48000, 1, false, 64, 500, 8000, 0.1));
  std::string const id3Padding(100, '\0');
  struct Case {
    char const* name;
    std::string bytes;
  } const cases[] = {
      {"trailing TAG block", Tone() + "TAG" + std::string(125, 'x')},
      {"ID3v2 tag", std::string("ID3\3\0\0\0\0\0\x64", 10) + id3Padding + Tone()},
      // Size bytes 00 00 01 80: 256 by whole bytes, 128 masked to seven bits each.
      {"ID3v2 size with top bits",
       std::string("ID3\3\0\0\0\0\1\x80", 10) + std::string(128, '\0') + decoy.substr(0, 128) + Tone()},
      {"INFO block", Info(std::string(300, '\xFF')) + Tone()},
      {"RIFF data chunk", Riff(Chunk("fmt ", std::string(17, '\x55')) + Chunk("fact", "\1\0\0\0") +
                               Chunk("data", Tone()) + Chunk("LIST", Tone()))},
      {"RIFF data chunk beyond the end", Riff(Chunk("fmt ", std::string(16, '\0'))) + "data" + Le32(50000000) + Tone()},
      {"RIFF data chunk of unknown size",
       Riff(Chunk("fmt ", std::string(16, '\0'))) + "data" + Le32(0xFFFFFFFF) + Tone()},
      {"system stream", SystemStream(Tone(), {0xE0, 0xC0})},
      {"junk with FF FF pairs", "j" + std::string(499, '\xFF') + Tone()},
      {"1024 bytes of junk", std::string(1024, 'j') + Tone()},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    MAudioBuffer buffer;
    ByteStream s(c.bytes);
    ASSERT_EQ(Failure([&] { buffer.LoadMP3(s.stream); }), "no exception");
    ExpectSameAudio(buffer, raw);
  }
}

TEST(MpegLoad, WrongContentsGiveTheReaderErrors) {
  std::string const wave = "Invalid file contents. Invalid MPEG header in WAVe file.|256";
  std::string const init = "Invalid file contents. Error initializing MPEG decoder.|256";
  struct Case {
    char const* name;
    std::string bytes, failure;
  } const cases[] = {
      {"system stream without audio", SystemStream(Tone(), {0xE0}),
       "Invalid file contents. MPEG stream header error.|256"},
      {"system stream of no packets", Pack() + std::string("\0\0\1\xB9", 4),
       "Invalid file contents. MPEG stream header error.|256"},
      {"INFO count of 2^31", "INFO" + Be32(0x80000000u) + Tone(), wave},
      {"INFO count beyond the end", "INFO" + Be32(0x7FFFFFFF) + Tone(), init},
      {"RIFF chunk size of 2^31", Riff(Chunk("fmt ", "") + "junk" + Le32(0x80000000u) + Tone()), wave},
      {"RIFF chunk beyond the end", Riff("junk" + Le32(0x7FFFFFFF) + Tone()), wave},
      {"RIFF without data chunk", Riff(Chunk("fmt ", std::string(16, '\0'))), wave},
      {"ID3v2 tag only", std::string("ID3\3\0\0\0\0\0\x10", 10) + std::string(16, '\0'), init},
      {"more than 1024 bytes of junk", std::string(1025, 'j') + Tone(), init},
      {"a false pair in the junk", "ab\xFF\xF5" + Tone(), init},
      // A start above 0xFFEF is taken as the frame: no search.
      {"FF FF at the start", std::string(10, '\xFF') + Tone(), init},
      {"empty stream", "", init},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoadFailure(c.bytes), c.failure);
  }
}

TEST(MpegLoad, LongStreamsDecodeToTheirLastFrame) {
  // 90 s: longer than the estimate from the stream's size, which covers 1/1.024 of it.
  struct Case {
    int rate, channels, kbps;
  } const cases[] = {{44100, 2, 192}, {22050, 1, 64}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.rate);
    auto const stream = TwolameTone(c.rate, c.channels, c.channels == 2, c.kbps, 440, 8000, 90.0);
    size_t const frames = MpegFrameStarts(stream).size();
    ASSERT_GT(frames * 1152, 90u * c.rate);
    CountingAllocator counting;
    MAudioBuffer const b = LoadedMP3(Bytes(stream));
    EXPECT_EQ(b.GetChannelCount(), c.channels);
    EXPECT_EQ(b.GetSampleRate(), c.rate);
    // Layer II: 1152 samples per frame, and one frame more from the released filter state.
    EXPECT_EQ(b.GetLength(), static_cast<int>(frames + 1) * 1152);
    // At a constant bit rate the stream's size gives each channel its block at once, at most 2%
    // larger than the samples it ends with.
    std::size_t const final = 4 * static_cast<std::size_t>(b.GetLength()) + 8;
    EXPECT_EQ(CountingAllocator::calls, c.channels);
    EXPECT_GE(CountingAllocator::largest, final);
    EXPECT_LE(CountingAllocator::largest, final + final / 50);
  }
}

TEST(MpegLoad, ChannelsFollowTheStreamMode) {
  EXPECT_EQ(LoadedMP3(Bytes(TwolameTone(32000, 1, false, 64, 1000, 8000, 0.2))).GetChannelCount(), 1);
  EXPECT_EQ(LoadedMP3(Bytes(TwolameTone(32000, 2, false, 128, 1000, 8000, 0.2))).GetChannelCount(), 2);
  EXPECT_EQ(LoadedMP3(Bytes(TwolameTone(32000, 2, true, 128, 1000, 8000, 0.2))).GetChannelCount(), 2);
}

TEST(MpegLoad, UnallocatableSamplesGiveOutOfMemoryAndKeepTheBuffer) {
  // Allocation 1 is the first channel, 2 the second: either failing leaves the buffer as it was.
  for (long failFrom : {1L, 2L}) {
    SCOPED_TRACE(failFrom);
    MAudioBuffer buffer;
    buffer.Allocate(1, 3);
    buffer.GetChannel(0)[0] = 0.5f;
    ByteStream s(Tone());
    {
      CountingAllocator failing(failFrom);
      EXPECT_EQ(Failure([&] { buffer.LoadMP3(s.stream); }), "Out of memory.|0");
    }
    ASSERT_EQ(buffer.GetLength(), 3);
    EXPECT_EQ(buffer.GetChannel(0)[0], 0.5f);
  }
}

// A stream over bytes whose size, reads and seeks a test chooses.
class ScriptedStream : public MStream {
public:
  explicit ScriptedStream(std::string bytes) : bytes_(std::move(bytes)) {}
  std::function<long long()> size = [this] { return static_cast<long long>(bytes_.size()); };
  bool seekBack = true;
  int failAtRead = 0;     // from this read on (counting from 1) Read throws
  int deadAfterRead = 0;  // after this read Read delivers nothing

  int Read(void* data, int n) override {
    ++reads_;
    if (failAtRead > 0 && reads_ >= failAtRead) MThrowText(MString("The disk went away."), 77);
    if (deadAfterRead > 0 && reads_ > deadAfterRead) return 0;
    int const c = static_cast<int>(std::min<size_t>(n, bytes_.size() - at_));
    std::memcpy(data, bytes_.data() + at_, c);
    at_ += c;
    return c;
  }
  void Seek(long long offset, SeekOrigin origin) override {
    if (!seekBack) return MStream::Seek(offset, origin);
    at_ = static_cast<size_t>(origin == Current ? static_cast<long long>(at_) + offset : offset);
  }
  long long GetPosition() const override { return static_cast<long long>(at_); }
  long long GetSize() const override { return size(); }

private:
  std::string bytes_;
  size_t at_ = 0;
  int reads_ = 0;
};

TEST(MpegLoad, TheStreamsOwnFailuresPassThrough) {
  ScriptedStream noSize(Tone());
  noSize.size = []() -> long long {
    MThrowText(MString("No size here."), 5);
    return 0;
  };
  ScriptedStream forwardOnly(Tone());
  forwardOnly.seekBack = false;
  // Long enough for the decoder to read more than once.
  ScriptedStream failing(Bytes(TwolameTone(44100, 2, true, 192, 1000, 10000, 3.0)));
  failing.failAtRead = 6;
  struct Case {
    ScriptedStream* stream;
    std::string failure;
  } const cases[] = {
      {&noSize, "No size here.|5"},
      {&forwardOnly, "Service \"backward seek in a stream\" is not implemented.|1"},
      {&failing, "The disk went away.|77"},
  };
  for (auto const& c : cases) {
    MAudioBuffer buffer;
    EXPECT_EQ(Failure([&] { buffer.LoadMP3(*c.stream); }), c.failure);
  }
}

// The decoder's 16-bit output, read in one go, each channel scaled as the buffer converts it.
std::vector<std::vector<float>> DecodedChannels(std::string const& bytes) {
  MemoryByteStream source(std::vector<uint8_t>(bytes.begin(), bytes.end()), false);
  mpadec::mpegaudiodecoder decoder;
  int frequency = 0, stereo = 0;
  EXPECT_EQ(decoder.open(source, frequency, stereo, 1, 0, 0), 0);
  int const channels = stereo ? 2 : 1;
  std::vector<int16_t> pcm(static_cast<size_t>(frequency) * 200);
  pcm.resize(decoder.read(pcm.data(), static_cast<int>(pcm.size() * 2)) / 2);
  std::vector<std::vector<float>> out(channels);
  for (size_t i = 0; i < pcm.size(); ++i) out[i % channels].push_back(pcm[i] * kScale16);
  return out;
}

TEST(MpegLoad, SamplesAreTheDecodersWhateverSizeTheStreamClaims) {
  // Claims below the true size grow the channels from a small start (from one frame's worth for
  // a claim of 700 bytes); claims above it leave a block to give back.
  std::string const mono = Bytes(TwolameTone(32000, 1, false, 64, 700, 12000, 20.0));
  for (std::string const* bytes : {&Tone(), &mono}) {
    auto const want = DecodedChannels(*bytes);
    for (long long claimed : {700LL, static_cast<long long>(bytes->size() / 3), static_cast<long long>(bytes->size()),
                              static_cast<long long>(bytes->size()) * 5}) {
      SCOPED_TRACE(testing::Message() << bytes->size() << " claimed as " << claimed);
      ScriptedStream s(*bytes);
      s.size = [claimed] { return claimed; };
      MAudioBuffer buffer;
      ASSERT_EQ(Failure([&] { buffer.LoadMP3(s); }), "no exception");
      ASSERT_EQ(buffer.GetChannelCount(), static_cast<int>(want.size()));
      ASSERT_EQ(static_cast<size_t>(buffer.GetLength()), want[0].size());
      EXPECT_EQ(buffer.GetAllocatedLength(), buffer.GetLength());
      for (int c = 0; c < buffer.GetChannelCount(); ++c) {
        EXPECT_EQ(std::memcmp(buffer.GetChannel(c), want[c].data(), 4 * want[c].size()), 0) << c;
        // The zero samples around each channel.
        EXPECT_EQ(buffer.GetChannel(c)[-1], 0.0f);
        EXPECT_EQ(buffer.GetChannel(c)[buffer.GetLength()], 0.0f);
      }
    }
  }
}

TEST(MpegLoad, StreamsThatEndEarlyOrClaimTooMuch) {
  MAudioBuffer const raw = LoadedMP3(Tone());
  // More bytes claimed than delivered: the stream ends with the bytes, whatever the claim.
  for (long long claimed : {static_cast<long long>(Tone().size()) + 100000, 1LL << 33}) {
    SCOPED_TRACE(claimed);
    ScriptedStream s(Tone());
    s.size = [claimed] { return claimed; };
    MAudioBuffer buffer;
    buffer.LoadMP3(s);
    ExpectSameAudio(buffer, raw);
  }
  // Bytes that vanish after the header was probed: no first frame decodes.
  ScriptedStream vanishing(Tone());
  vanishing.deadAfterRead = 3;  // the loader's peeks: start, junk search, header probe
  MAudioBuffer buffer;
  EXPECT_EQ(Failure([&] { buffer.LoadMP3(vanishing); }), "Invalid file contents. Error decompressing MPEG stream.|256");
}

TEST(MpegLoad, TheAdapterCapsItsLengthAndReadsForward) {
  ScriptedStream huge(std::string(10, 'a') + "bcdef");
  huge.size = [] { return (1LL << 32) + 5; };
  mpadec::bytestreamMStream adapter(huge);
  EXPECT_EQ(adapter.rawcontrol(4, nullptr, 0), INT_MAX);  // not the low 32 bits, 5
  EXPECT_EQ(adapter.flags(), mpadec::bytestream::fopen | mpadec::bytestream::freadable);
  char b[8] = {};
  EXPECT_EQ(adapter.peek(b, 4), 4);
  EXPECT_EQ(adapter.read(nullptr, 10), 10);
  EXPECT_EQ(adapter.read(b, 8), 5);
  EXPECT_EQ(std::string(b, 5), "bcdef");
  EXPECT_EQ(adapter.seek(0), 15);  // not seekable: the position stays
}

TEST(MpegLoad, AnMpegFileLoadsByNameAfterTheOtherReadersRefuseIt) {
  MTempFolder folder;
  folder.WriteFile("x.mpeg", Tone());
  folder.WriteFile("x.mp3", Tone());
  folder.WriteFile("x.dat", Tone());
  MAudioBuffer const raw = LoadedMP3(Tone());
  MAudioBuffer buffer;
  buffer.Load(folder.M("x.mpeg"));
  ExpectSameAudio(buffer, raw);
  buffer.Load(folder.M("x.mp3"));
  ExpectSameAudio(buffer, raw);
  // Other extensions try only WAV, AIFF, MAF1 and FLAC.
  EXPECT_EQ(Failure([&] { buffer.Load(folder.M("x.dat")); }), "Unknown audio format " + folder.At("x.dat") + ".|0");
}

}  // namespace
}  // namespace mpegloadtest
