/*
 * Each test queues its clicks, key presses and checks first, and the later DoModal call runs them
 * in that order inside the wizard's modal loop. Checks made through Inspect therefore see the
 * wizard between two inputs, while plain assertions see it either before the loop starts or after
 * it has ended. The modal result and the log of hook calls together show which path the wizard
 * took.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/MLayouts.h"
#include "gui/MSystemEventParams.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MTestText.h"
#include "widgets/MButton.h"
#include "widgets/MCheckBox.h"
#include "widgets/MPanel.h"
#include "widgets/MTimeLine.h"
#include "widgets/MWizardWindow.h"
#include "lists/MXmlKeywords.h"
#include "widgets/RegisterWidgets.h"

namespace {

// A wizard of the given pages; each refusal flag makes the matching hook refuse, and every call
// of a hook is logged with the page it left.
class TestWizard : public MWizardWindow {
public:
  // Pages are added before InitializeWizard builds the frame around them. A cancel value of 0
  // leaves CancelButton null.
  TestWizard(std::vector<char const*> const& pages, char cancel) : MWizardWindow(nullptr, MString("Wizard"), MString("Wizard"), 1) {
    for (char const* page : pages) AddWizardPage(MContent(page));
    InitializeWizard(cancel);
  }
  char OnNext(int page) override {
    // Logging comes before the refusal is decided, so a refused call also leaves an entry.
    log.push_back("next " + std::to_string(page));
    return !refuseNext;
  }
  char OnPrevious(int page) override {
    log.push_back("previous " + std::to_string(page));
    return !refusePrevious;
  }
  bool refuseNext = false;
  bool refusePrevious = false;
  std::vector<std::string> log;
};

class WizardWindowTest : public guitest::HeadlessFixture<rttest::FontStyle> {
protected:
  void SetUp() override { RegisterWidgets(); RegisterXmlKeywords(); }
  // Runs check on the wizard while its loop runs.
  void Inspect(std::function<void(TestWizard&)> check) {
    // The action runs after Inspect has returned, so check is captured by value; a reference would
    // dangle by then.
    system.ScriptCall([this, check] {
      // The window is looked up when the action runs, because no modal window exists yet while the
      // script is being written. A failed ASSERT leaves only this lambda, and the remaining
      // actions still run.
      auto* wizard = dynamic_cast<TestWizard*>(system.GetInnermostModalWindow());
      ASSERT_NE(wizard, nullptr);
      check(*wizard);
    });
  }
  // A click, and a tick so the queued click events run.
  void Click(char const* button) {
    system.ScriptClick(MString(), MString(button));
    system.ScriptAdvanceClock(30);
  }
  // The page shown, the next button's caption and whether Previous is enabled.
  void ExpectPage(int page, char const* next, bool previous) {
    // The caption is captured as a bare pointer, so callers must pass text that outlives the
    // queue, such as a literal.
    Inspect([page, next, previous](TestWizard& w) {
      EXPECT_EQ(w.CurrentPage, page);
      EXPECT_EQ(Text(w.NextButton->GetContent().GetText()), next) << page;
      EXPECT_EQ(w.PreviousButton->Flags.Enabled, previous) << page;
      EXPECT_EQ(w.TimeLine->CurrentStep, page);
      // Exactly one container may be visible, the one whose index equals the current page.
      for (int i = 0; i < w.PageContainers.GetCount(); ++i) EXPECT_EQ(w.PageContainers[i]->Flags.Visible, i == page) << i;
    });
  }
};

// Walks 0, 1, 2, 1, 2 and then finishes. The disabled Previous on page 0 must not reach the hook,
// so the log has five entries for six clicks.
TEST_F(WizardWindowTest, PagingThroughThreePagesEndsWithOk) {
  TestWizard wizard({"One", "Two", "Three"}, 1);
  ExpectPage(0, "Next", false);
  Click("Previous");  // disabled: nothing happens
  ExpectPage(0, "Next", false);
  Click("Next");
  ExpectPage(1, "Next", true);
  Click("Next");
  ExpectPage(2, "Finish", true);
  Click("Previous");
  ExpectPage(1, "Next", true);
  Click("Next");
  Click("Next");  // Finish
  // Everything queued above runs inside this call, so the log can be compared only after it.
  EXPECT_EQ(wizard.DoModal(nullptr), MModalValue::Ok);
  EXPECT_EQ(wizard.log, (std::vector<std::string>{"next 0", "next 1", "previous 2", "next 1", "next 2"}));
  // An action left over would mean that the wizard closed before the script was through.
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

TEST_F(WizardWindowTest, RefusingHooksKeepThePage) {
  TestWizard wizard({"One", "Two"}, 1);
  Click("Next");
  // The flags are set by a queued action so that the first Next still passes. Set directly, they
  // would already be true when the loop starts and would hold the wizard on page 0.
  Inspect([](TestWizard& w) { w.refuseNext = w.refusePrevious = true; });
  Click("Previous");
  ExpectPage(1, "Finish", true);
  Click("Next");  // Finish refused: the wizard stays open
  ExpectPage(1, "Finish", true);
  // Only Next is released; the last click then finishes from page 1 and the wizard returns Ok.
  Inspect([](TestWizard& w) { w.refuseNext = false; });
  Click("Next");
  EXPECT_EQ(wizard.DoModal(nullptr), MModalValue::Ok);
}

// The only page is both first and last, so Previous is disabled and the next button already reads
// Finish.
TEST_F(WizardWindowTest, OnePageFinishesAtOnce) {
  TestWizard wizard({"Only"}, 1);
  ExpectPage(0, "Finish", false);
  Click("Next");
  EXPECT_EQ(wizard.DoModal(nullptr), MModalValue::Ok);
}

TEST_F(WizardWindowTest, CancelAndEscapeEndWithCancel) {
  {
    TestWizard wizard({"One", "Two"}, 1);
    Click("Cancel");
    EXPECT_EQ(wizard.DoModal(nullptr), MModalValue::Cancel);
  }
  {
    // Without a cancel button the layout holds just Previous and Next, in that order, yet Escape
    // must still end the wizard with Cancel.
    TestWizard wizard({"One", "Two"}, 0);
    EXPECT_EQ(wizard.CancelButton, nullptr);
    EXPECT_EQ(wizard.ButtonLayout->Controls.GetCount(), 2);
    EXPECT_EQ(wizard.ButtonLayout->Controls[0], wizard.PreviousButton);
    EXPECT_EQ(wizard.ButtonLayout->Controls[1], wizard.NextButton);
    system.ScriptCall([this] { system.PressKey(*system.GetInnermostModalWindow(), MSystemEventParams::KeyCodeEscape, 0); });
    EXPECT_EQ(wizard.DoModal(nullptr), MModalValue::Cancel);
    // Cancelling asks neither hook, so nothing is logged.
    EXPECT_TRUE(wizard.log.empty());
  }
}

TEST_F(WizardWindowTest, TheFrameNamesItsPartsAndKeepsPageState) {
  TestWizard wizard({"Introduction", "Style", "Tips"}, 1);
  EXPECT_EQ(wizard.CaptionButtons, 0x09);  // close and help only
  ASSERT_EQ(wizard.PageContainers.GetCount(), 3);
  char const* const ids[] = {"Page0", "Page1", "Page2"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Text(wizard.PageContainers[i]->ID), ids[i]);
    EXPECT_EQ(wizard.PageContainers[i]->Parent, wizard.PagesContainer);
    EXPECT_EQ(wizard.PageContainers[i]->Children.GetCount(), 0);
  }
  EXPECT_EQ(Text(wizard.PagesContainer->ID), "Pages");
  EXPECT_EQ(wizard.ClientLayoutControl, wizard.PagesContainer);
  EXPECT_EQ(Text(wizard.TimeLine->ID), "TimeLine");
  // The time line points at the wizard's own page list, so both work on the same entries.
  ASSERT_EQ(wizard.TimeLine->Steps, &wizard.Pages);
  char const* const captions[] = {"Introduction", "Style", "Tips"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Text(wizard.Pages[i]->GetText()), captions[i]);
    EXPECT_EQ(wizard.Pages[i]->Data().placement, 0);
  }
  // Pages of different sizes; the second holds a check box whose state must survive paging.
  new MSpacer(wizard.PageContainers[0], MString("small"), {20, 10});
  // The largest extent is taken per axis: 20 x 10 and 200 x 15 require at least 200 x 15 on all
  // three pages.
  new MSpacer(wizard.PageContainers[2], MString("wide"), {200, 15});
  auto* box = new MCheckBox(wizard.PageContainers[1], MString("box"), MContent("Keep me", MContent::SingleLine));
  box->SetCheck(MTypeStorage<char, char>(char(1)));
  // The path 0, 1, 2, 1 hides the check box's page once and shows it again before the check.
  Click("Next");
  Click("Next");
  Click("Previous");
  Inspect([box](TestWizard& w) {
    EXPECT_EQ(w.CurrentPage, 1);
    EXPECT_EQ(w.PageContainers[1]->Children.GetCount(), 1);
    EXPECT_EQ(w.PageContainers[1]->Children[0], box);
    EXPECT_EQ(box->GetCheck(), 1);
    MVector2DT<int> const size = w.PageContainers[1]->Size;
    EXPECT_GE(size.x, 200);  // the widest page
    EXPECT_GE(size.y, 15);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w.PageContainers[i]->Size, size) << i;
  });
  // The script stops on page 1 with no button left to click, so the loop has to be ended
  // explicitly.
  system.ScriptEndModal(MModalValue::Cancel);
  EXPECT_EQ(wizard.DoModal(nullptr), MModalValue::Cancel);
}

}  // namespace
