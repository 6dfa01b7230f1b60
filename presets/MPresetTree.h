#pragma once

#include "core/MString.h"
#include "gui/MStyle.h"
#include "io/MTree.h"
#include "lists/MTreeControlT.h"
#include "richtext/MContent.h"

class MControl;
class MXmlItem;

// One folder of a preset window's tree: a "Directory" element of the window's copy of the preset
// file (the copy's root for the root item, whose name is empty). The item owns its sub-folders
// and only borrows the element: deleting items never touches the XML. The name is the item's id
// in saved tree state.
class MPresetTree : public MTree<MPresetTree> {
public:
  MPresetTree() = default;
  MPresetTree(MString const& name, MXmlItem* element) : Name(name), Element(element) {}

  // Builds the sub-folders of element below this item, depth first in document order: one per
  // "Directory" sub-element (any case), except "Randomizer" and "Randomizer Multi" (ignoring
  // case and diacritics) with everything in them, at every depth; each item's sub-folders sorted
  // by name ignoring case. A folder without "Name" throws "Could not find required attribute
  // ({0})."; the items made until then stay.
  void Load(MXmlItem& element);

  // Appends an item created with new as the last sub-folder (unsorted); this item owns it.
  void AddSubItem(MPresetTree* child) { AppendSubItem(child); }
  // Deletes the sub-folder at index with everything below it; "Index out of range." otherwise.
  void DeleteSubItem(int index);
  void DeleteSubItems() { DeleteAllSubItems(); }

  // ---- what the tree template and MTree ask of an item ----
  bool HasSubItems() const { return GetSubItemCount() > 0; }
  void SetOpen(bool open) { State = open ? (State | MListItemState::Open) : (State & ~MListItemState::Open); }
  MString GetID() const { return Name; }
  // The name as text; the root shows "Default" (translated) in italics.
  MContent GetContent(MControl*, MListItemState::Set) const;
  bool Matches(MXmlItem* const& element) const { return Element == element; }
  void ForgetSubItem(MPresetTree*) {}

  MListItemState::Set State = MListItemState::Enabled | MListItemState::Open | MListItemState::HasCheckBox;
  MString Name;
  MXmlItem* Element = nullptr;
};

extern template class MTreeControlT<MPresetTree>;

// The folder tree of a preset window.
using MPresetTreeControl = MTreeControlT<MPresetTree>;
