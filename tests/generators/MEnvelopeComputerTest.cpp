#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "audio/MInterpolation.h"
#include "core/MException.h"
#include "generators/MEnvelope.h"
#include "generators/MEnvelopeComputer.h"
#include "tests/generators/EnvelopeTestSupport.h"
#include "tests/support/MTestText.h"
#include "tests/support/ProcessorFlags.h"

namespace {

using envtest::AddPoints;
using EnvType = MEnvelopeItemType;
using EnvPoint = MVector2DT<double>;

double const kEnvTestPi = 3.14159265358979323846;

// A quadratic Bezier on the unit square through (0, 0), the control point and (1, 1).
double UnitBezier(double cx, double cy, double u) {
  MInterpolation::BezierQuadratic b;
  b.Initialize(EnvPoint(0, 0), EnvPoint(cx, cy), EnvPoint(1, 1));
  return b.Get(u);
}

// An envelope of every segment type, smoothed corners of both kinds among them, at positions
// that put no stair or pulse edge on a grid of 1/8192.
void AddMixedPoints(MEnvelope& envelope) {
  AddPoints(envelope, {
                          {.x = 0.0031, .y = 0.1, .type = EnvType::Mode2, .c = 0.6},
                          {.x = 0.1307, .y = 0.7, .type = EnvType::Mode1, .c = -0.4, .flags = 0x0C, .smoothX1 = 0.5},
                          {.x = 0.2113, .y = 0.3, .type = EnvType::Mode3, .c = 0.3, .smoothX1 = 0.3, .smoothX2 = 0.6,
                           .smoothingType = 1},
                          {.x = 0.3019, .y = 0.9, .type = EnvType::Free1, .c = 0.4, .cx = -0.3},
                          {.x = 0.3701, .y = 0.2, .type = EnvType::Double1, .c = 0.7, .flags = 0x08, .smoothX1 = 0.6,
                           .smoothX2 = 0.6},
                          {.x = 0.4609, .y = 0.6, .type = EnvType::Smooth1},
                          {.x = 0.5311, .y = 0.1, .type = EnvType::Smooth2},
                          {.x = 0.6013, .y = 0.8, .type = EnvType::Stairs, .c = 0.5},
                          {.x = 0.6719, .y = 0.2, .type = EnvType::Pulses, .c = 0.3},
                          {.x = 0.7417, .y = 0.9, .type = EnvType::Saw, .c = 0.4},
                          {.x = 0.8123, .y = 0.1, .type = EnvType::Triangles, .c = 0.3},
                          {.x = 0.8917, .y = 0.7, .type = EnvType::Sines, .c = -0.4, .smoothX1 = 0.4},
                          {.x = 0.9511, .y = 0.3, .type = EnvType::Mode2, .c = 0, .flags = 0x0C, .smoothX1 = 0.5},
                          {.x = 0.9973, .y = 0.5},
                      });
}

}  // namespace

TEST(EnvelopeComputer, WithoutSegmentsTheValueIsConstant) {
  MEnvelope none;
  none.MinY = -1;
  none.MaxY = 3;
  MEnvelope one;
  AddPoints(one, {{.x = 0.4, .y = 0.35, .type = EnvType::Sines, .c = 1, .smoothX1 = 1}});
  for (auto [envelope, value] : {std::pair{&none, 1.0}, std::pair{&one, 0.35}}) {
    MEnvelopeComputer computer(*envelope);
    for (double x : {-5.0, 0.0, 0.4, 0.7, 1e300}) EXPECT_EQ(computer.Get(x), value) << x;
    double block[16];
    computer.SetPosition(-1);
    computer.Get(block, -1, 0.25, 16);
    for (double v : block) EXPECT_EQ(v, value);
  }
}

