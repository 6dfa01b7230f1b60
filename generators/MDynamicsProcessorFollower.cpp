/*
 * Moves a level one step towards a target, with a choice of curve shapes for attack and release.
 * The fixed shapes blend level and target on a linear, squared, square-root or logarithmic scale;
 * the distance and custom shapes first derive a fraction from how far away the target is. Callers
 * pick a function from the Steps table.
 */
#include "generators/MDynamicsProcessorFollower.h"

#include <algorithm>
#include <cmath>

#include "generators/MEnvelopeComputer.h"

namespace {


// 1e-15 as a float holds it: keeps the logarithms finite at level 0.
constexpr double kFollowerEpsilon = static_cast<double>(1e-15f);

// Moves v the fraction m of the way towards x on a logarithmic scale.
double FollowerLogMix(double v, double x, double m) {
  // A weighted geometric mean: v = 1, x = 0.01 and m = 0.5 give 0.1.
  return std::exp((1 - m) * std::log(v + kFollowerEpsilon) + m * std::log(x + kFollowerEpsilon));
}

// The fraction of the custom steps, from their curve at the distance d. SetPosition first, so
// the curve is read right when the distance shrinks.
double FollowerCurveFraction(MEnvelopeComputer& curve, double d, double b) {
  curve.SetPosition(d);
  double const g = curve.Get(d);
  // The small constant keeps the level moving where the curve is 0, and the cap of 1 prevents
  // overshooting the target. A curve value of 0.5 with b = 0.9 gives a fraction of about 0.025.
  return std::min(1.0, (g * g + 1e-10) * (1 - b));
}

}  // namespace

using FollowerSteps = MDynamicsProcessorFollower::MAttackReleaseProcessor;

void FollowerSteps::Linear(State& state, double x, double b) { state.v = (state.v - x) * b + x; }

void FollowerSteps::Sqr(State& state, double x, double b) {
  // From 1 towards 0 with b = 0.81 this gives 0.9, where Linear would give 0.81.
  state.v = std::sqrt((state.v * state.v - x * x) * b + x * x);
}

void FollowerSteps::Sqrt(State& state, double x, double b) {
  double const r = (std::sqrt(state.v) - std::sqrt(x)) * b + std::sqrt(x);
  state.v = r * r;
}

void FollowerSteps::Logarithmic(State& state, double x, double b) {
  state.v = std::exp(b * std::log(state.v + kFollowerEpsilon) + (1 - b) * std::log(x + kFollowerEpsilon));
}

void FollowerSteps::DistanceLinearAttack(State& state, double x, double b) {
  // Expects x at or above v. A distance of 0.1 gives the plain fraction 1 - b, and 0.6 gives 1.5
  // times that.
  state.v = FollowerLogMix(state.v, x, std::min(1.0, (x - state.v + 0.9) * (1 - b)));
}

void FollowerSteps::DistanceSqrAttack(State& state, double x, double b) {
  state.v = FollowerLogMix(state.v, x, std::min(1.0, ((x - state.v) * 4 + 0.9) * (1 - b)));
}

void FollowerSteps::DistanceLinearRelease(State& state, double x, double b) {
  state.v = FollowerLogMix(state.v, x, std::min(1.0, (state.v - x + 0.9) * (1 - b)));
}

void FollowerSteps::DistanceSqrRelease(State& state, double x, double b) {
  // The floor of 0.9 holds up to a distance of about 0.095; at distance 1, f is 2.8 and the
  // fraction 7.84 * (1 - b), before the cap.
  double const f = std::max(0.9, (state.v - x) * 2.1 + 0.7);
  state.v = FollowerLogMix(state.v, x, std::min(1.0, f * f * (1 - b)));
}

void FollowerSteps::CustomAttack(State& state, double x, double b) {
  double const m = FollowerCurveFraction(state.attackCurve, x - state.v, b);
  state.v = state.v + m * (x - state.v);
}

void FollowerSteps::CustomAttackLogarithmic(State& state, double x, double b) {
  double const m = FollowerCurveFraction(state.attackCurve, x - state.v, b);
  state.v = FollowerLogMix(state.v, x, m);
}

void FollowerSteps::CustomRelease(State& state, double x, double b) {
  // The distance is taken as v - x, the reverse of the attack steps, so that the curve is read at
  // a non-negative position while the level falls.
  double const m = FollowerCurveFraction(state.releaseCurve, state.v - x, b);
  state.v = state.v - m * (state.v - x);
}

void FollowerSteps::CustomReleaseLogarithmic(State& state, double x, double b) {
  double const m = FollowerCurveFraction(state.releaseCurve, state.v - x, b);
  state.v = FollowerLogMix(state.v, x, m);
}

// The two halves are ordered differently: Linear is entry 3 for attack but entry 9 for release, so
// adding 8 to an attack index does not give the same shape.
FollowerSteps::Step const FollowerSteps::Steps[16] = {
    &Logarithmic, &Sqrt, &DistanceLinearAttack, &Linear, &Sqr, &DistanceSqrAttack, &CustomAttack,
    &CustomAttackLogarithmic,
    &Sqr, &Linear, &Sqrt, &Logarithmic, &DistanceLinearRelease, &DistanceSqrRelease, &CustomRelease,
    &CustomReleaseLogarithmic,
};
