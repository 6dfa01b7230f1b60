/*
 * Checks how a content measures, paints, loads and shares its data. Sizes are compared with sums
 * of the style metrics and the font's own text measures, and painting is read back from the calls,
 * rectangles and texts the drawer records. A content is edited through Change and read through
 * Data; copies share one data block until Change is called on one of them, which then gets its
 * own. The later tests cover that sharing, together with the lifetime of documents and pictures
 * that a content owns or merely points to.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/MError.h"
#include "core/MStringFormatter.h"
#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "io/MXmlItem.h"
#include "richtext/MContent.h"
#include "tests/richtext/RichTextTestSupport.h"

namespace {

// The layout fixture with content metrics: borders 3 x 2, spaces 7 (x) and 5 (y).
class ContentTest : public rttest::LayoutTest {
protected:
  // The four metrics differ so that a wrong one shows in the sums. Borders count on both sides,
  // which is where the 6 in widths and the 4 in heights come from. One picture is higher than a
  // text line, the other lower.
  void SetUp() override {
    LayoutTest::SetUp();
    drawer.metrics[MStyleMetrics::XBorderInMContent] = 3;
    drawer.metrics[MStyleMetrics::YBorderInMContent] = 2;
    drawer.metrics[MStyleMetrics::XSpaceInMContent] = 7;
    drawer.metrics[MStyleMetrics::YSpaceInMContent] = 5;
    tall.Create({10, 40});
    flat.Create({12, 2});
  }
  int TextLine() const { return font.GetAscender() + font.GetDescent(); }
  MBitmap tall, flat;
};

TEST_F(ContentTest, NaturalSizes) {
  struct Case {
    char const* name;
    MContent content;
    MVector2DT<int> size;
  };
  int const tw = font.GetTextSize(MString("Hello")).x, th = font.GetTextSize(MString("Hello")).y;
  // A content built with an empty text still counts as having text: the space of 7 beside the
  // picture stays, giving 10 + 7 + 6 = 23, and the height never falls below a text line.
  MContent emptyTextTall("", tall, MSide::Right);
  MContent emptyTextFlat("", flat, MSide::Right);
  MContent beside("Hello", tall, MSide::Right);
  MContent below("Hello", flat, MSide::Top);
  // With the text above the picture the vertical metric of 5 applies, and 9 exceeds it.
  below.Change().spacing = 9;  // above the metric: the larger one counts
  Case const cases[] = {
      {"empty content: no width, both y borders", MContent(), {0, 4}},
      {"empty text, tall picture", emptyTextTall, {10 + 7 + 6, 40 + 4}},
      {"empty text, flat picture keeps a text line", emptyTextFlat, {12 + 7 + 6, TextLine() + 4}},
      {"text right of picture, spacing 0 keeps the style space", beside, {10 + 7 + tw + 6, 40 + 4}},
      {"text above picture", below, {std::max(12, tw) + 6, 2 + 9 + th + 4}},
      {"text only", MContent("Hello"), {tw + 6, th + 4}},
  };
  for (Case const& c : cases) {
    MContent content = c.content;
    EXPECT_EQ(content.GetSize(drawer), c.size) << c.name;
  }
}

TEST_F(ContentTest, BorderSetterAndTextOnly) {
  MContent content("Hello");
  EXPECT_TRUE(content.IsTextOnly());
  // Own borders replace the style's, so the height grows by 1 + 1 instead of 2 + 2. Having them is
  // also enough to stop the content being text only.
  content.Change().SetBorderSize({1, 1});
  EXPECT_FALSE(content.IsTextOnly());
  EXPECT_EQ(content.GetSize(drawer).y, font.GetTextSize(MString("Hello")).y + 2);
  EXPECT_TRUE(MContent("").IsEmpty());
  EXPECT_FALSE(MContent(MStdIcon::Add, 0).IsEmpty());
}

TEST_F(ContentTest, MarkupWidthIsTheDocumentsNarrowestWidth) {
  MString const markup("one two three four five six seven");
  MContent content;
  content.Change().SetSTML(markup);
  MSTML reference(markup);
  int const h = 3 * LineHeight();
  // The borders are taken off the height before the document is asked and added to the width it
  // answers: h + 4 goes in, and 6 is added to what comes out.
  EXPECT_EQ(content.GetWidth(drawer, h + 4), reference.GetWidth(drawer, h, MStdFont::Normal) + 6);
  EXPECT_TRUE(content.IsPlastic());
}

TEST_F(ContentTest, MarkupOnASingleLineContent) {
  MContent content("x", 0x18);
  // The alignment 0x18 is 8 plus the single line flag 0x10. Setting markup moves that flag into
  // the document, leaves 8 behind, and replaces the plain text kind.
  content.Change().SetSTML(MString("a <b>b</b>"));
  ASSERT_NE(content.Data().document, nullptr);
  EXPECT_TRUE(content.Data().document->singleLine);
  EXPECT_EQ(content.Data().textAlignment.GetValue(), 8);
  EXPECT_EQ(content.Data().kinds.GetValue(), MContentData::KindDocument);
}

TEST_F(ContentTest, HeightWithPictureAndNoWidthPointer) {
  MContent content("Hello", tall, MSide::Right);
  // The null pointer means the caller does not want the used width. The height is that of the
  // picture, 40 + 4, as the text beside it is lower.
  EXPECT_EQ(content.GetHeight(drawer, 500, nullptr), 44);
  int used = 0;
  content.GetHeight(drawer, 500, &used);
  // The used width is what the content needs, not the 500 it was offered.
  EXPECT_EQ(used, 10 + 7 + font.GetTextSize(MString("Hello")).x + 6);
}

TEST_F(ContentTest, DefinitionAttributes) {
  MXmlItem item;
  item.SetAttribute("text", MString("Go"));
  item.SetAttribute("icon", MString("add"));
  // Both an icon and a bitmap are given, and the icon is the one that counts.
  item.SetAttribute("bitmap", MString("question"));
  item.SetAttribute("font", MString("bold"));
  item.SetAttribute("borderx", MString("4"));
  item.SetAttribute("spacebetweentextandbitmap", MString("11"));
  item.SetAttribute("alignment", MString("right,bottom"));
  MContent content;
  content.LoadDefinition(item);
  MContentData const& d = content.Data();
  EXPECT_EQ(d.pictureKind, MContentData::PictureIcon);
  EXPECT_EQ(d.pictureIndex, MStdIcon::Add);
  // Only borderx was given, so the vertical border stays with the style and its flag is not set.
  EXPECT_EQ(d.kinds.GetValue(), MContentData::KindText | MContentData::KindPicture | MContentData::KindBorderX);
  EXPECT_EQ(d.font, MStdFont::Bold);
  EXPECT_EQ(d.borderX, 4);
  EXPECT_EQ(d.spacing, 11);
  EXPECT_EQ(d.placement, MAlignment::Right | MAlignment::Bottom);
}

TEST_F(ContentTest, BadAlignmentThrowsAndKeepsEarlierAttributes) {
  MXmlItem item;
  item.SetAttribute("text", MString("Go"));
  item.SetAttribute("font", MString("italic"));
  // The blank after the comma makes the list invalid; "right,bottom" in the test above has none.
  item.SetAttribute("alignment", MString("left, top"));
  MContent content;
  // This copy shares its data with content, so it shows whether loading detaches before it writes,
  // even when it fails halfway.
  MContent before = content;
  try {
    content.LoadDefinition(item);
    FAIL() << "no exception";
  } catch (MException const& e) {
    EXPECT_EQ(Text(e.message), "Invalid MAlignment identifier to parse (left, top).");
  }
  EXPECT_EQ(Text(content.GetText()), "Go");
  EXPECT_EQ(content.Data().font, MStdFont::Italic);
  EXPECT_TRUE(before.IsEmpty()) << "the shared data was changed";
}

TEST_F(ContentTest, PlacedContentIsAlignedAndClippedToTheGivenRectangle) {
  MContent content("Hi", 0x18);
  content.Change().placement = MAlignment::Right | MAlignment::Bottom;
  MVector2DT<int> const size = content.GetSize(drawer);
  MRectT<int> const given(10, 10, 209, 109);
  MRectT<int> clipDuringPaint;
  // This clip cuts the given rectangle on the right only, at 150 instead of 209.
  drawer.clip = MRectT<int>(0, 0, 150, 999);
  content.Paint(drawer, given, 0);
  auto texts = drawer.Named("Text");
  ASSERT_EQ(texts.size(), 1u);
  // The text ends at the right border, 209 - 3 = 206, and keeps its natural width instead of
  // filling the 200 columns.
  EXPECT_EQ(texts[0].rect.right, 209 - 3);
  EXPECT_EQ(texts[0].rect.bottom, 109 - 2);
  EXPECT_EQ(texts[0].rect.right - texts[0].rect.left + 1, size.x - 6);
  EXPECT_EQ(drawer.clip, MRectT<int>(0, 0, 150, 999)) << "clip restored";

  // The clip while painting is the given rectangle cut by the drawer's clip, also on a throw.
  MContent custom;
  custom.Change().kinds = MContentData::KindCustom;
  custom.Change().paintCallback = [&](MContent&, MDrawer& d, MRectT<int> const&) {
    clipDuringPaint = d.GetClipRect();
    // Leaving by an exception shows that the clip is restored during unwinding too, not just on a
    // normal return.
    throw 1;
  };
  EXPECT_THROW(custom.Paint(drawer, given, 0), int);
  EXPECT_EQ(clipDuringPaint, MRectT<int>(10, 10, 150, 109));
  EXPECT_EQ(drawer.clip, MRectT<int>(0, 0, 150, 999));

  drawer.calls.clear();
  // This clip does not meet the given rectangle at all, so painting must stop before the first
  // call.
  drawer.clip = MRectT<int>(300, 300, 400, 400);
  content.Paint(drawer, given, 0);
  EXPECT_TRUE(drawer.calls.empty()) << "nothing under an empty clip";
}

// A single line wider than its rectangle is cut where "..." still fits after it, inside the
// rectangle, beside a picture too; one that fits, and a text that wraps, are drawn whole.
TEST_F(ContentTest, ASingleLineTooWideForItsRectangleEndsInDots) {
  char const* const line = "Quorvant Demo Product with a name far longer than its band";
  int const whole = font.GetTextWidth(MString(line));
  int const dots = font.GetTextWidth(MString("..."));
  struct Case {
    char alignment;
    int width;  // of the text's rectangle
    bool picture;
    char const* shown;  // null: cut
  } const cases[] = {
      {0x18, whole, false, "Quorvant Demo Product with a name far longer than its band"},
      {0x18, whole - 1, false, nullptr},
      {0x18, whole / 3, false, nullptr},
      {0x18, whole / 3, true, nullptr},
      {0x18, dots - 1, false, "..."},
      {0x08, whole / 3, false, "Quorvant Demo Product with a name far longer than its band"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + (c.picture ? " beside a picture" : ""));
    drawer.texts.clear();
    MContent content = c.picture ? MContent(line, tall, MSide::Right) : MContent(line, c.alignment);
    // The constructor with a picture takes no text alignment, so it is set here for both forms.
    content.Change().textAlignment = c.alignment;
    // The borders (3) on both sides, and the picture with its space (7) beside the text.
    int const beside = c.picture ? tall.GetWidth() + 7 : 0;
    // The right edge is included, so the two borders of 3 add 5 here: a text width of 100 without
    // a picture gives columns 0 to 105, and 106 - 6 = 100.
    content.Paint(drawer, MRectT<int>(0, 0, c.width + beside + 5, 99), 0);
    ASSERT_EQ(drawer.texts.size(), 1u);
    std::string const shown = Text(drawer.texts[0].first);
    if (c.shown) {
      EXPECT_EQ(shown, c.shown);
      continue;
    }
    ASSERT_TRUE(shown.ends_with("...")) << shown;
    std::string const kept = shown.substr(0, shown.size() - 3);
    EXPECT_TRUE(std::string(line).starts_with(kept)) << shown;
    EXPECT_FALSE(kept.ends_with(" ")) << "no blank before the dots";
    EXPECT_LE(font.GetTextWidth(drawer.texts[0].first), c.width);
    // The cut may stay below the limit by less than four advances, which leaves room for a blank
    // dropped before the dots.
    EXPECT_GT(font.GetTextWidth(drawer.texts[0].first) + Advance() * 4, c.width) << "cut no shorter than it must be";
  }
}

TEST_F(ContentTest, TextBesidePictureRectangles) {
  MContent content("Hi", tall, MSide::Right);
  content.Paint(drawer, MRectT<int>(0, 0, 99, 49), 0);
  auto texts = drawer.Named("Text");
  ASSERT_EQ(texts.size(), 1u);
  // The text gets all the space beside the picture, not its measured size: from 3 + 10 + 7 = 20 to
  // 99 - 3 = 96, and down to 49 - 2 = 47.
  EXPECT_EQ(texts[0].rect, MRectT<int>(3 + 10 + 7, 2, 96, 47));
  EXPECT_EQ(drawer.calls.back().name, "BitBlt") << "picture after text";
}

TEST_F(ContentTest, PaintRunsInTheGivenStateAndRestoresTheDrawers) {
  // Keeps a real control state, so that a change during painting and its restoration can both be
  // seen. It starts at 1, different from the 4 passed to Paint.
  struct StateDrawer : mdtest::RecordingDrawer {
    MControlState::Set GetControlState() const override { return state; }
    void SetControlState(MControlState::Set s) override { state = s; }
    MControlState::Set state = 1;
  } d;
  d.defaultFont = &font;
  MContent content;
  MControlState::Set seen = -1;
  content.Change().kinds = MContentData::KindCustom;
  content.Change().paintCallback = [&](MContent&, MDrawer& dr, MRectT<int> const&) { seen = dr.GetControlState(); };
  content.Paint(d, MRectT<int>(0, 0, 9, 9), 4);
  EXPECT_EQ(seen, 4);
  EXPECT_EQ(d.state, 1);
}

TEST_F(ContentTest, PictureThatResolvesToNothingCountsAsNone) {
  // An icon the drawer cannot supply must also take its space of 7 with it, or the text would be
  // measured too wide and drawn off its place.
  MContent withMissingIcon("Hello", MStdIcon::Add, MSide::Right);  // the drawer has no such icon
  MContent textOnly("Hello", 8);
  EXPECT_EQ(withMissingIcon.GetSize(drawer), textOnly.GetSize(drawer));
  EXPECT_EQ(withMissingIcon.GetMinimalWidth(drawer), textOnly.GetMinimalWidth(drawer));
  EXPECT_EQ(withMissingIcon.GetHeight(drawer, 300), textOnly.GetHeight(drawer, 300));
  withMissingIcon.Paint(drawer, MRectT<int>(0, 0, 99, 29), 0);
  ASSERT_EQ(drawer.calls.size(), 1u);
  EXPECT_EQ(drawer.calls[0].rect, MRectT<int>(3, 2, 96, 27));

  MContent pictureOnly(MStdBitmap::Question, 0);
  // With neither text nor a picture to show, the size is that of an empty content: no width, and
  // the two vertical borders.
  EXPECT_EQ(pictureOnly.GetSize(drawer), MVector2DT<int>(0, 4));
}

TEST_F(ContentTest, TextConstructorsKeepTheirFlags) {
  MContent const formatted(MStringFormatter(MString("{0} MB")).arg(12), 0x18);
  MContent const plain("Ready", 25);
  EXPECT_EQ(Text(formatted.GetText()), "12 MB");
  EXPECT_EQ(formatted.Data().textAlignment.GetValue(), 0x18);
  // The count must be 1: nothing else may still hold the data once the constructor is done.
  EXPECT_EQ(formatted.GetReferenceCount(), 1);
  EXPECT_EQ(Text(plain.GetText()), "Ready");
  EXPECT_EQ(plain.Data().textAlignment.GetValue(), 25);
}

TEST_F(ContentTest, PictureConstructorsSetOnlyTheirSettings) {
  MContent const icon(MStdIcon::Directory, 0);
  // Pins the number itself, so that inserting an icon before this one is noticed.
  EXPECT_EQ(MStdIcon::Directory, 47);
  EXPECT_EQ(icon.Data().kinds.GetValue(), MContentData::KindPicture);
  EXPECT_EQ(icon.Data().pictureKind, MContentData::PictureIcon);
  EXPECT_EQ(icon.Data().pictureIndex, MStdIcon::Directory);
  EXPECT_TRUE(icon.GetText().IsEmpty());

  // Declared outside the block so that it outlives both contents, which hold a plain pointer to it
  // and must not delete it.
  MAlphaMask mask;
  {
    MContent const masked(mask, MStdColor::Red, 9);
    MContent const beside(MString("Go"), mask, MStdColor::Green, MSide::Left);
    EXPECT_EQ(masked.Data().kinds.GetValue(), MContentData::KindPicture);
    EXPECT_EQ(masked.Data().pictureKind, MContentData::PictureMask);
    EXPECT_EQ(masked.Data().picture, &mask);
    EXPECT_EQ(masked.Data().pictureColor, MStdColor::Red);
    EXPECT_EQ(masked.Data().pictureAlignment.GetValue(), 9);
    EXPECT_TRUE(masked.GetText().IsEmpty());
    EXPECT_EQ(beside.Data().kinds.GetValue(), MContentData::KindText | MContentData::KindPicture);
    EXPECT_EQ(beside.Data().picture, &mask);  // both refer to the one mask
    EXPECT_EQ(beside.Data().pictureColor, MStdColor::Green);
    EXPECT_EQ(beside.Data().textSide, MSide::Left);
    // This constructor takes a side for the text but no picture alignment, so the default has to
    // remain.
    EXPECT_EQ(beside.Data().pictureAlignment.GetValue(), MContentData().pictureAlignment.GetValue());
    EXPECT_EQ(Text(beside.GetText()), "Go");
  }
  EXPECT_EQ(mask.GetWidth(), 0);  // the contents are gone, the mask is untouched
}

TEST_F(ContentTest, CopiesShareUntilOneChanges) {
  MContent a("one");
  MContent b = a;
  EXPECT_EQ(a.Get(), b.Get());
  EXPECT_EQ(a.GetReferenceCount(), 2);
  // Change gives b its own data because a still refers to the old block. The count of a drops from
  // 2 to 1.
  b.Change().Set(MString("two"));
  EXPECT_NE(a.Get(), b.Get());
  EXPECT_EQ(Text(a.GetText()), "one");
  EXPECT_EQ(Text(b.GetText()), "two");
  EXPECT_EQ(a.GetReferenceCount(), 1);

  MContent doc;
  doc.Change().SetSTML(MString("text"));
  MContent docCopy = doc;
  docCopy.Change().font = MStdFont::Bold;
  // Detaching duplicates the document as well; with a shared pointer both contents would claim the
  // same one.
  EXPECT_NE(docCopy.Data().document, doc.Data().document) << "a copy owns its own document";
}

TEST_F(ContentTest, OwnedPictureLivesAsLongAsAnyCopy) {
  // Both orders of deletion are tried, as either the content that was given the picture or its
  // copy may go first.
  for (bool sourceFirst : {true, false}) {
    auto* source = new MContent();
    auto* picture = new MBitmap();
    picture->Create({6, 6});
    source->Change().SetOwnedBitmap(picture);
    auto* copy = new MContent(*source);
    // Detaching leaves two data blocks that refer to one owned bitmap. It must survive the first
    // deletion and still be paintable by the content that is left.
    copy->Change().font = MStdFont::Bold;  // detached data, still the same picture
    ASSERT_NE(copy->Get(), source->Get());
    delete (sourceFirst ? source : copy);
    MContent* left = sourceFirst ? copy : source;
    drawer.calls.clear();
    left->Paint(drawer, MRectT<int>(0, 0, 19, 19), 0);
    ASSERT_EQ(drawer.calls.size(), 1u);
    EXPECT_EQ(drawer.calls[0].name, "BitBlt");
    // The picture is still measured at 6 x 6, plus borders: 12 x 10.
    EXPECT_EQ(left->GetSize(drawer), MVector2DT<int>(6 + 6, 6 + 4));
    delete left;
  }
}

}  // namespace
