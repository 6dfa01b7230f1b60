#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/MAudioBuffer.h"
#include "core/MException.h"
#include "draw/MBitmap.h"
#include "editors/MAudioBufferBitmap.h"
#include "tests/support/MTestText.h"

namespace {

using Transform = MAudioBuffer::BitmapTransformation;

MAudioBuffer Buffer(std::vector<std::vector<float>> const& channels) {
  MAudioBuffer audio;
  audio.Create(int(channels.size()), 44100, int(channels[0].size()), 0);
  for (int c = 0; c < int(channels.size()); ++c)
    for (int i = 0; i < int(channels[c].size()); ++i) audio.GetChannel(c)[i] = channels[c][i];
  return audio;
}

// A blank image: white with alpha 0, so drawn pixels show in their alpha.
MBitmap Blank(int width, int height) {
  MBitmap bitmap(MVector2DT<int>(width, height));
  bitmap.Fill(MColor(255, 255, 255, 0));
  return bitmap;
}

TEST(AudioBufferBitmapTest, OneSampleDrawsALineAcrossTheWholeTimeAxis) {
  MAudioBuffer audio = Buffer({{0.0f, 0.5f, 0.0f}});
  MBitmap bitmap = Blank(100, 21);
  CreateBitmap(audio, bitmap, 0, 1, 1, -1, 1, MColor(), MColor(), Transform::None);
  int const level = int((1 - 0.5) * 21 / 2);  // a(0.5) = 5
  for (int x = 0; x < 100; ++x) {
    EXPECT_GT(bitmap.GetItem(x, level).alpha, 0) << x;
    EXPECT_EQ(bitmap.GetItem(x, 15).alpha, 0) << x;
  }
  EXPECT_EQ(bitmap.GetItem(99, level), MColor(0, 0, 0, 240)) << "an edge column is not blurred";
  EXPECT_LT(bitmap.GetItem(50, level).alpha, 240) << "the inside is blurred";
}

TEST(AudioBufferBitmapTest, ColumnsTakeTheirShareOfTheSamples) {
  // e(k) = ((k + 1) * 1005) / 100: column k holds e(k - 1) .. e(k) - 1, 10 or 11 samples. A spike
  // to 1.0 reaches the top row in its column only.
  struct Case {
    int spike, column;
  } const cases[] = {{9, 0}, {10, 1}, {189, 18}, {190, 19}, {200, 19}, {201, 20}, {1004, 99}};
  for (Case const& c : cases) {
    std::vector<float> samples(1005, 0.0f);
    samples[c.spike] = 1.0f;
    MAudioBuffer audio = Buffer({samples});
    MBitmap bitmap = Blank(100, 50);
    CreateBitmap(audio, bitmap, 0, 0, 1004, -1, 1, MColor(), MColor(), Transform::None);
    for (int x = 0; x < 100; ++x)
      EXPECT_EQ(bitmap.GetItem(x, 0).alpha, x == c.column ? 240 : 0) << "spike " << c.spike << " column " << x;
  }
}

TEST(AudioBufferBitmapTest, TheDecibelTransformsMapTheirRangeOntoZeroToOne) {
  struct Case {
    Transform::Enum transform;
    double v, expected;
  } const cases[] = {
      {Transform::dB, 0.00005, 0},
      {Transform::dB, 1.0, 1},
      {Transform::dB, -0.5, 1 + 20 * std::log10(0.5) * 0.0125},
      {Transform::dBAccurate, 0.0000005, 0},
      {Transform::Abs, -0.5, 0.5},
      {Transform::Sqr, -0.5, 0.25},
  };
  for (Case const& c : cases)
    EXPECT_DOUBLE_EQ(MAudioBuffer::TransformFunctions[c.transform](c.v), c.expected) << c.transform << " " << c.v;
}

TEST(AudioBufferBitmapTest, OneChannelIsBlackAndTwoTakeTheirColours) {
  MColor const odd(255, 0, 0, 255), even(0, 0, 255, 255);
  // Columns: channel 0 at the top edge row, channel 1 at the bottom edge row.
  MAudioBuffer mono = Buffer({std::vector<float>(400, 1.0f)});
  MBitmap bitmap = Blank(100, 20);
  CreateBitmap(mono, bitmap, 0, 0, 399, -1, 1, odd, even, Transform::None);
  // Multiplied by black at weight 240 on white: (15 * 255) >> 8.
  EXPECT_EQ(bitmap.GetItem(30, 0), MColor(14, 14, 14, 240));

  // -0.95 lands on the last row; -1 itself would lie just below the image.
  MAudioBuffer stereo = Buffer({std::vector<float>(400, 1.0f), std::vector<float>(400, -0.95f)});
  MBitmap two = Blank(100, 20);
  CreateBitmap(stereo, two, 0, 0, 399, -1, 1, odd, even, Transform::None);
  EXPECT_EQ(two.GetItem(30, 0), MColor(0, 0, 254, 240)) << "channel 0 takes the even colour";
  EXPECT_EQ(two.GetItem(30, 19), MColor(254, 0, 0, 240)) << "channel 1 the odd one";

  // Lines keep the colour and set alpha 240.
  MAudioBuffer shortStereo = Buffer({{1.0f, 1.0f}, {-1.0f, -1.0f}});
  MBitmap lines = Blank(100, 20);
  CreateBitmap(shortStereo, lines, 0, 0, 0, -1, 1, odd, even, Transform::None);
  EXPECT_EQ(lines.GetItem(0, 0), MColor(0, 0, 255, 240));
}

TEST(AudioBufferBitmapTest, ATransformedSpanAcrossZeroRunsFromTheMagnitudeToTheFarEdge) {
  MAudioBuffer audio = Buffer({{-0.5f, 0.3f}});
  MBitmap bitmap = Blank(1, 100);  // too small to blur
  CreateBitmap(audio, bitmap, 0, 0, 1, 0, 1, MColor(), MColor(), Transform::Abs);
  for (int y = 0; y < 100; ++y) EXPECT_EQ(bitmap.GetItem(0, y).alpha, y >= 50 ? 240 : 0) << y;

  // Without a transform the span runs from a(hi) = 37 to a(lo) = 75.
  MAudioBuffer exact = Buffer({{-0.5f, 0.25f}});
  MBitmap plain = Blank(1, 100);
  CreateBitmap(exact, plain, 0, 0, 1, -1, 1, MColor(), MColor(), Transform::None);
  for (int y = 0; y < 100; ++y) EXPECT_EQ(plain.GetItem(0, y).alpha, y >= 37 && y <= 75 ? 240 : 0) << y;
}

TEST(AudioBufferBitmapTest, VerticalTimeRunsUpFromTheBottom) {
  std::vector<float> samples(500, 0.0f);
  samples[0] = 1.0f;
  MAudioBuffer audio = Buffer({samples});
  MBitmap bitmap = Blank(20, 100);
  CreateBitmap(audio, bitmap, 1, 0, 499, -1, 1, MColor(), MColor(), Transform::None);
  EXPECT_EQ(bitmap.GetItem(0, 99).alpha, 240) << "the first samples at the bottom row, high values left";
  EXPECT_EQ(bitmap.GetItem(0, 0).alpha, 0);
}

TEST(AudioBufferBitmapTest, AnImageWithoutPixelsIsRefusedAndAnEmptyBufferDrawsNothing) {
  MAudioBuffer audio = Buffer({{0.5f}});
  MBitmap empty;
  try {
    CreateBitmap(audio, empty, 0, 0, 0, -1, 1, MColor(), MColor(), Transform::None);
    FAIL() << "no exception";
  } catch (MException const& e) {
    EXPECT_EQ(Text(e.message), "Bitmap is not initialized.");
    EXPECT_EQ(e.code, 0);
  }
  MAudioBuffer none;
  MBitmap bitmap = Blank(10, 10);
  CreateBitmap(none, bitmap, 0, 0, 0, -1, 1, MColor(), MColor(), Transform::None);
  EXPECT_EQ(bitmap.GetItem(5, 5).alpha, 0);
}

TEST(AudioBufferBitmapTest, ANaNSampleIsDrawnAsZero) {
  // By lines, and by columns when the minimum and maximum come out NaN.
  struct Case {
    int length, at;
  } const cases[] = {{10, 5}, {1000, 9}};
  for (Case const& c : cases) {
    std::vector<float> zero(c.length, 0.25f), nan(c.length, 0.25f);
    zero[c.at] = 0.0f;
    nan[c.at] = std::nanf("");
    MAudioBuffer a = Buffer({zero}), b = Buffer({nan});
    MBitmap withZero = Blank(100, 40), withNaN = Blank(100, 40);
    CreateBitmap(a, withZero, 0, 0, c.length - 1, -1, 1, MColor(), MColor(), Transform::None);
    CreateBitmap(b, withNaN, 0, 0, c.length - 1, -1, 1, MColor(), MColor(), Transform::None);
    int differing = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 100; ++x) differing += !(withZero.GetItem(x, y) == withNaN.GetItem(x, y));
    EXPECT_EQ(differing, 0) << c.length;
  }
}

}  // namespace

