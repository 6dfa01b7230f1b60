/*
 * Instantiates the string list box once and frees a row's owned data.
 */
#include "lists/MStringListBox.h"

#include "lists/MListBoxTImpl.h"

template class MListBoxT<MList<MStringListBoxItem, 2>>;

MStringListBoxItem::~MStringListBoxItem() {
  if (DataKind == 2) delete Data;
  DataKind = 0;
  Data = nullptr;
}
