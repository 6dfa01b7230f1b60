#pragma once

#include <algorithm>

#include "gui/MControl.h"

// How the layouts read a control's extent and share out free space; one definition for them all.
namespace MLayoutMeasure {

// A ratio below 0 counts as none: mixed signs could bring the remaining total to 0 mid-stack.
inline int RatioX(MControl const& c) { return std::max(0, c.LayoutRatio.x); }
inline int RatioY(MControl const& c) { return std::max(0, c.LayoutRatio.y); }

// The extent a control takes: its collapsed size while collapsed (when it has one), else its size.
inline int UsedWidth(MControl const& c) {
  return c.Flags.Collapsed && c.CollapsedSize.x != 0 ? c.CollapsedSize.x : c.Size.x;
}
inline int UsedHeight(MControl const& c) {
  return c.Flags.Collapsed && c.CollapsedSize.y != 0 ? c.CollapsedSize.y : c.Size.y;
}

// Share of `free` for `ratio` out of `total`; nothing when the total is used up.
inline int Share(int ratio, int free, int total) {
  if (total <= 0) return 0;
  return static_cast<int>(static_cast<long long>(ratio) * free / total);
}

}  // namespace MLayoutMeasure
