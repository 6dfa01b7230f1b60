/*
 * Checks how controls hold, share, measure and paint rich content. Each test hangs its controls
 * under the fixture's root control and reads results back through GetContent, whose handle may
 * share its data with other handles. Paint tests use a recording drawer, so they compare calls and
 * inclusive rectangles, not pixels. The last test replaces a control's content on one thread while
 * another copies it, then counts references to show that none was lost or leaked.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "gui/MRenderer.h"
#include "io/MXmlItem.h"
#include "richtext/MControlContent.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MRecordingDrawer.h"
#include "tests/support/MTestText.h"

namespace {

using rttest::FontStyle;

class ControlContentTest : public guitest::HeadlessFixture<FontStyle> {
protected:
  MControl root{nullptr, MString("root")};
};

TEST_F(ControlContentTest, CenteredLabelDoesNotChangeASharedContent) {
  MControlContent a(&root, MString("a")), b(&root, MString("b"));
  MContent shared("text", 8);
  a.SetContent(shared);
  b.SetContent(shared);
  // Both controls were given the same content, so the new alignment must go into data of a's own:
  // a turns from 8 to 25 while b and shared still read 8.
  a.SetCenteredLabel();
  EXPECT_EQ(a.GetContent().Data().textAlignment.GetValue(), 25);
  EXPECT_EQ(b.GetContent().Data().textAlignment.GetValue(), 8);
  EXPECT_EQ(shared.Data().textAlignment.GetValue(), 8);
  EXPECT_EQ(a.LayoutRatio.x, 100);
  EXPECT_EQ(a.LayoutPlacement, 0);
}

TEST_F(ControlContentTest, VerticalText) {
  MControlContent c(&root, MString("c"), MContent("shown"));
  // The address of the data is kept, because an equal but newly made content would also be a
  // change.
  MContentData const* before = c.GetContent().Get();
  c.SetVerticalText(MString(), 0);
  c.PreparePainting();
  EXPECT_EQ(c.GetContent().Get(), before) << "an empty vertical text leaves the content";

  c.SetVerticalText(MString("Up"), 1);
  c.PreparePainting();
  MContent turned = c.GetContent();
  MVector2DT<int> const text = style.font.GetTextSize(MString("Up"));
  EXPECT_EQ(turned.Data().pictureKind, MContentData::PictureMask);
  EXPECT_EQ(turned.Data().pictureColor, MStdColor::Shape);
  ASSERT_NE(turned.Data().picture, nullptr);
  // Turned text swaps its axes: a text measured as 14 by 11 needs a picture of 11 by 14.
  EXPECT_EQ(turned.Data().picture->GetSize(), MVector2DT<int>(text.y, text.x));
}

TEST_F(ControlContentTest, MinimalSizeOfPlasticAndFixedControls) {
  MControlContent c(&root, MString("c"), MContent("one two three four"));
  std::unique_ptr<MDrawer> drawer = MRenderer::DrawerForMeasuring(c);
  ASSERT_TRUE(drawer);
  MContent content = c.GetContent();
  // No size can be -1, so a call that leaves its outputs untouched is noticed.
  int w = -1, h = -1;
  c.GetMinimalClientAreaSize(w, h);
  EXPECT_EQ(MVector2DT<int>(w, h), content.GetSize(*drawer));
  // Plastic switches the minimum from the natural size to the least one. Four words can wrap, so
  // the new width must be strictly below the natural width.
  c.Flags.Plastic = true;
  c.GetMinimalClientAreaSize(w, h);
  EXPECT_EQ(w, content.GetMinimalWidth(*drawer));
  EXPECT_EQ(h, content.GetMinimalHeight(*drawer));
  EXPECT_LT(w, content.GetSize(*drawer).x);
  // The first argument names the axis that is asked for: 0 gives the height for a width, 1 gives
  // the width for a height.
  EXPECT_EQ(c.GetPlasticClientSize(0, w), content.GetHeight(*drawer, w));
  EXPECT_EQ(c.GetPlasticClientSize(1, h), content.GetWidth(*drawer, h));
}

TEST_F(ControlContentTest, EmptyControlPaintsBackgroundOnlyWhenHighlighted) {
  MControlContent c(&root, MString("c"), MContent("x"));
  c.Size = MVector2DT<int>(20, 10);
  c.ControlType = MControlType::Empty;
  mdtest::RecordingDrawer drawer;
  // The result is true whether or not anything was drawn, so only the recorded calls tell the two
  // cases apart.
  EXPECT_TRUE(c.PaintBackground(drawer));
  EXPECT_TRUE(drawer.calls.empty());
  c.Highlight = true;
  EXPECT_TRUE(c.PaintBackground(drawer));
  ASSERT_EQ(drawer.calls.size(), 1u);
  EXPECT_EQ(drawer.calls[0].name, "Fill");
  // Both edges are inclusive: a size of 20 by 10 ends at 19 and 9.
  EXPECT_EQ(drawer.calls[0].rect, MRectT<int>(0, 0, 19, 9));
}

TEST_F(ControlContentTest, PaintDrawsTheContentInTheClientRectangle) {
  MControlContent c(&root, MString("c"), MContent("x"));
  c.ClientRect = MRectT<int>(2, 3, 41, 20);
  mdtest::RecordingDrawer drawer;
  drawer.defaultFont = &style.font;
  drawer.colors[MStdColor::Text] = MColor(0, 0, 0, 255);
  c.Paint(drawer);
  auto texts = drawer.Named("Text");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rect, MRectT<int>(2, 3, 41, 20));  // the recording drawer's borders are 0
}

TEST_F(ControlContentTest, DefinitionReadsTheContentFromTheControlsElement) {
  MXmlItem item;
  item.SetAttribute("id", MString("label"));
  item.SetAttribute("text", MString("Name"));
  item.SetAttribute("borderx", MString("6"));
  MControlContent c(&root, MString());
  c.LoadDefinition(item);
  EXPECT_EQ(Text(c.GetContent().GetText()), "Name");
  EXPECT_EQ(c.GetContent().Data().borderX, 6);
}

TEST_F(ControlContentTest, CaptionContent) {
  root.SetCaption(MString("Setup"), MCaptionType::Normal);
  MContent made = root.GetCaptionContent();
  EXPECT_EQ(Text(made.GetText()), "Setup");
  EXPECT_EQ(made.Data().textAlignment.GetValue(), 0x18);
  EXPECT_TRUE(made.Data().caption);

  MContent given("Other");
  root.SetCaptionContent(given);
  EXPECT_TRUE(given.Data().caption) << "the shared data carries the mark";
  EXPECT_EQ(root.GetCaptionContent().Get(), given.Get());
  // A caption text set later takes over from the content given before.
  root.SetCaption(MString("Again"), MCaptionType::Normal);
  EXPECT_EQ(Text(root.GetCaptionContent().GetText()), "Again");
}

// A worker reads the content while the GUI thread replaces it; run under ThreadSanitizer.
TEST_F(ControlContentTest, ThreadsGetContentWhileSetting) {
  MControlContent c(&root, MString("c"), MContent("start"));
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::thread worker([&] {
    while (!stop.load()) {
      MContent seen = c.GetContent();
      // The extra copy changes the reference count here while SetContent changes it on the other
      // thread.
      MContent copy = seen;  // copies and drops on this thread
      if (!copy.GetText().IsEmpty()) reads.fetch_add(1);
    }
  });
  MContent const a("first"), b("second");
  // The last i is 1999, which is odd, so the control ends up holding a.
  for (int i = 0; i < 2000; ++i) c.SetContent(i % 2 ? a : b);
  while (reads.load() < 100) std::this_thread::yield();
  stop = true;
  // The join must come before the count, as the worker's two handles hold references until its
  // loop ends.
  worker.join();
  // One reference each for a and b, and one for the control's handle to a, make 3.
  EXPECT_EQ(a.GetReferenceCount() + b.GetReferenceCount(), 3);
}

}  // namespace
