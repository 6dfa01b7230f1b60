// The licence page: the agreement from the payload, read-only, and the box that gates Next.
#include <gtest/gtest.h>

#include "BuiltInStyleSupport.h"
#include "WizardTestSupport.h"
#include "core/MEventBase.h"
#include "core/MTranslator.h"
#include "installer/MLicenceSetupPage.h"
#include "widgets/MCheckBox.h"
#include "widgets/MEdit.h"

using namespace wizardtest;

namespace {

class LicencePageTest : public WizardFixture {
protected:
  ~LicencePageTest() override { MTranslator::Translator = nullptr; }

  std::unique_ptr<MSetupWindow> Open(std::string const& agreement, std::string const& licence = "<licence/>",
                                     std::string const& before = "") {
    Load("<setup name=\"P\">" + before + licence + "</setup>", {{"licence", agreement}});
    return std::make_unique<MSetupWindow>(*library);
  }
  static MLicenceSetupPage& Page(MSetupWindow& w) {
    return dynamic_cast<MLicenceSetupPage&>(*FindControl(w, "licence"));
  }
  // The licence page alone in the chain, then the result page.
  std::unique_ptr<MSetupWindow> OpenInChain(std::string const& agreement) {
    Load("<setup name=\"P\"><licence/><onsuccess><info>done</info></onsuccess></setup>", {{"licence", agreement}});
    SinglePageChain const chain([](MSetupWindow& window) {
      return new MLicenceSetupPage(&window, MString("licence"),
                                   window.GetDefinition().GetExistingSubItem(MString("licence")));
    });
    return std::make_unique<MSetupWindow>(*library, chain);
  }
  static std::string Caption(MCheckBox& box) { return Text(box.GetContent().GetText()); }
  void Tick(MSetupWindow& w) {
    Page(w).agreeBox->Click(0, 0);
    MEventProcessor::Global.ExecuteEvents();
  }
  // The agreement's pixels as the window paints them now, its blinking text cursor in the dark
  // phase.
  std::vector<MColor> Look(MSetupWindow& w, MEdit& agreement) {
    if (agreement.IsTextCursorShown()) system.AdvanceTime(MEdit::CaretPeriodMs);
    EXPECT_FALSE(agreement.IsTextCursorShown());
    w.PerformInvalidate();
    system.Update(w);
    MBitmap const& shot = MWindowSystemHeadless::GetRecord(w)->Bitmap;
    std::vector<MColor> pixels;
    for (int y = 0; y < agreement.Size.y; ++y)
      for (int x = 0; x < agreement.Size.x; ++x)
        pixels.push_back(shot.GetItem(agreement.TotalPosition.x + x, agreement.TotalPosition.y + y));
    return pixels;
  }

  MTranslator translator;
};

}  // namespace

TEST_F(LicencePageTest, NextFollowsTheBoxAndPreviousTheBaseRules) {
  struct Case {
    char const* name;
    std::string before;
    bool prev;
  } const cases[] = {
      {"first page", "", false},
      {"after the welcome page", "<onstart><info>hello</info></onstart>", true},
  };
  for (Case const& c : cases) {
    auto w = Open("terms", "<licence/>", c.before);
    if (!c.before.empty()) w->currentPage->ProcessNextClick();
    MLicenceSetupPage& page = Page(*w);
    ASSERT_EQ(w->currentPage, &page) << c.name;
    EXPECT_FALSE(w->nextButton->Flags.Enabled) << c.name;
    EXPECT_EQ(w->prevButton->Flags.Enabled, c.prev) << c.name;
    // Next on the page does nothing while the box is clear.
    page.ProcessNextClick();
    EXPECT_EQ(w->currentPage, &page) << c.name;

    Tick(*w);
    EXPECT_EQ(page.agreeBox->GetCheck(), 1) << c.name;
    EXPECT_TRUE(w->nextButton->Flags.Enabled) << c.name;
    EXPECT_EQ(w->prevButton->Flags.Enabled, c.prev) << c.name;
    Tick(*w);
    EXPECT_FALSE(w->nextButton->Flags.Enabled) << c.name;
    EXPECT_EQ(w->prevButton->Flags.Enabled, c.prev) << c.name;
  }
}

