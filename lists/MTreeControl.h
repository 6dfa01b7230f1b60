#pragma once

#include "lists/MTreeControlItem.h"
#include "lists/MTreeControlT.h"

extern template class MTreeControlT<MTreeControlItem>;

// The tree of contents, the XML control "treecontrol": its definition gives the root as its first
// "item" element, the hierarchy as nested "item" elements, and may switch the check boxes on and
// open or close the whole tree.
class MTreeControl : public MTreeControlT<MTreeControlItem> {
public:
  MTreeControl(MControl* parent, MString const& id);

  // Replaces the root with a new empty item.
  void CreateRoot();
  // The tree attributes; the first "item" element as the root (an empty root without one); then
  // the item marked "selected" (no event), "checkboxes" (ItemChecks), "showroot" and "open"
  // (the whole tree opened or closed).
  void LoadDefinition(MXmlItem& item) override;
};
