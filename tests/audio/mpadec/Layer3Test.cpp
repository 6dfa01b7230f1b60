// Layer III streams from lame: every version, rate and channel mode decodes to its tone; the end of
// the stream releases the overlap; down-sampling limits the work to the kept band; seeking after
// the pre-roll matches decoding from the start; the Layer III equaliser; the IMDCT against its
// formula. Against libmpg123: every Huffman code of every tree, joint stereo (MS and intensity,
// both intensity scales below 32 kHz) on written frames, and lame streams with start, short and
// stop blocks.
#include <gtest/gtest.h>
#include <lame/lame.h>
#include <mpg123.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

#include "../LameFixture.h"
#include "../MpegFrameWalk.h"
#include "DecodeSupport.h"
#include "MemoryByteStream.h"
#include "audio/mpadec/layer3HuffmanRows.h"
#include "audio/mpadec/mpegaudiodecoder.h"
#include "tools/mpegwriter/Layer3Writer.h"

using mpadec::mpegaudiodecoder;

namespace {

// Subband samples of each output frame (a non-seekable source, so peeks never seek).
std::vector<std::vector<float>> Subbands(std::vector<uint8_t> data, int downsampling = 0) {
  MemoryByteStream src(std::move(data), false);
  mpegaudiodecoder d;
  int f, st;
  std::vector<std::vector<float>> frames;
  if (d.open(src, f, st, 1, downsampling, 0) != 0) return frames;
  auto grab = [&] {
    auto const& s = d.subbands();
    frames.emplace_back(&s[0][0][0], &s[0][0][0] + 2 * 36 * 32);
  };
  grab();
  std::vector<uint8_t> skip(9216);
  int const bytes = ((st ? 4 : 2) * 1152) >> downsampling;
  uint8_t b;
  for (int guard = 0; guard < 10000 && d.read(skip.data(), bytes) == bytes && d.peek(&b, 1) == 1; ++guard) grab();
  return frames;
}

float Sb(std::vector<float> const& frame, int ch, int slot, int sb) { return frame[(ch * 36 + slot) * 32 + sb]; }

LameTone Tone(int rate, LameMode mode, int kbps, double seconds, double left = 10000, double right = 10000) {
  LameTone t;
  t.rate = rate;
  t.mode = mode;
  t.kbps = kbps;
  t.seconds = seconds;
  t.amplitude[0] = left;
  t.amplitude[1] = right;
  return t;
}

// Clicks and noise bursts over a low tone: lame answers them with short and mixed blocks.
std::vector<uint8_t> Transients(int rate, int channels, int kbps, double seconds, bool allShort = false) {
  lame_global_flags* g = lame_init();
  lame_set_errorf(g, LameQuiet);
  lame_set_debugf(g, LameQuiet);
  lame_set_msgf(g, LameQuiet);
  lame_set_num_channels(g, channels);
  lame_set_in_samplerate(g, rate);
  lame_set_out_samplerate(g, rate);
  lame_set_mode(g, channels == 1 ? MONO : JOINT_STEREO);
  lame_set_VBR(g, vbr_off);
  lame_set_brate(g, kbps);
  lame_set_bWriteVbrTag(g, 0);
  lame_set_write_id3tag_automatic(g, 0);
  if (allShort) lame_set_force_short_blocks(g, 1);
  if (lame_init_params(g) < 0) {
    lame_close(g);
    return {};
  }
  int const n = static_cast<int>(rate * seconds);
  std::vector<short> l(n), r(n);
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 6000);
  for (int i = 0; i < n; ++i) {
    double v = 3000 * std::sin(2 * std::numbers::pi * 220 * i / rate);
    int const phase = i % (rate / 5);
    if (phase < rate / 100) v += noise(rng) * std::exp(-phase * 200.0 / rate);
    if (phase == rate / 10) v += 20000;
    l[i] = static_cast<short>(std::clamp(v, -32000.0, 32000.0));
    r[i] = static_cast<short>(
        std::clamp(0.6 * v + 2000 * std::sin(2 * std::numbers::pi * 3000 * i / rate), -32000.0, 32000.0));
  }
  std::vector<uint8_t> out(n * 2 + 65536);
  int size = lame_encode_buffer(g, l.data(), r.data(), n, out.data(), static_cast<int>(out.size()));
  size += lame_encode_flush(g, out.data() + size, static_cast<int>(out.size()) - size);
  lame_close(g);
  out.resize(std::max(size, 0));
  return out;
}

