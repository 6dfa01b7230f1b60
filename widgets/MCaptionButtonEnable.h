#pragma once

#include "gui/MCaptionButton.h"
#include "gui/MTypeStorage.h"

class MContent;

// The "Enable" caption switch of a section: while off it disables its target (enable mode) or
// keeps it collapsed (expand mode).
class MCaptionButtonEnable : public MCaptionButton {
public:
  // Applies the storage's state to the target at once.
  MCaptionButtonEnable(MTypeStorage<char, char> const& storage, MControl* target, char expand, MContent const& content);

  // Brings the target in line with the switch; nothing without a target.
  void Actualise();
  // After a click: Actualise, then the target's window lays out again.
  void OnClickHandler(MOnItemParams<MCaptionButton*>& params);

  MControl* Target;
  char Expand;
};
