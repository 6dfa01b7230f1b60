// The setup wizard: its construction from a definition, the software removed before it opens,
// the page chain and its buttons, the heading label and the installation road.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "BuiltInStyleSupport.h"
#include "WizardTestSupport.h"
#include "installer/MSetupApplication.h"
#include "installer/MSetupTestSeam.h"
#include "io/MPathFormat.h"
#include "widgets/MCheckBox.h"
#include "widgets/MPanel.h"

using namespace wizardtest;

namespace {

// Adds nothing to WizardFixture. It names the suite of the plain wizard tests and is the base of
// the fixtures for removal, navigation and path macros further down.
class WizardTest : public WizardFixture {};

// The cast is to a reference, so a control that carries no MControlContent throws std::bad_cast
// and fails the test instead of being read through a null pointer.
std::string CaptionText(MControl& control) {
  return Text(dynamic_cast<MControlContent&>(control).GetContent().GetText());
}

}  // namespace

// ---- construction ----

TEST_F(WizardTest, ANameOnlyGivesTheFixedPagesAndTheCaptionInTheBand) {
  Load(R"(<setup name="Demo Product"/>)");
  MSetupWindow window(*library);
  EXPECT_EQ(PageIds(window), (std::vector<std::string>{"processing", "onsuccess", "onabort", "onerror"}));
  EXPECT_EQ(Text(window.ID), "MSetupWindow");
  EXPECT_EQ(Text(window.Caption), "Demo Product installer");
  auto* band = dynamic_cast<MPanelGradientBlack*>(FindControl(window, "gradient"));
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(CaptionText(*band), "Demo Product installer");
  EXPECT_EQ(band->Font, MStdFont::Large3);
  EXPECT_EQ(FindControl(window, "leftimage"), nullptr);
  // The definition mentions neither setting, so these two checks pin the defaults: both are on
  // when the attributes are absent.
  EXPECT_EQ(window.showComponents, 1);
  EXPECT_EQ(window.adminRights, 1);
  EXPECT_FALSE(window.Flags.CloseOnEscape);
  EXPECT_EQ(window.CaptionType, MCaptionType::None);
  // The processing page installed nothing and the success page had nothing to show: the chain
  // ran off its end inside the constructor, and the run ends with ok without a modal window.
  EXPECT_EQ(window.RunModal(), MModalValue::Ok);
}

TEST_F(WizardTest, EveryOptionalPageInTableOrderAndTheButtons) {
  // The elements stand here in another order than the pages expected below: onstart comes last in
  // the definition but first among the pages. The page order therefore cannot come from the
  // definition's order.
  Load("<setup name=\"P\"><directory id=\"d\" name=\"D\" path=\"" + temp.At("d") +
           "\"/><files/><configuration name=\"C\" id=\"c\"/><licence/><onstart/></setup>",
       {{"licence", "terms"}});
  MSetupWindow window(*library);
  EXPECT_EQ(PageIds(window),
            (std::vector<std::string>{"onstart", "licence", "configuration", "components", "directories", "processing",
                                      "onsuccess", "onabort", "onerror"}));
  struct {
    MButton* button;
    char const* id;
    char const* caption;
  } const buttons[] = {{window.prevButton, "Prev", "< Previous"},
                       {window.nextButton, "Next", "Next >"},
                       {window.exitButton, "Exit", "Exit"}};
  for (auto const& b : buttons) {
    ASSERT_NE(b.button, nullptr);
    EXPECT_EQ(Text(b.button->ID), b.id);
    EXPECT_EQ(CaptionText(*b.button), b.caption);
    EXPECT_EQ(b.button->Font, MStdFont::Large1);
  }
  ASSERT_NE(window.FocusedControl, nullptr);
  EXPECT_EQ(Text(window.FocusedControl->ID), "licenceedit") << "the first page's input, not the disabled Next";
  for (int i = 0; i < window.pages.GetCount(); ++i) {
    MSetupPage* page = window.pages[i];
    // Pages 0 to 6, onstart to onsuccess, form the chain. Pages 7 and 8, onabort and onerror,
    // stand outside it, with no neighbours and no minimal width. Page 6 belongs to both groups: it
    // has a previous page, but it is final and so has no next one.
    bool const chain = i < 7;
    EXPECT_EQ(page->MinimalClientSize.x, chain ? 400 : 0) << Text(page->ID);
    EXPECT_EQ(page->finalPage, i >= 6 ? 1 : 0) << Text(page->ID);
    EXPECT_EQ(page->prevPage, chain && i > 0 ? window.pages[i - 1] : nullptr) << Text(page->ID);
    EXPECT_EQ(page->nextPage, i < 6 ? window.pages[i + 1] : nullptr) << Text(page->ID);
  }
}

// Each page starts with the keyboard on its first enabled input (the agreement too, which its
// keys scroll), else on the first button that works, so that Tab walks the page from its top.
TEST_F(WizardTest, EachPageStartsTheFocusOnItsFirstInput) {
  Load(
      "<setup name=\"P\"><onstart><info type=\"introduction\"/></onstart><licence/><directory id=\"d\" "
      "name=\"D\" default=\"" +
          temp.At("d") + "\"/><files enabled=\"1\" destination=\"{d}/x\"/></setup>",
      {{"licence", "terms"}});
  MSetupWindow window(*library);
  std::vector<std::string> seen;
  // The bound of six steps keeps a page that does not let go from looping forever. The break at
  // the directories page comes before Next is pressed there, because the page after it is the
  // processing page, which would start installing.
  for (int step = 0; step < 6 && window.currentPage; ++step) {
    std::string const page = Text(window.currentPage->ID);
    seen.push_back(page + " " + (window.FocusedControl ? Text(window.FocusedControl->ID) : std::string("none")));
    if (page == "directories") break;
    // The agreement must be ticked before Next: with the tick clear, the licence page stays where
    // it is, as the key table of the next test shows for Return.
    if (auto* agree = dynamic_cast<MCheckBox*>(FindControl(window, "licenceagree")); agree && page == "licence")
      agree->SetCheck(MTypeStorage<char, char>(char(1)));
    window.currentPage->ProcessNextClick();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"onstart Next", "licence licenceedit", "components CheckBox0",
                                            "directories d"}));
}

