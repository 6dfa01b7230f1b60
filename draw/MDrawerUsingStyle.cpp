/*
 * Forwards each style query to the borrowed style, adding the control and the drawer's control
 * state where the call takes them. The state is read at each query, so a change made between two
 * queries affects only the later one.
 */
#include "draw/MDrawerUsingStyle.h"

#include "gui/MControl.h"
#include "gui/MStyle.h"

template <class B>
MDrawerUsingStyle<B>::MDrawerUsingStyle(MControl& control, MStyle& style_) : styledControl(&control), style(&style_) {
  controlState = control.GetControlState();
  this->textShadowStrength =
      control.Flags.TextShadow ? static_cast<unsigned char>(style_.GetTextShadowAlpha(control)) : 0;
}

template <class B>
MAlphaMask* MDrawerUsingStyle<B>::GetIcon(MStdIcon::Enum icon) {
  return style->GetIcon(icon, styledControl, controlState);
}

template <class B>
MBitmap* MDrawerUsingStyle<B>::GetBitmap(MStdBitmap::Enum bitmap) {
  return style->GetBitmap(bitmap, styledControl, controlState);
}

template <class B>
MFont* MDrawerUsingStyle<B>::GetFont(MStdFont::Enum font) {
  // The -1 is resolved here, so the style receives the control's actual choice.
  if (static_cast<int>(font) == -1) {
    font = styledControl ? static_cast<MStdFont::Enum>(styledControl->Font) : MStdFont::Enum(0);
  }
  return style->GetFont(font, styledControl, controlState);
}

template <class B>
MColor MDrawerUsingStyle<B>::GetColor(MStdColor::Enum color) {
  return style->GetColor(color, styledControl, controlState);
}

template <class B>
MColor MDrawerUsingStyle<B>::AdjustColor(MColor color) {
  return style->AdjustColor(color, styledControl, controlState);
}

template <class B>
int MDrawerUsingStyle<B>::GetMetrics(MStyleMetrics::Enum metric) {
  return style->GetMetrics(metric);
}

template <class B>
int MDrawerUsingStyle<B>::ConvertStandardX(int value) {
  return style->ConvertStandardX(value);
}

template <class B>
int MDrawerUsingStyle<B>::ConvertStandardY(int value) {
  return style->ConvertStandardY(value);
}

// The member bodies are visible only in this file, so a further base class needs its own
// instantiation here, or its users fail to link.
template class MDrawerUsingStyle<MDrawer>;
template class MDrawerUsingStyle<MDrawerToMBitmap>;
