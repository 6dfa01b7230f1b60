// The decoder on frames written field by field: synchronisation and header checks, output length,
// seeking, Layer I and II requantisation and table choice, and the synthesis options.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "MemoryByteStream.h"
#include "audio/mpadec/mpegaudiodecoder.h"
#include "tools/mpegwriter/MpegFrameWriter.h"

using mpadec::mpegaudiodecoder;
using mpegwriter::Layer12Frame;

namespace {

// The value a code stands for: (2v - (levels - 1)) / levels times the scale factor 2^((3 - i)/3).
float Expected(int levels, int v, int sf) {
  return static_cast<float>(std::pow(2.0, (3.0 - sf) / 3.0) * (2.0 * v - (levels - 1)) / levels);
}

// A Layer II frame with a third of the coded subbands allocated (values 1 and 2) and varying codes.
Layer12Frame Layer2(int freqIndex, int bitrateIndex, int mode, int table, int seed = 0) {
  Layer12Frame f;
  f.layer = 2;
  f.freqIndex = freqIndex;
  f.bitrateIndex = bitrateIndex;
  f.mode = mode;
  for (int ch = 0; ch < 2; ++ch)
    for (int sb = 0; sb < mpegwriter::Layer2Subbands(table); ++sb) {
      f.alloc[ch][sb] = (sb + ch + seed) % 3 == 0 ? 1 + (sb / 3) % 2 : 0;
      if (!f.alloc[ch][sb]) continue;
      f.scfsi[ch][sb] = (sb + seed) % 4;
      for (int i = 0; i < 3; ++i) f.scalefactor[ch][sb][i] = (5 * sb + 7 * i + ch + seed) % 40;
      int const levels = mpegwriter::Layer2Levels(table, sb, f.alloc[ch][sb]);
      for (int s = 0; s < 36; ++s) f.sample[ch][s][sb] = (s * 7 + sb * 3 + ch + seed) % levels;
    }
  return f;
}

std::vector<uint8_t> Stream(std::vector<Layer12Frame> const& frames, int table) {
  std::vector<uint8_t> out;
  for (auto const& f : frames) mpegwriter::WriteLayer2(f, table, out);
  return out;
}

// Decodes everything; returns the samples (16-bit) and fills the open results.
std::vector<int16_t> DecodeAll(mpadec::bytestream& src, int* frequency = nullptr, int* stereo = nullptr,
                               int downsampling = 0, int channels = 0) {
  mpegaudiodecoder d;
  int f = 0, st = 0;
  EXPECT_EQ(d.open(src, f, st, 1, downsampling, channels), 0);
  if (frequency) *frequency = f;
  if (stereo) *stereo = st;
  std::vector<int16_t> out;
  int16_t buf[1000];
  for (int guard = 0; guard < 100000; ++guard) {
    int const c = d.read(buf, sizeof buf);
    out.insert(out.end(), buf, buf + c / 2);
    if (c < static_cast<int>(sizeof buf)) break;
  }
  EXPECT_EQ(d.rawcontrol(2, nullptr, 0), 1);
  return out;
}

// Subband samples of each output frame, in order (a non-seekable source, so peeks never seek).
std::vector<std::vector<float>> Subbands(std::vector<uint8_t> data, int request = 0) {
  MemoryByteStream src(std::move(data), false);
  mpegaudiodecoder d;
  int f, st;
  std::vector<std::vector<float>> frames;
  if (d.open(src, f, st, 1, 0, request) != 0) return frames;
  auto grab = [&] {
    auto const& s = d.subbands();
    frames.emplace_back(&s[0][0][0], &s[0][0][0] + 2 * 36 * 32);
  };
  grab();
  std::vector<uint8_t> skip(9216);
  int const bytes = (st ? 4 : 2) * 1152;
  uint8_t b;
  for (int guard = 0; guard < 1000 && d.read(skip.data(), bytes) == bytes && d.peek(&b, 1) == 1; ++guard) grab();
  return frames;
}

float Sb(std::vector<float> const& frame, int ch, int slot, int sb) { return frame[(ch * 36 + slot) * 32 + sb]; }

TEST(MpegDecoderTest, Layer2OutputLengthIsFramesPlusOneAndEndsInFilterTail) {
  for (int k : {1, 3}) {
    std::vector<Layer12Frame> frames;
    for (int i = 0; i < k; ++i) frames.push_back(Layer2(1, 8, 0, 0, i));
    MemoryByteStream src(Stream(frames, 0));
    int freq, stereo;
    auto pcm = DecodeAll(src, &freq, &stereo);
    EXPECT_EQ(freq, 48000);
    EXPECT_EQ(stereo, 1);
    ASSERT_EQ(pcm.size(), static_cast<size_t>((k + 1) * 1152 * 2));
    // The last frame is the filter's tail: it decays to silence.
    for (size_t i = pcm.size() - 200; i < pcm.size(); ++i) EXPECT_EQ(pcm[i], 0);
  }
}

TEST(MpegDecoderTest, Layer2TableChoiceDecodesTheCodedSubbands) {
  struct Case {
    int freqIndex, bitrateIndex, table;
  } const cases[] = {{1, 4, 2}, {2, 4, 3}, {1, 7, 0}, {0, 10, 1}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.table);
    Layer12Frame f = Layer2(c.freqIndex, c.bitrateIndex, 0, c.table);
    auto frames = Subbands(Stream({f, f}, c.table));
    ASSERT_GE(frames.size(), 2u);
    for (int i = 0; i < 2; ++i)
      for (int ch = 0; ch < 2; ++ch)
        for (int sb = 0; sb < 32; ++sb)
          for (int s = 0; s < 36; ++s) {
            float want = 0;
            if (sb < mpegwriter::Layer2Subbands(c.table) && f.alloc[ch][sb] != 0) {
              int const levels = mpegwriter::Layer2Levels(c.table, sb, f.alloc[ch][sb]);
              int const sel = f.scfsi[ch][sb];
              int const part = s / 12;
              // Scale factor of each third after the selection's sharing.
              int const idx = sel == 0 ? part : sel == 1 ? (part < 2 ? 0 : 1) : sel == 2 ? 0 : (part < 1 ? 0 : 1);
              want = Expected(levels, f.sample[ch][s][sb], f.scalefactor[ch][sb][idx]);
            }
            ASSERT_NEAR(Sb(frames[i], ch, s, sb), want, 1e-5f) << ch << " " << s << " " << sb;
          }
  }
}