// The keys of a wizard installer on every page: Return is the page's default button (Next, or
// Exit on the last page), Space ticks only the tick it is on (and presses a focused button),
// Escape is Exit (its question on an ordinary page; No stays, Yes leads to the abort page).
TEST_F(WizardTest, ReturnSpaceAndEscapeOnEachPage) {
  enum Key { Return, Space, Escape };
  struct Row {
    char const* page;
    char const* focus;  // the control the key is pressed on; empty: where the page starts
    Key key;
    int answer;         // the exit question's button, -1: no question expected
    char const* after;  // the page shown afterwards; empty: the run has ended
    // Three characters in the order licence, first component, second component: '1' is ticked, '0'
    // is clear and '-' means the box was not found. "011" is the starting state on the early
    // pages, with the licence still clear and both components ticked by default.
    char const* ticks;  // the ticks of the licence and of both components afterwards
  };
  // Two rows as examples. Space on the components page acts on CheckBox0, where the focus starts,
  // so "111" becomes "101". Return on the directories page ends at onsuccess, because the
  // processing page between them does its work and moves on without a key.
  Row const rows[] = {
      {"onstart", "", Return, -1, "licence", "011"},
      {"onstart", "", Space, -1, "licence", "011"},
      {"onstart", "", Escape, 1, "onstart", "011"},
      {"licence", "", Return, -1, "licence", "011"},
      {"licence", "", Space, -1, "licence", "011"},
      {"licence", "licenceagree", Space, -1, "licence", "111"},
      {"licence", "licenceagree", Return, -1, "licence", "011"},
      {"licence", "", Escape, 1, "licence", "011"},
      {"components", "", Return, -1, "directories", "111"},
      {"components", "", Space, -1, "components", "101"},
      {"components", "CheckBox1", Space, -1, "components", "110"},
      {"components", "", Escape, 1, "components", "111"},
      {"components", "", Escape, 0, "onabort", "111"},
      {"directories", "", Space, -1, "directories", "111"},
      {"directories", "", Escape, 1, "directories", "111"},
      {"directories", "", Return, -1, "onsuccess", "111"},
      {"onsuccess", "", Escape, -1, "", "111"},
      {"onsuccess", "", Return, -1, "", "111"},
      {"onsuccess", "", Space, -1, "", "111"},
  };
  for (Row const& row : rows) {
    std::string const what = std::string(row.page) + " " + row.focus + " key " + std::to_string(row.key);
    SCOPED_TRACE(what);
    // Rows that reach onsuccess have installed into this folder. Removing it gives each row the
    // same start, whatever the rows before it left behind.
    std::filesystem::remove_all(temp.At("d"));
    Load("<setup name=\"P\"><onstart><info type=\"introduction\"/></onstart><licence/><directory id=\"d\" name=\"D\" "
         "default=\"" + temp.At("d") + "\"/><files name=\"A\" destination=\"{d}/a\"/><files name=\"B\" "
         "destination=\"{d}/b\"/><onsuccess><info>done</info></onsuccess><onabort><info>stopped</info></onabort></setup>",
         {{"licence", "terms"}});
    MSetupWindow window(*library);
    window.Show();
    // Gives an empty string once the chain has run off its end and there is no current page, so
    // the callers need no null check.
    auto page = [&] { return window.currentPage ? Text(window.currentPage->ID) : std::string(); };
    auto tick = [&](char const* id) {
      auto* box = dynamic_cast<MCheckBox*>(FindControl(window, id));
      return box ? char('0' + box->GetCheck()) : '-';
    };
    // Walks to the row's page as a user would, ticking the licence on the way. The queue is pumped
    // between the tick and Next so that the click's effect is in place. If the chain ends early,
    // the loop stops as well and the ASSERT below reports the page that was not reached.
    while (page() != row.page && window.currentPage) {
      if (page() == "licence") dynamic_cast<MCheckBox*>(FindControl(window, "licenceagree"))->Click(0, 0);
      MEventProcessor::Global.ExecuteEvents();
      window.currentPage->ProcessNextClick();
    }
    ASSERT_EQ(page(), row.page);
    // The licence starts clear on its own page; elsewhere it has been ticked on the way.
    if (*row.focus) FindControl(window, row.focus)->SetFocus();
    std::string const start = std::string(1, tick("licenceagree")) + tick("CheckBox0") + tick("CheckBox1");
    Calls calls;
    // The answer is queued before the key is pressed, because the question opens while the key's
    // events are handled and takes its answer from the script. Answer 0 is Yes, which leads to
    // onabort; answer 1 is No, which leaves the page as it was.
    if (row.answer >= 0) AnswerInto(calls, row.answer);
    if (row.key == Space)
      system.TypeText(window, MString(" "));
    else
      system.PressKey(window, row.key == Return ? MSystemEventParams::KeyCodeReturn : MSystemEventParams::KeyCodeEscape,
                      0);
    // A key that presses a button only queues the click. Without this pump the checks below would
    // still see the state from before the key.
    MEventProcessor::Global.ExecuteEvents();
    EXPECT_EQ(calls, row.answer >= 0 ? Calls{"box: Are you sure you want to exit the installation."} : Calls{});
    // Zero pending actions proves that a scripted answer was really used; a question that never
    // opened would leave it waiting.
    EXPECT_EQ(system.GetPendingActionCount(), 0);
    std::string const ticks = std::string(1, tick("licenceagree")) + tick("CheckBox0") + tick("CheckBox1");
    if (*row.after) {
      EXPECT_EQ(page(), row.after);
    } else {
      // The key was handled before this call, so the window must remember that its run has ended.
      // RunModal then returns at once, although nothing is scripted to end it.
      EXPECT_EQ(window.RunModal(), MModalValue::Cancel) << "Exit ends the run";
    }
    EXPECT_EQ(ticks, row.ticks) << "from " << start;
  }
}

