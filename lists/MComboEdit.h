#pragma once

#include "lists/MComboEditMenu.h"
#include "widgets/MEdit.h"

class MButton;
class MStringList;

// A single-line edit with a "Menu" button at its right edge that drops down a menu of predefined
// texts; choosing one puts it into the edit (through SetText: no change event). Up and Down open
// the menu too and never move the text cursor. The combo edit owns the menu (a window of its own,
// without parent) and its rows; the button is a child control. GUI thread; the menu is shown
// non-blocking and reports its choice through its close event.
class MComboEdit : public MEdit {
public:
  using MenuItem = MComboEditMenuItem;

  MComboEdit(MControl* parent, MString const& id, MString const& text = MString());
  ~MComboEdit() override;

  // The edit's attributes, then the rows of the "items" element: one per "item", whose "text" is
  // required.
  void LoadDefinition(MXmlItem& item) override;
  void GetHelpInfo(MXmlItem& item) override;
  bool HasHelpInfo() const override { return true; }
  int Event(MSystemEventParams const& event) override;

  // Replaces the menu's rows by one per string, in order.
  void SetList(MStringList const& list);
  void InitMenuButton();
  void OnMenuButtonClick(MOnClickParams& params);
  void OnShowMenuHandler(MOnNotifyParams& params);

  MComboEditMenu Menu{nullptr, MString()};
  MButton* MenuButton = nullptr;
};
