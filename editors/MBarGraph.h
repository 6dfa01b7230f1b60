#pragma once

#include "core/MEvent.h"
#include "core/MEventParams.h"
#include "editors/MGraph.h"

// The bar storage of a bar-graph layer: Values and Count are borrowed from the owner (a count
// below 1 makes the layer inert).
class MBarGraphBaseClass : public MGraph {
public:
  bool IsEmphasised(int) const { return false; }

  float* Values = nullptr;
  int* Count = nullptr;
};

// Bars stored directly as T into Values; no bar is emphasised.
template <class T, int Capacity>
class MBarGraphArrayWithCountBase : public MBarGraphBaseClass {
public:
  void SetItem(int index, double value) {
    if (index < Capacity) Values[index] = static_cast<T>(value);
  }
};

// The harmonic bars: stored directly, and the bars whose number (index + 1) is a power of two
// carry an emphasis column.
class MHarmonicBarGraphBase : public MBarGraphArrayWithCountBase<float, 256> {
public:
  bool IsEmphasised(int index) const { return ((index + 1) & index) == 0; }
};

// A row of bars over the whole x range, one per value, growing from BaseValue. The left button
// sets the bar under the mouse (quantised to QuantizationSteps levels when above 1), the right
// button resets it to BaseValue; OnItemChange is queued with the bar's index. Base provides
// SetItem(int, double) and may hide IsEmphasised(int); the bodies are in MBarGraphImpl.h. Bars
// narrower than a pixel, or a value range without extent, are neither drawn nor edited; a NaN
// value is drawn as BaseValue.
template <class Base>
class MBarGraph : public Base {
public:
  void Paint(MGraphEditor& editor, MDrawer& drawer) override;
  int Event(MGraphEditor& editor, MSystemEventParams const& event) override;

  double MinValue = 0;
  double MaxValue = 1;
  double BaseValue = 0;
  int QuantizationSteps = 1;
  MEvent<MOnItemParams<int>> OnItemChange;
};

extern template class MBarGraph<MHarmonicBarGraphBase>;