TEST(MpegDecoderTest, JointStereoLayer1SharesValuesAboveTheBound) {
  Layer12Frame f;
  f.layer = 1;
  f.freqIndex = 1;
  f.bitrateIndex = 14;
  f.mode = 1;
  f.modeExt = 0;
  for (int sb = 0; sb < 32; ++sb)
    for (int ch = 0; ch < 2; ++ch) {
      f.alloc[ch][sb] = sb < 4 ? 1 + ch + sb % 3 : 2;
      f.scalefactor[ch][sb][0] = (3 * sb + 10 * ch) % 63;
      for (int s = 0; s < 12; ++s) f.sample[ch][s][sb] = (s + sb + 2 * ch) % ((2 << f.alloc[ch][sb]) - 1);
    }
  std::vector<uint8_t> data;
  for (int i = 0; i < 3; ++i) mpegwriter::WriteLayer1(f, data);
  auto frames = Subbands(data);
  ASSERT_FALSE(frames.empty());
  for (int slot = 0; slot < 36; ++slot)
    for (int sb = 0; sb < 32; ++sb)
      for (int ch = 0; ch < 2; ++ch) {
        int const a = sb < 4 ? f.alloc[ch][sb] : f.alloc[0][sb];
        int const v = sb < 4 ? f.sample[ch][slot % 12][sb] : f.sample[0][slot % 12][sb];
        float const want = Expected((2 << a) - 1, v, f.scalefactor[ch][sb][0]);
        ASSERT_NEAR(Sb(frames[0], ch, slot, sb), want, 1e-5f) << slot << " " << sb << " " << ch;
      }
}

