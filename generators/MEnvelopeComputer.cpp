#include "generators/MEnvelopeComputer.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "audio/MAudioSse.h"
#include "audio/MInterpolation.h"
#include "core/MError.h"
#include "core/MVector2DT.h"
#include "generators/MEnvelope.h"
#include "kernels/MSystemInformation.h"
#include "kernels/mksCopy.h"

namespace {

using EnvelopePoint = MVector2DT<double>;
using EnvelopeItem = MEnvelopeComputer::Item;

constexpr double kEnvelopePi = 3.14159265358979323846;

// floor(v), plus 1 when the fraction is at least one half. Kept in double: the counts derived
// from it never pass through an integer conversion.
double RoundEnvelopeHalfUp(double v) {
  double const f = std::floor(v);
  return v - f >= 0.5 ? f + 1.0 : f;
}

// std::trunc without the library call: below 2^52 through a 64-bit integer (never reached by a
// NaN or an infinity), above it the value is whole already. Zero may lose its sign, which no
// caller tells apart.
double EnvelopeTrunc(double v) {
  if (std::fabs(v) < 4503599627370496.0) return static_cast<double>(static_cast<long long>(v));
  return v;
}

// fmod(v, 1) and fmod(v, 2), exactly: the remainders are representable, so the subtractions
// round nothing.
double EnvelopeFraction(double v) { return v - EnvelopeTrunc(v); }
double EnvelopeRemainder2(double v) { return v - 2 * EnvelopeTrunc(v * 0.5); }

// The repeat count of the periodic shapes: round(c^2 * 64).
double EnvelopeRepeats(double c) { return RoundEnvelopeHalfUp(c * c * 64.0); }

// Block form of the stepped shapes: one run of equal values per step of the shape. The run
// length is taken as at least 1, so the fill ends whatever rounding does to the positions.
template <class Out, class Level>
void EnvelopeRunLengthFill(Out* out, double start, double step, int count, double ax, double w, double rate,
                           Level const& level) {
  double a = start;
  // Steps narrower than a position step (with room for rounding) make every run one value long:
  // the same values without a division per value.
  double const reach = std::fabs(start) + std::fabs(ax) + count * std::fabs(step);
  if (w + 1e-12 * reach < step) {
    for (int i = 0; i < count; ++i) {
      out[i] = static_cast<Out>(level(EnvelopeTrunc((a - ax) * rate)));
      a += step;
    }
    return;
  }
  while (count > 0) {
    double const k = EnvelopeTrunc((a - ax) * rate);
    Out const v = static_cast<Out>(level(k));
    double r = EnvelopeTrunc(((k + 1) * w + ax - a) / step) + 1;
    if (!(r >= 1)) r = 1;
    int const n = r < count ? static_cast<int>(r) : count;
    std::fill(out, out + n, v);
    out += n;
    count -= n;
    a += n * step;
  }
}

// The fourth-order shape n(u) of a curvature on the unit square, moved to the rectangle p0..p1:
// c*u^4 + (1 - c)*u for c > 0, its mirror through the centre for c <= 0.
MInterpolation::FourthOrder EnvelopeFourthOrder(double c, EnvelopePoint const& p0, EnvelopePoint const& p1) {
  MInterpolation::FourthOrder f;
  double* k = f.coefficients;
  if (c > 0) {
    k[0] = c;
    k[3] = 1 - c;
  } else {
    k[0] = c;
    k[1] = -4 * c;
    k[2] = 6 * c;
    k[3] = 1 - 3 * c;
  }
  f.MoveToRect(p0, p1);
  return f;
}

// ---- The evaluators -----------------------------------------------------------------------------

// Items whose block forms evaluate each position through Derived's non-virtual Value (so it
// inlines); positions accumulate by repeated addition.
template <class Derived>
class PerPositionEnvelopeItem : public EnvelopeItem {
public:
  using EnvelopeItem::EnvelopeItem;
  EnvelopeItem* Duplicate() const override { return new Derived(Self()); }
  double Get(double x) const override { return Self().Value(x); }
  void Get(double* out, double start, double step, int count) const override { Fill(out, start, step, count); }
  void Get(float* out, double start, double step, int count) const override { Fill(out, start, step, count); }

private:
  Derived const& Self() const { return static_cast<Derived const&>(*this); }
  template <class Out>
  void Fill(Out* out, double start, double step, int count) const {
    double x = start;
    for (int i = 0; i < count; ++i) {
      out[i] = static_cast<Out>(Self().Value(x));
      x += step;
    }
  }
};

// Stairs and pulses: level k of Derived holds from A.x + k*w on; block forms fill runs.
template <class Derived>
class SteppedEnvelopeItem : public EnvelopeItem {
public:
  SteppedEnvelopeItem(double endX, double ax, double w) : EnvelopeItem(endX), ax(ax), w(w), rate(1 / w) {}
  EnvelopeItem* Duplicate() const override { return new Derived(Self()); }
  double Get(double x) const override { return Self().Level(EnvelopeTrunc((x - ax) * rate)); }
  void Get(double* out, double start, double step, int count) const override { Fill(out, start, step, count); }
  void Get(float* out, double start, double step, int count) const override { Fill(out, start, step, count); }
  double GetDerivativeLeft(double) const override { return 0; }
  double GetDerivativeRight(double) const override { return 0; }

