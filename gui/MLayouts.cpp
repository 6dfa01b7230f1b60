/*
 * Arranges controls by handing a rectangle from layout to layout: ExecuteLayout places controls in
 * it and returns what is left. Side and client layouts stack: CalculateLayoutTotalSize sums
 * lengths and ratios along the stack, then AccomplishLayout places the cells, or DistributeRatio
 * turns the sums into a wanted length. The sums must come first, since they also write the Size of
 * plastic controls that placing reads. GetSizeOrMinSize runs the same sums through the given
 * SizeComputer and adjusts the used, inner and slack values it receives. The border layout only
 * shrinks the rectangle, and the switch layout gives it to one control.
 */
#include "gui/MLayouts.h"

#include <algorithm>

#include "core/MError.h"
#include "core/MLocale.h"
#include "gui/MControl.h"
#include "gui/MLayoutMeasure.h"
#include "gui/MStyle.h"
#include "io/MXmlItem.h"

using namespace MLayoutMeasure;

namespace {

// Edges are inclusive, so a right edge one below the left means width 0: -1 - 0 + 1.
MRectT<int> const Empty(0, 0, -1, -1);

}  // namespace

// ---- stacking ----

void MLayoutSideBase::LoadControlDefinition(MControl& control, MXmlItem& item) {
  if (item.HasAttribute("space")) control.LayoutParameter = MLocale::StringToInteger(item.GetAttribute(), 10, nullptr);
}

// With nothing visible the result is 0 and so is `visible`; callers test that before they claim
// any space.
int MLayoutSideBase::CalculateLayoutSecondarySize(bool vertical, SizeComputer& computer, int& visible) {
  int size = 0;
  visible = 0;
  for (int i = 0; i < Controls.GetCount(); ++i) {
    MControl& c = *Controls[i];
    if (!c.Flags.Visible) continue;
    ++visible;
    size = std::max(size, vertical ? computer.GetW(c) : computer.GetH(c));
  }
  return size;
}

MLayoutSideBase::Totals MLayoutSideBase::CalculateLayoutTotalSize(bool vertical, int secondary, int space,
                                                                  SizeComputer& computer) {
  Totals t;
  for (int i = 0; i < Controls.GetCount(); ++i) {
    MControl& c = *Controls[i];
    if (!c.Flags.Visible) continue;
    ++t.visible;
    int const ratio = vertical ? RatioY(c) : RatioX(c);
    // A plastic control's length depends on the extent across the stack, less both borders. It is
    // stored in Size as well, also during measuring, because AccomplishLayout reads it back
    // through UsedHeight or UsedWidth.
    if (c.Flags.Plastic) {
      int length;
      if (vertical) {
        length = c.Size.y = c.GetPlasticSize(0, secondary - 2 * c.LayoutBorder.x);
      } else {
        length = c.Size.x = c.GetPlasticSize(1, secondary - 2 * c.LayoutBorder.y);
      }
      (ratio ? t.plasticWithRatio : t.plasticWithoutRatio) += length;
      t.ratio += ratio;
    } else if (ratio == 0 || (vertical && c.Flags.Collapsed)) {
      t.fixed += vertical ? computer.GetH(c) : computer.GetW(c);
    } else {
      t.ratio += ratio;
    }
    // Every visible control adds a space, the last one too; AccomplishLayout and DistributeRatio
    // each take that surplus one back.
    t.fixed += space + c.LayoutParameter;
  }
  return t;
}

void MLayoutSideBase::AccomplishLayout(bool vertical, MRectT<int> const& rect, int fixed, int ratio, int space) {
  int const length = vertical ? rect.bottom - rect.top + 1 : rect.right - rect.left + 1;
  // Adding one space cancels the one counted after the last control. Length 100, space 5, one
  // control of 30 and one with a ratio: fixed is 30 + 5 + 5 = 40, so 65 is free, and 30 + 5 + 65
  // fills the 100.
  int free = std::max(0, length + space - fixed);
  int at = vertical ? rect.top : rect.left;
  for (int i = 0; i < Controls.GetCount(); ++i) {
    MControl& c = *Controls[i];
    if (!c.Flags.Visible) continue;
    int const r = vertical ? RatioY(c) : RatioX(c);
    int extent;
    if (r > 0 && !(vertical && c.Flags.Collapsed)) {
      // Taking each share out of both remainders hands rounding losses to the later controls:
      // ratios 1, 1, 1 over 100 give 33, then 67 / 2 = 33, then 34.
      extent = Share(r, free, ratio);
      free -= extent;
      ratio -= r;
    } else {
      extent = vertical ? UsedHeight(c) + 2 * c.LayoutBorder.y : UsedWidth(c) + 2 * c.LayoutBorder.x;
    }
    MRectT<int> const cell = vertical ? MRectT<int>(rect.left, at, rect.right, at + extent - 1)
                                      : MRectT<int>(at, rect.top, at + extent - 1, rect.bottom);
    c.LayoutItself(cell);
    at = (vertical ? cell.bottom : cell.right) + 1 + space + c.LayoutParameter;
  }
}

