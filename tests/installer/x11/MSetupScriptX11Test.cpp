// The window script player on the X11 window system (under Xvfb, with and without openbox): the
// loops' hook reaches it and its rules act on real windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "widgets/MMessageDialog.h"
// Last: Xlib defines names our headers use.
#include "SetupX11Fixture.h"

namespace msetupscriptx11test {
namespace {

class SetupScriptX11Test : public SetupX11Test {};

TEST_P(SetupScriptX11Test, RulesAnswerARealBox) {
  if (!Ready()) return;
  MSetupScript script;
  script.Parse("x11\ntranscript " + temp.At("transcript") + "\nbox corrupt | screenshot | " + temp.At("box.png") +
               "\nbox corrupt | answer | Yes\n");
  MSetupScript::Install(&script);
  EXPECT_TRUE(MShowYesNo(MContent("The installer is corrupt.", MContent::SingleLine), nullptr, 0));
  EXPECT_GT(std::filesystem::file_size(temp.At("box.png")), 100u);
  std::string const transcript = temp.ReadFile("transcript");
  EXPECT_NE(transcript.find("box \"Question\" \"The installer is corrupt.\" buttons Yes,No answer Yes\n"),
            std::string::npos)
      << transcript;
}

INSTANTIATE_TEST_SUITE_P(WindowManager, SetupScriptX11Test, ::testing::Values(false, true),
                         [](auto const& info) { return std::string(info.param ? "Openbox" : "None"); });

}  // namespace
}  // namespace msetupscriptx11test
