// The textured style's painting: one painter (image choice, frame strips, the rectangle layer),
// state painters and alphas, inversion, control backgrounds, item parts, value controls and the
// client-area answers. Drawer calls are recorded; pixel rules are checked in MTexturedStylePixelTest.
#include <cmath>
#include <limits>
#include <numbers>

#include "draw/MBitmap.h"
#include "gui/MWindows.h"
#include "richtext/MContent.h"
#include "richtext/MControlContent.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/styles/TexturedStyleTestSupport.h"
#include "tests/support/MFontTestUtil.h"
#include "tests/support/MRecordingDrawer.h"
#include "widgets/MCheckBox.h"
#include "widgets/MControlValue.h"
#include "widgets/MProgressBar.h"
#include "widgets/MScrollBar.h"
#include "widgets/MTracker.h"
#include "widgets/MValueNumber.h"

namespace styletest {
namespace {

using Style = MTexturedStyle;
using Rect = MRectT<int>;
using V = MVector2DT<int>;
// A state without this bit counts as disabled, so the tests pass it explicitly and combine it with
// the highlighted, focused or clicked bits.
constexpr int Enabled = MControlState::Enabled;

// A control in a state a test sets.
class TestControl : public MControl {
public:
  using MControl::MControl;
  // Answers from the public field, so a test can put the control into a state such as clicked
  // without sending it input.
  int GetControlState() override { return state; }
  // Starts enabled, so a test that leaves it alone sees the ordinary look.
  int state = MControlState::Enabled;
};

// Also keeps the clip each stretched blit was drawn under.
class ClipRecordingDrawer : public mdtest::RecordingDrawer {
public:
  // The base class records the call first, then the clip in force at that moment is added. One
  // clip is added per stretched blit, so clips[i] belongs to the i-th "StretchBlt" call; other
  // drawer calls add nothing here and would shift a comparison against the whole call list.
  void StretchBlt(MRectT<int> d, MBitmap& b, MRectT<int> s, unsigned char a, int op) override {
    RecordingDrawer::StretchBlt(d, b, s, a, op);
    clips.push_back(clip);
  }
  // Runs parallel to Named("StretchBlt"), in painting order.
  std::vector<MRectT<int>> clips;
};

// A textured style on the headless window system whose library holds the images "small"
// (10 x 6), "wide" (40 x 8), "strip" (16 x 160, ten frames), "flat" (16 x 8), "pointer" (10 x 10),
// "button" (60 x 12), "knob" (20 x 20) and the mask "check" (5 x 5).
class PaintTest : public guitest::HeadlessFixture<MTexturedStyle> {
protected:
  // The images differ in size on purpose: the tests tell which one was drawn by its source
  // rectangle. Rectangles include their right and bottom edges, so "small" (10 x 6) is recorded as
  // (0, 0, 9, 5), "wide" as (0, 0, 39, 7), "button" as (0, 0, 59, 11) and "knob" as (0, 0, 19,
  // 19). A new image of an existing size would make those checks ambiguous.
  PaintTest() {
    LibraryFile file;
    file.Add("small", Tga(10, 6));
    file.Add("wide", Tga(40, 8));
    file.Add("strip", Tga(16, 160));
    file.Add("flat", Tga(16, 8));
    file.Add("pointer", Tga(10, 10));
    file.Add("button", Tga(60, 12));
    file.Add("knob", Tga(20, 20));
    file.Add("check", Mask(5, 5));
    // release() detaches the library from its temporary owner, which would otherwise destroy it at
    // the end of this statement. The Load calls in the tests still have to find the images by
    // their ids later.
    style.SetResourceLibrary(*file.Library().release());
  }

  // Image ids in the XML are resolved against the style's library, so this works only once the
  // constructor has installed it. A test may load the same painter again to change its settings.
  void Load(Style::ControlPainter& painter, char const* xml) { painter.Load(*Xml(xml), style); }
  Style::Painter& Normal(Style::ControlPainter& painter) { return painter.states[Style::Normal]; }

  // The control is created as a child of the fixture's window, which the tests on inheriting the
  // parent's mark depend on. The type is set by hand because a plain control stands in for the
  // real widget; it selects the entry the style looks up.
  TestControl& Child(MControlType::Enum type, V size) {
    auto* control = new TestControl(&window, MString("c"));
    control->ControlType = type;
    control->Size = size;
    return *control;
  }

