#pragma once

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
};
