/*
 * Reads and steps the wrapped value's ratio as its square root: 0.25 reads as 0.5.
 */
#include "widgets/MValueScaleSqr.h"

#include <algorithm>
#include <cmath>

bool MValueScaleSqr::Increase(int count) { return SetRatio(std::clamp(GetRatio() + count * 0.001, 0.0, 1.0)); }

double MValueScaleSqr::GetRatio() {
  double r = Wrapped->GetRatio();
  // Zero, negative and NaN ratios all give 0.
  return r > 0 ? std::sqrt(r) : 0.0;
}
