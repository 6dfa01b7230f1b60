#pragma once

#include "core/MEvent.h"
#include "core/MEventParams.h"
#include "core/MObject.h"
#include "core/MStdIcon.h"
#include "lists/MListBoxItem.h"

class MBitmap;
template <class ListType>
class MMenuT;
class MMenuItem;
using MMenuBase = MMenuT<MList<MMenuItem, 2>>;

// One row of a popup menu: mark-up laid out as an icon cell and a text cell, the id the menu
// reports when the row is chosen, an optional submenu (opened instead of executing the row) and
// OnExecute, fired with the row as sender when the menu executes it. Texts are mark-up: "<b>" in
// a text shows bold. A row is disabled by clearing Enabled in State.
class MMenuItem : public MObject {
public:
  static constexpr bool HasID = false;

  // icon: an MStdIcon value, or -1 for none (an int: -1 is no value of the enumeration); a value
  // that is no standard icon leaves the icon cell empty.
  MMenuItem(MString const& text, int icon, int id);
  // Two lines: the text bold, the description below it.
  MMenuItem(MString const& text, MString const& description, int icon, int id);
  // The bitmap is referenced, not copied: it must outlive the row.
  MMenuItem(MString const& text, MBitmap& bitmap, int id);
  MMenuItem(MMenuItem const&) = delete;
  MMenuItem& operator=(MMenuItem const&) = delete;
  // Deletes an owned submenu and owned data.
  ~MMenuItem() override;

  MString GetID() const { return MString(); }
  MContent GetContent(MControl*, MListItemState::Set) const { return Content; }
  // The content's minimal height measured as the control measures; width and state are unused.
  int GetItemHeight(MControl* control, int width, MListItemState::Set state);

  MListItemState::Set State = MListItemState::Enabled | MListItemState::HasCheckBox;
  int ID = 0;
  MMenuBase* SubMenu = nullptr;
  bool OwnsSubMenu = false;
  MContent Content;
  MEvent<MOnNotifyParams> OnExecute;
  int DataKind = 0;
  MListItemData* Data = nullptr;

protected:
  // For rows that fill Content themselves.
  explicit MMenuItem(int id) : ID(id) {}
};
