// Layer II streams from twolame decode to the encoded tone; two decoders on two threads give what
// one gives alone.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "../LameFixture.h"
#include "DecodeSupport.h"
#include "MemoryByteStream.h"
#include "TwolameFixture.h"
#include "audio/mpadec/mpegaudiodecoder.h"

namespace endtoendtest {
namespace {

TEST(MpegEndToEndTest, TwolameTonesDecodeToTheTone) {
  struct Case {
    int rate, channels;
    bool joint;
    int kbps;
  } const cases[] = {{44100, 1, false, 96},
                     {44100, 2, true, 192},
                     {48000, 1, false, 96},
                     {48000, 2, true, 192},
                     {24000, 1, false, 64}};
  double const amplitude = 10000;
  double const wantdb = 20 * std::log10(amplitude / std::sqrt(2.0) / 32768.0);
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " " << c.channels);
    auto const data = TwolameTone(c.rate, c.channels, c.joint, c.kbps, 1000, amplitude, 2.0);
    ASSERT_FALSE(data.empty());
    int frequency = 0, channels = 0;
    auto const pcm = DecodeAll<int16_t>(data, frequency, channels);
    EXPECT_EQ(frequency, c.rate);
    EXPECT_EQ(channels, c.channels);
    size_t const frames = pcm.size() / channels;
    ASSERT_GT(frames, 4u * 1152);
    for (int ch = 0; ch < channels; ++ch) {
      std::vector<double> x;
      for (size_t i = 2 * 1152; i < frames - 2 * 1152; ++i) x.push_back(pcm[i * channels + ch]);
      double hz, db;
      Measure(x, c.rate, hz, db);
      EXPECT_NEAR(hz, 1000.0, 1.0);
      EXPECT_NEAR(db, wantdb, 0.5);
    }
  }
}

TEST(MpegEndToEndTest, OutputKeepsTheInputsPolarity) {
  // Three tones of unrelated frequencies: no delay makes the output look inverted.
  int const rate = 44100, n = rate;
  std::vector<short> in(n);
  for (int i = 0; i < n; ++i)
    in[i] = static_cast<short>(3000 * (std::sin(2 * M_PI * 300 * i / rate) + std::sin(2 * M_PI * 1234 * i / rate) +
                                       std::sin(2 * M_PI * 2750 * i / rate)));
  twolame_options* o = twolame_init();
  twolame_set_num_channels(o, 1);
  twolame_set_in_samplerate(o, rate);
  twolame_set_out_samplerate(o, rate);
  twolame_set_mode(o, TWOLAME_MONO);
  twolame_set_bitrate(o, 128);
  ASSERT_EQ(twolame_init_params(o), 0);
  std::vector<uint8_t> data(200000);
  int size = 0;
  for (int at = 0; at < n; at += 1152)
    size += twolame_encode_buffer(o, in.data() + at, in.data() + at, std::min(1152, n - at), data.data() + size,
                                  static_cast<int>(data.size()) - size);
  size += twolame_encode_flush(o, data.data() + size, static_cast<int>(data.size()) - size);
  twolame_close(&o);
  data.resize(size);
  int f, c;
  auto const out = DecodeAll<int16_t>(data, f, c);
  ASSERT_GT(out.size(), 30000u);
  double best = 0;
  for (int lag = 0; lag < 2000; ++lag) {
    double corr = 0;
    for (int i = 5000; i < 25000; ++i) corr += static_cast<double>(in[i]) * out[i + lag];
    if (std::abs(corr) > std::abs(best)) best = corr;
  }
  EXPECT_GT(best, 0);
}

TEST(MpegDecoderThreadsTest, TwoDecodersOnTwoThreadsMatchOneAfterTheOther) {
  // A Layer II and a Layer III stream on one pair of threads, two Layer III streams on another:
  // the class-wide tables of both layers are read by both threads at once.
  auto const a = TwolameTone(44100, 2, true, 192, 440, 8000, 1.0);
  LameTone t;
  t.seconds = 1.0;
  auto const b = LameEncode(t);
  t.rate = 22050;
  t.mode = LameMode::Mono;
  t.kbps = 48;
  auto const c = LameEncode(t);
  std::pair<std::vector<uint8_t> const*, std::vector<uint8_t> const*> const pairs[] = {{&a, &b}, {&b, &c}};
  for (auto const& [x, y] : pairs) {
    std::vector<int16_t> gotX, gotY;
    std::thread tx([&] {
      int f1, c1;
      gotX = DecodeAll<int16_t>(*x, f1, c1);
    });
    std::thread ty([&] {
      int f2, c2;
      gotY = DecodeAll<int16_t>(*y, f2, c2);
    });
    tx.join();
    ty.join();
    // One after the other, afterwards: the first pair of threads were the first to open a decoder.
    int f, ch;
    auto const wantX = DecodeAll<int16_t>(*x, f, ch);
    auto const wantY = DecodeAll<int16_t>(*y, f, ch);
    EXPECT_EQ(gotX, wantX);
    EXPECT_EQ(gotY, wantY);
    EXPECT_FALSE(wantX.empty());
    EXPECT_FALSE(wantY.empty());
  }
}

}  // namespace
}  // namespace endtoendtest
