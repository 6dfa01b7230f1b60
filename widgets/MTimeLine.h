#pragma once

#include "core/MList.h"
#include "gui/MControl.h"
#include "richtext/MContent.h"

// A row of step captions under a line with one dot per step: the current step has a big dot and
// full opacity, the others small dots and faded captions. The steps are borrowed; the owner keeps
// them alive, sets CurrentStep and invalidates the control. GUI thread only.
class MTimeLine : public MControl {
public:
  MTimeLine(MControl* parent, MString const& id, MList<MContent, MItemType::OwnedPointer>* steps);

  void GetMinimalClientAreaSize(int& width, int& height) override;
  void Paint(MDrawer& drawer) override;

  MList<MContent, MItemType::OwnedPointer>* Steps;
  int CurrentStep = 0;
  int CurrentStepFont = -1;  // an MStdFont for the current step; -1 keeps the control's font
};
