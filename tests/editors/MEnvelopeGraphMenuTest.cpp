/*
 * Tests the context menu of the envelope graph: which title and controls it builds for a list of
 * points, and what its handlers do to those points. The list holds pointers into the envelope, so
 * each test creates the points first, lists some of them and then builds the menu from both.
 * Handlers are either called directly or reached through a modal run, whose actions are scripted
 * beforehand and consumed in order, including those for windows nested inside the menu. Many
 * checks also cover unlisted, fixed or locked points, to show where an action stops.
 */
#include "editors/MEnvelopeGraphMenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/MRand.h"
#include "draw/MAlphaMask.h"
#include "editors/MGraphEditor.h"
#include "editors/MStepSequencerEditor.h"
#include "gui/headless/MWindowSystemHeadless.h"
#include "lists/MMenu.h"
#include "richtext/MContent.h"
#include "tests/editors/EnvelopeGraphTestSupport.h"
#include "tests/support/MTestText.h"
#include "widgets/MButton.h"
#include "widgets/MCheckBox.h"
#include "widgets/MSelector.h"

namespace {

using MenuItem = MEnvelopeItem;

class EnvelopeGraphMenuTest : public envgraphtest::EnvelopeGraphTest {
protected:
  // Points at x = 0, 1/(n-1), ... 1 with y = 0.5; the listed ones by index.
  void Points(int n, std::vector<int> const& listed) {
    // A single point is placed at 0.5, which avoids dividing by n - 1 = 0. The indexes in listed
    // count from the start of the envelope, so it must be empty beforehand. With n = 5 the points
    // lie at 0, 0.25, 0.5, 0.75 and 1.
    for (int i = 0; i < n; ++i) Add(n > 1 ? double(i) / (n - 1) : 0.5, 0.5);
    list.Clear();
    for (int i : listed) list.Add(env().points[i]);
  }
  MPointerList<MEnvelopeItem> list;
};

TEST_F(EnvelopeGraphMenuTest, TheTitleNamesThePoints) {
  // Listing the whole envelope wins over the singular title, even when it has just one point. The
  // number appears only for a part of the points larger than one.
  struct Case {
    int points;
    std::vector<int> listed;
    char const* title;
  } const cases[] = {
      {1, {0}, "Properties of all points"},
      {3, {0, 1, 2}, "Properties of all points"},
      {3, {1}, "Point properties"},
      {4, {0, 2}, "Properties of 2 points"},
  };
  for (Case const& c : cases) {
    env().points.Clear();
    Points(c.points, c.listed);
    MEnvelopeGraphMenu menu(*editor, graph, MVector2DT<int>(0, 0), list, 0);
    EXPECT_EQ(Text(menu.Caption), c.title);
  }
}

TEST_F(EnvelopeGraphMenuTest, ControlsFollowTheListedPoints) {
  struct Case {
    // Distribute needs three listed points, two ends and something between them to move. The other
    // list controls need one, and the last group is present even for an empty list.
    int listed;
    bool distribute, listControls;
  } const cases[] = {{0, false, false}, {1, false, true}, {2, false, true}, {3, true, true}, {5, true, true}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.listed);
    env().points.Clear();
    std::vector<int> listed;
    for (int i = 0; i < c.listed; ++i) listed.push_back(i);
    Points(5, listed);
    MEnvelopeGraphMenu menu(*editor, graph, MVector2DT<int>(0, 0), list, 1);
    EXPECT_EQ(graphtest::FindControl(menu, "Distribute") != nullptr, c.distribute);
    for (char const* id : {"Randomize", "Clear", "Curvature", "Smoothing"})
      EXPECT_EQ(graphtest::FindControl(menu, id) != nullptr, c.listControls) << id;
    for (char const* id : {"DrawingMode", "Locked", "Insert", "StepSequencer"})
      EXPECT_NE(graphtest::FindControl(menu, id), nullptr) << id;
    EXPECT_EQ(graphtest::FindControl(menu, "SnaptogridX"), nullptr) << "no grid was drawn";
  }
}