  double ax, w, rate;

private:
  Derived const& Self() const { return static_cast<Derived const&>(*this); }
  template <class Out>
  void Fill(Out* out, double start, double step, int count) const {
    EnvelopeRunLengthFill(out, start, step, count, ax, w, rate, [this](double k) { return Self().Level(k); });
  }
};

// Items on a curve of MInterpolation: its single and block forms.
template <class Derived, class Curve>
class CurveEnvelopeItem : public EnvelopeItem {
public:
  using EnvelopeItem::EnvelopeItem;
  EnvelopeItem* Duplicate() const override { return new Derived(static_cast<Derived const&>(*this)); }
  double Get(double x) const override { return curve.Get(x); }
  void Get(double* out, double start, double step, int count) const override { curve.Get(out, start, step, count); }
  void Get(float* out, double start, double step, int count) const override { curve.Get(out, start, step, count); }

  Curve curve;
};

class ItemConstant : public EnvelopeItem {
public:
  ItemConstant(double value, double endX) : EnvelopeItem(endX), value(value) {}
  EnvelopeItem* Duplicate() const override { return new ItemConstant(*this); }
  double Get(double) const override { return value; }
  void Get(double* out, double, double, int count) const override {
    if (count > 0) mksSet_64f(value, out, count);
  }
  void Get(float* out, double, double, int count) const override {
    if (count > 0) mksSet_32f(static_cast<float>(value), out, count);
  }
  double GetDerivativeLeft(double) const override { return 0; }
  double GetDerivativeRight(double) const override { return 0; }

  double value;
};

class ItemLinear : public EnvelopeItem {
public:
  ItemLinear(EnvelopePoint const& a, EnvelopePoint const& b) : EnvelopeItem(b.x) {
    k = (b.y - a.y) / (b.x - a.x);
    offset = a.y - k * a.x;
  }
  EnvelopeItem* Duplicate() const override { return new ItemLinear(*this); }
  double Get(double x) const override { return k * x + offset; }
  void Get(double* out, double start, double step, int count) const override { Fill(out, start, step, count); }
  void Get(float* out, double start, double step, int count) const override { Fill(out, start, step, count); }
  double GetDerivativeLeft(double) const override { return k; }
  double GetDerivativeRight(double) const override { return k; }