  // Has no parent itself, so it ends the chain when a control looks to its parent. As a member of
  // the derived fixture it is destroyed before the members of the base class.
  MControl window{nullptr, MString("w")};
};

// ---- one painter ----

TEST_F(PaintTest, TheFirstImageWhoseMinimalSizeFitsIsDrawn) {
  Style::ControlPainter painter;
  // The order of the elements matters: the wide image is tried first. For a target 30 pixels wide
  // its minimum of 40 fails and the small image with a minimum of 10 is taken; at 8 pixels both
  // fail.
  Load(painter, R"(<c><normal><image id="wide" minw="40"/><image id="small" minw="10"/></normal></c>)");
  mdtest::RecordingDrawer into30;
  // The last two arguments are the alpha and whether the image is stretched to the rectangle; the
  // test of unstretched images passes 0 for the latter.
  Normal(painter).Paint(into30, Rect(0, 0, 29, 9), 255, 1);
  ASSERT_EQ(into30.calls.size(), 1u);
  EXPECT_EQ(into30.calls[0].name, "StretchBlt");
  EXPECT_EQ(into30.calls[0].source, Rect(0, 0, 9, 5));  // the 10 x 6 image
  mdtest::RecordingDrawer into8;
  Normal(painter).Paint(into8, Rect(0, 0, 7, 9), 255, 1);
  // With no fitting image nothing is drawn, rather than the smallest image being squeezed in.
  EXPECT_TRUE(into8.calls.empty());
}

// A strip is cut into square frames as high as the bitmap is wide, so 16 x 160 gives ten. The
// frame is the value times the last index, 9, rounded to the nearest: 0.3 gives 2.7, frame 3,
// whose top is 3 x 16 = 48. Values outside 0 to 1 and NaN must still give a source inside the
// bitmap.
TEST_F(PaintTest, FrameStripsShowTheFrameOfTheValueAndStayInsideTheBitmap) {
  struct Case {
    char const* image;
    double value;
    Rect source;
  } const cases[] = {
      {"strip", 0.5, Rect(0, 80, 15, 95)},                                         // 4.5 rounds up to frame 5
      {"strip", 1.0, Rect(0, 144, 15, 159)},                                       // the last of ten
      {"strip", 0.0, Rect(0, 0, 15, 15)},    {"strip", 0.3, Rect(0, 48, 15, 63)},  // 2.7 rounds up to 3
      {"strip", 7.0, Rect(0, 144, 15, 159)},                                       // past the end: the last frame
      {"strip", -1.0, Rect(0, 0, 15, 15)},   {"strip", std::numeric_limits<double>::quiet_NaN(), Rect(0, 0, 15, 15)},
      {"flat", 0.8, Rect(0, 0, 15, 7)},  // shorter than one frame: the whole bitmap
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.image) + " " + std::to_string(c.value));
    Style::ControlPainter painter;
    Load(painter, (std::string(R"(<c><normal><image id=")") + c.image + R"("/></normal></c>)").c_str());
    double value = c.value;
    // The painter keeps a pointer and reads the value through it while painting, so the variable
    // has to live until Paint has returned.
    Normal(painter).frameValue = &value;
    mdtest::RecordingDrawer drawer;
    Normal(painter).Paint(drawer, Rect(0, 0, 31, 31), 255, 1);
    ASSERT_EQ(drawer.calls.size(), 1u);
    EXPECT_EQ(drawer.calls[0].source, c.source);
    // The frame size follows from the width alone: even the "flat" image, only 8 high, answers 16
    // x 16 although the part drawn from it is 16 x 8.
    EXPECT_EQ(Normal(painter).GetFrameSize(), V(16, 16));
  }
}

TEST_F(PaintTest, UnstretchedImagesAreCentredAndShrunkKeepingTheirProportions) {
  Style::ControlPainter painter;
  // An alpha of 127 in the XML takes part in the calculation as 128 of 256. With the same step 255
  // becomes 256, which leaves a colour's alpha unchanged after the shift by 8.
  Load(painter, R"(<c><normal alpha="127"><image id="wide"/></normal></c>)");
  mdtest::RecordingDrawer drawer;
  // The final 0 asks for no stretching. The 40 x 8 image is wider than the 20 x 20 target, so both
  // sides are halved to 20 x 4, and (20 - 4) / 2 = 8 is the top row.
  Normal(painter).Paint(drawer, Rect(0, 0, 19, 19), 200, 0);
  ASSERT_EQ(drawer.calls.size(), 1u);
  EXPECT_EQ(drawer.calls[0].name, "StretchBlt");
  EXPECT_EQ(drawer.calls[0].rect, Rect(0, 8, 19, 11));  // 40 x 8 shrunk to 20 x 4, centred
  // The painter's alpha and the one passed in are multiplied: 128 x 200 / 256 = 100.
  EXPECT_EQ(drawer.calls[0].color.alpha, (128 * 200) >> 8);
}

// The strongest channel moves by the gradient's amount and the others keep their proportion to it.
// With 16, the colour (200, 100, 50) is scaled by 184 / 200 to (184, 92, 46), and the dark (40,
// 20, 0) by 56 / 40 to (56, 28, 0). Black has no proportions to keep, so its three channels rise
// to 16 together.
TEST_F(PaintTest, TheGradientEndsDarkerForLightColoursAndLighterForDarkOnes) {
  struct Case {
    char const* color;
    MColor end;
  } const cases[] = {
      {"C86432FF", MColor(184, 92, 46, 255)},
      {"281400FF", MColor(56, 28, 0, 255)},
      {"000000FF", MColor(16, 16, 16, 255)},
      {"80808080", MColor(112, 112, 112, 128)},  // the alpha is the fill's, scaled by the painter's
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.color);
    Style::ControlPainter painter;
    Load(painter, (std::string(R"(<c gradient="16" gradienttype="Vertical" color=")") + c.color + R"("/>)").c_str());
    mdtest::RecordingDrawer drawer;
    Normal(painter).Paint(drawer, Rect(0, 0, 9, 9), 255, 1);
    ASSERT_EQ(drawer.gradientEnds.size(), 1u);
    // The second colour of the recorded pair is the end of the gradient, the one the painter
    // computes.
    EXPECT_EQ(drawer.gradientEnds[0].second, c.end);
  }
}

// Copying a translucent fill over an image would replace the image's pixels instead of letting
// them show through. So the half-transparent fill turns to blending when an image lies below it,
// while the opaque border can stay a copy. Without an image the fill keeps the requested
// operation.
TEST_F(PaintTest, CopyOverAnImageBlendsWhatIsTranslucent) {
  char const* const rectangle =
      R"( op="Copy" color="FFFFFF80" rectanglecolor="000000FF" gradient="0" rectangleborderx="2" rectanglebordery="1")"
      R"( rectangleofsx="3")";
  // Both passes load the same rectangle settings, so the change of operation can come only from
  // the image.
  for (bool withImage : {true, false}) {
    SCOPED_TRACE(withImage);
    Style::ControlPainter painter;
    Load(painter, (std::string("<c") + rectangle + ">" +
                   (withImage ? R"(<normal><image id="small" minw="1"/></normal>)" : "") + "</c>")
                      .c_str());
    mdtest::RecordingDrawer drawer;
    Normal(painter).Paint(drawer, Rect(0, 0, 29, 9), 255, 1);
    std::vector<mdtest::RecordingDrawer::Call> fill = drawer.Named("Fill");
    std::vector<mdtest::RecordingDrawer::Call> border = drawer.Named("Rectangle");
    ASSERT_EQ(fill.size(), 1u);
    ASSERT_EQ(border.size(), 1u);
    EXPECT_EQ(fill[0].op, withImage ? MColorOp::AlphaBlend : MColorOp::Copy);
    EXPECT_EQ(border[0].op, MColorOp::Copy);
    EXPECT_EQ(border[0].rect, Rect(5, 1, 30, 8));  // shrunk by (2, 1), moved by 3
    // The colour keeps its own alpha of 0x80 = 128: a painter alpha of 255 counts as 256 and (128
    // x 256) >> 8 is 128 again.
    EXPECT_EQ(fill[0].color, MColor(255, 255, 255, 128));
    // The rectangle lies over the image.
    EXPECT_EQ(drawer.calls.back().name, "Rectangle");
  }
}

TEST_F(PaintTest, TransparentColoursAndNoFittingImagePaintNothing) {
  Style::ControlPainter painter;
  // The minimum of 99 rules the image out for a target 30 wide, and no colour is given. The call
  // list must stay empty, so even a fully transparent fill would fail the test.
  Load(painter, R"(<c><normal><image id="wide" minw="99"/></normal></c>)");
  mdtest::RecordingDrawer drawer;
  Normal(painter).Paint(drawer, Rect(0, 0, 29, 9), 255, 1);
  EXPECT_TRUE(drawer.calls.empty());
}

// ---- states and inversion ----

TEST_F(PaintTest, AStatePainterStandsInForAMissingOneWithTheStatesOwnAlpha) {
  // Painter and alpha are looked up separately. A state whose element is missing borrows another
  // state's painter, but still takes the alpha set for itself: enabled and focused paints as
  // Normal with alpha 2, and focused plus highlighted paints as HL with alpha 4. Without the
  // Enabled bit the other bits are ignored and the disabled alpha, 7, applies.
  Style::ControlPainter painter;
  Load(painter, R"(<c normalalpha="1" Focusedalpha="2" HLalpha="3" FocusedHLalpha="4" Clickedalpha="5")"
                R"( ClickedHLalpha="6" Disabledalpha="7"><normal/><clicked/><hl/></c>)");
  constexpr int F = MControlState::Focused, H = MControlState::Highlighted, C = MControlState::Clicked;
  struct Case {
    int state;
    Style::State painter;
    int alpha;
  } const cases[] = {
      {0, Style::Normal, 7},  // disabled without a "disabled" element
      {C | H, Style::Normal, 7},       {Enabled | C | H, Style::Clicked, 6}, {Enabled | C, Style::Clicked, 5},
      {Enabled | F | H, Style::HL, 4},  // no focused painters: on to the highlighted one
      {Enabled | F, Style::Normal, 2}, {Enabled | H, Style::HL, 3},          {Enabled, Style::Normal, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.state);
    EXPECT_EQ(&painter.GetPainter(c.state), &painter.states[c.painter]);
    EXPECT_EQ(painter.GetAlpha(c.state), c.alpha);
  }
}

// The automatic choice inverts (200, 10, 10), whose channels average just 73, but not 127 in all
// three. One strong channel is therefore enough; an average brightness would decide the other way
// round. The parent's mark differs between the cases to show which settings look at it.
TEST_F(PaintTest, InversionFollowsThePaintersAlgorithm) {
  struct Case {
    char const* inversion;
    char const* color;
    bool parentInverted;
    bool inverted;
    bool byParent;
  } const cases[] = {
      {"Automatic", "C80A0AFF", false, true, false},     {"Automatic", "7F7F7FFF", true, false, false},
      {"Not inverted", "FFFFFFFF", false, false, false}, {"Inverted", "000000FF", false, true, false},
      {"By the parent", "FFFFFFFF", true, true, true},   {"By the parent", "FFFFFFFF", false, false, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.inversion) + " " + c.color);
    Style::ControlPainter painter;
    Load(painter, (std::string(R"(<c inversion=")") + c.inversion + R"(" color=")" + c.color + R"("/>)").c_str());
    window.Inverted = c.parentInverted;
    MControl& control = Child(MControlType::Button, V(10, 10));
    // Starts from the opposite of the expected mark, so a call that leaves the mark untouched
    // cannot pass by chance.
    control.Inverted = !c.inverted;
    // The return value tells whether the mark was taken from the parent; it is true for "By the
    // parent" whichever way the parent is marked.
    EXPECT_EQ(Normal(painter).SetupInversion(control), c.byParent);
    EXPECT_EQ(control.Inverted, c.inverted);
  }
}

TEST_F(PaintTest, PreparePaintingSetsTheMarkExceptOnSystemChildren) {
  Load(style.button.painter, R"(<c inversion="Inverted"/>)");
  // The style finds a control's painter through this table, so loading the XML alone would not be
  // enough for PreparePainting to see it.
  style.controlTypes[MControlType::Button].painter = &style.button.painter;
  style.controlTypes[MControlType::Button].invertClicked = 1;
  MControl& button = Child(MControlType::Button, V(10, 10));
  // Has to run before IsInverted, which starts from the mark stored here.
  style.PreparePainting(button);
  EXPECT_TRUE(button.Inverted);
  EXPECT_FALSE(style.IsInverted(button, MControlState::Clicked));  // inverted once more when clicked
  button.InvertToggle = true;
  // The toggle turns the prepared mark round: Inverted is true, so the answer for an unclicked
  // button is false.
  EXPECT_FALSE(style.IsInverted(button, 0));

  // Without a painter the control takes its parent's mark; a system child keeps its own.
  window.Inverted = true;
  MControl& label = Child(MControlType::Static, V(10, 10));
  style.PreparePainting(label);
  EXPECT_TRUE(label.Inverted);
  MControl& panel = Child(MControlType::Static, V(10, 10));
  // Set before preparing, since it decides whether the parent's mark is copied. The panel's own
  // mark is still false, although the window is inverted by now.
  panel.SystemChild = true;
  style.PreparePainting(panel);
  EXPECT_FALSE(panel.Inverted);
}

// ---- item parts ----

TEST_F(PaintTest, ItemPaintersPaintTheirLooksAndLeaveTheInversionForTheContent) {
  Load(style.listSelectedItem, R"(<c inversion="Inverted"><normal><image id="wide" minw="1"/></normal></c>)");
  Load(style.listSelector, R"(<c inversion="Not inverted"><normal><image id="small" minw="1"/></normal></c>)");
  MControl& list = Child(MControlType::ListBox, V(100, 100));
  struct Case {
    int state;
    char current;
    std::vector<Rect> sources;
    bool inverted;
  } const cases[] = {
      {MListItemState::Enabled, 0, {}, false},                 // back to the prepared mark
      {MListItemState::Enabled, 1, {Rect(0, 0, 9, 5)}, true},  // the selector only, yet selected colours
      {MListItemState::Enabled | MListItemState::Selected, 0, {Rect(0, 0, 39, 7)}, true},
      {MListItemState::Enabled | MListItemState::Selected, 1, {Rect(0, 0, 39, 7), Rect(0, 0, 9, 5)}, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(int(c.current)));
    // The two marks start out different, so a plain item has to restore the prepared one; leaving
    // Inverted as the previous item set it would fail the first case.
    list.PreparedInversion = false;
    list.Inverted = true;
    mdtest::RecordingDrawer drawer;
    style.PaintControlItem(list, drawer, Rect(0, 0, 49, 15), c.state, c.current);
    ASSERT_EQ(drawer.calls.size(), c.sources.size());
    for (std::size_t i = 0; i < c.sources.size(); ++i) EXPECT_EQ(drawer.calls[i].source, c.sources[i]);
    EXPECT_EQ(list.Inverted, c.inverted);
  }
  // "By the parent" hands the content back to the prepared mark.
  Load(style.listSelectedItem, R"(<c inversion="By the parent"/>)");
  // Swapped against the loop above: the prepared mark is now true and the current one false, so a
  // true result can come only from the prepared mark.
  list.PreparedInversion = true;
  list.Inverted = false;
  mdtest::RecordingDrawer drawer;
  // This time the state is selected without being enabled, and the painter has no image; what
  // counts here is the mark left behind.
  style.PaintControlItem(list, drawer, Rect(0, 0, 49, 15), MListItemState::Selected, 0);
  EXPECT_TRUE(list.Inverted);
}

// An open node is two calls, a filled circle and a ring; a closed one adds the two strokes of a
// cross. The recorder stores the centre in the rectangle and the radius in source.left.
TEST_F(PaintTest, TreeMarksAreRingsOrDiscsWithACross) {
  MControl& tree = Child(MControlType::TreeControl, V(100, 100));
  style.colors[MStdColor::Shape] = MColor(200, 200, 200, 255);
  mdtest::RecordingDrawer open;
  // The coordinates 5, 5 are the centre inside the 11 x 11 rectangle and the last argument says
  // the node is open.
  style.PaintTreeControlParentCross(tree, open, Rect(0, 0, 10, 10), 5, 5, 1);
  ASSERT_EQ(open.calls.size(), 2u);
  EXPECT_EQ(open.calls[0].name, "FillCircle");
  EXPECT_EQ(open.calls[0].rect, Rect(5, 5, 5, 5));
  EXPECT_EQ(open.calls[0].source.left, 3);
  EXPECT_EQ(open.calls[0].color, MColor(0, 0, 0, 255));  // contrast to a light line
  EXPECT_EQ(open.calls[1].name, "Circle");
  EXPECT_EQ(open.calls[1].color, MColor(200, 200, 200, 255));

  style.treeParentCrossOffset = 3;
  mdtest::RecordingDrawer closed;
  // A deliberately tiny rectangle, 4 x 4 with its centre at (1, 1), which checks that the radius
  // goes down to 0 and not below.
  style.PaintTreeControlParentCross(tree, closed, Rect(0, 0, 3, 3), 1, 1, 0);
  ASSERT_EQ(closed.calls.size(), 4u);
  EXPECT_EQ(closed.calls[0].source.left, 0);  // radius 0
  EXPECT_EQ(closed.calls[0].color, MColor(200, 200, 200, 255));
  // The offset of 3 is taken off both ends of the range 0 to 3: the stroke starts at 0 + 3 = 3 and
  // ends at 3 - 3 = 0, along the centre row 1. The vertical stroke does the same along column 1.
  EXPECT_EQ(closed.calls[2].rect, Rect(3, 1, 0, 1));
  EXPECT_EQ(closed.calls[3].rect, Rect(1, 3, 1, 0));

  // With the inverted line colour a light shape gives a black line.
  style.treeInvertLineColor = 1;
  mdtest::RecordingDrawer line;
  // The line is recorded in the contrast colour even though the shape colour is still the light
  // (200, 200, 200) from above.
  style.PaintTreeControlLine(tree, line, 1, 2, 1, 20);
  ASSERT_EQ(line.calls.size(), 1u);
  EXPECT_EQ(line.calls[0].color, MColor(0, 0, 0, 255));
}

// The mark's alpha is the check box alpha times a factor for the state: 200 when enabled, 200 x
// 0.5 = 100 when disabled, and 200 x 2 = 400 cut to 255 when highlighted. Without the cut the
// value would wrap round when stored in a byte.
TEST_F(PaintTest, ListCheckMarksFadeWithTheDrawersState) {
  style.LoadStyleAlphaMask(style.controlCheckBox.iconOn, MString("check"), 0);
  style.controlCheckBox.alpha = 200;
  style.stateAlphaFactors[0] = 0.5f;  // disabled
  style.stateAlphaFactors[2] = 2.0f;  // highlighted
  MControl& list = Child(MControlType::ListBox, V(100, 100));
  struct Case {
    int drawerState;
    // Values 1 and 3 both show the "on" mask; 0 chooses the "off" mask, which has not been loaded.
    int check;
    int masks;
    int alpha;
  } const cases[] = {
      {Enabled, 1, 1, (256 * 200) >> 8},
      {0, 3, 1, (256 * 100) >> 8},
      {Enabled | MControlState::Highlighted, 1, 1, 255},  // capped
      {Enabled, 0, 0, 0},                                 // the "off" mask is empty
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.drawerState);
    mdtest::RecordingDrawer drawer;
    // The state is set on the drawer and not on the list, because the factor is chosen from the
    // drawer's state.
    drawer.controlState = c.drawerState;
    // The mark takes the drawer's shape colour, so it can follow colours set for the item being
    // painted.
    drawer.colors[MStdColor::Shape] = MColor(10, 20, 30, 255);
    style.PaintControlCheck(list, drawer, c.check, Rect(0, 0, 14, 14));
    ASSERT_EQ(int(drawer.calls.size()), c.masks);
    // With an empty mask there is no call to look into, and calls[0] would be out of range.
    if (c.masks == 0) continue;
    // The rectangle is 15 x 15 and the mask 5 x 5, so (15 - 5) / 2 = 5 pixels stay free on each
    // side.
    EXPECT_EQ(drawer.calls[0].rect, Rect(5, 5, 9, 9));  // centred at its own size
    EXPECT_EQ(drawer.calls[0].color, MColor(10, 20, 30, static_cast<unsigned char>(c.alpha)));
  }
}

