// Statics painted by the software drawer with the base style and the fixture font.
#include <gtest/gtest.h>

#include <algorithm>

#include "draw/MDrawerToMBitmap.h"
#include "draw/MDrawerUsingStyle.h"
#include "tests/styles/StyleTestSupport.h"
#include "tests/support/MBitmapTestUtil.h"
#include "widgets/MPanel.h"

namespace {

class StaticBaseStyleTest : public styletest::StyleTest {};

// Above 200 per channel, not exactly 255, so slightly blended glyph pixels still count. The blue
// backdrop fails on red and green.
bool IsWhite(MColor c) { return c.red > 200 && c.green > 200 && c.blue > 200; }

TEST_F(StaticBaseStyleTest, BlackGradientShowsItsCaptionWhiteAfterEightPixelBorders) {
  styletest::StyleFile file;
  auto style = Initialized(file);
  MControl root(nullptr, MString("root"));
  root.SetStyle(style.get());
  MPanelGradientBlack panel(&root, MString("header"), MContent("Setup", MContent::SingleLine), 1);
  // No layout runs here, so size and client area are both set by hand and must agree.
  panel.Size = MVector2DT<int>(120, 40);
  panel.ClientRect = MRectT<int>(0, 0, 119, 39);
  MBitmap bitmap(MVector2DT<int>(120, 40));
  // Blue marks any pixel the gradient misses; the last check relies on it.
  bitmap.Fill(MColor(0, 0, 255, 255));
  {
    // The inner scope ends the drawer's life before the bitmap is read.
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(panel, *style);
    drawer.targetBitmap = &bitmap;
    drawer.SetClipRect(MRectT<int>(0, 0, 119, 39));
    panel.Paint(drawer);
  }
  std::vector<MColor> const pixels = mdtest::Pixels(bitmap);
  auto at = [&](int x, int y) { return pixels[std::size_t(y) * 120 + std::size_t(x)]; };
  // `left` starts one past the last column, so a missing caption also fails the check on it.
  int whiteInside = 0, whiteInBorder = 0, left = 120;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 120; ++x) {
      if (!IsWhite(at(x, y))) continue;
      // The inner area is 8 to 120 - 1 - 8 = 111 across and 8 to 40 - 1 - 8 = 31 down.
      bool const border = x < 8 || x > 111 || y < 8 || y > 31;
      ++(border ? whiteInBorder : whiteInside);
      left = std::min(left, x);
    }
  }
  EXPECT_GT(whiteInside, 20) << "the caption shows in white";
  EXPECT_EQ(whiteInBorder, 0);
  EXPECT_LE(left, 10) << "the caption starts after the 8-pixel border";
  MColor const top = at(0, 0), bottom = at(0, 39);
  EXPECT_GT(int(top.red), int(bottom.red)) << "dark grey at the top, black at the bottom";
  EXPECT_LT(int(top.blue), 100) << "the gradient covers the band";
}

}  // namespace
