#pragma once

// Without gtest, so that benchmarks can make styles from it too.
#include "gui/MStyle.h"

namespace guitest {

// A style (MStyle or a style class derived from it) whose trackers, scroll bars and list, tree,
// tab, menu-bar and splitter parts do and paint nothing.
template <class Base>
class NoPartsStyle : public Base {
public:
  double GetTrackerRatio(MTracker&, int) override { return 0; }
  MRectT<int> GetTrackerButtonArea(MTracker&) override { return MRectT<int>(0, 0, -1, -1); }
  int ProcessScrollBarMouseEvent(MScrollBar&, MSystemEventParams const&) override { return 0; }
  void GetScrollBarCursor(MScrollBar&, MVector2DT<int> const&, MCursor** cursor) override { *cursor = nullptr; }
  void PaintControlCheck(MControl&, MDrawer&, MListItemState::Set, MRectT<int> const&) override {}
  void PaintControlItem(MControl&, MDrawer&, MRectT<int> const&, MListItemState::Set, char) override {}
  void PaintTreeControlParentCross(MControl&, MDrawer&, MRectT<int> const&, int, int, char) override {}
  void PaintTreeControlLine(MControl&, MDrawer&, int, int, int, int) override {}
  void PaintTabSetButton(MControl&, MDrawer&, MRectT<int>, char) override {}
  void PaintMenuBarItem(MControl&, MDrawer&, MRectT<int>, char, char) override {}
  void PaintSplitter(MControl&, MDrawer&, MRectT<int>, MOrientation::Enum, char) override {}
};

}  // namespace guitest
