/*
 * Instantiates the list and menu templates the header declares extern, and builds the menu's text
 * rows.
 */
#include "lists/MComboEditMenu.h"

#include "lists/MMenuTImpl.h"

template class MListBoxT<MList<MComboEditMenuItem, 2>>;
template class MMenuT<MList<MComboEditMenuItem, 2>>;

MComboEditMenuItem::MComboEditMenuItem(MString const& text) : MMenuItem(0), Text(text) {
  Content = MContent(text, MContent::SingleLine);
}
