/*
 * Fills a list box from its XML definition: the shared attributes come first, then one owned row
 * per "item" element, then the settings that need those rows.
 */
#include "lists/MListBox.h"

#include <memory>

#include "io/MXmlItem.h"
#include "lists/MListBoxTImpl.h"
#include "widgets/MReadInt.h"

template class MListBoxT<MList<MListBoxItem, 2>>;

MListBox::MListBox(MControl* parent, MString const& id) : MListBoxT(parent, id) {}

void MListBox::LoadDefinition(MXmlItem& item) {
  MListBoxT::LoadDefinition(item);
  MTreeLock lock(*this, 1);
  CreateList();
  OwnsItems = true;
  MXmlItem::Iterator rows;
  rows.Reset(item, MString("item"));
  while (MXmlItem* row = rows.GetNext()) {
    auto listItem = std::make_unique<MListBoxItem>();
    listItem->LoadDefinition(*row);
    // Ownership passes only after the row has loaded, so an exception while reading frees it.
    List->Add(listItem.release());
  }
  int value = 0;
  // Read after the rows, since an index outside the list is ignored.
  if (MReadInt(item, "selected", value)) SetSelected(value, 0);
  if (MReadInt(item, "checkboxes", value)) ItemChecks = (value & 0xff) != 0;
  Actualise();
}
