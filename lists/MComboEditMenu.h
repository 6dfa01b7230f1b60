#pragma once

#include "lists/MMenuItem.h"
#include "lists/MMenuT.h"

// One row of the combo edit's drop-down: a plain single-line text, ID 0, and the text the edit
// takes over when the row is chosen. (The combo edit names it MComboEdit::MenuItem.)
class MComboEditMenuItem : public MMenuItem {
public:
  explicit MComboEditMenuItem(MString const& text);

  MString Text;
};

extern template class MListBoxT<MList<MComboEditMenuItem, 2>>;
extern template class MMenuT<MList<MComboEditMenuItem, 2>>;

// The drop-down menu of a combo edit: every row has ID 0, so after the menu closed ResultID is 0
// when a row was chosen (ChosenItem tells which) and -1 when it was cancelled.
using MComboEditMenu = MMenuT<MList<MComboEditMenuItem, 2>>;
