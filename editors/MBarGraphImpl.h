/*
 * Draws a row of value bars and edits them with the mouse. Event turns the mouse position into a
 * bar index and a value, stores it through the base's SetItem, queues OnItemChange and invalidates
 * the editor; Paint then reads the same borrowed Values. Both ask Geometry first, so bars too
 * narrow to draw cannot be edited either, and both use ToPixel before a double becomes an int.
 */
#pragma once
// The bodies of MBarGraph<Base>, for the files that instantiate it.

#include <algorithm>
#include <cmath>

#include "core/MEventBase.h"
#include "draw/MClipRect.h"
#include "draw/MDrawer.h"
#include "editors/MBarGraph.h"
#include "editors/MGraphEditor.h"
#include "gui/MSystemEventParams.h"

namespace mbargraph {

// A pixel offset limited to a band a few times the field wide before it becomes an int: huge
// zooms, infinities and 1e30 values must not overflow the conversion (the drawing clips).
inline int ToPixel(double v, int extent) {
  // An extent of 400 gives a limit of 1664 either way, which is still outside the field.
  double const limit = 4.0 * (extent + 16);
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, -limit, limit));
}

// Bar width and pixels for the whole x range, or false when bars cannot be drawn or edited.
inline bool Geometry(MGraphEditor& editor, int count, double minValue, double maxValue, double& whole, double& width) {
  if (count <= 0 || !editor.HasField()) return false;
  // A value range without extent has no row for any value.
  if (!(std::fabs(maxValue - minValue) > 0) || !std::isfinite(maxValue - minValue)) return false;
  MRectT<int> const& f = editor.Field;
  // The width of the x range at the present zoom: a 500 pixel field viewing 0.25 to 0.75 gives
  // 1000, so 100 bars are 10 pixels wide each.
  whole = (f.right + 1 - f.left) / (editor.ViewX.max - editor.ViewX.min);
  width = whole / count;
  return width >= 1;
}

}  // namespace mbargraph

template <class Base>
void MBarGraph<Base>::Paint(MGraphEditor& editor, MDrawer& drawer) {
  int const n = this->Count ? *this->Count : 0;
  double X = 0, w = 0;
  if (!this->Values || !mbargraph::Geometry(editor, n, MinValue, MaxValue, X, w)) return;
  int const L = editor.Field.left, T = editor.Field.top, R = editor.Field.right, B = editor.Field.bottom;
  int const W = R + 1 - L, H = B + 1 - T;
  double const s = H / (editor.ViewY.max - editor.ViewY.min);
  double const k = s / (MaxValue - MinValue);
  // MinValue sits on the bottom row when the view starts at 0. With B = 199, H = 200, a full view
  // and values 0 to 1, the value 0.25 gives row 199 - 50 = 149.
  auto row = [&](double v) { return B - mbargraph::ToPixel((v - MinValue) * k - editor.ViewY.min * s, H); };
  int const base = row(BaseValue);

  MClipRect clip(drawer);
  clip.Set(editor.Field, 1);
  if (clip.Empty) return;

  MColor const c = this->GetColorValue(editor, drawer);
  MColor const normal[2] = {MGraph::ScaledAlpha(c, 100), MGraph::ScaledAlpha(c, 80)};
  MColor const emphasised[2] = {MGraph::ScaledAlpha(c, 180), MGraph::ScaledAlpha(c, 150)};
  MColor const column = MGraph::ScaledAlpha(drawer.GetColor(MStdColor::Blue), 50);
  bool const editable = this->Has(MGraph::Editable);
  double const shift = editor.ViewX.min * X;
  for (int i = 0; i < n; ++i) {
    int const x0 = L + mbargraph::ToPixel(i * w - shift, W);
    // The right edge is the next bar's left edge less one, from the same formula, so rounding
    // leaves neither gaps nor overlaps between neighbours.
    int const x1 = L + mbargraph::ToPixel((i + 1) * w - shift, W) - 1;
    if (x1 < L || x0 > R) continue;
    double const value = this->Values[i];
    int const y = row(std::isnan(value) ? BaseValue : value);
    // The bar spans from the base row to the value's row, whichever is higher, cut to the field.
    MRectT<int> const bar(x0, std::max(T, std::min(y, base)), x1, std::min(B, std::max(y, base)));
    bool const emphasis = this->IsEmphasised(i);
    MColor const own = (emphasis ? emphasised : normal)[i & 1];
    // An outline needs at least three columns to leave any fill visible between its sides.
    if (x1 + 1 - x0 >= 3) {
      drawer.FillRectangle(bar, own, 1);
      if (editable) drawer.Rectangle(bar, c, 1);
    } else {
      drawer.FillRectangle(bar, editable ? c : own, 1);
    }
    if (emphasis) drawer.FillRectangle(MRectT<int>(x0, T, x1, B), column, 1);
  }
}

template <class Base>
int MBarGraph<Base>::Event(MGraphEditor& editor, MSystemEventParams const& event) {
  using E = MSystemEventParams;
  int const n = this->Count ? *this->Count : 0;
  if (n < 1 || !this->Values) return 0;
  bool set = false;
  if (event.type == E::LeftDown)
    set = true;
  else if (event.type == E::RightDown)
    set = false;
  else if (event.type == E::MouseMove && (editor.Flags.LeftHeld || editor.Flags.RightHeld))
    set = editor.Flags.LeftHeld;
  else
    return 0;
  double X = 0, w = 0;
  if (!mbargraph::Geometry(editor, n, MinValue, MaxValue, X, w)) return 0;
  MRectT<int> const& f = editor.Field;
  int const x = event.x - editor.TotalPosition.x;
  // Passing n as the extent limits the index to 4 * (n + 16) either way, so a position far outside
  // still fails the range check below.
  int const i = mbargraph::ToPixel((x + editor.ViewX.min * X - f.left) / w, n);
  double v = BaseValue;
  if (set) {
    double const span = MaxValue - MinValue;
    double const s = (f.bottom + 1 - f.top) / (editor.ViewY.max - editor.ViewY.min);
    int const y = event.y - editor.TotalPosition.y;
    // The limits are put in order first, as MinValue may be the larger one and std::clamp needs
    // low before high.
    v = std::clamp(MaxValue - (y - f.top + editor.ViewY.min * s) / (s / span), std::min(MinValue, MaxValue),
                   std::max(MinValue, MaxValue));
    if (QuantizationSteps > 1) {
      // With 5 steps over 0 to 1, a value of 0.6 becomes 2.4, rounds to 2 and is stored as 0.5;
      // both ends of the range remain reachable.
      double const r = MGraph::RoundHalfUp((v - MinValue) / span * (QuantizationSteps - 1));
      v = span * r / (QuantizationSteps - 1) + MinValue;
    }
  }
  if (i >= 0 && i < n) {
    this->SetItem(i, v);
    OnItemChange.Execute(MEventProcessor::Global, MOnItemParams<int>(this, i));
    editor.Invalidate();
  }
  return 1;
}
