#pragma once

#include "installer/MSetupPage.h"

// The choice of the components to install.
// For now the page skips itself in both directions and commits nothing.
class MComponentSetupPage : public MSetupPage {
public:
  MComponentSetupPage(MControl* parent, MString id) : MSetupPage(parent, id) {}
  bool Do(int) override { return true; }
};
