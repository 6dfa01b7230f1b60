#pragma once

#include "lists/MMenuItem.h"
#include "lists/MMenuT.h"

extern template class MListBoxT<MList<MMenuItem, 2>>;
extern template class MMenuT<MList<MMenuItem, 2>>;

// The popup menu that can be filled from XML; its rows are MMenuItems, its submenus MMenus.
class MMenu : public MMenuT<MList<MMenuItem, 2>> {
public:
  MMenu(MControl* owner, MString const& id) : MMenuT(owner, id) {}

  // The list box attributes, then one row per "item" child ("text", "icon" keyword, decimal
  // "id"); an item with "item" children gets an owned submenu loaded from that same element.
  void LoadDefinition(MXmlItem& item) override;
  // A disabled horizontal line with ID 0; nothing on an empty menu.
  void AddSeparator();
};