TEST_F(WizardTest, PicturesComeFromTheArchive) {
  // The two pictures differ in size and colour, so a mix-up between the top and left picture would
  // show in the checks.
  Load(R"(<setup name="P"><topimage/><leftimage/></setup>)",
       {{"topimage", Tga(64, 32, MColor(200, 10, 10))}, {"leftimage", Tga(100, 300, MColor(10, 200, 10))}});
  MSetupWindow window(*library);
  EXPECT_EQ(window.topImage.GetSize(), MVector2DT<int>(64, 32));
  EXPECT_EQ(window.leftImage.GetSize(), MVector2DT<int>(100, 300));
  // The band shows the top picture instead of the caption; the left static shows the other.
  auto* band = dynamic_cast<MControlContent*>(FindControl(window, "gradient"));
  auto* left = dynamic_cast<MControlContent*>(FindControl(window, "leftimage"));
  ASSERT_NE(band, nullptr);
  ASSERT_NE(left, nullptr);
  // The address is compared, not the pixels: the band's content points at the bitmap held in the
  // window, so that member must live as long as the band may paint it.
  EXPECT_EQ(band->GetContent().Data().picture, &window.topImage);
  EXPECT_EQ(Text(band->GetContent().GetText()), "");
  EXPECT_EQ(left->GetContent().Data().picture, &window.leftImage);
}

// The program's own look (the built-in style): the top picture's pixels stand in the band.
TEST_F(WizardTest, TheHeaderPictureIsPaintedInTheBand) {
  // The style object is declared outside the inner block, so it outlives the window: the window is
  // destroyed first, while the style it was built with is still in place.
  ScopedBuiltInStyle const builtIn(windows, app);
  {
    Load(R"(<setup name="P"><topimage/></setup>)", {{"topimage", Tga(64, 32, MColor(200, 10, 10))}});
    Calls calls;
    // The test factory supplies an ordinary page that stays open. With the real pages, a
    // definition holding just a name and a picture would run off its chain in the constructor and
    // leave no page to show.
    MSetupWindow window(*library, TestFactory({Answers{}}, calls));
    window.Show();
    system.PaintWindow(window, MRectT<int>(0, 0, window.Size.x - 1, window.Size.y - 1));
    MBitmap shot;
    ASSERT_TRUE(system.GetScreenshot(window, shot));
    MControl* band = FindControl(window, "gradient");
    ASSERT_NE(band, nullptr);
    // The picture's colour is (200, 10, 10), well inside the limits of above 150 and below 60 used
    // in the loop. The exact total of 64 * 32 = 2048 means the picture is neither scaled nor
    // clipped; either would change the count.
    int red = 0;
    for (int y = band->TotalPosition.y; y < band->TotalPosition.y + band->Size.y; ++y)
      for (int x = band->TotalPosition.x; x < band->TotalPosition.x + band->Size.x; ++x) {
        MColor const c = shot.GetItem(x, y);
        if (c.red > 150 && c.green < 60 && c.blue < 60) ++red;
      }
    // Every pixel of the picture, and nothing else of that colour (the band is dark grey).
    EXPECT_EQ(red, 64 * 32);
    // The count alone does not say where the picture stands. This samples the middle of the band,
    // which must lie inside the picture; the tolerance of 2 allows for small rounding in the
    // colour.
    MColor const centre =
        shot.GetItem(band->TotalPosition.x + band->Size.x / 2, band->TotalPosition.y + band->Size.y / 2);
    EXPECT_NEAR(centre.red, 200, 2);
    EXPECT_NEAR(centre.green, 10, 2);
    EXPECT_NEAR(centre.blue, 10, 2);
  }
}

// In the program's look the components page's boxes share the page's height, each far taller than
// its caption: the focused one shows its frame around the caption only, not around the whole
// share, where it would look like a list frame holding only the first component.
TEST_F(WizardTest, AFocusedComponentFramesOnlyItsCaption) {
  ScopedBuiltInStyle const builtIn(windows, app);
  {
    Load(R"(<setup name="P"><files name="A" destination="/a"/><files name="B" destination="/b"/></setup>)");
    MSetupWindow window(*library);
    window.Show();
    MControl* first = FindControl(window, "CheckBox0");
    MControl* second = FindControl(window, "CheckBox1");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The test compares a focused box with an unfocused one of the same kind, so it depends on the
    // first box having the focus as soon as the window is shown.
    ASSERT_EQ(window.FocusedControl, first);
    system.PaintWindow(window, MRectT<int>(0, 0, window.Size.x - 1, window.Size.y - 1));
    MBitmap shot;
    ASSERT_TRUE(system.GetScreenshot(window, shot));
    ASSERT_GT(first->Size.y, 80) << "the boxes no longer share the height";
    // Row by row, whether the focused box's middle column differs from the other box's.
    std::vector<int> differing;
    // One column through the middle is enough: a frame around the box has to cross it at its top
    // and bottom edges, so the first and last differing rows give the frame's height.
    int const x = first->Size.x / 2;
    for (int y = 0; y < first->Size.y && y < second->Size.y; ++y) {
      MColor const a = shot.GetItem(first->TotalPosition.x + x, first->TotalPosition.y + y);
      MColor const b = shot.GetItem(second->TotalPosition.x + x, second->TotalPosition.y + y);
      if (!(a == b)) differing.push_back(y);
    }
    // This must be an ASSERT: it leaves the test before front() and back() are called on an empty
    // vector, which would be undefined behaviour.
    ASSERT_FALSE(differing.empty()) << "the focus does not show";
    // With a share 200 pixels high, the first differing row must lie below row 50 and the last
    // above row 150. A frame around the whole share would differ near rows 0 and 199 and fail both
    // checks.
    EXPECT_GT(differing.front(), first->Size.y / 4) << "the frame starts at the top of the box's share";
    EXPECT_LT(differing.back(), first->Size.y * 3 / 4) << "the frame ends at the bottom of the box's share";
  }
}

