#pragma once

// Content controls in tests: the headless test style answering every font with the fixture face,
// and contents of a fixed measured size.
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/MFontTestUtil.h"
#include "richtext/MContent.h"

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

// Measures width x height whatever it is given; paints nothing.
class FixedSize : public MContentCustomObject {
public:
  FixedSize(int width, int height) : width_(width), height_(height) {}
  MContentCustomObject* Duplicate() const override { return new FixedSize(width_, height_); }
  void Paint(MContent&, MDrawer&, MRectT<int> const&) override {}
  void GetSize(MContent&, MDrawer&, int& width, int& height) override {
    width = width_;
    height = height_;
  }
  bool IsPlastic(MContent&) override { return false; }
  int GetWidth(MContent&, MDrawer&, int) override { return width_; }
  int GetHeight(MContent&, MDrawer&, int, int*) override { return height_; }
  int GetMinimalWidth(MContent&, MDrawer&) override { return width_; }
  int GetMinimalHeight(MContent&, MDrawer&) override { return height_; }

private:
  int width_, height_;
};

inline MContent FixedContent(int width, int height, char const* text = "") {
  MContent content;
  MContentData& data = content.Change();
  data.text = MString(text);
  data.kinds = MContentData::KindCustom | MContentData::KindCustomOwned;
  data.customObject = new FixedSize(width, height);
  data.SetBorderSize(MVector2DT<int>(0, 0));
  return content;
}

}  // namespace rttest
