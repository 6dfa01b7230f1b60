// The routines of the audio vector library that compute one value per step in double (resampling,
// filter loops, curve evaluators) and the shared constants. On x86-64 plain double arithmetic is
// SSE2 code, so one implementation is both the form and its reference.
#include <cmath>
#include <cstdint>

#include "audio/MAudioSse.h"

// The first word clears a float's sign bit when ANDed with its bits. ABSMask below is a reference
// to this element, not a copy, so both names share one address.
std::uint32_t const Constants[2] = {0x7FFFFFFFu, 0u};
std::uint32_t const& ABSMask = Constants[0];
// Only the sign bit is set, so XOR with a float's bits negates it.
std::uint32_t const InvertMask = 0x80000000u;
double const Constant05 = 0.5;
double const Constant1 = 1.0;
// This is exactly 2^-15, so scaling adds no rounding in double: -32768 maps to -1.0 and 32767 to
// just under 1.0.
double const Constant16toFloat = 1.0 / 32768.0;
// A tiny bias the filters add to every output, so that a decaying feedback path settles near it
// instead of sinking into slow subnormal numbers.
float const DenormalizationCoef = 1e-15f;
double const DenormalizationCoefDouble = 1e-15;

namespace {

// The index of a position: truncated toward zero, limited to maxIndex.
int IndexOf(double p, int maxIndex) {
  // Positions beyond the int range are limited too (the conversion itself would be undefined).
  if (!(p < 2147483648.0)) return maxIndex;
  // The bound is one below INT32_MIN because truncation still brings -2147483648.5 into range. NaN
  // never gets here: it fails the comparison above and yields maxIndex.
  int const i = p > -2147483649.0 ? static_cast<int>(p) : INT32_MIN;
  // Only the upper end is limited. A negative position keeps its negative index, -3.7 giving -3,
  // so callers need readable samples there.
  return i > maxIndex ? maxIndex : i;
}

// Catmull-Rom interpolation between src[i] and src[i + 1], which also reads src[i - 1] and src[i +
// 2]; the buffer needs one readable sample before the lowest index and two after maxIndex. With
// samples 0, 1, 4, 9 and t = 0.5: c = 2, v = -3, w = -1, a = 0, b = -1, and the result is 2.25.
template <class Sample>
void Cubic(double const* position, double const* step, int count, Sample const* src, float* dst, int maxIndex,
           double scale) {
  double p = *position;
  for (int n = 0; n < count; ++n) {
    int const i = IndexOf(p, maxIndex);
    double const t = p - i;
    double const ym1 = src[i - 1], y0 = src[i], y1 = src[i + 1], y2 = src[i + 2];
    double const c = (y1 - ym1) * Constant05;
    double const v = y0 - y1;
    double const w = c + v;
    double const a = ((y2 - y0) * Constant05 + w) + v;
    double const b = a + w;
    double r = ((a * t - b) * t + c) * t + y0;
    // Scaling comes after the interpolation, still in double; float sources pass 1.0 and skip it.
    if (scale != 1.0) r = r * scale;
    dst[n] = static_cast<float>(r);
    // The position is accumulated, so its rounding builds up over the run; computing start +
    // n·step instead would change the output. The caller's position is not updated.
    p = p + *step;
  }
}

// Second-order recursive filter. The state holds x[n-2], y[n-2], x[n-1], y[n-1] in that order,
// matching c[1] to c[4], while c[0] weights the current input. Feedback terms are added, so c[2]
// and c[4] must already carry their sign. Callers keep the state between blocks to continue a
// stream without a break.
template <class T, class Sample>
void Filter(T const* c, T* state, Sample const* src, Sample* dst, int count, T denormal) {
  T s0 = state[0], s1 = state[1], s2 = state[2], s3 = state[3];
  for (int n = 0; n < count; ++n) {
    // The input is read before dst[n] is written, so filtering in place works.
    T const x = src[n];
    T y = ((s0 * c[1] + s2 * c[3]) + (s1 * c[2] + s3 * c[4])) + x * c[0];
    // The bias goes in before y is stored, so it reaches the feedback state as well as the output.
    y = y + denormal;
    dst[n] = static_cast<Sample>(y);
    s0 = s2;
    s1 = s3;
    s2 = x;
    s3 = y;
  }
  state[0] = s0;
  state[1] = s1;
  state[2] = s2;
  state[3] = s3;
}

// Samples a curve at start, start + step and so on. x and the curve stay in double; only the
// stored value is narrowed when Out is float.
template <class Out, class Curve>
void Evaluate(Out* dst, double const* start, double const* step, int count, Curve curve) {
  double x = *start;
  for (int n = 0; n < count; ++n) {
    dst[n] = static_cast<Out>(curve(x));
    x = x + *step;
  }
}

// Coefficients run from the highest power down to the constant, as in the two curves below: k = 1,
// 2, 3 at x = 2 gives 4 + 4 + 3 = 11.
double Quadratic(double const* k, double x) { return ((x * k[1]) + k[2]) + (x * x) * k[0]; }
double CubicCurve(double const* k, double x) {
  double const x2 = x * x, x3 = x2 * x;
  return (((x * k[2]) + k[3]) + x3 * k[0]) + x2 * k[1];
}
double FourthOrder(double const* k, double x) {
  double const x2 = x * x, x3 = x2 * x;
  return ((((x * k[3]) + k[4]) + x2 * k[2]) + (x3 * x) * k[0]) + x3 * k[1];
}
// First solves for the curve parameter t = sqrt(x·r[2] + r[1])·r[3] + r[0], then evaluates the
// quadratic k at t. With r = 0, 0, 1, 1 and x = 4, t is 2.
double Bezier(double const* k, double const* r, double x) {
  double u = x * r[2] + r[1];
  // Written as a negated test so that NaN becomes 0 along with negative values, keeping the square
  // root defined.
  if (!(u > 0.0)) u = 0.0;
  double const t = std::sqrt(u) * r[3] + r[0];
  return ((t * k[1]) + k[2]) + (t * t) * k[0];
}

}  // namespace

