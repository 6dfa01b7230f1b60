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
#include "installer/MUninstallWindow.h"
#include "io/MSystemPathTestSeam.h"
#include "tests/installer/InstallerTestSupport.h"
#include "widgets/MButton.h"
// Last: Xlib defines names our headers use.
#include "SetupX11Fixture.h"
#include "X11WindowRequests.h"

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

TEST_P(UninstallWindowX11Test, ACloseRequestWhileRemovingIsIgnored) {
  if (!Ready()) return;
  ScopedCurrentFolder folder(temp.At("Demo"));
  MUninstallWindow window(nullptr);
  RunWhenAsked uninstall([&] {
    MOnClickParams params(window.uninstallButton, 0, 0);
    window.OnUninstall(params);
  });
  uninstall.Start(50);
  // Ends the result box, the one modal window above the uninstaller then.
  RunWhenAsked answer([&] {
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
    // The removal is done and its result box shows: the handler still runs.
    if (target && Await(display, "Information")) {
      x11requests::AskToClose(display, target);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      stayed = x11requests::FindNamed(display, "Uninstaller") != 0;
    }
    XCloseDisplay(display);
    answer.asked = true;
  });
  int const result = window.RunModal();
  closer.join();
  EXPECT_TRUE(stayed);
  EXPECT_EQ(result, MModalValue::Ok);
  EXPECT_FALSE(std::filesystem::exists(temp.At("Demo")));
}

INSTANTIATE_TEST_SUITE_P(WindowManager, UninstallWindowX11Test, ::testing::Values(false, true),
                         [](auto const& info) { return std::string(info.param ? "Openbox" : "None"); });

}  // namespace
