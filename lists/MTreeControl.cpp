/*
 * Instantiates the tree template for its XML-defined item type and builds such a tree from a
 * definition: base attributes, a fresh root, the nested items, then the selection and the switches
 * for the whole tree.
 */
#include "lists/MTreeControl.h"

#include "io/MXmlItem.h"
#include "lists/MTreeControlTImpl.h"
#include "widgets/MReadInt.h"

template class MTreeControlT<MTreeControlItem>;

MTreeControl::MTreeControl(MControl* parent, MString const& id) : MTreeControlT(parent, id) {}

void MTreeControl::CreateRoot() { SetRoot(new MTreeControlItem); }

void MTreeControl::LoadDefinition(MXmlItem& item) {
  MTreeControlT::LoadDefinition(item);
  MTreeLock lock(*this, 1);
  CreateRoot();
  OwnsRoot = true;
  MXmlItem* rootElement = item.GetSubItem(MString("item"));
  MTreeControlItem* selected = Root->LoadDefinition(*rootElement);
  Actualise();
  if (selected) SetSelectedItem(selected, 0);
  int value = 0;
  if (MReadInt(item, "checkboxes", value)) ItemChecks = (value & 0xff) != 0;
  if (MReadInt(item, "showroot", value)) ShowRoot = value != 0;
  // Comes after the items are loaded, so it overrides their own "open" values.
  if (MReadInt(item, "open", value)) ExpandTree(nullptr, static_cast<char>(value != 0));
}
