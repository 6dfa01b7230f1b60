#pragma once

// Menu-bar and tab-set tests: a style that logs the caption parts it paints, and contents of a
// fixed measured size.
#include <vector>

#include "tests/lists/ListTestSupport.h"

namespace bartest {

// The list style with menu-bar metrics L 6, R 6, O 2 and tab-set metrics L 4, R 4, O 3; every
// menu-bar item and tab button painted is logged (and filled: selected parts darker).
class BarStyle : public listtest::ListStyle {
public:
  BarStyle() {
    metrics[MStyleMetrics::MenuBarLeftSize] = 6;
    metrics[MStyleMetrics::MenuBarRightSize] = 6;
    metrics[MStyleMetrics::MenuBarOverlapSize] = 2;
    metrics[MStyleMetrics::TabSetLeftSize] = 4;
    metrics[MStyleMetrics::TabSetRightSize] = 4;
    metrics[MStyleMetrics::TabSetOverlapSize] = 3;
  }
  void PaintMenuBarItem(MControl&, MDrawer& drawer, MRectT<int> rect, char selected, char enabled) override {
    parts.push_back({rect, selected != 0, enabled != 0, drawer.GetClipRect()});
    drawer.FillRectangle(rect, selected ? MColor(40, 40, 160, 255) : MColor(200, 200, 200, 255), MColorOp::Copy);
  }
  void PaintTabSetButton(MControl&, MDrawer& drawer, MRectT<int> rect, char selected) override {
    parts.push_back({rect, selected != 0, true, drawer.GetClipRect()});
    drawer.FillRectangle(rect, selected ? MColor(160, 40, 40, 255) : MColor(200, 200, 200, 255), MColorOp::Copy);
  }

  struct Part {
    MRectT<int> rect;
    bool selected;
    bool enabled;
    MRectT<int> clip;
  };
  std::vector<Part> parts;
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

}  // namespace bartest