TEST_F(PaintTest, TabsMenuBarItemsAndSplittersPaintForTheirState) {
  Load(style.tabSet.item, R"(<c><normal><image id="small" minw="1"/></normal></c>)");
  Load(style.tabSet.selectedItem, R"(<c inversion="By the parent"><normal><image id="wide" minw="1"/></normal></c>)");
  MControl& tabs = Child(MControlType::TabSet, V(100, 20));
  // Gives "By the parent" of the selected tab a mark to hand back; the check on tabs.Inverted
  // below reads the result.
  tabs.PreparedInversion = true;
  mdtest::RecordingDrawer drawer;
  drawer.controlState = Enabled;
  // The final 1 marks the tab as selected, so the wide image of selectedItem is expected instead
  // of the small one of item.
  style.PaintTabSetButton(tabs, drawer, Rect(0, 0, 49, 19), 1);
  ASSERT_EQ(drawer.calls.size(), 1u);
  EXPECT_EQ(drawer.calls[0].source, Rect(0, 0, 39, 7));
  EXPECT_TRUE(tabs.Inverted);

  // A disabled menu-bar item takes the disabled alpha.
  Load(style.menuBar.item, R"(<c Disabledalpha="50"><normal><image id="small" minw="1"/></normal></c>)");
  mdtest::RecordingDrawer bar;
  bar.controlState = Enabled;
  // The drawer's state says enabled, yet the item's own arguments make it disabled, so the alpha
  // is 50 and not full.
  style.PaintMenuBarItem(tabs, bar, Rect(0, 0, 49, 19), 0, 0);
  ASSERT_EQ(bar.calls.size(), 1u);
  EXPECT_EQ(bar.calls[0].color.alpha, (256 * 50) >> 8);

  // An active splitter is painted clicked.
  Load(style.splitterV,
       R"(<c><normal><image id="small" minw="1"/></normal><clicked><image id="wide" minw="1"/></clicked></c>)");
  for (char active : {0, 1}) {
    mdtest::RecordingDrawer splitter;
    splitter.controlState = Enabled;
    // The drawer's state stays enabled in both passes; the last argument alone switches from the
    // normal to the clicked image.
    style.PaintSplitter(tabs, splitter, Rect(0, 0, 5, 49), MOrientation::Vertical, active);
    ASSERT_EQ(splitter.calls.size(), 1u);
    EXPECT_EQ(splitter.calls[0].source, active ? Rect(0, 0, 39, 7) : Rect(0, 0, 9, 5));
  }
}