  double k, offset;

private:
  // Each value adds k*step to the one before.
  template <class Out>
  void Fill(Out* out, double start, double step, int count) const {
    double v = k * start + offset;
    double const dv = k * step;
    for (int i = 0; i < count; ++i) {
      out[i] = static_cast<Out>(v);
      v += dv;
    }
  }
};

// Slope (1 - c)*dy/dx at A, through B.
class ItemQuadratic : public PerPositionEnvelopeItem<ItemQuadratic> {
public:
  ItemQuadratic(EnvelopePoint const& a, EnvelopePoint const& b, double c) : PerPositionEnvelopeItem(b.x) {
    double const dx = b.x - a.x, dy = b.y - a.y;
    double const s = (1 - c) * dy / dx;
    double const q = (dy - s * dx) / (dx * dx);
    coefficients[0] = q;
    coefficients[1] = s - 2 * q * a.x;
    coefficients[2] = a.y - s * a.x + q * a.x * a.x;
  }
  double Value(double x) const { return coefficients[0] * (x * x) + coefficients[1] * x + coefficients[2]; }
  double GetDerivativeLeft(double x) const override { return 2 * coefficients[0] * x + coefficients[1]; }
  double GetDerivativeRight(double x) const override { return 2 * coefficients[0] * x + coefficients[1]; }

  double coefficients[3];  // of x^2, x, 1
};

class ItemQuadraticSSE : public ItemQuadratic {
public:
  using ItemQuadratic::ItemQuadratic;
  using ItemQuadratic::Get;
  EnvelopeItem* Duplicate() const override { return new ItemQuadraticSSE(*this); }
  void Get(double* out, double start, double step, int count) const override {
    if (count > 0) _asm_InterpolationQuadratic(coefficients, out, &start, &step, count);
  }
  void Get(float* out, double start, double step, int count) const override {
    if (count > 0) _asm_InterpolationQuadraticFloat(coefficients, out, &start, &step, count);
  }
};

class ItemFourthOrder : public CurveEnvelopeItem<ItemFourthOrder, MInterpolation::FourthOrder> {
public:
  ItemFourthOrder(EnvelopePoint const& a, EnvelopePoint const& b, double c) : CurveEnvelopeItem(b.x) {
    curve = EnvelopeFourthOrder(c, a, b);
  }
  double GetDerivativeLeft(double x) const override { return Slope(x); }
  double GetDerivativeRight(double x) const override { return Slope(x); }

private:
  double Slope(double x) const {
    double const* a = curve.coefficients;
    return 4 * a[0] * x * x * x + 3 * a[1] * x * x + 2 * a[2] * x + a[3];
  }
};

class ItemFourthOrderSSE : public ItemFourthOrder {
public:
  using ItemFourthOrder::ItemFourthOrder;
  using ItemFourthOrder::Get;
  EnvelopeItem* Duplicate() const override { return new ItemFourthOrderSSE(*this); }
  void Get(double* out, double start, double step, int count) const override {
    if (count > 0) _asm_InterpolationFourthOrder(curve.coefficients, out, &start, &step, count);
  }
  void Get(float* out, double start, double step, int count) const override {
    if (count > 0) _asm_InterpolationFourthOrderFloat(curve.coefficients, out, &start, &step, count);
  }
};

// A.y + dy*(1 - (1 - u^e)^(1/e)) with e = exp(3c).
class ItemExponencial : public PerPositionEnvelopeItem<ItemExponencial> {
public:
  ItemExponencial(EnvelopePoint const& a, EnvelopePoint const& b, double c)
      : PerPositionEnvelopeItem(b.x), minusX(-a.x), inverseWidth(1 / (b.x - a.x)), y0(a.y), dy(b.y - a.y),
        e(std::exp(3 * c)), inverseE(1 / e) {}
  double Value(double x) const {
    double const u = (x + minusX) * inverseWidth;
    double w = 1 - std::pow(u, e);
    if (!(w > 0)) w = 0;
    return y0 + dy * (1 - std::pow(w, inverseE));
  }

