#pragma once

#include <algorithm>

#include "core/MRectT.h"

// Rectangle helpers of the painting code (inclusive corners; empty when right < left or
// bottom < top, stored as (0, 0, -1, -1)).
namespace MPaintRects {

inline bool IsEmpty(MRectT<int> const& r) { return r.right < r.left || r.bottom < r.top; }

inline MRectT<int> Intersect(MRectT<int> const& a, MRectT<int> const& b) {
  return MRectT<int>(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom));
}

// An empty target takes the rectangle unchanged; an empty rectangle leaves a non-empty target
// alone; otherwise the box around both.
inline void Unite(MRectT<int>& target, MRectT<int> const& r) {
  if (IsEmpty(target)) {
    target = r;
  } else if (!IsEmpty(r)) {
    target = MRectT<int>(std::min(target.left, r.left), std::min(target.top, r.top), std::max(target.right, r.right),
                         std::max(target.bottom, r.bottom));
  }
}

inline MRectT<int> Moved(MRectT<int> r, int dx, int dy) {
  return MRectT<int>(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
}

}  // namespace MPaintRects
