#pragma once

// What the list and tree benchmarks share: a style with the fixture font that paints the item
// parts plainly, and a drawer into a bitmap that answers the font and text colour itself, as a
// window's style-backed drawer would.
#include "draw/MDrawerToMBitmap.h"
#include "draw/MFont.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/MFontTestUtil.h"

// Check boxes of 12 pixels, plain row backgrounds, framed check squares and crosses, tree lines.
class BenchStyle : public guitest::TestStyle {
public:
  BenchStyle() {
    scale = 1;
    MFontLibrary::Start();
    mdtest::LoadFixtureFont(font, 12);
  }
  MFont* GetFont(MStdFont::Enum, MControl*, MControlState::Set) override { return &font; }
  MColor GetColor(MStdColor::Enum, MControl*, MControlState::Set) override { return MColor(20, 20, 20, 255); }
  int GetMetrics(MStyleMetrics::Enum metric) override {
    bool const box = metric == MStyleMetrics::ListBoxItemCheckBoxSize || metric == MStyleMetrics::TreeItemCheckBoxSize;
    return box ? 12 : 0;
  }
  void PaintControlItem(MControl&, MDrawer& drawer, MRectT<int> const& rect, MListItemState::Set state, char) override {
    drawer.FillRectangle(rect, (state & MListItemState::Selected) ? MColor(120, 160, 230) : MColor(250, 250, 250),
                         MColorOp::Copy);
  }
  void PaintControlCheck(MControl&, MDrawer& drawer, MListItemState::Set, MRectT<int> const& rect) override {
    drawer.Rectangle(rect, MColor(60, 60, 60), MColorOp::Copy);
  }
  void PaintTreeControlParentCross(MControl&, MDrawer& drawer, MRectT<int> const& rect, int, int, char) override {
    drawer.Rectangle(rect, MColor(60, 60, 60), MColorOp::Copy);
  }
  // Tree lines are vertical or horizontal: a one-pixel rectangle.
  void PaintTreeControlLine(MControl&, MDrawer& drawer, int x1, int y1, int x2, int y2) override {
    drawer.FillRectangle(MRectT<int>(x1, y1, x2, y2), MColor(60, 60, 60), MColorOp::Copy);
  }
  MFont font;
};

class StyledDrawer : public MDrawerToMBitmap {
public:
  StyledDrawer(MBitmap* target, MFont& font) : MDrawerToMBitmap(target), font_(font) {}
  MFont* GetFont(MStdFont::Enum) override { return &font_; }
  MColor GetColor(MStdColor::Enum) override { return MColor(20, 20, 20, 255); }

private:
  MFont& font_;
};