  double minusX, inverseWidth, y0, dy, e, inverseE;
};

class ItemBezier : public CurveEnvelopeItem<ItemBezier, MInterpolation::BezierQuadratic> {
public:
  ItemBezier(EnvelopePoint const& a, EnvelopePoint const& control, EnvelopePoint const& b) : CurveEnvelopeItem(b.x) {
    curve.Initialize(a, control, b);
  }
};

class ItemBezierSSE : public ItemBezier {
public:
  using ItemBezier::ItemBezier;
  using ItemBezier::Get;
  EnvelopeItem* Duplicate() const override { return new ItemBezierSSE(*this); }
  void Get(double* out, double start, double step, int count) const override {
    curve.GetSSE(out, start, step, count);
  }
  void Get(float* out, double start, double step, int count) const override {
    curve.GetSSE(out, start, step, count);
  }
};

// An S-curve: the fourth-order shape with c up to the middle, with -c after it.
class ItemDouble : public EnvelopeItem {
public:
  ItemDouble(EnvelopePoint const& a, EnvelopePoint const& b, double c) : EnvelopeItem(b.x) {
    EnvelopePoint const middle((a.x + b.x) / 2, (a.y + b.y) / 2);
    first = EnvelopeFourthOrder(c, a, middle);
    second = EnvelopeFourthOrder(-c, middle, b);
    splitX = middle.x;
  }
  EnvelopeItem* Duplicate() const override { return new ItemDouble(*this); }
  double Get(double x) const override { return x < splitX ? first.Get(x) : second.Get(x); }
  void Get(double* out, double start, double step, int count) const override { Fill(out, start, step, count); }
  void Get(float* out, double start, double step, int count) const override { Fill(out, start, step, count); }

  MInterpolation::FourthOrder first, second;
  double splitX;

private:
  template <class Out>
  void Fill(Out* out, double start, double step, int count) const {
    int d = 0;
    if (start < splitX) {
      // Compared in double before the conversion: a tiny step would overflow an int.
      double const before = EnvelopeTrunc((splitX - start) / step) + 1;
      d = before < count ? static_cast<int>(before) : count;
      first.Get(out, start, step, d);
    }
    second.Get(out + d, start + d * step, step, count - d);
  }
};

class ItemCubic : public CurveEnvelopeItem<ItemCubic, MInterpolation::Cubic> {
public:
  ItemCubic(EnvelopePoint const& a, double slopeA, EnvelopePoint const& b, double slopeB) : CurveEnvelopeItem(b.x) {
    curve.InitializeByDerivatives(a, slopeA, b, slopeB);
  }
  double GetDerivativeLeft(double x) const override { return Slope(x); }
  double GetDerivativeRight(double x) const override { return Slope(x); }

private:
  double Slope(double x) const {
    double const* a = curve.coefficients;
    return 3 * a[0] * x * x + 2 * a[1] * x + a[2];
  }
};

// Not an ItemCubic: its slopes are the numeric ones.
class ItemCubicSSE : public CurveEnvelopeItem<ItemCubicSSE, MInterpolation::Cubic> {
public:
  ItemCubicSSE(EnvelopePoint const& a, double slopeA, EnvelopePoint const& b, double slopeB) : CurveEnvelopeItem(b.x) {
    curve.InitializeByDerivatives(a, slopeA, b, slopeB);
  }
  using CurveEnvelopeItem::Get;
  void Get(double* out, double start, double step, int count) const override {
    if (count > 0) _asm_InterpolationCubic(curve.coefficients, out, &start, &step, count);
  }
  void Get(float* out, double start, double step, int count) const override {
    if (count > 0) _asm_InterpolationCubicFloat(curve.coefficients, out, &start, &step, count);
  }
};

// m = max(1, n) levels A.y, A.y + h, ... of equal width.
class ItemStairs : public SteppedEnvelopeItem<ItemStairs> {
public:
  ItemStairs(EnvelopePoint const& a, EnvelopePoint const& b, double c)
      : SteppedEnvelopeItem(b.x, a.x, (b.x - a.x) / StairsOf(c)), ay(a.y), h((b.y - a.y) / StairsOf(c)) {}
  double Level(double k) const { return ay + k * h; }

