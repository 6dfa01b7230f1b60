#include <gtest/gtest.h>

#include <cmath>

#include "generators/MDynamicsProcessorFollower.h"
#include "generators/MEnvelope.h"
#include "generators/MEnvelopeComputer.h"
#include "tests/generators/EnvelopeTestSupport.h"

namespace {

using Steps = MDynamicsProcessorFollower::MAttackReleaseProcessor;
using StepState = MDynamicsProcessorFollower::State;

double const kStepEpsilon = 1.0000000036274937e-15;

double LogMixOf(double v, double x, double m) {
  return std::exp((1 - m) * std::log(v + kStepEpsilon) + m * std::log(x + kStepEpsilon));
}

// The curves of the custom steps: attack rises 0 -> 0.5 over 0 .. 0.5 and falls back to 0 at 1,
// so a cursor left on the falling line reads a wrong value for a small distance; release is 0.
struct StepCurves {
  StepCurves() : attack(AttackShape()), release(ReleaseShape()), state(attack, release) {}
  static MEnvelope AttackShape() {
    MEnvelope envelope;
    envtest::AddPoints(envelope, {{.x = 0, .y = 0}, {.x = 0.5, .y = 0.5}, {.x = 1, .y = 0}});
    return envelope;
  }
  static MEnvelope ReleaseShape() {
    MEnvelope envelope;
    envelope.MaxY = 0;  // no points: the middle of the y range everywhere
    return envelope;
  }
  MEnvelopeComputer attack, release;
  StepState state;
};

}  // namespace

TEST(AttackReleaseSteps, StepsFromLevelToTarget) {
  struct Row {
    char const* name;
    Steps::Step step;
    double v, x, b, expected;
  };
  double const e = kStepEpsilon;
  Row const rows[] = {
      // b = 1 keeps the level, b = 0 reaches the target.
      {"Linear", &Steps::Linear, 0.3, 0.8, 1, 0.3},
      {"Linear", &Steps::Linear, 0.3, 0.8, 0, 0.8},
      {"Linear", &Steps::Linear, 0.8, 0.3, 0.25, 0.425},
      {"Sqr", &Steps::Sqr, 0.3, 0.8, 1, 0.3},
      {"Sqr", &Steps::Sqr, 0.8, 0.3, 0, 0.3},
      {"Sqr", &Steps::Sqr, 0, 1, 0.5, std::sqrt(0.5)},
      {"Sqrt", &Steps::Sqrt, 0.3, 0.8, 1, 0.3},
      {"Sqrt", &Steps::Sqrt, 0.8, 0.3, 0, 0.3},
      {"Sqrt", &Steps::Sqrt, 0, 1, 0.5, 0.25},
      {"Logarithmic", &Steps::Logarithmic, 0.3, 0.8, 1, 0.3 + e},
      {"Logarithmic", &Steps::Logarithmic, 0.3, 0.8, 0, 0.8 + e},
      // m = 1 from a distance of 0.1 on; none at the target.
      {"DistanceLinearAttack", &Steps::DistanceLinearAttack, 0.2, 0.7, 0, 0.7 + e},
      {"DistanceLinearAttack", &Steps::DistanceLinearAttack, 0.4, 0.4, 0, 0.4 + e},
      {"DistanceLinearAttack", &Steps::DistanceLinearAttack, 0.2, 0.25, 0.5, LogMixOf(0.2, 0.25, 0.475)},
      {"DistanceSqrAttack", &Steps::DistanceSqrAttack, 0.2, 0.25, 0.5, LogMixOf(0.2, 0.25, 0.55)},
      {"DistanceLinearRelease", &Steps::DistanceLinearRelease, 0.25, 0.2, 0.5, LogMixOf(0.25, 0.2, 0.475)},
      // At least 0.81 * (1 - b), however small the distance, taken on the logarithmic scale.
      {"DistanceSqrRelease", &Steps::DistanceSqrRelease, 0.5, 0.4999, 0.5, LogMixOf(0.5, 0.4999, 0.405)},
      {"DistanceSqrRelease", &Steps::DistanceSqrRelease, 0.9, 0.5, 0.75, LogMixOf(0.9, 0.5, 1.54 * 1.54 * 0.25)},
  };
  for (Row const& row : rows) {
    StepCurves curves;
    curves.state.v = row.v;
    row.step(curves.state, row.x, row.b);
    EXPECT_DOUBLE_EQ(curves.state.v, row.expected) << row.name << " " << row.v << " -> " << row.x << " b " << row.b;
  }

  // From level 0 the epsilon is all there is: half way on the logarithmic scale is sqrt(eps),
  // eps being 1e-15 as a float holds it (1e-15 itself is 2e-9 away in relative terms).
  StepCurves curves;
  curves.state.v = 0;
  Steps::Logarithmic(curves.state, 1, 0.5);
  EXPECT_NEAR(curves.state.v / std::sqrt(kStepEpsilon), 1, 1e-12);
}

TEST(AttackReleaseSteps, CustomStepsReadTheirCurveAtTheDistance) {
  struct Row {
    char const* name;
    Steps::Step step;
    double v, x, b, expected;
  };
  double const m = (0.1 * 0.1 + 1e-10) * 0.5;  // the attack curve is 0.1 at a distance of 0.1
  double const zero = 1e-10 * 0.5;              // the release curve is 0 everywhere
  Row const rows[] = {
      {"CustomAttack", &Steps::CustomAttack, 0.8, 0.9, 0.5, 0.8 + m * 0.1},
      {"CustomAttackLogarithmic", &Steps::CustomAttackLogarithmic, 0.8, 0.9, 0.5, LogMixOf(0.8, 0.9, m)},
      {"CustomRelease", &Steps::CustomRelease, 0.9, 0.1, 0.5, 0.9 - zero * 0.8},
      {"CustomReleaseLogarithmic", &Steps::CustomReleaseLogarithmic, 0.9, 0.1, 0.5, LogMixOf(0.9, 0.1, zero)},
  };
  for (Row const& row : rows) {
    StepCurves curves;
    // A larger distance first leaves the attack curve's cursor on its falling line.
    curves.state.v = 0;
    row.step(curves.state, 0.9, 0.5);
    curves.state.v = row.v;
    row.step(curves.state, row.x, row.b);
    EXPECT_DOUBLE_EQ(curves.state.v, row.expected) << row.name;
  }
}

TEST(AttackReleaseSteps, TableHoldsAttackThenRelease) {
  Steps::Step const expected[16] = {
      &Steps::Logarithmic, &Steps::Sqrt, &Steps::DistanceLinearAttack, &Steps::Linear,
      &Steps::Sqr, &Steps::DistanceSqrAttack, &Steps::CustomAttack, &Steps::CustomAttackLogarithmic,
      &Steps::Sqr, &Steps::Linear, &Steps::Sqrt, &Steps::Logarithmic,
      &Steps::DistanceLinearRelease, &Steps::DistanceSqrRelease, &Steps::CustomRelease, &Steps::CustomReleaseLogarithmic,
  };
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Steps::Steps[i], expected[i]) << i;
}