void _asm_AudioInterpolate(double const* position, double const* step, int count, float const* src, float* dst,
                           int maxIndex) {
  Cubic(position, step, count, src, dst, maxIndex, 1.0);
}

void _asm_AudioInterpolate16(double const* position, double const* step, int count, std::int16_t const* src, float* dst,
                             int maxIndex) {
  Cubic(position, step, count, src, dst, maxIndex, Constant16toFloat);
}

// Reads only src[i] and src[i + 1]. Samples 16384 and 0 at t = 0.25 give 0.75·16384 / 32768 =
// 0.375.
void _asm_AudioInterpolate16Linear(double const* position, double const* step, int count, std::int16_t const* src,
                                   float* dst, int maxIndex) {
  double p = *position;
  for (int n = 0; n < count; ++n) {
    int const i = IndexOf(p, maxIndex);
    double const t = p - i;
    double const y0 = src[i], y1 = src[i + 1];
    dst[n] = static_cast<float>(((Constant1 - t) * y0 + t * y1) * Constant16toFloat);
    p = p + *step;
  }
}

// Coefficients, state and arithmetic are all float here, so results round differently from the
// double variants.
void _asm_AudioFilterProcessSamples(float const* coefficients, float* state, float const* src, float* dst, int count) {
  Filter<float, float>(coefficients, state, src, dst, count, DenormalizationCoef);
}

// Float samples with double coefficients and state. The recursion and state order are those of
// Filter, so a change to one belongs in the other.
void _asm_AudioFilterProcessSamplesDouble(double const* coefficients, double* state, float const* src, float* dst,
                                          int count) {
  double s0 = state[0], s1 = state[1], s2 = state[2], s3 = state[3];
  double const* c = coefficients;
  for (int n = 0; n < count; ++n) {
    double const x = src[n];
    double y = ((s0 * c[1] + s2 * c[3]) + (s1 * c[2] + s3 * c[4])) + x * c[0];
    y = y + DenormalizationCoefDouble;
    dst[n] = static_cast<float>(y);
    s0 = s2;
    s1 = s3;
    s2 = x;
    // The feedback keeps the full double value, not the float just written to dst.
    s3 = y;
  }
  state[0] = s0;
  state[1] = s1;
  state[2] = s2;
  state[3] = s3;
}

void _asm_AudioFilterProcessSamplesDoubleDoubleData(double const* coefficients, double* state, double const* src,
                                                    double* dst, int count) {
  Filter<double, double>(coefficients, state, src, dst, count, DenormalizationCoefDouble);
}

void _asm_InterpolationQuadratic(double const* k, double* dst, double const* start, double const* step, int count) {
  Evaluate(dst, start, step, count, [k](double x) { return Quadratic(k, x); });
}
void _asm_InterpolationQuadraticFloat(double const* k, float* dst, double const* start, double const* step, int count) {
  Evaluate(dst, start, step, count, [k](double x) { return Quadratic(k, x); });
}
void _asm_InterpolationCubic(double const* k, double* dst, double const* start, double const* step, int count) {
  Evaluate(dst, start, step, count, [k](double x) { return CubicCurve(k, x); });
}
void _asm_InterpolationCubicFloat(double const* k, float* dst, double const* start, double const* step, int count) {
  Evaluate(dst, start, step, count, [k](double x) { return CubicCurve(k, x); });
}
void _asm_InterpolationFourthOrder(double const* k, double* dst, double const* start, double const* step, int count) {
  Evaluate(dst, start, step, count, [k](double x) { return FourthOrder(k, x); });
}
void _asm_InterpolationFourthOrderFloat(double const* k, float* dst, double const* start, double const* step,
                                        int count) {
  Evaluate(dst, start, step, count, [k](double x) { return FourthOrder(k, x); });
}
// k is the quadratic in t and solve supplies the four values that turn x into t.
void _asm_InterpolationBezierQuadratic(double const* k, double const* solve, double* dst, double const* start,
                                       double const* step, int count) {
  Evaluate(dst, start, step, count, [k, solve](double x) { return Bezier(k, solve, x); });
}
void _asm_InterpolationBezierQuadraticFloat(double const* k, double const* solve, float* dst, double const* start,
                                            double const* step, int count) {
  Evaluate(dst, start, step, count, [k, solve](double x) { return Bezier(k, solve, x); });
}
