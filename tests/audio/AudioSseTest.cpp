#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "audio/MAudioSse.h"
#include "audio/sse/AudioSseRef.h"
#include "tests/kernels/KernelTestUtil.h"

namespace {

float const kNaN = std::numeric_limits<float>::quiet_NaN();

// A float array starting `offset` floats after a 16-byte boundary.
struct At {
  At(std::vector<float> const& values, int offset) : buffer(values.size(), 4 * static_cast<std::size_t>(offset)) {
    for (std::size_t i = 0; i < values.size(); ++i) buffer.put(i, values[i]);
  }
  float* p() { return buffer.data(); }
  mktest::GuardedBuffer<float> buffer;
};

float Sum(std::vector<float> const& values, int offset) {
  At a(values, offset);
  float r = -1.0f;
  _asm_GetSum(a.p(), static_cast<int>(values.size()), &r);
  return r;
}

}  // namespace

TEST(AudioSse, SumsGroupTheirTermsByAlignment) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(Sum({}, 0)), 0u);  // +0 written
  EXPECT_EQ(Sum(std::vector<float>(7, 1.0f), 1), 7.0f);
  EXPECT_EQ(Sum({1e8f, 1.0f, -1e8f, 1.0f}, 0), 2.0f);
  EXPECT_EQ(Sum({1e8f, 1.0f, -1e8f, 1.0f}, 1), 1.0f);

  // Twenty products with b on a boundary: terms 0..15 by position into P0..P3, 16..19 into P0.
  std::vector<float> a(20, 0.0f), b(20, 1.0f);
  a[0] = 1e8f;   // P0
  a[2] = -1e8f;  // P2
  a[1] = 1.0f;   // P1
  a[17] = 1.0f;  // position 1 of the tail: into P0 after 1e8, so lost (in P1 it would count)
  At pa(a, 1), pb(b, 0);
  float r = 0.0f;
  _asm_GetSumOfMultiplies(pa.p(), pb.p(), 20, &r);
  EXPECT_EQ(r, (1e8f + 1.0f + -1e8f) + 1.0f);
  EXPECT_EQ(r, 1.0f);
}

TEST(AudioSse, SeededReductionsAndAbsoluteValues) {
  At range({3, -1, 2, 5, 4}, 0);
  float lo = 0, hi = 0;
  _asm_GetRange(range.p(), 5, &lo, &hi);
  EXPECT_EQ(lo, -1.0f);
  EXPECT_EQ(hi, 5.0f);
  At abs({1, -7, 2, 3}, 2);
  float m = 0;
  _asm_GetMaxAbs(abs.p(), 4, &m);
  EXPECT_EQ(m, 7.0f);
  At zeros({-0.0f, -0.0f, -0.0f, -0.0f, -0.0f}, 3);
  _asm_GetSumAbs(zeros.p(), 5, &m);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(m), 0u);
  _asm_GetMaxAbs(zeros.p(), 5, &m);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(m), 0u);
  At nan({kNaN, -kNaN, 1.0f, 2.0f}, 0);
  _asm_GetSumAbs(nan.p(), 2, &m);
  EXPECT_TRUE(std::isnan(m));
}

TEST(AudioSse, ElementWiseRules) {
  At limit({-0.5f, 1.5f, kNaN, 0.25f, -0.5f, 1.5f, kNaN}, 1);
  _asm_Limit(limit.p(), 7, 0.0f, 1.0f);
  float const limited[] = {0.0f, 1.0f, 0.0f, 0.25f, 0.0f, 1.0f, 0.0f};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(limit.p()[i], limited[i]) << i;

  At dst({1.0f, 1.0f}, 0), src({0.25f, 0.75f}, 0);
  _asm_MultiplyAndMaximize(dst.p(), src.p(), 2, 0.5f, 0.0f);
  EXPECT_EQ(dst.p()[0], 0.5f);
  EXPECT_EQ(dst.p()[1], 0.75f);

  std::vector<float> values(21);
  for (int i = 0; i < 21; ++i) values[i] = 0.1f * static_cast<float>(i) - 1.0f;
  At same(values, 3), b(std::vector<float>(21, 3.0f), 2);
  _asm_MultiplyAndAddArrays(same.p(), same.p(), 2.0f, b.p(), 0.5f, 21);
  for (int i = 0; i < 21; ++i) EXPECT_EQ(same.p()[i], values[i] * 2.0f + 3.0f * 0.5f) << i;
}