TEST_F(LicencePageTest, TheBoxKeepsItsStateAcrossVisits) {
  auto w = Open("terms", "<licence/>", "<onstart><info>hello</info></onstart>");
  w->currentPage->ProcessNextClick();
  MLicenceSetupPage& page = Page(*w);
  Tick(*w);
  page.ProcessPrevClick();
  EXPECT_NE(w->currentPage, &page);
  w->currentPage->ProcessNextClick();
  ASSERT_EQ(w->currentPage, &page);
  EXPECT_TRUE(w->nextButton->Flags.Enabled);
}

TEST_F(LicencePageTest, TextsAndTheirTranslation) {
  translator.Add(MString("I agree to the licence terms."), MString(), MString("Einverstanden."));
  translator.Add(MString("Mine to accept"), MString(), MString("translated"));
  translator.Add(
      MString("Please read the following Licence Agreement. Use the scrollbar to view the rest of the agreement."),
      MString(), MString("Bitte lesen."));
  MTranslator::Translator = &translator;
  struct Case {
    char const* name;
    std::string licence;
    char const* caption;
  } const cases[] = {
      {"built-in caption, translated", "<licence/>", "Einverstanden."},
      {"the definition's caption, as written", "<licence agreetext=\"Mine to accept\"/>", "Mine to accept"},
  };
  for (Case const& c : cases) {
    // Zero bytes of the stored agreement show as line feeds; other control characters go.
    auto w = Open(std::string("One\0Two\r\n\x01three", 15), c.licence);
    MLicenceSetupPage& page = Page(*w);
    EXPECT_EQ(Caption(*page.agreeBox), c.caption) << c.name;
    EXPECT_EQ(Text(page.licenceEdit->GetText()), "One\nTwo\nthree") << c.name;
    EXPECT_EQ(Text(dynamic_cast<MStaticHeader&>(*FindControl(page, "header")).GetContent().GetText()),
              "<left><l1><cgreen>Bitte lesen.</left><p>")
        << c.name;
    EXPECT_EQ(page.ClientLayoutControl, page.licenceEdit) << c.name;
  }
}

TEST_F(LicencePageTest, TypingIntoTheAgreementChangesNothing) {
  auto w = Open("terms");
  MLicenceSetupPage& page = Page(*w);
  page.licenceEdit->SetFocus();
  system.TypeText(*w, MString("xyz\n"));
  system.PressKey(*w, 8, 0);  // Backspace
  system.PressKey(*w, 127, 0);  // Delete
  MEventProcessor::Global.ExecuteEvents();
  EXPECT_TRUE(page.licenceEdit->IsReadOnly());
  EXPECT_EQ(Text(page.licenceEdit->GetText()), "terms");
}

// Return in the agreement is the wizard's Next: nothing while the box is clear.
TEST_F(LicencePageTest, ReturnInTheAgreementGoesOnOnceTheBoxIsTicked) {
  auto w = OpenInChain("terms");
  w->Show();
  MLicenceSetupPage& page = Page(*w);
  for (bool ticked : {false, true}) {
    if (ticked) Tick(*w);
    page.licenceEdit->SetFocus();
    system.PressKey(*w, MSystemEventParams::KeyCodeReturn, 0);
    MEventProcessor::Global.ExecuteEvents();
    EXPECT_EQ(Text(w->currentPage->ID), ticked ? "onsuccess" : "licence");
  }
}

// In the program's look the agreement shows the focus when Tab reaches it, by more than its
// blinking text cursor: taken in the cursor's dark phase, it differs from the agreement without
// the focus.
TEST_F(LicencePageTest, TheAgreementShowsTheFocus) {
  ScopedBuiltInStyle const builtIn(windows, app);
  auto w = OpenInChain("terms");
  MEdit& agreement = *Page(*w).licenceEdit;
  w->Show();
  // The page starts on the agreement; Tab goes on to the tick, then passes Exit (Previous and
  // Next are disabled) and comes back.
  ASSERT_TRUE(agreement.IsFocused());
  system.PressKey(*w, MSystemEventParams::KeyCodeTab, 0);
  ASSERT_TRUE(Page(*w).agreeBox->IsFocused()) << Text(w->FocusedControl->ID);
  std::vector<MColor> const without = Look(*w, agreement);
  system.PressKey(*w, MSystemEventParams::KeyCodeTab, 0);
  system.PressKey(*w, MSystemEventParams::KeyCodeTab, 0);
  ASSERT_TRUE(agreement.IsFocused()) << Text(w->FocusedControl->ID);
  std::vector<MColor> const with = Look(*w, agreement);
  int differing = 0;
  for (std::size_t i = 0; i < with.size(); ++i) differing += !(with[i] == without[i]);
  // At least the frame along both sides.
  EXPECT_GE(differing, 2 * agreement.Size.y) << "the focus does not show on the agreement";
}

