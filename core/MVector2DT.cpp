/*
 * Parses a real point from text, trying the comma form before the semicolon form, and fits an
 * integer size into a box.
 */
#include "core/MVector2DT.h"

#include <algorithm>

#include "core/MStringScanner.h"

template <>
MVector2DT<double> MVector2DT<double>::ParseString(MString const& text) {
  MVector2DT<double> point;
  MStringScanner comma("{0},{1}", text);
  comma.arg(point.x).arg(point.y);
  if (comma.GetMatched() != 2) MStringScanner("{0};{1}", text).arg(point.x).arg(point.y);
  return point;
}

template <>
MVector2DT<int> MVector2DT<int>::GetScaledToFitKeepingRatio(MVector2DT<int> box) const {
  if (box.x <= 0 || box.y <= 0 || x == 0 || y == 0) return *this;
  // The larger ratio decides: 200x100 into a 100x100 box gives max(2, 1), so f is 0.5 and the
  // result is 100x50.
  double const f = 1.0 / std::max(double(x) / box.x, double(y) / box.y);
  return MVector2DT<int>(static_cast<int>(x * f), static_cast<int>(y * f));
}
