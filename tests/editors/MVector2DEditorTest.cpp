/*
 * Checks a control that edits a direction as a vector of length one, or zero when there is no
 * direction. The vector arrives by setter, definition, state or mouse click, and the tests read it
 * back after each route, along with the repaints and change notifications it caused. Clicks go
 * through the window in window pixels, while painting is recorded by a drawer in the control's own
 * pixels. The fixture hooks up the change counter once the editor is laid out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "editors/MVector2DEditor.h"
#include "io/MXmlItem.h"
#include "tests/editors/EditorControlTestSupport.h"
#include "tests/support/MTestText.h"

namespace {

using E = MSystemEventParams;

// A 101 x 101 editor at (10, 20) of the window: its centre pixel is (50, 50) in the control,
// (60, 70) in the window.
class VectorEditorTest : public edtest::ControlTest {
protected:
  void SetUp() override {
    ControlTest::SetUp();
    editor = new MVector2DEditor(&window, MString("vector"));
    Lay(*editor, MVector2DT<int>(101, 101), MVector2DT<int>(10, 20));
    editor->OnChange.Add(&changes, &edtest::ChangeCounter::OnNotify);
  }
  // Serves for definitions and states alike, since both are read from the attributes of one item.
  static void Fill(MXmlItem& item, std::initializer_list<std::pair<char const*, char const*>> attributes) {
    item.SetName(MString("vector2deditor"));
    for (auto const& [name, value] : attributes) item.SetAttribute(MString(name), MString(value));
  }

  MVector2DEditor* editor = nullptr;
  // Read it after pumping events, so that posted notifications have been counted.
  edtest::ChangeCounter changes;
};

TEST_F(VectorEditorTest, ValueIsReadWithEitherSeparatorAndSavedNormalised) {
  for (char const* text : {"3,4", "3;4"}) {
    // Reset in each round; otherwise the second separator could fail to parse and still pass on
    // the vector left by the first. The text 3,4 has length 5 and becomes (0.6, 0.8).
    editor->SetVector(MVector2DEditor::Storage(MVector2DT<double>(1, 0)));
    MXmlItem definition;
    Fill(definition, {{"value", text}});
    editor->LoadDefinition(definition);
    EXPECT_NEAR(editor->GetVector().x, 0.6, 1e-15) << text;
    EXPECT_NEAR(editor->GetVector().y, 0.8, 1e-15) << text;
    MXmlItem state;
    EXPECT_TRUE(editor->SaveState(state));
    EXPECT_EQ(Text(state.GetAttribute(MString("x"), MString())), "0.6");
    EXPECT_EQ(Text(state.GetAttribute(MString("y"), MString())), "0.8");
  }
  // Pumped before the count is read, so that a posted notification would show up here.
  guitest::PumpEvents();
  EXPECT_EQ(changes.count, 0) << "setters fire nothing";
}

TEST_F(VectorEditorTest, SettingTheSameVectorRepaintsNothing) {
  editor->SetVector(MVector2DEditor::Storage(MVector2DT<double>(0, 1)));
  // Drops the repaint caused by the first setter, which would hide the answer to the next check.
  ForgetRepaints();
  // A difference of 1e-21 counts as the same vector.
  editor->SetVector(MVector2DEditor::Storage(MVector2DT<double>(1e-21, 1)));
  EXPECT_FALSE(Repainted());
  editor->SetVector(MVector2DEditor::Storage(MVector2DT<double>(0, -1)));
  EXPECT_TRUE(Repainted());

  // A caller's variable binds; an empty holder returns to the own vector, which kept its value.
  MVector2DT<double> bound(0, 2);
  editor->SetVector(MVector2DEditor::Storage(&bound));
  EXPECT_EQ(bound, MVector2DT<double>(0, 1)) << "normalised in place";
  editor->SetVector(MVector2DEditor::Storage());
  EXPECT_EQ(editor->GetVector(), MVector2DT<double>(0, -1));
}

TEST_F(VectorEditorTest, ClicksPointFromTheCentre) {
  // The offset from the centre (60, 70) is divided by its length: (63, 74) is 3 right and 4 down,
  // length 5, giving (0.6, 0.8). How far out the click lies does not matter. The centre pixel has
  // no direction and gives zero instead of a division by zero.
  struct Case {
    int x, y;  // window pixels
    bool yUp;
    MVector2DT<double> vector;
  } const cases[] = {
      {60, 70, false, {0, 0}},  // the centre pixel
      {60, 90, false, {0, 1}},  // below the centre: positive y
      {60, 90, true, {0, -1}},  // y up
      {63, 74, false, {0.6, 0.8}}, {30, 70, false, {-1, 0}},
  };
  int expected = 0;
  for (Case const& c : cases) {
    editor->SetYUp(c.yUp);
    system.SendInput(window, Input(E::LeftDown, c.x, c.y, E::LeftButton));
    system.SendInput(window, Input(E::LeftUp, c.x, c.y));
    // A press and its release together make one change, and the click on the centre counts too.
    ++expected;
    EXPECT_NEAR(editor->GetVector().x, c.vector.x, 1e-12) << c.x << "," << c.y;
    EXPECT_NEAR(editor->GetVector().y, c.vector.y, 1e-12) << c.x << "," << c.y;
  }
  guitest::PumpEvents();
  EXPECT_EQ(changes.count, expected);

  // A move with the button up only repaints.
  editor->SetYUp(false);
  system.SendInput(window, Input(E::MouseMove, 60, 90));
  guitest::PumpEvents();
  EXPECT_EQ(changes.count, expected);
  // Still the (-1, 0) of the last click; with the button down, the point (60, 90) would have given
  // (0, 1).
  EXPECT_NEAR(editor->GetVector().x, -1, 1e-12);
}

TEST_F(VectorEditorTest, AStateWithOneCoordinateKeepsTheOtherAndNormalises) {
  editor->SetVector(MVector2DEditor::Storage(MVector2DT<double>(0.6, 0.8)));
  MXmlItem state;
  Fill(state, {{"x", "0.8"}});
  // The stored y of 0.8 is joined with the new x first and the pair normalised afterwards: (0.8,
  // 0.8) has length 1.131 and becomes about (0.707, 0.707).
  editor->LoadState(state);
  double const l = std::hypot(0.8, 0.8);
  EXPECT_NEAR(editor->GetVector().x, 0.8 / l, 1e-12);
  EXPECT_NEAR(editor->GetVector().y, 0.8 / l, 1e-12);
}

// Coordinates that are no finite number are ignored; a huge pair still normalises. Each case is
// painted as well (under UBSan a non-finite end point would be caught converting to int).
TEST_F(VectorEditorTest, NonFiniteCoordinatesAreIgnored) {
  // In the first three rows the finite coordinate equals the stored one, so ignoring the other
  // leaves (0.6, 0.8). 1e400 is beyond the range of a double. 1e200 fits, but its square does not,
  // so the length cannot be taken by plainly summing squares. The id in the last two rows only
  // fills the second attribute.
  struct Case {
    bool state;
    std::pair<char const*, char const*> first, second;
    MVector2DT<double> vector;
  } const cases[] = {
      {true, {"x", "nan"}, {"y", "0.8"}, {0.6, 0.8}},
      {true, {"x", "0.6"}, {"y", "inf"}, {0.6, 0.8}},
      {true, {"x", "1e400"}, {"y", "-inf"}, {0.6, 0.8}},
      {false, {"value", "1e200,1e200"}, {"id", "vector"}, {std::sqrt(0.5), std::sqrt(0.5)}},
      {false, {"value", "nan;inf"}, {"id", "vector"}, {0.6, 0.8}},
  };
  for (Case const& c : cases) {
    editor->SetVector(MVector2DEditor::Storage(MVector2DT<double>(0.6, 0.8)));
    MXmlItem item;
    Fill(item, {c.first, c.second});
    if (c.state)
      editor->LoadState(item);
    else
      editor->LoadDefinition(item);
    EXPECT_NEAR(editor->GetVector().x, c.vector.x, 1e-12) << c.first.second << " " << c.second.second;
    EXPECT_NEAR(editor->GetVector().y, c.vector.y, 1e-12) << c.first.second << " " << c.second.second;
    // A new drawer for each case, so the count of one line covers this painting alone.
    graphtest::GraphDrawer d;
    editor->Paint(d);
    ASSERT_EQ(d.Named("Line").size(), 1u);
  }
  // A caller's variable may hold anything: the line is left out.
  MVector2DT<double> wild(std::nan(""), 1);
  editor->SetVector(MVector2DEditor::Storage(&wild));
  graphtest::GraphDrawer d;
  editor->Paint(d);
  EXPECT_TRUE(d.Named("Line").empty());
}

TEST_F(VectorEditorTest, PaintingDrawsCentreCircleAndLine) {
  editor->SetVector(MVector2DEditor::Storage(MVector2DT<double>(0.6, 0.8)));
  graphtest::GraphDrawer d;
  editor->Paint(d);
  // The circle and the centre dot share the shape colour at reduced alpha; the line below has it
  // in full.
  MColor faint = graphtest::ShapeColor;
  faint.alpha = 120;
  ASSERT_EQ(d.Named("FillCircle").size(), 1u);
  ASSERT_EQ(d.Named("Circle").size(), 1u);
  EXPECT_EQ(d.Named("FillCircle")[0].color, faint);
  EXPECT_EQ(d.Named("Circle")[0].color, faint);
  // For a circle, the drawer's record keeps the radius in source.left.
  EXPECT_EQ(d.Named("Circle")[0].source.left, 50) << "radius";
  auto const line = d.Named("Line");
  ASSERT_EQ(line.size(), 1u);
  // From the centre (50, 50) to the circle along the vector: 50 + 50 * 0.6 = 80 and 50 + 50 * 0.8
  // = 90.
  EXPECT_EQ(line[0].rect, MRectT<int>(50, 50, 80, 90));
  EXPECT_EQ(line[0].color, graphtest::ShapeColor);

  MXmlItem help;
  editor->GetHelpInfo(help);
  EXPECT_EQ(Text(help.GetExistingAttribute(MString("controlname"))), "Vector editor");
  EXPECT_TRUE(editor->HasHelpInfo());
}

}  // namespace