// ---- backgrounds ----

TEST_F(PaintTest, AResizableWindowGetsTheResizeMark) {
  Load(style.windowPainter.painter, R"(<c linewidth="2"/>)");
  // The two borders differ to show that the smaller one sets the mark's size, with 7 as its lower
  // limit: min(12, 9) = 9 is kept.
  style.controlTypes[MControlType::Window].borderX = 12;
  style.controlTypes[MControlType::Window].borderY = 9;
  window.ControlType = MControlType::Window;
  window.Size = V(100, 50);
  // The two bits cover the four combinations of the flags. One direction is enough for a mark, and
  // both together still give a single one.
  for (int resizable : {0, 1, 2, 3}) {
    SCOPED_TRACE(resizable);
    window.Flags.ResizableX = (resizable & 1) != 0;
    window.Flags.ResizableY = (resizable & 2) != 0;
    mdtest::RecordingDrawer drawer;
    drawer.colors[MStdColor::Shape] = MColor(10, 20, 30, 200);
    EXPECT_TRUE(style.PaintBackground(window, drawer));
    std::vector<mdtest::RecordingDrawer::Call> marks = drawer.Named("FillTriangle");
    ASSERT_EQ(marks.size(), resizable ? 1u : 0u);
    if (!resizable) continue;
    // s = 3, t = max(min(12, 9), 7) = 9.
    EXPECT_EQ(marks[0].rect, Rect(99 - 9, 49 - 3, 99 - 3, 49 - 3));
    // The recorder keeps two corners in the rectangle and the third, doubled, in the source. The
    // corners are (90, 46), (96, 46) and (96, 40), a triangle with its right angle towards the
    // window's lower right corner.
    EXPECT_EQ(marks[0].source, Rect(96, 40, 96, 40));
    // The shape colour's alpha of 200 counts as 201: 201 x 180 = 36180, and shifted by 8 that is
    // 141.
    EXPECT_EQ(marks[0].color, MColor(10, 20, 30, (200 * 180 + 180) >> 8));
  }
}

// With backgroundUnderCaption set, the background begins below the strip, at row 12, and is
// painted after it. Otherwise the background fills the whole control and the strip goes over it.
// The high strip, down to row 256, takes effect only in the second arrangement.
TEST_F(PaintTest, CaptionedControlsPaintTheCaptionStripOverTheBackground) {
  Load(style.panelPainter.painter, R"(<c><normal><image id="small" minw="1"/></normal></c>)");
  Load(style.panelPainter.normalCaption.painter, R"(<c><normal><image id="wide" minw="1"/></normal></c>)");
  style.panelPainter.normalCaption.captionImageHeight = 12;
  MControl& panel = Child(MControlType::Panel, V(80, 60));
  panel.CaptionType = MCaptionType::Normal;
  for (char under : {0, 1}) {
    for (char high : {0, 1}) {
      SCOPED_TRACE(std::to_string(under) + std::to_string(high));
      style.panelPainter.normalCaption.backgroundUnderCaption = under;
      style.panelPainter.normalCaption.paintHighCaption = high;
      mdtest::RecordingDrawer drawer;
      // A known clip is needed to see that painting puts it back, since later drawing on the same
      // drawer goes on using it.
      drawer.clip = Rect(0, 0, 79, 59);
      style.PaintBackground(panel, drawer);
      ASSERT_EQ(drawer.calls.size(), 2u);
      // The two calls change places with the setting, so the indices change too: the caption comes
      // first when the background lies below it.
      Rect const background = drawer.calls[under ? 1 : 0].rect;
      Rect const caption = drawer.calls[under ? 0 : 1].rect;
      EXPECT_EQ(background, under ? Rect(0, 12, 79, 59) : Rect(0, 0, 79, 59));
      EXPECT_EQ(caption, Rect(0, 0, 79, under || !high ? 11 : 256));
      EXPECT_EQ(drawer.clip, Rect(0, 0, 79, 59));  // restored
    }
  }
  // Without a caption the background alone.
  panel.CaptionType = MCaptionType::None;
  mdtest::RecordingDrawer plain;
  style.PaintBackground(panel, plain);
  EXPECT_EQ(plain.calls.size(), 1u);
}

