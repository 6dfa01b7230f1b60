#include "core/MVector2DT.h"

#include "core/MStringScanner.h"

template <>
MVector2DT<double> MVector2DT<double>::ParseString(MString const& text) {
  MVector2DT<double> point;
  MStringScanner comma("{0},{1}", text);
  comma.arg(point.x).arg(point.y);
  if (comma.GetMatched() != 2) MStringScanner("{0};{1}", text).arg(point.x).arg(point.y);
  return point;
}
