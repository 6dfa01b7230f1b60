/*
 * Pins down the integer arithmetic of the colour type: its text form, conversion to and from HSV,
 * brightness changes and recolouring. Results are compared with truncation included, so a changed
 * rounding step or order of operations fails here. Two small helpers wrap the HSV conversions,
 * which work on bytes, so that the tables can use plain ints.
 */
#include <gtest/gtest.h>

#include "core/MString.h"
#include "draw/MColor.h"
#include "tests/support/MBitmapTestUtil.h"
#include "tests/support/MTestText.h"

namespace {

struct Rgb {
  int r, g, b;
};
struct Hsv {
  int h, s, v;
};

// Widens the bytes to int, so that a failed comparison prints numbers and not characters.
Hsv HsvOf(MColor c) {
  unsigned char h, s, v;
  c.GetHSV(h, s, v);
  return {h, s, v};
}

// The starting channels 1, 2 and 3 must be replaced completely by SetHSV, while alpha must
// survive.
MColor FromHsv(int h, int s, int v, unsigned char alpha = 9) {
  MColor c(1, 2, 3, alpha);
  c.SetHSV(static_cast<unsigned char>(h), static_cast<unsigned char>(s), static_cast<unsigned char>(v));
  return c;
}

}  // namespace

// In these cases only eight characters carry an alpha; other lengths are read as RRGGBB and become
// opaque. "FFF" is the number 0x000FFF, hence red 0, green 0x0F and blue 0xFF.
TEST(MColorTest, TextFormsRoundTripAndSixDigitsAreOpaque) {
  EXPECT_EQ(Text(MColor(1, 2, 171, 255).GetString()), "0102ABFF");
  EXPECT_EQ(Text(MColor(255, 0, 0, 255).GetString()), "FF0000FF");
  EXPECT_EQ(Text(MColor(0, 0, 0, 0).GetString()), "00000000");

  struct Case {
    char const* text;
    MColor expected;
  } const cases[] = {
      {"0102abff", MColor(1, 2, 171, 255)},
      {"0102AB80", MColor(1, 2, 171, 128)},
      {"0102ab", MColor(1, 2, 171, 255)},
      {"FFF", MColor(0, 0x0F, 0xFF, 255)},
      {"", MColor(0, 0, 0, 255)},
      {"zz", MColor(0, 0, 0, 255)},               // no hexadecimal prefix
      {"12G45678", MColor(0, 0, 0, 0x12)},        // 8 characters: the prefix 0x12 read as RRGGBBAA
      {"1FFFFFFFF", MColor(255, 255, 255, 255)},  // low 32 bits, then RRGGBB
  };
  for (auto const& c : cases) EXPECT_EQ(MColor::ParseString(c.text), c.expected) << c.text;
}

// For (200, 100, 50) the channels spread over 150, so saturation is 150 * 255 / 200 = 191. The
// wrapped hue of magenta is 256 - 42 = 214.
TEST(MColorTest, HsvOfPrimariesGreysAndTies) {
  struct Case {
    Rgb rgb;
    Hsv hsv;
  } const cases[] = {
      {{255, 0, 0}, {0, 255, 255}},     {{0, 255, 0}, {85, 255, 255}},
      {{0, 0, 255}, {170, 255, 255}},   {{77, 77, 77}, {0, 0, 77}},
      {{0, 0, 0}, {0, 0, 0}},           {{255, 255, 0}, {42, 255, 255}},  // red and green tie: red sector
      {{255, 0, 255}, {214, 255, 255}},  // red sector with green - blue = -d wraps from -42
      {{200, 100, 50}, {14, 191, 200}},
  };
  for (auto const& c : cases) {
    const Hsv got = HsvOf(MColor(c.rgb.r, c.rgb.g, c.rgb.b, 0));
    EXPECT_EQ(got.h, c.hsv.h) << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b;
    EXPECT_EQ(got.s, c.hsv.s) << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b;
    EXPECT_EQ(got.v, c.hsv.v) << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b;
  }
}

