/*
 * Checks the script player that stands in for a user. First the text of a script is parsed, with
 * bad lines named in the exception and good lines read into rules; then whole scripts are played
 * against real boxes and windows under the headless fixture. In the played tests the script is
 * installed before the window or box is shown, the modal call lets its rules act, and the call's
 * result and the transcript file show what happened. Time there is the fixture's virtual clock,
 * except where a worker thread sleeps for real. Two tests expect the program to exit, so they run
 * their statements in a child process.
 */
#include "installer/script/MSetupScript.h"
#include "io/MClipboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <vector>

#include "core/MException.h"
#include "core/MThread.h"
#include "gui/MTimer.h"
#include "gui/MLayouts.h"
#include "gui/MYesNo.h"
#include "installer/MComponentListBoxItem.h"
#include "io/MXmlItem.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MTempFolder.h"
#include "tests/support/MTestText.h"
#include "lists/MDirectoryDialog.h"
#include "lists/MDirectoryTreeControl.h"
#include "lists/RegisterLists.h"
#include "widgets/MCheckBox.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MProgressWindow.h"
#include "widgets/MStatic.h"
#include "widgets/RegisterWidgets.h"

namespace {

TEST(SetupScriptParse, BadLinesAreNamed) {
  struct Row {
    char const* text;
    char const* message;
  } const rows[] = {
      {"", "Window script line 0: the script is empty."},
      {"wayland\n", "Window script line 1: the first line must be \"headless\" or \"x11\"."},
      {"x11\n# note\nwindow a | jump | b\n", "Window script line 3: unknown action."},
      {"x11\nwindow a | click\n", "Window script line 2: the action needs a target."},
      {"x11\nwindow a | check | box\n", "Window script line 2: the action needs a value."},
      {"x11\nwindow a | clickcheck | list\n", "Window script line 2: the action needs a value."},
      {"x11\nwindow a | end | maybe\n", "Window script line 2: unknown modal value."},
      {"x11\npanel a | stop\n", "Window script line 2: a rule starts with \"window\" or \"box\"."},
      {"x11\nlimit 0\n", "Window script line 2: the limit must be a positive number of milliseconds."},
      {"x11\nafter 0 window a | stop\n", "Window script line 2: \"after\" needs a positive number of milliseconds."},
      {"x11\nafter 100\n", "Window script line 2: \"after\" needs a positive number of milliseconds."},
  };
  // Each row gets a script of its own, so what a failed parse left behind cannot reach the next
  // row.
  for (Row const& row : rows) {
    MSetupScript script;
    try {
      script.Parse(row.text);
      // Reached only when Parse accepts the bad text; without it a row that threw nothing would
      // pass unnoticed.
      ADD_FAILURE() << row.text;
    } catch (MException& e) {
      EXPECT_EQ(Text(e.message), row.message);
    }
  }
  MSetupScript script;
  // Settings and rules share one text: three settings, then two rules in the order written. In the
  // second rule the value stops at the next bar, so it is "a" and not "a | b".
  script.Parse(
      "headless\ntranscript /tmp/t\nlimit 250\nbox corrupt | answer | No\nwindow Setup | type | name | a | b\n");
  EXPECT_EQ(script.windowSystem, "headless");
  EXPECT_EQ(script.transcript, "/tmp/t");
  EXPECT_EQ(script.limitMs, 250);
  ASSERT_EQ(script.rules.size(), 2u);
  EXPECT_TRUE(script.rules[0].box);
  EXPECT_EQ(script.rules[0].key, "corrupt");
  EXPECT_EQ(script.rules[1].target, "name");
  EXPECT_EQ(script.rules[1].value, "a");
  // Quotes keep the spaces; \n is a line feed, \\ a backslash.
  script.rules.clear();
  // The same object is parsed again, so the first text's rules and window system are cleared; the
  // size of 2 below then counts the second text alone.
  script.windowSystem.clear();
  // After C++ has read the literal, the script holds a backslash and an n, then two backslashes.
  // The parser turns these into a line feed and one backslash, and keeps the spaces inside the
  // quotes. The last rule's value is a lone quote with no partner, which stays as it is.
  script.Parse("headless\nwindow S | type | e | \"  C \\n\\\\ \"\nwindow S | type | e | \"\n");
  ASSERT_EQ(script.rules.size(), 2u);
  EXPECT_EQ(script.rules[0].value, "  C \n\\ ");
  EXPECT_EQ(script.rules[1].value, "\"");
}

// Holds the installed script and the folder its transcript is written to. A test calls Play before
// it shows anything, then reads the result with Transcript.
class SetupScriptTest : public guitest::HeadlessFixture<rttest::FontStyle> {
protected:
  void SetUp() override {
    RegisterWidgets();
    RegisterLists();
  }
  // Install is given the address of a member, so it is taken back before the fixture and its
  // script are destroyed.
  void TearDown() override { MSetupScript::Install(nullptr); }
  void Play(std::string const& rules) {
    // A fresh script drops the rules of an earlier Play, so a test may play several times; the
    // address that is installed stays the same.
    script_ = MSetupScript();
    script_.Parse("headless\ntranscript " + temp_.At("transcript") + "\n" + rules);
    MSetupScript::Install(&script_);
  }
  std::string Transcript() { return temp_.ReadFile("transcript"); }