// Each shape as n(u) on the unit square, the segment from A = (0.25, 0.2) to B = (0.75, 0.6)
// being A.y + dy * n(u); in single, double block and float block form, plain and SSE items.
TEST(EnvelopeComputer, SegmentShapes) {
  struct Row {
    MEnvelopeItemType::Enum type;
    double c, cx;
    std::function<double(double)> shape;
  };
  double const e = std::exp(1.5);
  std::vector<Row> const rows = {
      {EnvType::Mode2, 0, 0, [](double u) { return u; }},
      {EnvType::Mode2, 1, 0, [](double u) { return u * u * u * u; }},
      {EnvType::Mode2, -1, 0, [](double u) { return 1 - std::pow(1 - u, 4); }},
      // Slope 0 at A; twice the chord's slope at A and 0 at B.
      {EnvType::Mode1, 1, 0, [](double u) { return u * u; }},
      {EnvType::Mode1, -1, 0, [](double u) { return 2 * u - u * u; }},
      {EnvType::Mode3, 0.5, 0, [e](double u) { return 1 - std::pow(1 - std::pow(u, e), 1 / e); }},
      {EnvType::Free1, -0.5, 0.5, [](double u) { return UnitBezier(0.75, 0.25, u); }},
      {EnvType::Free1, 0, 0, [](double u) { return u; }},
      {EnvType::Double1, 1, 0,
       [](double u) { return u < 0.5 ? 0.5 * std::pow(2 * u, 4) : 0.5 + 0.5 * (1 - std::pow(2 - 2 * u, 4)); }},
      {EnvType::Stairs, 0.1, 0, [](double) { return 0.0; }},
      {EnvType::Stairs, 0.25, 0, [](double u) { return std::floor(4 * u) / 4; }},
      {EnvType::Pulses, 0, 0, [](double u) { return u < 0.5 ? 0.0 : 1.0; }},
      {EnvType::Pulses, 0.25, 0, [](double u) { return static_cast<int>(8 * u) % 2 == 0 ? 1.0 : 0.0; }},
      {EnvType::Saw, 0.25, 0, [](double u) { return 4 * u - std::floor(4 * u); }},
      {EnvType::Saw, -0.25, 0, [](double u) { return 1 - (4 * u - std::floor(4 * u)); }},
      {EnvType::Triangles, 0.25, 0, [](double u) { return 1 - std::fabs(std::fmod(7 * u, 2.0) - 1); }},
      {EnvType::Sines, -0.5, 0, [](double u) { return 1 - (0.5 + 0.5 * std::sin(31 * kEnvTestPi * u - kEnvTestPi / 2)); }},
      {EnvType::Sines, 0, 0, [](double u) { return 0.5 + 0.5 * std::sin(kEnvTestPi * u - kEnvTestPi / 2); }},
  };
  for (Row const& row : rows) {
    for (bool sse : {false, true}) {
      ProcessorFlags flags(sse);
      MEnvelope envelope;
      AddPoints(envelope, {{.x = 0.25, .y = 0.2, .type = row.type, .c = row.c, .cx = row.cx}, {.x = 0.75, .y = 0.6}});
      MEnvelopeComputer single(envelope), block(envelope);
      for (double u : {0.0, 0.05, 0.3, 0.45, 0.62, 0.9, 0.99}) {
        double const x = 0.25 + 0.5 * u;
        double const expected = 0.2 + 0.4 * row.shape(u);
        double blockValue = 0;
        float floatValue = 0;
        block.Get(&blockValue, x, 1e-3, 1);
        block.SetPosition(x);
        block.Get(&floatValue, x, 1e-3, 1);
        EXPECT_NEAR(single.Get(x), expected, 1e-12) << row.type << " c " << row.c << " sse " << sse << " u " << u;
        EXPECT_NEAR(blockValue, expected, 1e-12) << row.type << " c " << row.c << " sse " << sse << " u " << u;
        EXPECT_NEAR(floatValue, expected, 1e-7) << row.type << " c " << row.c << " sse " << sse << " u " << u;
      }
    }
  }
}

