/*
 * Checks text drawing against a plain reference: the same layout walked glyph by glyph, each
 * glyph's mask painted with a separate AlphaMask call. Glyphs collects the masks and their places,
 * PaintInOrder paints them onto a second Canvas, and the two images must match in each pixel. For
 * that the text, rectangle and flags given to Glyphs must be those given to the call under test.
 * Other tests look at what Copy and AlphaBlend do to alpha, and at cases where the image must stay
 * untouched.
 */
#include "raster/MTextOut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "draw/MAlphaMask.h"
#include "tests/support/MBitmapTestUtil.h"
#include "tests/support/MFontTestUtil.h"

namespace {

using mdtest::FontTest;

// One glyph mask and its top left corner. The mask is not owned: Glyphs only copies the pointer
// the layout hands out.
struct Placed {
  MAlphaMask const* mask;
  int x, y;
};

// The masks of a layout and where they go, every line included.
std::vector<Placed> Glyphs(MFont& font, char const* text, MRectT<int> rect, char flags) {
  MFont::StringSource source(MString(text), &font, 0);
  MFont::Drawer<MFont::StringSource> d(rect, source, MSet<char>(flags));
  std::vector<Placed> out;
  MFont::GetNextParams p;
  // GetNext returning false ends a line, not the text. The loop then sets up the next line and
  // counts it itself, until linesStarted reaches lineCount. Steps without a mask are passed over.
  while (d.linesStarted < d.lineCount) {
    if (d.GetNext(p)) {
      if (p.mask) out.push_back({p.mask, p.maskX, p.maskY});
      continue;
    }
    d.InitNextLine();
    ++d.linesStarted;
  }
  return out;
}

// The same glyphs painted one by one through the mask blit.
template <MColorOp::Enum Op>
void PaintInOrder(MBitmap& b, std::vector<Placed> const& glyphs, MColorOpT<Op> const& op) {
  // The rectangle includes its far edges, hence the - 1: a mask 5 wide at x = 10 covers columns 10
  // to 14.
  for (Placed const& g : glyphs)
    b.AlphaMask(MRectT<int>(g.x, g.y, g.x + g.mask->GetWidth() - 1, g.y + g.mask->GetHeight() - 1), *g.mask, {0, 0}, op,
                0);
}

class TextOutTest : public FontTest {
protected:
  // The background alpha of 100 is neither 0 nor 255, so a pixel shows whether an operator wrote
  // alpha or left it alone.
  MBitmap Canvas() {
    MBitmap b({120, 60});
    b.Fill(MColor(0, 0, 255, 100));
    return b;
  }
};

TEST_F(TextOutTest, CopySetsAlphaFromCoverageAndAlphaBlendKeepsIt) {
  MRectT<int> const rect(2, 3, 119, 59);
  MBitmap copy = Canvas(), blend = Canvas();
  copy.AlignedTextOut(rect, MString("Ag"), font, 0, MColorOpT<MColorOp::Copy>{MColor(255, 0, 0, 255)});
  blend.AlignedTextOut(rect, MString("Ag"), font, 0, MColorOpT<MColorOp::AlphaBlend>{MColor(255, 0, 0, 255)});
  int covered = 0, full = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x) {
      MColor const c = copy.GetItem(x, y), b = blend.GetItem(x, y);
      EXPECT_EQ(b.alpha, 100);
      // A pixel that Copy left at the background has no coverage, so the blend must have left it
      // too.
      if (c == MColor(0, 0, 255, 100)) {
        EXPECT_EQ(b, c) << x << "," << y;
        continue;
      }
      ++covered;
      full += c.alpha == 255;
      // Copy writes the full text colour even at a glyph's soft edge, and only alpha carries the
      // coverage.
      EXPECT_EQ(c, MColor(255, 0, 0, c.alpha)) << x << "," << y;
      if (c.alpha >= 2) {
        EXPECT_GT(b.red, 0) << x << "," << y;  // weight 1 rounds to nothing
      }
    }
  // Without these counts the loop would also pass if no text had been drawn.
  EXPECT_GT(covered, 40);
  EXPECT_GT(full, 10);
  // Exactly the glyph masks at the layout's places.
  MBitmap expected = Canvas();
  PaintInOrder(expected, Glyphs(font, "Ag", rect, 0), MColorOpT<MColorOp::Copy>{MColor(255, 0, 0, 255)});
  EXPECT_TRUE(mdtest::SamePixels(copy, expected));
}

TEST_F(TextOutTest, NothingIsDrawnWithoutALine) {
  MBitmap b = Canvas();
  MColorOpT<MColorOp::AlphaBlend> const op{MColor(0, 0, 0, 255)};
  b.AlignedTextOut({0, 0, 119, 59}, MString(""), font, 0, op);
  b.AlignedTextOut({0, 0, 2, 59}, MString("Wide"), font, 0, op);  // narrower than the first glyph
  EXPECT_TRUE(mdtest::SamePixels(b, Canvas()));
  // A palettised image has no room for colour pixels: it stays as it is.
  MPalette palette{};
  MBitmap indexed;
  indexed.CreatePalletized({40, 30}, palette);
  std::fill_n(indexed.GetIndices(), 40 * 30, 7);
  indexed.AlignedTextOut({0, 0, 39, 29}, MString("Hg"), font, 0, op);
  indexed.AlignedTextOut({0, 0, 39, 29}, MString("Hg"), font, 0, MColorOpT<MColorOp::Copy>{MColor(1, 2, 3, 4)});
  EXPECT_TRUE(
      std::all_of(indexed.GetIndices(), indexed.GetIndices() + 40 * 30, [](unsigned char i) { return i == 7; }));
}