  // Declared before the script, so the folder is destroyed after it and outlives the script that
  // writes there.
  MTempFolder temp_;
  MSetupScript script_;
};

TEST_F(SetupScriptTest, RulesAnswerBoxesAndTheTranscriptShowsThem) {
  std::string const png = temp_.At("box.png");
  // The key matches a part of the box's text: "corrupt" and "Disk" are single words of the two
  // messages. The first three rules act in turn on one box, and the answer comes last because it
  // closes the box.
  Play("box corrupt | screenshot | " + png + "\nbox corrupt | text | Info\nbox corrupt | answer | No\n" +
       "box Disk | answer | Button0\n");
  EXPECT_FALSE(MShowYesNo(MContent("The data are corrupt.\nInstall anyway?", MContent::SingleLine), nullptr, 1));
  // Answered by position, Button0, where the box before was answered by its button's name; the
  // transcript keeps the answer as the rule wrote it.
  MShowError(MContent("Disk full.", MContent::SingleLine), nullptr);
  EXPECT_GT(std::filesystem::file_size(png), 100u);
  // Window ids come from a counter shared by every window of the process.
  std::vector<std::string> lines;
  std::istringstream in(Transcript());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Seven lines for the first box (the window, three rules, what the screenshot and the text gave,
  // the box with its answer) and three for the second: 7 + 3 = 10. The second window line is
  // therefore at index 7.
  ASSERT_EQ(lines.size(), 10u) << Transcript();
  EXPECT_EQ(lines[0].substr(0, 7), "window ");
  EXPECT_EQ(lines[0].substr(lines[0].size() - 11), " \"Question\"");
  EXPECT_EQ(lines[7].substr(lines[7].size() - 8), " \"Error\"") << "a new box at the old one's address";
  // The two lines that hold an id were checked by their start and end above; blanked, they let the
  // rest be compared word for word.
  lines[0] = lines[7] = "";
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "", "rule 1 screenshot " + png, "screenshot " + png, "rule 2 text Info",
                       "text Info \"The data are corrupt.\\nInstall anyway?\"", "rule 3 answer No",
                       "box \"Question\" \"The data are corrupt.\\nInstall anyway?\" buttons Yes,No answer No", "",
                       "rule 4 answer Button0", "box \"Error\" \"Disk full.\" buttons Close answer Button0"}));
}

// A "once" rule acts at the first showing it matches; later showings of the same box go on to
// the next rule.
TEST_F(SetupScriptTest, AOnceRuleFiresAtOneShowingOnly) {
  Play("once box Install | answer | No\nbox Install | answer | Yes\n");
  EXPECT_FALSE(MShowYesNo(MContent("Install anyway?", MContent::SingleLine), nullptr, 1));
  EXPECT_TRUE(MShowYesNo(MContent("Install anyway?", MContent::SingleLine), nullptr, 1));
  // The second rule has no "once", so it answers again at this third showing.
  EXPECT_TRUE(MShowYesNo(MContent("Install anyway?", MContent::SingleLine), nullptr, 1));
}

// Text the program puts on the clipboard is written to the transcript, also when another
// clipboard was put in place after the script started; without a script nothing is written.
TEST_F(SetupScriptTest, ClipboardTextGoesToTheTranscript) {
  // No rules are needed: an installed script records the clipboard by itself.
  Play("");
  MClipboard::Set(MString("first\nline"));
  MMemoryClipboard later;
  MClipboard::Install(&later);
  // No window loop runs in this test, so the script is given its turn by hand, after the other
  // clipboard is in place and before the next text is set.
  script_.Turn(false);
  MClipboard::Set(MString("second"));
  EXPECT_EQ(MClipboard::Get().GetLength(), 6) << "the text still reaches the clipboard";
  MSetupScript::Install(nullptr);
  MClipboard::Set(MString("third"));
  // The line feed is written as \n, which keeps one entry on one line. "third" is absent because
  // the script was taken out before it was set.
  EXPECT_EQ(Transcript(), "clipboard \"first\\nline\"\nclipboard \"second\"\n");
  // The clipboard installed above is a local variable, so it is taken out before it goes out of
  // scope.
  MClipboard::Install(nullptr);
}