TEST(EnvelopeComputer, DegenerateFlatAndUnknownSegments) {
  // Closer than 1e-8: a constant at the left point's value.
  MEnvelope close;
  AddPoints(close, {{.x = 0.5, .y = 0.2, .type = EnvType::Mode2, .c = 0.5}, {.x = 0.5 + 5e-9, .y = 0.9}});
  EXPECT_EQ(MEnvelopeComputer(close).Get(0.5 + 2e-9), 0.2);

  // A flat pair between sloped neighbours: constant, except for the smooth types, whose cubics
  // take the neighbours' slopes.
  for (int type = 0; type <= 11; ++type) {
    MEnvelope envelope;
    AddPoints(envelope, {{.x = 0, .y = 0},
                         {.x = 0.4, .y = 0.5, .type = static_cast<MEnvelopeItemType::Enum>(type), .c = 0.5, .cx = 0.5},
                         {.x = 0.7, .y = 0.5},
                         {.x = 1, .y = 1}});
    MEnvelopeComputer computer(envelope);
    bool const smooth = type == EnvType::Smooth1 || type == EnvType::Smooth2;
    for (double x : {0.45, 0.55, 0.65}) {
      if (smooth)
        EXPECT_GT(std::fabs(computer.Get(x) - 0.5), 1e-3) << type << " " << x;
      else
        EXPECT_EQ(computer.Get(x), 0.5) << type << " " << x;
    }
  }

  // A type outside the table fails on a sloped, curved segment only.
  auto const unknown = static_cast<MEnvelopeItemType::Enum>(12);
  struct Row {
    double yB, c;
    bool throws;
  };
  for (Row const row : {Row{0.8, 0.5, true}, Row{0.2, 0.5, false}, Row{0.8, 0, false}}) {
    MEnvelope envelope;
    AddPoints(envelope, {{.x = 0.2, .y = 0.2, .type = unknown, .c = row.c}, {.x = 0.9, .y = row.yB}});
    if (!row.throws) {
      EXPECT_NEAR(MEnvelopeComputer(envelope).Get(0.55), (0.2 + row.yB) / 2, 1e-15);
      continue;
    }
    try {
      MEnvelopeComputer computer(envelope);
      ADD_FAILURE() << "no exception";
    } catch (MException const& e) {
      EXPECT_EQ(Text(e.message), "Invalid control point type.");
      EXPECT_EQ(Text(e.context), "");
    }
  }
}

TEST(EnvelopeComputer, CornerSmoothing) {
  // Two lines meeting at (0.5, 1), the room 0.25 on each side, half of it used: L = 0.375, R = 0.625.
  struct Row {
    int smoothingType;
    bool bezier;
  };
  for (Row const row : {Row{0, true}, Row{1, false}}) {
    MEnvelope envelope;
    AddPoints(envelope, {{.x = 0, .y = 0},
                         {.x = 0.5, .y = 1, .flags = 0x0C, .smoothX1 = 0.5, .smoothingType = row.smoothingType},
                         {.x = 1, .y = 0}});
    MEnvelopeComputer computer(envelope);
    EnvPoint const from(0.375, 0.75), to(0.625, 0.75);
    MInterpolation::BezierQuadratic bezier;
    bezier.Initialize(from, EnvPoint(0.5, 1), to);
    MInterpolation::Cubic cubic;
    cubic.InitializeByDerivatives(from, 2.0, to, -2.0);
    for (double x : {0.1, 0.37, 0.38, 0.45, 0.5, 0.58, 0.62, 0.63, 0.9}) {
      double expected = x < 0.5 ? 2 * x : 2 - 2 * x;
      if (x >= 0.375 && x < 0.625) expected = row.bezier ? bezier.Get(x) : cubic.Get(x);
      EXPECT_NEAR(computer.Get(x), expected, 1e-14) << row.smoothingType << " " << x;
    }
  }
}

// Corners are built independently of each other: each from the two unsmoothed segments beside
// its point, cutting the one before. So the items of an envelope with many smoothed corners must
// be those of the same envelope smoothed at one corner at a time, put together: what inserting
// each corner into the list in turn gave.
TEST(EnvelopeComputer, ManySmoothedCornersMatchEachCornerBuiltAlone) {
  unsigned seed = 77;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return ((seed >> 8) & 0xFFFF) / 65535.0;
  };
  // Bitwise, so that NaNs compare too.
  auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (int round = 0; round < 60; ++round) {
    MEnvelope envelope;
    int const count = 2 + static_cast<int>(next() * 30);
    for (int i = 0; i < count; ++i) {
      envtest::PointSpec p;
      p.x = next() < 0.1 && i > 0 ? envelope.points[i - 1]->x + 1e-9 : next();
      p.y = next() < 0.2 ? 0 : next();
      p.type = static_cast<EnvType::Enum>(static_cast<int>(next() * 12));
      p.c = 2 * next() - 1;
      p.cx = 2 * next() - 1;
      p.flags = static_cast<unsigned char>((next() < 0.5 ? 0x04 : 0) | (next() < 0.5 ? 0x08 : 0));
      if (next() < 0.7) p.smoothX1 = next();
      if (next() < 0.7) p.smoothX2 = next();
      p.smoothingType = next() < 0.5 ? 0 : 1;
      AddPoints(envelope, {p});
    }
    envelope.Repair();
    int const n = envelope.points.GetCount();
    SCOPED_TRACE(round);
    MEnvelopeComputer const whole(envelope);

    // The unsmoothed items, each followed by its point's corner where the corner alone makes one.
    MEnvelope plain = envelope;
    for (int j = 0; j < n; ++j) plain.points[j]->SmoothX1 = plain.points[j]->SmoothX2 = 0;
    MEnvelopeComputer const base(plain);
    ASSERT_EQ(base.items.GetCount(), n + 1);
    std::vector<std::unique_ptr<MEnvelopeComputer>> alone(n);
    int expectedCount = n + 1;
    for (int j = 0; j < n; ++j) {
      MEnvelope one = plain;
      one.points[j]->SmoothX1 = envelope.points[j]->SmoothX1;
      one.points[j]->SmoothX2 = envelope.points[j]->SmoothX2;
      alone[j] = std::make_unique<MEnvelopeComputer>(one);
      expectedCount += alone[j]->items.GetCount() - (n + 1);
    }
    ASSERT_EQ(whole.items.GetCount(), expectedCount);
    int k = 0;
    for (int i = 0; i <= n; ++i) {
      bool const corner = i < n && alone[i]->items.GetCount() == n + 2;
      MEnvelopeComputer::Item const* expected[] = {base.items[i], corner ? alone[i]->items[i + 1] : nullptr};
      double const expectedEnd = corner ? alone[i]->items[i]->endX : base.items[i]->endX;
      for (MEnvelopeComputer::Item const* item : expected) {
        if (!item) continue;
        MEnvelopeComputer::Item const& got = *whole.items[k];
        EXPECT_TRUE(same(got.endX, item == expected[0] ? expectedEnd : item->endX)) << i;
        for (int t = 0; t <= 16; ++t) EXPECT_TRUE(same(got.Get(t / 16.0), item->Get(t / 16.0))) << i << " " << t;
        ++k;
      }
    }
  }
}