TEST_F(EnvelopeGraphMenuTest, ClearPointsSparesFixedPointsAndKeepsTheMinimum) {
  struct Case {
    int minPoints;
    bool enabled;
    int left;
  } const cases[] = {{0, true, 3}, {3, true, 3}, {4, true, 5}, {5, false, 5}};
  // Points 0 to 3 are listed. Of these 0 and 3 are fixed on one axis and stay, while the locked
  // point 1 and the free point 2 may go, which leaves 5 - 2 = 3. With a minimum of 4 the button is
  // enabled, as there are 5 points, but the deletion is refused as a whole. With a minimum of 5
  // the button is disabled too.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.minPoints);
    env().points.Clear();
    Points(5, {0, 1, 2, 3});
    env().points[0]->flags |= MenuItem::FixedX;
    env().points[1]->flags |= MenuItem::Locked;
    env().points[3]->flags |= MenuItem::FixedY;
    // Remembers the fixed points by address, so that the check shows the same objects surviving
    // and not merely the right number.
    MEnvelopeItem* kept[] = {env().points[0], env().points[3]};
    graph.MinPoints = c.minPoints;
    MEnvelopeGraphMenu menu(*editor, graph, MVector2DT<int>(0, 0), list, 0);
    auto* clear = graphtest::FindControl(menu, "Clear");
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->Flags.Enabled, c.enabled);
    // Ends the menu with the result of its Clear command without using the button, so the last
    // case also proves that the command itself respects the minimum.
    system.ScriptEndModal(static_cast<MModalValue::Enum>(MEnvelopeGraphMenu::ClearResult), MString("EnvelopeMenu"));
    menu.ExecuteMenu();
    // Deleting the two free listed points leaves 3: below a minimum of 4 nothing goes.
    ASSERT_EQ(env().points.GetCount(), c.left);
    // Index 1 holds the former point 3 only after a deletion; otherwise the locked point is still
    // there.
    if (c.left == 3) {
      EXPECT_EQ(env().points[0], kept[0]);
      EXPECT_EQ(env().points[1], kept[1]);
    }
  }
}

TEST_F(EnvelopeGraphMenuTest, TheUnitsPopUpOffersThreeToSixteenAndDisable) {
  Points(3, {1});
  // A snap position on the X axis is what brings up the SnapX control. SnapY has none, so its
  // control must be missing.
  editor->SnapX.Add(0.5);
  env().OverrideUnitsX = 5;
  graph.UpdateUnits(*editor);
  ASSERT_NE(editor->AxisXOverride, nullptr);
  MEnvelopeGraphMenu menu(*editor, graph, MVector2DT<int>(0, 0), list, 0);
  auto* units = graphtest::FindControl(menu, "SnapX");
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(graphtest::FindControl(menu, "SnapY"), nullptr);
  std::vector<int> ids;
  // Scripted first because the popup runs modally inside OnUnitsOverride. A failing ASSERT in here
  // leaves only the lambda, and the test then goes on to compare the ids.
  system.ScriptCall([&] {
    auto* popup = dynamic_cast<MMenu*>(system.GetInnermostModalWindow());
    ASSERT_NE(popup, nullptr);
    for (int i = 0; i < popup->GetCount(); ++i) {
      ids.push_back(popup->GetItem(i)->ID);
    }
    // Item 0 carries the ID 0, so choosing it takes the override of 5 away again.
    popup->SetSelected(0, 0);
    popup->ExecuteSelected();
  });
  MOnNotifyParams click(units);
  menu.OnUnitsOverride(click);
  std::vector<int> expected{0};
  for (int k = 3; k <= 16; ++k) expected.push_back(k);
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(env().OverrideUnitsX, 0);
  EXPECT_EQ(editor->AxisXOverride, nullptr);
}

TEST_F(EnvelopeGraphMenuTest, OneRandomizeMovesEachPointByAtMostATenth) {
  Points(5, {1, 2, 3});
  unsigned int state = 777;
  // The generator and the local state start from the same seed, so the loop below can repeat the
  // draws the handler makes, one for each listed point in list order.
  MRand::Global = state;
  MEnvelopeGraphMenu menu(*editor, graph, MVector2DT<int>(0, 0), list, 0);
  MOnNotifyParams click;
  menu.OnRandomize(click);
  for (int i = 1; i <= 3; ++i) {
    // The mask leaves 0 to 32767, so r runs from -16383 to 16384. A draw of 16383 leaves the point
    // at 0.5, and the largest draw moves it by the full 0.1 to 0.6.
    int const r = static_cast<int>((MRand::Step(state) >> 16) & 0x7fff) - 16383;
    EXPECT_DOUBLE_EQ(env().points[i]->y, 0.5 + r / 16384.0 * 0.1) << i;
    EXPECT_LE(std::fabs(env().points[i]->y - 0.5), 0.1);
  }
  EXPECT_EQ(env().points[0]->y, 0.5);
}

