// The welcome and result pages: their text sequence, the programs and addresses they start, the
// check boxes and the update offer.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "WizardTestSupport.h"
#include "core/MEventBase.h"
#include "gui/MSystemEventParams.h"
#include "installer/MInfoSetupPage.h"
#include "installer/MSetupConfig.h"
#include "io/MFileServicesTestSeam.h"
#include "widgets/MCheckBox.h"
#include "widgets/MProgressWindow.h"
#include "widgets/MStatic.h"

using namespace wizardtest;

namespace {

class InfoPageTest : public WizardFixture {
protected:
  InfoPageTest() {
    // A program that records its working folder and its name.
    temp.WriteFile("bin/rec", "#!/bin/sh\necho \"$(pwd) $(basename \"$0\")\" >> " + temp.At("log") + "\n");
    chmod(temp.At("bin/rec").c_str(), 0755);
    temp.WriteFile("bin/opener", "#!/bin/sh\necho \"open $1\" >> " + temp.At("log") + "\n");
    chmod(temp.At("bin/opener").c_str(), 0755);
    MSetURLOpenerForTests(temp.M("bin/opener"));
  }
  ~InfoPageTest() override { MSetURLOpenerForTests(MString()); }

  // An execute item starting the recording program, waiting for it.
  std::string Exec(std::string const& label = "", std::string const& extra = "") {
    return "<execute destination=\"" + temp.At("bin/rec") + "\" wait=\"1\"" + extra + ">" + label + "</execute>";
  }
  std::unique_ptr<MSetupWindow> Open(std::string const& onstart, std::string const& root = "") {
    Load("<setup name=\"Demo Product\"" + root + "><onstart>" + onstart + "</onstart></setup>");
    return std::make_unique<MSetupWindow>(*library);
  }
  // The opener is not waited for: the log is read once it holds the expected number of lines.
  std::string Log(size_t lines = 0) {
    for (int i = 0; i < 3000 && Count(LogNow()) < lines; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return LogNow();
  }
  static size_t Count(std::string const& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); }
  std::string LogNow() { return std::filesystem::exists(temp.At("log")) ? temp.ReadFile("log") : std::string(); }
  static MInfoSetupPage& Page(MSetupWindow& w, int index = 0) { return dynamic_cast<MInfoSetupPage&>(*w.pages[index]); }
  static std::string Shown(MInfoSetupPage& page) { return Text(page.infoText->GetContent().GetText()); }
  static std::string Title(MInfoSetupPage& page) { return Text(page.header->GetContent().GetText()); }
  static std::string Current(MSetupWindow& w) { return w.currentPage ? Text(w.currentPage->ID) : std::string(); }
  static std::vector<MCheckBox*> Boxes(MInfoSetupPage& page) {
    std::vector<MCheckBox*> boxes;
    for (int i = 0; i < page.Children.GetCount(); ++i)
      if (auto* box = dynamic_cast<MCheckBox*>(page.Children[i])) boxes.push_back(box);
    return boxes;
  }
  static void Toggle(MCheckBox& box) {
    box.Click(0, 0);
    MEventProcessor::Global.ExecuteEvents();
  }
};

}  // namespace

TEST_F(InfoPageTest, TextsShowInTurnAndExecuteRunsWhenPassed) {
  auto w = Open("<info title=\"One\">first</info>" + Exec() + "<info title=\"Two\">second</info>");
  MInfoSetupPage& page = Page(*w);
  ASSERT_EQ(Current(*w), "onstart");
  EXPECT_EQ(Shown(page), "first");
  EXPECT_EQ(Title(page), "<left><l1><cgreen>One</left><p>");
  EXPECT_EQ(Log(), "");
  page.ProcessNextClick();
  EXPECT_EQ(Current(*w), "onstart");
  EXPECT_EQ(Shown(page), "second");
  EXPECT_EQ(Log(), temp.At("bin") + " rec\n");
  page.ProcessNextClick();
  EXPECT_FALSE(page.IsVisible());
  EXPECT_EQ(w->RunModal(), MModalValue::Ok);
  // Back on the welcome page the sequence starts again, its execute included.
  page.Process(1);
  EXPECT_EQ(Shown(page), "first");
  page.ProcessNextClick();
  EXPECT_EQ(Log(), temp.At("bin") + " rec\n" + temp.At("bin") + " rec\n");
}

