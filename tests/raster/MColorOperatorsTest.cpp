/*
 * Recomputes the result of each colour operator in plain integers and compares it with what the
 * raster code paints. Reference holds the formulas, Destination and Source supply the pixels, and
 * CheckOperator tries both a span and the blit step. The weight ties the two forms together: a
 * shape takes it from the pen alpha, a blit from the source alpha scaled by the opacity. Further
 * tests pin literal results, the range of operator numbers, partial coverage and the compound
 * processor.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>

#include "draw/MBitmap.h"
#include "raster/MColorOperators.h"
#include "raster/MSpans.h"
#include "tests/support/MBitmapTestUtil.h"

namespace {

using E = MColorOp;

// The operator table, written per channel and independently of the raster code.
int MixRef(int d, int x, int w) { return (d * (255 - w) + x * w) / 256; }

// Gives the expected pixel for a weight w from 0 to 255. MixRef divides by 256 although its two
// weights add up to 255, so full weight yields one less than the source (200 gives 199) and zero
// weight one less than the destination, with 0 staying 0.
MColor Reference(int op, MColor d, MColor s, int w) {
  int dc[3] = {d.red, d.green, d.blue};
  int const sc[3] = {s.red, s.green, s.blue};
  int out[3];
  int alpha = d.alpha;
  int const dMax = std::max({dc[0], dc[1], dc[2]}), sMax = std::max({sc[0], sc[1], sc[2]});
  if (op == E::Copy || (op == E::Overlay && d.alpha == 0)) return MColor(s.red, s.green, s.blue, w);
  if (op == E::Color) {
    unsigned char h1, s1, v1, h2, s2, v2;
    MColor c = s;
    c.GetHSV(h1, s1, v1);
    d.GetHSV(h2, s2, v2);
    c.SetHSV(h1, (unsigned char)(((s1 + 1) * s2) / 256), v2);
    return MColor(MixRef(dc[0], c.red, w), MixRef(dc[1], c.green, w), MixRef(dc[2], c.blue, w), alpha);
  }
  if (op == E::Lighten || op == E::Darken) {
    int const n =
        op == E::Lighten ? std::min(255, dMax + (w * (sMax + 1)) / 256) : std::max(0, dMax - (w * (256 - sMax)) / 256);
    // n is the new largest channel and the others scale with it, which keeps their ratios up to
    // truncation. A black destination has no ratio and would divide by zero, so n goes into all
    // three: pen maximum 100 at weight 128 gives 128 * 101 / 256 = 50.
    for (int i = 0; i < 3; ++i) out[i] = dMax > 0 ? dc[i] * n / dMax : n;
    return MColor(out[0], out[1], out[2], alpha);
  }
  for (int i = 0; i < 3; ++i) {
    int const dd = dc[i], ss = sc[i];
    int r = 0;
    switch (op) {
      case E::AlphaBlend:
        r = MixRef(dd, ss, w);
        break;
      case E::Modulate:
        r = MixRef(dd, (dd + 1) * ss / 256, w);
        break;
      case E::Overlay:
        r = MixRef(dd, ss, w);
        break;
      case E::Invert:
        r = MixRef(dd, 255 - dd, w);
        break;
      case E::Add:
        r = std::min(255, dd + w * (ss + 1) / 256);
        break;
      case E::Subtract:
        r = std::max(0, dd - w * (ss + 1) / 256);
        break;
      case E::Difference:
        r = MixRef(dd, std::max(0, ss - dd), w);
        break;
      case E::IncContrast: {
        // The gain falls from 17 at ss = 0 (4335 / 255) to 1 at ss = 255, around the pivot 127.
        // For dd = 120 and ss = 0: 17 * -7 + 127 = 8, which full weight turns into 7.
        int t = (4335 - 16 * ss) * (dd - 127) / 255 + 127;
        r = MixRef(dd, std::clamp(t, 0, 255), w);
        break;
      }
      case E::DecContrast:
        r = MixRef(dd, (dd - 127) * ss / 255 + 127, w);
        break;
      case E::LightenByContrast: {
        int const g = w * (ss + 1) / 256;
        // g reaches 255 only when ss and w are both 255, and then 255 - g would be a zero divisor.
        r = g == 255 ? 255 : std::min(255, dd * 255 / (255 - g));
        break;
      }
      case E::DarkenByContrast: {
        int const g = (256 - ss) * w / 256;
        // A dd below g makes the quotient negative, hence the lower clamp: dd = 10, ss = 128, w =
        // 255 gives g = 127 and a result of 0.
        r = g == 255 ? 0 : std::clamp((dd - g) * 255 / (255 - g), 0, 255);
        break;
      }
      case E::AddAndOverflow:
        r = (dd + ss) % 256;
        break;
    }
    out[i] = r;
  }
  if (op == E::Overlay) alpha = std::min(255, d.alpha + w);
  return MColor(out[0], out[1], out[2], alpha);
}

// Destination pixel x of row `variant`: three different channel values per d.
MColor Destination(int d, int variant, int alpha) {
  // As d runs from 0 to 255 each channel takes every byte value once, because 7 is odd and the
  // masks wrap modulo 256.
  return MColor(d, (255 - d + variant * 37) & 255, (d * 7 + variant) & 255, alpha);
}

MColor Source(int s, int alpha) { return MColor(s, (s * 3 + 11) & 255, 255 - s, alpha); }

// Stops at the first mismatch, which ends this operator only; CheckAll still goes on to the next
// one.
template <MColorOp::Enum Op>
void CheckOperator() {
  SCOPED_TRACE(MColorOp::Names[Op]);
  int const weights[] = {0, 1, 127, 128, 254, 255};
  MBitmap row({256, 1});
  for (int dA : {0, 200, 255}) {
    for (int w : weights) {
      for (int s = 0; s < 256; ++s) {
        const MColor pen = Source(s, w);
        // Shape form: a span at full coverage, whose weight is the pen alpha.
        for (int d = 0; d < 256; ++d) row.GetItem(d, 0) = Destination(d, s, dA);
        row.HLine(255, 0, 0, MColorOpT<Op>{pen});
        for (int d = 0; d < 256; ++d) {
          const MColor want = Reference(Op, Destination(d, s, dA), pen, w);
          if (!(row.GetItem(d, 0) == want)) {
            ADD_FAILURE() << "shape w=" << w << " dA=" << dA << " s=" << pen << " d=" << Destination(d, s, dA) << ": "
                          << row.GetItem(d, 0) << " vs " << want;
            return;
          }
        }
        // Blit form at full opacity: the weight is the source alpha; at opacity 128 it halves.
        for (int opacity : {255, 128}) {
          MColorOpT<Op> const op{MColor(255, 255, 255, opacity)};
          // Opacity 255 gives back w for every w from 0 to 255; at 128 a weight of 254 becomes 255
          // * 128 >> 8 = 127.
          int const weight = ((w + 1) * opacity) >> 8;
          for (int d = 0; d < 256; d += opacity == 255 ? 1 : 5) {
            MColor got = Destination(d, s, dA);
            mraster::ProcessBlit(got, pen, op);
            const MColor want = Reference(Op, Destination(d, s, dA), pen, weight);
            if (!(got == want)) {
              ADD_FAILURE() << "blit opacity=" << opacity << " w=" << w << " dA=" << dA << " s=" << pen << ": " << got
                            << " vs " << want;
              return;
            }
          }
        }
      }
    }
  }
}

// The operator is a template argument, so a run-time loop cannot supply it; the fold expands to
// one call per number, in order. I + 1 turns 0..15 into the operator numbers 1..16.
template <int... I>
void CheckAll(std::integer_sequence<int, I...>) {
  (CheckOperator<MColorOp::Enum(I + 1)>(), ...);
}

// Turns a run-time operator number into a typed operator through DispatchOperator and paints a
// single pixel with it. The pen alpha is the weight, since the span has full coverage.
MColor ShapeOnce(int op, MColor d, MColor pen) {
  MBitmap b({1, 1});
  b.GetItem(0, 0) = d;
  mraster::DispatchOperator(op, pen, [&](auto const& o) { b.HLine(0, 0, 0, o); });
  return b.GetItem(0, 0);
}

}  // namespace

TEST(MColorOperatorsTest, EveryOperatorFollowsItsFormulaInBothForms) {
  CheckAll(std::make_integer_sequence<int, 16>{});
}

TEST(MColorOperatorsTest, SpotValuesOfTheTable) {
  const MColor white(255, 255, 255, 255);
  // Weight 0 is no identity for the mixing operators: 77 * 255 / 256 = 76. Overlay on alpha 200 at
  // weight 100 gives red (100 * 155 + 200 * 100) / 256 = 138, and its alpha saturates at 255.
  struct Case {
    int op;
    MColor d, pen, expected;
  } const cases[] = {
      {E::AlphaBlend, MColor(0, 77, 200, 9), white, MColor(254, 254, 254, 9)},
      {E::AlphaBlend, MColor(0, 77, 200, 9), MColor(50, 60, 70, 0), MColor(0, 76, 199, 9)},
      {E::Modulate, MColor(0, 77, 200, 9), MColor(50, 60, 70, 0), MColor(0, 76, 199, 9)},
      {E::Invert, MColor(0, 77, 200, 9), MColor(50, 60, 70, 0), MColor(0, 76, 199, 9)},
      {E::Difference, MColor(0, 77, 200, 9), MColor(50, 60, 70, 0), MColor(0, 76, 199, 9)},
      {E::IncContrast, MColor(0, 77, 200, 9), MColor(50, 60, 70, 0), MColor(0, 76, 199, 9)},
      {E::DecContrast, MColor(0, 77, 200, 9), MColor(50, 60, 70, 0), MColor(0, 76, 199, 9)},
      {E::Copy, MColor(1, 2, 3, 4), MColor(50, 60, 70, 255), MColor(50, 60, 70, 255)},
      {E::Overlay, MColor(1, 2, 3, 0), MColor(50, 60, 70, 100), MColor(50, 60, 70, 100)},
      {E::Overlay, MColor(100, 100, 100, 200), MColor(200, 0, 100, 100), MColor(138, 60, 99, 255)},
      {E::Lighten, MColor(0, 0, 0, 7), MColor(100, 30, 0, 128), MColor(50, 50, 50, 7)},
      {E::Darken, MColor(0, 0, 0, 7), MColor(100, 30, 0, 255), MColor(0, 0, 0, 7)},
      {E::LightenByContrast, MColor(3, 100, 250, 7), MColor(255, 255, 255, 255), MColor(255, 255, 255, 7)},
      {E::DarkenByContrast, MColor(3, 100, 250, 7), MColor(0, 0, 0, 255), MColor(0, 0, 0, 7)},
      {E::DarkenByContrast, MColor(10, 10, 10, 7), MColor(128, 128, 128, 255), MColor(0, 0, 0, 7)},  // d < g
      {E::IncContrast, MColor(130, 120, 127, 7), MColor(0, 0, 0, 255), MColor(177, 7, 126, 7)},
      {E::DecContrast, MColor(0, 90, 255, 7), MColor(0, 0, 0, 255), MColor(126, 126, 126, 7)},
      {E::AddAndOverflow, MColor(200, 0, 255, 7), MColor(100, 5, 1, 0), MColor(44, 5, 0, 7)},
  };
  for (auto const& c : cases) EXPECT_EQ(ShapeOnce(c.op, c.d, c.pen), c.expected) << MColorOp::Names[c.op];

  // Invert reads only the weight: a black and a white source of one alpha agree.
  for (int d : {0, 90, 255})
    EXPECT_EQ(ShapeOnce(E::Invert, MColor(d, d, d, 3), MColor(0, 0, 0, 140)),
              ShapeOnce(E::Invert, MColor(d, d, d, 3), MColor(255, 255, 255, 140)));
  // The numbers just outside 1 to 16 must return false without running the callback.
  EXPECT_FALSE(mraster::DispatchOperator(0, white, [](auto const&) { ADD_FAILURE(); }));
  EXPECT_FALSE(mraster::DispatchOperator(17, white, [](auto const&) { ADD_FAILURE(); }));
}

TEST(MColorOperatorsTest, ColorShapePixelAndCompoundProcessors) {
  // The Color step: hue of the pen, saturation scaled by the destination's, destination value.
  MBitmap b({2, 1});
  b.GetItem(0, 0) = MColor(200, 100, 50, 77);
  b.GetItem(1, 0) = MColor(200, 100, 50, 77);
  MColorOpT<E::Color> const color{MColor(0, 0, 255, 255)};
  color.ProcessShapePixel(b, 0, 0, 255, 0);
  b.HLine(1, 0, 1, color);
  EXPECT_EQ(b.GetItem(0, 0), b.GetItem(1, 0));
  EXPECT_EQ(b.GetItem(0, 0), Reference(E::Color, MColor(200, 100, 50, 77), MColor(0, 0, 255, 255), 255));
  // Coverage 128 halves the weight.
  MBitmap c({1, 1});
  c.GetItem(0, 0) = MColor(200, 100, 50, 77);
  color.ProcessShapePixel(c, 0, 0, 128, 0);
  EXPECT_EQ(c.GetItem(0, 0), Reference(E::Color, MColor(200, 100, 50, 77), MColor(0, 0, 255, 255), 128));

  // Compound: Modulate on red, green and blue, then alpha v (at full coverage exactly v).
  MBitmap m({1, 3});
  m.Fill(MColor(100, 200, 50, 9));
  m.VLine(0, 0, 2, MCompoundProcessor<E::Modulate, MAlphaOp::Set>{{MColor(128, 255, 0, 200)}, 240});
  // Modulate passes the destination alpha through, so giving Reference an alpha of 240 lets one
  // comparison cover both the colour step and the alpha step.
  EXPECT_EQ(m.GetItem(0, 1), Reference(E::Modulate, MColor(100, 200, 50, 240), MColor(128, 255, 0, 200), 200));
  for (int y = 0; y < 3; ++y) EXPECT_EQ(m.GetItem(0, y).alpha, 240);
  MColor pixel(1, 2, 3, 4);
  mraster::ProcessShape(pixel, MCompoundProcessor<E::Copy, MAlphaOp::Set>{{MColor(9, 8, 7, 255)}, 99}, 128);
  EXPECT_EQ(pixel, MColor(9, 8, 7, 50));  // Copy writes w = 128, then alpha (100 * 128) >> 8
}
