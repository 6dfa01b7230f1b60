#pragma once

#include "io/MModuleInstance.h"
#include "lists/MXmlKeywords.h"
#include "widgets/RegisterWidgets.h"

// The program a preset test stands for: the controls and keywords registered, and the module
// "synth" as the application whose user data folder holds the preset files.
inline void EnterPresetSandbox(MModule& module) {
  RegisterWidgets();
  RegisterXmlKeywords();
  module.name = "synth";
  MApplicationInstance = &module;
}
