#pragma once

#include "installer/MSetupPage.h"

// The installation folders.
// For now the page skips itself in both directions and commits nothing.
class MDirectorySetupPage : public MSetupPage {
public:
  MDirectorySetupPage(MControl* parent, MString id) : MSetupPage(parent, id) {}
  bool Do(int) override { return true; }
};
