#pragma once

#include "core/MEvent.h"
#include "core/MObject.h"
#include "core/MString.h"

class MControl;
class MXmlItem;

// An extra button in a control's caption. The control owns it (UserCaptionButtons) and deletes
// it through this base; it can mirror a switch kept elsewhere (Switch, read and written by the
// style when the button is clicked).
class MCaptionButton : public MEventTarget {
public:
  MCaptionButton() = default;

  bool Shown = true;
  MString Name;
  MString HelpText;
  char* Switch = nullptr;  // borrowed switch storage, or none
  char SwitchSaved = 0;    // the switch's value when it was last saved
  char Clicked = 0;
  bool SaveSwitch = false;  // the switch's state is kept in the window's saved state
  bool Loaded = false;      // LoadState has run for this button
  MControl* Owner = nullptr;
  MEvent<MOnItemParams<MCaptionButton*>> OnItem;

  // With SaveSwitch: writes the switch under the button's name (1 or 0) and answers true.
  bool SaveState(MXmlItem& item);
  // With SaveSwitch: reads the switch back (its low byte); an absent attribute keeps the switch.
  void LoadState(MXmlItem& item);
};