TEST(MpegDecoderTest, Layer1MissingSecondOrThirdHeaderGivesSilentSlots) {
  Layer12Frame f;
  f.layer = 1;
  f.freqIndex = 0;
  f.bitrateIndex = 14;
  f.mode = 3;
  for (int sb = 0; sb < 32; ++sb) {
    f.alloc[0][sb] = 3;
    f.scalefactor[0][sb][0] = 8;
    for (int s = 0; s < 12; ++s) f.sample[0][s][sb] = 1 + s % 5;
  }
  for (int present : {1, 2}) {
    std::vector<uint8_t> data;
    for (int i = 0; i < present; ++i) mpegwriter::WriteLayer1(f, data);
    auto frames = Subbands(data);
    ASSERT_FALSE(frames.empty());
    for (int slot = 0; slot < 36; ++slot) {
      bool const silent = slot >= 12 * present;
      EXPECT_EQ(Sb(frames[0], 0, slot, 5) == 0.0f, silent) << present << " " << slot;
    }
    MemoryByteStream src(data);
    EXPECT_EQ(DecodeAll(src).size(), 2u * 1152);  // the output frame, then the flush frame
  }
}

TEST(MpegDecoderTest, SyncHeaderChecksAndAncillaryData) {
  Layer12Frame a = Layer2(1, 8, 0, 0, 1);
  a.ancillary = {0xFF, 0xFB, 0x12, 0x34, 0xFF, 0xFD};  // looks like sync words
  Layer12Frame b = Layer2(1, 8, 0, 0, 2);
  std::vector<uint8_t> ref;
  mpegwriter::WriteLayer2(a, 0, ref);
  mpegwriter::WriteLayer2(b, 0, ref);
  MemoryByteStream refsrc(ref);
  auto const want = DecodeAll(refsrc);
  ASSERT_EQ(want.size(), 3u * 2304);

  // Frames that change the stream's constants, a frame with bit-rate index 15 and FF FF before a
  // real header are all passed over.
  std::vector<uint8_t> data;
  mpegwriter::WriteLayer2(a, 0, data);
  Layer12Frame other = b;
  other.freqIndex = 0;
  mpegwriter::WriteLayer2(other, 1, data);
  other = Layer2(1, 8, 3, 0);
  mpegwriter::WriteLayer2(other, 0, data);
  other = b;
  other.layer = 1;
  mpegwriter::WriteLayer1(other, data);
  other = b;
  other.version = 1;
  other.bitrateIndex = 8;
  mpegwriter::WriteLayer2(other, 4, data);
  size_t const bad = data.size();
  mpegwriter::WriteLayer2(b, 0, data);
  data[bad + 2] |= 0xF0;
  data.push_back(0xFF);
  data.push_back(0xFF);
  mpegwriter::WriteLayer2(b, 0, data);
  MemoryByteStream src(data);
  EXPECT_EQ(DecodeAll(src), want);
}

TEST(MpegDecoderTest, OpenFailsOnBadFirstHeaders) {
  for (int index : {0, 15}) {
    Layer12Frame f = Layer2(1, 8, 0, 0);
    std::vector<uint8_t> data;
    mpegwriter::WriteLayer2(f, 0, data);
    data[2] = static_cast<uint8_t>((data[2] & 0x0F) | (index << 4));
    mpegwriter::WriteLayer2(f, 0, data);
    MemoryByteStream src(data);
    mpegaudiodecoder d;
    int freq, stereo;
    EXPECT_EQ(d.open(src, freq, stereo, 1, 0, 0), -1);
  }
}

