#pragma once

#include <memory>

#include "gui/MStyle.h"
#include "richtext/MContent.h"

class MControl;
class MXmlItem;

// Something an item carries along for its owner; deleted with the item when the item owns it.
class MListItemData {
public:
  virtual ~MListItemData() = default;
};

// One row of MListBox: a content that is shown and whose text is the row's id. A new item is
// enabled and has a check box; its content is a single-line empty text placed "left,center".
// Deleting the item deletes Data first when DataKind is 2 (owned).
struct MListBoxItem {
  static constexpr bool HasID = true;

  MListBoxItem();
  MListBoxItem(MListBoxItem const&) = delete;
  MListBoxItem& operator=(MListBoxItem const&) = delete;
  ~MListBoxItem();

  MString GetID() const { return Content.GetText(); }
  MContent GetContent(MControl*, MListItemState::Set) const { return Content; }
  // The content, then "check", "hascheckbox", "enabled" and "selected" into the state bits.
  void LoadDefinition(MXmlItem& item);

  // A new item's content layout: one line, placed "left,center".
  static void SingleLineLeftCentered(MContent& content);
  // "check", "hascheckbox" and "enabled" of an item definition into the state bits; absent
  // attributes leave their bits.
  static void LoadStateBits(MXmlItem& item, MListItemState::Set& state);

  // The content's height laid out in width pixels (its minimal height for width <= 0), measured
  // with the drawer the control measures with; 0 when the control has no style.
  static int CalculateItemHeight(MControl* control, int width, MContent& content);

  MListItemState::Set State = MListItemState::Enabled | MListItemState::HasCheckBox;
  MContent Content;
  int DataKind = 0;
  MListItemData* Data = nullptr;
};
