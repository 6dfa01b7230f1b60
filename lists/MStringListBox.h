#pragma once

#include "lists/MListBoxItem.h"
#include "lists/MListBoxT.h"

// One row of a string list box: a plain text that is both what the row shows (one line, placed
// "left,top") and its id. Its creator fills the fields; deleting it deletes Data first when
// DataKind is 2 (owned).
struct MStringListBoxItem {
  static constexpr bool HasID = true;

  MStringListBoxItem() = default;
  MStringListBoxItem(MStringListBoxItem const&) = delete;
  MStringListBoxItem& operator=(MStringListBoxItem const&) = delete;
  ~MStringListBoxItem();

  MString GetID() const { return Text; }
  // A new single-line content of the text for each call.
  MContent GetContent(MControl*, MListItemState::Set) const { return MContent(Text, MContent::SingleLine); }

  MListItemState::Set State = 0;
  MString Text;
  int DataKind = 0;
  MListItemData* Data = nullptr;
};

extern template class MListBoxT<MList<MStringListBoxItem, 2>>;

// The list box of plain texts.
using MStringListBox = MListBoxT<MList<MStringListBoxItem, 2>>;
