/*
 * Exercises a widget that shows a row of steps, through its layout fields, its size request and
 * its paint calls. The fixture keeps the steps in an owning list and the widget gets a pointer to
 * that list, so steps added after construction still count. Paint goes to a recording drawer whose
 * shapes are compared with expected positions, while a probe content object notes which font the
 * widget holds during each call.
 */
#include <gtest/gtest.h>

#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MRecordingDrawer.h"
#include "tests/widgets/WidgetWindowTest.h"
#include "widgets/MTimeLine.h"

namespace {

using rttest::FixedContent;

class TimeLineTest : public widgettest::WindowTest<guitest::TestStyle> {
protected:
  void AddSteps(std::initializer_list<std::pair<int, int>> sizes) {
    for (auto [w, h] : sizes) steps.Add(new MContent(FixedContent(w, h)));
  }
  MList<MContent, MItemType::OwnedPointer> steps;
};

TEST_F(TimeLineTest, FourStepsShareTheWidthAndMarkTheCurrentOne) {
  AddSteps({{30, 10}, {50, 12}, {40, 10}, {20, 10}});
  auto* line = new MTimeLine(&window, MString("TimeLine"), &steps);
  EXPECT_EQ(line->LayoutRatio.y, 0);
  EXPECT_EQ(line->LayoutBorder.y, 10);
  EXPECT_FALSE(line->Flags.TabStop);
  line->CurrentStep = 2;
  line->ClientRect = MRectT<int>(0, 0, 399, 39);
  mdtest::RecordingDrawer drawer;
  line->Paint(drawer);

  auto const lines = drawer.Named("Line");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rect, MRectT<int>(50, 31, 349, 31));
  auto const dots = drawer.Named("FillCircle");
  ASSERT_EQ(dots.size(), 4u);
  // The gaps are 99, 100 and 100 pixels, so the rounding is pinned exactly. The joining line above
  // starts at the first centre and ends at the last.
  int const centres[] = {50, 149, 249, 349};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(dots[i].rect.left, centres[i]) << i;
    EXPECT_EQ(dots[i].rect.top, 31) << i;
    EXPECT_EQ(dots[i].source.left, i == 2 ? 4 : 2) << i;
    // Paint writes the opacity into the steps' own data, so the list itself changes: 255 for the
    // current step, 150 for the others.
    EXPECT_EQ(steps[i]->Data().textOpacity, i == 2 ? 255 : 150) << i;
    EXPECT_EQ(steps[i]->Data().pictureOpacity, i == 2 ? 255 : 150) << i;
  }
}

TEST_F(TimeLineTest, MinimalSizeFitsTheWidestAndTallestStep) {
  auto* line = new MTimeLine(&window, MString("TimeLine"), &steps);
  int w = 7, h = 5;
  line->GetMinimalClientAreaSize(w, h);  // no steps: unchanged
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 5);
  AddSteps({{30, 10}, {50, 12}, {40, 10}});
  w = h = 0;
  line->GetMinimalClientAreaSize(w, h);
  // Three equal cells as wide as the widest step give 3 * 50 = 150; the height is the tallest step
  // plus 16, so 12 + 16 = 28.
  EXPECT_EQ(w, 150);
  EXPECT_EQ(h, 28);
  w = 60;
  h = 20;
  line->GetMinimalClientAreaSize(w, h);
  // The incoming sizes are lower bounds for one cell: max(60, 50) * 3 = 180 and max(20, 12) + 16 =
  // 36.
  EXPECT_EQ(w, 180);
  EXPECT_EQ(h, 36);
}

// Records the font of the control it is measured or painted for.
struct FontProbe : MContentCustomObject {
  // The probe is built before the widget exists, so it takes the address of a pointer that is
  // filled in later.
  FontProbe(std::vector<int>* fonts, MControl** control) : fonts_(fonts), control_(control) {}
  // A copy shares both pointers and therefore reports into the same vector.
  MContentCustomObject* Duplicate() const override { return new FontProbe(fonts_, control_); }
  void Paint(MContent&, MDrawer&, MRectT<int> const&) override { fonts_->push_back((*control_)->Font); }
  void GetSize(MContent&, MDrawer&, int& width, int& height) override {
    fonts_->push_back((*control_)->Font);
    width = height = 1;
  }
  bool IsPlastic(MContent&) override { return false; }
  int GetWidth(MContent&, MDrawer&, int) override { return 1; }
  int GetHeight(MContent&, MDrawer&, int, int*) override { return 1; }
  int GetMinimalWidth(MContent&, MDrawer&) override { return 1; }
  int GetMinimalHeight(MContent&, MDrawer&) override { return 1; }
  std::vector<int>* fonts_;
  MControl** control_;
};

TEST_F(TimeLineTest, TheCurrentStepPaintsInItsOwnFont) {
  std::vector<int> fonts;
  MControl* probed = nullptr;
  for (int i = 0; i < 2; ++i) {
    MContent content;
    content.Change().kinds = MContentData::KindCustom | MContentData::KindCustomOwned;
    content.Change().customObject = new FontProbe(&fonts, &probed);
    steps.Add(new MContent(content));
  }
  auto* line = new MTimeLine(&window, MString("TimeLine"), &steps);
  // Must precede the first paint or measurement, because the probe dereferences this pointer in
  // both.
  probed = line;
  line->CurrentStepFont = MStdFont::Large1;
  line->ClientRect = MRectT<int>(0, 0, 99, 39);
  mdtest::RecordingDrawer drawer;
  line->Paint(drawer);
  // CurrentStep is left untouched, and the first step is the one in the large font. One entry per
  // step also shows that each probe was called just once.
  EXPECT_EQ(fonts, (std::vector<int>{MStdFont::Large1, MStdFont::Normal}));
  int w = 0, h = 0;
  fonts.clear();
  line->GetMinimalClientAreaSize(w, h);  // measured in the current-step font
  EXPECT_EQ(fonts, (std::vector<int>{MStdFont::Large1, MStdFont::Large1}));
  // The widget's own font is back in place after both calls.
  EXPECT_EQ(line->Font, MStdFont::Normal);
}

}  // namespace
