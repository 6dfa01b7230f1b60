#pragma once

#include <vector>

#include "core/MString.h"

class MControl;

// A context menu of a widget, which the lists build: the widget describes its rows and asks the
// installed functions for a menu window and, after it closed, for the chosen row. RegisterLists
// installs them; until then Make is null and a widget offers no menu. GUI thread.
struct MPopupMenuRow {
  MString Text;   // mark-up, already translated
  int Icon = -1;  // an MStdIcon value, -1 for none
  int ID = 0;
  bool Enabled = true;
};

struct MPopupMenuHooks {
  // A new hidden menu window of the rows; the caller owns it and shows it (ShowModal, DoModal).
  // Its close event fires when it closes.
  MControl* (*Make)(std::vector<MPopupMenuRow> const& rows) = nullptr;
  // The ID of the row chosen when a menu from Make last closed; -1 when it was dismissed.
  int (*ChosenID)(MControl& menu) = nullptr;
};

extern MPopupMenuHooks MPopupMenuFunctions;
