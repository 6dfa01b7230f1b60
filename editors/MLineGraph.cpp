// MLineGraphVertical: the draggable vertical line.
#include "editors/MLineGraph.h"

#include <algorithm>
#include <cmath>

#include "core/MControlEnumerations.h"
#include "core/MEventBase.h"
#include "draw/MDrawer.h"
#include "editors/MGraphEditor.h"
#include "gui/MSystemEventParams.h"

template <class Base>
bool MLineGraphVertical<Base>::LinePixel(double& x) {
  if (!this->Value) return false;
  // The value is brought to 0..1 before the map sees it, so a subclass with another range must
  // override PutValueInto01 and GetValueFrom01 as a matching pair.
  x = this->MapX.ToPixel(PutValueInto01(*this->Value));
  // NaN has to stop here: std::clamp would let it through, and IsAtCursor converts the result to
  // int, which is undefined for NaN.
  if (std::isnan(x)) return false;
  // Limited before any conversion; the drawing clips what lies outside the field.
  x = std::clamp(x, -1e7, 1e7);
  return true;
}

template <class Base>
void MLineGraphVertical<Base>::Paint(MGraphEditor& editor, MDrawer& drawer) {
  double x = 0;
  if (!LinePixel(x)) return;
  MColor const color = MGraph::ScaledAlpha(this->GetColorValue(editor, drawer), 120);
  double const px = MGraph::RoundHalfUp(x);
  MDrawer::LineParams const line{color, 1, this->Has(Thick) ? 3 : 1};
  drawer.LineF(MVector2DT<double>(px, editor.Field.top), MVector2DT<double>(px, editor.Field.bottom), line);
  if (this->Has(Dragging)) {
    editor.CursorText = editor.UnitNameX(&editor, *this->Value);
    editor.CursorTextColor.alpha = 0;
    editor.CursorTextPosition = MVector2DT<int>(MGraphEditor::AtMouse, MGraphEditor::AtMouse);
  }
}

template <class Base>
bool MLineGraphVertical<Base>::IsAtCursor(MGraphEditor&, int x) {
  double px = 0;
  if (!LinePixel(px)) return false;
  // The pixel is truncated before the comparison: a line at 100.7 counts as 100 and is caught for
  // x from 97 to 103.
  return std::abs(static_cast<int>(px) - x) < 4;
}

template <class Base>
int MLineGraphVertical<Base>::Event(MGraphEditor& editor, MSystemEventParams const& event) {
  using E = MSystemEventParams;
  if (!this->Value) return 0;
  int const x = event.x - editor.TotalPosition.x;
  // A running drag does not ask IsAtCursor, so the line keeps following a mouse that moves further
  // than the catch distance between two events.
  if (event.type == E::MouseMove && this->Has(Dragging)) {
    // Beyond the ends of the map the position sticks to Min or Max, so dragging outside the field
    // cannot store a value past the limits.
    double const position = std::clamp(this->MapX.ToValue(x), this->MapX.Min, this->MapX.Max);
    *this->Value = GetValueFrom01(position);
    editor.Invalidate();
    this->OnChange.Execute(MEventProcessor::Global, MOnNotifyParams(this));
    return 1;
  }
  if (event.type == E::LeftUp && this->Has(Dragging)) {
    this->Set(Dragging, false);
    return 1;
  }
  if (event.type == E::LeftDown && IsAtCursor(editor, x)) {
    this->Set(Dragging, true);
    return 1;
  }
  return 0;
}

template <class Base>
int MLineGraphVertical<Base>::GetCursor(MGraphEditor& editor, MVector2DT<int> const& position, MCursor**) {
  if (this->Has(Dragging) || IsAtCursor(editor, position.x - editor.TotalPosition.x)) return MStdCursor::ArrowLR;
  return -1;
}

// The method bodies live in this .cpp, so another Base needs its own instantiation here and a
// matching extern declaration in the header.
template class MLineGraphVertical<MGraphWithRangesBase<0, 1, 0, 1>>;
