// The window script player on the X11 window system (under Xvfb): the loops' hook reaches it and
// its rules act on real windows.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gui/MWindows.h"
#include "gui/x11/MWindowSystemX11.h"
#include "installer/script/MSetupScript.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MTempFolder.h"
#include "widgets/MMessageDialog.h"
#include "widgets/RegisterWidgets.h"

namespace {

class SetupScriptX11Test : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    RegisterWidgets();
    MWindows::EnableGPU = false;
    windows.WindowSystem = &system;
    windows.DefaultStyle = &style;
    MWindowsInstance = &windows;
    system.Initialize(windows);
  }
  void TearDown() override {
    MSetupScript::Install(nullptr);
    MWindowsInstance = nullptr;
    windows.WindowSystem = nullptr;
    windows.DefaultStyle = nullptr;
    MWindows::EnableGPU = true;
  }

  MTempFolder temp;
  MWindows windows;
  MWindowSystemX11 system;
  rttest::FontStyle style;
};

TEST_F(SetupScriptX11Test, RulesAnswerARealBox) {
  MSetupScript script;
  script.Parse("x11\ntranscript " + temp.At("transcript") + "\nbox corrupt | screenshot | " + temp.At("box.png") +
               "\nbox corrupt | answer | Yes\n");
  MSetupScript::Install(&script);
  EXPECT_TRUE(MShowYesNo(MContent("The installer is corrupt.", 0x18), nullptr, 0));
  EXPECT_GT(std::filesystem::file_size(temp.At("box.png")), 100u);
  std::string const transcript = temp.ReadFile("transcript");
  EXPECT_NE(transcript.find("box \"Question\" \"The installer is corrupt.\" buttons Yes,No answer Yes\n"),
            std::string::npos)
      << transcript;
}

}  // namespace
