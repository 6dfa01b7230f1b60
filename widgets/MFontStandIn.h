#pragma once

#include "gui/MControl.h"

// Stands a standard font in for a control's own while it lives (-1 stands in nothing), so a
// measure or paint in another font sets the control's font back however it ends.
class MFontStandIn {
public:
  MFontStandIn(MControl& control, int font) : control_(control), saved_(control.Font) {
    if (font != -1) control.Font = font;
  }
  ~MFontStandIn() { control_.Font = saved_; }
  MFontStandIn(MFontStandIn const&) = delete;
  MFontStandIn& operator=(MFontStandIn const&) = delete;

private:
  MControl& control_;
  int saved_;
};