// The text, its heading and the boxes' labels, often with an address in them, keep their own letter
// case; the wizard's buttons are drawn in capitals.
TEST_F(InfoPageTest, BodyTextsKeepTheirLetterCase) {
  auto w = Open("<info title=\"Done\">Visit http://www.example.invalid</info>" +
                Exec("Open http://www.example.invalid"));
  MInfoSetupPage& page = Page(*w);
  auto boxes = Boxes(page);
  ASSERT_EQ(boxes.size(), 1u);
  struct Case {
    char const* what;
    MControl* control;
    bool capitals;
  } const cases[] = {
      {"heading", page.header, false},
      {"Next", w->nextButton, true},
      {"text", page.infoText, false},
      {"execute box", boxes[0], false},
  };
  for (Case const& c : cases) EXPECT_EQ(c.control->Flags.UpperCaseText, c.capitals) << c.what;
}

TEST_F(InfoPageTest, CheckBoxesSwitchExecuteItems) {
  struct Case {
    char const* name;
    std::string extra;
    int toggles;
    bool runs;
  } const cases[] = {
      {"checked", "", 0, true},
      {"unchecked by the user", "", 1, false},
      {"enabled 0 stays off", " enabled=\"0\"", 0, false},
      {"enabled 0 toggled twice", " enabled=\"0\"", 2, true},
  };
  for (Case const& c : cases) {
    std::filesystem::remove(temp.At("log"));
    auto w = Open("<info>a</info>" + Exec("Run", c.extra) + "<info>b</info>");
    MInfoSetupPage& page = Page(*w);
    auto boxes = Boxes(page);
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes[0]->GetCheck(), 1) << c.name;
    for (int i = 0; i < c.toggles; ++i) Toggle(*boxes[0]);
    page.ProcessNextClick();
    EXPECT_EQ(Log().empty(), !c.runs) << c.name;
  }
}

TEST_F(InfoPageTest, DestinationsOfEveryKind) {
  temp.WriteFile("bin/plain", "#!/bin/sh\nexit 0\n");
  chmod(temp.At("bin/plain").c_str(), 0644);
  // No label: no box, runs. Missing file: passed over. An address opens through the opener.
  auto w = Open("<info>a</info>" + Exec() + "<execute destination=\"" + temp.At("none") +
                "\"/><execute destination=\"http://example.invalid/x\" wait=\"1\"/><info>b</info>");
  MInfoSetupPage& page = Page(*w);
  EXPECT_TRUE(Boxes(page).empty());
  page.ProcessNextClick();
  EXPECT_EQ(Log(2), temp.At("bin") + " rec\nopen http://example.invalid/x\n");

  // A file without an execute bit: an error box, and the walk goes on.
  std::filesystem::remove(temp.At("log"));
  auto v = Open("<info>a</info><execute destination=\"" + temp.At("bin/plain") + "\" wait=\"1\"/>" + Exec() +
                "<info>b</info>");
  Calls calls;
  AnswerInto(calls, 0);
  Page(*v).ProcessNextClick();
  EXPECT_EQ(calls, (Calls{"box: Could not execute file \"" + temp.At("bin/plain") + "\"."}));
  EXPECT_EQ(Log(), temp.At("bin") + " rec\n");
  EXPECT_EQ(Shown(Page(*v)), "b");
}