  double ay, h;

private:
  static double StairsOf(double c) { return std::max(1.0, EnvelopeRepeats(c)); }
};

// n pulses: the first level on even steps, the second on odd ones.
class ItemPulses : public SteppedEnvelopeItem<ItemPulses> {
public:
  ItemPulses(EnvelopePoint const& a, EnvelopePoint const& b, double c)
      : SteppedEnvelopeItem(b.x, a.x, (b.x - a.x) / (EnvelopeRepeats(c) <= 0 ? 2 : 2 * EnvelopeRepeats(c))),
        firstLevel(c > 1e-20 ? b.y : a.y), secondLevel(c > 1e-20 ? a.y : b.y) {}
  double Level(double k) const { return EnvelopeRemainder2(k) == 0 ? firstLevel : secondLevel; }

  double firstLevel, secondLevel;
};

// The periodic shapes run from lo at A.x, the phase (x - A.x)*rate; a negative curvature swaps
// the levels. rate is repeating/dx, or single/dx when n is 0.
template <class Derived>
class WaveEnvelopeItem : public PerPositionEnvelopeItem<Derived> {
public:
  WaveEnvelopeItem(EnvelopePoint const& a, EnvelopePoint const& b, double c, double repeating, double single)
      : PerPositionEnvelopeItem<Derived>(b.x), ax(a.x), lo(c >= -1e-20 ? a.y : b.y), range((c >= -1e-20 ? b.y : a.y) - lo),
        rate((EnvelopeRepeats(c) <= 0 ? single : repeating) / (b.x - a.x)) {}

