#pragma once

// The one painter of a row for the list box and the tree control templates.
#include "draw/MDrawer.h"
#include "gui/MControl.h"
#include "gui/MStyle.h"

// A row as the list box or the tree shows it.
struct MListRow {
  MRectT<int> rect;               // the whole row: its background
  MRectT<int> content;            // where the content goes, right of the check box when there is one
  MListItemState::Set state;      // the item's state with the selected bit as the control decided it
  char current = 0;               // the row holds the cursor
  MRectT<int> const* checkBox{};  // the check box, or null for none
};

// Paints the row's background in the item state, then what decorate adds (the tree's lines), the
// check box, and last paintContent(controlState). All of it under the control's state, without
// Enabled for a disabled item; the drawer's state is restored afterwards.
template <class Decorate, class PaintContent>
void MPaintListRow(MControl& control, MDrawer& drawer, MListRow const& row, Decorate&& decorate,
                   PaintContent&& paintContent) {
  MStyle* style = control.GetEffectiveStyle();
  MControlState::Set controlState = control.GetControlState();
  if (!(row.state & MListItemState::Enabled)) controlState &= ~MControlState::Enabled;
  MControlState::Set const saved = drawer.GetControlState();
  drawer.SetControlState(controlState);
  if (style) {
    style->PaintControlItem(control, drawer, row.rect, row.state, row.current);
    decorate(*style);
    if (row.checkBox) style->PaintControlCheck(control, drawer, row.state, *row.checkBox);
  }
  paintContent(controlState);
  drawer.SetControlState(saved);
}