TEST(AudioSse, ComplexProductsAndMagnitudes) {
  for (int count = 0; count <= 9; ++count) {
    std::vector<float> a, b, d;
    for (int k = 0; k < count; ++k) {
      a.insert(a.end(), {1.0f, 2.0f});
      b.insert(b.end(), {3.0f, 4.0f});
      d.insert(d.end(), {0.5f, -0.5f});
    }
    At pa(a, 1), pb(b, 2), product(d, 3), sum(d, 0), sum3(d, 1);
    _asm_MultiplyArraysComplexSrc2Dst(product.p(), pa.p(), pb.p(), count);
    _asm_MultiplyArraysComplexAddSrc2Dst(sum.p(), pa.p(), pb.p(), count);
    bool const sse3 = __builtin_cpu_supports("sse3");
    if (sse3) _asm_MultiplyArraysComplexAddSrc2DstSSE3(sum3.p(), pa.p(), pb.p(), count);
    for (int k = 0; k < count; ++k) {
      EXPECT_EQ(product.p()[2 * k], -5.0f);
      EXPECT_EQ(product.p()[2 * k + 1], 10.0f);
      EXPECT_EQ(sum.p()[2 * k], -4.5f) << count;
      EXPECT_EQ(sum.p()[2 * k + 1], 9.5f) << count;
      if (sse3) {
        EXPECT_EQ(sum3.p()[2 * k], -4.5f) << count;
        EXPECT_EQ(sum3.p()[2 * k + 1], 9.5f) << count;
      }
    }
    EXPECT_TRUE(product.buffer.guardsIntact());
    EXPECT_TRUE(sum.buffer.guardsIntact());
  }
  At src({3, 4, 0, -2, 1, 0, 0, 0, 6, 8}, 1), out({-1, -1, -1, -1, -1}, 2);
  _asm_ComputeMagnitudes(out.p(), src.p(), 5);
  float const magnitudes[] = {5, 2, 1, 0, -1};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(out.p()[k], magnitudes[k]) << k;
}

TEST(AudioSse, Conversions) {
  std::int16_t const shorts[] = {-32768, 16384, 0, 1, -1};
  float floats[5];
  _asm_ConvertInt16toFloat(floats, shorts, 5, 1.0f / 32768.0f);
  EXPECT_EQ(floats[0], -1.0f);
  EXPECT_EQ(floats[1], 0.5f);
  std::int32_t const ints[] = {16777217, -16777217, 5, 6, 7};
  _asm_ConvertInt32toFloat(floats, ints, 5, 1.0f);
  EXPECT_EQ(floats[0], 16777216.0f);
  EXPECT_EQ(floats[1], -16777216.0f);

  struct Case {
    float in, scale;
    std::int16_t out16;
    std::int32_t out32;
  } const cases[] = {
      {1.0f, 32768.0f, -32768, 32768}, {0.5f, 32768.0f, 16384, 16384}, {2.5f, 1.0f, 2, 2},
      {-3.5f, 1.0f, -4, -4},           {-2.5f, 1.0f, -2, -2},          {40000.0f, 1.0f, 40000 - 65536, 40000},
      {3e9f, 1.0f, 0, INT32_MIN},      {kNaN, 1.0f, 0, INT32_MIN},
  };
  for (Case const& c : cases) {
    float const in[6] = {c.in, c.in, c.in, c.in, c.in, c.in};  // head, a block and a tail at any alignment
    std::int16_t o16[6];
    std::int32_t o32[6];
    _asm_ConvertFloattoInt16(o16, in + 1, 5, c.scale);
    _asm_ConvertFloattoInt32(o32, in + 1, 5, c.scale);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(o16[i], c.out16) << c.in;
      EXPECT_EQ(o32[i], c.out32) << c.in;
    }
  }
  float const wild[] = {2.0f, -2.0f, kNaN, 0.5f, 2.0f};
  std::int16_t o16[5];
  std::int32_t o32[5];
  _asm_ConvertFloattoInt16Limit(o16, wild, 5, 32767.0f, -1.0f, 1.0f);
  _asm_ConvertFloattoInt32Limit(o32, wild, 5, 32767.0f, -1.0f, 1.0f);
  std::int16_t const limited[] = {32767, -32767, -32767, 16384, 32767};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(o16[i], limited[i]) << i;
    EXPECT_EQ(o32[i], limited[i]) << i;
  }
}

