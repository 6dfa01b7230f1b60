// The uninstaller on the X11 window system: a window manager's close request is Cancel before the
// removal starts and is held while it runs; while a note server keeps the note waiting, the window
// is painted again once uncovered, and a close ends the wait at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "gui/MTimer.h"
#include "gui/MWindows.h"
#include "installer/MSetupTestSeam.h"
#include "installer/MUninstallWindow.h"
#include "io/MSystemPathTestSeam.h"
#include "tests/installer/InstallerTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MTestText.h"
#include "widgets/MButton.h"
#include "widgets/MEdit.h"
// Last: Xlib defines names our headers use.
#include "SetupX11Fixture.h"
#include "X11WindowRequests.h"
// clang-format off
#include <X11/Xutil.h>
// clang-format on

namespace muninstallwindowx11test {
namespace {

// Runs an action on the GUI thread once another thread asks for it.
class RunWhenAsked : public MTimer {
public:
  explicit RunWhenAsked(std::function<void()> action) : action_(std::move(action)) {}
  void OnTimer() override {
    if (asked.exchange(false)) action_();
  }
  std::atomic<bool> asked{false};

private:
  std::function<void()> action_;
};

class UninstallWindowX11Test : public SetupX11Test {
protected:
  void SetUp() override {
    SetupX11Test::SetUp();
    MSetSystemPathRootForTests(temp.M("root"));
    temp.WriteFile("Demo/setup.state",
                   "<setup name=\"P\" adminrights=\"0\" mainpath=\"" + temp.At("Demo") + "\"/>");
  }
  void TearDown() override {
    MSetSystemPathRootForTests(MString());
    SetupX11Test::TearDown();
  }

