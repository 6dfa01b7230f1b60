#pragma once

#include "widgets/MControlValueVerticalDragging.h"

// A small value control edited by vertical dragging, painted as a button (or as an edit field)
// with a translucent bar as long as the value's ratio behind its text.
class MValueButton : public MControlValueVerticalDragging {
public:
  MValueButton(MControl* parent, MString const& id, MValue* value = nullptr, char valueOwned = 0, char buttonLook = 1);

  int DetectResizability() override;
  void GetHelpInfo(MXmlItem& item) override;
};