std::vector<int16_t> Mpg123Decode(std::vector<uint8_t> const& data, int channels) {
  mpg123_handle* h = mpg123_new(nullptr, nullptr);
  std::vector<int16_t> out;
  if (h == nullptr) return out;
  mpg123_param(h, MPG123_FLAGS, MPG123_QUIET, 0);
  mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
  mpg123_format_none(h);
  for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
    mpg123_format(h, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16);
  mpg123_open_feed(h);
  std::vector<unsigned char> buf(65536);
  size_t done = 0;
  int r = mpg123_decode(h, data.data(), data.size(), buf.data(), buf.size(), &done);
  for (;;) {
    out.insert(out.end(), reinterpret_cast<int16_t*>(buf.data()), reinterpret_cast<int16_t*>(buf.data() + done));
    if (r == MPG123_ERR || r == MPG123_NEED_MORE) break;
    r = mpg123_decode(h, nullptr, 0, buf.data(), buf.size(), &done);
  }
  mpg123_delete(h);
  return out;
}

TEST(Layer3Test, ImdctIsTheStandardsTransformWithItsWindows) {
  // The normal, start, short and stop windows of the standard, on random coefficients and overlap.
  auto window = [](int type, int i) {
    double const pi = std::numbers::pi;
    if (type == 1 && i >= 18) return i < 24 ? 1.0 : i < 30 ? std::sin(pi / 12 * (i - 18 + 0.5)) : 0.0;
    if (type == 3 && i < 18) return i < 6 ? 0.0 : i < 12 ? std::sin(pi / 12 * (i - 6 + 0.5)) : 1.0;
    return std::sin(pi / 36 * (i + 0.5));
  };
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1, 1);
  // Builds the decoder's tables.
  MemoryByteStream none(std::vector<uint8_t>{});
  mpegaudiodecoder d;
  int f, st;
  d.open(none, f, st, 1, 0, 0);
  for (int type = 0; type < 4; ++type) {
    SCOPED_TRACE(type);
    for (int rep = 0; rep < 10; ++rep) {
      float in[18], overlap[18], before[18], out[18];
      for (int i = 0; i < 18; ++i) {
        in[i] = u(rng);
        before[i] = overlap[i] = u(rng);
      }
      mpegaudiodecoder::imdct(out, in, overlap, type);
      double z[36] = {};
      double const pi = std::numbers::pi;
      if (type != 2) {
        for (int i = 0; i < 36; ++i) {
          double x = 0;
          for (int k = 0; k < 18; ++k) x += in[k] * std::cos(pi / 72 * (2 * i + 1 + 18) * (2 * k + 1));
          z[i] = x * window(type, i);
        }
      } else {
        for (int w = 0; w < 3; ++w)
          for (int i = 0; i < 12; ++i) {
            double x = 0;
            for (int k = 0; k < 6; ++k) x += in[3 * k + w] * std::cos(pi / 24 * (2 * i + 1 + 6) * (2 * k + 1));
            z[6 + 6 * w + i] += x * std::sin(pi / 12 * (i + 0.5));
          }
      }
      for (int i = 0; i < 18; ++i) {
        ASSERT_NEAR(out[i], z[i] + before[i], 1e-5);
        ASSERT_NEAR(overlap[i], z[18 + i], 1e-5);
      }
    }
  }
}

