#pragma once

#include "lists/MMenu.h"
#include "lists/MMenuBarT.h"

extern template class MMenuBarT<MMenu>;

// The menu bar of XML definitions, the control "menubar": one caption per "item" element, with an
// owned popup MMenu loaded from the element when it has "item" children of its own.
class MMenuBar : public MMenuBarT<MMenu> {
public:
  MMenuBar(MControl* parent, MString const& id) : MMenuBarT(parent, id) {}

  void LoadDefinition(MXmlItem& item) override;
};
