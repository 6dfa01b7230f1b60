#pragma once

#include <cstddef>

#include "io/MTree.h"
#include "lists/MListBoxItem.h"

// One node of MTreeControl: a caption content (whose text is the node's id), the state bits of a
// list item plus Open, and the owned sub-items with their links (MTree). A new item is enabled,
// open and has a check box; its content is a single-line empty text placed "left,center".
// Deleting an item deletes Data first when DataKind is 2 (owned), then the content, then the whole
// subtree without one call frame per level. Links and levels are right when a hierarchy is built
// from the root down with AddSubItem.
class MTreeControlItem : public MTree<MTreeControlItem> {
public:
  MTreeControlItem();
  ~MTreeControlItem();

  // Items come from one pool, side by side in the order they are made: a tree built from the root
  // down lies in memory in the order its walks visit it, apart from the content records.
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;

  // Appends an item created with new as the last sub-item, which this item then owns.
  void AddSubItem(MTreeControlItem* child) { AppendSubItem(child); }

  // ---- what the tree template asks of an item ----
  bool HasSubItems() const { return GetSubItemCount() > 0; }
  void SetOpen(bool open) { State = open ? (State | MListItemState::Open) : (State & ~MListItemState::Open); }
  MString GetID() const { return Content.GetText(); }
  MContent GetContent(MControl*, MListItemState::Set) const { return Content; }

  // Reads the content, "check", "hascheckbox", "enabled" and "open", then one sub-item per "item"
  // element, depth first. Returns the item to select: the last in document order whose
  // "selected" is non-zero, or null.
  MTreeControlItem* LoadDefinition(MXmlItem& item);

  MListItemState::Set State = MListItemState::Enabled | MListItemState::Open | MListItemState::HasCheckBox;
  MContent Content;
  int DataKind = 0;
  MListItemData* Data = nullptr;
};