// Distributing a selection with a gap may carry a point past an unlisted one; the envelope is
// repaired afterwards, so the order holds.
TEST_F(EnvelopeGraphMenuTest, DistributingKeepsThePointsInOrder) {
  // Even spacing of the listed points 0, 0.1 and 1 would put the middle one at 0.5, beyond the
  // unlisted point at 0.3.
  Add(0.0, 0.1);
  Add(0.1, 0.2);
  Add(0.3, 0.3);  // not listed
  Add(1.0, 0.4);
  list.Add(env().points[0]);
  list.Add(env().points[1]);
  list.Add(env().points[3]);
  // Kept by address, since the indexes alone would not show whether the two points had changed
  // places.
  MEnvelopeItem* moved = env().points[1];
  MEnvelopeItem* unlisted = env().points[2];
  MEnvelopeGraphMenu menu(*editor, graph, MVector2DT<int>(0, 0), list, 0);
  MOnNotifyParams click;
  menu.OnDistribute(click);
  ASSERT_EQ(env().points.GetCount(), 4);
  // Strictly increasing here and within 1e-9 below: the moved point ends just short of its
  // neighbour, not on it.
  for (int i = 1; i < 4; ++i) EXPECT_LT(env().points[i - 1]->x, env().points[i]->x) << i;
  EXPECT_NEAR(moved->x, unlisted->x, 1e-9) << "the spacing step stops it at its neighbour";
  EXPECT_EQ(env().points[1], moved);
  EXPECT_EQ(env().points[2], unlisted);
}

TEST_F(EnvelopeGraphMenuTest, TheStepSequencerTurnsStepsIntoStairs) {
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    env().points.Clear();
    Points(3, {0, 1, 2});
    env().MinX = 0.2;
    env().MaxX = 1.0;
    // With -1 set here the sequencer is expected to open with 8 steps. Its 32 values all start at
    // BaseLevel, whatever the number of steps.
    graph.StepCount = -1;
    graph.BaseLevel = 0.25;
    MEnvelope const before = env();
    int steps = 0;
    std::vector<float> levels;
    MEnvelopeGraphMenu menu(*editor, graph, MVector2DT<int>(0, 0), list, 0);
    // The step sequencer runs nested in the menu's modal run.
    system.ScriptCall([&] {
      MOnNotifyParams click(graphtest::FindControl(menu, "StepSequencer"));
      menu.OnStepSequencer(click);
    });
    // Runs inside the sequencer, which the previous action opened. The values are copied out
    // before one is changed, so the check of the starting levels does not see the 0.75.
    system.ScriptCall([&] {
      auto* window = dynamic_cast<MStepSequencerEditor*>(system.GetInnermostModalWindow());
      ASSERT_NE(window, nullptr);
      steps = *window->Count;
      for (int i = 0; i < 32; ++i) levels.push_back(window->Values[i]);
      EXPECT_EQ(window->MinValue, 0.0);
      EXPECT_EQ(window->BaseValue, 0.25);
      window->Values[3] = 0.75f;
    });
    system.ScriptClick(MString("EnvelopeStepSequencerEditor"), MString(ok ? "okbutton" : "cancelbutton"));
    // Cancelling the sequencer leaves the menu open, so the menu needs an end of its own. After OK
    // nothing more is scripted, as the menu closes by itself.
    if (!ok) system.ScriptEndModal(MModalValue::Cancel, MString("EnvelopeMenu"));
    menu.ExecuteMenu();
    // An action left over would mean that one of the windows never ran or closed too early.
    EXPECT_EQ(system.GetPendingActionCount(), 0);
    guitest::PumpEvents();
    EXPECT_EQ(steps, 8);
    EXPECT_EQ(levels, std::vector<float>(32, 0.25f));
    if (!ok) {
      envgraphtest::ExpectSameEnvelope(env(), before);
      continue;
    }
    ASSERT_EQ(env().points.GetCount(), graph.StepCount);
    for (int g = 0; g < graph.StepCount; ++g) {
      MEnvelopeItem const& p = *env().points[g];
      // The steps divide the range of the envelope and not 0 to 1. With 8 steps, step 3 starts at
      // 0.2 + 0.8 * 3 / 8 = 0.5.
      EXPECT_DOUBLE_EQ(p.x, 0.2 + 0.8 * g / graph.StepCount) << g;
      EXPECT_EQ(p.y, g == 3 ? 0.75 : 0.25) << g;
      EXPECT_EQ(p.Type, MEnvelopeItemType::Stairs);
      EXPECT_EQ(p.flags, 0x0C);
    }
  }
}

