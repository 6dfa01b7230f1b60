/*
 * Curve set-up code turns control points into polynomial coefficients once, so that reading a
 * value later costs a few multiplications. Single reads and plain block reads of a curve share one
 * evaluation helper, while the SSE block reads hand the same stored coefficients to assembly
 * routines. A curve must therefore be set up before it is read. The two resamplers keep no state:
 * one rewrites a table in place and depends on its loop direction, the other reads a source
 * cyclically into a second table.
 */
#include "audio/MInterpolation.h"

#include <cmath>

#include "audio/MAudioSse.h"
#include "core/MAssert.h"

namespace MInterpolation {

namespace {

// The curve is a template parameter so one loop serves every polynomial and both output types.
// Rounding in x builds up along a block: ten additions of 0.1 from 0 reach 0.9999999999999999, so
// a late value can differ slightly from Get(start + i * step).
template <class Out, class Curve>
void Evaluate(Out* out, double start, double step, int count, Curve curve) {
  double x = start;
  for (int i = 0; i < count; ++i) {
    out[i] = static_cast<Out>(curve(x));
    x += step;
  }
}

double CubicAt(double const* a, double x) {
  double const x2 = x * x;
  return ((a[2] * x) + (a[1] * x2 + a[0] * x * x2)) + a[3];
}

double BezierAt(BezierQuadratic const& b, double x) {
  double const* a = b.coefficients;
  if (b.linear) return a[0] * (x * x) + a[1] * x + a[2];
  // Solves x(t) = x for t. With x positions 0, 1, 4 the solving values are -0.5, 1, 2 and 0.5; x =
  // 4 gives u = 9 and t = 3 * 0.5 - 0.5 = 1, the curve's end. Adding the root picks the branch on
  // which x grows with t.
  double u = x * b.solve[2] + b.solve[1];
  // Written as a negated comparison so that a NaN also becomes 0.
  if (!(u > 0.0)) u = 0.0;
  double const t = std::sqrt(u) * b.solve[3] + b.solve[0];
  return a[0] * (t * t) + a[1] * t + a[2];
}

double FourthOrderAt(double const* a, double x) {
  double const x2 = x * x, x3 = x2 * x, x4 = x3 * x;
  return a[0] * x4 + a[1] * x3 + a[2] * x2 + a[3] * x + a[4];
}

}  // namespace

// ---- Cubic --------------------------------------------------------------------------------------

void Cubic::InitializeByDerivatives(MVector2DT<double> const& p0, double const& d0, MVector2DT<double> const& p1,
                                    double const& d1) {
  double const x0 = p0.x, y0 = p0.y;
  double const dx = p1.x - x0;
  double const dy = p1.y - y0;
  // Solved in h = x - x0 as y0 + d0*h + c2*h^2 + c3*h^3, then expanded into powers of x. Points
  // (1, 0) and (3, 4) with zero slopes give c2 = 3 and c3 = -1, stored as -1, 6, -9, 4; at x = 3
  // that is -27 + 54 - 27 + 4 = 4.
  double const c2 = (3.0 * dy - (2.0 * d0 + d1) * dx) / (dx * dx);
  double const c3 = (dy - c2 * dx * dx - d0 * dx) / (dx * dx * dx);
  coefficients[0] = c3;
  coefficients[1] = c2 - 3.0 * c3 * x0;
  coefficients[2] = 3.0 * c3 * x0 * x0 + d0 - 2.0 * c2 * x0;
  coefficients[3] = c2 * x0 * x0 + y0 - d0 * x0 - c3 * x0 * x0 * x0;
}

double Cubic::Get(double x) const { return CubicAt(coefficients, x); }

void Cubic::Get(double* out, double start, double step, int count) const {
  Evaluate(out, start, step, count, [this](double x) { return CubicAt(coefficients, x); });
}

void Cubic::Get(float* out, double start, double step, int count) const {
  Evaluate(out, start, step, count, [this](double x) { return CubicAt(coefficients, x); });
}

// ---- BezierQuadratic ----------------------------------------------------------------------------

void BezierQuadratic::Initialize(MVector2DT<double> const& p0, MVector2DT<double> const& p1,
                                 MVector2DT<double> const& p2) {
  double const a2 = p0.y - 2.0 * p1.y + p2.y;
  double const a1 = 2.0 * (p1.y - p0.y);
  double const a0 = p0.y;
  double const f = p0.x - 2.0 * p1.x + p2.x;
  // f is the t^2 factor of x(t) and a divisor below, so a value near 0 needs the other form. The
  // limit is absolute, not relative to the size of the x range.
  if (std::fabs(f) < 1e-10) {
    // x runs linearly with t, so y is a quadratic in x.
    linear = 1;
    // Substitutes t = (x - x0) * e, which requires p2.x to differ from p0.x. The solving values
    // keep their earlier contents, and evaluation does not read them while the flag is set.
    double const e = 1.0 / (p2.x - p0.x);
    double const x0 = p0.x;
    coefficients[0] = a2 * e * e;
    coefficients[1] = a1 * e - 2.0 * a2 * e * e * x0;
    coefficients[2] = a2 * e * e * x0 * x0 - a1 * e * x0 + p0.y;
  } else {
    linear = 0;
    coefficients[0] = a2;
    coefficients[1] = a1;
    coefficients[2] = a0;
    solve[0] = (p0.x - p1.x) / f;
    solve[1] = p1.x * p1.x - p0.x * p2.x;
    solve[2] = f;
    solve[3] = 1.0 / f;
  }
}

double BezierQuadratic::Get(double x) const { return BezierAt(*this, x); }

void BezierQuadratic::Get(double* out, double start, double step, int count) const {
  Evaluate(out, start, step, count, [this](double x) { return BezierAt(*this, x); });
}

void BezierQuadratic::Get(float* out, double start, double step, int count) const {
  Evaluate(out, start, step, count, [this](double x) { return BezierAt(*this, x); });
}

void BezierQuadratic::GetSSE(double* out, double start, double step, int count) const {
  if (count <= 0) return;
  // The flag decides what the coefficients mean, so each routine must get the matching form; only
  // the general one needs the solving values.
  if (linear)
    _asm_InterpolationQuadratic(coefficients, out, &start, &step, count);
  else
    _asm_InterpolationBezierQuadratic(coefficients, solve, out, &start, &step, count);
}

void BezierQuadratic::GetSSE(float* out, double start, double step, int count) const {
  if (count <= 0) return;
  if (linear)
    _asm_InterpolationQuadraticFloat(coefficients, out, &start, &step, count);
  else
    _asm_InterpolationBezierQuadraticFloat(coefficients, solve, out, &start, &step, count);
}

// ---- FourthOrder --------------------------------------------------------------------------------

void FourthOrder::MoveToRect(MVector2DT<double> const& p0, MVector2DT<double> const& p1) {
  double* c = coefficients;
  double const x0 = p0.x;
  // Scales each term for u = (x - x0) * k, then expands around x0. The shape u^2 moved to (2,
  // 1)-(4, 5) becomes x^2 - 4x + 5, which is 1 at x = 2 and 5 at x = 4. The input is overwritten,
  // so a second call would transform the moved curve again.
  double const k = 1.0 / (p1.x - x0);
  double const dy = p1.y - p0.y;
  double const k2 = k * k;
  double const s4 = c[0] * dy * (k2 * k2);
  double const s3 = c[1] * dy * (k2 * k);
  double const s2 = c[2] * dy * k2;
  double const s1 = c[3] * dy * k;
  double const c0 = c[4];
  double const x02 = x0 * x0, x03 = x02 * x0, x04 = x03 * x0;
  c[0] = s4;
  c[1] = s3 - 4.0 * s4 * x0;
  c[2] = s2 - 3.0 * s3 * x0 + 6.0 * s4 * x02;
  c[3] = s1 - 2.0 * s2 * x0 + 3.0 * s3 * x02 - 4.0 * s4 * x03;
  c[4] = p0.y + c0 * dy - s1 * x0 + s2 * x02 - s3 * x03 + s4 * x04;
}

double FourthOrder::Get(double x) const { return FourthOrderAt(coefficients, x); }

void FourthOrder::Get(double* out, double start, double step, int count) const {
  Evaluate(out, start, step, count, [this](double x) { return FourthOrderAt(coefficients, x); });
}

void FourthOrder::Get(float* out, double start, double step, int count) const {
  Evaluate(out, start, step, count, [this](double x) { return FourthOrderAt(coefficients, x); });
}

// ---- Resampling ---------------------------------------------------------------------------------

template <class T>
void ResizeBuffer(T* buf, int from, int to) {
  if (to < 2 || from == to || from <= 0) return;
  // Maps the last target index onto the last source index: 5 values to 3 gives q = 2, reading
  // positions 0, 2 and 4. Index 0 stays as it is.
  double const q = static_cast<double>(from - 1) / (to - 1);
  auto at = [buf, q](int i) {
    double const p = i * q;
    int const k = static_cast<int>(p);
    double const a = p - k;
    return static_cast<T>((1.0 - a) * buf[k] + a * buf[k + 1]);
  };
  if (from > to) {
    // Ascending: position i*q >= i, so every value read lies at or after the one written.
    for (int i = 1; i <= to - 2; ++i) buf[i] = at(i);
    // Must follow the loop, which may still need the old value here: going from 4 to 3, index 1
    // reads position 1.5, hence buf[1] and buf[2].
    buf[to - 1] = buf[from - 1];
    return;
  }
  // With one source value, blending would read buf[1], which holds no source data.
  if (from == 1) {
    for (int i = 1; i < to; ++i) buf[i] = buf[0];
    return;
  }
  // Descending: position i*q < i and below from - 1, so only untouched source values are read.
  buf[to - 1] = buf[from - 1];
  for (int i = to - 2; i >= 1; --i) buf[i] = at(i);
}

template <class T>
void ResizeBufferPeriodic(T* src, int srcCount, T* dst, int dstCount, double step, char cubic) {
  // dst must not overlap src, because wrapped reads can return to any source entry after earlier
  // results were written.
  if (dstCount <= 0) return;
  M_ASSERT(srcCount >= 1, "periodic resampling of an empty source");
  M_ASSERT(std::isfinite(step), "periodic resampling step not finite");
  double const n = srcCount;
  // Indices wrap into 0..n-1 for any position, negative ones included.
  auto wrap = [n](double k) {
    // fmod keeps the sign of k, so -1 with n = 8 gives -1 and then 7. Working in double also lets
    // k exceed the int range.
    double r = std::fmod(k, n);
    if (r < 0) r += n;
    return static_cast<int>(r);
  };
  for (int i = 0; i < dstCount; ++i) {
    // Multiplied afresh for each i, so rounding does not accumulate along the output.
    double const p = i * step;
    double const k = std::trunc(p);
    double const a = p - k;
    // Inside the period the four neighbours need no wrapping (the same values, without fmod).
    bool const inside = k >= 1.0 && k + 2.0 < n;
    // The conversion to int happens only inside the period, where k is sure to fit.
    int const j = inside ? static_cast<int>(k) : 0;
    double const y1 = inside ? src[j] : src[wrap(k)];
    double const y2 = inside ? src[j + 1] : src[wrap(k + 1.0)];
    if (!cubic) {
      dst[i] = static_cast<T>((1.0 - a) * y1 + a * y2);
      continue;
    }
    double const y0 = inside ? src[j - 1] : src[wrap(n - 1.0 + k)];
    double const y3 = inside ? src[j + 2] : src[wrap(k + 2.0)];
    // The cubic passes through y1 at a = 0 and y2 at a = 1, with slope (y2 - y0) / 2 at y1.
    // Neighbours 0, 1, 4, 9 give c3 = 0, c2 = 1, c1 = 2, so a = 0.5 yields 2.25.
    double const c3 = (3.0 * (y1 - y2) - y0 + y3) * 0.5;
    double const c2 = 2.0 * y2 + y0 - (5.0 * y1 + y3) * 0.5;
    double const c1 = (y2 - y0) * 0.5;
    dst[i] = static_cast<T>(((c3 * a + c2) * a + c1) * a + y1);
  }
}

// The template bodies are visible only here, so another element type needs its own instantiation.
template void ResizeBuffer<float>(float*, int, int);
template void ResizeBufferPeriodic<float>(float*, int, float*, int, double, char);

}  // namespace MInterpolation
