#pragma once

#include <cmath>

#include "generators/MSignalGenerator.h"

namespace siggentest {

// Turns on every layer of the mode Normal (morph, drawn shape, steps with a shaped step, custom
// sample) and every operation, smoothing included, each at a middling amount.
inline void SetEveryNormalLayer(MSignalGenerator& g) {
  g.Value = 6.3;
  g.EnvelopeDepth = 0.3;
  g.StepDepth = 0.4;
  g.StepTypes[2] = 11;
  g.HasCustomSample = true;
  for (int n = 0; n < MSignalGenerator::PeriodSize; ++n) g.CustomSample[n] = static_cast<float>(std::cos(n * 0.01));
  g.CustomSampleDepth = 0.2;
  g.Operations.Phase = 0.1;
  g.Operations.Skew = 0.3;
  g.Operations.FullSkew = -0.2;
  g.Operations.Halve = 0.2;
  g.Operations.Harmonic[1] = 0.3;
  g.Operations.Fundamental = 0.8;
  g.Operations.TransformEnable = true;
  g.Operations.AmplitudeTransformEnable = true;
  g.Smoothness = 0.2;
}

}  // namespace siggentest