TEST_F(WizardTest, AMissingNameThrows) {
  Load(R"(<setup/>)");
  // Caught by hand because the message is checked too. If the constructor returns normally,
  // ADD_FAILURE marks the test failed; an exception of another type is not caught here and fails
  // it as well.
  try {
    MSetupWindow window(*library);
    ADD_FAILURE() << "built";
  } catch (MException const& e) {
    EXPECT_EQ(Text(e.message), "Could not find required attribute (name).");
  }
}

// ---- software removed first ----

class PreUninstallTest : public WizardTest {
protected:
  // An installed product: its folder with setup.state and the installer copy, whose program
  // appends its arguments to the record and, after a pause, its end. Registered unless told not.
  std::string Product(std::string const& name, bool registered = true) {
    std::string const folder = "products/" + name;
    std::string const program = folder + "/setup.app/Contents/MacOS/setup.bin";
    temp.WriteFile(folder + "/setup.state", "<setup/>");
    // The pause makes overlapping runs visible. If the second program were started before the
    // first had ended, its "uninstall" line would land between the first one's two lines. "$*"
    // writes the arguments received, so "A uninstall" means that the program got the single
    // argument "uninstall".
    temp.WriteFile(program, "#!/bin/sh\necho \"" + name + " $*\" >> '" + temp.At("record") + "'\nsleep 0.2\necho \"" +
                                name + " end\" >> '" + temp.At("record") + "'\n");
    // The program needs the execute bits to be started. Mode 0755 also leaves writing to the owner
    // alone, so in the root test below the owner is what decides.
    chmod(temp.At(program).c_str(), 0755);
    // The entries add up over the calls, and the registry file is rewritten with the whole list
    // each time. After products A and B it names both; an unregistered product exists on disk but
    // gets no entry.
    if (registered) registry_ += "<" + name + " path=\"" + temp.At(folder) + "\"/>";
    temp.WriteFile("root/Library/Application Support/Quorvant/MInstallations.dat",
                   "<Installations>" + registry_ + "</Installations>");
    return temp.At(program);
  }
  // Besides returning the XML, this creates and registers both products, so it has to run before
  // the window is built.
  std::string Definition() {
    Product("A");
    Product("B");
    return R"(<setup name="P"><uninstall>A</uninstall><uninstall>B</uninstall></setup>)";
  }

private:
  std::string registry_;
};

TEST_F(PreUninstallTest, YesRunsEachUninstallerInTurn) {
  Load(Definition());
  Calls calls;
  // The question is asked inside the window's constructor, so the answer must be in the script
  // before the window is declared.
  AnswerInto(calls, 0);
  MSetupWindow window(*library);
  EXPECT_EQ(calls, (Calls{"box: Setup needs to uninstall following software from your computer.\n\nA\nB\n\nDo you "
                          "want to proceed?"}));
  EXPECT_EQ(temp.ReadFile("record"), "A uninstall\nA end\nB uninstall\nB end\n");
}

TEST_F(PreUninstallTest, NoRunsNothingAndTheWizardIsBuilt) {
  Load(Definition());
  Calls calls;
  AnswerInto(calls, 1);
  MSetupWindow window(*library);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_FALSE(temp.Present("record"));
  // Declining is not an error: the window still gets the four fixed pages, as with a definition
  // that removes nothing.
  EXPECT_EQ(window.pages.GetCount(), 4);
}

