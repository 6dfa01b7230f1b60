/*
 * Checks curve evaluators and buffer resizers against closed formulas and values worked out by
 * hand. A curve is first set up from slopes, control points or raw coefficients, then sampled in
 * blocks given by a start, a step and a count. Polynomial coefficients are stored with the highest
 * power first, which the tests rely on when they read or write them directly. The resizers come in
 * two kinds, one working in place with fixed end points and one reading a source as an endless
 * period.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "audio/MInterpolation.h"

namespace {

using MInterpolation::BezierQuadratic;
using MInterpolation::Cubic;
using MInterpolation::FourthOrder;
using P = MVector2DT<double>;

// A block of one sample with step 0 gives the value at x itself. The overloads below do the same
// for the other curves.
double At(Cubic const& c, double x) {
  double y = 0;
  c.Get(&y, x, 0.0, 1);
  return y;
}
double At(BezierQuadratic const& b, double x) {
  double y = 0;
  b.Get(&y, x, 0.0, 1);
  return y;
}
double At(FourthOrder const& f, double x) {
  double y = 0;
  f.Get(&y, x, 0.0, 1);
  return y;
}

}  // namespace

TEST(MInterpolationCubic, ThroughTwoPointsWithTheirSlopes) {
  Cubic smooth;
  smooth.InitializeByDerivatives(P(0, 0), 0.0, P(1, 1), 0.0);
  // Zero slopes at (0, 0) and (1, 1) leave the cubic 3x^2 - 2x^3; at x = 0.5 that is 0.75 - 0.25 =
  // 0.5.
  for (double x : {0.0, 0.25, 0.5, 0.8, 1.0}) EXPECT_NEAR(At(smooth, x), 3 * x * x - 2 * x * x * x, 1e-15) << x;

  // Away from the origin: the values and the slopes at both points.
  struct Case {
    P p0;
    double d0;
    P p1;
    double d1;
  } const cases[] = {{P(1, 2), 0.5, P(3, -1), 2.0}, {P(-4, 10), -3.0, P(-1, 10), 0.0}, {P(100, 0), 1, P(101, 1), 1}};
  for (Case const& c : cases) {
    Cubic k;
    k.InitializeByDerivatives(c.p0, c.d0, c.p1, c.d1);
    double const* a = k.coefficients;
    // The derivative of a[0] x^3 + a[1] x^2 + a[2] x + a[3].
    auto slope = [a](double x) { return 3 * a[0] * x * x + 2 * a[1] * x + a[2]; };
    // The coefficients refer to x = 0, so far from the origin large terms cancel and rounding
    // grows with x^3. At x = 100 the tolerance becomes about 1e-3, near the origin it stays about
    // 1e-9.
    double const tolerance = 1e-9 * (1 + std::fabs(c.p0.x * c.p0.x * c.p0.x));
    EXPECT_NEAR(At(k, c.p0.x), c.p0.y, tolerance);
    EXPECT_NEAR(At(k, c.p1.x), c.p1.y, tolerance);
    EXPECT_NEAR(slope(c.p0.x), c.d0, tolerance);
    EXPECT_NEAR(slope(c.p1.x), c.d1, tolerance);
  }
}

TEST(MInterpolationBezier, MidwayControlPointIsAQuadraticInX) {
  BezierQuadratic b;
  b.Initialize(P(0, 1), P(1, 5), P(2, -3));
  // The t^2 factor of x(t) is x0 - 2 x1 + x2 = 0 - 2 + 2 = 0. Then x = 2t, and t follows by a
  // division instead of a square root.
  EXPECT_EQ(b.linear, 1);
  EXPECT_NEAR(At(b, 0.0), 1.0, 1e-12);
  EXPECT_NEAR(At(b, 2.0), -3.0, 1e-12);
  EXPECT_NEAR(At(b, 1.0), 0.25 * 1 + 0.5 * 5 + 0.25 * -3, 1e-12);  // t = 0.5
}

TEST(MInterpolationBezier, GeneralCaseSolvesForTheParameter) {
  BezierQuadratic b;
  P const p0(0, 0), p1(0.8, 1), p2(1, 0);
  b.Initialize(p0, p1, p2);
  // Here the t^2 factor is 0 - 1.6 + 1 = -0.6, so x(t) = 1.6t - 0.6t^2 has to be solved for t.
  EXPECT_EQ(b.linear, 0);
  EXPECT_NEAR(At(b, 0.0), 0.0, 1e-12);
  EXPECT_NEAR(At(b, 1.0), 0.0, 1e-12);
  // At t = 0.5 the curve is at x = 0.65, y = 0.5.
  EXPECT_NEAR(At(b, 0.65), 0.5, 1e-12);
  // Beyond x2 the radicand is negative: taken as 0, so the value stays finite.
  // Beyond x = 1 + 0.04/0.6 the radicand is negative: taken as 0, so t = 4/3 and y = -8/9.
  EXPECT_NEAR(At(b, 1.2), -8.0 / 9.0, 1e-12);
  // With the radicand held at 0, t no longer depends on x, so 50 gives the same value as 1.2.
  EXPECT_NEAR(At(b, 50.0), -8.0 / 9.0, 1e-12);
}

TEST(MInterpolationBezier, SseFormsGiveTheSameCurve) {
  // The first curve has its control point midway in x, the second does not (-1 - 6 + 4 = -3), so
  // both ways of finding t are compared. The positions run from -1.3 to 4.09, past both ends of
  // either curve.
  BezierQuadratic curves[2];
  curves[0].Initialize(P(0, 1), P(1, 5), P(2, -3));
  curves[1].Initialize(P(-1, 2), P(3, -2), P(4, 7));
  for (BezierQuadratic const& b : curves) {
    std::vector<double> plain(50), sse(50);
    std::vector<float> plainF(50), sseF(50);
    b.Get(plain.data(), -1.3, 0.11, 50);
    b.GetSSE(sse.data(), -1.3, 0.11, 50);
    b.Get(plainF.data(), -1.3, 0.11, 50);
    b.GetSSE(sseF.data(), -1.3, 0.11, 50);
    for (int i = 0; i < 50; ++i) {
      EXPECT_NEAR(sse[i], plain[i], 1e-12 * (1 + std::fabs(plain[i]))) << i;
      EXPECT_NEAR(sseF[i], plainF[i], 1e-6f * (1 + std::fabs(plainF[i]))) << i;
      // The plain float form must be the rounded double exactly; only the SSE forms get a
      // tolerance.
      EXPECT_EQ(plainF[i], static_cast<float>(plain[i])) << i;
    }
  }
}

TEST(MInterpolationFourthOrder, ShapeMovedIntoARectangle) {
  FourthOrder line;
  // Index 3 is the factor of u and index 4 the constant, so this is n(u) = u.
  double const u[5] = {0, 0, 0, 1, 0};
  std::copy(u, u + 5, line.coefficients);
  line.MoveToRect(P(2, 1), P(4, 5));
  // Moving to the rectangle puts u = (x - 2) / 2 and y = 1 + 4u, which gives y = 2x - 3.
  double const expected[5] = {0, 0, 0, 2, -3};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(line.coefficients[i], expected[i], 1e-12) << i;
  for (double x : {2.0, 3.0, 4.0, 10.0}) EXPECT_NEAR(At(line, x), 2 * x - 3, 1e-12);

  // n(u) = u^4 - 2u^3 + 3u^2 + 0.5u + 0.1 moved to (-1, 2) .. (3, -6).
  FourthOrder shape;
  double const n[5] = {1, -2, 3, 0.5, 0.1};
  std::copy(n, n + 5, shape.coefficients);
  shape.MoveToRect(P(-1, 2), P(3, -6));
  for (double x : {-1.0, 0.0, 1.7, 3.0}) {
    // The rectangle is 4 wide and starts at -1. Its height is -6 - 2 = -8, so the shape is also
    // turned upside down.
    double const v = (x + 1) / 4;
    double const nu = v * v * v * v - 2 * v * v * v + 3 * v * v + 0.5 * v + 0.1;
    EXPECT_NEAR(At(shape, x), 2 + -8 * nu, 1e-12) << x;
  }
}

// Every block form: count 0 writes nothing, step 0 repeats the start's value, positions are
// accumulated by repeated addition, and the float form rounds the double value.
TEST(MInterpolation, BlockEvaluation) {
  Cubic identity;
  // Sets only the factor of x and relies on a fresh Cubic having 0 in the other coefficients.
  identity.coefficients[2] = 1.0;  // y = x
  BezierQuadratic bezier;
  bezier.Initialize(P(-1, 2), P(3, -2), P(4, 7));
  FourthOrder fourth;
  double const n[5] = {1, -2, 3, 0.5, 0.1};
  std::copy(n, n + 5, fourth.coefficients);

  // Gives the evaluators one signature, so that the same checks run on each. The lambdas hold
  // references to the curves above, which have to outlive this table.
  struct Form {
    std::string name;
    std::function<void(double*, double, double, int)> get;
    std::function<void(float*, double, double, int)> getFloat;
  } const forms[] = {
      {"cubic", [&](double* o, double s, double d, int c) { identity.Get(o, s, d, c); },
       [&](float* o, double s, double d, int c) { identity.Get(o, s, d, c); }},
      {"bezier", [&](double* o, double s, double d, int c) { bezier.Get(o, s, d, c); },
       [&](float* o, double s, double d, int c) { bezier.Get(o, s, d, c); }},
      {"bezierSSE", [&](double* o, double s, double d, int c) { bezier.GetSSE(o, s, d, c); },
       [&](float* o, double s, double d, int c) { bezier.GetSSE(o, s, d, c); }},
      {"fourth", [&](double* o, double s, double d, int c) { fourth.Get(o, s, d, c); },
       [&](float* o, double s, double d, int c) { fourth.Get(o, s, d, c); }},
  };
  for (Form const& f : forms) {
    // 7 is a marker: an element that still holds it was not written.
    double d[4] = {7, 7, 7, 7};
    float fl[4] = {7, 7, 7, 7};
    f.get(d, 0.3, 0.1, 0);
    f.get(d, 0.3, 0.1, -2);
    f.getFloat(fl, 0.3, 0.1, 0);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(d[i] == 7 && fl[i] == 7) << f.name;

    f.get(d, 0.3, 0.0, 3);
    f.getFloat(fl, 0.3, 0.0, 3);
    EXPECT_TRUE(d[0] == d[1] && d[1] == d[2]) << f.name;
    EXPECT_TRUE(fl[0] == fl[1] && fl[1] == fl[2]) << f.name;
    EXPECT_EQ(fl[0], static_cast<float>(d[0])) << f.name;
    // Three values were asked for, so the fourth element must keep its marker.
    EXPECT_EQ(d[3], 7) << f.name;
  }

  // Ten additions of 0.1 end at 0.9999999999999999, not at 10 * 0.1 = 1.
  std::vector<double> x(11);
  identity.Get(x.data(), 0.0, 0.1, 11);
  double expected = 0.0;
  // Adds the step the way the evaluators do. Computing i * 0.1 instead would round differently and
  // fail the exact comparison.
  for (int i = 0; i < 11; ++i, expected += 0.1) EXPECT_EQ(x[i], expected) << i;
  EXPECT_LT(x[10], 1.0);
}

TEST(MInterpolationResize, InPlaceLinear) {
  struct Case {
    // The buffer must hold the larger of from and to, as the result replaces the input. Elements
    // past the new size keep their old values: 7 to 4 writes 0, 6, 12, 18 and leaves 12, 15, 18.
    std::vector<float> in;
    // The step is (from - 1) / (to - 1), so both end points are kept: 3 to 5 steps by 2 / 4 = 0.5.
    // A single value is repeated, while from <= 0 or to = 1 leaves the buffer alone.
    int from, to;
    std::vector<float> out;
  } const cases[] = {
      {{0, 1, 2, 9, 9}, 3, 5, {0, 0.5f, 1, 1.5f, 2}},
      {{0, 0.5f, 1, 1.5f, 2}, 5, 3, {0, 1, 2, 1.5f, 2}},
      {{4, 9, 9, 9}, 1, 4, {4, 4, 4, 4}},
      {{1, 2, 3}, 0, 3, {1, 2, 3}},
      {{1, 2, 3}, -2, 3, {1, 2, 3}},
      {{1, 2, 3}, 3, 1, {1, 2, 3}},
      {{1, 2, 3}, 3, 3, {1, 2, 3}},
      {{0, 3, 6, 9, 12, 15, 18}, 7, 4, {0, 6, 12, 18, 12, 15, 18}},
      {{0, 10, 0, 0, 0, 0, 0}, 2, 7, {0, 10 / 6.0f, 20 / 6.0f, 5, 40 / 6.0f, 50 / 6.0f, 10}},
  };
  for (Case const& c : cases) {
    std::vector<float> buf = c.in;
    MInterpolation::ResizeBuffer<float>(buf.data(), c.from, c.to);
    ASSERT_EQ(buf.size(), c.out.size());
    for (size_t i = 0; i < buf.size(); ++i) EXPECT_NEAR(buf[i], c.out[i], 1e-6) << c.from << "->" << c.to << " " << i;
  }
}

TEST(MInterpolationResize, PeriodicLinearAndCubic) {
  std::vector<float> src = {0, 2, 4, 6};
  for (char cubic : {0, 1}) {
    std::vector<float> copy(4, -1);
    // With step 1 the positions are whole numbers, where both the linear and the cubic form must
    // return the source values exactly.
    MInterpolation::ResizeBufferPeriodic<float>(src.data(), 4, copy.data(), 4, 1.0, cubic);
    EXPECT_EQ(copy, src);
  }
  std::vector<float> half(8);
  // Output i reads position i * 0.5. The last one, 3.5, lies between 6 and the wrapped 0, which
  // gives 3.
  MInterpolation::ResizeBufferPeriodic<float>(src.data(), 4, half.data(), 8, 0.5, 0);
  EXPECT_EQ(half, (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 3}));  // wraps from 6 back to 0

  // Catmull-Rom through y0..y3 at a = 0.5: (-y0 + 9 y1 + 9 y2 - y3) / 16.
  std::vector<float> wave = {1, 3, -2, 5, 0};
  std::vector<float> mid(5);
  // Step 1.5 puts output 1 at position 1.5 and output 3 at 4.5, both halfway between samples.
  MInterpolation::ResizeBufferPeriodic<float>(wave.data(), 5, mid.data(), 5, 1.5, 1);
  // position 1.5: y0 = 1, y1 = 3, y2 = -2, y3 = 5
  EXPECT_NEAR(mid[1], (-1 + 27 - 18 - 5) / 16.0, 1e-6);
  // position 4.5: y0 = 5, y1 = 0, y2 = 1, y3 = 3 (wrapping)
  EXPECT_NEAR(mid[3], (-5 + 0 + 9 - 3) / 16.0, 1e-6);

  // Negative positions wrap backwards through the period.
  std::vector<float> back(4);
  MInterpolation::ResizeBufferPeriodic<float>(src.data(), 4, back.data(), 4, -1.0, 0);
  // Positions 0, -1, -2, -3 become indices 0, 3, 2, 1.
  EXPECT_EQ(back, (std::vector<float>{0, 6, 4, 2}));
}
