#pragma once

// The installer's X11 tests: the X11 window system with and without openbox, the widgets
// registered, no window script left installed afterwards, and a temporary folder that holds the
// home folder and the fixed system folders, so no test creates /Applications or ~/Documents.
#include <filesystem>
#include <optional>

#include "installer/script/MSetupScript.h"
#include "io/MSystemPathTestSeam.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MTempFolder.h"
#include "lists/MXmlKeywords.h"
#include "widgets/RegisterWidgets.h"
// Last: Xlib defines names our headers use.
#include "tests/gui/x11/X11TestSupport.h"

class SetupX11Test : public x11test::ManagedTest<rttest::FontStyle> {
protected:
  void SetUp() override {
    ManagedTest::SetUp();
    RegisterWidgets();
    RegisterXmlKeywords();
    std::filesystem::create_directories(temp.At("home"));
    home_.emplace("HOME", temp.At("home").c_str());
    MSetSystemPathRootForTests(temp.M("root"));
  }
  void TearDown() override {
    MSetupScript::Install(nullptr);
    ManagedTest::TearDown();
    MSetSystemPathRootForTests(MString());
    home_.reset();
  }
  MTempFolder temp;

private:
  std::optional<ScopedEnvironment> home_;
};