// Finds the smallest free length at which each sharing control still gets its own size. Ratios 1
// and 3 with sizes 50 and 90 need 4 * 50 / 1 = 200 and 4 * 90 / 3 = 120; the larger, 200, wins and
// yields shares of 50 and 150.
int MLayoutSideBase::DistributeRatio(bool vertical, int fixed, int ratio, int space, SizeComputer& computer) {
  int demand = 0;
  if (ratio > 0) {
    for (int i = 0; i < Controls.GetCount(); ++i) {
      MControl& c = *Controls[i];
      int const r = vertical ? RatioY(c) : RatioX(c);
      if (!c.Flags.Visible || r <= 0 || c.Flags.Plastic || (vertical && c.Flags.Collapsed)) continue;
      long long const need = static_cast<long long>(ratio) * (vertical ? computer.GetH(c) : computer.GetW(c)) / r;
      // The cap keeps a huge ratio quotient within int and leaves headroom for adding `fixed`
      // below.
      demand = std::max(demand, static_cast<int>(std::min<long long>(need, 0x3fffffff)));
    }
  }
  return std::max(0, fixed + demand - space);
}

// ---- side layouts ----

void MLayoutSide::CheckSide() const {
  if (Side < 0 || Side > 3) MThrow(0, "Invalid side-layout direction.");
}

MRectT<int> MLayoutSide::ExecuteLayout(MControl&, MRectT<int> rect) {
  int const space = GetLayoutSpace(1);
  if (Controls.GetCount() == 0) return rect;
  // A lone plastic control gets its minimal extent across the stack from the length the rectangle
  // offers, before the strip is measured.
  if (Controls.GetCount() == 1 && Controls[0]->Flags.Visible && Controls[0]->Flags.Plastic) {
    MControl& c = *Controls[0];
    if (Side == MSide::Left || Side == MSide::Right)
      c.MinimalSize.x = c.GetPlasticSize(1, rect.bottom - rect.top + 1);
    else
      c.MinimalSize.y = c.GetPlasticSize(0, rect.right - rect.left + 1);
  }
  CheckSide();
  bool const vertical = Side == MSide::Left || Side == MSide::Right;
  CurrentSizeComputer computer;
  int visible = 0;
  int const w = CalculateLayoutSecondarySize(vertical, computer, visible);
  // Without a strip the rectangle goes back untouched, so not even the layout space is taken.
  if (visible == 0 || w <= 0) return rect;
  Totals const t = CalculateLayoutTotalSize(vertical, w, space, computer);
  MRectT<int> strip = rect;
  // The strip spans w units with inclusive edges: left 0 and w 50 give right 49. With space 5 the
  // remaining rectangle then starts at 55.
  switch (Side) {
    case MSide::Left:
      strip.right = rect.left + w - 1;
      break;
    case MSide::Right:
      strip.left = rect.right - w + 1;
      break;
    case MSide::Top:
      strip.bottom = rect.top + w - 1;
      break;
    default:
      strip.top = rect.bottom - w + 1;
      break;
  }
  // Lengths of plastic controls with a ratio stay out of the fixed sum, because those controls
  // take part in the sharing instead.
  AccomplishLayout(vertical, strip, t.fixed + t.plasticWithoutRatio, t.ratio, space);
  switch (Side) {
    case MSide::Left:
      rect.left += w + space;
      break;
    case MSide::Right:
      rect.right -= w + space;
      break;
    case MSide::Top:
      rect.top += w + space;
      break;
    default:
      rect.bottom -= w + space;
      break;
  }
  return rect;
}

