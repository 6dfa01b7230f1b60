#pragma once

#include "core/MEvent.h"
#include "core/MEventParams.h"
#include "editors/MGraph.h"

// A layer bound to one double (Value, borrowed; null makes the layer inert) with a change event
// queued on the global processor after the user changed the value.
template <class Base>
class MLineGraphBase : public MGraphWithRanges<Base> {
public:
  double* Value = nullptr;
  MEvent<MOnNotifyParams> OnChange;
};

// A vertical line across the field at a position 0..1 along x, dragged with the left button
// (caught within 3 pixels). A NaN value is neither drawn nor caught.
template <class Base>
class MLineGraphVertical : public MLineGraphBase<Base> {
public:
  static constexpr std::uint32_t Dragging = 1u << 4;
  static constexpr std::uint32_t Thick = 1u << 5;  // 3 pixels wide

  void Paint(MGraphEditor& editor, MDrawer& drawer) override;
  int Event(MGraphEditor& editor, MSystemEventParams const& event) override;
  int GetCursor(MGraphEditor& editor, MVector2DT<int> const& position, MCursor** cursor) override;
  // Whether the line lies within 3 pixels of the control x.
  bool IsAtCursor(MGraphEditor& editor, int x);
  virtual double PutValueInto01(double const& value) { return value; }
  virtual double GetValueFrom01(double const& position) { return position; }

private:
  // The line's pixel x, or false when there is no value to show.
  bool LinePixel(double& x);
};

extern template class MLineGraphVertical<MGraphWithRangesBase<0, 1, 0, 1>>;
