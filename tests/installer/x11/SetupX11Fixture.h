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
#include "widgets/MProgressBar.h"
#include "widgets/RegisterWidgets.h"
// Last: Xlib defines names our headers use.
#include "tests/gui/x11/X11TestSupport.h"

// Paints every control white and a progress bar's done part green, so that a picture of the
// screen tells a painted window from one that is not, and how far a bar is. Controls are at least
// 16 pixels high (the test style gives them no height of their own).
class PaintedStyle : public rttest::FontStyle {
public:
  static constexpr unsigned Green = 0x00C000;
  PaintedStyle() { minimalClient = MVector2DT<int>(0, 16); }
  bool PaintBackground(MControl& control, MDrawer& drawer) override {
    MVector2DT<int> const size = control.GetSizeInUse();
    drawer.FillRectangle(MRectT<int>(0, 0, size.x - 1, size.y - 1), MColor(255, 255, 255, 255), MColorOp::Copy);
    if (auto* bar = dynamic_cast<MProgressBar*>(&control)) {
      int const done = static_cast<int>(size.x * bar->GetRatio());
      drawer.FillRectangle(MRectT<int>(0, 0, done - 1, size.y - 1), MColor(0, 0xC0, 0, 255), MColorOp::Copy);
    }
    return true;
  }
};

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
