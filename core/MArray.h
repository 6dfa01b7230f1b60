#pragma once

#include "core/MAssert.h"

// A fixed array of exactly N elements (MArray<MVector2DT<int>, 3> holds a triangle). A plain
// value; an index outside 0..N-1 is a programming error.
template <class T, int N>
struct MArray {
  static_assert(N > 0, "an array holds at least one element");
  static constexpr int Count = N;

  T items[N];

  T& operator[](int index) {
    M_ASSERT(index >= 0 && index < N, "array index out of range");
    return items[index];
  }
  T const& operator[](int index) const {
    M_ASSERT(index >= 0 && index < N, "array index out of range");
    return items[index];
  }
};
