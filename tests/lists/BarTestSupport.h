#pragma once

// Menu-bar and tab-set tests: a style that logs the caption parts it paints, and contents of a
// fixed measured size.
#include <vector>

#include "tests/lists/ListTestSupport.h"
#include "tests/richtext/ContentTestSupport.h"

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

using rttest::FixedContent;
using rttest::FixedSize;

}  // namespace bartest
