// The program itself on the display: its windows are real X11 windows that a window manager may
// ask to close. It runs as root, so inside the end-to-end harness's private root.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/E2EHarness.h"
#include "tests/support/MTempFolder.h"

#include "X11WindowRequests.h"

namespace msetupprogramx11test {
namespace {

using x11requests::AskToClose;

// The window manager's close request to the integrity check's window ends neither the check nor
// the process: the question about the damaged data still comes, and No ends the run with 255.
TEST(SetupProgramX11Test, ACloseRequestToTheIntegrityWindowDoesNotEndTheProcess) {
  std::string const reason = e2e::Harness::Unavailable();
  if (!reason.empty()) GTEST_SKIP() << reason;
  MTempFolder temp;
  e2e::Harness harness(temp);
  std::vector<std::string> environment = harness.DisplayEnvironment();
  if (environment.empty()) GTEST_SKIP() << "no display";
  std::string const bundle = harness.MakeBundle("/Users/tester/Downloads", "setup", M_SETUP_PROGRAM);
  std::string const data = harness.Host(bundle + "/Contents/Resources/setup.dat");
  // Long enough to hash that the request comes while the window stands (some seconds); sparse, so
  // cheap to make. Under the address sanitizer hashing is about six times slower.
#if defined(__SANITIZE_ADDRESS__)
  unsigned long long const megabytes = 250;
#else
  unsigned long long const megabytes = 1500;
#endif
  temp.WriteFile("root" + bundle + "/Contents/Resources/setup.dat", "");
  std::filesystem::resize_file(data, megabytes << 20);
  temp.WriteFile("root" + bundle + "/Contents/Resources/setup.dat.md5", "00000000000000000000000000000000\n");
  temp.WriteFile("script", "x11\ntranscript " + temp.At("transcript") + "\nbox corrupt | answer | Button1\n");
  // The program's per-user files (its font cache) go to a home of the test's.
  std::filesystem::create_directories(temp.At("home"));
  environment.insert(environment.end(),
                     {"PATH=/usr/bin:/bin", "HOME=" + temp.At("home"), "MSETUP_SCRIPT=" + temp.At("script")});

  std::atomic<bool> ended{false};
  bool shown = false;
  std::thread closer([&] {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    Window progress = 0;
    auto const start = std::chrono::steady_clock::now();
    while (!progress && !ended && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
      progress = x11requests::FindNamed(display, "Wait please...");
      if (!progress) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    shown = progress != 0;
    if (progress) AskToClose(display, progress);
    XCloseDisplay(display);
  });
  e2e::Result const r = harness.Run(bundle + "/Contents/MacOS/setup.bin", {"root"}, environment, 90000);
  ended = true;
  closer.join();
  EXPECT_TRUE(shown) << "the integrity window never showed";
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 255) << r.errors;
  std::string const transcript = temp.ReadFile("transcript");
  EXPECT_NE(transcript.find("the installer is corrupt"), std::string::npos) << transcript;
}

}  // namespace
}  // namespace msetupprogramx11test