// The radio mark is narrower than the check box mark but is centred in the same column, so boxes
// of both kinds line up under each other. The check box mark sits at its border of 1, from 1 to
// 60; the radio mark uses its own border of 3. Vertically both are centred in 20 pixels: (20 - 12)
// / 2 = 4 and (20 - 6) / 2 = 7.
TEST_F(PaintTest, CheckBoxMarksSitInTheCheckBoxesColumn) {
  // Marks take their natural size from their images: 60 x 12 for the check box, 10 x 6 for radios.
  Load(style.checkBox.on, R"(<c><normal><image id="button" minw="1"/></normal></c>)");
  Load(style.radioButton.on, R"(<c><normal><image id="small" minw="1"/></normal></c>)");
  Load(style.radioButton.image, R"(<c borderx="3"/>)");
  Load(style.checkBox.image, R"(<c borderx="1"/>)");
  for (bool radio : {false, true}) {
    SCOPED_TRACE(radio);
    auto* box = new MCheckBox(&window, MString("b"));
    box->Size = V(100, 20);
    box->RadioButton = radio;
    // The checked value selects the "on" painters, the only ones loaded with images.
    box->SetCheck(MTypeStorage<char, char>(char(1)));
    mdtest::RecordingDrawer drawer;
    EXPECT_TRUE(style.PaintBackground(*box, drawer));
    ASSERT_EQ(drawer.calls.size(), 1u);
    // The radio button's own mark, centred in the column of the check box's 60-pixel mark:
    // left = (60 + 2 x 3 - 10 + 1) / 2.
    EXPECT_EQ(drawer.calls[0].rect, radio ? Rect(28, 7, 37, 12) : Rect(1, 4, 60, 15));
    delete box;
  }
}

// Four images of different sizes go to the two tracks and two locators, so a mixed pair would show
// in the sources. The shape colour of the style decides: (100, 100, 100) gives the dark pair and
// (100, 200, 100) the ordinary one.
TEST_F(PaintTest, ScrollBarsTakeTheDarkPairOnADarkParent) {
  Load(style.vScrollBar.image, R"(<c><normal><image id="small" minw="1"/></normal></c>)");
  Load(style.vScrollBar.locator, R"(<c><normal><image id="wide" minw="1"/></normal></c>)");
  Load(style.vScrollBar.imageDark, R"(<c><normal><image id="button" minw="1"/></normal></c>)");
  Load(style.vScrollBar.locatorDark, R"(<c><normal><image id="knob" minw="1"/></normal></c>)");
  style.vScrollBar.arrowSize = 12;
  style.vScrollBar.locatorSize = 8;
  auto* bar = new MScrollBar(&window, MString("s"), MOrientation::Vertical, 0, 100, 0, 50, 1);
  bar->Size = V(14, 124);
  struct Case {
    MColor shape;
    Rect track;
    Rect locator;
  } const cases[] = {
      {MColor(100, 100, 100, 255), Rect(0, 0, 59, 11), Rect(0, 0, 19, 19)},
      {MColor(100, 200, 100, 255), Rect(0, 0, 9, 5), Rect(0, 0, 39, 7)},
  };
  for (Case const& c : cases) {
    style.colors[MStdColor::Shape] = c.shape;
    mdtest::RecordingDrawer drawer;
    EXPECT_TRUE(style.PaintBackground(*bar, drawer));
    ASSERT_EQ(drawer.calls.size(), 2u);
    EXPECT_EQ(drawer.calls[0].source, c.track);
    EXPECT_EQ(drawer.calls[0].rect, Rect(0, 0, 13, 123));
    EXPECT_EQ(drawer.calls[1].source, c.locator);
    // The locator is drawn across the bar's full width at the position the bar itself holds, so
    // the painted place and the bar's own idea of it have to agree.
    EXPECT_EQ(drawer.calls[1].rect, Rect(0, bar->LocatorStart, 13, bar->LocatorEnd));
    EXPECT_GE(bar->LocatorStart, 12);  // past the arrow
  }
}

// The track and the span are painted through clips that do not overlap, the track's pieces first
// and the span last. Without pointers the span is 2 + trunc(99 x 0.25) = 26, so the clips are 27
// to 102 and 2 to 26. With pointers it is 7 + trunc(89 x 0.25) = 29, which gives 2 to 6, 30 to 102
// and 7 to 29.
TEST_F(PaintTest, TheProgressBarFillsFromZeroToItsRatioAndDrawsNoPointer) {
  Load(style.progressBar.image, R"(<c><normal><image id="small" minw="1"/></normal></c>)");
  Load(style.progressBar.selector, R"(<c><normal><image id="wide" minw="1"/></normal></c>)");
  Load(style.progressBar.pointer, R"(<c width="10" height="10"><normal><image id="pointer" minw="1"/></normal></c>)");
  style.progressBar.borderSize = 2;
  auto* bar = new MProgressBar(&window, MString("p"), 0, 100);
  bar->Size = V(105, 20);
  bar->SetValue(25);
  for (char pointer : {0, 1}) {
    SCOPED_TRACE(int(pointer));
    style.progressBar.enablePointer = pointer;
    ClipRecordingDrawer drawer;
    drawer.clip = Rect(0, 0, 104, 19);
    // The result turns false as soon as pointers are enabled, although a progress bar draws none;
    // the setting also still narrows the span by half a pointer at both ends.
    EXPECT_EQ(style.PaintBackground(*bar, drawer), !pointer);
    // Start 2 (+5 with the pointer's half), end 102 (-5): the span ends at start + trunc(span / 4).
    int const start = pointer ? 7 : 2;
    int const end = pointer ? 97 : 102;
    int const x2 = start + int((end - start - 1) * 0.25);
    std::vector<mdtest::RecordingDrawer::Call> blits = drawer.Named("StretchBlt");
    // The track shows left of the span only where the pointer's half keeps the span off the
    // border, and right of it; then the span; no pointer.
    // With pointers the track keeps its image's height (6), centred.
    int const top = pointer ? 7 : 0, bottom = pointer ? 12 : 19;
    std::vector<Rect> clips;
    if (pointer) clips.push_back(Rect(2, top, start - 1, bottom));
    clips.push_back(Rect(x2 + 1, top, 102, bottom));
    clips.push_back(Rect(start, top, x2, bottom));
    EXPECT_EQ(drawer.clips, clips);
    ASSERT_EQ(blits.size(), clips.size());
    // The last blit is the span with the wide image; those before it are pieces of the track with
    // the small one.
    for (std::size_t i = 0; i + 1 < blits.size(); ++i) EXPECT_EQ(blits[i].source, Rect(0, 0, 9, 5));
    EXPECT_EQ(blits.back().source, Rect(0, 0, 39, 7));
    // The clip is narrowed for the pieces and has to be back at the whole bar afterwards.
    EXPECT_EQ(drawer.clip, Rect(0, 0, 104, 19));
  }
}

// ---- value controls ----