  double ax, lo, range, rate;
};

// n teeth rising from lo.
class ItemSaw : public WaveEnvelopeItem<ItemSaw> {
public:
  ItemSaw(EnvelopePoint const& a, EnvelopePoint const& b, double c)
      : WaveEnvelopeItem(a, b, c, EnvelopeRepeats(c), 1) {}
  double Value(double x) const { return lo + range * EnvelopeFraction((x - ax) * rate); }
};

// 2n - 1 rises and falls from lo to hi.
class ItemTriangles : public WaveEnvelopeItem<ItemTriangles> {
public:
  ItemTriangles(EnvelopePoint const& a, EnvelopePoint const& b, double c)
      : WaveEnvelopeItem(a, b, c, 2 * EnvelopeRepeats(c) - 1, 1) {}
  double Value(double x) const { return lo + range * (1 - std::fabs(EnvelopeRemainder2((x - ax) * rate) - 1)); }
};

// n - 1/2 periods from lo at A.x to hi at B.x; rate is the angular frequency.
class ItemSines : public WaveEnvelopeItem<ItemSines> {
public:
  ItemSines(EnvelopePoint const& a, EnvelopePoint const& b, double c)
      : WaveEnvelopeItem(a, b, c, 2 * kEnvelopePi * EnvelopeRepeats(c) - kEnvelopePi, kEnvelopePi) {}
  double Value(double x) const { return lo + range / 2 + range / 2 * std::sin((x - ax) * rate - kEnvelopePi / 2); }
};

EnvelopeItem* NewEnvelopeCubic(bool sse, EnvelopePoint const& a, double slopeA, EnvelopePoint const& b,
                               double slopeB) {
  if (sse) return new ItemCubicSSE(a, slopeA, b, slopeB);
  return new ItemCubic(a, slopeA, b, slopeB);
}

EnvelopeItem* NewEnvelopeBezier(bool sse, EnvelopePoint const& a, EnvelopePoint const& control,
                                EnvelopePoint const& b) {
  if (sse) return new ItemBezierSSE(a, control, b);
  return new ItemBezier(a, control, b);
}

// The evaluator of the segment from a (whose type and curvature it takes) to b; null for the
// smooth types, whose cubics need the neighbouring segments first.
EnvelopeItem* NewEnvelopeSegment(bool sse, MEnvelopeItem const& pa, MEnvelopeItem const& pb) {
  EnvelopePoint const a(pa.x, pa.y), b(pb.x, pb.y);
  double const c = pa.c;
  if (std::fabs(b.x - a.x) <= 1e-8) return new ItemConstant(a.y, b.x);
  switch (pa.Type) {
    case MEnvelopeItemType::Stairs:
      if (EnvelopeRepeats(c) > 1) return new ItemStairs(a, b, c);
      return new ItemConstant(a.y, b.x);
    case MEnvelopeItemType::Pulses:
      return new ItemPulses(a, b, c);
    case MEnvelopeItemType::Saw:
      return new ItemSaw(a, b, c);
    case MEnvelopeItemType::Triangles:
      return new ItemTriangles(a, b, c);
    case MEnvelopeItemType::Sines:
      return new ItemSines(a, b, c);
    case MEnvelopeItemType::Smooth1:
    case MEnvelopeItemType::Smooth2:
      return nullptr;
    default:
      break;
  }
  if (std::fabs(a.y - b.y) < 1e-20) return new ItemConstant(a.y, b.x);
  if (pa.Type == MEnvelopeItemType::Free1) {
    if (std::fabs(pa.cx) < 1e-20 && std::fabs(c) < 1e-20) return new ItemLinear(a, b);
    EnvelopePoint const control(a.x + (b.x - a.x) * (1 + pa.cx) / 2, a.y + (b.y - a.y) * (1 + c) / 2);
    return NewEnvelopeBezier(sse, a, control, b);
  }
  if (std::fabs(c) < 1e-20) return new ItemLinear(a, b);
  switch (pa.Type) {
    case MEnvelopeItemType::Mode1:
      if (sse) return new ItemQuadraticSSE(a, b, c);
      return new ItemQuadratic(a, b, c);
    case MEnvelopeItemType::Mode2:
      if (sse) return new ItemFourthOrderSSE(a, b, c);
      return new ItemFourthOrder(a, b, c);
    case MEnvelopeItemType::Mode3:
      return new ItemExponencial(a, b, c);
    case MEnvelopeItemType::Double1:
      return new ItemDouble(a, b, c);
    default:
      MThrow(0, "Invalid control point type.");
  }
}

// A segment whose cubic is built once all other segments exist.
struct MEnvelopeComputerItemToInitialize {
  int index;  // its place in the items
  MEnvelopeItemType::Enum type;
  EnvelopePoint before, a, b, after;  // before is a for the first point, after is b for the last
};

// "Smooth 2": the mean of the chords on both sides of a point that lies above the lower of its
// neighbours, else 0.
double EnvelopeSmoothSlope(EnvelopePoint const& p, EnvelopePoint const& a, EnvelopePoint const& n) {
  if (std::fabs(p.x - a.x) < 1e-6 || std::fabs(a.x - n.x) < 1e-6) return 0;
  if (!(a.y - 1e-20 > std::min(p.y, n.y))) return 0;
  return ((n.y - a.y) / (n.x - a.x) + (a.y - p.y) / (a.x - p.x)) / 2;
}

// Puts corners[j], where there is one, after items[j].
void MergeEnvelopeCorners(MList<EnvelopeItem, MItemType::OwnedPointer>& items,
                          MList<EnvelopeItem, MItemType::OwnedPointer>& corners) {
  int added = 0;
  for (int j = 0; j < corners.GetCount(); ++j) added += corners[j] ? 1 : 0;
  if (added == 0) return;
  // Each item belongs to exactly one list at any time, so a failure on the way frees everything.
  MList<EnvelopeItem, MItemType::OwnedPointer> merged;
  for (int i = 0; i < items.GetCount(); ++i) {
    merged.Add(items[i]);
    items[i] = nullptr;
    if (i < corners.GetCount() && corners[i]) {
      merged.Add(corners[i]);
      corners[i] = nullptr;
    }
  }
  items.Clear(false, true);
  merged.MoveToList(items);
}

}  // namespace