TEST(Layer3Test, LameTonesDecodeToTheTone) {
  struct Case {
    int rate;
    LameMode mode;
    int kbps;
  } const cases[] = {
      {32000, LameMode::Stereo, 128},      {32000, LameMode::JointStereo, 96}, {44100, LameMode::Stereo, 192},
      {44100, LameMode::JointStereo, 128}, {48000, LameMode::Stereo, 160},     {48000, LameMode::JointStereo, 128},
      {16000, LameMode::Mono, 32},         {22050, LameMode::Mono, 48},        {24000, LameMode::Mono, 64},
      {8000, LameMode::Mono, 16},          {11025, LameMode::Mono, 24},        {12000, LameMode::Mono, 32},
  };
  // Joint stereo carries a louder left: mid and side both hold the tone.
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " " << static_cast<int>(c.mode) << " " << c.kbps);
    LameTone const t = Tone(c.rate, c.mode, c.kbps, 2.0, 10000, c.mode == LameMode::JointStereo ? 4000 : 10000);
    auto const data = LameEncode(t);
    ASSERT_FALSE(data.empty());
    int frequency = 0, channels = 0;
    auto const pcm = DecodeAll<int16_t>(data, frequency, channels);
    int const want = c.mode == LameMode::Mono ? 1 : 2;
    EXPECT_EQ(frequency, c.rate);
    ASSERT_EQ(channels, want);
    size_t const frames = pcm.size() / channels;
    ASSERT_GT(frames, 6u * 1152);
    for (int ch = 0; ch < channels; ++ch) {
      std::vector<double> x;
      for (size_t i = 3 * 1152; i < frames - 3 * 1152; ++i) x.push_back(pcm[i * channels + ch]);
      double hz, db;
      Measure(x, c.rate, hz, db);
      double const wantdb = 20 * std::log10(t.amplitude[ch] / std::sqrt(2.0) / 32768.0);
      EXPECT_NEAR(hz, 1000.0, 1.0) << ch;
      EXPECT_NEAR(db, wantdb, 1.0) << ch;
    }
  }
}

TEST(Layer3Test, LastFrameIsFollowedByTheReleasedOverlapThenZeros) {
  struct Case {
    int rate;
    LameMode mode;
    int kbps;
  } const cases[] = {{44100, LameMode::JointStereo, 128}, {22050, LameMode::Mono, 48}, {8000, LameMode::Mono, 16}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.rate);
    auto data = LameEncode(Tone(c.rate, c.mode, c.kbps, 1.0));
    auto const starts = MpegFrameStarts(data);
    ASSERT_GT(starts.size(), 8u);
    bool const lsf = c.rate < 32000;
    // Cut off lame's padding at the end, so that the last frame still holds the tone, and keep whole
    // output frames (two frames each below 32 kHz).
    size_t frames = starts.size() - 4;
    if (lsf && frames % 2 == 1) --frames;
    data.resize(starts[frames]);
    int frequency = 0, channels = 0;
    auto const pcm = DecodeAll<int16_t>(data, frequency, channels);
    size_t const outframes = (lsf ? frames / 2 : frames) + 1;
    EXPECT_EQ(pcm.size(), outframes * 1152 * channels);
    auto const sbs = Subbands(data);
    ASSERT_EQ(sbs.size(), outframes);
    auto const& last = sbs.back();
    double released = 0, after = 0;
    for (int ch = 0; ch < channels; ++ch)
      for (int sb = 0; sb < 32; ++sb) {
        for (int s = 0; s < 18; ++s) released += std::abs(Sb(last, ch, s, sb));
        for (int s = 18; s < 36; ++s) after += std::abs(Sb(last, ch, s, sb));
      }
    EXPECT_GT(released, 0.01);
    EXPECT_EQ(after, 0.0);
  }
}

TEST(Layer3Test, DownsamplingKeepsJointStereoAndHybridInsideTheKeptBand) {
  // Joint stereo, with the right channel carrying its own high tone so that both MS channels are busy.
  LameTone t = Tone(44100, LameMode::JointStereo, 192, 1.0, 10000, 6000);
  t.hz[1] = 5000;
  auto const data = LameEncode(t);
  auto const full = Subbands(data, 0);
  for (int ds : {1, 2}) {
    SCOPED_TRACE(ds);
    auto const part = Subbands(data, ds);
    ASSERT_EQ(part.size(), full.size());
    int const n = 32 >> ds;
    // Below the top kept subband (which lacks its upper alias butterfly) everything is as at full
    // rate; above the kept band nothing is written at all.
    for (size_t f = 0; f + 1 < full.size(); ++f)
      for (int ch = 0; ch < 2; ++ch)
        for (int s = 0; s < 36; ++s) {
          for (int sb = 0; sb < n - 1; ++sb) ASSERT_EQ(Sb(part[f], ch, s, sb), Sb(full[f], ch, s, sb));
          for (int sb = n; sb < 32; ++sb) ASSERT_EQ(Sb(part[f], ch, s, sb), 0.0f);
        }
  }
}

