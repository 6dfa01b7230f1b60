#pragma once

#include <algorithm>

template <class T>
struct MVector2DT;

// Rectangle with inclusive edges: MRectT<int> (pixel centres) in the GUI and drawing code. It is
// empty when right < left or bottom < top; (0, 0, -1, -1) is the usual empty value. A plain value.
template <class T>
struct MRectT {
  T left{};
  T top{};
  T right{};
  T bottom{};

  constexpr MRectT() = default;
  constexpr MRectT(T left_, T top_, T right_, T bottom_) : left(left_), top(top_), right(right_), bottom(bottom_) {}

  constexpr bool operator==(MRectT const&) const = default;

  constexpr bool IsEmpty() const { return right < left || bottom < top; }
  // What both cover (empty when they do not meet).
  constexpr MRectT Intersection(MRectT const& r) const {
    return MRectT(std::max(left, r.left), std::max(top, r.top), std::min(right, r.right), std::min(bottom, r.bottom));
  }
  constexpr bool Intersects(MRectT const& r) const { return !Intersection(r).IsEmpty(); }
  // Grows to the box around both. An empty rectangle takes r unchanged; an empty r leaves a
  // non-empty rectangle alone.
  constexpr void Unite(MRectT const& r) {
    if (IsEmpty()) {
      *this = r;
    } else if (!r.IsEmpty()) {
      *this =
          MRectT(std::min(left, r.left), std::min(top, r.top), std::max(right, r.right), std::max(bottom, r.bottom));
    }
  }
  constexpr MRectT Moved(T dx, T dy) const { return MRectT(left + dx, top + dy, right + dx, bottom + dy); }
  // Every edge moved in by d (out for a negative d).
  constexpr MRectT Inset(T d) const { return MRectT(left + d, top + d, right - d, bottom - d); }

  // Inside or on an edge, with a tolerance of 1e-20 for points computed in floating point.
  template <class U>
  constexpr bool IsInside(MVector2DT<U> const& p) const {
    return left <= p.x + 1e-20 && p.x <= right + 1e-20 && top <= p.y + 1e-20 && p.y <= bottom + 1e-20;
  }
};
