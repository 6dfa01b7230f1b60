#pragma once

#include <algorithm>
#include <cmath>

// Index arithmetic shared by the values that choose among n entries: entry i lies at the ratio
// i / (n - 1). Every index is clamped before it reads a table, since restored state and callers
// may hand in any number.
namespace MValueDiscrete {

// The entry a ratio selects, halves going up, before clamping; a NaN counts as 0. Computed in
// double and bounded, so no ratio overflows an int.
inline double RatioToIndex(double ratio, int n) {
  if (std::isnan(ratio)) return 0;
  double x = std::trunc(ratio * (n - 1) + 0.5);
  return std::clamp(x, -1.0, static_cast<double>(n));
}

// An index inside 0..n-1 (0 when there are no entries).
inline int Clamp(double index, int n) {
  if (n <= 0 || std::isnan(index)) return 0;
  return static_cast<int>(std::clamp(index, 0.0, static_cast<double>(n - 1)));
}

// The ratio of entry i; a single entry lies at 0.
inline double IndexToRatio(int index, int n) {
  return n > 1 ? static_cast<double>(Clamp(index, n)) / (n - 1) : 0.0;
}

}  // namespace MValueDiscrete