TEST_F(PaintTest, AKnobsPointerTurnsFromLowerLeftOverTheTopToLowerRight) {
  Load(style.knob.image, R"(<c><normal><image id="knob"/></normal></c>)");
  Load(style.knob.selector, R"(<c><normal><image id="pointer"/></normal></c>)");
  style.knob.enablePointer = 1;
  style.knob.baseAngle = std::numbers::pi / 4;
  MControl& knob = Child(MControlType::Knob, V(40, 20));
  auto pointerCentre = [&](double ratio) {
    mdtest::RecordingDrawer drawer;
    style.knob.Paint(style, drawer, knob, ratio, Enabled);
    // The pointer is drawn after the knob, so it is the last call. It is 10 x 10, hence its centre
    // lies 5 pixels from its left and top edges.
    Rect const r = drawer.calls.back().rect;
    return V(r.left + 5, r.top + 5);
  };
  // The pointer's distance from the centre is this part of the knob's radius: 0.5 x 10 = 5 pixels,
  // which puts the top position at (19, 4). The lambda refers to the style itself, so a change
  // here acts on the calls that follow.
  style.knob.selectorRatio = 0.5;
  // The knob is 20 x 20 at x 10 to 29: centre (19, 9).
  V const low = pointerCentre(0);
  EXPECT_LT(low.x, 19);
  EXPECT_GT(low.y, 9);
  EXPECT_EQ(pointerCentre(0.5), V(19, 9 - 5));
  V const high = pointerCentre(1);
  EXPECT_GT(high.x, 19);
  // Both ends lie at the same height, as the turn is symmetrical about the vertical.
  EXPECT_EQ(high.y, low.y);
  EXPECT_EQ(style.knob.frameValue, 1.0);  // set to the value before the image is painted
  // With no distance the angle has no influence, and the pointer stays on the centre for any
  // ratio.
  style.knob.selectorRatio = 0;
  for (double r : {0.0, 0.3, 1.0}) EXPECT_EQ(pointerCentre(r), V(19, 9));
}

// The client height comes from the knob and not from the control: 20 pixels centred in 30 start at
// row 5, and a border of 1 leaves 6 to 23. In the other direction the size never falls below the
// knob's, so a 10 x 10 client still asks for 20 x 20, while 30 x 25 simply adds the borders to
// give 34 x 27.
TEST_F(PaintTest, RotatorGeometryMakesRoomForTheKnobAndItsBorder) {
  Load(style.rotator.image, R"(<c borderx="2" bordery="1"><normal><image id="knob"/></normal></c>)");
  style.controlTypes[MControlType::Rotator].borderX = 2;
  style.controlTypes[MControlType::Rotator].borderY = 1;
  MControl& rotator = Child(MControlType::Rotator, V(60, 30));
  EXPECT_EQ(style.rotator.GetClientRect(style, rotator), Rect(2, 6, 57, 23));
  EXPECT_EQ(style.ClientAreaSizeToSize(rotator, V(10, 10), 0), V(20, 20));
  EXPECT_EQ(style.ClientAreaSizeToSize(rotator, V(30, 25), 0), V(34, 27));
  // The client now begins to the right of the knob, so the knob's width is added to the size: 30 +
  // 20 + 2 x 2 = 54. The height of 5 + 2 is raised to the knob's 20.
  style.rotator.enableValueButton = 1;
  EXPECT_EQ(style.rotator.GetClientRect(style, rotator), Rect(21, 6, 57, 23));
  EXPECT_EQ(style.ClientAreaSizeToSize(rotator, V(30, 5), 0), V(54, 20));

  // With the value button the knob moves to the left; the button (12 high) is centred beside it.
  Load(style.rotator.valueButton, R"(<c><normal><image id="button"/></normal></c>)");
  style.rotator.valueButtonOffsetX = 2;
  style.rotator.valueButtonOffsetY = 1;
  mdtest::RecordingDrawer drawer;
  // The button is painted first and the knob after it. The button reaches from beside the knob to
  // the control's right edge at 59 and keeps its image's height of 12.
  style.rotator.Paint(style, drawer, rotator, 0.5, Enabled);
  ASSERT_EQ(drawer.calls.size(), 2u);
  EXPECT_EQ(drawer.calls[0].rect, Rect(19 + 2, 14 - 6 + 1, 59, 14 - 6 + 1 + 11));  // cy = (10 + 19) / 2
  EXPECT_EQ(drawer.calls[1].rect, Rect(0, 14 - 10, 19, 14 - 10 + 19));             // the knob around cy, natural size
}

TEST_F(PaintTest, TrackerSpansMapValuesInsideBordersPointersAndTheValueButton) {
  Style::TrackerDescriptor& t = style.tracker;
  t.borderSize = 2;
  MControl& tracker = Child(MControlType::Tracker, V(100, 30));
  // Takes the tracker's size afresh on each call, so a test can resize it in between. The pointer
  // size and the button rectangle are handed back through the references.
  auto range = [&](char valueButton, V& pointer, Rect& button) {
    Rect rect(0, 0, tracker.Size.x - 1, tracker.Size.y - 1);
    int start = 0, end = 0;
    t.GetValuePositionRange(tracker, valueButton, rect, pointer, button, start, end);
    return std::pair<int, int>(start, end);
  };
  V pointer;
  Rect button;
  // The 100 pixels run from 0 to 99; a border of 2 on both sides leaves 2 to 97.
  EXPECT_EQ(range(1, pointer, button), std::make_pair(2, 97));
  // GetRatio is the way back from a position to a value: the two ends of the range answer exactly
  // 0 and 1.
  EXPECT_EQ(t.GetRatio(tracker, 1, 2), 0.0);
  EXPECT_EQ(t.GetRatio(tracker, 1, 97), 1.0);

  // A 60-pixel value button shows from a width of 78, and only for a control that asks for it.
  Load(t.valueButton, R"(<c width="60"/>)");
  t.enableValueButton = 1;
  for (int width : {77, 78}) {
    tracker.Size.x = width;
    range(1, pointer, button);
    // A hidden button is reported as an empty rectangle, whose right edge lies left of its left
    // edge.
    EXPECT_EQ(button.right >= button.left, width == 78) << width;
  }
  // From the last iteration, at width 78: the right edge is 77 and the left one 77 - 60 = 17.
  EXPECT_EQ(button, Rect(17, 0, 77, 29));
  // The control does not ask for the button this time, so the range reaches to 77 - 2 = 75 again
  // although the style has it enabled.
  EXPECT_EQ(range(0, pointer, button), std::make_pair(2, 75));

  // A pointer resized to the track's height keeps its proportions; one of no height is left.
  t.enableValueButton = 0;
  tracker.Size.x = 100;
  Load(t.pointer, R"(<c width="10" height="10"/>)");
  t.enablePointer = 1;
  t.resizePointerX = t.resizePointerY = 1;
  // The resized pointer is 32 wide, and half of it, 16, is kept free at both ends so that it stays
  // inside the border: 18 to 81.
  EXPECT_EQ(range(0, pointer, button), std::make_pair(2 + 16, 97 - 16));
  EXPECT_EQ(pointer, V(32, 30));
  Load(t.pointer, R"(<c width="10" height="0"/>)");
  range(0, pointer, button);
  // Scaling by the height would divide by 0 here, so the size stays as loaded.
  EXPECT_EQ(pointer, V(10, 0));

  // Too narrow for its borders and pointer: ratio 0 rather than a division by zero.
  tracker.Size.x = 14;
  // The two borders of 2 and the pointer's width of 10 use up the 14 pixels, which leaves no span
  // to divide by.
  EXPECT_EQ(t.GetRatio(tracker, 0, 5), 0.0);
}

