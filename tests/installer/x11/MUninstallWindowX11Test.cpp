// The uninstaller on the X11 window system: a window manager's close request is Cancel before the
// removal starts and is ignored while it runs.
#include <gtest/gtest.h>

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

// The close request comes while the note is on its way; the handler flushes the window's events
// once the note is done, before the removal.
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

INSTANTIATE_TEST_SUITE_P(WindowManager, UninstallWindowX11Test, ::testing::Values(false, true),
                         [](auto const& info) { return std::string(info.param ? "Openbox" : "None"); });

}  // namespace
}  // namespace muninstallwindowx11test