void MLayoutSide::GetSizeOrMinSize(MControl&, int& usedW, int& usedH, int& innerW, int& innerH, int& slack1,
                                   int& slack2, int& slack3, int& slack4, SizeComputer& computer) {
  if (Controls.GetCount() == 0) return;
  CheckSide();
  bool const vertical = Side == MSide::Left || Side == MSide::Right;
  int const space = GetLayoutSpace(1);
  int visible = 0;
  int const w = CalculateLayoutSecondarySize(vertical, computer, visible);
  if (visible == 0 || w <= 0) return;
  Totals const t = CalculateLayoutTotalSize(vertical, w, space, computer);
  int const demand = DistributeRatio(vertical, t.fixed + t.plasticWithoutRatio, t.ratio, space, computer);
  if (vertical) {
    usedW += w + space;
    innerW -= w + space;
    // Slack is the part of the strip and its space that overran the inner width, at most one
    // space. With innerW 40, w 36 and space 10, innerW falls to -6 and the slack is 6. It must be
    // read before innerW is clamped to 0.
    int const slack = std::max(0, std::min(space, -innerW));
    (Side == MSide::Left ? slack1 : slack3) = slack;
    slack2 = slack4 = 0;
    innerW = std::max(0, innerW);
    innerH = std::max(innerH, demand);
  } else {
    usedH += w + space;
    innerH -= w + space;
    int const slack = std::max(0, std::min(space, -innerH));
    (Side == MSide::Top ? slack2 : slack4) = slack;
    slack1 = slack3 = 0;
    innerH = std::max(0, innerH);
    innerW = std::max(innerW, demand);
  }
}

void MLayoutSide::GetMinSize(MControl& owner, int& usedW, int& usedH, int& innerW, int& innerH, int& slack1,
                             int& slack2, int& slack3, int& slack4) {
  if (Controls.GetCount() == 1 && Controls[0]->Flags.Visible && Controls[0]->Flags.Plastic) {
    MControl& c = *Controls[0];
    // No rectangle exists yet when minimal sizes are computed, so the owner's minimal client size
    // stands in for it, converted by the style when there is one. MinimalSize must be set before
    // the measuring below.
    MStyle* style = owner.GetEffectiveStyle();
    if (Side == MSide::Left || Side == MSide::Right) {
      int const h = style ? style->ConvertStandardY(owner.MinimalClientSize.y) : owner.MinimalClientSize.y;
      c.MinimalSize.x = c.GetPlasticSize(1, h);
    } else {
      int const w = style ? style->ConvertStandardX(owner.MinimalClientSize.x) : owner.MinimalClientSize.x;
      c.MinimalSize.y = c.GetPlasticSize(0, w);
    }
  }
  MinimalSizeComputer computer;
  GetSizeOrMinSize(owner, usedW, usedH, innerW, innerH, slack1, slack2, slack3, slack4, computer);
}

// Bit 1 stands for width and bit 2 for height. Only the direction of the stack counts here, so the
// first control that has a ratio and can resize that way settles the answer.
int MLayoutSide::DetectResizability() {
  bool const vertical = Side == MSide::Left || Side == MSide::Right;
  for (int i = 0; i < Controls.GetCount(); ++i) {
    MControl& c = *Controls[i];
    if (!c.Flags.Visible) continue;
    if (vertical && RatioY(c) > 0 && (c.DetectResizability() & 2)) return 2;
    if (!vertical && RatioX(c) > 0 && (c.DetectResizability() & 1)) return 1;
  }
  return 0;
}

// ---- client layouts ----

MRectT<int> MLayoutClient::ExecuteLayout(MControl&, MRectT<int> rect) {
  if (Controls.GetCount() == 0) return Empty;
  bool const vertical = Direction == Vertical;
  int const space = GetLayoutSpace(1);
  CurrentSizeComputer computer;
  // The extent across is the whole rectangle, not the widest control as in a side layout, so
  // plastic controls are sized for the room they really get.
  int const w = vertical ? rect.right - rect.left + 1 : rect.bottom - rect.top + 1;
  Totals const t = CalculateLayoutTotalSize(vertical, w, space, computer);
  AccomplishLayout(vertical, rect, t.fixed + t.plasticWithoutRatio, t.ratio, space);
  return Empty;
}

void MLayoutClient::GetSizeOrMinSize(MControl&, int& usedW, int& usedH, int& innerW, int& innerH, int& slack1,
                                     int& slack2, int& slack3, int& slack4, SizeComputer& computer) {
  if (Controls.GetCount() == 0) return;
  bool const vertical = Direction == Vertical;
  int const space = GetLayoutSpace(1);
  int visible = 0;
  int const w = CalculateLayoutSecondarySize(vertical, computer, visible);
  if (visible > 0) {
    Totals const t = CalculateLayoutTotalSize(vertical, w, space, computer);
    // DistributeRatio skips plastic controls, so the lengths of those with a ratio are added to
    // the fixed part here.
    int const demand =
        DistributeRatio(vertical, t.fixed + t.plasticWithRatio + t.plasticWithoutRatio, t.ratio, space, computer);
    if (vertical) {
      usedW += w + space;
      innerW = std::max(0, innerW - w - space);
      innerH = std::max(innerH, demand);
    } else {
      usedH += w + space;
      innerH = std::max(0, innerH - w - space);
      innerW = std::max(innerW, demand);
    }
  }
  slack1 = slack2 = slack3 = slack4 = 0;
}

