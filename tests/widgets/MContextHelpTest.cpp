/*
 * Builds help pages for small control trees and compares their markup exactly, then opens the
 * modal help window through keys and direct calls. A page starts with the tag sets, followed by
 * the meaning and usage of the control or the help of its shown sub-controls. Modal windows are
 * inspected by queueing scripted actions before the call that opens them; the window's loop then
 * uses them up. The number of actions left over tells whether a window was opened at all, so each
 * test must account for those it queued.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gui/MCaptionButton.h"
#include "gui/MLayout.h"
#include "gui/MSystemEventParams.h"
#include "gui/MWindows.h"
#include "io/MXmlItem.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/widgets/WidgetWindowTest.h"
#include "tests/support/MTestText.h"
#include "widgets/MButton.h"
#include "widgets/MContextHelp.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MPanel.h"
#include "widgets/MScroller.h"
#include "widgets/MStatic.h"
#include "widgets/RegisterWidgets.h"

namespace {

using E = MSystemEventParams;

// Every page begins with these definitions, even one without any help. The comparisons are exact,
// so a change to the markup must be repeated in these constants.
std::string const TagSets =
    "<tagset name=\"name\"><b><cred></tagset><tagset name=\"shortcut\"><p><cgreen></tagset>"
    "<tagset name=\"shortcutnop\"><cgreen></tagset><tagset name=\"control\"><cgreen></tagset>"
    "<tagset name=\"value\"><cgreen></tagset><tagset name=\"reference\"><cred><i></tagset>"
    "<tagset name=\"symbol\"><cgreen></tagset><tagset name=\"example\"><i></tagset>"
    "<tagset name=\"range\"><cgreen></tagset>";
std::string const Sep = "<justify><s/></justify>";
// Expected at the end of pages that list sub-controls; a page about a single control does not have
// it.
std::string const Hint =
    "<p/><p><i><cgreen>Move mouse cursor on a control and press F1 to get detailed info about it. If the F1 key is "
    "captured by another application, try using Ctrl+F1 or Ctrl+H.</cgreen></i></p>";
// Leaves a table row and cell open, which is why the expected pages close them after the usage
// text.
std::string const Usage =
    "<center invert=1 singleline=1><l2>General control usage</l2></center><tr><td><justify></justify>";
std::string const Meaning = "<center invert=1 singleline=1><l2>Control meaning</l2></center>";

// A kind of control with usage help of its own.
class UsageControl : public MControl {
public:
  UsageControl(MControl* parent, MString const& id) : MControl(parent, id) {}
  // The base class runs first so that the help message set on the control is kept next to the
  // usage added here.
  void GetHelpInfo(MXmlItem& item) override {
    MControl::GetHelpInfo(item);
    item.SetAttribute(HelpInfoControlName, MString("Gadget"));
    item.SetAttribute(HelpInfoControlAttribute, MString("Turn it."));
    (new MXmlItem(item, MString(HelpInfoControlItemElement)))->SetValue(MString("<control>Wheel</control> steps."));
    (new MXmlItem(item, MString(HelpInfoControlItemElement)))->SetValue(MString("Keys step too."));
  }
  bool HasHelpInfo() const override { return true; }
};

class ContextHelpTest : public widgettest::WindowTest<rttest::FontStyle> {
protected:
  std::string Page(MControl& c, MHelpReason::Enum reason = MHelpReason::Key) {
    // Only the text is returned; tests that need the owner or the show flag call the builder
    // themselves.
    return Text(windows.BuildHelpPage(reason, c).Text);
  }
  // Runs `check` on the help window while its loop runs, then ends it with the value.
  void InspectHelp(std::function<void(MViewerWindow&)> check, MModalValue::Enum end = MModalValue::Ok) {
    // Queues two actions, the inspection and the end of the modal loop, and returns before either
    // has run. The check is therefore captured by value: a reference to the parameter would dangle
    // by the time the loop calls it.
    system.ScriptCall([this, check] {
      auto* viewer = dynamic_cast<MViewerWindow*>(system.GetInnermostModalWindow());
      ASSERT_NE(viewer, nullptr);
      check(*viewer);
    });
    system.ScriptEndModal(end);
  }
  static std::string ShownText(MViewerWindow& viewer) { return Text(viewer.Viewer->Static->GetContent().GetText()); }
};

TEST_F(ContextHelpTest, PageOfOneControl) {
  auto* only = new MControl(&window, MString("only"));
  only->SetHelpMessage(MString("<name>Volume</name> sets the level."));
  EXPECT_EQ(Page(*only), TagSets + Sep + "<name>Volume</name> sets the level.") << "no hint and no headings";

  // No message is set yet, so the page holds usage alone. Once one is set below, both parts are
  // present and the meaning gets its heading and comes first.
  auto* usage = new UsageControl(&window, MString("usage"));
  EXPECT_EQ(Page(*usage), TagSets + Usage + "Turn it.<li><control>Wheel</control> steps.</li><li>Keys step too.</li>" +
                              "</td></tr>")
      << "no meaning: no \"<p/>\" and no meaning heading";

  usage->SetHelpMessage(MString("Mine."));
  EXPECT_EQ(Page(*usage), TagSets + Meaning + Sep + "Mine.<p/>" + Usage +
                              "Turn it.<li><control>Wheel</control> steps.</li><li>Keys step too.</li></td></tr>");

  auto* none = new MControl(&window, MString("none"));
  // With nothing to tell, the page is marked as not to be shown, but it still names the control
  // that was asked.
  MWindows::HelpPage const empty = windows.BuildHelpPage(MHelpReason::CaptionButton, *none);
  EXPECT_FALSE(empty.Show);
  EXPECT_EQ(empty.Owner, none);
}

TEST_F(ContextHelpTest, PageListsShownSubControlsAndCaptionButtons) {
  auto* group = new MControl(&window, MString("group"));
  auto* a = new MControl(group, MString("a"));
  a->SetHelpMessage(MString("A help."));
  auto* hidden = new MControl(group, MString("hidden"));
  hidden->SetHelpMessage(MString("Hidden help."));
  hidden->Flags.Visible = false;
  // A framed panel is looked through: its children's help is listed, not its own lack of it.
  auto* panel = new MPanel(group, MString("panel"));
  (new MControl(panel, MString("inner")))->SetHelpMessage(MString("Inner help."));
  auto* shown = new MCaptionButton();
  shown->HelpText = MString("Eye help.");
  group->AddUserCaptionButton(shown);
  auto* off = new MCaptionButton();
  off->HelpText = MString("Off help.");
  // Clears only the visible bit and leaves the button's other flags as they were.
  off->Flags &= static_cast<unsigned short>(~MCaptionButton::Visible);
  group->AddUserCaptionButton(off);

  EXPECT_TRUE(group->IsSubControlHelpMessage());
  // Caption buttons come before the child controls, and the children follow in the order they were
  // added. The hidden control and the invisible button leave no trace, not even a separator.
  EXPECT_EQ(Page(*group), TagSets + Sep + "Eye help." + Sep + "A help." + Sep + "Inner help." + Hint);

  // Turning sub-control help off leaves this group without any text, since it has no message of
  // its own. What remains is the tag sets, and they alone do not make the page worth showing.
  group->Flags.SubControlHelp = false;
  MWindows::HelpPage const page = windows.BuildHelpPage(MHelpReason::Key, *group);
  EXPECT_EQ(Text(page.Text), TagSets);
  EXPECT_FALSE(page.Show);
}

TEST_F(ContextHelpTest, UseParentHelpTakesThePanelsHelp) {
  auto* panel = new MControl(&window, MString("panel"));
  panel->SetHelpMessage(MString("Panel help."));
  auto* child = new MControl(panel, MString("child"));
  child->SetHelpMessage(MString("Child help."));
  child->Flags.UseParentHelp = true;
  MWindows::HelpPage const page = windows.BuildHelpPage(MHelpReason::Key, *child);
  // The owner changes to the parent, so the page is built as if help had been asked for on the
  // panel.
  EXPECT_EQ(page.Owner, panel);
  // The panel's info replaces the child's; the panel's sub-controls (the child) follow.
  EXPECT_EQ(Text(page.Text), TagSets + Sep + "Panel help." + Sep + "Child help." + Hint);
}

TEST_F(ContextHelpTest, KeysOpenTheHelpWindowWithGenerateFirst) {
  auto* c = new MControl(&window, MString("c"));
  c->SetHelpMessage(MString("C help."));
  c->Position = MVector2DT<int>(0, 0);
  c->Size = MVector2DT<int>(300, 200);
  window.Flags.WindowInitialized = true;
  window.InitializeAllControls();
  // The pointer has to rest on the control for the key to find it. The first summand is the
  // window's offset and the second a point 50, 50 inside the control, which is 300 by 200.
  system.SetPointer(MVector2DT<int>(10 + 50, 20 + 50));

  InspectHelp([](MViewerWindow& viewer) {
    EXPECT_EQ(Text(viewer.ID), "help");
    EXPECT_EQ(Text(viewer.Caption), "Information");
    MLayout& row = *viewer.ButtonLayout;
    // Generate stands before the ok button and closes with Yes, so the caller can tell it from a
    // plain Ok.
    ASSERT_EQ(row.Controls.GetCount(), 2);
    EXPECT_EQ(Text(row.Controls[0]->ID), "Generate");
    EXPECT_EQ(Text(static_cast<MButton*>(row.Controls[0])->GetContent().GetText()), "Display in web browser");
    EXPECT_EQ(Text(row.Controls[1]->ID), "okbutton");
    EXPECT_EQ(static_cast<MButton*>(row.Controls[0])->ModalValue, MModalValue::Yes);
    EXPECT_FALSE(viewer.Flags.AutoSaveState);
  });
  system.PressKey(window, E::KeyCodeF1, E::ControlKey);
  // No actions left means that the window opened, was inspected and was closed.
  EXPECT_EQ(system.GetPendingActionCount(), 0) << "F1 with Ctrl held is still F1";

  InspectHelp([](MViewerWindow&) {});
  system.PressKey(window, E::KeyCodeH, 0);
  // Both queued actions are still waiting, so no modal loop ran. They are not queued again,
  // because the Ctrl+H below uses up the same two.
  EXPECT_EQ(system.GetPendingActionCount(), 2) << "H without Ctrl does nothing";
  system.PressKey(window, E::KeyCodeH, E::ControlKey);
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

TEST_F(ContextHelpTest, NoHelpShowsSorryOnlyForTheHelpButton) {
  auto* c = new MControl(&window, MString("c"));
  InspectHelp([](MViewerWindow& viewer) {
    EXPECT_EQ(ShownText(viewer), "Sorry, no help is defined for this control.");
    EXPECT_EQ(viewer.ButtonLayout->Controls.GetCount(), 1) << "no Generate button";
  });
  // Asking through the caption button must give an answer, so a window opens even without help.
  // The key further down stays silent for the same control.
  c->DoHelp(MHelpReason::CaptionButton, c);
  EXPECT_EQ(system.GetPendingActionCount(), 0);

  InspectHelp([](MViewerWindow&) {});
  c->DoHelp(MHelpReason::Key, c);
  // The two actions stay in the queue on purpose; a count of 0 would mean that a window had
  // opened.
  EXPECT_EQ(system.GetPendingActionCount(), 2) << "F1 shows nothing";
}

TEST_F(ContextHelpTest, MalformedHelpTextIsShownAsAnError) {
  auto* c = new MControl(&window, MString("c"));
  // The stray exclamation mark inside the tag makes the markup unparsable, and the fault shows
  // only when help is requested.
  c->SetHelpMessage(MString("Hello <p a=\"1\" ! >"));
  system.ScriptCall([this] {
    auto* box = dynamic_cast<MMessageDialogWindow*>(system.GetInnermostModalWindow());
    ASSERT_NE(box, nullptr) << "an error box, not an exception out of the key handling";
    EXPECT_EQ(Text(box->Caption), "Error");
  });
  // Ends the error box's loop; without it the help call below would have nothing to close the box.
  system.ScriptEndModal(MModalValue::Ok);
  c->DoHelp(MHelpReason::Key, c);
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

}  // namespace
