// The control core's builders: the ok/cancel row, labelled editors and the gradient caption.
#include <gtest/gtest.h>

#include <vector>

#include "gui/MDocumentationContext.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MTestText.h"
#include "tests/widgets/ValueTestSupport.h"
#include "tests/widgets/WidgetWindowTest.h"
#include "widgets/MButton.h"
#include "widgets/MControlBuilders.h"
#include "widgets/MControlWithForwardGenerateDocCallback.h"
#include "widgets/MKnob.h"
#include "widgets/MPanel.h"
#include "widgets/MTracker.h"
#include "widgets/MValueButton.h"

namespace {

using valuetest::ContentText;

// Builds controls through the helpers of a parent control and checks the child controls, layouts
// and links they leave behind. The shared check below covers what the labelled editors have in
// common.
class ControlBuildersTest : public widgettest::WindowTest<rttest::FontStyle> {
protected:
  // The label made for `control`: the grid cell before it, linked to it.
  static void ExpectLabelled(MControl& owner, MControl& control, char const* labelText) {
    // The link from control to label is the starting point; a control that shows its label itself
    // has none and would fail here.
    auto* label = dynamic_cast<MLabel*>(control.LinkedLabel);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(Text(label->ID), Text(control.ID) + "Label");
    EXPECT_EQ(ContentText(label->GetContent()), labelText);
    EXPECT_EQ(label->LayoutPlacement, MAlignment::Left);
    EXPECT_EQ(label->LayoutRatio, MVector2DT<int>(0, 0));
    EXPECT_EQ(control.LayoutRatio.x, 100);
    // The grid is looked up as the owner's last layout, so this check fits only while no other
    // layout has been added after it.
    auto* grid = dynamic_cast<MLayoutGrid*>(owner.Layouts[owner.Layouts.GetCount() - 1]);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Columns, 2);
    EXPECT_EQ(label->OwnerLayout, grid);
    EXPECT_EQ(control.OwnerLayout, grid);
    // Starting at -1 keeps missing cells from passing. If neither control is found, the column
    // check compares 0 with -1; if only the label is missing, the row check fails.
    int labelRow = -1, controlRow = -1, labelColumn = -1, controlColumn = -1;
    for (int r = 0; r < grid->Rows.GetCount(); ++r) {
      for (int c = 0; c < grid->Columns; ++c) {
        if (grid->Rows[r].Cells[c] == label) labelRow = r, labelColumn = c;
        if (grid->Rows[r].Cells[c] == &control) controlRow = r, controlColumn = c;
      }
    }
    EXPECT_EQ(labelRow, controlRow);
    EXPECT_EQ(labelColumn + 1, controlColumn) << "the label stands before its control";
  }
};

TEST_F(ControlBuildersTest, BottomOkCancelRowComesFirstWithDefaultButtonsByFlag) {
  // The flag works in reverse: 0 makes both buttons default buttons, 1 makes neither.
  for (int flag : {0, 1}) {
    SCOPED_TRACE(flag);
    MControl dialog(&window, MString("dialog"));
    // This layout exists before the row is built, so finding the row at index 0 proves that it was
    // put in front and not appended.
    new MLayoutVertical(&dialog);
    dialog.CreateBottomOkCancelButtons(flag);
    ASSERT_EQ(dialog.Layouts.GetCount(), 2);
    auto* row = dynamic_cast<MLayoutSide*>(dialog.Layouts[0]);
    ASSERT_NE(row, nullptr) << "the row takes its strip before the other layouts";
    EXPECT_EQ(row->Side, MSide::Bottom);
    ASSERT_EQ(row->Controls.GetCount(), 2);
    struct Expected {
      char const* id;
      int icon;
      MModalValue::Enum modal;
    } const expected[] = {{"buttonok", 49, MModalValue::Ok}, {"buttoncancel", 50, MModalValue::Cancel}};
    for (int i = 0; i < 2; ++i) {
      auto* button = dynamic_cast<MButton*>(row->Controls[i]);
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(Text(button->ID), expected[i].id);
      EXPECT_EQ(button->GetContent().Data().pictureIndex, expected[i].icon);
      // The buttons carry a picture and no text, so the icon index is what tells them apart for
      // the user.
      EXPECT_EQ(button->GetContent().GetText().GetLength(), 0);
      EXPECT_EQ(button->ModalValue, expected[i].modal);
      EXPECT_EQ(button->MinimalClientSize.y, 24);
      EXPECT_EQ(button->Default, flag == 0);
    }
    // The list belongs to the window and only borrows the buttons. The dialog of the first round
    // is destroyed before the second, so the count of 0 there also shows that its two buttons were
    // taken out again.
    MList<MControl, MItemType::BorrowedPointer>& post = window.PostEventControls;
    if (flag == 0) {
      ASSERT_EQ(post.GetCount(), 2);
      EXPECT_EQ(Text(post[0]->ID), "buttonok") << "ok sees the window's events first";
      EXPECT_EQ(Text(post[1]->ID), "buttoncancel");
    } else {
      EXPECT_EQ(post.GetCount(), 0);
    }
  }
}