// Hue 85 gives 85 * 6 = 510 = 256 + 254, hence sector 1 and a red of 255 - 254 = 1. Pure green,
// read as hue 85, therefore does not come back exactly.
TEST(MColorTest, SetHsvSectorsKeepAlpha) {
  struct Case {
    Hsv hsv;
    MColor expected;
  } const cases[] = {
      {{0, 0, 77}, MColor(77, 77, 77, 9)},
      {{0, 255, 255}, MColor(255, 0, 0, 9)},        // sector 0, t = 0: the smallest channel is 0
      {{85, 255, 255}, MColor(1, 255, 0, 9)},       // sector 1, f = 254
      {{170, 255, 255}, MColor(0, 3, 255, 9)},      // sector 3, q
      {{128, 200, 100}, MColor(21, 100, 100, 9)},   // sector 3
      {{200, 128, 255}, MColor(216, 127, 255, 9)},  // sector 4, t
      {{250, 255, 255}, MColor(255, 0, 35, 9)},     // sector 5, q
      {{20, 255, 200}, MColor(200, 94, 0, 9)},      // sector 0, t
  };
  for (auto const& c : cases)
    EXPECT_EQ(FromHsv(c.hsv.h, c.hsv.s, c.hsv.v), c.expected) << c.hsv.h << "," << c.hsv.s << "," << c.hsv.v;
}

// The largest channel goes from 100 to 255 - 100 = 155 and the others keep their ratio to it: 50 *
// 155 / 100 = 77. Black has no ratio to keep and turns white.
TEST(MColorTest, BrightnessInversionAndContrast) {
  MColor c(100, 50, 0, 7);
  c.InvertBrightness();
  EXPECT_EQ(c, MColor(155, 77, 0, 7));
  MColor black(0, 0, 0, 1), white(255, 255, 255, 2);
  black.InvertBrightness();
  white.InvertBrightness();
  EXPECT_EQ(black, MColor(255, 255, 255, 1));
  EXPECT_EQ(white, MColor(0, 0, 0, 2));

  MColor bright(200, 100, 0, 3), dark(100, 50, 20, 4), none(0, 0, 0, 5);
  bright.SetMostDifferentBrightness();
  dark.SetMostDifferentBrightness();
  none.SetMostDifferentBrightness();
  EXPECT_EQ(bright, MColor(0, 0, 0, 3));
  EXPECT_EQ(dark, MColor(255, 127, 51, 4));
  EXPECT_EQ(none, MColor(255, 255, 255, 5));

  // The switch from white to black lies between 128 and 129, and the result is opaque although
  // alpha was 0.
  EXPECT_EQ(MColor(129, 129, 129, 0).GetMostDifferentColor(), MColor(0, 0, 0, 255));
  EXPECT_EQ(MColor(128, 128, 128, 0).GetMostDifferentColor(), MColor(255, 255, 255, 255));
}

// The blend weights add up to 255 but the sum is shifted by 8, so even an untouched 200 drops to
// 200 * 255 >> 8 = 199. At alpha 128 red is 200 * 127 >> 8 = 99.
TEST(MColorTest, ColorizeTakesTargetHueAndBlendsByItsAlpha) {
  struct Case {
    MColor c, target;
    bool sat, bright;
    MColor expected;
  } const cases[] = {
      // Full alpha: the recoloured value replaces red, green and blue; alpha is kept.
      {MColor(200, 100, 50, 33), MColor(0, 0, 255, 255), true, false, MColor(0, 1, 199, 33)},
      {MColor(200, 100, 50, 33), MColor(0, 0, 255, 255), false, false, MColor(49, 50, 199, 33)},
      {MColor(200, 100, 50, 33), MColor(0, 0, 100, 255), false, true, MColor(38, 39, 156, 33)},
      {MColor(200, 100, 50, 33), MColor(0, 0, 200, 255), true, true, MColor(0, 1, 230, 33)},
      // Alpha 0 keeps the colour (up to the >> 8 of the blend).
      {MColor(200, 100, 50, 33), MColor(0, 0, 255, 0), true, true, MColor(199, 99, 49, 33)},
      // Half alpha mixes.
      {MColor(200, 100, 50, 33), MColor(0, 0, 255, 128), true, false, MColor(99, 50, 124, 33)},
  };
  for (auto const& c : cases) {
    MColor got = c.c;
    got.Colorize(c.target, c.sat, c.bright);
    EXPECT_EQ(got, c.expected) << c.sat << c.bright;
  }
}