TEST_F(PaintTest, ATrackerWithoutAValueShowsTheSpanOverItsWholeWidth) {
  Load(style.tracker.image, R"(<c><normal><image id="small" minw="1"/></normal></c>)");
  Load(style.tracker.selector, R"(<c><normal><image id="wide" minw="1"/></normal></c>)");
  style.tracker.borderSize = 2;
  // A plain control of the tracker type has no value to ask for, so the style has to paint it
  // without a ratio.
  MControl& tracker = Child(MControlType::Tracker, V(100, 20));
  ClipRecordingDrawer drawer;
  drawer.clip = Rect(0, 0, 99, 19);
  EXPECT_TRUE(style.PaintBackground(tracker, drawer));
  // The span covers the whole track inside the border, so the track itself never shows.
  std::vector<mdtest::RecordingDrawer::Call> blits = drawer.Named("StretchBlt");
  // Exactly one blit: the pieces of the track to the left and right of the span are empty and must
  // be left out, not drawn with an empty clip.
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0].source, Rect(0, 0, 39, 7));
  EXPECT_EQ(blits[0].rect, Rect(2, 0, 97, 19));
  EXPECT_EQ(drawer.clips, (std::vector<Rect>{Rect(2, 0, 97, 19)}));
}

// The range of 0 to 100 turns 20 and 80 into 0.2 and 0.8. Over 94 pixels these are 18.8 and 75.2,
// cut to 18 and 75. One value fills from the start to itself; with a maximum the span runs from
// the first value to the second.
TEST_F(PaintTest, ValueControlsShowTheirValuesRatios) {
  Load(style.tracker.image, R"(<c><normal><image id="small" minw="1"/></normal></c>)");
  Load(style.tracker.selector, R"(<c><normal><image id="wide" minw="1"/></normal></c>)");
  style.tracker.borderSize = 2;
  using Int = MValueNumber<int, int, true, false>;
  // The value objects are given the addresses of these variables, which therefore have to outlive
  // the painting below.
  int low = 20, high = 80;
  struct Case {
    bool withMaximum;
    Rect span;  // start 2, span 95 - 1 = 94 pixels of ratio
  } const cases[] = {{false, Rect(2, 0, 2 + 18, 19)}, {true, Rect(2 + 18, 0, 2 + 75, 19)}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.withMaximum);
    auto* tracker = new MControlValue(&window, MString("t"), new Int(&low, 0, 100), 1,
                                      c.withMaximum ? new Int(&high, 0, 100) : nullptr, 1);
    tracker->ControlType = MControlType::Tracker;
    tracker->Size = V(100, 20);
    ClipRecordingDrawer drawer;
    drawer.clip = Rect(0, 0, 99, 19);
    EXPECT_TRUE(style.PaintBackground(*tracker, drawer));
    ASSERT_FALSE(drawer.clips.empty());
    // The span is painted after the track, so its clip is the last one.
    EXPECT_EQ(drawer.clips.back(), c.span);
  }
  // A knob turns its frame strip to its value.
  Load(style.knob.image, R"(<c><normal><image id="strip"/></normal></c>)");
  // Joins the image's strip to the ratio the knob stores when it is painted. Without this link the
  // painter would not know which frame to show.
  style.knob.image.states[Style::Normal].frameValue = &style.knob.frameValue;
  auto* knob = new MControlValue(&window, MString("k"), new Int(&high, 0, 100), 1);
  knob->ControlType = MControlType::Knob;
  knob->Size = V(20, 20);
  mdtest::RecordingDrawer drawer;
  style.PaintBackground(*knob, drawer);
  EXPECT_EQ(style.knob.frameValue, 0.8);
  ASSERT_EQ(drawer.calls.size(), 1u);
  EXPECT_EQ(drawer.calls[0].name, "BitBlt");                // the 16-pixel frame at its own size
  EXPECT_EQ(drawer.calls[0].source, Rect(0, 112, 0, 112));  // 9 x 0.8 = 7.2: frame 7
}

TEST_F(PaintTest, TrackerPointersMarkTheValues) {
  Style::TrackerDescriptor& t = style.progressBar;
  Load(t.pointer, R"(<c width="10" height="10"><normal><image id="pointer" minw="1"/></normal></c>)");
  // Gives the track a size without an image, so it adds no blits to the calls counted below.
  Load(t.image, R"(<c width="20" height="6"/>)");
  t.enablePointer = 1;
  MControl& control = Child(MControlType::Tracker, V(100, 30));
  mdtest::RecordingDrawer drawer;
  // Paint is called directly with two ratios, the lower one first, as PaintBackground draws no
  // pointers for a progress bar. It returns false when pointers are enabled.
  EXPECT_FALSE(t.Paint(drawer, control, 0.0, 1.0, Rect(0, 0, 99, 29), Enabled, 0, 1));
  std::vector<mdtest::RecordingDrawer::Call> pointers = drawer.Named("BitBlt");
  ASSERT_EQ(pointers.size(), 2u);
  // Span 5..94: the value (second) first at x2 = 5 + 88, then the second value at x1 = 5.
  EXPECT_EQ(pointers[0].rect, Rect(93 - 5, 10, 93 + 4, 19));
  // Both pointers are centred on their positions: 93 - 5 to 93 + 4 and 5 - 5 to 5 + 4. In height,
  // (30 - 10) / 2 = 10 is the top row.
  EXPECT_EQ(pointers[1].rect, Rect(0, 10, 9, 19));
}

// A value control whose text is a 30-pixel picture; it keeps the rectangle it was painted in.
class PictureTextTracker : public MControlContent {
public:
  // A picture has a fixed width of 30, so the test can place the text without needing a font.
  PictureTextTracker(MControl* parent) : MControlContent(parent, MString("t")), picture(V(30, 8)) {
    ControlType = MControlType::Tracker;
  }
  MContent GetContent() override { return MContent(picture, MSet<unsigned char>(0x09)); }
  // The style changes ClientRect for the time of this call, so the rectangle has to be copied
  // here; afterwards the control has its own back.
  void Paint(MDrawer&) override { painted = ClientRect; }
  MBitmap picture;
  Rect painted;
};