TEST_F(InfoPageTest, BuiltInTypes) {
  struct Case {
    char const* type;
    char const* title;
    std::string text;
  } const cases[] = {
      {"Introduction", "Welcome to Demo Product installation wizard.",
       "<p>You are going to install Demo Product.</p> It is strongly recommended that you uninstall any previous "
       "version of Demo Product and exit all programs before proceeding to installation. "},
      {"SUCCESS", "Installation successfully finished.",
       std::string("<p>Thank you for choosing Demo Product. For more information about Quorvant products see <cgreen>") +
           MSetupConfig::WebAddress + "</cgreen>."},
      {"error", "Installation has not been completed.",
       "An error occured during installation. It is usually caused by corrupt installation files or insufficient "
       "rights."},
      {"abort", "Installation has been aborted.",
       "You have aborted the installation. Launch the installation wizard again to install the software."},
      {"other", "Own", "own text"},
  };
  for (Case const& c : cases) {
    auto w = Open(std::string("<info type=\"") + c.type + "\" title=\"Own\">own text</info>");
    MInfoSetupPage& page = Page(*w);
    EXPECT_EQ(Title(page), std::string("<left><l1><cgreen>") + c.title + "</left><p>") << c.type;
    EXPECT_EQ(Shown(page), c.text) << c.type;
  }
}

// After Ignore the success text names the files left out, up to twenty of them.
TEST_F(InfoPageTest, ASuccessNamesTheFilesTheUserChoseToLeaveOut) {
  auto w = Open("<info type=\"success\"/>");
  MXmlItem info;
  info.SetAttribute(MString("type"), MString("success"));
  MString title;
  std::string const plain = Text(Page(*w).GetInfoContent(info, title));
  std::string names;
  for (int i = 0; i < 21; ++i) {
    w->skippedFiles.Add(Utf8("/A/f" + std::to_string(i)));
    if (i < 20) names += "<p>/A/f" + std::to_string(i);
  }
  EXPECT_EQ(Text(Page(*w).GetInfoContent(info, title)),
            plain + "<p>These files were not installed, as you chose to ignore them:" + names + "<p>and 1 more");
}

TEST_F(InfoPageTest, TheUpdateOfferSitsAboveTheBoxesUnchecked) {
  struct Case {
    char const* root;
    char const* enabled;
    bool offered;
  } const cases[] = {
      {" updateaddress=\"u\"", "1", true},
      {" updateaddress=\"u\"", "0", false},
      {"", "1", false},
  };
  for (Case const& c : cases) {
    Load(std::string("<setup name=\"P\"") + c.root + "><executeupdate enabled=\"" + c.enabled +
         "\"/><onsuccess><info>done</info>" + Exec("first") + Exec("second") + "</onsuccess></setup>");
    MSetupWindow w(*library);
    auto& page = dynamic_cast<MInfoSetupPage&>(*FindControl(w, "onsuccess"));
    w.Show();
    MXmlItem& update = *w.GetDefinition().GetExistingSubItem(MString("executeupdate"));
    auto boxes = Boxes(page);
    ASSERT_EQ(boxes.size(), c.offered ? 3u : 2u) << c.root << c.enabled;
    // Top to bottom: the offer, then the execute labels in definition order.
    std::sort(boxes.begin(), boxes.end(), [](MCheckBox* a, MCheckBox* b) { return a->Position.y < b->Position.y; });
    std::vector<std::string> labels;
    for (MCheckBox* box : boxes) labels.push_back(Text(box->GetContent().GetText()));
    EXPECT_EQ(labels.back(), "second");
    EXPECT_EQ(labels[labels.size() - 2], "first");
    if (!c.offered) continue;
    EXPECT_EQ(labels[0].rfind("<b>Search for updates</b>", 0), 0u);
    EXPECT_EQ(boxes[0]->GetCheck(), 0);
    EXPECT_EQ(Text(update.GetExistingAttribute(MString("enabled"))), "0");
    Toggle(*boxes[0]);
    EXPECT_EQ(Text(update.GetExistingAttribute(MString("enabled"))), "1");
  }
}

TEST_F(InfoPageTest, ExitRunsTheRestAndOnlyExecutesSkipThePage) {
  // The success page is reached at once (no chain pages before it): Exit runs the trailing item.
  Load("<setup name=\"P\"><onsuccess><info type=\"success\"/>" + Exec() + "</onsuccess></setup>");
  {
    MSetupWindow w(*library);
    ASSERT_EQ(Current(w), "onsuccess");
    EXPECT_EQ(Log(), "");
    w.currentPage->ProcessExitClick();
    EXPECT_EQ(Log(), temp.At("bin") + " rec\n");
    EXPECT_EQ(w.RunModal(), MModalValue::Cancel);
  }
  std::filesystem::remove(temp.At("log"));
  Load("<setup name=\"P\"><onsuccess>" + Exec() + Exec() + "</onsuccess></setup>");
  MSetupWindow w(*library);
  EXPECT_EQ(Log(), temp.At("bin") + " rec\n" + temp.At("bin") + " rec\n");
  EXPECT_EQ(w.RunModal(), MModalValue::Ok);
}

