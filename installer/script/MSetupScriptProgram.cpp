// The test build's setup.bin plays the window script named by MSETUP_SCRIPT. Its entry is the
// shipped one (installer/main/main.cpp); this source, linked into that program only, puts a module
// factory before the installer's own: it reads the script, lets it choose the headless window
// system over the X11 one main installed, and installs it before the first window exists.
#include <cstdio>
#include <cstdlib>

#include "core/MException.h"
#include "gui/MWindows.h"
#include "gui/MYesNo.h"
#include "gui/headless/MWindowSystemHeadless.h"
#include "installer/MProgram.h"
#include "installer/MSetupApplication.h"
#include "installer/script/MSetupScript.h"

namespace {

MModule* MCreateScriptedSetupApplication() {
  static MSetupScript script;
  try {
    if (script.LoadFromEnvironment()) {
      if (script.windowSystem == "headless")
        MWindows::DefaultWindowSystemFactory = [] {
          // The program's questions stay boxes that the script answers, as on a display, rather
          // than the headless system's scripted answers, which this script does not give.
          MYesNoFunction const boxes = MShowYesNoFunction;
          auto* system = new MWindowSystemHeadless();
          MShowYesNoFunction = boxes;
          return static_cast<MWindowSystem*>(system);
        };
      MSetupScript::Install(&script);
    }
  } catch (MException& e) {
    // A script that cannot be read ends the run before any window, with the status of a run dry.
    MCHARBuffer const text = e.message.GetUTF8(true);
    std::fprintf(stderr, "%s\n", text.GetPointer() ? text.GetPointer() : "");
    std::exit(3);
  }
  return MCreateSetupApplication();
}

// Set before main: MModuleFactoryFunction starts as a constant, so no order of initialisation
// can undo this.
[[maybe_unused]] bool const scriptedFactoryInstalled = (MModuleFactoryFunction = MCreateScriptedSetupApplication, true);

}  // namespace