// The value text never lies under the pointer: where the centred text would meet it, the text
// moves to the wider free side, whole, or parts at its comma around the pointer.
TEST_F(PaintTest, TheValueTextStandsClearOfThePointer) {
  Style::TrackerDescriptor& t = style.tracker;
  Load(t.pointer, R"(<c width="10" height="10"><normal><image id="pointer" minw="1"/></normal></c>)");
  Load(t.image, R"(<c width="20" height="6"/>)");
  t.enablePointer = 1;
  auto* tracker = new PictureTextTracker(&window);
  tracker->Size = V(120, 20);
  // Set by hand because nothing lays the control out in this part of the test.
  tracker->ClientRect = Rect(0, 0, 119, 19);
  for (double ratio : {0.0, 0.2, 0.4, 0.5, 0.6, 0.8, 1.0}) {
    SCOPED_TRACE(ratio);
    mdtest::RecordingDrawer drawer;
    // NoPosition stands for a missing first value, so a single pointer is placed by the ratio.
    t.Paint(drawer, *tracker, Style::NoPosition, ratio, Rect(0, 0, 119, 19), Enabled, 0, 1);
    std::vector<mdtest::RecordingDrawer::Call> pointers = drawer.Named("BitBlt");
    ASSERT_FALSE(pointers.empty());
    Rect const knob = pointers.back().rect;
    Rect const area = tracker->painted;
    // Repeats how the content is centred in the rectangle it was given. In the full client of 120
    // pixels it would lie at 45 to 74, which a pointer in the middle would cover, so the rectangle
    // has to be narrowed there.
    int const left = (area.left + area.right + 1 - 30) / 2;
    EXPECT_GE(area.right - area.left + 1, 30) << "the whole text fits";
    EXPECT_TRUE(left + 29 < knob.left || left > knob.right) << left << " knob " << knob.left << ".." << knob.right;
  }
  EXPECT_EQ(tracker->ClientRect, Rect(0, 0, 119, 19)) << "the client area is the control's again";

  // A value's text too wide for either side of the pointer parts at its comma, each part whole on
  // its side; the least width the style asks for the text is one at which it stands so.
  MFontLibrary::Start();
  MFont font;
  mdtest::LoadFixtureFont(font, 9);
  double at = 0;
  auto* value = new MValueDouble(MTypeStorage<double, double>(&at), 0, 1);
  // Gives the same text for every value, so its width does not change while the pointer moves.
  value->Convertor = [](MValue*, MString const&) { return MString("ABCDEFGHIJKL, MNOPQRSTUVWX"); };
  auto* mix = new MTracker(&window, MString("mix"), value, 1);
  // The text's parts as painted at the client width, each whole (not cut short to "..."), inside
  // the client and clear of the pointer; none when one is not.
  auto paint = [&](int width, double ratio) {
    // The size is worked out from the wanted client width, and the client area is then set up from
    // that size. The order matters, as the second step reads the first one's result.
    mix->Size = V(style.GetSizeFromClientSize(*mix, 0, width), 20);
    Rect frame;
    style.SetupControlClientArea(*mix, mix->ClientRect, frame);
    at = ratio;
    // The variable behind the value was changed directly, so the control has to be told to take it
    // over before it is painted.
    mix->Actualise();
    mdtest::RecordingDrawer drawer;
    drawer.defaultFont = &font;
    drawer.colors[MStdColor::Text] = MColor(0, 0, 0, 255);
    t.Paint(drawer, *mix, Style::NoPosition, ratio, Rect(0, 0, mix->Size.x - 1, 19), Enabled, 0, 1);
    Rect const knob = drawer.Named("BitBlt").back().rect;
    std::vector<mdtest::RecordingDrawer::Call> const texts = drawer.Named("Text");
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // Centred in the rectangle it is given.
      Rect const r = texts[i].rect;
      // This width is the text's own and hides the lambda's parameter of the same name inside the
      // loop.
      int const width = font.GetTextSize(drawer.texts[i].first).x;
      int const left = (r.left + r.right + 1 - width) / 2, right = left + width - 1;
      // Rejects a text wider than its rectangle, outside the client, touching the pointer's
      // columns or shortened with dots. One bad part rejects the whole painting.
      if (width > r.right - r.left + 1 || left < mix->ClientRect.left || right > mix->ClientRect.right ||
          (left <= knob.right && right >= knob.left) || Text(drawer.texts[i].first).ends_with("..."))
        return std::vector<std::string>();
      parts.push_back(Text(drawer.texts[i].first));
    }
    return parts;
  };
  std::vector<std::string> const whole = {"ABCDEFGHIJKL, MNOPQRSTUVWX"};
  // The comma stays with the left part and the space after it is dropped, so neither part carries
  // a blank that would shift its centring.
  std::vector<std::string> const parted = {"ABCDEFGHIJKL,", "MNOPQRSTUVWX"};
  struct Case {
    double ratio;
    std::vector<std::string> const& shown;  // on a client 200 pixels wide
  } const cases[] = {{0.0, whole}, {0.2, whole}, {0.5, parted}, {0.8, whole}, {1.0, whole}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.ratio);
    // At 0.5 neither side of the pointer can take the whole text, so it parts. Further out the
    // wider side has room for it in one piece.
    EXPECT_EQ(paint(200, c.ratio), c.shown);
    mdtest::RecordingDrawer measuring;
    measuring.defaultFont = &font;
    MContent text(MString("ABCDEFGHIJKL, MNOPQRSTUVWX"), MContent::SingleLine);
    // The answer has to be exact: at this width the text stands whole or parted, and one pixel
    // less must fail. It depends on the ratio, because the pointer divides the width differently.
    int const least = style.GetTrackerClientWidthForText(*mix, measuring, text, c.ratio);
    EXPECT_FALSE(paint(least, c.ratio).empty()) << least;
    EXPECT_TRUE(paint(least - 1, c.ratio).empty()) << least;
  }
}

// ---- client area ----

TEST_F(PaintTest, ClientAreaAnswersComeFromTheControlTypeTable) {
  Style::ControlTypeEntry& entry = style.controlTypes[MControlType::Button];
  entry.borderX = 4;
  entry.borderY = 3;
  entry.contentOffsetX = 1;
  entry.contentOffsetY = 2;
  EXPECT_EQ(style.GetBorderSize(MControlType::Button, 0), V(4, 3));
  EXPECT_EQ(style.GetBorderSize(MControlType::Button, 1), V(4, 3));
  TestControl& button = Child(MControlType::Button, V(50, 20));
  Rect client, frame;
  style.SetupControlClientArea(button, client, frame);
  // The offset moves the area without changing its size: left 4 + 1, top 3 + 2, right 49 - 4 + 1 =
  // 46 and bottom 19 - 3 + 2 = 18.
  EXPECT_EQ(client, Rect(5, 5, 46, 18));
  EXPECT_EQ(frame, Rect(5, 5, 46, 18));

  style.button.contentMoveX = 1;
  style.button.contentMoveY = 2;
  Rect moved(0, 0, 9, 9);
  style.ModifyClientPaintRect(button, moved);
  EXPECT_EQ(moved, Rect(0, 0, 9, 9));  // not clicked
  button.state = Enabled | MControlState::Clicked;
  // The same rectangle can be used again, since the first call left it as it was. Now both corners
  // move by (1, 2), so the content shifts with the click and keeps its size.
  style.ModifyClientPaintRect(button, moved);
  EXPECT_EQ(moved, Rect(1, 2, 10, 11));

  // Caption heights: the top border unless drawn in the system's border; none for a switcher.
  style.editPainter.smallCaption.captionHeight = 14;
  style.editPainter.smallCaption.topBorder = 3;
  // The caption height of 14 and its top border of 3 make 17; the last argument, 1, leaves the
  // border out.
  EXPECT_EQ(style.GetCaptionHeight(MControlType::Edit, MCaptionType::Small, 0), 17);
  EXPECT_EQ(style.GetCaptionHeight(MControlType::Edit, MCaptionType::Small, 1), 14);
  EXPECT_EQ(style.GetCaptionHeight(MControlType::Switcher, MCaptionType::Small, 0), 0);
  EXPECT_EQ(style.GetCaptionHeight(MControlType::Button, MCaptionType::Small, 0), 0);
  style.controlTypes[MControlType::Switcher].borderY = 5;
  MControl& switcher = Child(MControlType::Switcher, V(50, 50));
  switcher.CaptionType = MCaptionType::Small;
  // The collapsed switcher counts one border of 5 and the caption's 14, although GetCaptionHeight
  // answers 0 for this type. Without a caption it is the two borders, 2 x 5 = 10.
  EXPECT_EQ(style.GetCollapsedControlSize(switcher), V(0, 5 + 14));
  switcher.CaptionType = MCaptionType::None;
  EXPECT_EQ(style.GetCollapsedControlSize(switcher), V(0, 10));
  EXPECT_EQ(style.Event(switcher, MSystemEventParams()), 0);
}

TEST(MVector2DT, ScaledToFitKeepingRatio) {
  struct Case {
    V v, box, out;
  } const cases[] = {
      {V(40, 8), V(20, 20), V(20, 4)}, {V(10, 20), V(30, 30), V(15, 30)}, {V(3, 3), V(10, 7), V(7, 7)},
      {V(0, 5), V(10, 10), V(0, 5)},   {V(5, 5), V(0, 10), V(5, 5)},      {V(5, 5), V(-1, 10), V(5, 5)},
  };
  // The smaller of the two factors is used, and it may enlarge as well as shrink: 10 x 20 in 30 x
  // 30 grows by 1.5 to 15 x 30. A vector or box with a side of zero or less gives the vector back
  // unchanged, which avoids dividing by zero.
  for (Case const& c : cases) EXPECT_EQ(c.v.GetScaledToFitKeepingRatio(c.box), c.out);
}

}  // namespace
}  // namespace styletest