TEST(MpegDecoderTest, LengthAndSeekDependOnTheSource) {
  std::vector<Layer12Frame> frames;
  for (int i = 0; i < 6; ++i) frames.push_back(Layer2(1, 8, 0, 0, i));
  auto const data = Stream(frames, 0);
  MemoryByteStream seq(data, false);
  mpegaudiodecoder d;
  int freq, stereo;
  ASSERT_EQ(d.open(seq, freq, stereo, 1, 0, 0), 0);
  EXPECT_EQ(d.rawcontrol(4, nullptr, 0), 0);
  EXPECT_EQ(d.seek(10000), 0);

  MemoryByteStream whole(data);
  auto const all = DecodeAll(whole);
  MemoryByteStream src(data);
  mpegaudiodecoder e;
  ASSERT_EQ(e.open(src, freq, stereo, 1, 0, 0), 0);
  EXPECT_EQ(e.rawcontrol(4, nullptr, 0), 6 * 4608);  // estimated frames x bytes per output frame
  // Seeking re-primes the filter bank with the frame before, so the samples match a straight read
  // once that frame's own history no longer matters (well past its first slots).
  int const target = 3 * 4608 + 2000;
  EXPECT_EQ(e.seek(target), target);
  std::vector<int16_t> got(2000);
  ASSERT_EQ(e.read(got.data(), 4000), 4000);
  int maxdiff = 0;
  for (int i = 0; i < 2000; ++i) maxdiff = std::max(maxdiff, std::abs(got[i] - all[target / 2 + i]));
  EXPECT_LE(maxdiff, 1);
  EXPECT_EQ(e.seek(0), 0);
  ASSERT_EQ(e.read(got.data(), 4000), 4000);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(got[i], all[i]);
}

TEST(MpegDecoderTest, DownsamplingIsClamped) {
  auto const data = Stream({Layer2(1, 8, 0, 0), Layer2(1, 8, 0, 0, 1)}, 0);
  struct Case {
    int request, frequency, samples;
  } const cases[] = {{5, 12000, 288}, {2, 12000, 288}, {1, 24000, 576}, {-1, 48000, 1152}};
  for (auto const& c : cases) {
    MemoryByteStream src(data);
    int freq;
    auto pcm = DecodeAll(src, &freq, nullptr, c.request);
    EXPECT_EQ(freq, c.frequency);
    EXPECT_EQ(pcm.size(), static_cast<size_t>(3 * c.samples * 2));
  }
}

TEST(MpegDecoderTest, RefillEndsWhenTheSourceStopsDelivering) {
  auto const data = Stream({Layer2(1, 8, 0, 0), Layer2(1, 8, 0, 0, 1)}, 0);
  MemoryByteStream src(data, true, static_cast<int>(data.size()) * 10);
  EXPECT_EQ(DecodeAll(src).size(), 3u * 2304);
}

TEST(MpegDecoderTest, ReadsOfAnySizeDeliverTheSameBytes) {
  auto const data = Stream({Layer2(1, 8, 0, 0), Layer2(1, 8, 0, 0, 1), Layer2(1, 8, 0, 0, 2)}, 0);
  for (int format : {0, 1}) {
    std::vector<std::vector<uint8_t>> outs;
    for (int piece : {1 << 20, 9217, 1237, 3}) {
      MemoryByteStream src(data);
      mpegaudiodecoder d;
      int f, st;
      ASSERT_EQ(d.open(src, f, st, format, 0, 0), 0);
      // One byte first, so that later frames decoded straight into the caller's memory land at
      // odd addresses.
      std::vector<uint8_t> out(1), buf(piece);
      ASSERT_EQ(d.read(out.data(), 1), 1);
      for (;;) {
        int const c = d.read(buf.data(), piece);
        out.insert(out.end(), buf.begin(), buf.begin() + c);
        if (c < piece) break;
      }
      outs.push_back(out);
    }
    EXPECT_EQ(outs[0].size(), 4u * 1152 * 2 * (format ? 2 : 4));
    for (size_t i = 1; i < outs.size(); ++i) EXPECT_EQ(outs[i], outs[0]) << i;
  }
}

TEST(MpegDecoderTest, SixteenBitConversionTruncatesAndSaturates) {
  EXPECT_EQ(mpadec::tosample16(40000.7f), 32767);
  EXPECT_EQ(mpadec::tosample16(-12.9f), -12);
  EXPECT_EQ(mpadec::tosample16(12.9f), 12);
  EXPECT_EQ(mpadec::tosample16(-40000.0f), -32768);
}