TEST_F(SetupScriptTest, ACheckBoxIsSetAndTheWindowEnded) {
  MWindow window(nullptr, MString("Licence"), MString("Licence agreement"), 0);
  auto* box = new MCheckBox(&window, MString("agree"), MContent("I agree", MContent::SingleLine));
  (new MLayoutVertical(&window))->Add(box);
  // A rule for a control the window does not show waits; one for a control it shows fires.
  Play("window Licence @ nothing | end | cancel\nwindow Licence agreement @ agree | check | I agree | 1\n"
       "window Licence | end | ok\n");
  // Ok also shows that the first rule was passed over: had it fired, the window would have ended
  // with Cancel.
  EXPECT_EQ(window.DoModal(nullptr), MModalValue::Ok);
  EXPECT_EQ(box->GetCheck(), 1);
}

// "close" is the window manager's close request: the window asks, and closes on Yes only.
TEST_F(SetupScriptTest, ACloseRequestReachesTheWindowAsTheWindowManagersWould) {
  MShowYesNoFunction = MAskYesNoInBox;  // the fixture's scripted answer comes back with it
  for (char const* answer : {"No", "Yes"}) {
    MWindow window(nullptr, MString("Closing"), MString("Closing"), 0);
    window.MinimalClientSize = MVector2DT<int>(100, 100);
    window.Flags.ConfirmClose = true;
    // Both rounds use the same path; with the old file gone, what is found below was written in
    // this round. In the first round there is no file, and remove then does nothing.
    std::filesystem::remove(temp_.At("transcript"));
    Play(std::string("window Closing | close\nbox close the application | answer | ") + answer +
         "\nafter 500 window Closing | end | ok\n");
    // On Yes the close goes through and gives Cancel. On No the window stays open until the third
    // rule ends it with ok at 500 ms, so the two answers give different results.
    EXPECT_EQ(window.DoModal(nullptr), answer[0] == 'Y' ? MModalValue::Cancel : MModalValue::Ok) << answer;
    std::string const transcript = Transcript();
    // The close rule has no target, hence the space before the line feed.
    EXPECT_NE(transcript.find("rule 1 close \n"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("\"Are you sure you want to close the application?\" buttons Yes,No answer " +
                              std::string(answer)),
              std::string::npos)
        << transcript;
  }
}

TEST_F(SetupScriptTest, ARowIsTickedByItsCheckRectangle) {
  MWindow window(nullptr, MString("Components"), MString("Components"), 0);
  window.MinimalClientSize = MVector2DT<int>(300, 300);
  auto* list = new MComponentListBox(&window, MString("componentpanel"));
  list->CreateList();
  list->ItemChecks = true;
  list->SetItemHeight(0);
  MXmlItem definition;
  for (char const* name : {"a", "b", "c"})
    list->List->Add(new MComponentListBoxItem(new MXmlItem(definition, MString("files")), MString(name)));
  (new MLayoutVertical(&window))->Add(list);
  // Rows count from 0, so the value 1 is the middle row, "b".
  Play("window Components | clickcheck | componentpanel | 1\nwindow Components | end | ok\n");
  EXPECT_EQ(window.DoModal(nullptr), MModalValue::Ok);
  std::vector<int> checks;
  // State can carry other bits, so the check bits are masked out before the comparison.
  for (int i = 0; i < 3; ++i) checks.push_back(list->GetItem(i)->State & MListItemState::CheckMask);
  EXPECT_EQ(checks, (std::vector<int>{0, 1, 0}));
  // Row 1 was clicked; a selection still at 0 shows that the click did not also select it.
  EXPECT_EQ(list->SelectedIndex, 0) << "the row is not selected by its check rectangle";
}

TEST_F(SetupScriptTest, AWaitingWindowWithoutARuleOrARuleThatCannotActEndsTheProgramWithStatusThree) {
  // The box matches no rule, so nothing can answer it and the limit of 500 ms runs out. The
  // statement runs in a child process, whose exit leaves this one and its installed script alone.
  EXPECT_EXIT(
      {
        Play("limit 500\nbox other | answer | Yes\n");
        MShowInfo(MContent("Waiting.", MContent::SingleLine), nullptr);
      },
      ::testing::ExitedWithCode(3), "script ran dry [0-9]+");
  // Here the rule does match the box, but its control does not exist; the run stops with an error
  // that names the control instead of waiting for the limit.
  EXPECT_EXIT(
      {
        Play("box Waiting | click | Nothing\n");
        MShowInfo(MContent("Waiting.", MContent::SingleLine), nullptr);
      },
      ::testing::ExitedWithCode(3), "script error: Window script: there is no visible control \"Nothing\"");
}

TEST_F(SetupScriptTest, AWindowShownWhileTheProgramWorksNeverRunsDry) {
  Play("limit 100\n");
  MProgressWindow progress(MContent("Working...", MContent::SingleLine), nullptr, 0, 10, 0, 0, 1, MString());
  progress.Show();
  for (int i = 1; i <= 10; ++i) {
    // Ten steps of 1000 ms make 10000 ms, a hundred times the limit. The window is shown without a
    // modal wait, so this time must not count as waiting for a rule.
    system.AdvanceTime(1000);
    progress.Set(i, 0);
  }
  // The window line proves that the script noticed the window; otherwise the test would also pass
  // if the script had never seen it.
  EXPECT_NE(Transcript().find("\"Wait please...\""), std::string::npos) << "seen, and still running";
}

// A worker's real time is waited for: virtual time alone would pass the limit at once.
TEST_F(SetupScriptTest, AWindowWaitsForItsWorkerInRealTime) {
  struct Worker : MThread {
    // Written by the worker's thread and read by the timer on the window's side, hence atomic.
    std::atomic<bool> done{false};
    int Thread() override {
      MThread::Sleep(300);
      done = true;
      return 0;
    }
  } worker;
  MWindow window(nullptr, MString("Wait"), MString("Wait"), 0);
  window.MinimalClientSize = MVector2DT<int>(100, 100);
  auto* done = new MStatic(&window, MString("done"), MContent("Done", MContent::SingleLine));
  (new MLayoutVertical(&window))->Add(done);
  // Hidden at first, so the rule with "@ done" is held back until the worker has finished.
  done->SetVisible(0);
  // Carries the worker's result to the window: the worker sets a flag, and the timer shows the
  // control, so the worker's thread touches no control.
  struct Watch : MTimer {
    Worker* worker = nullptr;
    MControl* done = nullptr;
    void OnTimer() override {
      if (worker->done) done->SetVisible(1);
    }
  } watch;
  watch.worker = &worker;
  watch.done = done;
  watch.Start(25);
  Play("limit 5000\nwindow Wait @ done | end | ok\n");
  worker.Run();
  EXPECT_EQ(window.DoModal(nullptr), MModalValue::Ok);
  EXPECT_TRUE(worker.done);
}

// "@ !" holds a rule back while the window shows the control, "after" until the window has shown
// that long: the label is read once "busy" has gone (at 300 ms), the run ended at 1000 ms.
TEST_F(SetupScriptTest, ARuleWaitsUntilAControlHasGoneOrItsTimeHasCome) {
  MWindow window(nullptr, MString("Wait"), MString("Wait"), 0);
  window.MinimalClientSize = MVector2DT<int>(100, 100);
  auto* label = new MStatic(&window, MString("label"), MContent("Busy", MContent::SingleLine));
  auto* busy = new MStatic(&window, MString("busy"), MContent("Working", MContent::SingleLine));
  auto* layout = new MLayoutVertical(&window);
  layout->Add(label);
  layout->Add(busy);
  struct Ready : MTimer {
    MStatic* label = nullptr;
    MControl* busy = nullptr;
    void OnTimer() override {
      // The new text and the hiding of "busy" happen in one tick, so a rule that finds "busy" gone
      // reads "Ready".
      label->SetContent(MContent("Ready", MContent::SingleLine));
      busy->SetVisible(0);
    }
  } ready;
  ready.label = label;
  ready.busy = busy;
  ready.Start(300);
  // The rule listed first is held back by its time, so the second fires before it: order in the
  // script does not make one rule wait for another.
  Play("after 1000 window Wait | end | ok\nwindow Wait @ !busy | text | label\n");
  long long const start = system.GetTime();
  EXPECT_EQ(window.DoModal(nullptr), MModalValue::Ok);
  EXPECT_GE(system.GetTime() - start, 1000);
  EXPECT_LT(system.GetTime() - start, 1100);
  std::string const transcript = Transcript();
  EXPECT_NE(transcript.find("text label \"Ready\""), std::string::npos) << transcript;
  // The search minds case: the control's name "busy" would not match, but the label's first text
  // would, which would mean it was read too early.
  EXPECT_EQ(transcript.find("Busy"), std::string::npos) << transcript;
  EXPECT_LT(transcript.find("rule 2 text"), transcript.find("rule 1 end")) << transcript;
}

// A window back on top after a box it opened is the same showing: its rules do not fire again.
TEST_F(SetupScriptTest, ABoxDoesNotEndTheShowingOfItsWindow) {
  MWindow window(nullptr, MString("Ask"), MString("Ask"), 0);
  window.MinimalClientSize = MVector2DT<int>(100, 100);
  auto* done = new MStatic(&window, MString("done"), MContent("Done", MContent::SingleLine));
  auto* layout = new MLayoutVertical(&window);
  layout->Add(new MStatic(&window, MString("label"), MContent("Label", MContent::SingleLine)));
  layout->Add(done);
  done->SetVisible(0);
  struct Asker : MTimer {
    MWindow* window = nullptr;
    MControl* done = nullptr;
    void OnTimer() override {
      // The timer goes on ticking; once "done" is visible no further box is opened.
      if (done->IsVisible()) return;
      // Returns only when the second rule has answered the box. "done" is shown after that, so the
      // third rule cannot end the window before the box has come and gone.
      MShowInfo(MContent("Hello.", MContent::SingleLine), window);
      done->SetVisible(1);
    }
  } asker;
  asker.window = &window;
  asker.done = done;
  asker.Start(100);
  Play("window Ask | text | label\nbox Hello | answer | Button0\nwindow Ask @ done | end | ok\n");
  EXPECT_EQ(window.DoModal(nullptr), MModalValue::Ok);
  std::string const transcript = Transcript();
  std::size_t const first = transcript.find("rule 1 text");
  ASSERT_NE(first, std::string::npos) << transcript;
  // Searching on from just past the first hit finds a second firing, which would mean that the
  // window's return to the top had counted as a new showing.
  EXPECT_EQ(transcript.find("rule 1 text", first + 1), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("rule 3 end ok"), std::string::npos) << transcript;
}

// A button's handlers run from the event queue after the click. The next rule waits for them: the
// prompt that the dialog's Create opens is answered by its own rule, and the dialog ends after it,
// also when the loop turns again before the queue is drained (a busy window system's events, here
// a timer ticking every millisecond).
TEST_F(SetupScriptTest, TheNextRuleWaitsUntilAClickHasReachedItsHandler) {
  std::filesystem::create_directories(temp_.At("root/a"));
  MDirectoryDialog dialog(MString("Pick"), MString("Select directory"), temp_.M("root"), 1);
  struct Ticker : MTimer {
    void OnTimer() override {}
  } ticker;
  ticker.Start(1);
  // Were the third rule not to wait, it could fire right after the click and end the dialog before
  // its prompt had opened.
  Play("once window Select directory | click | create\nwindow EditDialog | end | cancel\n"
       "window Select directory | end | cancel\n");
  EXPECT_EQ(dialog.DoModal(nullptr), MModalValue::Cancel);
  std::string const transcript = Transcript();
  std::size_t const prompt = transcript.find("rule 2 end cancel");
  ASSERT_NE(prompt, std::string::npos) << transcript;
  // The search starts at the prompt's line, so the dialog's end must come after it in the
  // transcript.
  EXPECT_NE(transcript.find("rule 3 end cancel", prompt), std::string::npos) << transcript;
}

// "pick" selects a folder in a directory dialog; a folder the tree cannot reach whole stops the run.
TEST_F(SetupScriptTest, AFolderIsPickedInADirectoryDialog) {
  std::filesystem::create_directories(temp_.At("root/a/b"));
  {
    MDirectoryDialog dialog(MString("Pick"), MString("Select directory"), temp_.M("root"), 1);
    Play("window Select directory | pick | " + temp_.At("root/a/b") + "\nwindow Select directory | end | ok\n");
    EXPECT_EQ(dialog.DoModal(nullptr), MModalValue::Ok);
    EXPECT_EQ(Text(dialog.Tree->GetPath(dialog.Tree->SelectedItem)), temp_.At("root/a/b"));
    EXPECT_NE(Transcript().find("picked " + temp_.At("root/a/b") + "\n"), std::string::npos) << Transcript();
  }
  // The parent "root/a" exists and only the last folder is missing, so stopping at the nearest
  // folder found would not pass. The pattern leaves the path open, as it lies in a temporary
  // folder.
  EXPECT_EXIT(
      {
        MDirectoryDialog dialog(MString("Pick"), MString("Select directory"), temp_.M("root"), 1);
        Play("window Select directory | pick | " + temp_.At("root/a/missing") + "\n");
        dialog.DoModal(nullptr);
      },
      ::testing::ExitedWithCode(3), "script error: Window script: the folder .* cannot be picked.");
}

}  // namespace