namespace {

// Every pixel of a sweep over orientations, channel counts, transforms, clip rectangles and both
// drawing modes (lines for fewer samples than the time axis, spans otherwise), folded into one
// checksum recorded from the drawing as it was first built.
TEST(AudioBufferBitmapTest, ASweepOfImagesMatchesItsRecordedChecksum) {
  std::uint64_t sum = 1469598103934665603ull;
  auto fold = [&sum](unsigned byte) { sum = (sum ^ byte) * 1099511628211ull; };
  unsigned state = 12345;
  auto noise = [&state] {
    state = state * 1103515245u + 12345u;
    return float(int(state >> 9) - (1 << 22)) / float(1 << 22);
  };
  for (int channels : {1, 2, 3}) {
    std::vector<std::vector<float>> samples(static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < 5003; ++i)
        samples[static_cast<std::size_t>(c)].push_back(float(std::sin(i * 0.01 * (c + 1))) * 0.8f + noise() * 0.3f);
    MAudioBuffer audio = Buffer(samples);
    for (char vertical : {char(0), char(1)})
      for (int transform = 0; transform <= 4; ++transform)
        for (int to : {40, 5002})
          for (MRectT<int> clip : {MRectT<int>(0, 0, 36, 52), MRectT<int>(3, 5, 30, 40)}) {
            MBitmap bitmap = Blank(37, 53);
            bitmap.SetClipRect(clip);
            CreateBitmap(audio, bitmap, vertical, 2, to, -1, 1, MColor(200, 30, 60, 255), MColor(20, 180, 90, 128),
                         static_cast<Transform::Enum>(transform));
            for (int y = 0; y < 53; ++y)
              for (int x = 0; x < 37; ++x) {
                MColor const p = bitmap.GetItem(x, y);
                for (unsigned byte : {unsigned(p.red), unsigned(p.green), unsigned(p.blue), unsigned(p.alpha)}) fold(byte);
              }
          }
  }
  EXPECT_EQ(sum, 6290022149526643109ull);
}

}  // namespace