TEST(Layer3Test, SeekingAfterThePrerollMatchesDecodingFromTheStart) {
  struct Case {
    int rate;
    LameMode mode;
    int kbps;
  } const cases[] = {{44100, LameMode::JointStereo, 128}, {48000, LameMode::Stereo, 320}, {22050, LameMode::Mono, 32}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.rate);
    LameTone t = Tone(c.rate, c.mode, c.kbps, 4.0, 9000, 7000);
    t.hz[1] = 1500;
    auto const data = LameEncode(t);
    int frequency, channels;
    auto const whole = DecodeAll<int16_t>(data, frequency, channels);
    size_t const perframe = 1152 * channels;
    ASSERT_GT(whole.size(), 40 * perframe);
    for (int k : {1, 2, 17, 30}) {
      for (int offset : {0, 100}) {
        SCOPED_TRACE(testing::Message() << k << " " << offset);
        MemoryByteStream src(data);
        mpegaudiodecoder d;
        int f, st;
        ASSERT_EQ(d.open(src, f, st, 1, 0, 0), 0);
        int const bytes = static_cast<int>(perframe) * 2;
        int const p = k * bytes + offset * 2 * channels;
        ASSERT_EQ(d.seek(p), p);
        std::vector<int16_t> got(2 * perframe);
        ASSERT_EQ(d.read(got.data(), static_cast<int>(got.size()) * 2), static_cast<int>(got.size()) * 2);
        size_t const from = k * perframe + offset * channels;
        ASSERT_TRUE(std::equal(got.begin(), got.end(), whole.begin() + static_cast<long>(from)));
      }
    }
  }
}

TEST(Layer3Test, EqualiserScalesTheSpectrumAndSwitchesOff) {
  auto const data = LameEncode(Tone(44100, LameMode::JointStereo, 128, 1.0, 10000, 5000));
  auto run = [&](float const* l3, bool thenLayerwide) {
    MemoryByteStream src(data);
    mpegaudiodecoder d;
    int f, st;
    EXPECT_EQ(d.open(src, f, st, 0, 0, 0), 0);
    d.rawcontrol(4099, const_cast<float*>(l3), 0);
    if (thenLayerwide) d.rawcontrol(4098, nullptr, 0);
    std::vector<float> out(20 * 2304);
    EXPECT_EQ(d.read(out.data(), static_cast<int>(out.size()) * 4), static_cast<int>(out.size()) * 4);
    return out;
  };
  std::vector<float> half(576, 0.5f), ones(576, 1.0f);
  auto const plain = run(nullptr, false);
  auto const halved = run(half.data(), false);
  auto const neutral = run(ones.data(), false);
  auto const off = run(half.data(), true);
  EXPECT_EQ(neutral, plain);
  EXPECT_EQ(off, plain);
  double peak = 0;
  // From the third output frame on, nothing decoded before the option was set is left in the filters.
  for (size_t i = 3 * 2304; i < plain.size(); ++i) {
    ASSERT_FLOAT_EQ(halved[i], 0.5f * plain[i]);
    peak = std::max(peak, static_cast<double>(std::abs(plain[i])));
  }
  EXPECT_GT(peak, 1000.0);
}

// MSB-first bit packing for hand-made frames.
struct Bits {
  std::vector<uint8_t> bytes;
  int used = 0;
  void put(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (used % 8 == 0) bytes.push_back(0);
      if ((v >> i) & 1) bytes.back() |= static_cast<uint8_t>(0x80 >> (used % 8));
      ++used;
    }
  }
};

