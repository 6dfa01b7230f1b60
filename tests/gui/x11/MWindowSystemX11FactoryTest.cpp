#include <gtest/gtest.h>

#include <cstdlib>

#include "gui/MWindows.h"
#include "gui/MWindowsModule.h"
#include "gui/x11/MWindowSystemX11.h"
#include "tests/gui/GuiTestSupport.h"

// The program's start-up installs the X11 system; a manager made without a system then runs on it.
TEST(X11Factory, TheInstalledFactoryMakesTheManagersWindowSystem) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  ASSERT_EQ(MWindowsInstance, nullptr);
  MWindowSystemX11::InstallAsDefault();
  MWindowsModule module;
  module.InitMWindows(nullptr, new guitest::TestStyle(), nullptr);
  MWindows::DefaultWindowSystemFactory = nullptr;
  ASSERT_NE(MWindowsInstance, nullptr);
  auto* system = dynamic_cast<MWindowSystemX11*>(MWindowsInstance->WindowSystem);
  ASSERT_NE(system, nullptr);
  EXPECT_NE(system->GetDisplay(), nullptr);
  module.CloseMWindows();
}