TEST_F(ControlBuildersTest, EditorsByModeAreLabelledOrShowTheirLabelThemselves) {
  MControl page(&window, MString("page"));
  // The last argument hands the value over to the editor, which the ownership check below
  // confirms. The button further down gets no value and passes 0.
  auto* tracker = dynamic_cast<MTracker*>(page.CreateLabelByMode(MEditorMode::Sliders, MContent("Gain", MContent::SingleLine),
                                                                 MString("gain"), new valuetest::RatioValue(0, 0.2), 1));
  ASSERT_NE(tracker, nullptr);
  EXPECT_TRUE(tracker->ValueOwned);
  ExpectLabelled(page, *tracker, "Gain");
  auto* button = dynamic_cast<MValueButton*>(
      page.CreateLabelByMode(MEditorMode::Buttons, MContent("Mode", MContent::SingleLine), MString("mode"), nullptr, 0));
  ASSERT_NE(button, nullptr);
  ExpectLabelled(page, *button, "Mode");
  // The second editor reuses the grid made for the first and only adds a row, which keeps all
  // labels in one column.
  EXPECT_EQ(page.Layouts.GetCount(), 1) << "one grid for every labelled editor";

  // Knobs show their labels themselves: each takes a whole row of the grid.
  MControl knobs(&window, MString("knobs"));
  MKnob* made[2] = {};
  for (int i = 0; i < 2; ++i) {
    made[i] = dynamic_cast<MKnob*>(knobs.CreateLabelByMode(MEditorMode::Knobs, MContent(i ? "Pan" : "Cut", MContent::SingleLine),
                                                           MString(i ? "pan" : "cut"), nullptr, 0));
    ASSERT_NE(made[i], nullptr);
    EXPECT_EQ(made[i]->LinkedLabel, nullptr);
    EXPECT_EQ(ContentText(made[i]->GetLabelContent()), i ? "Pan" : "Cut");
    // A span of 2 equals the number of columns, so the second knob cannot stand beside the first
    // and starts at row 1.
    EXPECT_EQ(MLayoutGrid::GetHSpan(*made[i]), 2);
  }
  ASSERT_EQ(knobs.Layouts.GetCount(), 1);
  auto* grid = dynamic_cast<MLayoutGrid*>(knobs.Layouts[0]);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->Columns, 2);
  ASSERT_EQ(grid->Rows.GetCount(), 2);
  EXPECT_EQ(grid->Rows[0].Cells[0], made[0]);
  EXPECT_EQ(grid->Rows[1].Cells[0], made[1]);
  EXPECT_EQ(knobs.Children.GetCount(), 2) << "no label controls";

  // Another mode builds nothing; an owned value is not lost.
  EXPECT_EQ(knobs.CreateLabelByMode(static_cast<MEditorMode::Enum>(3), MContent("x", MContent::SingleLine), MString("x"),
                                    new valuetest::RatioValue(2, 0), 1),
            nullptr);
  EXPECT_EQ(knobs.Children.GetCount(), 2);
}

TEST_F(ControlBuildersTest, TrackerOrButtonByMode) {
  MControl page(&window, MString("page"));
  struct Case {
    int mode;
    // Mode 0 gives a tracker, and both 1 and 2 give a button. The values 3 and -1 lie just outside
    // the range and must give nothing.
    bool tracker, button;
  } const cases[] = {{0, true, false}, {1, false, true}, {2, false, true}, {3, false, false}, {-1, false, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mode);
    // Adding 1 to the mode keeps the minus sign out of the ids: -1 becomes "e0" and 3 becomes
    // "e4".
    MControl* editor = page.CreateLabelForTrackerOrButton(static_cast<MEditorMode::Enum>(c.mode), MContent("L", MContent::SingleLine),
                                                          MString::Printf("e%d", c.mode + 1), nullptr, 0);
    EXPECT_EQ(dynamic_cast<MTracker*>(editor) != nullptr, c.tracker);
    EXPECT_EQ(dynamic_cast<MValueButton*>(editor) != nullptr, c.button);
    // Modes that build nothing return null, and there is no label to check for them.
    if (editor) ExpectLabelled(page, *editor, "L");
  }
}

