/*
 * Checks the colours, scaled lengths and areas a base style computes when its tables are filled in
 * by hand instead of read from a definition. The colour and scaling tests run a table of cases
 * through one style. The geometry tests start from a fixture with one style and one 100 x 50
 * control; inside a test, the caption, flags and kind set by one step stay in force for the next,
 * so the order of the steps matters.
 */
#include <gtest/gtest.h>

#include <limits>

#include "StyleTestSupport.h"
#include "gui/MControl.h"
#include "tests/support/MBitmapTestUtil.h"

namespace {

using namespace styletest;

// A control with its own text colour.
class OverridingControl : public MControl {
public:
  OverridingControl() : MControl(nullptr, "c") {}
  MColor GetColorOverride(MStdColor::Enum color) override {
    return color == MStdColor::Text ? override : MControl::GetColorOverride(color);
  }
  // Legal as a name, since override is special only after a member function's declarator. It is
  // read afresh at each colour request.
  MColor override;
};

TEST(BaseStyleColors, StateFactorsOverridesAndInversionPickTheColour) {
  TestBaseStyle style;
  style.colors[MStdColor::Text] = MColor(10, 20, 30, 255);
  style.invertedColors[MStdColor::Text] = MColor(200, 210, 220, 255);
  // Each factor multiplies the stored alpha and the product is truncated: 255 x 0.1 = 25.5 gives
  // 25, 255 x 0.5 = 127.5 gives 127. Results are held between 0 and 255, hence 255 for 4 and 0 for
  // -1.
  style.stateAlphaFactors[0] = 0.1f;   // disabled
  style.stateAlphaFactors[1] = 0.5f;   // focused
  style.stateAlphaFactors[2] = 4.0f;   // highlighted
  style.stateAlphaFactors[3] = -1.0f;  // clicked
  OverridingControl control;
  int const on = MControlState::Enabled;
  struct Case {
    char const* what;
    MControl* control;
    MControlState::Set state;
    MColor override;
    bool inverted;
    MColor expected;
  };
  Case const cases[] = {
      {"no control: stored alpha", nullptr, 0, MColor(), false, MColor(10, 20, 30, 255)},
      {"disabled", &control, 0, MColor(), false, MColor(10, 20, 30, 25)},
      {"enabled", &control, on, MColor(), false, MColor(10, 20, 30, 255)},
      {"focused", &control, on | MControlState::Focused, MColor(), false, MColor(10, 20, 30, 127)},
      {"highlighted, capped", &control, on | MControlState::Highlighted, MColor(), false, MColor(10, 20, 30, 255)},
      {"clicked, negative factor", &control, on | MControlState::Clicked, MColor(), false, MColor(10, 20, 30, 0)},
      {"override", &control, on, MColor(1, 2, 3, 100), false, MColor(1, 2, 3, 100)},
      {"override with alpha 0 is none", &control, on, MColor(1, 2, 3, 0), false, MColor(10, 20, 30, 255)},
      {"inverted", &control, on, MColor(), true, MColor(200, 210, 220, 255)},
      {"override wins over inversion", &control, on, MColor(1, 2, 3, 100), true, MColor(1, 2, 3, 100)},
  };
  for (Case const& c : cases) {
    control.override = c.override;
    control.Inverted = c.inverted;
    EXPECT_EQ(style.GetColor(MStdColor::Text, c.control, c.state), c.expected) << c.what;
  }
  // A factor that is not a number gives no alpha, not full alpha.
  control.override = MColor();
  control.Inverted = false;
  // Every ordered comparison with NaN is false, so it can slip past a clamp, and converting it to
  // an integer is undefined behaviour.
  style.stateAlphaFactors[1] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(style.GetColor(MStdColor::Text, &control, on | MControlState::Focused).alpha, 0);
  style.stateAlphaFactors[1] = 0.5f;
  // The invert toggle flips the inverted flag for a part painted inverted.
  control.override = MColor();
  control.Inverted = true;
  control.InvertToggle = true;
  EXPECT_EQ(style.IsInverted(control, on), 0);
  EXPECT_EQ(style.GetColor(MStdColor::Text, &control, on), MColor(10, 20, 30, 255));
}

TEST(BaseStyleColors, AdjustColorBringsTheBrightestChannelToTheShapes) {
  TestBaseStyle style;
  // The brightest channel, 255, is the target for a plain control or none: 204, 102, 0 times 1.25
  // is 255, 127.5, 0, truncated to 255, 127, 0. Black has no ratio to scale and becomes a grey of
  // the target value. For an inverted control the target is 128, so 100, 50, 25 becomes 128, 64,
  // 32. Alpha is kept.
  style.colors[MStdColor::Shape] = MColor(255, 40, 0, 255);
  MControl plain(nullptr, "p");
  MControl inverted(nullptr, "i");
  inverted.Inverted = true;
  struct Case {
    MColor in;
    MControl* control;
    MColor expected;
  };
  for (Case const& c : {Case{MColor(0, 0, 0, 9), nullptr, MColor(255, 255, 255, 9)},
                        Case{MColor(204, 102, 0, 255), &plain, MColor(255, 127, 0, 255)},
                        Case{MColor(0, 0, 0, 255), &inverted, MColor(128, 128, 128, 255)},
                        Case{MColor(100, 50, 25, 77), &inverted, MColor(128, 64, 32, 77)}})
    EXPECT_EQ(style.AdjustColor(c.in, c.control, MControlState::Enabled), c.expected) << c.in;
}

TEST(BaseStyleScaling, DesignUnitsScaleTruncatedAndNotAtAllNearOne) {
  TestBaseStyle style;
  struct Case {
    double factor;
    int value, expected;
  };
  // 0.995 x 10 would truncate to 9, so the 10 shows that a factor this near to 1 is not applied.
  // Other products are cut towards zero, -7 x 1.5 = -10.5 to -10, and one past the int range stops
  // at the largest int.
  for (Case const& c : {Case{1.005, 10, 10}, Case{0.995, 10, 10}, Case{1.4, 10, 14}, Case{1.8, 7, 12}, Case{0.8, 7, 5},
                        Case{1.5, -7, -10}, Case{4.0, 0x7fffffff, 0x7fffffff}}) {
    style.resizeX = style.resizeY = c.factor;
    EXPECT_EQ(style.ConvertStandardX(c.value), c.expected) << c.factor << " x " << c.value;
    EXPECT_EQ(style.ConvertStandardY(c.value), c.expected) << c.factor << " x " << c.value;
  }
}

// Client border (2, 3), frame (1, 1), captions 20 + 10 per size (+5 with a gradient), window
// border metrics (7, 9).
class BaseStyleGeometry : public ::testing::Test {
protected:
  BaseStyleGeometry() {
    style.metrics[MStyleMetrics::WindowBorderSizeX] = 7;
    style.metrics[MStyleMetrics::WindowBorderSizeY] = 9;
    control.ControlType = MControlType::ListBox;
    control.Size = MVector2DT<int>(100, 50);
  }
  TestBaseStyle style;
  MControl control{nullptr, "c"};
};

TEST_F(BaseStyleGeometry, ClientAreasFollowBorderCaptionAndCollapse) {
  MRectT<int> client, frame;
  style.SetupControlClientArea(control, client, frame);
  // Right and bottom are the last pixel inside, not one past it: 100 - 2 - 1 = 97 and 50 - 3 - 1 =
  // 46.
  EXPECT_EQ(client, MRectT<int>(2, 3, 97, 46));
  EXPECT_EQ(frame, MRectT<int>(1, 1, 98, 48));

  control.CaptionType = MCaptionType::Small;
  control.Flags.Collapsed = true;
  control.CollapsedSize = MVector2DT<int>(0, 30);
  style.SetupControlClientArea(control, client, frame);
  // The small caption, 20 + 10 = 30, takes the place of the upper border. Bottom follows the
  // collapsed height, 30 - 3 - 1 = 26, which lies above the top, so the area is empty. A collapsed
  // width of 0 leaves the control's own 100 in use.
  EXPECT_EQ(client, MRectT<int>(2, 30, 97, 26));
  EXPECT_EQ(frame, MRectT<int>(1, 30, 98, 28));
  EXPECT_TRUE(style.IsInsideControlCaption(control, MVector2DT<int>(5, 29)));
  EXPECT_FALSE(style.IsInsideControlCaption(control, MVector2DT<int>(5, 30)));
  EXPECT_EQ(style.GetCollapsedControlSize(control), MVector2DT<int>(0, 30));
  // The last argument picks the border: 0 the client border, 10 + 2 + 2 = 14 and 30 + 10 + 3 = 43;
  // 1 the frame, as in the 12 x 12 below.
  EXPECT_EQ(style.ClientAreaSizeToSize(control, MVector2DT<int>(10, 10), 0), MVector2DT<int>(14, 43));

  control.CaptionType = MCaptionType::None;
  // Still collapsed, but without a caption: only row 0 counts as caption, and the collapsed height
  // is the two frame edges, 1 + 1.
  EXPECT_TRUE(style.IsInsideControlCaption(control, MVector2DT<int>(5, 0)));
  EXPECT_FALSE(style.IsInsideControlCaption(control, MVector2DT<int>(5, 1)));
  EXPECT_EQ(style.GetCollapsedControlSize(control), MVector2DT<int>(0, 2));
  EXPECT_EQ(style.ClientAreaSizeToSize(control, MVector2DT<int>(10, 10), 1), MVector2DT<int>(12, 12));
  EXPECT_EQ(style.GetSizeFromClientSize(control, 1, 10), 16);
  EXPECT_EQ(style.GetClientSizeFromSize(control, 0, 10), 6);
}

TEST_F(BaseStyleGeometry, AGradientCaptionWindowHasTheWindowBorderMetrics) {
  control.Flags.GradientCaption = true;
  control.CaptionType = MCaptionType::Normal;
  MRectT<int> client, frame;
  style.SetupControlClientArea(control, client, frame);
  // The caption is 20 + 2 x 10 + 5 = 45. The border metrics replace client border and frame alike:
  // 100 - 7 - 1 = 92 and 50 - 9 - 1 = 40.
  EXPECT_EQ(client, MRectT<int>(7, 45, 92, 40));
  EXPECT_EQ(frame, MRectT<int>(7, 45, 92, 40));
  EXPECT_EQ(style.GetSizeFromClientSize(control, 0, 10), 24);
  EXPECT_EQ(style.ClientAreaSizeToSize(control, MVector2DT<int>(10, 10), 1), MVector2DT<int>(24, 64));
  // The caption test asks for the caption without the gradient.
  EXPECT_TRUE(style.IsInsideControlCaption(control, MVector2DT<int>(0, 39)));
  EXPECT_FALSE(style.IsInsideControlCaption(control, MVector2DT<int>(0, 40)));
}

TEST_F(BaseStyleGeometry, SizesPerKindAreNeverNegativeAndUnknownKindsHaveNone) {
  style.minimalSizes[MControlType::ListBox] = MVector2DT<int>(3, 40);
  style.defaultSizes[MControlType::ListBox] = MVector2DT<int>(50, 10);
  style.layoutBorders[MControlType::ListBox] = MVector2DT<int>(4, 5);
  // The client border comes off both sides: 3 - 2 - 2 = -1 is raised to 0, and 40 - 3 - 3 = 34.
  // The default size below takes the larger value per axis, 50 and 40.
  EXPECT_EQ(style.GetMinimalClientSize(control), MVector2DT<int>(0, 34));
  EXPECT_EQ(style.GetDefaultSize(control), MVector2DT<int>(50, 40));
  EXPECT_EQ(style.GetDefaultLayoutBorder(control), MVector2DT<int>(4, 5));
  for (int kind : {22, 1000, -1}) {
    control.ControlType = kind;
    EXPECT_EQ(style.GetMinimalClientSize(control), MVector2DT<int>(0, 0)) << kind;
    EXPECT_EQ(style.GetDefaultSize(control), MVector2DT<int>(0, 0)) << kind;
    EXPECT_EQ(style.GetDefaultLayoutBorder(control), MVector2DT<int>(0, 0)) << kind;
  }
  control.MinimalSize = MVector2DT<int>(30, 30);
  // The control still has kind -1 from the loop. Both heights drop to 0 while the widths stay.
  style.SetMinimalSizeAfterCollapse(control);
  EXPECT_EQ(control.Size, MVector2DT<int>(100, 0));
  EXPECT_EQ(control.MinimalSize, MVector2DT<int>(30, 0));
}

}  // namespace
