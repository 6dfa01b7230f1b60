#pragma once

#include "core/MRectT.h"
#include "core/MVector2DT.h"

// Clipping of line segments to rectangles (Cohen-Sutherland outcodes, one pass per edge pair).
// Stateless; any thread.
struct MGeometry2D {
  // Clips the segment p1-p2 to rect in place and orders the ends by increasing x. True when
  // something is left; then both ends lie inside rect (the integer form truncates toward the end
  // a coordinate moved from). On false the points hold nothing useful. The integer rectangle has
  // inclusive edges; a double rectangle of zero width or height is empty.
  static bool ClipLine(MRectT<int> const& rect, MVector2DT<int>& p1, MVector2DT<int>& p2);
  static bool ClipLine(MRectT<double> const& rect, MVector2DT<double>& p1, MVector2DT<double>& p2);
};
