#pragma once

#include "gui/MControl.h"
#include "gui/MStyle.h"

// Lengths in the style's standard units as pixels, by the style of the control's window or the
// default style; unchanged without either.
inline int MEditorStandardX(MControl const& control, int units) {
  MStyle* style = control.GetEffectiveStyle();
  return style ? style->ConvertStandardX(units) : units;
}

inline int MEditorStandardY(MControl const& control, int units) {
  MStyle* style = control.GetEffectiveStyle();
  return style ? style->ConvertStandardY(units) : units;
}