  // Waits for a window of that name; 0 after 20 s.
  static Window Await(Display* display, std::string const& name) {
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      if (Window found = x11requests::FindNamed(display, name)) return found;
      if (std::chrono::steady_clock::now() > deadline) return 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  ScopedEnvironment home_{"HOME", temp.At("home").c_str()};
};

TEST_P(UninstallWindowX11Test, ACloseRequestIsCancelUntilTheRemovalStarts) {
  if (!Ready()) return;
  ScopedCurrentFolder folder(temp.At("Demo"));
  MUninstallWindow window(nullptr);
  std::thread closer([&] {
    Display* display = XOpenDisplay(nullptr);
    if (Window target = Await(display, "Uninstaller")) x11requests::AskToClose(display, target);
    XCloseDisplay(display);
  });
  int const result = window.RunModal();
  closer.join();
  EXPECT_EQ(result, MModalValue::Cancel);
  EXPECT_TRUE(std::filesystem::exists(temp.At("Demo/setup.state")));
}

// The close request comes while the note is on its way and the result box is shown: the window
// stays until the box is answered.
TEST_P(UninstallWindowX11Test, ACloseRequestWhileRemovingIsIgnored) {
  if (!Ready()) return;
  LoopbackServer::Step held;
  held.end = LoopbackServer::Step::End::HoldUntilReleased;
  LoopbackServer server({held});
  MSetUninstallNoteAddressForTests(Utf8("http://127.0.0.1:" + std::to_string(server.Port()) + "/n.php"));
  ScopedCurrentFolder folder(temp.At("Demo"));
  MUninstallWindow window(nullptr);
  window.details->SetText(MString("C"));
  RunWhenAsked uninstall([&] {
    MOnClickParams params(window.uninstallButton, 0, 0);
    window.OnUninstall(params);
  });
  uninstall.Start(50);
  // Ends the result box, the one modal window above the uninstaller then; the uninstaller's run
  // has not been told to end by then.
  int endedWith = -1;
  RunWhenAsked answer([&] {
    endedWith = window.ModalResult;
    MList<MControl, MItemType::BorrowedPointer>& windows = MWindowsInstance->Windows;
    for (int i = windows.GetCount() - 1; i >= 0; --i)
      if (windows[i] != &window && windows[i]->Flags.Modal) {
        windows[i]->EndModal(MModalValue::Ok);
        break;
      }
  });
  answer.Start(50);
  bool stayed = false;
  std::thread closer([&] {
    Display* display = XOpenDisplay(nullptr);
    Window const target = Await(display, "Uninstaller");
    uninstall.asked = true;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (server.Requests().empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (target) x11requests::AskToClose(display, target);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server.Release();
    if (target && Await(display, "Information")) stayed = x11requests::FindNamed(display, "Uninstaller") != 0;
    XCloseDisplay(display);
    answer.asked = true;
  });
  int const result = window.RunModal();
  closer.join();
  MSetUninstallNoteAddressForTests(MString());
  EXPECT_EQ(endedWith, 0) << "no end was asked for (Xlib spells None otherwise)";
  EXPECT_TRUE(stayed);
  EXPECT_EQ(result, MModalValue::Ok);
  EXPECT_FALSE(std::filesystem::exists(temp.At("Demo")));
}

// A black window over the window for a moment.
void CoverForAMoment(Display* display, Window target) {
  Window const over = x11requests::CoverWith(display, target, BlackPixel(display, DefaultScreen(display)));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  XDestroyWindow(display, over);
  XSync(display, False);
}

// The note server takes the note and never answers. The removal runs and its box is answered at
// once; while the note still waits the window is painted, painted again once uncovered, and a
// close ends the wait at once, long before the note's time is up.
TEST_P(UninstallWindowX11Test, WhileTheNoteWaitsTheWindowIsRepaintedAndACloseEndsTheWait) {
  if (!Ready()) return;
  PaintedStyle painted;
  windows.DefaultStyle = &painted;
  LoopbackServer::Step silent;
  silent.end = LoopbackServer::Step::End::HoldUntilReleased;
  LoopbackServer server({silent});
  MSetUninstallNoteAddressForTests(Utf8("http://127.0.0.1:" + std::to_string(server.Port()) + "/n.php"));
  ScopedCurrentFolder folder(temp.At("Demo"));
  MSetupScript script;
  script.Parse("x11\ntranscript " + temp.At("transcript") +
               "\nwindow uninstaller | check | option2 | 1\nwindow uninstaller | click | Uninstall\n"
               "box Uninstallation | answer | Button0\n");
  MSetupScript::Install(&script);

  std::atomic<int> white{-1}, uncovered{-1};
  std::atomic<bool> waited{false};
  std::chrono::steady_clock::time_point closed{};
  std::thread watcher([&] {
    Display* display = XOpenDisplay(nullptr);
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    Window const target = x11requests::WaitForNamed(display, "Uninstaller", deadline);
    // The note is in the server's hands and the result box has been answered.
    auto answered = [&] {
      return std::filesystem::exists(temp.At("transcript")) &&
             temp.ReadFile("transcript").find("\"Uninstallation has been completed.\" buttons") != std::string::npos;
    };
    while ((server.Requests().empty() || !answered()) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (target) {
      for (int i = 0; i < 3; ++i) {
        white = std::max(white.load(), x11requests::WhiteShareOnScreen(display, target));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      CoverForAMoment(display, target);
      for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        uncovered = std::max(uncovered.load(), x11requests::WhiteShareOnScreen(display, target));
      }
      // Still waiting for the note.
      waited = x11requests::WhiteShareOnScreen(display, target) >= 0;
      closed = std::chrono::steady_clock::now();
      x11requests::AskToClose(display, target);
    }
    XCloseDisplay(display);
  });
  int result = -1;
  {
    MUninstallWindow window(nullptr);
    result = window.RunModal();
  }
  auto const ended = std::chrono::steady_clock::now();
  watcher.join();
  MSetUninstallNoteAddressForTests(MString());
  EXPECT_EQ(result, MModalValue::Ok);
  EXPECT_GE(white.load(), 90) << "the window on the screen while the note waited";
  EXPECT_GE(uncovered.load(), 90) << "painted again once uncovered while the note waited";
  EXPECT_TRUE(waited.load());
  EXPECT_LT(ended - closed, std::chrono::seconds(2)) << "the close ended the wait";
  EXPECT_FALSE(std::filesystem::exists(temp.At("Demo")));
  EXPECT_EQ(server.Requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, UninstallWindowX11Test, ::testing::Values(false, true),
                         [](auto const& info) { return std::string(info.param ? "Openbox" : "None"); });

}  // namespace
}  // namespace muninstallwindowx11test