TEST_F(PreUninstallTest, NothingToRemoveAsksNothing) {
  // A program named without a folder is never looked for along PATH.
  std::string const elsewhere = Product("C", false);
  // PATH leads straight to the folder with product C's setup.bin, so a search along PATH would
  // find a program that can run, and the question would be asked.
  ScopedEnvironment path("PATH", std::filesystem::path(elsewhere).parent_path().c_str());
  // Three ways to find nothing: a full path to a file that does not exist, a name with no
  // registration, and a bare file name. No answer is scripted, so a question would find the script
  // empty.
  Load("<setup name=\"P\"><uninstall Execute=\"" + temp.At("missing/setup.bin") +
       "\">A</uninstall><uninstall>Not Installed Anywhere</uninstall><uninstall "
       "Execute=\"setup.bin\">C</uninstall></setup>");
  MSetupWindow window(*library);
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

TEST_F(PreUninstallTest, AsRootAProgramOthersMayChangeNeverRuns) {
  // Giving a file to another owner takes root's rights, so without them the situation cannot be
  // set up.
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  std::string const program = Product("A");
  ASSERT_EQ(chown(program.c_str(), 4321, 4321), 0);
  Load(R"(<setup name="P"><uninstall>A</uninstall></setup>)");
  Calls calls;
  // The user agrees to the removal, so the missing record below is due to the program's owner and
  // not to the answer.
  AnswerInto(calls, 0);
  MSetupWindow window(*library);
  EXPECT_FALSE(temp.Present("record"));
  // Root's own program in root's folders runs.
  ASSERT_EQ(chown(program.c_str(), 0, 0), 0);
  // Calls the runner directly with the same path, so the owner is what has changed. The record is
  // read straight afterwards and already holds "A end", so the call must wait for the program to
  // finish.
  MRunUninstaller(Utf8(program));
  EXPECT_EQ(temp.ReadFile("record"), "A uninstall\nA end\n");
}

// ---- navigation over test pages ----

class NavigationTest : public WizardTest {
protected:
  NavigationTest() { Load(R"(<setup name="P"/>)"); }
  // Builds a window whose ordinary pages are p0, p1 and so on, behaving as the given answers say;
  // `result` does the same for the result pages. The factory is local and gone on return, so the
  // window may use it only while being constructed. The constructor already enters the first page,
  // so the log holds entries such as "p0.Do(0)" when this returns.
  std::unique_ptr<MSetupWindow> Build(std::vector<Answers> chain, Answers result = {}) {
    TestFactory factory(std::move(chain), calls);
    factory.result = result;
    auto window = std::make_unique<MSetupWindow>(*library, factory);
    return window;
  }
  std::string Current(MSetupWindow& w) { return w.currentPage ? Text(w.currentPage->ID) : std::string(); }
  // A button's click runs from the global event queue at the loop's next tick. The user clicks
  // the page as it is drawn: a click before that presses nothing.
  void Click(char const* id) {
    system.ScriptCall([this] {
      MControl& window = *system.GetInnermostModalWindow();
      window.PerformInvalidate();
      system.Update(window);
    });
    system.ScriptClick(MString(), MString(id));
    // Pumps the queue so that the click has taken effect before the next scripted step. If the
    // click opens a box, the box runs inside this pump and takes the next action of the script;
    // that is why tests queue its answer right after Click.
    system.ScriptCall([] { guitest::PumpEvents(); });
  }
  // Runs `check` inside the modal run, then ends it with cancel.
  void Then(std::function<void()> check) {
    system.ScriptCall(std::move(check));
    system.ScriptEndModal(MModalValue::Cancel);
  }
  // One log for page calls and message boxes, so that their order relative to each other can be
  // checked. Build adds to it as well; tests that care about a click alone clear it after
  // building.
  Calls calls;
};

TEST_F(NavigationTest, ButtonStatesFollowThePage) {
  auto w = Build({Answers{}, Answers{}});
  // Page 0: Previous disabled although the page allows it.
  EXPECT_EQ(Current(*w), "p0");
  EXPECT_FALSE(w->prevButton->Flags.Enabled);
  EXPECT_TRUE(w->nextButton->Flags.Enabled);
  EXPECT_TRUE(w->exitButton->Flags.Visible);
  // The last element, the error page, a result page: Next disabled, both hidden.
  w->pages[1]->SetVisible(0);
  w->errorPage->Process(0);
  EXPECT_FALSE(w->nextButton->Flags.Enabled);
  EXPECT_FALSE(w->nextButton->Flags.Visible);
  EXPECT_FALSE(w->prevButton->Flags.Visible);
  // An ordinary page that is neither first nor last.
  w->errorPage->SetVisible(0);
  w->pages[1]->Process(0);
  EXPECT_TRUE(w->prevButton->Flags.Enabled && w->prevButton->Flags.Visible);
  Answers noExit;
  // The two refusals show differently: a page without exit hides the button, while a page without
  // next leaves the button disabled.
  noExit.exit = false;
  noExit.next = false;
  auto v = Build({noExit});
  EXPECT_FALSE(v->exitButton->Flags.Visible);
  EXPECT_FALSE(v->nextButton->Flags.Enabled);
}

TEST_F(NavigationTest, ExitAsksOnAnOrdinaryPage) {
  struct Case {
    char const* exitconfirm;  // null: none
    int answer;
    char const* expected;
  } const cases[] = {
      {nullptr, 0, "Are you sure you want to exit the installation."},
      {"Really stop?", 0, "Really stop?"},
      {nullptr, 1, "Are you sure you want to exit the installation."},
  };
  for (Case const& c : cases) {
    Load(c.exitconfirm ? std::string("<setup name=\"P\" exitconfirm=\"") + c.exitconfirm + "\"/>"
                       : std::string("<setup name=\"P\"/>"));
    calls.clear();
    auto w = Build({Answers{}});
    // Drops what Build logged while entering p0, so that the comparison below starts at the click.
    calls.clear();
    Click("Exit");
    AnswerInto(calls, c.answer);
    Then([&] {
      if (c.answer == 0) {
        EXPECT_EQ(Current(*w), "onabort");
        EXPECT_FALSE(w->pages[0]->Flags.Visible);
      } else {
        EXPECT_EQ(Current(*w), "p0");
        EXPECT_TRUE(w->pages[0]->Flags.Visible);
      }
    });
    EXPECT_EQ(w->RunModal(), MModalValue::Cancel);
    // After Yes, the page's own DoExit runs before the abort page is entered. After No, the
    // question is the sole entry: no page method may have been called.
    Calls const expected =
        c.answer == 0 ? Calls{std::string("box: ") + c.expected, "p0.DoExit", "onabort.Do(0)", "onabort.RunPage"}
                      : Calls{std::string("box: ") + c.expected};
    EXPECT_EQ(calls, expected) << c.expected;
  }
}

TEST_F(NavigationTest, ExitOnAResultPageEndsTheRunWithCancel) {
  auto w = Build({Answers{}});
  // The first Exit asks, and Yes leads to onabort. The second is pressed on that result page,
  // where no question comes, so one scripted answer is enough and the run ends by itself.
  Click("Exit");
  AnswerInto(calls, 0);
  Click("Exit");
  EXPECT_EQ(w->RunModal(), MModalValue::Cancel);
  EXPECT_EQ(calls.back(), "onabort.DoExit");
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

TEST_F(NavigationTest, SelfSkippingPagesCommitInBothDirections) {
  Answers skip;
  skip.skipForward = skip.skipBackward = true;
  auto w = Build({Answers{}, skip, Answers{}});
  calls.clear();
  Click("Next");
  Click("Prev");
  Then([&] { EXPECT_EQ(Current(*w), "p0"); });
  w->RunModal();
  // The argument of Do is the direction, 0 forward and 1 back. Going forward, p1 skips itself
  // through DoNext, so p2 is entered before p1's own RunPage. Going back, p1 skips again and still
  // commits with DoNext, not DoPrev; then p0 is entered and the RunPage calls unwind from p0 to
  // p1.
  EXPECT_EQ(calls, (Calls{"p0.DoNext", "p1.Do(0)", "p1.DoNext", "p2.Do(0)", "p2.RunPage", "p1.RunPage", "p2.DoPrev",
                          "p1.Do(1)", "p1.DoNext", "p0.Do(1)", "p0.RunPage", "p1.RunPage"}));
}

TEST_F(NavigationTest, RunsThatGoOffTheChainEndWithOk) {
  Answers backSkip;
  backSkip.skipBackward = true;
  Answers skip;
  skip.skipForward = skip.skipBackward = true;
  {
    // Back onto a first page that skips itself.
    auto w = Build({backSkip, Answers{}});
    // Next leaves p0 for p1. On the way back p0 skips itself, and since no page lies before it the
    // run ends, with Ok rather than Cancel.
    Click("Next");
    Click("Prev");
    EXPECT_EQ(w->RunModal(), MModalValue::Ok);
  }
  {
    // Every later page skips itself: no result page is shown.
    calls.clear();
    auto w = Build({Answers{}, skip, skip});
    Click("Next");
    EXPECT_EQ(w->RunModal(), MModalValue::Ok);
    // rfind with position 0 tests for a prefix: the result pages' names begin with "on", while the
    // chain's test pages begin with "p".
    for (std::string const& call : calls) EXPECT_EQ(call.rfind("on", 0), std::string::npos) << call;
  }
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

TEST_F(NavigationTest, RunPageFollowsTheChainDeepestFirst) {
  Answers skip;
  skip.skipForward = true;
  auto w = Build({skip, skip, Answers{}});
  // A skipping page enters the next one from within its own processing, so the calls nest: Do and
  // DoNext run down the chain from p0 to p2, and RunPage comes back up from p2 to p0.
  EXPECT_EQ(calls, (Calls{"p0.Do(0)", "p0.DoNext", "p1.Do(0)", "p1.DoNext", "p2.Do(0)", "p2.RunPage", "p1.RunPage",
                          "p0.RunPage"}));
  EXPECT_EQ(Current(*w), "p2");
  EXPECT_FALSE(w->pages[0]->Flags.Visible);
  EXPECT_TRUE(w->pages[2]->Flags.Visible);
}

TEST_F(NavigationTest, AnErrorInDoGoesToTheErrorPageThenTheBox) {
  Answers failing;
  failing.throwInDo = true;
  // p0 fails while the constructor enters it, so the box's answer has to be scripted before Build.
  AnswerInto(calls, 0);
  auto w = Build({failing});
  // The error page is entered before the box is shown, so the user reads the message with that
  // page behind it. The failed page's RunPage still follows, as the processing unwinds.
  EXPECT_EQ(calls, (Calls{"p0.Do(0)", "onerror.Do(0)", "onerror.RunPage", "box: p0 failed", "p0.RunPage"}));
  EXPECT_EQ(Current(*w), "onerror");
  EXPECT_FALSE(w->pages[0]->Flags.Visible);
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

TEST_F(NavigationTest, ErrorsOfTheButtonActionsGoToTheErrorPage) {
  struct Case {
    char const* name;
    void (*set)(Answers&);
    char const* button;
    bool askFirst;
  } const cases[] = {
      {"DoNext", [](Answers& a) { a.throwInDoNext = true; }, "Next", false},
      {"DoPrev", [](Answers& a) { a.throwInDoPrev = true; }, "Prev", false},
      {"DoExit", [](Answers& a) { a.throwInDoExit = true; }, "Exit", true},
  };
  for (Case const& c : cases) {
    Answers failing;
    c.set(failing);
    calls.clear();
    // The failing page is the second one, because Previous is disabled on the first and its case
    // could not be pressed there.
    auto w = Build({Answers{}, failing});
    Click("Next");
    calls.clear();
    Click(c.button);
    // The Exit case needs two answers: the first goes to the exit question, and the next one,
    // queued for each case, to the box with the error.
    if (c.askFirst) AnswerInto(calls, 0);
    AnswerInto(calls, 0);
    Then([&] {
      EXPECT_EQ(Current(*w), "onerror") << c.name;
      EXPECT_FALSE(w->pages[1]->Flags.Visible) << c.name;
    });
    // The program goes on: the run ends only by the script's cancel.
    EXPECT_EQ(w->RunModal(), MModalValue::Cancel) << c.name;
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.back(), "box: p1 failed") << c.name;
    EXPECT_EQ(system.GetPendingActionCount(), 0);
  }
}

TEST_F(NavigationTest, TheWindowManagersCloseIsTheExitButton) {
  auto w = Build({Answers{}});
  // CanClose refuses even though the request is accepted: it sets off the Exit button's action,
  // and the question then decides. It is called from the script so that this happens inside the
  // modal run.
  system.ScriptCall([&] { EXPECT_FALSE(w->CanClose()); });
  AnswerInto(calls, 1);
  Then([&] {
    EXPECT_EQ(Current(*w), "p0");
    EXPECT_TRUE(w->pages[0]->Flags.Visible);
  });
  EXPECT_EQ(w->RunModal(), MModalValue::Cancel);
  EXPECT_EQ(calls, (Calls{"p0.Do(0)", "p0.RunPage", "box: Are you sure you want to exit the installation."}));
  // Without Exit the close request is ignored.
  Answers noExit;
  noExit.exit = false;
  calls.clear();
  auto v = Build({noExit});
  EXPECT_FALSE(v->CanClose());
  EXPECT_EQ(calls, (Calls{"p0.Do(0)", "p0.RunPage"}));
}

// ---- the heading and addresses ----

TEST_F(WizardTest, TheHeadingAndAddresses) {
  MControl window(nullptr, MString("w"));
  MStaticHeader hello(&window, MString("h"), MString("Hello"));
  EXPECT_NE(hello.GetContent().Data().document, nullptr);
  EXPECT_TRUE(hello.Flags.Plastic);
  MStaticHeader empty(&window, MString("e"), MString());
  EXPECT_EQ(empty.GetContent().Data().document, nullptr);
  EXPECT_EQ(Text(empty.GetContent().GetText()), "");
  EXPECT_TRUE(MPathFormat<0>::IsURL(MString("a://b")));
  EXPECT_TRUE(MPathFormat<0>::IsURL(MString("x http://y")));
  EXPECT_FALSE(MPathFormat<0>::IsURL(MString("/a/b")));
}

// ---- path macros ----

class MacroTest : public NavigationTest {
protected:
  std::string Expand(MSetupWindow& w, std::string const& text) { return Text(w.ExpandPathString(Utf8(text))); }
};

TEST_F(MacroTest, SystemFoldersAndTheBundleExtension) {
  auto w = Build({Answers{}});
  std::string const home = temp.At("home");
  EXPECT_EQ(Expand(*w, "{userdata}/x"), home + "/Library/Application Support/Quorvant/x");
  EXPECT_EQ(Expand(*w, "{USERDATA}"), home + "/Library/Application Support/Quorvant");
  EXPECT_EQ(Expand(*w, "{programfiles}"), temp.At("root") + "/Applications");
  EXPECT_EQ(Expand(*w, "a{.exe}"), "a.app");
  // Empty braces are a macro of their own and give the user's Movies folder. An unknown name, such
  // as {data64} while x64 is off, stays in the text as written.
  EXPECT_EQ(Expand(*w, "{}"), home + "/Movies");
  EXPECT_EQ(Expand(*w, "{data64}"), "{data64}");
  EXPECT_EQ(Expand(*w, "plain"), "plain");
  EXPECT_EQ(w->macroNames.GetCount(), 43);
  EXPECT_EQ(Text(w->macroNames[0]), "{data32}");
  EXPECT_EQ(Text(w->macroNames[42]), "{.exe}");
  w->x64 = 1;
  // Setting x64 does not change the table until it is built again. The rebuild replaces the old
  // entries: the count becomes 64, not 43 + 64 = 107.
  w->InitPathMacros();
  EXPECT_EQ(w->macroNames.GetCount(), 64);
  EXPECT_EQ(Text(w->macroNames[0]), "{data32}");
  EXPECT_EQ(Text(w->macroNames[63]), "{.exe}");
  EXPECT_EQ(Expand(*w, "{data64}"), temp.At("root") + "/Library/Application Support/Quorvant");
}

TEST_F(MacroTest, AddedMacrosExpandCompletelyUntilTheNextRebuild) {
  auto w = Build({Answers{}});
  // The name is given without braces and used with them. The value holds a macro itself, {data},
  // which is expanded too, so the result contains no braces.
  w->AddPathMacro(MString("destination"), MString("{data}/Product"));
  EXPECT_EQ(Expand(*w, "{destination}/bin"), temp.At("root") + "/Library/Application Support/Quorvant/Product/bin");
  // A rebuild drops added macros, so code that rebuilds the table must add its own again
  // afterwards.
  w->InitPathMacros();
  EXPECT_EQ(Expand(*w, "{destination}"), "{destination}");
}

TEST_F(MacroTest, MacrosThatNameThemselvesStop) {
  auto w = Build({Answers{}});
  w->AddPathMacro(MString("self"), MString("/x/{self}"));
  w->AddPathMacro(MString("a"), MString("{b}"));
  w->AddPathMacro(MString("b"), MString("{a}"));
  std::string const self = Expand(*w, "{self}");
  EXPECT_EQ(self.rfind("/x/", 0), 0u);
  // Each round puts another "/x/" of 3 characters in front, so 32 rounds give at most 96; the 10
  // on top leave room for the unexpanded "{self}" at the end.
  EXPECT_LE(self.size(), 32u * 3 + 10);
  std::string const circle = Expand(*w, "{a}");
  // The two macros keep replacing each other, so which one is left depends on the round at which
  // expansion stops. Both are accepted.
  EXPECT_TRUE(circle == "{a}" || circle == "{b}") << circle;
  // A value that doubles the text stops once it passes 64 KiB.
  w->AddPathMacro(MString("twice"), MString("{twice}{twice}"));
  std::string const big = Expand(*w, "{twice}");
  // "{twice}" has 7 characters. Doubled 13 times it is 57,344 long, still under 65,536; the 14th
  // doubling gives 114,688, which passes the limit and stays below the upper bound of 262,144. A
  // limit on rounds alone would not do here: 32 doublings would need about 30 billion characters.
  EXPECT_GT(big.size(), 64u * 1024);
  EXPECT_LT(big.size(), 64u * 1024 * 4);
}

class X86HomeTest : public WizardTest {
protected:
  X86HomeTest() {
    std::filesystem::create_directories(temp.At("home (x86)"));
    // HOME is changed before a window is built, so that the macros take their user folders from
    // the new value. The member is optional because the folder is created first, in the
    // constructor's body.
    home_.emplace("HOME", temp.At("home (x86)").c_str());
    Load(R"(<setup name="P"/>)");
  }
  std::optional<ScopedEnvironment> home_;
};

TEST_F(X86HomeTest, SixtyFourBitFormsLoseX86) {
  Calls calls;
  MSetupWindow w(*library, TestFactory({Answers{}}, calls));
  w.x64 = 1;
  w.InitPathMacros();
  std::string const base = temp.At("home (x86)") + "/Library/Application Support/Quorvant";
  // The expected folder loses the space along with "(x86)": "home (x86)" becomes "home". With x64
  // on, the form without a number is stripped like the 64 form, and just the 32 form keeps the
  // real folder.
  std::string const stripped = temp.At("home") + "/Library/Application Support/Quorvant";
  EXPECT_EQ(Text(w.ExpandPathString(MString("{userdata32}"))), base);
  EXPECT_EQ(Text(w.ExpandPathString(MString("{userdata}"))), stripped);
  EXPECT_EQ(Text(w.ExpandPathString(MString("{userdata64}"))), stripped);
}

// ---- the installation road ----

namespace {
// The update manager is passed as a plain function without arguments, so it reports through these
// variables. They outlast a test: each test sets what it relies on and puts updateThrows back.
int updates = 0;
std::string updateFolder;
bool updateThrows = false;
void RecordUpdate() {
  ++updates;
  updateFolder = std::filesystem::current_path().string();
  if (updateThrows) MThrow(0, "No connection to the update server.");
}
}  // namespace

TEST_F(WizardTest, TheUpdateManagerOpensOnlyWhenAllFourConditionsHold) {
  std::filesystem::create_directories(temp.At("installed/setup.app"));
  std::string const installed = temp.At("installed/setup.app");
  // The first row meets all the conditions; each later row breaks one of them. An address or
  // element may be missing, the attribute absent or other than "1" ("yes" does not count), or the
  // installed path empty.
  struct Case {
    char const* xml;
    bool installedPath;
    bool opens;
  } const cases[] = {
      {R"(<s name="P" updateaddress="h"><executeupdate enabled="1"/></s>)", true, true},
      {R"(<s name="P"><executeupdate enabled="1"/></s>)", true, false},
      {R"(<s name="P" updateaddress="h"><executeupdate enabled="0"/></s>)", true, false},
      {R"(<s name="P" updateaddress="h"><executeupdate enabled="yes"/></s>)", true, false},
      {R"(<s name="P" updateaddress="h"><executeupdate/></s>)", true, false},
      {R"(<s name="P" updateaddress="h"/>)", true, false},
      {R"(<s name="P" updateaddress="h"><executeupdate enabled="1"/></s>)", false, false},
  };
  for (Case const& c : cases) {
    Load(c.xml);
    // The run starts in another folder than the one expected, so the check of updateFolder shows
    // that the current folder was changed to the one holding setup.app before the update manager
    // was called.
    ScopedCurrentFolder folder(temp.At(""));
    updates = 0;
    bool const opened = MOpenUpdateManagerAfterInstallation(
        library->header, c.installedPath ? Utf8(installed) : MString(), RecordUpdate);
    EXPECT_EQ(opened, c.opens) << c.xml;
    EXPECT_EQ(updates, c.opens ? 1 : 0) << c.xml;
    if (c.opens) {
      EXPECT_EQ(updateFolder, temp.At("installed")) << c.xml;
    }
  }
}

TEST_F(WizardTest, AFailingUpdateIsShownAndTheInstallationStaysDone) {
  Load(R"(<s name="P" updateaddress="h"><executeupdate enabled="1"/></s>)");
  std::filesystem::create_directories(temp.At("installed/setup.app"));
  updateThrows = true;
  Calls calls;
  AnswerInto(calls, 0);
  // The result is true although the update failed: it tells that the update manager was opened.
  // The error ends in a box and is not passed on to the caller.
  EXPECT_TRUE(MOpenUpdateManagerAfterInstallation(library->header, Utf8(temp.At("installed/setup.app")), RecordUpdate));
  updateThrows = false;
  EXPECT_EQ(calls, (Calls{"box: No connection to the update server."}));
}

TEST_F(WizardTest, TheRoadEndsWithoutAModalWindowWhenTheChainEndsAtOnce) {
  Load(R"(<setup name="Demo Product"/>)");
  // This hook is shared by the whole process, so it is put back to null below before the check.
  // The definition has neither an update address nor the executeupdate element, so the count must
  // stay 0.
  MSetSetupUpdateManagerForTests(&RecordUpdate);
  updates = 0;
  app.library.Load(*archive);
  // The script holds no action: a modal run would find it dry.
  app.PerformInstallation();
  MSetSetupUpdateManagerForTests(nullptr);
  EXPECT_EQ(updates, 0);
}