// A program the page waits for runs while the windows' loop goes on (the script's steps run in it):
// a box says it is awaited, and neither a close of either window nor Return, Space or Escape on the
// box stops the program, asks about it or lets the run walk on beside it. The program ends when the
// test lets it; what follows it runs after.
TEST_F(InfoPageTest, AnAwaitedProgramLeavesTheWindowsAnswering) {
  // It gives up after a minute, so that a wait that blocks the loop fails rather than hangs.
  temp.WriteFile("bin/held", "#!/bin/sh\ni=0\nwhile [ ! -e " + temp.At("go") +
                                 " ] && [ $i -lt 6000 ]; do sleep 0.01; i=$((i+1)); done\necho held >> " +
                                 temp.At("log") + "\n");
  chmod(temp.At("bin/held").c_str(), 0755);
  Load("<setup name=\"P\"><onsuccess><info type=\"success\"/><execute destination=\"" + temp.At("bin/held") +
       "\" wait=\"1\"/>" + Exec() + "</onsuccess></setup>");
  MSetupWindow w(*library);
  w.Show();
  ASSERT_EQ(Current(w), "onsuccess");
  std::string box;
  bool boxRefused = false, exitRefused = false, ranBeside = true;
  bool looped = false;
  system.ScriptCall([&] {
    looped = LogNow().empty();
    auto* waiting = dynamic_cast<MProgressWindow*>(system.GetInnermostModalWindow());
    ASSERT_NE(waiting, nullptr) << "no box tells of the wait";
    box = Text(waiting->Lines[0]->GetContent().GetText());
    MOnNotifyParams closeBox(waiting);
    waiting->OnCloseHandler(closeBox);
    boxRefused = system.GetInnermostModalWindow() == waiting && waiting->IsWindowVisible();
    MOnNotifyParams closeWizard(&w);
    w.OnCloseHandler(closeWizard);
    exitRefused = w.IsWindowVisible() && system.GetInnermostModalWindow() == waiting;
    // The keys a user tries on the box; what they queue runs in the loop's next ticks.
    system.PressKey(*waiting, MSystemEventParams::KeyCodeReturn, 0);
    system.TypeText(*waiting, MString(" "));
    system.PressKey(*waiting, MSystemEventParams::KeyCodeEscape, 0);
  });
  system.ScriptAdvanceClock(100);
  bool stillWaiting = false;
  system.ScriptCall([&] {
    auto* waiting = dynamic_cast<MProgressWindow*>(system.GetInnermostModalWindow());
    stillWaiting = waiting && waiting->IsWindowVisible() && waiting->Cancelled == 0 && w.IsWindowVisible();
  });
  system.ScriptAdvanceClock(100);
  system.ScriptCall([&] {
    ranBeside = !LogNow().empty();
    temp.WriteFile("go", "");
  });
  w.currentPage->ProcessExitClick();
  EXPECT_TRUE(looped) << "the loop did not run while the program ran";
  EXPECT_EQ(box, "Waiting for held to end...");
  EXPECT_TRUE(boxRefused);
  EXPECT_TRUE(exitRefused);
  EXPECT_TRUE(stillWaiting) << "a key ended the wait";
  EXPECT_TRUE(system.GetAlerts().empty()) << "a key asked: " << Text(system.GetAlerts().front());
  EXPECT_FALSE(ranBeside) << "the run walked on while the program ran";
  EXPECT_EQ(Log(2), "held\n" + temp.At("bin") + " rec\n");
  EXPECT_EQ(system.GetPendingActionCount(), 0);
  EXPECT_EQ(w.RunModal(), MModalValue::Cancel);
}