// Float output of a stream for a channel request, with an optional matrix, equaliser and volume.
std::vector<float> Floats(std::vector<uint8_t> const& data, int request, float const* matrix = nullptr,
                          float const* equal = nullptr, float const* volume = nullptr, int* channels = nullptr) {
  MemoryByteStream src(data);
  mpegaudiodecoder d;
  int freq, stereo;
  EXPECT_EQ(d.open(src, freq, stereo, 0, 0, request), 0);
  if (matrix) d.rawcontrol(4097, const_cast<float*>(matrix), 0);
  if (equal) d.rawcontrol(4098, const_cast<float*>(equal), 0);
  if (volume) d.rawcontrol(4096, const_cast<float*>(volume), 0);
  if (channels) *channels = stereo ? 2 : 1;
  // The first frame was synthesised at open, before the options; compare from the second one.
  std::vector<float> skip(2304);
  d.read(skip.data(), 4 * 1152 * (stereo ? 2 : 1));
  std::vector<float> out(1152 * 2 * (stereo ? 2 : 1));
  int const c = d.read(out.data(), static_cast<int>(out.size() * 4));
  out.resize(c / 4);
  return out;
}

TEST(MpegDecoderTest, ChannelRequestsAndMatrix) {
  Layer12Frame m = Layer2(1, 8, 3, 0);
  auto const mono = Stream({m, m, m}, 0);
  int ch;
  auto dup = Floats(mono, 2, nullptr, nullptr, nullptr, &ch);
  ASSERT_EQ(ch, 2);
  ASSERT_FALSE(dup.empty());
  for (size_t i = 0; i < dup.size(); i += 2) ASSERT_EQ(dup[i], dup[i + 1]);
  float const half[9] = {1, 0, 1, 0, 1, 0.5f, 0.5f, 0.5f, 1};
  auto halved = Floats(mono, 2, half);
  for (size_t i = 0; i < halved.size(); i += 2) ASSERT_FLOAT_EQ(halved[i + 1], 0.5f * halved[i]);

  auto const st = Stream({Layer2(1, 8, 0, 0, 1), Layer2(1, 8, 0, 0, 2), Layer2(1, 8, 0, 0, 3)}, 0);
  auto lr = Floats(st, 0);
  auto mix = Floats(st, 1, nullptr, nullptr, nullptr, &ch);
  ASSERT_EQ(ch, 1);
  ASSERT_EQ(mix.size() * 2, lr.size());
  for (size_t i = 0; i < mix.size(); ++i) ASSERT_NEAR(mix[i], 0.5f * (lr[2 * i] + lr[2 * i + 1]), 0.05f);
  auto both = Floats(st, -2);
  ASSERT_EQ(both.size(), lr.size());
  for (size_t i = 0; i < mix.size(); ++i) {
    ASSERT_EQ(both[2 * i], mix[i]);
    ASSERT_EQ(both[2 * i + 1], mix[i]);
  }
}

TEST(MpegDecoderTest, NeutralEqualiserAndVolumeLeaveSamplesUntouched) {
  auto const st = Stream({Layer2(1, 8, 0, 0, 1), Layer2(1, 8, 0, 0, 2), Layer2(1, 8, 0, 0, 3)}, 0);
  auto const plain = Floats(st, 0);
  float ones[32];
  std::fill(ones, ones + 32, 1.0f);
  float const one = 1.0f;
  EXPECT_EQ(Floats(st, 0, nullptr, ones, &one), plain);
  float const twice = 2.0f;
  auto const loud = Floats(st, 0, nullptr, nullptr, &twice);
  // Past the filter's memory of the first frame, which was synthesised before the option.
  ASSERT_EQ(loud.size(), plain.size());
  for (size_t i = 1024; i < plain.size(); ++i) ASSERT_NEAR(loud[i], 2 * plain[i], 0.01f);
}

}  // namespace
