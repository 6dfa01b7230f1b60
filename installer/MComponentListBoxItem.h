#pragma once

#include "core/MList.h"
#include "core/MString.h"
#include "installer/MSTMLListBoxItem.h"
#include "lists/MListBoxT.h"

class MXmlItem;

// One row of the components page: the definition elements it stands for (borrowed, the element
// that made the row first), its name in bold and, below it, the text of the creating element.
// Both are mark-up: tags inside them take effect.
class MComponentListBoxItem : public MSTMLListBoxItem<0> {
public:
  MComponentListBoxItem(MXmlItem* element, MString name);

  // "<b>name</b><justify>description"; selected does not change it.
  MSTML* GetMSTML(MControl* list, char selected) const override;

  MPointerList<MXmlItem> elements;
  MString name;
  MString description;
};

extern template class MListBoxT<MList<MComponentListBoxItem, 2>>;

// The scrolling list of component rows, each with its check box.
using MComponentListBox = MListBoxT<MList<MComponentListBoxItem, 2>>;