TEST(AudioSse, Resampling) {
  float const ramp[] = {0, 1, 2, 3, 4};
  float out[3];
  double position = 1.5, step = 0.25;
  _asm_AudioInterpolate(&position, &step, 3, ramp, out, 2);
  EXPECT_EQ(out[0], 1.5f);
  EXPECT_EQ(out[1], 1.75f);
  EXPECT_EQ(out[2], 2.0f);
  EXPECT_EQ(position, 1.5);  // not advanced
  float const bumpy[] = {0.3f, -0.7f, 0.9f, 0.1f, -0.2f};
  position = 1.0;
  _asm_AudioInterpolate(&position, &step, 1, bumpy, out, 2);
  EXPECT_EQ(out[0], bumpy[1]);

  // Limited index: i = 10, t = 2.5 on a line extrapolates the line.
  std::vector<float> line(14);
  for (int i = 0; i < 14; ++i) line[i] = 2.0f * static_cast<float>(i);
  position = 12.5;
  _asm_AudioInterpolate(&position, &step, 1, line.data(), out, 10);
  EXPECT_EQ(out[0], 25.0f);
  std::vector<std::int16_t> line16(14);
  for (int i = 0; i < 14; ++i) line16[i] = static_cast<std::int16_t>(1024 * i);
  position = 3.25;
  _asm_AudioInterpolate16(&position, &step, 1, line16.data(), out, 10);
  EXPECT_EQ(out[0], 3.25f * 1024.0f / 32768.0f);

  std::int16_t const pair[] = {7, 7, 0, 16384, 9};
  position = 2.25;
  _asm_AudioInterpolate16Linear(&position, &step, 1, pair, out, 3);
  EXPECT_EQ(out[0], 0.125f);
}

TEST(AudioSse, Panning) {
  float in1[7], in2[7], env[7], o1[7], o2[7];
  for (int i = 0; i < 7; ++i) {
    in1[i] = 0.5f * static_cast<float>(i);
    in2[i] = 1.0f - 0.25f * static_cast<float>(i);
    env[i] = 0.125f * static_cast<float>(i + 1);
    o1[i] = o2[i] = 1.0f;
  }
  _asm_TransferBufferPanAddEnvelope(o1 + 1, o2 + 1, in1 + 1, in2 + 1, env + 1, 6, 0.5f, 0.25f, 2.0f, -1.0f);
  for (int i = 1; i < 7; ++i) {
    float const l = in1[i] * env[i], r = in2[i] * env[i];
    EXPECT_EQ(o1[i], (l * 0.5f + r * 0.25f) + 1.0f);
    EXPECT_EQ(o2[i], (l * 2.0f + r * -1.0f) + 1.0f);
  }
  EXPECT_EQ(o1[0], 1.0f);
}