TEST_F(TextOutTest, LinesStartingBelowTheRectangleAreNotDrawn) {
  int const lh = font.GetLineHeight();
  MColorOpT<MColorOp::Copy> const op{MColor(0, 0, 0, 255)};
  MBitmap b = Canvas();
  // The rectangle is exactly one line high, rows 0 to lh - 1, so the second line would start at
  // lh, just below it. Centring must not push the taller text block up.
  b.AlignedTextOut({0, 0, 119, lh - 1}, MString("Hg\nHg\nHg"), font, MFont::AlignVCenter, op);
  MBitmap expected = Canvas();
  auto glyphs = Glyphs(font, "Hg\nHg\nHg", {0, 0, 119, lh - 1}, MFont::AlignVCenter);
  glyphs.resize(2);  // the first line only
  PaintInOrder(expected, glyphs, op);
  EXPECT_TRUE(mdtest::SamePixels(b, expected));
  // A line that starts inside the rectangle is drawn in full, also below its bottom.
  MBitmap two = Canvas();
  // One more row puts the start of the second line at lh inside the rectangle. Two lines of two
  // glyphs each make the 4 kept below.
  two.AlignedTextOut({0, 0, 119, lh}, MString("Hg\nHg\nHg"), font, 0, op);
  expected = Canvas();
  glyphs = Glyphs(font, "Hg\nHg\nHg", {0, 0, 119, lh}, 0);
  glyphs.resize(4);
  PaintInOrder(expected, glyphs, op);
  EXPECT_TRUE(mdtest::SamePixels(two, expected));
  bool belowRectangle = false;
  for (int y = lh + 1; y < 60; ++y)
    for (int x = 0; x < 120; ++x) belowRectangle = belowRectangle || !(two.GetItem(x, y) == MColor(0, 0, 255, 100));
  EXPECT_TRUE(belowRectangle);
}

TEST_F(TextOutTest, OverlappingGlyphsCombineInOrder) {
  font.extraAdvance = -6;  // the glyphs of "WM" overlap
  font.ClearGlyphs();
  MRectT<int> const rect(10, 10, 119, 59);
  auto glyphs = Glyphs(font, "WM", rect, 0);
  ASSERT_EQ(glyphs.size(), 2u);
  // Glyphs that did not overlap would look the same in either order, and the comparison with the
  // reversed image would prove nothing.
  ASSERT_LT(glyphs[1].x, glyphs[0].x + glyphs[0].mask->GetWidth());
  MColorOpT<MColorOp::Copy> const op{MColor(200, 30, 0, 255)};
  MBitmap b = Canvas(), inOrder = Canvas(), reversed = Canvas();
  b.AlignedTextOut(rect, MString("WM"), font, 0, op);
  PaintInOrder(inOrder, glyphs, op);
  PaintInOrder(reversed, {glyphs[1], glyphs[0]}, op);
  EXPECT_TRUE(mdtest::SamePixels(b, inOrder));
  EXPECT_FALSE(mdtest::SamePixels(b, reversed));
}

TEST_F(TextOutTest, EveryOperatorDrawsThroughTheMaskBlit) {
  // Glyphs whole and cut by the clip rectangle at odd columns and rows, where the glyph rows are
  // blended in groups of four and singly.
  char const* const text = "Xy@W\nfi|Mg";
  MRectT<int> const clips[] = {{0, 0, 119, 59}, {3, 5, 58, 20}, {7, 9, 8, 40}};
  auto check = [&]<MColorOp::Enum Op>() {
    for (MRectT<int> const& clip : clips) {
      MFont::StringSource source(MString(text), &font, 0);
      // Walking a layout uses it up, as the loop in Glyphs shows, so each clip rectangle gets a
      // new one.
      MFont::Drawer<MFont::StringSource> layout({1, 2, 119, 59}, source, MSet<char>());
      const MColorOpT<Op> op{MColor(90, 160, 30, 200)};
      MBitmap once = Canvas(), expected = Canvas();
      once.SetClipRect(clip);
      expected.SetClipRect(clip);
      once.TextOut(layout, op);
      PaintInOrder(expected, Glyphs(font, text, {1, 2, 119, 59}, 0), op);
      EXPECT_TRUE(mdtest::SamePixels(once, expected)) << Op << " clip " << clip.left << "," << clip.top;
    }
  };
  // The operator is a template argument that cannot be deduced, so the call names it explicitly.
  // The sequence counts from 0 and I + 1 shifts it, which covers the values 1 to AddAndOverflow.
  [&]<int... I>(std::integer_sequence<int, I...>) { (check.template operator()<MColorOp::Enum(I + 1)>(), ...); }
  (std::make_integer_sequence<int, MColorOp::AddAndOverflow>());
}

}  // namespace
