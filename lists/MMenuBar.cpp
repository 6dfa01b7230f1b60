/*
 * Builds the menu bar from XML, leaving each nested popup to MMenu::LoadDefinition and the
 * caption's own content to MContent.
 */
#include "lists/MMenuBar.h"

#include <memory>

#include "io/MXmlItem.h"
#include "lists/MMenuBarTImpl.h"

template class MMenuBarT<MMenu>;

void MMenuBar::LoadDefinition(MXmlItem& element) {
  MControl::LoadDefinition(element);
  MXmlItem::Iterator captions;
  captions.Reset(element, "item");
  while (MXmlItem* child = captions.GetNext()) {
    std::unique_ptr<MMenu> menu;
    if (child->GetExistingSubItem("item")) {
      menu = std::make_unique<MMenu>(nullptr, MString());
      menu->LoadDefinition(*child);
    }
    MContent content;
    content.LoadDefinition(*child);
    // The two flags mark the popup as owned and the caption as enabled.
    AddItem(new Item(content, menu.release(), 1, 1));
  }
}
