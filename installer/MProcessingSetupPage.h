#pragma once

#include "installer/MSetupPage.h"

// The page that installs what the definition lists.
// For now the page skips itself in both directions and commits nothing.
class MProcessingSetupPage : public MSetupPage {
public:
  MProcessingSetupPage(MControl* parent, MString id) : MSetupPage(parent, id) {}
  bool Do(int) override { return true; }
};
