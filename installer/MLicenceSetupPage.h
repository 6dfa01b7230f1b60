#pragma once

#include "installer/MSetupPage.h"
class MXmlItem;

// The licence agreement.
// For now the page skips itself in both directions and commits nothing.
class MLicenceSetupPage : public MSetupPage {
public:
  MLicenceSetupPage(MControl* parent, MString id, MXmlItem*) : MSetupPage(parent, id) {}
  bool Do(int) override { return true; }
};
