#include "lists/RegisterLists.h"

#include "gui/MXmlLoader.h"
#include "lists/MListBox.h"
#include "lists/MValueSetMenu.h"
#include "widgets/MControlValue.h"

void RegisterLists() {
  static bool done = false;
  if (done) return;
  done = true;
  MControl::XmlLoader.RegisterControl<MListBox>("listbox");
  MControlValue::ValueMenus.Show = MShowValueSetMenu;
  MControlValue::ValueMenus.ChosenIndex = MValueSetMenuChosenIndex;
}
