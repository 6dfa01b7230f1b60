/*
 * Plugs the menus of this folder into code that reaches them only through function pointers. A
 * popup is built from plain rows, handed over as an MControl, and later passed back to have its
 * chosen ID read.
 */
#include "lists/RegisterLists.h"

#include <memory>

#include "gui/MXmlLoader.h"
#include "lists/MComboEdit.h"
#include "lists/MListBox.h"
#include "lists/MMenu.h"
#include "lists/MMenuBar.h"
#include "lists/MTabSet.h"
#include "lists/MTreeControl.h"
#include "lists/MValueSetMenu.h"
#include "lists/MXmlKeywords.h"
#include "widgets/MControlValue.h"
#include "widgets/MPopupMenuHook.h"

namespace {

MControl* MakePopupMenu(std::vector<MPopupMenuRow> const& rows) {
  auto menu = std::make_unique<MMenu>(nullptr, MString());
  for (MPopupMenuRow const& row : rows) {
    auto item = std::make_unique<MMenuItem>(row.Text, row.Icon, row.ID);
    if (!row.Enabled) item->State &= ~MListItemState::Enabled;
    // The menu takes over each item here, so release comes only once the item is fully set up.
    menu->AddItem(item.release());
  }
  return menu.release();
}

// Returns -1 for a control that is not an MMenu and for a menu closed without a choice.
int PopupMenuChosenID(MControl& menu) {
  auto* popup = dynamic_cast<MMenu*>(&menu);
  return popup && popup->ChosenItem ? popup->ResultID : -1;
}

}  // namespace

void RegisterLists() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterXmlKeywords();
  MPopupMenuFunctions.Make = MakePopupMenu;
  MPopupMenuFunctions.ChosenID = PopupMenuChosenID;
  MControlValue::ShowValueSetMenuFunction = MShowValueSetMenu;
}
