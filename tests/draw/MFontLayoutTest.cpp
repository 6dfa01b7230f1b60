#include "draw/MFontLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "draw/MAlphaMask.h"
#include "tests/support/MFontTestUtil.h"

namespace mfontlayouttest {
namespace {

using mdtest::FontTest;
using Source = MFont::StringSource;
using Layout = MFont::Drawer<Source>;

struct Step {
  int kind;
  MRectT<int> cell;
  bool hasMask;
};
struct Line {
  int top;
  std::vector<Step> steps;
  int penAfter;
};

// Every line of a layout with its steps, walked the way the text blits walk it.
template <class Drawer>
std::vector<Line> Walk(Drawer d) {
  std::vector<Line> lines;
  MFont::GetNextParams p;
  if (d.lineCount > 0) lines.push_back(Line{d.penY, {}, 0});
  while (d.linesStarted < d.lineCount) {
    if (d.GetNext(p)) {
      lines.back().steps.push_back(Step{p.kind, p.cell, p.mask != nullptr});
      continue;
    }
    lines.back().penAfter = d.penX;
    d.InitNextLine();
    if (++d.linesStarted < d.lineCount) lines.push_back(Line{d.penY, {}, 0});
  }
  return lines;
}

class LayoutTest : public FontTest {
protected:
  int a() { return Advance('a'); }
  int lh() { return font.GetLineHeight(); }
  std::vector<Line> Lay(char const* text, MRectT<int> rect, char flags, Layout** keep = nullptr) {
    source_ = std::make_unique<Source>(MString(text), &font, 0);
    layout_ = std::make_unique<Layout>(rect, *source_, MSet<char>(flags));
    if (keep) *keep = layout_.get();
    return Walk(*layout_);
  }
  std::unique_ptr<Source> source_;
  std::unique_ptr<Layout> layout_;
};

TEST_F(LayoutTest, EmptyTextHasNoLines) {
  Layout* layout;
  EXPECT_TRUE(Lay("", {0, 0, 99, 99}, 0, &layout).empty());
  EXPECT_EQ(layout->lineCount, 0);
  EXPECT_EQ(layout->totalHeight, 0);
  MFont::GetNextParams p;
  EXPECT_FALSE(layout->GetNext(p));
}

TEST_F(LayoutTest, NewlinesCloseLinesAndTwoInARowLeaveAnEmptyLine) {
  Layout* layout;
  auto lines = Lay("ab\n", {0, 0, 999, 999}, 0, &layout);
  EXPECT_EQ(layout->lineCount, 1);
  EXPECT_EQ(layout->totalHeight, lh());
  lines = Lay("ab\n\ncd", {10, 20, 999, 999}, 0, &layout);
  ASSERT_EQ(layout->lineCount, 3);
  EXPECT_EQ(layout->totalHeight, 3 * lh());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].steps.size(), 2u);
  EXPECT_EQ(lines[1].steps.size(), 0u);
  EXPECT_EQ(lines[2].steps.size(), 2u);
  EXPECT_EQ(lines[1].top, 20 + lh());
  EXPECT_EQ(lines[2].top, 20 + 2 * lh());
  EXPECT_EQ(lines[2].steps[0].cell, MRectT<int>(10, 20 + 2 * lh(), 10 + a() - 1, 20 + 3 * lh() - 1));
}

TEST_F(LayoutTest, SingleLineStopsAtTheFirstNewline) {
  Layout* layout;
  auto lines = Lay("ab\ncd", {0, 0, 5, 99}, MFont::SingleLine, &layout);  // no wrapping, however narrow
  EXPECT_EQ(layout->lineCount, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].steps.size(), 2u);
  EXPECT_EQ(layout->widest, 2 * a());
  // Trailing whitespace at the end is not drawn but still measured.
  lines = Lay("ab ", {0, 0, 999, 99}, MFont::SingleLine, &layout);
  EXPECT_EQ(lines[0].steps.size(), 2u);
  EXPECT_EQ(layout->widest, 3 * a());
}

TEST_F(LayoutTest, WrappedLinesLeaveOutTheirBreakingSpace) {
  // Room for four characters: "ab " then "cd".
  Layout* layout;
  auto lines = Lay("ab cd", {0, 0, 4 * a() - 1, 999}, MFont::AlignRight, &layout);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(layout->widest, 2 * a());
  ASSERT_EQ(lines[0].steps.size(), 2u);
  EXPECT_EQ(lines[0].steps[0].cell.left, 2 * a());  // right-aligned without the space
  EXPECT_EQ(lines[0].steps[1].cell.right, 4 * a() - 1);
  EXPECT_EQ(lines[1].steps[0].cell.left, 2 * a());
  // Centred: (width - line width + 1) >> 1.
  lines = Lay("ab cd", {0, 0, 4 * a() + 4, 999}, MFont::AlignCenter);
  EXPECT_EQ(lines[0].steps[0].cell.left, (4 * a() + 5 - 2 * a() + 1) >> 1);
  // A word wider than the line is cut between characters.
  lines = Lay("abcdef", {0, 0, 4 * a() - 1, 999}, 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].steps.size(), 4u);
  EXPECT_EQ(lines[1].steps.size(), 2u);
}