// Where the envelope stays 0 to its end: the first point of a zero run, or the end of a
// smoothing that reaches 0.
TEST(EnvelopeComputer, ZeroTailStart) {
  struct Row {
    double smooth;
    double ys[3];
    double start;
  };
  for (Row const row : {Row{0, {1, 0, 0}, 0.5}, Row{0.5, {1, 0, 0}, 0.625}, Row{0, {0, 1, 0}, 1},
                        Row{0, {0, 0, 1}, 1.7e308}}) {
    MEnvelope envelope;
    AddPoints(envelope, {{.x = 0, .y = row.ys[0]},
                         {.x = 0.5, .y = row.ys[1], .flags = 0x0C, .smoothX1 = row.smooth},
                         {.x = 1, .y = row.ys[2]}});
    EXPECT_EQ(MEnvelopeComputer(envelope).ZeroTailStart, row.start) << row.smooth << " " << row.ys[0] << row.ys[1];
  }
}

TEST(EnvelopeComputer, TheCursorOnlyMovesForwardUnlessSetBack) {
  MEnvelope envelope;
  AddPoints(envelope, {{.x = 0, .y = 0}, {.x = 0.5, .y = 1}, {.x = 1, .y = 0}});
  MEnvelopeComputer extended(envelope), setBack(envelope);
  EXPECT_DOUBLE_EQ(extended.Get(0.75), 0.5);
  // Without SetPosition the second line is read, extended to the left.
  EXPECT_DOUBLE_EQ(extended.Get(0.25), 1.5);
  EXPECT_DOUBLE_EQ(setBack.Get(0.75), 0.5);
  setBack.SetPosition(0.25);
  EXPECT_EQ(setBack.position, 0.25);
  EXPECT_DOUBLE_EQ(setBack.Get(0.25), 0.5);
}