// ---- MEnvelopeComputer --------------------------------------------------------------------------

double EnvelopeItem::GetDerivativeLeft(double x) const { return (Get(x) - Get(x - 1e-10)) * 1e10; }

double EnvelopeItem::GetDerivativeRight(double x) const { return (Get(x + 1e-10) - Get(x)) * 1e10; }

MEnvelopeComputer::MEnvelopeComputer(MEnvelope const& envelope) { Initialize(envelope); }

void MEnvelopeComputer::Initialize(MEnvelope const& envelope) {
  bool const sse = MSystemInformation::SSE2Available;
  cursor = 0;
  items.Clear(false, true);
  MinX = envelope.MinX;
  MaxX = envelope.MaxX;
  ZeroTailStart = 1.7e308;
  position = MinX;

  auto const& points = envelope.points;
  int const n = points.GetCount();
  if (n < 2) {
    items.Add(new ItemConstant(n == 0 ? (envelope.MinY + envelope.MaxY) / 2 : points[0]->y, 1.7e308));
    return;
  }

  // Flat before the first point.
  items.Add(new ItemConstant(points[0]->y, points[0]->x));
  MStaticList<MEnvelopeComputerItemToInitialize> deferred;
  for (int i = 0; i + 1 < n; ++i) {
    MEnvelopeItem const& pa = *points[i];
    MEnvelopeItem const& pb = *points[i + 1];
    EnvelopeItem* item = NewEnvelopeSegment(sse, pa, pb);
    if (!item) {
      MEnvelopeItem const& before = *points[i > 0 ? i - 1 : i];
      MEnvelopeItem const& after = *points[i + 2 < n ? i + 2 : i + 1];
      deferred.Add({items.GetCount(), pa.Type, EnvelopePoint(before.x, before.y), EnvelopePoint(pa.x, pa.y),
                    EnvelopePoint(pb.x, pb.y), EnvelopePoint(after.x, after.y)});
    }
    items.Add(item);
  }
  items.Add(new ItemConstant(points[n - 1]->y, 1.7e308));

  // The smooth segments, in order: a "Smooth 1" reads the slopes of the items beside it, 0 for a
  // place still empty.
  for (int r = 0; r < deferred.GetCount(); ++r) {
    MEnvelopeComputerItemToInitialize const& d = deferred[r];
    double slopeA = 0, slopeB = 0;
    if (d.type == MEnvelopeItemType::Smooth2) {
      slopeA = EnvelopeSmoothSlope(d.before, d.a, d.b);
      slopeB = EnvelopeSmoothSlope(d.a, d.b, d.after);
    } else {
      slopeA = items[d.index - 1]->GetDerivativeLeft(d.a.x);
      if (EnvelopeItem const* next = items[d.index + 1]) slopeB = next->GetDerivativeRight(d.b.x);
    }
    items[d.index] = NewEnvelopeCubic(sse, d.a, slopeA, d.b, slopeB);
  }

  // Corners, from the last point down (the zero tail is found from the end). items[j] ends at
  // point j, items[j + 1] starts there; the corner item of point j goes between them. Corners are
  // gathered aside by point and merged in once: inserting each would shift the list every time.
  MList<EnvelopeItem, MItemType::OwnedPointer> corners;
  corners.AddMultiple(n, nullptr);
  bool nonZeroMet = false;
  for (int j = n - 1; j >= 0; --j) {
    MEnvelopeItem const& p = *points[j];
    if ((j + 1 < n && std::fabs(points[j + 1]->x - p.x) < 1e-8) || (j > 0 && std::fabs(p.x - points[j - 1]->x) < 1e-8))
      continue;
    if (!nonZeroMet) {
      if (std::fabs(p.y) < 1e-20)
        ZeroTailStart = p.x;
      else
        nonZeroMet = true;
    }
    if (std::fabs(p.SmoothX2) < 1e-5 && std::fabs(p.SmoothX1) < 1e-5) continue;
    double left = 0, right = 0;
    envelope.GetSmoothWidthPosition(j, left, right);
    EnvelopeItem* before = items[j];
    EnvelopeItem const* after = items[j + 1];
    double const yL = before->Get(left);
    double const yR = after->Get(right);
    if (std::fabs(yL - yR) < 1e-20 && std::fabs(yL - p.y) < 1e-20) continue;
    double const sL = before->GetDerivativeLeft(left);
    double const sR = after->GetDerivativeRight(right);
    EnvelopePoint const from(left, yL), to(right, yR);
    EnvelopeItem* corner = nullptr;
    // Smoothing types other than "Mode 2" smooth as "Mode 1".
    if (p.SmoothingType != MEnvelopeSmoothingType::Mode2) {
      // Where the two tangents meet, as a distance from left.
      double const t = std::fabs(sL - sR) < 1e-20 ? 1.7e308 : ((yL - yR) - (left - right) * sR) / (sR - sL);
      if (t >= 1e-10 && t <= (right - left) - 1e-10)
        corner = NewEnvelopeBezier(sse, from, EnvelopePoint(left + t, yL + sL * t), to);
    }
    if (!corner) corner = NewEnvelopeCubic(sse, from, sL, to, sR);
    corners[j] = corner;
    if (!nonZeroMet) {
      if (std::fabs(yR) < 1e-20)
        ZeroTailStart = right;
      else
        nonZeroMet = true;
    }
    before->endX = left;
  }
  MergeEnvelopeCorners(items, corners);
  position = MinX;
}