// MPEG-1 Layer III, 44.1 kHz, 128 kbit/s, mono: one frame whose first granule holds the given
// Huffman bits (lines 0..1 in region 0 of table `table`, or one count1 quadruple), then silent
// frames. Positive signs throughout; linbits are zero.
std::vector<uint8_t> HuffmanFrame(int table, bool count1, uint32_t code, int len, int nonzero, int linbits) {
  std::vector<uint8_t> out;
  for (int f = 0; f < 8; ++f) {
    Bits b;
    b.put(0xFFFB90C0u, 32);  // sync, MPEG-1, Layer III, no CRC, 128 kbit/s, 44.1 kHz, mono
    b.put(0, 9);             // main_data_begin
    b.put(0, 5);             // private bits
    b.put(0, 4);             // scfsi
    int const bits = f == 0 ? len + linbits + nonzero : 0;
    for (int gr = 0; gr < 2; ++gr) {
      bool const coded = f == 0 && gr == 0;
      b.put(coded ? bits : 0, 12);             // part2_3_length
      b.put(coded && !count1 ? 1 : 0, 9);      // big_values
      b.put(coded ? 180 : 0, 8);               // global_gain
      b.put(0, 4);                             // scalefac_compress: no scale factor bits
      b.put(0, 1);                             // no window switching
      b.put(coded && !count1 ? table : 0, 5);  // table_select[0..2]
      b.put(0, 5);
      b.put(0, 5);
      b.put(0, 4);  // region0_count
      b.put(0, 3);  // region1_count
      b.put(0, 1);  // preflag
      b.put(0, 1);  // scalefac_scale
      b.put(coded && count1 ? table - 32 : 0, 1);
    }
    if (f == 0) {
      b.put(code, len);
      b.put(0, linbits + nonzero);
    }
    while (b.bytes.size() < 417) b.bytes.push_back(0);
    out.insert(out.end(), b.bytes.begin(), b.bytes.end());
  }
  return out;
}

TEST(Layer3Test, HuffmanTreesDecodeAsLibmpg123Does) {
  using namespace mpadec::huffrows;
  struct Table {
    int number;
    hrow const* rows;
    int size;  // values per coordinate
  } const tables[] = {{1, h01rows, 2},  {2, h02rows, 3},   {3, h03rows, 3},   {5, h05rows, 4},   {6, h06rows, 4},
                      {7, h07rows, 6},  {8, h08rows, 6},   {9, h09rows, 6},   {10, h10rows, 8},  {11, h11rows, 8},
                      {12, h12rows, 8}, {13, h13rows, 16}, {15, h15rows, 16}, {16, h16rows, 16}, {24, h24rows, 16},
                      {32, harows, 4},  {33, hbrows, 4}};
  std::vector<std::string> wrong;
  for (auto const& t : tables) {
    bool const quad = t.number >= 32;
    int const rows = quad ? 16 : t.size * t.size;
    for (int r = 0; r < rows; ++r) {
      int nonzero = 0, linbits = 0;
      if (quad) {
        nonzero = __builtin_popcount(r);
      } else {
        int const x = r / t.size, y = r % t.size;
        nonzero = (x != 0) + (y != 0);
        int const lb = mpegaudiodecoder::htablinbits[t.number];
        linbits = lb * ((x == 15) + (y == 15));
      }
      auto const data = HuffmanFrame(t.number, quad, t.rows[r].hcod, t.rows[r].hlen, nonzero, linbits);
      int f, c;
      auto const ours = DecodeAll<int16_t>(data, f, c);
      auto const theirs = Mpg123Decode(data, 1);
      int worst = theirs.size() < 2 * 1152 ? 99999 : 0;
      for (size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i)
        worst = std::max(worst, std::abs(ours[i] - theirs[i]));
      if (worst > 16)
        wrong.push_back("table " + std::to_string(t.number) + " row " + std::to_string(r) + " (" +
                        std::to_string(quad ? r : r / t.size) + ", " + std::to_string(quad ? 0 : r % t.size) +
                        "): " + std::to_string(worst));
    }
  }
  std::string all;
  for (auto const& w : wrong) all += w + "\n";
  EXPECT_TRUE(wrong.empty()) << all;
}