// A sweep of 8192 values through the block forms against one single value at each position.
// Block forms accumulate positions by repeated addition and evaluate in their own grouping (SSE
// items included), and the float form rounds; stated bounds: 1e-9 in double, 1e-6 in float.
TEST(EnvelopeComputer, BlockSweepAgreesWithSingleValues) {
  int const count = 8192;
  double const step = 1.0 / count;
  std::vector<double> reference(count), plain(count);
  for (bool sse : {false, true}) {
    ProcessorFlags flags(sse);
    MEnvelope envelope;
    AddMixedPoints(envelope);
    MEnvelopeComputer single(envelope), block(envelope), floats(envelope);
    for (int i = 0; i < count; ++i) reference[i] = single.Get(i * step);
    std::vector<double> values(count);
    std::vector<float> floatValues(count);
    // In two calls, so that the second starts inside an item.
    block.Get(values.data(), 0, step, 3001);
    block.Get(values.data() + 3001, 3001 * step, step, count - 3001);
    floats.Get(floatValues.data(), 0, step, count);
    EXPECT_EQ(block.position, 1.0);
    EXPECT_EQ(block.cursor, block.items.GetCount() - 1);
    for (int i = 0; i < count; ++i) {
      ASSERT_NEAR(values[i], reference[i], 1e-9) << "sse " << sse << " at " << i;
      ASSERT_NEAR(floatValues[i], reference[i], 1e-6) << "sse " << sse << " at " << i;
    }
    if (!sse) {
      plain = values;
    } else {
      for (int i = 0; i < count; ++i) ASSERT_NEAR(values[i], plain[i], 1e-9) << "SSE against plain at " << i;
    }
  }

  // Single and block Bezier at the curve's ends, where the radicand may come out slightly negative.
  for (bool sse : {false, true}) {
    ProcessorFlags flags(sse);
    MEnvelope envelope;
    AddPoints(envelope, {{.x = 0.1, .y = 0.3, .type = EnvType::Free1, .c = 0.4, .cx = -0.3}, {.x = 0.7, .y = 0.9}});
    MEnvelopeComputer computer(envelope);
    MEnvelopeComputer::Item const& bezier = *computer.items[1];
    for (double x : {0.1, 0.7}) {
      double blockValue = std::numeric_limits<double>::quiet_NaN();
      bezier.Get(&blockValue, x, step, 1);
      EXPECT_NEAR(blockValue, bezier.Get(x), 1e-12) << sse << " " << x;
      EXPECT_NEAR(bezier.Get(x), x < 0.5 ? 0.3 : 0.9, 1e-12) << x;
    }
  }
}

// Many random envelopes of every shape and both corner smoothings: a block sweep, in double and
// in float and split at a random place, gives the single values. The step is a power of two, so
// both forms evaluate at the very same positions: the plain forms then give the same numbers.
// The SSE polynomial routines round differently, and at a narrow corner between steep shapes the
// polynomial in x loses digits to cancellation, hence their wider relative margin.
TEST(EnvelopeComputer, RandomEnvelopesBlockSweepsAgreeWithSingleValues) {
  int const count = 8192;
  double const step = 1.0 / count;
  std::mt19937_64 random(133);
  // Not a library distribution: the same envelopes with every standard library.
  auto unit = [&random] { return static_cast<double>(random() >> 11) * 0x1p-53; };
  std::vector<double> reference(count), values(count);
  std::vector<float> floatValues(count);
  for (int round = 0; round < 300; ++round) {
    int const points = 2 + static_cast<int>(unit() * 11);
    bool const sse = round % 2 == 1;
    ProcessorFlags flags(sse);
    MEnvelope envelope;
    for (int i = 0; i < points; ++i) {
      auto* p = new MEnvelopeItem();
      p->x = (i + 0.3 * unit()) / points;
      p->y = unit();
      p->Type = static_cast<MEnvelopeItemType::Enum>(static_cast<int>(unit() * 12));
      p->c = 2 * unit() - 1;
      p->cx = 2 * unit() - 1;
      p->flags = unit() < 0.5 ? 0x0C : 0;
      if (unit() < 0.4) {
        p->SmoothX1 = 0.3 + 0.7 * unit();
        p->SmoothX2 = 0.3 + 0.7 * unit();
      }
      p->SmoothingType = static_cast<MEnvelopeSmoothingType::Enum>(unit() < 0.5);
      envelope.points.Add(p);
    }
    envelope.Repair();
    MEnvelopeComputer single(envelope), block(envelope), floats(envelope);
    for (int i = 0; i < count; ++i) reference[i] = single.Get(i * step);
    int const split = static_cast<int>(unit() * count);
    block.Get(values.data(), 0, step, split);
    block.Get(values.data() + split, split * step, step, count - split);
    floats.Get(floatValues.data(), 0, step, count);
    EXPECT_EQ(block.position, 1.0) << "round " << round;
    for (int i = 0; i < count; ++i) {
      if (!sse) {
        ASSERT_EQ(values[i], reference[i]) << "round " << round << " at " << i;
        ASSERT_EQ(floatValues[i], static_cast<float>(reference[i])) << "round " << round << " at " << i;
      } else {
        double const margin = 1e-5 * (1 + std::fabs(reference[i]));
        ASSERT_NEAR(values[i], reference[i], margin) << "round " << round << " at " << i;
        ASSERT_NEAR(floatValues[i], reference[i], margin) << "round " << round << " at " << i;
      }
    }
  }
}

