#pragma once

class MEnvelopeComputer;

// The level follower of a dynamics processor, as far as its attack and release steps need it.
struct MDynamicsProcessorFollower {
  // What a step reads and changes: the current level and the two curves of the custom steps
  // (borrowed; their cursors move).
  struct State {
    State(MEnvelopeComputer& attackCurve, MEnvelopeComputer& releaseCurve)
        : attackCurve(attackCurve), releaseCurve(releaseCurve) {}

    double v = 0;
    MEnvelopeComputer& attackCurve;
    MEnvelopeComputer& releaseCurve;
  };

  // Step functions that move the level v one step towards the target x along a characteristic;
  // b is the retention of one step (1 keeps the level, 0 jumps in the linear form). Levels are
  // not negative.
  struct MAttackReleaseProcessor {
    using Step = void (*)(State& state, double x, double b);

    static void Linear(State& state, double x, double b);
    static void Sqr(State& state, double x, double b);
    static void Sqrt(State& state, double x, double b);
    static void Logarithmic(State& state, double x, double b);
    static void DistanceLinearAttack(State& state, double x, double b);
    static void DistanceSqrAttack(State& state, double x, double b);
    static void DistanceLinearRelease(State& state, double x, double b);
    static void DistanceSqrRelease(State& state, double x, double b);
    static void CustomAttack(State& state, double x, double b);
    static void CustomAttackLogarithmic(State& state, double x, double b);
    static void CustomRelease(State& state, double x, double b);
    static void CustomReleaseLogarithmic(State& state, double x, double b);

    // The eight attack characteristics, then the eight release ones.
    static Step const Steps[16];
  };
};
