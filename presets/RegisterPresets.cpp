/*
 * Points three hooks at their implementations on the first call only, the flag being set before
 * the assignments; the wizard hook returns a newly allocated MStyleWizard each time.
 */
#include "presets/RegisterPresets.h"

#include "gui/MWindows.h"
#include "presets/MBaseStyleConfigurationWindow.h"
#include "presets/MBaseStylePresetManager.h"
#include "presets/MStyleWizard.h"
#include "styles/MBaseStyle.h"

void RegisterPresets() {
  static bool done = false;
  if (done) return;
  done = true;
  MBaseStyle::ColorSchemeLoader = &MLoadStyleColorScheme;
  MBaseStyle::ConfigurationWindow = &MShowBaseStyleConfiguration;
  MWindows::StyleWizardFactory = [](MString const& name) -> MControl* { return new MStyleWizard(name); };
}
