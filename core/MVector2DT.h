#pragma once

class MString;

// Two-component vector: MVector2DT<int> for positions and sizes, MVector2DT<double> for real
// points. A plain value.
template <class T>
struct MVector2DT {
  T x{};
  T y{};

  constexpr MVector2DT() = default;
  constexpr MVector2DT(T x_, T y_) : x(x_), y(y_) {}

  constexpr bool operator==(MVector2DT const&) const = default;

  // Reads "x,y" or, failing that, "x;y"; components the text does not give stay 0. Defined for
  // MVector2DT<double> only.
  static MVector2DT ParseString(MString const& text);

  // Scaled by one factor so that it fits `box` with one side touching (enlarging as well);
  // unchanged when `box` has a side of 0 or less or this vector a side of 0. Parts truncate.
  // Defined for MVector2DT<int> only.
  MVector2DT GetScaledToFitKeepingRatio(MVector2DT box) const;
};

template <>
MVector2DT<double> MVector2DT<double>::ParseString(MString const& text);
template <>
MVector2DT<int> MVector2DT<int>::GetScaledToFitKeepingRatio(MVector2DT<int> box) const;