// The pointer over the agreement gives it the hover look. A platform that sends no moves once the
// pointer has left the window tells only that it left: the agreement looks as before then.
TEST_F(LicencePageTest, ThePointerLeavingTheWindowTakesTheHoverLookAway) {
  ScopedBuiltInStyle const builtIn(windows, app);
  auto w = OpenInChain("terms");
  MEdit& agreement = *Page(*w).licenceEdit;
  w->Show();
  Page(*w).agreeBox->SetFocus();  // the hover look alone, without the focus's
  std::vector<MColor> const plain = Look(*w, agreement);
  MSystemEventParams pointer;
  pointer.type = MSystemEventParams::MouseMove;
  pointer.x = agreement.TotalPosition.x + agreement.Size.x / 2;
  pointer.y = agreement.TotalPosition.y + agreement.Size.y / 2;
  system.SendInput(*w, pointer);
  ASSERT_NE(agreement.GetControlState() & MControlState::Highlighted, 0);
  ASSERT_NE(Look(*w, agreement), plain) << "no hover look to take away";
  pointer.type = MSystemEventParams::MouseLeave;
  pointer.x = w->Size.x + 20;
  system.SendInput(*w, pointer);
  EXPECT_EQ(agreement.GetControlState() & MControlState::Highlighted, 0);
  EXPECT_TRUE(Look(*w, agreement) == plain) << "the agreement kept its hover look";
}

// A double click on Next of the ticked page goes on one page, whether its second click comes
// before the components page is drawn or after: a click of its own on the drawn page goes on.
TEST_F(LicencePageTest, ADoubleClickOnNextGoesOnOnePage) {
  using E = MSystemEventParams;
  for (bool drawnBetween : {false, true}) {
    Load("<setup name=\"P\"><licence/><directory id=\"d\" name=\"D\" default=\"" + temp.At("d") +
             "\"/><files enabled=\"1\" destination=\"{d}/x\"/></setup>",
         {{"licence", "terms"}});
    MSetupWindow w(*library);
    w.Show();
    Tick(w);
    // What the loop's tick does between rounds of input.
    auto draw = [&] {
      w.PerformInvalidate();
      system.Update(w);
    };
    draw();
    ASSERT_EQ(Text(w.currentPage->ID), "licence");
    auto clickNext = [&](std::initializer_list<std::uint32_t> types) {
      MSystemEventParams record;
      record.x = w.nextButton->TotalPosition.x + w.nextButton->Size.x / 2;
      record.y = w.nextButton->TotalPosition.y + w.nextButton->Size.y / 2;
      for (std::uint32_t type : types) {
        record.type = type;
        system.PostInput(w, record);
      }
      system.FlushPendingEvents();
      MEventProcessor::Global.ExecuteEvents();
    };
    if (drawnBetween) {
      clickNext({E::LeftDown, E::LeftUp});
      draw();
      clickNext({E::LeftDoubleClick, E::LeftUp});
    } else {
      clickNext({E::LeftDown, E::LeftUp, E::LeftDoubleClick, E::LeftUp});
    }
    draw();
    EXPECT_EQ(Text(w.currentPage->ID), "components") << drawnBetween;
    EXPECT_EQ(w.CapturedControl, nullptr) << drawnBetween;
    clickNext({E::LeftDown, E::LeftUp});
    EXPECT_EQ(Text(w.currentPage->ID), "directories") << drawnBetween;
  }
}

TEST_F(LicencePageTest, AnUnreadableAgreementStopsTheWizard) {
  // The entry names more bytes than the archive holds.
  Load("<setup name=\"P\"><licence filestart=\"0\" filesize=\"99999\"/></setup>");
  EXPECT_THROW(MSetupWindow{*library}, MException);
}
