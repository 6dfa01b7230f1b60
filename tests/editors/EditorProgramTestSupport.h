// An editor test standing for a program: its module as the application's and the window
// manager's, a temporary HOME for its user data (the preset files) and a private system root.
#pragma once

#include <filesystem>
#include <optional>

#include "gui/MWindowsModule.h"
#include "io/MModuleInstance.h"
#include "io/MSystemPathTestSeam.h"
#include "tests/support/MTempFolder.h"

namespace edtest {

// Built before the fixture's window: the module outlives the style's font, which its end would
// stop.
struct ProgramModuleHolder {
  MWindowsModule programModule;
};

// `Base` (a headless editor fixture) inside the program `name`: EnterProgram before the base's
// SetUp, LeaveProgram at the end of TearDown.
template <class Base>
class ProgramTest : public ProgramModuleHolder, public Base {
protected:
  void EnterProgram(char const* name) {
    std::filesystem::create_directories(folder.At("home"));
    home.emplace("HOME", folder.At("home").c_str());
    MSetSystemPathRootForTests(folder.M("root"));
    programModule.name = name;
    MApplicationInstance = &programModule;
    this->windows.Module = &programModule;
  }
  void LeaveProgram() {
    this->windows.Module = nullptr;
    MApplicationInstance = nullptr;
    MSetSystemPathRootForTests(MString());
    home.reset();
  }

  MTempFolder folder;
  std::optional<ScopedEnvironment> home;
};

}  // namespace edtest