TEST_F(EnvelopeGraphMenuTest, PointSettingsReachEveryListedPoint) {
  Points(4, {1, 2});
  // The listed points start out different, so a handler that reached only the first of them would
  // be noticed. The selector shows the type of that first one.
  env().points[1]->Type = MEnvelopeItemType::Saw;
  env().points[1]->c = 0.5;
  env().points[2]->SmoothX1 = 0.3;
  MEnvelopeGraphMenu menu(*editor, graph, MVector2DT<int>(0, 0), list, 0);
  EXPECT_EQ(menu.TypeSelector->GetSelected(), int(MEnvelopeItemType::Saw));
  MOnNotifyParams note;
  // The handlers take the new value from the widget, so each widget is set before its handler is
  // called; the notification itself carries nothing.
  menu.TypeSelector->SetSelected(MTypeStorage<int, int>(int(MEnvelopeItemType::Sines)), 0);
  menu.OnCurvatureChange(note);
  menu.OnClearCurvature(note);
  menu.Locked->SetCheck(MTypeStorage<char, char>(char(1)));
  menu.OnLockChange(note);
  menu.FasterSmoothness->SetCheck(MTypeStorage<char, char>(char(1)));
  menu.OnSmoothnessCheckChange(note);
  menu.OnClearSmoothing(note);
  for (int i : {1, 2}) {
    MEnvelopeItem const& p = *env().points[i];
    EXPECT_EQ(p.Type, MEnvelopeItemType::Sines) << i;
    EXPECT_EQ(p.c, 0.0) << i;
    EXPECT_TRUE(p.flags & MenuItem::Locked) << i;
    EXPECT_EQ(p.SmoothingType, MEnvelopeSmoothingType::Mode2) << i;
    EXPECT_EQ(p.SmoothX1, 0.0) << i;
  }
  EXPECT_EQ(env().points[0]->Type, MEnvelopeItemType::Mode2) << "unlisted points stay";
  EXPECT_FALSE(env().points[3]->flags & MenuItem::Locked);
}

TEST_F(EnvelopeGraphMenuTest, TypeIconsCarryTheirStrokesAndDots) {
  struct Case {
    int type;
    int x, y;  // a pixel that must be covered
  } const cases[] = {{MEnvelopeItemType::Mode1, 24, int(45 - 42 * (21.0 / 42) * (21.0 / 42))},
                     {MEnvelopeItemType::Free1, 45, 37},
                     {MEnvelopeItemType::Stairs, 24, 24},
                     {MEnvelopeItemType::Pulses, 13, 30}};
  // The first probe lies on a parabola: at x = 24, halfway through the 42 columns, 45 - 42 * 0.25
  // = 34.5, cut to 34. The pixel (8, 20) must stay empty for each type listed, which rules out an
  // icon that is simply filled.
  for (Case const& c : cases) {
    MAlphaMask mask;
    MEnvelopeGraphMenu::DrawTypeIcon(mask, c.type);
    ASSERT_EQ(mask.GetWidth(), 48);
    EXPECT_GT(mask.GetItem(c.x, c.y), 0) << c.type;
    EXPECT_EQ(mask.GetItem(8, 20), 0) << c.type;
  }
}

TEST_F(EnvelopeGraphMenuTest, TheRightReleaseRunsTheMenuForThePointUnderTheMouse) {
  // Connects the menu to the graph, which otherwise has nothing to run on a right release.
  MEnvelopeGraphMenu::Install();
  Points(3, {});
  std::string caption;
  system.ScriptCall([&] {
    auto* menu = dynamic_cast<MEnvelopeGraphMenu*>(system.GetInnermostModalWindow());
    ASSERT_NE(menu, nullptr);
    // Copied because the menu no longer exists when the release has been handled.
    caption = Text(menu->Caption);
    EXPECT_EQ(menu->List.GetCount(), 1);
    EXPECT_EQ(menu->List[0], env().points[1]);
  });
  system.ScriptEndModal(static_cast<MModalValue::Enum>(MEnvelopeGraphMenu::ClearResult), MString("EnvelopeMenu"));
  // The middle point sits at (110, 70).
  EXPECT_EQ(Send(MSystemEventParams::RightUp, 110, 70), 1);
  EXPECT_EQ(caption, "Point properties");
  // The scripted Clear result deleted the one listed point of three.
  EXPECT_EQ(env().points.GetCount(), 2);
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

}  // namespace