// Unlike a side layout, both directions count, each only for controls with a ratio in that
// direction.
int MLayoutClient::DetectResizability() {
  int result = 0;
  for (int i = 0; i < Controls.GetCount(); ++i) {
    MControl& c = *Controls[i];
    if (!c.Flags.Visible) continue;
    int const own = c.DetectResizability();
    if (RatioX(c) > 0) result |= own & 1;
    if (RatioY(c) > 0) result |= own & 2;
  }
  return result;
}

// ---- occupy-border layout ----

void MLayoutOccupyBorder::LoadDefinition(MXmlItem& item) {
  MLayout::LoadDefinition(item);
  if (item.HasAttribute("x1")) X1 = MLocale::StringToInteger(item.GetAttribute(), 10, nullptr);
  if (item.HasAttribute("y1")) Y1 = MLocale::StringToInteger(item.GetAttribute(), 10, nullptr);
  if (item.HasAttribute("x2")) X2 = MLocale::StringToInteger(item.GetAttribute(), 10, nullptr);
  Y2 = Y1;
}

void MLayoutOccupyBorder::Add(MControl*) { MThrowNotImplemented("add control to occupy-space layout"); }

MRectT<int> MLayoutOccupyBorder::ExecuteLayout(MControl&, MRectT<int> rect) {
  int const left = rect.left + X1, top = rect.top + Y1;
  // Borders wider than the rectangle leave one unit, not a negative size: edges 0 to 9 with X1 6
  // and X2 5 give left 6 and right max(6, 4) = 6.
  return MRectT<int>(left, top, std::max(left, rect.right - X2), std::max(top, rect.bottom - Y2));
}

void MLayoutOccupyBorder::GetSizeOrMinSize(MControl&, int& usedW, int& usedH, int& innerW, int& innerH, int& slack1,
                                           int& slack2, int& slack3, int& slack4, SizeComputer&) {
  int const space = GetLayoutSpace(1);
  usedH += Y1 + space + Y2;
  innerH = std::max(0, innerH - (Y1 + space + Y2));
  innerW = std::max(innerW, X1 + X2);
  usedW += X1 + space + X2;
  innerW = std::max(0, innerW - (X1 + space + X2));
  innerH = std::max(innerH, Y1 + Y2);
  slack1 = slack2 = slack3 = slack4 = 0;
}

// ---- switch layout ----

void MLayoutSwitch::ShowControl(MControl* control, char reinitialize) {
  if (Controls.GetCount() == 0) return;
  // A null control has no parent to ask, so the first control supplies the owner; the check above
  // guarantees there is one.
  MControl* owner = (control ? control : Controls[0])->Parent;
  // The visible flags change directly: no re-layout or repaint per control, one re-initialisation.
  for (int i = 0; i < Controls.GetCount(); ++i) Controls[i]->Flags.Visible = Controls[i] == control;
  if (reinitialize && owner) owner->Initialize();
}

MRectT<int> MLayoutSwitch::ExecuteLayout(MControl&, MRectT<int> rect) {
  for (int i = 0; i < Controls.GetCount(); ++i) {
    if (Controls[i]->Flags.Visible) {
      Controls[i]->LayoutItself(rect);
      return Empty;
    }
  }
  // With all controls hidden the space stays available.
  return rect;
}

void MLayoutSwitch::GetSizeOrMinSize(MControl&, int&, int&, int& innerW, int& innerH, int& slack1, int& slack2,
                                     int& slack3, int& slack4, SizeComputer& computer) {
  // Height comes first, because a plastic control's width is computed from the final height.
  int h = 0;
  for (int i = 0; i < Controls.GetCount(); ++i) {
    MControl& c = *Controls[i];
    if (AllControlsCount || c.Flags.Visible) h = std::max(h, computer.GetH(c));
  }
  int w = 0;
  for (int i = 0; i < Controls.GetCount(); ++i) {
    MControl& c = *Controls[i];
    if (AllControlsCount || c.Flags.Visible)
      w = std::max(w, c.Flags.Plastic ? c.GetPlasticSize(1, h) : computer.GetW(c));
  }
  innerW = std::max(innerW, w);
  innerH = std::max(innerH, h);
  slack1 = slack2 = slack3 = slack4 = 0;
}

// Hidden controls count too, whatever AllControlsCount says.
int MLayoutSwitch::DetectResizability() {
  int result = 0;
  for (int i = 0; i < Controls.GetCount(); ++i) result |= Controls[i]->DetectResizability();
  return result;
}
