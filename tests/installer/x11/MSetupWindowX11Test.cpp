// The wizard on the X11 window system: a window manager's close request is its Exit button.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "gui/MTimer.h"
#include "io/MMemoryStream.h"
#include "tests/installer/WizardTestPages.h"
// Last: Xlib defines names our headers use.
#include "SetupX11Fixture.h"
#include "X11WindowRequests.h"

namespace msetupwindowx11test {
namespace {

using namespace wizardtest;

// Ends the window's modal run on the GUI thread once another thread asks for it.
class EndWhenAsked : public MTimer {
public:
  explicit EndWhenAsked(MControl& window) : window_(window) {}
  void OnTimer() override {
    if (asked.exchange(false)) window_.EndModal(MModalValue::Cancel);
  }
  std::atomic<bool> asked{false};

private:
  MControl& window_;
};

class SetupWindowX11Test : public SetupX11Test {
protected:
  // Sends the window manager's close request to the wizard "P installer" while it runs modally;
  // the script answers the exit question with No. Whether the wizard was still there afterwards
  // goes into stayed; the modal run ends with Cancel once the check is done.
  int CloseAndStay(MSetupWindow& window, bool& stayed) {
    EndWhenAsked ender(window);
    ender.Start(50);
    std::thread closer([&] {
      Display* display = XOpenDisplay(nullptr);
      auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      Window const target = x11requests::WaitForNamed(display, "P installer", deadline);
      if (target) {
        x11requests::AskToClose(display, target);
        while (temp.ReadFile("transcript").find("answer No") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stayed = x11requests::FindNamed(display, "P installer") != 0;
      }
      XCloseDisplay(display);
      ender.asked = true;
    });
    int const result = window.RunModal();
    closer.join();
    return result;
  }
  void AnswerTheExitQuestionWithNo() {
    script_.Parse("x11\ntranscript " + temp.At("transcript") + "\nbox exit the installation | answer | No\n");
    MSetupScript::Install(&script_);
  }
  // The question was asked and answered No, and the wizard still shows the page.
  void ExpectTheExitQuestion(MSetupWindow& window, bool stayed, char const* page) {
    EXPECT_TRUE(stayed);
    std::string const transcript = temp.ReadFile("transcript");
    EXPECT_NE(transcript.find("\"Are you sure you want to exit the installation.\" buttons Yes,No answer No"),
              std::string::npos)
        << transcript;
    ASSERT_NE(window.currentPage, nullptr);
    EXPECT_EQ(Text(window.currentPage->ID), page);
    EXPECT_TRUE(window.currentPage->Flags.Visible);
  }

private:
  MSetupScript script_;
};

TEST_P(SetupWindowX11Test, ACloseRequestAsksTheExitQuestionAndNoKeepsTheWizard) {
  if (!Ready()) return;
  std::unique_ptr<MMemoryStream> archive;
  std::unique_ptr<MLargeResourceLibrary> library;
  LoadPayload(R"(<setup name="P"/>)", {}, archive, library);
  AnswerTheExitQuestionWithNo();
  Calls calls;
  MSetupWindow window(*library, TestFactory({Answers{}}, calls));
  bool stayed = false;
  EXPECT_EQ(CloseAndStay(window, stayed), MModalValue::Cancel);
  ExpectTheExitQuestion(window, stayed, "p0");
  EXPECT_EQ(calls, (Calls{"p0.Do(0)", "p0.RunPage"}));
}

TEST_P(SetupWindowX11Test, ACloseRequestOnTheLicencePageAsksTheExitQuestion) {
  if (!Ready()) return;
  std::unique_ptr<MMemoryStream> archive;
  std::unique_ptr<MLargeResourceLibrary> library;
  LoadPayload(R"(<setup name="P"><licence/></setup>)", {{"licence", "terms"}}, archive, library);
  AnswerTheExitQuestionWithNo();
  MSetupWindow window(*library);
  bool stayed = false;
  EXPECT_EQ(CloseAndStay(window, stayed), MModalValue::Cancel);
  ExpectTheExitQuestion(window, stayed, "licence");
}

INSTANTIATE_TEST_SUITE_P(WindowManager, SetupWindowX11Test, ::testing::Values(false, true),
                         [](auto const& info) { return std::string(info.param ? "Openbox" : "None"); });

}  // namespace
}  // namespace msetupwindowx11test
