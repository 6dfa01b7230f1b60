#pragma once

#include "core/MEvent.h"
#include "core/MObject.h"
#include "core/MString.h"

class MControl;

// An extra button in a control's caption. The control owns it (UserCaptionButtons) and deletes
// it through this base; it can mirror a switch kept elsewhere (Switch, read and written by the
// style when the button is clicked).
class MCaptionButton : public MEventTarget {
public:
  MCaptionButton() = default;

  bool Shown = true;
  MString Name;
  MString HelpText;
  char* Switch = nullptr;   // borrowed switch storage, or none
  char SwitchSaved = 0;     // the switch's value when it was last saved
  char Clicked = 0;
  MControl* Owner = nullptr;
  MEvent<MOnItemParams<MCaptionButton*>> OnItem;
};
