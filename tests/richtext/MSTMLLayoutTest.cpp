/*
 * Checks where parsed markup lands once it is laid out: column widths, line breaks, heights and
 * the resulting draw calls. The tests paint or measure a document with a recording drawer, then
 * read either the fields that layout stored in the item tree or the recorded calls. Rectangles
 * include their right and bottom edges, so 300 pixels run from 0 to 299. Text positions are
 * expressed in the font's advance and line height. The last test works in a child process, so that
 * a crash or a hang costs only that case.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "draw/MBitmap.h"
#include "tests/richtext/RichTextTestSupport.h"
#include "tests/support/MChildProcess.h"

namespace {

using rttest::As;
using rttest::LayoutTest;
using rttest::ParagraphAt;
using R = MRectT<int>;
using Call = mdtest::RecordingDrawer::Call;

MSTMLTableRow& RowAt(MSTMLContainer& c, int index) {
  auto* row = As<MSTMLTableRow>(c.children[index]);
  EXPECT_NE(row, nullptr);
  return *row;
}

TEST_F(LayoutTest, FreeCellsShareTheFreePercentInOrder) {
  MSTML doc(MString("<tr><td padding=\"0\"/><td padding=\"0\"/><td padding=\"0\"/></tr>"
                    "<tr><td width=\"30%\" padding=\"0\"/><td padding=\"0\"/><td padding=\"0\"/></tr>"));
  // A cell without a width is parsed as 0 percent. Painting runs the layout, which writes each
  // free cell's share back into width.value and its pixels into cellWidth.
  doc.Paint(drawer, R(0, 0, 299, 99), 0, MStdFont::Normal, MColor());
  MSTMLTableRow& thirds = RowAt(doc, 0);
  // 100 divided by 3 leaves one percent over, and the last cell gets it. Of 300 pixels that makes
  // 99, 99 and 102, which fills the row exactly.
  int const percents[] = {33, 33, 34}, widths[] = {99, 99, 102};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(thirds.cells[i]->width.value, percents[i]) << i;
    EXPECT_EQ(thirds.cells[i]->cellWidth, widths[i]) << i;
  }
  MSTMLTableRow& mixed = RowAt(doc, 1);
  // The declared 30 percent leaves 70 for two free cells, so each gets 35 percent, or 105 pixels.
  EXPECT_EQ(mixed.cells[0]->width.value, 30);
  EXPECT_EQ(mixed.cells[1]->width.value, 35);
  EXPECT_EQ(mixed.cells[2]->width.value, 35);
  EXPECT_EQ(mixed.cells[1]->cellWidth, 300 * 35 / 100);
}

TEST_F(LayoutTest, AutosizeBulletCellIsItsIconPlusFourTimesTheInset) {
  MSTML doc(MString("<li>item</li>"));
  int used = 0;
  int const h = doc.GetHeight(drawer, 400, &used, MStdFont::Normal);
  MSTMLTableRow& row = RowAt(doc, 0);
  // The extra 8 is four times the cell padding of 2.
  EXPECT_EQ(row.cells[0]->cellWidth, bullet.GetWidth() + 8);
  EXPECT_EQ(h, std::max(bullet.GetHeight(), LineHeight()) + 4);  // cells have padding 2

  doc.Paint(drawer, R(0, 0, 399, h - 1), 0, MStdFont::Normal, MColor());
  auto masks = drawer.Named("AlphaMask");
  ASSERT_FALSE(masks.empty());
  // The icon: left in the bullet cell's content, drawn in the colour "shape".
  EXPECT_EQ(masks[0].rect.left, 2);
  EXPECT_EQ(masks[0].rect.right - masks[0].rect.left + 1, bullet.GetWidth());
  EXPECT_EQ(masks[0].color, MColor(100, 100, 100, 255));
  // The text starts in the second cell.
  EXPECT_GE(masks[1].rect.left, bullet.GetWidth() + 8 + 2);
}

TEST_F(LayoutTest, RowWithCellSpacesPaintsExactlyInsideItsRectangle) {
  MSTML doc(MString("<tr cellspaces=\"4\" height=\"20\"><td padding=\"0\" fill=\"ff0000\"/><td padding=\"0\" fill=\"00ff00\"/>"
                    "<td padding=\"0\" fill=\"0000ff\"/></tr>"));
  doc.Paint(drawer, R(10, 0, 317, 19), 0, MStdFont::Normal, MColor());
  std::map<int, R> spans;  // left edge to the whole span painted from it
  for (Call const& c : drawer.calls) {
    ASSERT_EQ(c.name, "Gradient2");
    // One fill may be recorded as several gradients above each other. They share a left edge, so
    // the map folds them into one span, and its order puts the spans from left to right.
    spans[c.rect.left] = R(c.rect.left, 0, c.rect.right, 0);
  }
  // The row is 308 pixels wide and two gaps of 4 leave 300, split into 99, 99 and 102. The first
  // cell thus covers 10 to 108, the gap 109 to 112, and the second cell starts at 113.
  std::vector<R> want = {R(10, 0, 108, 0), R(113, 0, 211, 0), R(216, 0, 317, 0)};
  std::vector<R> got;
  for (auto const& s : spans) got.push_back(s.second);
  EXPECT_EQ(got, want);
}

TEST_F(LayoutTest, GetWidthFindsTheNarrowestWidthForAHeight) {
  MSTML word(MString("Hello"));
  int natural = 0;
  // Nothing wraps at this width, so the width reported as used is the natural one.
  word.GetHeight(drawer, 100000, &natural, MStdFont::Normal);
  EXPECT_EQ(natural, 5 * Advance());
  // No width brings a line of text down to one pixel, so a height that cannot be reached yields
  // the natural width.
  EXPECT_EQ(word.GetWidth(drawer, 1, MStdFont::Normal), natural);  // nothing to bisect

  MSTML text(MString("<left>aaa bbb ccc ddd eee fff ggg</left>"));
  int const twoLines = 2 * LineHeight();
  int const w = text.GetWidth(drawer, twoLines, MStdFont::Normal);
  EXPECT_LE(text.GetHeight(drawer, w, nullptr, MStdFont::Normal), twoLines);
  // Both checks are needed: w fits into two lines, and one pixel less does not, which makes w the
  // smallest such width.
  EXPECT_GT(text.GetHeight(drawer, w - 1, nullptr, MStdFont::Normal), twoLines);
}

TEST_F(LayoutTest, EmptyParagraphIsOneLineOfItsFirstWordsFontHigh) {
  MFont large;
  mdtest::LoadFixtureFont(large, 30);
  // The drawer gets only the address, so the font must live until the last call that measures or
  // paints with it.
  drawer.fonts[MStdFont::Large1] = &large;
  MSTML plain(MString("<p/>"));
  EXPECT_EQ(plain.GetHeight(drawer, 200, nullptr, MStdFont::Normal), LineHeight());
  // The tag brings no text, yet the paragraph takes its height from the font the tag selects, not
  // from the Normal font passed in.
  MSTML big(MString("<l1>"));
  ASSERT_EQ(big.children.GetCount(), 1);
  EXPECT_EQ(big.GetHeight(drawer, 200, nullptr, MStdFont::Normal), large.GetLineHeight());
  EXPECT_EQ(big.GetMinimalHeight(drawer, MStdFont::Normal), large.GetLineHeight());
  big.Paint(drawer, R(0, 0, 199, 99), 0, MStdFont::Normal, MColor());
  // Painting must store the same height that measuring returned.
  EXPECT_EQ(big.children[0]->height, large.GetLineHeight());
}

// Glyph left edges of each painted line, by line top.
std::map<int, std::vector<int>> GlyphLines(mdtest::RecordingDrawer const& d, int lineHeight) {
  std::map<int, std::vector<int>> lines;
  // Dividing the top by the line height turns it into a line index. This holds only for a document
  // painted from y = 0 in a single font, and without icons, because those are recorded as
  // AlphaMask too.
  for (Call const& c : d.Named("AlphaMask")) lines[c.rect.top / lineHeight].push_back(c.rect.left);
  return lines;
}

TEST_F(LayoutTest, JustifiedLinesSpreadButTheLastLineAndLinesEndedByALineFeedDoNot) {
  int const a = Advance();
  // Three words of "xx" fit a line; the first line ends at a line feed.
  MSTML doc(MString("xx xx&#10;xx xx xx xx xx xx xx"));
  ASSERT_EQ(ParagraphAt(doc, 0).flags, 3);
  // Three words with two blanks take 8 advances and a fourth would need 11, so the seven words
  // after the line feed break into 3, 3 and 1. With the first line that makes four.
  int const width = 10 * a - 1;
  doc.Paint(drawer, R(0, 0, width - 1, 99), 0, MStdFont::Normal, MColor());
  auto lines = GlyphLines(drawer, LineHeight());
  ASSERT_EQ(lines.size(), 4u);
  // Offsets from the first glyph of a line show its spacing regardless of where the line starts.
  auto natural = [&](std::vector<int> const& xs) {
    std::vector<int> offsets;
    for (int x : xs) offsets.push_back(x - xs[0]);
    return offsets;
  };
  // Blanks leave no mask, so the offsets skip from a to 3 * a. These are the positions of lines
  // that are not spread.
  std::vector<int> const two = {0, a, 3 * a, 4 * a}, three = {0, a, 3 * a, 4 * a, 6 * a, 7 * a};
  EXPECT_EQ(natural(lines[0]), two);     // ended by the line feed
  EXPECT_NE(natural(lines[1]), three);   // spread to the width
  EXPECT_GT(lines[1].back(), lines[1][0] + 7 * a);
  EXPECT_EQ(natural(lines[3]), (std::vector<int>{0, a}));  // the last line
}

// A paragraph's last line stays ragged also when a blank the line cannot hold ends the paragraph
// (mark-up often leaves one before "<p>"): nothing of the paragraph follows it.
TEST_F(LayoutTest, AParagraphsLastLineStaysRaggedBeforeATrailingBlank) {
  int const a = Advance();
  MSTML doc(MString("xx xx xx <p>xx xx xx xx"));
  // Three words fill 8 advances and the blank after them would need a ninth, so it does not fit.
  // The line must still count as the paragraph's last.
  int const width = 8 * a + a / 2;
  doc.Paint(drawer, R(0, 0, width - 1, 99), 0, MStdFont::Normal, MColor());
  auto lines = GlyphLines(drawer, LineHeight());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (std::vector<int>{0, a, 3 * a, 4 * a, 6 * a, 7 * a}));
  // Four words wrap into 3 and 1. The line of three is not the last one, so its final glyph is
  // pushed against the right edge.
  EXPECT_EQ(lines[1].back(), width - a) << "the next paragraph's wrapped line is spread";
}

TEST_F(LayoutTest, RuleWithAlphaZeroPaintsNothingButKeepsItsHeight) {
  MSTML faint(MString("<hline alpha=\"0\"/>")), normal(MString("<hline/>"));
  EXPECT_EQ(faint.GetHeight(drawer, 100, nullptr, MStdFont::Normal), 13);
  faint.Paint(drawer, R(0, 0, 99, 12), 0, MStdFont::Normal, MColor());
  EXPECT_TRUE(drawer.calls.empty());
  // The height is stored although nothing was drawn, so the rule still takes up its room in the
  // layout.
  EXPECT_EQ(faint.children[0]->height, 13);

  normal.Paint(drawer, R(0, 0, 99, 12), 0, MStdFont::Normal, MColor());
  ASSERT_EQ(drawer.calls.size(), 1u);
  EXPECT_EQ(drawer.calls[0].name, "Fill");
  // The rule is one pixel thick with 6 pixels of space on each side: 6 + 1 + 6 gives the height of
  // 13, and a width of 100 leaves 6 to 93.
  EXPECT_EQ(drawer.calls[0].rect, R(6, 6, 93, 6));
  EXPECT_EQ(drawer.calls[0].color, MColor(100, 100, 100, 200));
}

TEST_F(LayoutTest, IndicatorBarRunsFromTheValueToTheMiddleMark) {
  // The width of 101 puts the values 0 to 10 on x 0 to 100, ten pixels a unit. The middle value 5
  // therefore lies at 50, and its mark covers 49 to 51.
  MSTML doc(MString("<indicator value=\"-5\" min=\"0\" max=\"10\" middle=\"5\" width=\"101\" height=\"10\"/>"));
  doc.Paint(drawer, R(0, 0, 100, 9), 0, MStdFont::Normal, MColor());
  auto gradients = drawer.Named("Gradient2");
  ASSERT_EQ(gradients.size(), 2u);
  EXPECT_EQ(gradients[0].rect, R(0, 1, 50, 4));  // min's position (value clamped) to the middle mark
  EXPECT_EQ(gradients[1].rect, R(0, 5, 50, 8));
  EXPECT_EQ(gradients[0].color, MColor(255, 0, 0, 255));
  EXPECT_EQ(drawer.Named("Rectangle").at(0).rect, R(1, 1, 99, 8));
  EXPECT_EQ(drawer.Named("Fill").at(0).rect, R(49, 2, 51, 7));
}

TEST_F(LayoutTest, IndicatorWithoutARangeOrWithValuesThatAreNotFiniteDrawsNoBarAndNoMark) {
  // A drawn bar consists of two gradients, an upper and a lower half, and the middle mark is one
  // fill. Both are left out together when no position can be computed, as with min equal to max,
  // where the range to divide by is 0.
  struct Case {
    char const* attributes;
    size_t gradients, marks;
  } const cases[] = {
      {"min=\"3\" max=\"3\" value=\"1\"", 0, 0},
      {"value=\"nan\"", 0, 0},
      {"min=\"-inf\"", 0, 0},
      {"middle=\"1e308\" max=\"1e-308\"", 2, 1},      // far off: drawn outside the box, no overflow
      {"min=\"10\" max=\"0\" value=\"2\" middle=\"10\"", 2, 1},  // a reversed gauge is drawn
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.attributes);
    // Each case needs its own drawer, since recorded calls add up and the counts below are exact.
    mdtest::RecordingDrawer d;
    d.colors[MStdColor::Text] = MColor(0, 0, 0, 255);
    std::string text = std::string("<indicator width=\"101\" height=\"10\" ") + c.attributes + "/>";
    MSTML doc{MString(text)};
    doc.Paint(d, R(0, 0, 100, 9), 0, MStdFont::Normal, MColor());
    EXPECT_EQ(d.Named("Gradient2").size(), c.gradients);
    EXPECT_EQ(d.Named("Fill").size(), c.marks);
    EXPECT_EQ(d.Named("Rectangle").size(), 1u);  // the outline needs no range
  }
}

TEST_F(LayoutTest, HighlightedRunsAndInvertedParagraphsDrawLightTextOnTheTextColour) {
  MSTML doc(MString("<ci>x</ci><p invert=\"1\">y</p>"));
  doc.Paint(drawer, R(0, 0, 199, 99), 0, MStdFont::Normal, MColor());
  auto fills = drawer.Named("Fill");
  // Only the highlighted run is backed by a Fill. The inverted paragraph is shaded with gradients,
  // which are checked further down.
  ASSERT_EQ(fills.size(), 1u);  // the highlighted glyph's cell
  EXPECT_EQ(fills[0].color, MColor(0, 0, 0, 255));
  EXPECT_EQ(fills[0].rect, R(0, 0, Advance() - 1, LineHeight() - 1));
  auto masks = drawer.Named("AlphaMask");
  ASSERT_EQ(masks.size(), 2u);
  EXPECT_EQ(masks[0].color, MColor(255, 255, 255, 255));
  EXPECT_EQ(masks[1].color, MColor(255, 255, 255, 255));
  auto shades = drawer.Named("Gradient2");  // the inverted paragraph, in the text colour
  ASSERT_EQ(shades.size(), 2u);
  EXPECT_EQ(shades[0].rect.top, LineHeight());
  EXPECT_EQ(drawer.gradientEnds[0], std::make_pair(MColor(0, 0, 0, 255), MColor(16, 16, 16, 255)));
}

// Mark-up from a server may nest rows without end: the parser keeps MaxNesting levels and puts
// deeper content into the innermost cell, so measuring and painting neither exhaust the stack
// nor (with autosize cells, measured twice per level) take time doubling with the depth.
TEST_F(LayoutTest, RowsNestedPastTheLimitAreFlattenedIntoTheInnermostCell) {
  for (char const* opener : {"<tr><td>", "<tr><td autosize=1>", "<li>"}) {
    SCOPED_TRACE(opener);
    std::string text;
    for (int i = 0; i < 20000; ++i) text += opener;
    text += "deep";
    // The steps run in a child process, so running out of stack there does not end the whole test
    // program. The child reports by returning a text, and an empty one means success, because a
    // gtest failure recorded in the child would not reach the parent.
    std::string const failure = MRunInChild([&]() -> std::string {
      alarm(20);  // a hang fails the test instead of stalling it
      MSTML doc{MString(text)};
      MSTMLContainer* container = &doc;
      int depth = 0;
      while (container->children.GetCount() > 0) {
        auto* row = As<MSTMLTableRow>(container->children[0]);
        if (!row) break;
        ++depth;
        // The walk follows the last cell, because the first cell of a bullet row holds the icon
        // and the nested content sits in the second.
        container = row->cells[row->cells.GetCount() - 1];
      }
      if (depth != MSTML::MaxNesting) return "depth " + std::to_string(depth);
      if (rttest::Runs(ParagraphAt(*container, 0)) != std::vector<std::string>{"deep"}) return "the text is lost";
      doc.GetHeight(drawer, 300, nullptr, MStdFont::Normal);
      doc.GetWidth(drawer, 40, MStdFont::Normal);
      doc.GetMinimalHeight(drawer, MStdFont::Normal);
      // Copying walks the nested tree as well, so it must also cope with the full depth.
      MSTML copy(doc);
      copy.Paint(drawer, MRectT<int>(0, 0, 299, 199), 0, MStdFont::Normal, MColor());
      return "";
    });
    EXPECT_EQ(failure, "");
  }
}

}  // namespace