// The shapes whose block form is the single form at each position (a power, a sine, a fraction
// per value) keep its values exactly, whatever the step: no table or stepping that drifts.
TEST(EnvelopeComputer, PerPositionShapesBlockValuesAreTheSingleValues) {
  std::mt19937_64 random(1331);
  auto unit = [&random] { return static_cast<double>(random() >> 11) * 0x1p-53; };
  for (auto type : {EnvType::Mode3, EnvType::Sines, EnvType::Saw, EnvType::Triangles}) {
    for (int round = 0; round < 200; ++round) {
      double const ax = 0.4 * unit(), bx = 0.6 + 0.4 * unit();
      MEnvelope envelope;
      AddPoints(envelope, {{.x = ax, .y = unit(), .type = type, .c = 2 * unit() - 1}, {.x = bx, .y = unit()}});
      MEnvelopeComputer computer(envelope);
      MEnvelopeComputer::Item const& item = *computer.items[1];
      int const count = 500;
      double const step = (bx - ax) / count * (0.5 + unit());
      double const start = ax + (bx - ax) * 0.1 * unit();
      std::vector<double> block(count);
      std::vector<float> floats(count);
      item.Get(block.data(), start, step, count);
      item.Get(floats.data(), start, step, count);
      double x = start;
      for (int i = 0; i < count; ++i, x += step) {
        ASSERT_EQ(block[i], item.Get(x)) << type << " round " << round << " at " << i;
        ASSERT_EQ(floats[i], static_cast<float>(item.Get(x))) << type << " round " << round << " at " << i;
      }
    }
  }
}

// Stairs and pulses fill runs of equal values, narrower than a position step or wider; the
// values are those of the single form at the same positions.
TEST(EnvelopeComputer, SteppedShapesFillRuns) {
  for (auto type : {EnvType::Stairs, EnvType::Pulses}) {
    for (double c : {1.0, 0.25}) {
      for (double step : {0.0137, 0.000317}) {
        MEnvelope envelope;
        AddPoints(envelope, {{.x = 0.1031, .y = 0.2, .type = type, .c = c}, {.x = 0.9017, .y = 0.7}});
        MEnvelopeComputer computer(envelope);
        int const count = static_cast<int>(0.79 / step);
        std::vector<double> block(count);
        std::vector<float> floats(count);
        computer.Get(block.data(), 0.1031, step, count);
        computer.SetPosition(0.1031);
        computer.Get(floats.data(), 0.1031, step, count);
        MEnvelopeComputer::Item const& item = *computer.items[1];
        double x = 0.1031;
        for (int i = 0; i < count; ++i, x += step) {
          ASSERT_EQ(block[i], item.Get(x)) << type << " c " << c << " step " << step << " at " << i;
          ASSERT_EQ(floats[i], static_cast<float>(item.Get(x))) << type << " c " << c << " step " << step << " at " << i;
        }
      }
    }
  }
}

// Far and NaN positions stay on the item list and never reach an item as NaN.
TEST(EnvelopeComputer, FarAndNaNPositionsStayOnTheList) {
  double const inf = std::numeric_limits<double>::infinity();
  double const nan = std::numeric_limits<double>::quiet_NaN();
  MEnvelope envelope;
  AddMixedPoints(envelope);
  for (double far : {inf, 1.7e308, 1e308}) {
    MEnvelopeComputer computer(envelope);
    EXPECT_EQ(computer.Get(far), 0.5) << far;
    EXPECT_EQ(computer.cursor, computer.items.GetCount() - 1);
    double block[8];
    MEnvelopeComputer blocks(envelope);
    blocks.Get(block, far, 1e300, 8);
    for (double v : block) EXPECT_EQ(v, 0.5) << far;
    // A run that starts inside the list and steps past its end.
    blocks.SetPosition(0.5);
    blocks.Get(block, 0.5, far, 8);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(block[i], 0.5) << far;
  }

  MEnvelopeComputer computer(envelope);
  double const at = computer.Get(0.66);
  EXPECT_EQ(computer.Get(nan), at);
  EXPECT_EQ(computer.position, 0.66);
  for (auto [start, step] : {std::pair{nan, 0.01}, std::pair{0.7, nan}}) {
    double block[4];
    float floats[4];
    computer.Get(block, start, step, 4);
    computer.Get(floats, start, step, 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(block[i], at);
      EXPECT_EQ(floats[i], static_cast<float>(at));
    }
  }
}
