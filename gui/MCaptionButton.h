#pragma once

#include "core/MEvent.h"
#include "core/MObject.h"
#include "core/MString.h"
#include "core/MVector2DT.h"
#include "gui/MTagTable.h"
#include "gui/MTypeStorage.h"

class MContent;
class MControl;
class MDocumentationContext;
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

  // The flags the style maps onto the button control it makes.
  enum Flag : unsigned short {
    Visible = 0x01,
    Switchable = 0x02,
    Unswitchable = 0x04,
    UseSwitchedContent = 0x08,
    Separated = 0x10,
    Enabled = 0x20,
    Documented = 0x40,
    AutomaticSize = 0x80,
    UpperCase = 0x100,
  };
  static constexpr unsigned short DefaultFlags = 0x01E5;

  explicit MCaptionButton(bool switchable = false)
      : Flags(static_cast<unsigned short>(DefaultFlags | (switchable ? Switchable : 0))) {}
  // A named button showing the content (a copy); a switch keeps its state in the storage: the
  // caller's char it is bound to, or its own char (with the storage's value when it has one).
  MCaptionButton(MString const& name, MContent const& content, char switchable,
                 MTypeStorage<char, char> const& storage);
  ~MCaptionButton() override;

  // Both copy the content (defined with the content, in richtext/).
  void SetContent(MContent const& content);
  void SetSwitchedContent(MContent const& content);

  unsigned short Flags;
  MObject* Content = nullptr;          // owned MContent, or none
  MObject* SwitchedContent = nullptr;  // owned MContent, or none
  MVector2DT<int> MinimalClientSize;   // rules the button's size without AutomaticSize
  MControl* Control = nullptr;         // the button control the style shows for it, or none
  MTagTableT<8> Tags;                  // the style's records on the button

  bool Shown = true;
  MString Name;
  MString HelpText;
  MTypeStorage<char, char> SwitchStorage;  // the switch's state (own or bound)
  char* Switch = nullptr;  // where the switch is kept (SwitchStorage's variable, or borrowed), or none
  char SwitchSaved = 0;    // the switch's value when it was last saved
  char Clicked = 0;
  bool SaveSwitch = false;  // the switch's state is kept in the window's saved state
  bool Loaded = false;      // LoadState has run for this button
  MControl* Owner = nullptr;
  MEvent<MOnItemParams<MCaptionButton*>> OnItem;
  // Runs while the owner's documentation is written (in documentation mode), so the button can
  // document what it opens.
  MEvent<MOnItemParams<MDocumentationContext*>> OnDocumentation;

  // With SaveSwitch: writes the switch under the button's name (1 or 0) and answers true.
  bool SaveState(MXmlItem& item);
  // With SaveSwitch: reads the switch back (its low byte); an absent attribute keeps the switch.
  void LoadState(MXmlItem& item);
};
