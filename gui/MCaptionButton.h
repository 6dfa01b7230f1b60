#pragma once

#include "core/MEvent.h"
#include "core/MObject.h"
#include "core/MString.h"

class MControl;
class MXmlItem;

// A control with an on/off state of its own (a switch button). A caption-button control answers
// its state through it, so the control core can copy the state into the button's record.
class MSwitchable {
public:
  virtual ~MSwitchable() = default;
  virtual bool IsSwitched() const = 0;
};

// An extra button in a control's caption. The control owns it (UserCaptionButtons) and deletes
// it through this base; it can mirror a switch kept elsewhere (Switch, read and written by the
// style when the button is clicked).
class MCaptionButton : public MEventTarget {
public:
  // The key under which a caption-button control made by the style keeps (borrowed) its record
  // in SystemData ("IBCC").
  static constexpr int ControlKey = 0x49424343;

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