TEST_F(LayoutTest, JustificationFillsWrappedLinesOnly) {
  int const width = 7 * a();
  Layout* layout;
  auto lines = Lay("ab cd ef\ngh", {3, 0, 3 + width - 1, 999}, MFont::AlignJustify, &layout);
  ASSERT_EQ(lines.size(), 3u);
  // "ab cd" is stretched to the full width, the spare pixels all in the gap: the letters of a
  // word keep their own advance.
  ASSERT_EQ(lines[0].steps.size(), 5u);
  EXPECT_EQ(lines[0].steps[0].cell.left, 3);
  EXPECT_EQ(lines[0].penAfter, 3 + width);
  EXPECT_EQ(lines[0].steps[1].cell.left - lines[0].steps[0].cell.left, a());
  EXPECT_EQ(lines[0].steps[3].cell.left, 3 + width - 2 * a());
  EXPECT_EQ(lines[0].steps[4].cell.left - lines[0].steps[3].cell.left, a());
  // "ef" ends at a newline and "gh" is the last line: both stay left-aligned and unstretched.
  EXPECT_EQ(lines[1].steps[0].cell.left, 3);
  EXPECT_EQ(lines[1].penAfter, 3 + 2 * a());
  EXPECT_EQ(lines[2].steps[0].cell.left, 3);
  EXPECT_EQ(lines[2].penAfter, 3 + 2 * a());
}

// A word wider than a whole line is cut where the line is full, and a path breaks after the last
// '/' that fits, rather than moved whole to a line of its own: the line before it would stand
// almost empty, and justified would spread its letters over the width. Any other word that fits a
// line moves whole.
TEST_F(LayoutTest, AWordWiderThanALineIsCutWhereTheLineIsFull) {
  struct Case {
    char const* text;
    int width;                        // in characters
    std::vector<std::size_t> glyphs;  // per line
  };
  Case const cases[] = {
      {"ab cdefghij", 6, {6, 5}},
      {"ab cdefghijklmn op", 6, {6, 6, 6}},
      {"ab cdef gh", 5, {2, 4, 2}},
      {"ab cdefg", 5, {2, 5}},
      // A path breaks after a '/' where the line is full, whether or not it would fit a line.
      {"ab /cd/efgh", 8, {7, 4}},
      {"ab /cd/ef gh", 8, {7, 5}},
      {"a/b cd ef", 6, {6, 2}},
      // Never right after a path's first character (a lone "/", or "\"/") nor inside "://": such a
      // path goes to the next line whole and breaks after a step there; a run of slashes breaks
      // after its last.
      {"ab \"/cd/ef/gh\"", 5, {2, 5, 3, 3}},
      {"in /cd/ef", 5, {2, 4, 2}},
      {"go http://e/abc", 10, {2, 9, 3}},
      {"ab//cdef", 4, {4, 4}},
      {"ab//cdef", 3, {3, 3, 2}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    auto lines = Lay(c.text, {0, 0, c.width * a() - 1, 999}, MFont::AlignJustify);
    std::vector<std::size_t> glyphs;
    for (Line const& line : lines) glyphs.push_back(line.steps.size());
    EXPECT_EQ(glyphs, c.glyphs);
    // Justified, a line keeps its letters at their own advance, however short it is.
    for (Line const& line : lines) {
      if (line.steps.size() >= 2) {
        EXPECT_EQ(line.steps[1].cell.left - line.steps[0].cell.left, a());
      }
    }
  }
}

// Justified, a wrapped line is spread to the width; the text's last line stays ragged, also when
// only blanks follow it (a text or a paragraph that ends in a blank the line could not hold), and
// so does a line ended by a newline.
TEST_F(LayoutTest, OnlyLinesThatMoreTextFollowsAreSpread) {
  struct Case {
    char const* text;
    int width;                  // in characters, plus half of one
    std::vector<bool> spread;   // per line
  };
  Case const cases[] = {
      {"ab cd ef gh", 9, {true, false}},
      {"ab cd ef ", 8, {false}},
      {"ab cd ef gh ", 9, {true, false}},
      {"ab cd\nef gh ij", 8, {false, false}},
      {"ab cd ef gh ij kl mn ", 9, {true, true, false}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    int const width = c.width * a() + a() / 2 + 1;
    auto lines = Lay(c.text, {0, 0, width - 1, 999}, MFont::AlignJustify);
    ASSERT_EQ(lines.size(), c.spread.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].penAfter == width, c.spread[i]) << "line " << i;
      EXPECT_EQ(lines[i].steps[0].cell.left, 0) << "line " << i;
    }
  }
}

TEST_F(LayoutTest, RectanglesNarrowerThanTheFirstGlyphHoldNoLines) {
  Layout* layout;
  EXPECT_TRUE(Lay("Wide", {0, 0, 0, 99}, 0, &layout).empty());
  EXPECT_EQ(layout->lineCount, 0);
}