void MEnvelopeComputer::AdvanceCursor(double x) {
  int const last = items.GetCount() - 1;
  while (cursor < last && x >= items[cursor]->endX) ++cursor;
}

double MEnvelopeComputer::Get(double const& x) {
  // A NaN would walk nowhere sensible; it reads the last position instead.
  double const at = std::isnan(x) ? position : x;
  AdvanceCursor(at);
  position = at;
  return items[cursor]->Get(at);
}

void MEnvelopeComputer::SetPosition(double const& x) {
  if (!(x < position)) return;
  while (cursor > 0 && items[cursor - 1]->endX > x) --cursor;
  position = x;
}

template <class T>
void MEnvelopeComputer::GetBlock(T* out, double start, double step, int count) {
  if (count <= 0) return;
  if (std::isnan(start) || std::isnan(step)) {
    std::fill(out, out + count, static_cast<T>(items[cursor]->Get(position)));
    return;
  }
  int const last = items.GetCount() - 1;
  double a = start;
  double const inverseStep = 1 / step;
  while (count > 0) {
    // Passes over the items that end before a, as a zero run would, also for an infinite a.
    AdvanceCursor(a);
    EnvelopeItem const* item = items[cursor];
    int d = count;
    bool advance = false;
    if (cursor < last) {
      // Compared in double first: far ends or tiny steps would overflow an int.
      double const run = std::ceil((item->endX - a) * inverseStep);
      if (count > run) {
        d = run > 0 ? static_cast<int>(run) : 0;
        advance = true;
      }
    }
    if (d > 0) {
      item->Get(out, a, step, d);
      a += d * step;  // not for d = 0: 0 * inf would make a NaN
      out += d;
      count -= d;
    }
    if (advance) {
      if constexpr (std::is_same_v<T, float>) {
        if (a < item->endX) a = item->endX;
      }
      ++cursor;
    }
  }
  position = a;
}

void MEnvelopeComputer::Get(double* out, double start, double step, int count) { GetBlock(out, start, step, count); }

void MEnvelopeComputer::Get(float* out, double start, double step, int count) { GetBlock(out, start, step, count); }