TEST_F(ControlBuildersTest, LabelledStaticsAndEditAndTheLabelFollowsItsControl) {
  MControl page(&window, MString("page"));
  // The first template argument is the control's class, the second the type of the extra value
  // passed on to it. Both a string object and a plain character pointer are tried, as each is a
  // separate instantiation.
  MStatic* size = page.CreateLabel<MStatic, MString>(MContent("Size", MContent::SingleLine), MString("size"), MString("12 MB"));
  MStatic* path = page.CreateLabel<MStatic, char const*>(MContent("Path", MContent::SingleLine), MString("path"), "/opt");
  MEdit* name = page.CreateLabel<MEdit>(MContent("Name", MContent::SingleLine), MString("name"));
  ExpectLabelled(page, *size, "Size");
  ExpectLabelled(page, *path, "Path");
  ExpectLabelled(page, *name, "Name");
  EXPECT_EQ(ContentText(size->GetContent()), "12 MB");
  EXPECT_EQ(size->GetContent().Data().textAlignment.GetValue(), 0x18);
  EXPECT_EQ(ContentText(path->GetContent()), "/opt");
  EXPECT_EQ(name->GetText().GetLength(), 0);
  EXPECT_NE(name->KeyboardButton, nullptr) << "the labelled edit has its keyboard button";
  ASSERT_EQ(page.Layouts.GetCount(), 1);
  // One row for each of the three controls, all in the one grid.
  EXPECT_EQ(dynamic_cast<MLayoutGrid*>(page.Layouts[0])->Rows.GetCount(), 3);

  // Only the control is changed here; the label is reached through the link and has to follow, or
  // it would stay active or visible beside an edit that is not.
  name->SetEnabled(0);
  EXPECT_FALSE(name->LinkedLabel->IsEnabled());
  name->SetVisible(0);
  EXPECT_FALSE(name->LinkedLabel->Flags.Visible);
}

TEST_F(ControlBuildersTest, GradientCaptionReplacesTheSystemCaption) {
  MWindow dialog(nullptr, MString("about"), MString("About"), 0);
  dialog.CreateGradientCaption(MContent("Setup", MContent::SingleLine));
  // The count is checked first, so a window without children gives a null panel and a clean
  // failure at the assertion instead of an access past the list's end.
  auto* panel = dynamic_cast<MPanelGradientBlack*>(dialog.Children.GetCount() ? dialog.Children[0] : nullptr);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(Text(panel->ID), "gradient");
  EXPECT_EQ(ContentText(panel->GetContent()), "Setup");
  EXPECT_EQ(panel->Font, MStdFont::Large3);
  // The window's own caption is switched off when the panel takes its place, otherwise two
  // captions would be shown.
  EXPECT_EQ(dialog.CaptionType, MCaptionType::None);
  EXPECT_TRUE(dialog.Flags.GradientCaption);
  // Order matters: the panel's layout takes its strip along the top edge first, and the border
  // then applies to the area that is left.
  ASSERT_EQ(dialog.Layouts.GetCount(), 2);
  auto* top = dynamic_cast<MLayoutSide*>(dialog.Layouts[0]);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->Side, MSide::Top);
  EXPECT_EQ(panel->OwnerLayout, top);
  EXPECT_EQ(panel->LayoutParameter, 0);
  auto* border = dynamic_cast<MLayoutOccupyBorder*>(dialog.Layouts[1]);
  ASSERT_NE(border, nullptr);
  EXPECT_EQ(MRectT<int>(border->X1, border->Y1, border->X2, border->Y2), MRectT<int>(10, 10, 10, 10));
}

// Records what the documentation events of a control carried.
class DocListener : public MEventTarget {
public:
  // Stores the sender, so a test can check both how often the event came and which object raised
  // it.
  void OnPrepare(MOnNotifyParams& params) { prepared.push_back(params.sender); }
  void OnForward(MOnItemParams<MDocumentationContext*>& params) {
    forwarded.push_back(params.sender);
    contexts.push_back(params.item);
  }
  std::vector<MObject*> prepared, forwarded;
  std::vector<MDocumentationContext*> contexts;
};

TEST_F(ControlBuildersTest, DocumentationEventsRunAtOnceWithTheControlAndContext) {
  // The template adds the documentation events to the control class it is given, here one with
  // content that starts empty.
  MControlWithForwardGenerateDocCallback<MControlContent> control(&window, MString("doc"));
  EXPECT_EQ(control.GetContent().GetText().GetLength(), 0);
  DocListener listener;
  control.OnPrepareGenerateDoc.Add(&listener, &DocListener::OnPrepare);
  control.OnForwardGenerateDoc.Add(&listener, &DocListener::OnForward);
  MDocumentationContext context;
  // Calling through the base class shows that the events are raised by overridden virtual methods,
  // which is how code that knows only MControl reaches them.
  MControl& base = control;
  base.PrepareGenerateDoc();
  base.ForwardGenerateDoc(context);
  // No event processor is run in between, so the entry must have been made during the call itself.
  // Comparing with a vector of one element also rules out a second notification.
  EXPECT_EQ(listener.prepared, std::vector<MObject*>{&control});
  EXPECT_EQ(listener.forwarded, std::vector<MObject*>{&control});
  // The address is compared, so listeners receive the caller's own context and not a copy, and
  // what they write into it reaches the caller.
  EXPECT_EQ(listener.contexts, std::vector<MDocumentationContext*>{&context});
}

}  // namespace
