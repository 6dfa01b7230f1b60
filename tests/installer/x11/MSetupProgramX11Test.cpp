// The program itself on the display: its windows are real X11 windows that a window manager may
// ask to close.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/MTempFolder.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include "X11WindowRequests.h"

extern char** environ;

namespace {

using x11requests::AskToClose;

// The window manager's close request to the integrity check's window ends neither the check nor
// the process: the question about the damaged data still comes, and No ends the run with 255.
TEST(SetupProgramX11Test, ACloseRequestToTheIntegrityWindowDoesNotEndTheProcess) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  MTempFolder temp;
  std::string const program = temp.At("setup.app/Contents/MacOS/setup.bin");
  std::filesystem::create_directories(temp.At("setup.app/Contents/MacOS"));
  std::filesystem::copy_file(M_SETUP_PROGRAM, program);
  // Long enough to hash that the request comes while the window stands (some seconds); sparse, so
  // cheap to make. Under the address sanitizer hashing is about six times slower.
#if defined(__SANITIZE_ADDRESS__)
  unsigned long long const megabytes = 250;
#else
  unsigned long long const megabytes = 1500;
#endif
  temp.WriteFile("setup.app/Contents/Resources/setup.dat", "");
  std::filesystem::resize_file(temp.At("setup.app/Contents/Resources/setup.dat"), megabytes << 20);
  temp.WriteFile("setup.app/Contents/Resources/setup.dat.md5", "00000000000000000000000000000000\n");
  temp.WriteFile("script", "x11\ntranscript " + temp.At("transcript") + "\nbox corrupt | answer | Button1\n");
  // The program's per-user files (its font cache) go to a home of the test's.
  std::filesystem::create_directories(temp.At("home"));
  ScopedEnvironment script("MSETUP_SCRIPT", temp.At("script").c_str());
  ScopedEnvironment home("HOME", temp.At("home").c_str());
  char const* argv[] = {program.c_str(), "root", nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);

  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  Window progress = 0;
  int status = -1;
  auto const start = std::chrono::steady_clock::now();
  while (!progress && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
    progress = x11requests::FindNamed(display, "Wait please...");
    if (!progress && waitpid(pid, &status, WNOHANG) == pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_NE(progress, 0u) << "the integrity window never showed";
  if (progress) AskToClose(display, progress);
  XCloseDisplay(display);
  if (status == -1) {
    for (int i = 0; i < 6000 && waitpid(pid, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (status == -1) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 255);
  std::string const transcript = temp.ReadFile("transcript");
  EXPECT_NE(transcript.find("the installer is corrupt"), std::string::npos) << transcript;
}

}  // namespace
