/*
 * Fills popup menus from XML and holds the instantiation of the list box and menu templates for
 * MMenuItem rows. LoadDefinition calls itself for nested submenus, and each finished row passes to
 * the menu through AddItem.
 */
#include "lists/MMenu.h"

#include <memory>

#include "core/MLocale.h"
#include "io/MXmlItem.h"
#include "lists/MMenuTImpl.h"

template class MListBoxT<MList<MMenuItem, 2>>;
template class MMenuT<MList<MMenuItem, 2>>;

namespace {

class SeparatorItem : public MMenuItem {
public:
  SeparatorItem() : MMenuItem(0) {
    MContentData& data = Content.Change();
    data.SetSTML(MString("<hline>"));
    data.placement = MAlignment::Left;  // left, vertically centred
    // Without the Enabled bit ExecuteSelected returns before it reports or closes anything.
    State = MListItemState::HasCheckBox;
  }
};

}  // namespace

void MMenu::LoadDefinition(MXmlItem& element) {
  MMenuT::LoadDefinition(element);
  MXmlItem::Iterator rows;
  rows.Reset(element, "item");
  while (MXmlItem* child = rows.GetNext()) {
    int const icon = child->HasAttribute("icon") ? MStdIcon::ParseString(child->GetAttribute()) : -1;
    int const id = child->HasAttribute("id") ? static_cast<int>(MLocale::StringToInteger(child->GetAttribute(), 10)) : 0;
    auto item = std::make_unique<MMenuItem>(child->GetAttribute("text", MString()), icon, id);
    if (child->GetExistingSubItem("item")) {
      auto sub = std::make_unique<MMenu>(nullptr, MString());
      sub->LoadDefinition(*child);
      item->SubMenu = sub.release();
      // The row's destructor deletes the submenu because of this flag; without it the released
      // pointer would leak.
      item->OwnsSubMenu = true;
    }
    AddItem(item.release());
  }
}

void MMenu::AddSeparator() {
  if (GetCount() == 0) return;
  AddItem(new SeparatorItem);
}
