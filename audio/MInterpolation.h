#pragma once

#include "core/MVector2DT.h"

// Small numeric tools that turn a few control values into many samples: three polynomial curves
// evaluated over evenly spaced positions, and two resamplers of float tables (the Gaussian
// smoother is in audio/MSmoothGauss.h). All arithmetic is in double; float outputs are rounded
// when stored. Plain values without locks; the owner serialises their use.
//
// Every block Get(out, start, step, count) writes count values (none when count <= 0) at
// x = start, start + step, ..., the position accumulated by repeated addition. The plain Get
// forms keep their own grouping of terms; only BezierQuadratic has a GetSSE form (the audio SSE
// routines, chosen by the caller), which may differ from Get in the last bits.
namespace MInterpolation {

// A cubic in the absolute x: coefficients of x^3, x^2, x and 1.
struct Cubic {
  double coefficients[4] = {};

  // The cubic through p0 with slope d0 and p1 with slope d1; p0.x != p1.x is the caller's duty.
  void InitializeByDerivatives(MVector2DT<double> const& p0, double const& d0, MVector2DT<double> const& p1,
                               double const& d1);
  // One value; the block forms give the same bits at the same x.
  double Get(double x) const;
  void Get(double* out, double start, double step, int count) const;
  void Get(float* out, double start, double step, int count) const;
};

// A quadratic Bezier curve from p0 to p2 with control point p1, evaluated as a function of x.
// When p1.x lies midway the curve is a quadratic in x (linear case); otherwise x is turned back
// into the curve parameter t through the solving values. Layout read by the SSE routines: the
// three coefficients, the flag, then the four solving values.
struct BezierQuadratic {
  double coefficients[3] = {};  // A2, A1, A0: of t (general case) or of x (linear case)
  int linear = 0;
  // (x0 - x1)/f, x1^2 - x0*x2, f, 1/f with f = x0 - 2*x1 + x2; general case only.
  double solve[4] = {};

  void Initialize(MVector2DT<double> const& p0, MVector2DT<double> const& p1, MVector2DT<double> const& p2);
  // Outside the curve's x range the square root's radicand is taken as 0, never NaN.
  double Get(double x) const;
  void Get(double* out, double start, double step, int count) const;
  void Get(float* out, double start, double step, int count) const;
  void GetSSE(double* out, double start, double step, int count) const;
  void GetSSE(float* out, double start, double step, int count) const;
};

// A fourth-order polynomial: coefficients of x^4, x^3, x^2, x and 1. The owner writes a shape on
// the unit square into them and calls MoveToRect once.
struct FourthOrder {
  double coefficients[5] = {};

  // Rewrites the shape n(u) as y0 + (y1 - y0) * n((x - x0) / (x1 - x0)); p0.x != p1.x is the
  // caller's duty.
  void MoveToRect(MVector2DT<double> const& p0, MVector2DT<double> const& p1);
  double Get(double x) const;
  void Get(double* out, double start, double step, int count) const;
  void Get(float* out, double start, double step, int count) const;
};

// Resamples the first `from` values of buf in place to `to` values, linearly, keeping both ends.
// Nothing happens when to < 2, from = to or from <= 0; from = 1 repeats the value. buf holds at
// least max(from, to) values.
template <class T>
void ResizeBuffer(T* buf, int from, int to);

// Reads src as one period of srcCount values and writes dstCount values taken every step source
// positions (position i * step), linear or Catmull-Rom cubic. step must be finite.
template <class T>
void ResizeBufferPeriodic(T* src, int srcCount, T* dst, int dstCount, double step, char cubic);

}  // namespace MInterpolation