TEST_F(LayoutTest, VerticalPlacement) {
  Layout* layout;
  // Bottom: the block ends on the last row.
  auto lines = Lay("ab\ncd", {0, 10, 99, 109}, MFont::AlignBottom, &layout);
  EXPECT_EQ(lines[0].top, 110 - 2 * lh());
  // Centred.
  lines = Lay("ab", {0, 10, 99, 109}, MFont::AlignVCenter | MFont::AlignBottom, &layout);
  EXPECT_EQ(lines[0].top, 10 + (100 - lh()) / 2);
  // Taller than the rectangle: starts at the top.
  lines = Lay("a\nb\nc\nd", {0, 10, 99, 10 + lh()}, MFont::AlignVCenter, &layout);
  EXPECT_EQ(lines[0].top, 10);
}

TEST_F(LayoutTest, MinimalSizes) {
  Source word(MString("abcd"), &font);
  EXPECT_EQ(Layout::ComputeMinimalWidth(word, 1, 0), 4 * a());
  Source words(MString("ab abc a"), &font);
  EXPECT_EQ(Layout::ComputeLongestWordWidth(words), 3 * a());
  EXPECT_EQ(Layout::ComputeTotallyMinimalWidth(words, 0), 3 * a());
  EXPECT_EQ(Layout::ComputeTotallyMinimalWidth(words, MFont::SingleLine), 8 * a());
  // One line's height allows no wrapping; two lines allow "ab" over "abc a".
  EXPECT_EQ(Layout::ComputeMinimalWidth(words, lh(), 0), 8 * a());
  EXPECT_EQ(Layout::ComputeMinimalWidth(words, 2 * lh(), 0), 5 * a());
  EXPECT_EQ(Layout::ComputeMinimalWidth(words, 10 * lh(), 0), 3 * a());
  int used = 0;
  EXPECT_EQ(Layout::ComputeMinimalHeight(words, 6 * a(), &used, 0), 2 * lh());
  EXPECT_EQ(used, 6 * a());
  Source lines(MString("ab\nabcde"), &font);
  EXPECT_EQ(Layout::ComputeMinimalWidth(lines, 1, MFont::SingleLine), 5 * a());
}

// A rich text stand-in: characters in their own fonts, and '#' marks an embedded object.
class MixedSource {
public:
  struct Item {
    char c;
    MFont* font;
  };
  explicit MixedSource(std::vector<Item> items) : items_(std::move(items)) {}
  bool IsFinished() const { return position_ >= int(items_.size()); }
  MFont* GetNextCharacter(MChar* c) {
    Item const& item = items_[position_++];
    *c = MChar(item.c);
    return item.c == '#' ? nullptr : item.font;
  }
  MVector2DT<int> GetObjectSize() const { return {7, 40}; }
  void SeekToCharacter(int p) { position_ = p; }

private:
  std::vector<Item> items_;
  int position_ = 0;
};

TEST_F(LayoutTest, MixedFontsShareABaselineAndObjectsAdvanceByTheirWidth) {
  MFont big;
  mdtest::LoadFixtureFont(big, 30);
  MixedSource source({{'a', &font}, {'B', &big}, {'#', nullptr}, {'c', &font}, {' ', &font}, {'d', &big}});
  MFont::Drawer<MixedSource> layout({0, 0, 999, 999}, source, MSet<char>());
  EXPECT_EQ(layout.lineCount, 1);
  EXPECT_EQ(layout.totalHeight, 40);  // the object is the tallest item
  EXPECT_EQ(layout.lineAscent, big.GetAscender());
  MFont::GetNextParams p;
  std::vector<int> baselines;
  int objectRight = -1;
  MFont* fonts[] = {&font, &big, nullptr, &font, &font, &big};
  char const chars[] = "aB#c d";
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(layout.GetNext(p)) << i;
    if (!fonts[i]) {
      EXPECT_EQ(p.kind, 1);
      EXPECT_EQ(p.cell.right - p.cell.left + 1, 7);
      objectRight = p.cell.right;
      continue;
    }
    EXPECT_EQ(p.kind, 0);
    if (i == 3) {
      EXPECT_EQ(p.cell.left, objectRight + 1);
    }
    if (!p.mask) continue;
    MChar c(chars[i]);
    MFontCharacter& glyph = fonts[i]->GetCharacter(c);
    baselines.push_back(p.maskY + fonts[i]->GetAscender() - glyph.top);
  }
  EXPECT_FALSE(layout.GetNext(p));
  ASSERT_EQ(baselines.size(), 4u);
  for (int b : baselines) EXPECT_EQ(b, big.GetAscender());
  MChar capital('B');
  EXPECT_EQ(MFont::Drawer<MixedSource>::ComputeLongestWordWidth(source),
            Advance('a') + big.GetCharacter(capital).advanceX + 7 + Advance('c'));
}

}  // namespace
}  // namespace mfontlayouttest
