/*
 * Checks how axis labels are generated from a minimum, maximum and step, and how Process lays them
 * out in a pixel rectangle. The generation test reads captions and values back through WithLabels;
 * the layout tests add fixed-size labels by hand, run Process and compare the placed items and
 * marks. The fixture keeps one renderer and one result for a whole test, so a repeated run also
 * shows that old output is replaced. Rectangles are inclusive: a span of 0 to 19 is 20 pixels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MRecordingDrawer.h"
#include "tests/support/MTestText.h"
#include "widgets/MAxisRenderer.h"

namespace {

using rttest::FixedContent;

struct Label {
  std::string caption;
  double value;
};

// Copies the labels out inside the WithLabels callback, so the tests compare plain values and
// never keep a reference to the renderer's list.
std::vector<Label> Labels(MAxisRendererList& renderer) {
  std::vector<Label> out;
  renderer.WithLabels([&](MList<MAxisRendererList::ListItem, MItemType::OwnedPointer>& labels) {
    for (int i = 0; i < labels.GetCount(); ++i) out.push_back({Text(labels[i]->Caption.GetText()), labels[i]->Value});
  });
  return out;
}

// A value is the label's distance from the minimum divided by the range: 3 in 0 to 10 gives 0.3,
// and 12 would pass the maximum, so 9 is the last. Equal bounds give one label at 0 although the
// range is zero. The whole int range is 4294967295 wide, more than an int holds; its middle label,
// -1, lies about 1e-10 below 0.5, within the tolerance.
TEST(AxisRendererTest, StepsGiveCaptionsAndValues) {
  struct Row {
    char const* name;
    bool percents;
    int minimum, maximum, step;
    std::vector<Label> labels;
  } const rows[] = {
      {"integers", false, 0, 100, 25, {{"0", 0}, {"25", 0.25}, {"50", 0.5}, {"75", 0.75}, {"100", 1}}},
      {"percents", true, 0, 100, 25, {{"0%", 0}, {"25%", 0.25}, {"50%", 0.5}, {"75%", 0.75}, {"100%", 1}}},
      {"step not dividing the range", false, 0, 10, 3, {{"0", 0}, {"3", 0.3}, {"6", 0.6}, {"9", 0.9}}},
      {"negative start", false, -10, 10, 10, {{"-10", 0}, {"0", 0.5}, {"10", 1}}},
      {"zero step", false, 0, 10, 0, {}},
      {"negative step", true, 0, 10, -2, {}},
      {"maximum below minimum", false, 10, 0, 5, {}},
      {"equal bounds", false, 7, 7, 5, {{"7", 0}}},
      {"whole int range", false, -2147483647 - 1, 2147483647, 2147483647, {{"-2147483648", 0}, {"-1", 0.5}, {"2147483646", 1}}},
  };
  for (Row const& row : rows) {
    std::vector<Label> got;
    if (row.percents) {
      MAxisRendererPercents renderer(row.minimum, row.maximum, row.step);
      got = Labels(renderer);
    } else {
      MAxisRendererIntegers renderer(row.minimum, row.maximum, row.step);
      got = Labels(renderer);
    }
    // Stops here on a mismatch, because the loop indexes the expected labels by the count
    // received.
    ASSERT_EQ(got.size(), row.labels.size()) << row.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].caption, row.labels[i].caption) << row.name << " " << i;
      EXPECT_NEAR(got[i].value, row.labels[i].value, 1e-9) << row.name << " " << i;
    }
  }
  // Initialize replaces what was there.
  MAxisRendererIntegers renderer(0, 100, 25);
  // 0, 5 and 10 make three labels; appending to the five already there would make eight.
  renderer.Initialize(0, 10, 5);
  EXPECT_EQ(Labels(renderer).size(), 3u);
}

class AxisProcessTest : public ::testing::Test {
protected:
  // Labels of the given values, each `size` pixels along the axis.
  void Fill(std::vector<double> const& values, int size = 20) {
    // The content is square, so `size` holds along a horizontal and a vertical axis alike.
    for (double value : values) renderer.Add(value, FixedContent(size, size));
  }
  void Run(MRectT<int> rect, MOrientation::Enum orientation = MOrientation::Horizontal, double from = 0, double to = 1) {
    renderer.Process(drawer, rect, orientation, result, params, from, to);
  }
  std::vector<double> Values() const {
    std::vector<double> out;
    for (int i = 0; i < result.Items.GetCount(); ++i) out.push_back(result.Items[i]->Value);
    return out;
  }
  std::vector<std::pair<int, int>> Spans() const {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < result.Items.GetCount(); ++i) out.push_back({result.Items[i]->Rect.left, result.Items[i]->Rect.right});
    return out;
  }
  std::vector<std::pair<double, double>> Marks() const {
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < result.Marks.GetCount(); ++i) out.push_back({result.Marks[i].Position, result.Marks[i].Value});
    return out;
  }

  mdtest::RecordingDrawer drawer;
  MAxisRendererList renderer;
  MAxisRenderer::Result result;
  MAxisRenderer::Params params{4};
};

// The axis is 399 long, so 0.25 lies at 99.75, and a 20 pixel label centred there starts at 89.75,
// cut to 89. The end labels are shifted inwards to stay inside the rectangle.
TEST_F(AxisProcessTest, AWideAxisPlacesEveryLabelWithPinnedEnds) {
  Fill({0, 0.25, 0.5, 0.75, 1});
  Run({0, 5, 399, 24});
  using S = std::vector<std::pair<int, int>>;
  EXPECT_EQ(Spans(), (S{{0, 19}, {89, 108}, {189, 208}, {289, 308}, {380, 399}}));
  EXPECT_EQ(Values(), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
  for (int i = 0; i < result.Items.GetCount(); ++i) {
    EXPECT_EQ(result.Items[i]->Rect.top, 5);
    EXPECT_EQ(result.Items[i]->Rect.bottom, 24);
    EXPECT_EQ(result.Items[i]->Size, 20);
  }
  EXPECT_DOUBLE_EQ(result.Items[1]->Position, 99.75);
  EXPECT_FALSE(result.ShowMarks);
  EXPECT_EQ(result.Marks.GetCount(), 0);
}

// At length 99 the label 0.25 would cover 14 to 33 and hit the first one, and 0.75 would cover 64
// to 83 and hit the last. Both become marks at their exact positions, while 0.5 fits at 39 to 58.
TEST_F(AxisProcessTest, ANarrowAxisKeepsItsEndsAndDropsFromTheTop) {
  Fill({0, 0.25, 0.5, 0.75, 1});
  renderer.ShowMarks = true;
  Run({0, 0, 99, 9});
  using S = std::vector<std::pair<int, int>>;
  EXPECT_EQ(Spans(), (S{{0, 19}, {39, 58}, {80, 99}}));
  EXPECT_TRUE(result.ShowMarks);
  using M = std::vector<std::pair<double, double>>;
  EXPECT_EQ(Marks(), (M{{24.75, 0.25}, {74.25, 0.75}}));
  // A second run rebuilds the result instead of adding to it.
  Run({0, 0, 99, 9});
  EXPECT_EQ(result.Items.GetCount(), 3);
  EXPECT_EQ(result.Marks.GetCount(), 2);
}

TEST_F(AxisProcessTest, MarksComeFromRejectedLabelsElseFromMinorMarks) {
  Fill({0, 0.5, 1});
  renderer.ShowMarks = true;
  renderer.WithLabels([](MList<MAxisRendererList::ListItem, MItemType::OwnedPointer>& labels) {
    labels[0]->MinorMarks.Add(0.25);
    labels[1]->MinorMarks.Add(0.75);
  });
  using M = std::vector<std::pair<double, double>>;
  Run({0, 0, 399, 9});  // room for all: the minor marks
  EXPECT_EQ(Values(), (std::vector<double>{0, 0.5, 1}));
  EXPECT_EQ(Marks(), (M{{99.75, 0.25}, {299.25, 0.75}}));
  // The ends cover 0 to 19 and 20 to 39 and both stay, though they touch. One rejected label is
  // enough to leave the minor marks out.
  Run({0, 0, 39, 9});  // the middle label rejected: only its value
  EXPECT_EQ(Values(), (std::vector<double>{0, 1}));
  EXPECT_EQ(Marks(), (M{{19.5, 0.5}}));
  renderer.ShowMarks = false;
  Run({0, 0, 39, 9});
  EXPECT_EQ(result.Marks.GetCount(), 0);
}

TEST_F(AxisProcessTest, AMappedRangeMarksOnlyRejectedLabelsInsideIt) {
  Fill({0, 0.5, 0.6, 0.9, 1});
  renderer.ShowMarks = true;
  Run({0, 0, 99, 9}, MOrientation::Horizontal, 0.25, 0.75);
  // 0.9 falls past the visible end and 0.5 collides with 0.6: only 0.5 is a mark.
  EXPECT_EQ(Values(), (std::vector<double>{0, 0.6, 1}));
  // The visible part runs from 0.25 to 0.75, so 0.6 maps to (0.6 - 0.25) / 0.5 = 0.7. The first
  // and last labels are placed even though 0 and 1 lie outside it.
  EXPECT_DOUBLE_EQ(result.Items[1]->Ratio, 0.7);
  using M = std::vector<std::pair<double, double>>;
  EXPECT_EQ(Marks(), (M{{49.5, 0.5}}));
  Run({0, 0, 99, 9}, MOrientation::Horizontal, 0.5, 0.5);  // no visible range: nothing placed
  EXPECT_EQ(result.Items.GetCount(), 0);
}

// Value 0 sits at the bottom edge, 119, and value 1 at the top edge, 20. Labels take the full
// width of the rectangle and are pinned inwards at both ends.
TEST_F(AxisProcessTest, AVerticalAxisGrowsUpwards) {
  Fill({0, 1}, 10);
  Run({10, 20, 49, 119}, MOrientation::Vertical);
  ASSERT_EQ(result.Items.GetCount(), 2);
  MAxisRenderer::Item const& low = *result.Items[0];
  MAxisRenderer::Item const& high = *result.Items[1];
  EXPECT_EQ(low.Value, 0);
  EXPECT_DOUBLE_EQ(low.Position, 119);
  EXPECT_EQ(low.Rect, MRectT<int>(10, 110, 49, 119));
  EXPECT_DOUBLE_EQ(high.Position, 20);
  EXPECT_EQ(high.Rect, MRectT<int>(10, 20, 49, 29));
}

TEST_F(AxisProcessTest, EmptyListsAndClearing) {
  renderer.Clear();  // nothing to free
  Run({0, 0, 99, 9});
  EXPECT_EQ(result.Items.GetCount(), 0);
  Fill({0.5});
  Run({0, 0, 99, 9});
  ASSERT_EQ(result.Items.GetCount(), 1);  // a lone label is centred
  // 20 pixels around 49.5 start at 39.5, cut to 39; being both first and last, the label is pinned
  // to neither end.
  EXPECT_EQ(result.Items[0]->Rect.left, 39);
  renderer.Clear();
  Run({0, 0, 99, 9});
  EXPECT_EQ(result.Items.GetCount(), 0);
}

}  // namespace
