/*
 * Checks the tree that the parser builds from markup, and the style it gives to each run of text.
 * The tests load a text, pick out items by type with As and list a paragraph's texts with Runs.
 * Fonts and colours come from stacks: an opening tag pushes, its closing tag pops, and a run takes
 * the top, where -1 means that no tag chose one. Bad input is covered too: some of it is ignored
 * or cut short, some throws, and whatever was built before an exception stays. The final tests
 * cover deep copies and the table that finds images by number.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/MException.h"
#include "draw/MBitmap.h"
#include "tests/richtext/RichTextTestSupport.h"

namespace {

using rttest::As;
using rttest::ParagraphAt;
using rttest::Runs;
using Strings = std::vector<std::string>;

TEST(STMLParser, TextMakesOneJustifiedParagraphWithoutLeadingSpace) {
  for (char const* text : {"Hello", "  Hello"}) {
    SCOPED_TRACE(text);
    MSTML doc{MString(text)};
    ASSERT_EQ(doc.children.GetCount(), 1);
    MSTMLParagraph& p = ParagraphAt(doc, 0);
    // Text without any alignment tag gets the flags 3, which later tests rely on as the default.
    EXPECT_EQ(p.flags, 3);
    ASSERT_EQ(p.words.GetCount(), 1);
    EXPECT_EQ(Text(p.words[0]->text), "Hello");
    EXPECT_EQ(p.words[0]->font, -1);
    EXPECT_EQ(p.words[0]->alpha, 255);
  }
}

TEST(STMLParser, StyleTagsStartRunsInTheStyleOnTopOfTheStacks) {
  MSTML doc(MString("A<b> bold</b> c"));
  MSTMLParagraph& p = ParagraphAt(doc, 0);
  ASSERT_EQ(p.words.GetCount(), 3);
  // A blank belongs to the run in which it is written, so " bold" and " c" keep theirs. Only
  // blanks at the start of the text are dropped.
  EXPECT_EQ(Runs(p), (Strings{"A", " bold", " c"}));
  EXPECT_EQ(p.words[0]->font, -1);
  EXPECT_EQ(p.words[1]->font, MStdFont::Bold);
  EXPECT_EQ(p.words[2]->font, -1);

  MSTML colours(MString("<cred><alpha value=\"7\" value=\"9\"><ci>x</ci></alpha></cred>y"));
  MSTMLParagraph& q = ParagraphAt(colours, 0);
  MSTMLWord const& x = *q.words[0];
  EXPECT_EQ(Text(x.text), "x");
  EXPECT_EQ(x.color, MStdColor::Red);
  EXPECT_EQ(x.alpha, 9);  // the alpha tag takes the last "value" of the text
  EXPECT_TRUE(x.highlight);
  // Taking the last word keeps the check independent of how many runs the closing tags leave in
  // between.
  MSTMLWord const& y = *q.words[q.words.GetCount() - 1];
  EXPECT_EQ(Text(y.text), "y");
  EXPECT_EQ(y.color, -1);
  EXPECT_EQ(y.alpha, 255);
  EXPECT_FALSE(y.highlight);
}

TEST(STMLParser, AlignmentTagsAreNotRestoredByTheirClosingTags) {
  MSTML doc(MString("<center>Title</center>Body"));
  ASSERT_EQ(doc.children.GetCount(), 2);
  EXPECT_EQ(Runs(ParagraphAt(doc, 0)), Strings{"Title"});
  EXPECT_EQ(ParagraphAt(doc, 0).flags, 1);
  EXPECT_EQ(Runs(ParagraphAt(doc, 1)), Strings{"Body"});
  // The closing tag ends the paragraph but keeps the alignment, so Body has the flags 1 as well
  // and not the default 3.
  EXPECT_EQ(ParagraphAt(doc, 1).flags, 1);

  MSTML single;
  // This must be set before Load, which makes the paragraphs that carry the bit.
  single.singleLine = true;
  single.Load(MString("a<p>b</p><right>c<tr><td>d</td></tr><li>e</li>"));
  int paragraphs = 0;
  // The function calls itself for the cells of a row, so it needs a declared type: a lambda stored
  // in an auto variable cannot name itself.
  std::function<void(MSTMLContainer&)> visit = [&](MSTMLContainer& c) {
    for (int i = 0; i < c.children.GetCount(); ++i) {
      if (auto* p = As<MSTMLParagraph>(c.children[i])) {
        ++paragraphs;
        EXPECT_EQ(p->flags & 0x10, 0x10) << Text(p->words[0]->text);
      } else if (auto* row = As<MSTMLTableRow>(c.children[i])) {
        for (int k = 0; k < row->cells.GetCount(); ++k) visit(*row->cells[k]);
      }
    }
  };
  visit(single);
  // The five are a, b, c, d and e. The count shows that the walk really reached the paragraphs
  // inside the cells; the bullet's icon cell holds an image and adds none.
  EXPECT_EQ(paragraphs, 5);

  // "singleline" of a paragraph sets and clears the bit.
  MSTML attrs(MString("<p singleline=\"1\">a</p><p singleline=\"0\" invert=\"1\">b</p>"));
  // 0x13 is the default 3 with the single line bit 0x10 added. The next paragraph has the bit
  // cleared and reads 3 again.
  EXPECT_EQ(ParagraphAt(attrs, 0).flags, 0x13);
  EXPECT_EQ(ParagraphAt(attrs, 1).flags, 3);
  EXPECT_TRUE(ParagraphAt(attrs, 1).invert);
}

TEST(STMLParser, HeadersAddABlankLineAboveAndStartAFreshParagraphAfter) {
  MSTML doc(MString("x<header1>T</header1>y"));
  // The five children are x, an empty paragraph, the heading, another empty paragraph and y. An
  // empty paragraph is laid out one line high, which makes the space around the heading.
  ASSERT_EQ(doc.children.GetCount(), 5);
  EXPECT_EQ(Runs(ParagraphAt(doc, 0)), Strings{"x"});
  EXPECT_TRUE(Runs(ParagraphAt(doc, 1)).empty());
  EXPECT_EQ(Runs(ParagraphAt(doc, 2)), Strings{"T"});
  EXPECT_EQ(ParagraphAt(doc, 2).words[0]->font, MStdFont::Large1);
  EXPECT_TRUE(Runs(ParagraphAt(doc, 3)).empty());
  EXPECT_EQ(Runs(ParagraphAt(doc, 4)), Strings{"y"});
  EXPECT_EQ(ParagraphAt(doc, 4).words[0]->font, -1);
}

TEST(STMLParser, TextBetweenCellsIsDropped) {
  MSTML doc(MString("<tr><td>a</td>b<td>c</td></tr>"));
  ASSERT_EQ(doc.children.GetCount(), 1);
  auto* row = As<MSTMLTableRow>(doc.children[0]);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->cells.GetCount(), 2);
  EXPECT_EQ(Runs(ParagraphAt(*row->cells[0], 0)), Strings{"a"});
  EXPECT_EQ(Runs(ParagraphAt(*row->cells[1], 0)), Strings{"c"});
  // Together with the count of the document's children above, this shows that b was neither added
  // to the cell before it nor moved out of the row.
  EXPECT_EQ(row->cells[0]->children.GetCount(), 1);
}

TEST(STMLParser, BulletIsARowOfAnAutosizeIconCellAndATextCell) {
  struct Case {
    char const* text;
    // Without a size the icon is Bullet2. A size as large as 7 gives Bullet3 instead of an error.
    int icon;
  } const cases[] = {{"<li>item</li>", MStdIcon::Bullet2},
                     {"<li size=\"1\">item</li>", MStdIcon::Bullet1},
                     {"<li size=\"7\">item</li>", MStdIcon::Bullet3}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    MSTML doc{MString(c.text)};
    ASSERT_EQ(doc.children.GetCount(), 1);
    auto* row = As<MSTMLTableRow>(doc.children[0]);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->cells.GetCount(), 2);
    MSTMLTableCell& bullet = *row->cells[0];
    EXPECT_TRUE(bullet.autosize);
    EXPECT_EQ(bullet.verticalPlacement, MVerticalObjectLayout::Center);
    ASSERT_EQ(bullet.children.GetCount(), 1);
    auto* icon = As<MSTMLImage>(bullet.children[0]);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->sourceKind, MSTMLImage::Icon);
    EXPECT_EQ(icon->sourceNumber, c.icon);
    EXPECT_EQ(icon->horizontalPlacement, MHorizontalObjectLayout::Left);
    EXPECT_EQ(icon->verticalPlacement, MVerticalObjectLayout::Center);
    MSTMLTableCell& text = *row->cells[1];
    EXPECT_FALSE(text.autosize);
    // Zero percent marks a free cell, so the layout gives the text whatever width the icon cell
    // leaves.
    EXPECT_EQ(text.width.kind, MSTMLSize::Percent);
    EXPECT_EQ(text.width.value, 0);
    EXPECT_EQ(Runs(ParagraphAt(text, 0)), Strings{"item"});
  }
}

TEST(STMLParser, ImagesAreInlineObjectsAndTheLastSortedSourceAttributeWins) {
  MSTML doc(MString("a<img>b"));
  MSTMLParagraph& p = ParagraphAt(doc, 0);
  ASSERT_EQ(p.words.GetCount(), 3);
  // An image takes the place of a word: its text is a single blank and the picture hangs on the
  // word's object.
  EXPECT_EQ(Text(p.words[1]->text), " ");
  auto* image = As<MSTMLImage>(p.words[1]->object);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->sourceKind, MSTMLImage::NoPicture);
  EXPECT_EQ(Runs(p), (Strings{"a", " ", "b"}));

  // Attributes take effect in the order of their names, bitmap, icon, id, number, and each
  // overrides the one before. In the second case icon therefore wins although bitmap is written
  // after it. An id is turned into a number by FourCC, so id and number address the same kind of
  // document image.
  struct Case {
    char const* text;
    int kind, number;
  } const cases[] = {
      {"<img bitmap=\"question\"/>", MSTMLImage::MessageBitmap, MStdBitmap::Question},
      {"<img icon=\"help\" bitmap=\"no\"/>", MSTMLImage::Icon, MStdIcon::Help},
      {"<img id=\"ab\" icon=\"help\"/>", MSTMLImage::DocumentImage, MString("ab").FourCC()},
      {"<img number=\"7\" id=\"ab\" icon=\"ok\" bitmap=\"no\"/>", MSTMLImage::DocumentImage, 7},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    MSTML d{MString(c.text)};
    auto* i = As<MSTMLImage>(ParagraphAt(d, 0).words[0]->object);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->sourceKind, c.kind);
    EXPECT_EQ(i->sourceNumber, c.number);
  }
}

TEST(STMLParser, SizesReadPercentAbsoluteAndMetricTexts) {
  MSTML doc(MString("<tr><td width=\"50%\"/><td width=\"50\"/><td width=\"labelspace\"/><td width=\"\"/>"
                    "<td width=\"12px\"/><td/></tr>"));
  auto* row = As<MSTMLTableRow>(doc.children[0]);
  ASSERT_NE(row, nullptr);
  struct Want {
    // A plain number is absolute and text after the digits is ignored, so "12px" reads as 12. A
    // missing attribute leaves 0 percent, which marks a free cell.
    int kind, value, metric;
  } const want[] = {{MSTMLSize::Percent, 50, 0}, {MSTMLSize::Absolute, 50, 0},
                    {MSTMLSize::Metric, 0, MStyleMetrics::LabelSpace}, {MSTMLSize::Absolute, 0, 0},
                    {MSTMLSize::Absolute, 12, 0}, {MSTMLSize::Percent, 0, 0}};
  ASSERT_EQ(row->cells.GetCount(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(row->cells[i]->width.kind, want[i].kind);
    EXPECT_EQ(row->cells[i]->width.value, want[i].value);
    // The metric field is compared only for sizes of that kind, since the others do not use it.
    if (want[i].kind == MSTMLSize::Metric) {
      EXPECT_EQ(row->cells[i]->width.metric, want[i].metric);
    }
  }
}

// Reads the style stacks while text is parsed.
class StackProbe : public MSTML {
public:
  bool ProcessText(MString text) override {
    // The stack is copied before the base class handles the text, because later tags go on
    // changing it.
    seen.push_back({Text(text), std::vector<int>(fontStack_.GetItems(), fontStack_.GetItems() + fontStack_.GetCount())});
    return MSTML::ProcessText(text);
  }
  int FontDepth() const { return fontStack_.GetCount(); }
  int ColorDepth() const { return colorStack_.GetCount(); }
  std::vector<std::pair<std::string, std::vector<int>>> seen;
};

TEST(STMLParser, TagSetsReplayTheirTagsAndCloseThemInReverse) {
  StackProbe doc;
  // The set only stores its tags. Opening x replays b and i as if they were written there, and
  // closing x undoes them.
  doc.Load(MString("<tagset name=\"x\"><b><i></tagset><x>t</x><cred>u"));
  ASSERT_EQ(doc.seen.size(), 2u);
  EXPECT_EQ(doc.seen[0].first, "t");
  EXPECT_EQ(doc.seen[0].second, (std::vector<int>{-1, MStdFont::Bold, MStdFont::Italic}));
  EXPECT_EQ(doc.seen[1].second, std::vector<int>{-1});  // closing x popped i, then b
  MSTMLParagraph& p = ParagraphAt(doc, 0);
  EXPECT_EQ(Text(p.words[0]->text), "t");
  EXPECT_EQ(p.words[0]->font, MStdFont::Italic);  // a run has one font: the top of the stack
  // The cred tag is never closed, but it pushes onto the colour stack, so the font stack is back
  // to its bottom entry.
  EXPECT_EQ(doc.FontDepth(), 1);
}

TEST(STMLParser, TagSetThatUsesItselfIsNotReplayedInsideItsOwnReplay) {
  StackProbe doc;
  // Here x names itself directly, while y and z name each other, so a check of the innermost set
  // alone would miss the second loop.
  doc.Load(MString("<tagset name=\"x\"><b><x></tagset><tagset name=\"y\"><i><z></tagset>"
                   "<tagset name=\"z\"><y></tagset><x>a</x><y>b"));
  EXPECT_EQ(Runs(ParagraphAt(doc, 0)), (Strings{"a", "b"}));
  ASSERT_EQ(doc.seen.size(), 2u);
  EXPECT_EQ(doc.seen[0].second, (std::vector<int>{-1, MStdFont::Bold}));
  // Opening y replays i and then z. The y inside z is skipped because y is still being replayed,
  // so Italic is pushed just once.
  EXPECT_EQ(doc.seen[1].second, (std::vector<int>{-1, MStdFont::Italic}));
}

TEST(STMLParser, TagSetFanOutIsCutAtTheReplayBudget) {
  // l1 holds ten l0, l2 ten l1, ... : 10^9 replays without any cycle.
  std::string text = "<tagset name=\"q0\"><b></tagset>";
  for (int level = 1; level <= 9; ++level) {
    text += "<tagset name=\"q" + std::to_string(level) + "\">";
    for (int k = 0; k < 10; ++k) text += "<q" + std::to_string(level - 1) + ">";
    text += "</tagset>";
  }
  text += "<q9>t";
  auto const start = std::chrono::steady_clock::now();
  StackProbe doc;
  doc.Load(MString(text));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  ASSERT_EQ(doc.seen.size(), 1u);
  // The only tag with an effect is the b in q0, so the stack grows by at most one entry per
  // replay, on top of its bottom entry.
  EXPECT_LE(doc.seen[0].second.size(), size_t(MSTML::ReplayBudget) + 1);
  // The lower bound shows that sets were really replayed, so a parser that rejected the whole
  // construct would fail here.
  EXPECT_GT(doc.seen[0].second.size(), 1000u);
  EXPECT_EQ(Runs(ParagraphAt(doc, 0)), Strings{"t"});
}

TEST(STMLParser, RowsAndBulletsWithoutAContainerAreIgnoredWithTheirClosingTags) {
  // After a closing td the row is open but no cell is, so li and tr have nowhere to go and vanish
  // with their text. Their closing tags must be swallowed too: if the inner closing tr ended the
  // outer row, the cell with b would be lost.
  MSTML doc(MString("<tr><td>a</td><li>x</li><tr>y</tr><td>b</td></tr>z"));
  ASSERT_EQ(doc.children.GetCount(), 2);
  auto* row = As<MSTMLTableRow>(doc.children[0]);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->cells.GetCount(), 2);
  EXPECT_EQ(Runs(ParagraphAt(*row->cells[0], 0)), Strings{"a"});
  EXPECT_EQ(Runs(ParagraphAt(*row->cells[1], 0)), Strings{"b"});
  EXPECT_EQ(Runs(ParagraphAt(doc, 1)), Strings{"z"});

  // A stray closing row does nothing; a stray closing bullet is an error.
  MSTML stray(MString("</tr>a"));
  EXPECT_EQ(Runs(ParagraphAt(stray, 0)), Strings{"a"});
  // The message is compared as well, which EXPECT_THROW cannot do.
  try {
    MSTML bad(MString("a</li>"));
    ADD_FAILURE() << "no exception";
  } catch (MException& e) {
    EXPECT_EQ(Text(e.message), "Index out of range.");
  }
}

TEST(STMLParser, MalformedMarkupThrowsAndKeepsWhatWasMade) {
  // The document is made first and loaded separately, because a constructor that throws would
  // leave no object to look into.
  MSTML doc;
  EXPECT_THROW(doc.Load(MString("Hello <p a=\"1\" ! >")), MException);
  ASSERT_GE(doc.children.GetCount(), 1);
  EXPECT_EQ(Runs(ParagraphAt(doc, 0)), Strings{"Hello "});
}

TEST(STMLDocument, DuplicateKeepsClassesAndFields) {
  // The markup holds one item of each kind, with an image inside the paragraph and a cell inside
  // the row, so the copy has to carry every class and its fields through nested items.
  MSTML doc(MString("<p fill=\"10203040\" fillalpha=\"ff\">a<img icon=\"ok\" width=\"5\" align=\"right\"/></p>"
                    "<hline size=\"3\" color=\"red\" alpha=\"9\" hspace=\"2\" vspace=\"4\"/>"
                    "<rectangle color=\"11223344\" bordercolor=\"55667788\" height=\"labelspace\"/>"
                    "<indicator value=\"0.5\" min=\"-1\" max=\"2\" middle=\"0.25\" valign=\"bottom\"/>"
                    "<tr height=\"20\" padding=\"3\" cellspaces=\"4\" border=\"1\" borderalpha=\"80\">"
                    "<td width=\"30%\" valign=\"center\" padding=\"5\" border=\"2\" autosize=\"1\" invert=\"1\">c</td>"
                    "</tr>"));
  MBitmap picture;
  doc.SetImage(0, &picture);
  MSTML copy(doc);
  // Duplicate returns a new object that the caller must delete, hence the unique_ptr. It comes
  // back as a plain MSTMLItem, and the cast below shows that its real class was kept.
  std::unique_ptr<MSTMLItem> plain(doc.Duplicate());
  for (MSTMLContainer* c : {static_cast<MSTMLContainer*>(&copy), dynamic_cast<MSTMLContainer*>(plain.get())}) {
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->children.GetCount(), 5);
    MSTMLParagraph& p = ParagraphAt(*c, 0);
    // Eight hex digits are read in pairs as red, green, blue and alpha.
    EXPECT_EQ(p.fillColor, MColor(0x10, 0x20, 0x30, 0x40));
    // The text "ff" is read as hexadecimal and gives 255, just as borderalpha "80" gives 0x80
    // below.
    EXPECT_EQ(p.fillAlpha, 255);
    auto* img = As<MSTMLImage>(p.words[1]->object);
    ASSERT_NE(img, nullptr);
    // The copy must own an image item of its own, not point to the one in the source document.
    EXPECT_NE(img, As<MSTMLImage>(ParagraphAt(doc, 0).words[1]->object));
    EXPECT_EQ(img->sourceNumber, MStdIcon::Ok);
    EXPECT_EQ(img->declaredWidth.value, 5);
    EXPECT_EQ(img->horizontalPlacement, MHorizontalObjectLayout::Right);
    auto* line = As<MSTMLLine>(c->children[1]);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->thickness, 3);
    EXPECT_EQ(line->color, MStdColor::Red);
    EXPECT_EQ(line->alpha, 9);
    EXPECT_EQ(line->horizontalSpace, 2);
    EXPECT_EQ(line->verticalSpace, 4);
    // The rule was written without a width, so 100 is the default, and it has to survive copying
    // too.
    EXPECT_EQ(line->declaredWidth.value, 100);
    auto* rect = As<MSTMLRectangle>(c->children[2]);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->color, MColor(0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(rect->borderColor, MColor(0x55, 0x66, 0x77, 0x88));
    EXPECT_EQ(rect->declaredHeight.kind, MSTMLSize::Metric);
    auto* gauge = As<MSTMLIndicator>(c->children[3]);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->value, 0.5);
    EXPECT_EQ(gauge->min, -1);
    EXPECT_EQ(gauge->max, 2);
    EXPECT_EQ(gauge->middle, 0.25);
    EXPECT_EQ(gauge->verticalPlacement, MVerticalObjectLayout::Bottom);
    auto* row = As<MSTMLTableRow>(c->children[4]);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->rowHeight.value, 20);
    EXPECT_EQ(row->padding, 3);
    EXPECT_EQ(row->cellSpaces, 4);
    EXPECT_EQ(row->border, 1);
    EXPECT_EQ(row->borderAlpha, 0x80);
    ASSERT_EQ(row->cells.GetCount(), 1);
    MSTMLTableCell& cell = *row->cells[0];
    EXPECT_EQ(cell.width.value, 30);
    EXPECT_EQ(cell.verticalPlacement, MVerticalObjectLayout::Center);
    EXPECT_EQ(cell.padding, 5);
    EXPECT_EQ(cell.border, 2);
    EXPECT_TRUE(cell.autosize);
    EXPECT_TRUE(cell.invert);
    EXPECT_EQ(Runs(ParagraphAt(cell, 0)), Strings{"c"});
  }
  mdtest::RecordingDrawer drawer;
  // The table of images is copied along, but it refers to the same bitmap, so the picture must
  // outlive both documents.
  EXPECT_EQ(copy.GetImage(0, drawer), &picture);
}

TEST(STMLDocument, ImageTableFindsNumbersPastCollidingSlots) {
  MSTML doc;
  mdtest::RecordingDrawer drawer;
  // The vector gets its full size at once and never grows, so the addresses handed to the document
  // stay valid.
  std::vector<MBitmap> pictures(64);
  // 0, 64, 128, ... share slot 0 and probe onwards.
  for (int i = 0; i < 64; ++i) doc.SetImage(i * 64, &pictures[i]);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(doc.GetImage(i * 64, drawer), &pictures[i]) << i;
  // Every slot is taken by now, so the search for an unknown number must stop after one round
  // rather than wait for a free slot.
  EXPECT_EQ(doc.GetImage(1, drawer), nullptr);
  doc.SetImage(64, &pictures[0]);  // a number registered again is replaced
  EXPECT_EQ(doc.GetImage(64, drawer), &pictures[0]);
  // The 64 numbers fill the table, so a new one finds no slot and throws. Replacing number 64
  // above needed no new slot.
  EXPECT_THROW(doc.SetImage(5, &pictures[5]), MException);
}

}  // namespace