TEST(Layer3Test, JointStereoAgreesWithLibmpg123) {
  // Written frames: the left channel carries values, the right one a few low lines and, as
  // intensity positions, scale factors that include the illegal position 7. Below 32 kHz the
  // intensity scale bit picks the ratio steps: 0 gives 2^(-1/4), 1 gives 2^(-1/2).
  struct Case {
    int version, modeExt, scaleBit;
    bool shortBlocks;
  } const cases[] = {{0, 1, 0, false}, {0, 2, 0, false}, {0, 3, 0, true},  {1, 1, 0, false}, {1, 1, 1, false},
                     {1, 3, 0, true},  {1, 3, 1, true},  {1, 2, 0, false}, {2, 1, 1, false}};
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " " << c.modeExt << " " << c.scaleBit << " " << c.shortBlocks);
    std::vector<uint8_t> data;
    mpegwriter::Layer3Writer w(data);
    for (int k = 0; k < 12; ++k) {
      mpegwriter::Layer3Frame f;
      f.version = c.version;
      f.bitrateIndex = c.version == 0 ? 11 : 12;
      f.mode = 1;
      f.modeExt = c.modeExt;
      for (int gr = 0; gr < (c.version == 0 ? 2 : 1); ++gr) {
        auto& l = f.gr[gr][0];
        auto& r = f.gr[gr][1];
        for (auto* g : {&l, &r}) {
          g->globalGain = 170;
          g->tableSelect[0] = g->tableSelect[1] = g->tableSelect[2] = 15;
          g->region0Count = 3;
          g->region1Count = 3;
          g->windowSwitching = c.shortBlocks;
          g->blockType = c.shortBlocks ? 2 : 0;
        }
        l.bigValues = 100;
        for (int i = 0; i < 200; ++i) l.values.push_back((i * 7 + k) % 11 - 5);
        r.bigValues = 10;
        for (int i = 0; i < 20; ++i) r.values.push_back((i * 3 + k) % 5 - 2);
        if (c.version == 0) {
          r.scalefacCompress = 7;  // 1 and 3 bits
          for (int s = 0; s < 39; ++s) r.scalefac[s] = s < (c.shortBlocks ? 18 : 11) ? s % 2 : (s * 5) % 8;
        } else {
          r.scalefacCompress = ((36 * 3 + 6 * 3 + 3) << 1) | c.scaleBit;  // 3 bits in three groups
          for (int s = 0; s < 39; ++s) r.scalefac[s] = (s * 3) % 8;
        }
      }
      w.Write(f);
    }
    int frequency, channels;
    auto const ours = DecodeAll<int16_t>(data, frequency, channels);
    auto const theirs = Mpg123Decode(data, 2);
    ASSERT_GT(theirs.size(), 4u * 2304);
    ASSERT_GE(ours.size(), theirs.size());
    int worst = 0;
    for (size_t i = 0; i < theirs.size(); ++i) worst = std::max(worst, std::abs(ours[i] - theirs[i]));
    EXPECT_LE(worst, 16);
  }
}

TEST(Layer3Test, AgreesWithLibmpg123OnShortBlocks) {
  // Every version, both channel counts, low and high rates: lame switches to start, short and stop
  // blocks at each click.
  struct Case {
    int rate, channels, kbps;
  } const cases[] = {{44100, 2, 128}, {48000, 2, 320}, {32000, 1, 48}, {22050, 2, 64},
                     {16000, 1, 24},  {24000, 2, 160}, {11025, 1, 16}, {8000, 2, 24}};
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " " << c.channels << " " << c.kbps);
    auto const data = Transients(c.rate, c.channels, c.kbps, 2.0);
    ASSERT_FALSE(data.empty());
    int frequency, channels;
    auto const ours = DecodeAll<int16_t>(data, frequency, channels);
    auto const theirs = Mpg123Decode(data, c.channels);
    ASSERT_EQ(channels, c.channels);
    ASSERT_GT(theirs.size(), static_cast<size_t>(c.rate));
    ASSERT_GE(ours.size(), theirs.size());
    int worst = 0;
    for (size_t i = 0; i < theirs.size(); ++i) worst = std::max(worst, std::abs(ours[i] - theirs[i]));
    // Ours truncates toward zero where libmpg123 rounds, and its synthesis window comes from eight
    // cosine terms: a few units at full level. A misdecoded value is off by hundreds.
    EXPECT_LE(worst, 16);
  }
}

}  // namespace
