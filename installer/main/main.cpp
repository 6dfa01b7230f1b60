#include <cstdio>

#include "gui/MWindows.h"
#include "gui/x11/MWindowSystemX11.h"
#include "installer/MProgram.h"
#include "installer/MSetupStartUp.h"

#if MSETUP_SCRIPTING
#include "core/MException.h"
#include "gui/headless/MWindowSystemHeadless.h"
#include "installer/script/MSetupScript.h"
#endif

int main(int argc, char** argv) {
  MWindowSystemX11::InstallAsDefault();
  MRegisterSetupLayers();
#if MSETUP_SCRIPTING
  static MSetupScript script;
  try {
    if (script.LoadFromEnvironment()) {
      if (script.windowSystem == "headless")
        MWindows::DefaultWindowSystemFactory = [] { return static_cast<MWindowSystem*>(new MWindowSystemHeadless()); };
      MSetupScript::Install(&script);
    }
  } catch (MException& e) {
    MCHARBuffer const text = e.message.GetUTF8(true);
    std::fprintf(stderr, "%s\n", text.GetPointer() ? text.GetPointer() : "");
    return 3;
  }
#endif
  return MRunProgram(argc, argv);
}
