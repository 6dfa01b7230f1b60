#pragma once

#include "installer/MSetupPage.h"
class MXmlItem;

// The welcome and result pages: texts and programs of a definition item, the update offer.
// For now the page skips itself in both directions and commits nothing.
class MInfoSetupPage : public MSetupPage {
public:
  MInfoSetupPage(MControl* parent, MString id, MXmlItem*, char) : MSetupPage(parent, id) {}
  bool Do(int) override { return true; }
};