TEST(AudioSse, FilterLoopsAddTheDenormalOffsetAndCarryTheirState) {
  float const cf[5] = {1, 0, 0, 0, 0};
  float state[4] = {9, 8, 7, 6};
  float const in[2] = {1.0f, 0.0f};
  float out[2];
  _asm_AudioFilterProcessSamples(cf, state, in, out, 0);
  EXPECT_EQ(state[0], 9.0f);
  EXPECT_EQ(state[3], 6.0f);
  _asm_AudioFilterProcessSamples(cf, state, in, out, 2);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], 1e-15f);
  float const expected[4] = {1.0f, 1.0f, 0.0f, 1e-15f};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(state[i], expected[i]);

  double const cd[5] = {1, 0, 0, 0, 0};
  double sd[4] = {0, 0, 0, 0};
  _asm_AudioFilterProcessSamplesDouble(cd, sd, in, out, 2);
  EXPECT_EQ(out[1], static_cast<float>(1e-15));
  EXPECT_EQ(sd[1], 1.0 + 1e-15);
  EXPECT_EQ(sd[3], 1e-15);

  // A biquad: y = 0.5x + 0.25x[n-1] - 0.1y[n-1] + 0.2x[n-2] - 0.05y[n-2], block by block.
  double const biquad[5] = {0.5, 0.2, -0.05, 0.25, -0.1};
  std::vector<double> x(10), whole(10), pieces(10);
  for (int n = 0; n < 10; ++n) x[n] = std::sin(n * 0.7);
  double s1[4] = {0, 0, 0, 0}, s2[4] = {0, 0, 0, 0};
  _asm_AudioFilterProcessSamplesDoubleDoubleData(biquad, s1, x.data(), whole.data(), 10);
  _asm_AudioFilterProcessSamplesDoubleDoubleData(biquad, s2, x.data(), pieces.data(), 3);
  _asm_AudioFilterProcessSamplesDoubleDoubleData(biquad, s2, x.data() + 3, pieces.data() + 3, 7);
  double y1 = 0, y2 = 0;
  for (int n = 0; n < 10; ++n) {
    double const xm1 = n > 0 ? x[n - 1] : 0, xm2 = n > 1 ? x[n - 2] : 0;
    double const y = ((xm2 * 0.2 + xm1 * 0.25) + (y2 * -0.05 + y1 * -0.1)) + x[n] * 0.5 + 1e-15;
    EXPECT_EQ(whole[n], y) << n;
    EXPECT_EQ(pieces[n], y) << n;
    y2 = y1;
    y1 = y;
  }
}

TEST(AudioSse, CurveEvaluators) {
  double out[11];
  float outF[11];
  double start = 0.0, step = 0.5;
  double const square[3] = {1, 0, 0};
  _asm_InterpolationQuadratic(square, out, &start, &step, 3);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 0.25);
  EXPECT_EQ(out[2], 1.0);
  step = 0.1;
  double const identity[3] = {0, 1, 0};
  _asm_InterpolationQuadratic(identity, out, &start, &step, 11);
  EXPECT_EQ(out[10], 0.9999999999999999);

  double const bezier[3] = {2.0, -1.0, 0.5};
  double const solve[4] = {0.25, -1.0, 1.0, 2.0};  // u = x - 1: negative below x = 1
  start = 0.0;
  _asm_InterpolationBezierQuadratic(bezier, solve, out, &start, &step, 1);
  EXPECT_EQ(out[0], ((0.25 * -1.0) + 0.5) + (0.25 * 0.25) * 2.0);

  // Each Float form is the double value rounded to float.
  double const cubic[4] = {0.3, -1.1, 0.7, 0.123456789};
  double const fourth[5] = {-0.2, 0.3, -1.1, 0.7, 0.123456789};
  start = -0.37;
  step = 0.0713;
  struct Pair {
    std::function<void(double*)> wide;
    std::function<void(float*)> narrow;
  } const pairs[] = {
      {[&](double* d) { _asm_InterpolationQuadratic(cubic, d, &start, &step, 11); },
       [&](float* f) { _asm_InterpolationQuadraticFloat(cubic, f, &start, &step, 11); }},
      {[&](double* d) { _asm_InterpolationCubic(cubic, d, &start, &step, 11); },
       [&](float* f) { _asm_InterpolationCubicFloat(cubic, f, &start, &step, 11); }},
      {[&](double* d) { _asm_InterpolationFourthOrder(fourth, d, &start, &step, 11); },
       [&](float* f) { _asm_InterpolationFourthOrderFloat(fourth, f, &start, &step, 11); }},
      {[&](double* d) { _asm_InterpolationBezierQuadratic(cubic, fourth, d, &start, &step, 11); },
       [&](float* f) { _asm_InterpolationBezierQuadraticFloat(cubic, fourth, f, &start, &step, 11); }},
  };
  for (Pair const& p : pairs) {
    p.wide(out);
    p.narrow(outF);
    for (int n = 0; n < 11; ++n) EXPECT_EQ(outF[n], static_cast<float>(out[n])) << n;
  }
  double x = -0.37;
  _asm_InterpolationFourthOrder(fourth, out, &start, &step, 11);
  for (int n = 0; n < 11; ++n, x += 0.0713) {
    double const x2 = x * x, x3 = x2 * x;
    EXPECT_EQ(out[n], ((((x * 0.7) + 0.123456789) + x2 * -1.1) + (x3 * x) * -0.2) + x3 * 0.3) << n;
  }
}
