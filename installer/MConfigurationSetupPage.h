#pragma once

#include "installer/MSetupPage.h"

// The choice of the configuration.
// For now the page skips itself in both directions and commits nothing.
class MConfigurationSetupPage : public MSetupPage {
public:
  MConfigurationSetupPage(MControl* parent, MString id) : MSetupPage(parent, id) {}
  bool Do(int) override { return true; }
};
