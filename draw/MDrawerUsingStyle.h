#pragma once

#include "draw/MDrawer.h"
#include "draw/MDrawerToMBitmap.h"

class MControl;
class MStyle;

// A drawer (B is MDrawer, a sub-drawer, or MDrawerToMBitmap) that answers the style queries from
// a style for one control: icons, bitmaps, fonts and colours with the control and the drawer's
// own control state; metrics and unit conversion without them. The control state starts as the
// control's and may be changed for painting parts of the control in another state; the text
// shadow strength comes from the style when the control's text-shadow flag is set.
//
// The style and the control are borrowed. Everything of B starts at zero (no parent, no target),
// so a drawer fresh from the constructor answers the style queries and draws nothing.
template <class B>
class MDrawerUsingStyle : public B {
public:
  MDrawerUsingStyle(MControl& control, MStyle& style);

  MAlphaMask* GetIcon(MStdIcon::Enum icon) override;
  MBitmap* GetBitmap(MStdBitmap::Enum bitmap) override;
  // -1 is the control's own font choice; without a control, font 0.
  MFont* GetFont(MStdFont::Enum font) override;
  MColor GetColor(MStdColor::Enum color) override;
  MColor AdjustColor(MColor color) override;
  int GetMetrics(MStyleMetrics::Enum metric) override;
  int ConvertStandardX(int value) override;
  int ConvertStandardY(int value) override;
  MControlState::Set GetControlState() const override { return controlState; }
  void SetControlState(MControlState::Set state) override { controlState = state; }

  // ---- data ----
  MControl* styledControl;
  MControlState::Set controlState = 0;
  MStyle* style;
};

extern template class MDrawerUsingStyle<MDrawer>;
extern template class MDrawerUsingStyle<MDrawerToMBitmap>;
