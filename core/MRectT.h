#pragma once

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

  // Inside or on an edge, with a tolerance of 1e-20 for points computed in floating point.
  template <class U>
  constexpr bool IsInside(MVector2DT<U> const& p) const {
    return left <= p.x + 1e-20 && p.x <= right + 1e-20 && top <= p.y + 1e-20 && p.y <= bottom + 1e-20;
  }
};
