/*
 * Checks the passive widgets, meaning statics, labels, colour boxes and panels, for focus, sizes,
 * painting, change events and creation from XML. The fixture sets known colours in a recording
 * drawer, and tests set a widget's rectangles by hand before painting, so expected calls can be
 * worked out exactly. Change notifications are queued: they reach the listener only once the
 * global event processor has run, so event tests run it before counting. The XML test depends on
 * the widget and keyword registration done in SetUp.
 */
#include <gtest/gtest.h>

#include "core/MEventBase.h"
#include "gui/MRenderer.h"
#include "gui/MSystemEventParams.h"
#include "io/MXmlItem.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MRecordingDrawer.h"
#include "tests/support/MTestText.h"
#include "widgets/MPanel.h"
#include "widgets/MStatic.h"
#include "lists/MXmlKeywords.h"
#include "widgets/RegisterWidgets.h"

namespace {

using rttest::FontStyle;

// Counts notifications and ignores their parameters; tests compare the count before and after an
// action.
class StaticListener : public MEventTarget {
public:
  void OnNotify(MOnNotifyParams&) { ++calls; }
  int calls = 0;
};

class StaticTest : public guitest::HeadlessFixture<FontStyle> {
protected:
  void SetUp() override {
    // Both registrations come before a test loads controls by keyword.
    RegisterWidgets();
    RegisterXmlKeywords();
    drawer.defaultFont = &style.font;
    drawer.colors[MStdColor::Text] = MColor(0, 0, 0, 255);
    // The alpha of 200 is deliberate input: the colour box must take it over, while the gradient
    // panel must replace it with 255.
    drawer.colors[MStdColor::Shape] = MColor(90, 90, 90, 200);
    drawer.colors[MStdColor::Red] = MColor(10, 20, 30, 255);
  }
  // Change events fired by one event to the control.
  int Fired(MControl& control, MSystemEventParams::Type type, int* result = nullptr) {
    // Works on the difference, because the counter keeps running through the whole test. Event's
    // own return value goes to `result` if the caller passes one.
    int const before = listener.calls;
    MSystemEventParams event;
    event.type = type;
    int const r = control.Event(event);
    if (result) *result = r;
    // Without this the notification would still be waiting in the queue and the count would not
    // have moved.
    MEventProcessor::Global.ExecuteEvents();
    return listener.calls - before;
  }
  StaticListener listener;
  MControl root{nullptr, MString("root")};
  mdtest::RecordingDrawer drawer;
};

// Passive: none takes the focus, none repaints on focus changes, each shows its parent's cursor.
TEST_F(StaticTest, NoneTakesTheFocus) {
  MStatic s(&root, MString("s"));
  MLabel l(&root, MString("l"));
  MStaticMultiLine m(&root, MString("m"));
  MColorBox c(&root, MString("c"));
  MPanel p(&root, MString("p"));
  MPanelGradientBlack g(&root, MString("g"));
  for (MControl* control : std::initializer_list<MControl*>{&s, &l, &m, &c, &p, &g}) {
    EXPECT_FALSE(control->Flags.TabStop) << Text(control->ID);
    EXPECT_TRUE(control->Flags.PartOfParent) << Text(control->ID);
  }
  // The window's own answer is what a passive child shows; an active gradient band shows the link.
  MControl window(nullptr, MString("w"));
  MPanelGradient band(&window, MString("b"));
  EXPECT_EQ(band.GetCursor({1, 1}, nullptr), window.GetCursor({1, 1}, nullptr));
  // With the flag cleared the band stops deferring to its parent and answers for itself.
  band.Flags.PartOfParent = false;
  EXPECT_EQ(band.GetCursor({1, 1}, nullptr), MStdCursor::Link);
  EXPECT_EQ(s.ControlType, MControlType::Static);
  EXPECT_EQ(s.LayoutRatio.x, 0);
  // The trailing argument 1 makes the static stretch, with a horizontal ratio of 100; without it
  // the ratio is 0, as checked on the line before.
  EXPECT_EQ(MStatic(&root, MString(), MContent("x"), 1).LayoutRatio.x, 100);
}

TEST_F(StaticTest, LabelPlacementAndLabelSpace) {
  MLabel label(&root, MString("l"), MContent("Name:", MContent::SingleLine));
  MStatic plain(&root, MString("s"), MContent("Name:", MContent::SingleLine));
  EXPECT_EQ(label.LayoutPlacement, MAlignment::Left);
  EXPECT_EQ(label.LayoutRatio, MVector2DT<int>(0, 0));
  int lw = 0, lh = 0, sw = 0, sh = 0;
  label.GetMinimalClientAreaSize(lw, lh);
  plain.GetMinimalClientAreaSize(sw, sh);
  // A label reserves four extra pixels of width beside its text, and no extra height.
  EXPECT_EQ(lw, sw + 4);
  EXPECT_EQ(lh, sh);
}

// The multi-line static clears bit 0x10 of the alignment and keeps 0x08, both in the constructor
// and in SetContent. The caller's content must still read 0x18 afterwards, so the change may not
// reach data shared with it.
TEST_F(StaticTest, MultiLineWrapsItsOwnCopy) {
  MStaticMultiLine m(&root, MString("m"), MString("text"), 0x18);
  EXPECT_EQ(m.GetContent().Data().textAlignment.GetValue(), 0x08);
  EXPECT_EQ(m.LayoutRatio, MVector2DT<int>(100, 100));
  MContent given("other", 0x18);
  m.SetContent(given);
  EXPECT_EQ(m.GetContent().Data().textAlignment.GetValue(), 0x08);
  EXPECT_EQ(Text(m.GetContent().GetText()), "other");
  EXPECT_EQ(given.Data().textAlignment.GetValue(), 0x18);
}

TEST_F(StaticTest, ColorBox) {
  MColorBox box(&root, MString("c"));
  int w = 0, h = 0;
  box.GetMinimalClientAreaSize(w, h);
  EXPECT_EQ(MVector2DT<int>(w, h), MVector2DT<int>(1, 1));

  // Inclusive edges, so the area is 20 by 10. The inset of 2 moves each edge inwards: 0 + 2, 19 -
  // 2 = 17 and 9 - 2 = 7.
  box.ClientRect = MRectT<int>(0, 0, 19, 9);
  box.ColorIndex = MStdColor::Red;
  box.Inset = 2;
  box.Paint(drawer);
  ASSERT_EQ(drawer.calls.size(), 1u) << "an empty caption paints nothing over the swatch";
  EXPECT_EQ(drawer.calls[0].name, "Fill");
  EXPECT_EQ(drawer.calls[0].rect, MRectT<int>(2, 2, 17, 7));
  EXPECT_EQ(drawer.calls[0].color, MColor(10, 20, 30, 200)) << "index colour, alpha of the shape colour";

  drawer.calls.clear();
  // ColorIndex is still Red here, so this also shows that a custom colour takes precedence over
  // the index.
  box.CustomColor = MColor(1, 2, 3, 255);
  box.CornerRadius = 3;
  box.Opacity = 127;
  box.SetContent(MContent("x", MContent::SingleLine));
  box.Paint(drawer);
  ASSERT_EQ(drawer.calls.size(), 2u);
  EXPECT_EQ(drawer.calls[0].name, "FillRoundRectangle");
  // The opacity 127 becomes the factor 127 + 1 = 128, and 128 * 200 >> 8 gives an alpha of 100.
  EXPECT_EQ(drawer.calls[0].color, MColor(1, 2, 3, ((((256 * 127) >> 8) + 1) * 200) >> 8));
  // The caption comes after the swatch, or it would be covered.
  EXPECT_EQ(drawer.calls[1].name, "Text");
}

TEST_F(StaticTest, GradientPanelEdgesAndColours) {
  MPanelGradient panel(&root, MString("g"));
  // The client area is left alone: the expected rectangles follow from Size, 30 by 12.
  panel.Size = MVector2DT<int>(30, 12);
  panel.EdgeColorLeft = panel.EdgeColorRight = panel.EdgeColorTop = panel.EdgeColorBottom = MStdColor::Red;
  panel.EdgeFactorTop = 2.0f;
  panel.Paint(drawer);
  auto lines = drawer.Named("Line");
  ASSERT_EQ(lines.size(), 4u);
  // The four lines share no pixel: left owns both of its corners, top starts at x = 1, right at y
  // = 1, and bottom stops at x = 28. A translucent edge colour is thus not blended twice at a
  // corner.
  EXPECT_EQ(lines[0].rect, MRectT<int>(0, 0, 0, 11));
  EXPECT_EQ(lines[1].rect, MRectT<int>(1, 0, 29, 0));
  EXPECT_EQ(lines[1].color, MColor(20, 40, 60, 255)) << "edge factor applied";
  EXPECT_EQ(lines[2].rect, MRectT<int>(29, 1, 29, 11));
  EXPECT_EQ(lines[3].rect, MRectT<int>(1, 11, 28, 11));
  // The recorder puts the orientation's number into the call name.
  auto gradients = drawer.Named("Gradient" + std::to_string(int(MOrientation::Vertical)));
  ASSERT_EQ(gradients.size(), 1u);
  // The gradient fills just the inside, one pixel in from each edge line.
  EXPECT_EQ(gradients[0].rect, MRectT<int>(1, 1, 28, 10));
  EXPECT_EQ(drawer.gradientEnds[0].first, MColor(72, 72, 72, 255));  // shape x 0.8, opaque
  // The far end is the shape colour times 0.2: 90 becomes 18.
  EXPECT_EQ(drawer.gradientEnds[0].second, MColor(18, 18, 18, 255));
}

TEST_F(StaticTest, BlackGradientShowsItsCaptionWhiteWithBorders) {
  MPanelGradientBlack panel(&root, MString("g"), MContent("Setup", MContent::SingleLine), 1);
  panel.Size = MVector2DT<int>(100, 40);
  panel.ClientRect = MRectT<int>(0, 0, 99, 39);
  panel.Paint(drawer);
  EXPECT_EQ(drawer.gradientEnds[0], std::make_pair(MColor(0x40, 0x40, 0x40, 255), MColor(0, 0, 0, 255)));
  auto texts = drawer.Named("Text");
  ASSERT_EQ(texts.size(), 1u);
  // The drawer's text colour was set to black in SetUp, so the white comes from the panel itself.
  EXPECT_EQ(texts[0].color, MColor(255, 255, 255, 255));
  // Borders of 8 pixels on every side: 99 - 8 = 91 and 39 - 8 = 31.
  EXPECT_EQ(texts[0].rect, MRectT<int>(8, 8, 91, 31));
}

TEST_F(StaticTest, ChangeEvents) {
  MPanelGradient panel(&root, MString("g"));
  panel.OnChange.Add(&listener, &StaticListener::OnNotify);
  int result = -1;
  // A left press notifies once and still returns 0, so it is reported without being consumed. A
  // right press notifies nobody.
  EXPECT_EQ(Fired(panel, MSystemEventParams::LeftDown, &result), 1);
  EXPECT_EQ(result, 0) << "the press stays unhandled";
  EXPECT_EQ(Fired(panel, MSystemEventParams::RightDown), 0);

  MPanel framed(&root, MString("p"));
  MContainer plain(&root, MString("c"));
  EXPECT_EQ(framed.ControlType, MControlType::Panel);
  EXPECT_EQ(plain.ControlType, MControlType::Empty);
  EXPECT_TRUE(plain.Flags.UseParentHelp);
  framed.OnChange.Add(&listener, &StaticListener::OnNotify);
  int const before = listener.calls;
  // Called directly, without an input event; the notification is queued all the same.
  framed.OnCollapsedChanged();
  MEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(listener.calls - before, 1);
}

TEST_F(StaticTest, KeywordsBuildTheStatics) {
  MXmlItem item;
  char const* const keywords[] = {"panel", "container", "static", "label", "multilinestatic"};
  for (char const* keyword : keywords) {
    // The constructor attaches the new item to `item`, so the pointer is needed only to set
    // attributes. Children are later created in this same order, which the indices below rely on.
    auto* sub = new MXmlItem(item, MString(keyword));
    sub->SetAttribute("id", MString(keyword));
    sub->SetAttribute("text", MString("T"));
  }
  root.LoadDefinitionSubcontrols(item, 0);
  // Asserted before the children are indexed.
  ASSERT_EQ(root.Children.GetCount(), 5);
  EXPECT_NE(dynamic_cast<MPanel*>(root.Children[0]), nullptr);
  EXPECT_EQ(root.Children[0]->ControlType, MControlType::Panel);
  EXPECT_NE(dynamic_cast<MContainer*>(root.Children[1]), nullptr);
  auto* s = dynamic_cast<MStatic*>(root.Children[2]);
  ASSERT_NE(s, nullptr);
  // The plain static keeps the alignment 0x18, while the multi-line one, at the end, drops to 0x08
  // just as when it is constructed in code.
  EXPECT_EQ(s->GetContent().Data().textAlignment.GetValue(), 0x18);
  EXPECT_EQ(Text(s->GetContent().GetText()), "T");
  auto* l = dynamic_cast<MLabel*>(root.Children[3]);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->LayoutPlacement, MAlignment::Left);
  auto* m = dynamic_cast<MStaticMultiLine*>(root.Children[4]);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetContent().Data().textAlignment.GetValue(), 0x08);
}

}  // namespace
