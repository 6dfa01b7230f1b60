#pragma once

#include "lists/MListBoxItem.h"
#include "lists/MListBoxT.h"

extern template class MListBoxT<MList<MListBoxItem, 2>>;

// The list box of contents, the XML control "listbox": its definition lists the rows as "item"
// elements (each a content with its state bits) and may choose the selected row and switch the
// check boxes on.
class MListBox : public MListBoxT<MList<MListBoxItem, 2>> {
public:
  MListBox(MControl* parent, MString const& id);

  // The list box attributes, one row per "item" element, then "selected" (an index, no event) and
  // "checkboxes" (ItemChecks).
  void LoadDefinition(MXmlItem& item) override;
};
