#pragma once

#include "core/MControlEnumerations.h"
#include "core/MRectT.h"
#include "core/MString.h"

struct MSTMLState;

// A declared length of a rich-text item: standard units (converted to pixels by the drawer), a
// percent of a reference length, or a style metric. A plain value.
struct MSTMLSize {
  enum Kind { Absolute = 0, Percent = 1, Metric = 2 };

  int kind = Absolute;
  int value = 0;
  int metric = 0;  // MStyleMetrics::Enum, read for Metric only

  MSTMLSize() = default;
  MSTMLSize(int kind_, int value_) : kind(kind_), value(value_) {}

  // "" absolute 0; a text not starting with a digit names a style metric; otherwise the leading
  // digits, a percent when the text holds "%" anywhere.
  void ParseString(MString const& text);
  // True when the declared length takes part in sizing: a metric, or a value that is not 0.
  bool IsSet() const { return kind == Metric || value != 0; }
  // Absolute and metric lengths (not percent) in pixels.
  bool IsFixed() const { return kind != Percent; }

  // Pixels of an absolute or metric length (a percent value is read as absolute).
  int GetAbsoluteValue(MSTMLState& state, char vertical) const;
  // Percent of reference, or the absolute length limited to reference.
  int Get(MSTMLState& state, int reference, char vertical) const;
  // As Get, but never below least.
  int GetLimited(MSTMLState& state, int least, int reference, char vertical) const;
};

// Clamps a wide intermediate result into int: sizes add up without overflowing.
inline int MSTMLSaturate(long long v) {
  if (v > 2147483647LL) return 2147483647;
  if (v < -2147483647LL - 1) return -2147483647 - 1;
  return static_cast<int>(v);
}

// An inclusive rectangle from wide edges, each kept within +-2^29: what lies that far out is
// outside any clip, and widths and insets taken from it cannot overflow.
inline MRectT<int> MSTMLRect(long long left, long long top, long long right, long long bottom) {
  auto clamp = [](long long v) {
    return static_cast<int>(v < -(1LL << 29) ? -(1LL << 29) : v > (1LL << 29) ? (1LL << 29) : v);
  };
  return MRectT<int>(clamp(left), clamp(top), clamp(right), clamp(bottom));
}

// Width and height of an inclusive rectangle, without overflow.
template <class R>
inline int MSTMLRectWidth(R const& r) {
  return MSTMLSaturate(static_cast<long long>(r.right) - r.left + 1);
}
template <class R>
inline int MSTMLRectHeight(R const& r) {
  return MSTMLSaturate(static_cast<long long>(r.bottom) - r.top + 1);
}
