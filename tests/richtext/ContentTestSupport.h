#pragma once

// Content controls in tests: the headless test style answering every font with the fixture face.
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/MFontTestUtil.h"

namespace rttest {

// The test style (every metric 4) with the fixture font at 12 pixels for every font.
class FontStyle : public guitest::TestStyle {
public:
  FontStyle() {
    MFontLibrary::Start();
    mdtest::LoadFixtureFont(font, 12);
  }
  MFont* GetFont(MStdFont::Enum, MControl*, MControlState::Set) override { return &font; }
  MFont font;
};

}  // namespace rttest
