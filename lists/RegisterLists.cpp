#include "lists/RegisterLists.h"

#include "gui/MXmlLoader.h"
#include "lists/MListBox.h"
#include "lists/MMenuBar.h"
#include "lists/MTabSet.h"

void RegisterLists() {
  static bool done = false;
  if (done) return;
  done = true;
  MControl::XmlLoader.RegisterControl<MListBox>("listbox");
  MControl::XmlLoader.RegisterControl<MTabSet>("tabset");
  MControl::XmlLoader.RegisterControl<MMenuBar>("menubar");
}
