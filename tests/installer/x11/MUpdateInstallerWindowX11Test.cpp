// The update manager on the X11 window system: its window is on the screen, painted, while the
// index request waits, and a server that never answers is told as none; a window manager's close
// request before "Process" is its Exit button, with the question, also while the index is awaited.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "installer/MSetupTestSeam.h"
#include "installer/MUpdateInstallerWindow.h"
#include "io/MHTTPTestSeam.h"
#include "tests/installer/InstallerTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MTestText.h"
#include "widgets/MStatic.h"
// Last: Xlib defines names our headers use.
#include "SetupX11Fixture.h"
#include "X11WindowRequests.h"
#include <X11/Xutil.h>

namespace mupdateinstallerwindowx11test {
namespace {

class UpdateInstallerX11Test : public SetupX11Test {
protected:
  void TearDown() override {
    MSetUpdateServerPortForTests(0);
    MSetHTTPHeadTimeoutForTests(0);
    SetupX11Test::TearDown();
  }
};

TEST_P(UpdateInstallerX11Test, ACloseRequestBeforeProcessAsksToCloseAndYesEndsTheWindow) {
  if (!Ready()) return;
  LoopbackServer::Step index;
  index.reply = "HTTP/1.0 200 OK\r\n\r\n<i><update name=\"U1\" time=\"2030-01-02 03:04:05\" size=\"1\"/></i>";
  LoopbackServer server({index});
  MSetUpdateServerPortForTests(server.Port());
  temp.WriteFile("inst/setup.state", "<s name=\"P\" mainpath=\"" + temp.At("inst") + "\" updateaddress=\"127.0.0.1/u\"/>");
  ScopedCurrentFolder in(temp.At("inst"));
  MSetupScript script;
  script.Parse("x11\ntranscript " + temp.At("transcript") + "\nbox close the application | answer | Yes\n");
  MSetupScript::Install(&script);

  MUpdateInstallerWindow window(nullptr);
  window.Show();
  window.ReceiveUpdateList();
  ASSERT_EQ(window.updates.GetCount(), 1);
  std::thread closer([&] {
    Display* display = XOpenDisplay(nullptr);
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    Window const target = x11requests::WaitForNamed(display, "Update installer", deadline);
    if (target) x11requests::AskToClose(display, target);
    XCloseDisplay(display);
  });
  int const result = window.DoModal(nullptr);
  closer.join();
  EXPECT_EQ(result, MModalValue::Ok);
  std::string const transcript = temp.ReadFile("transcript");
  EXPECT_NE(transcript.find("\"Are you sure you want to close the application?\" buttons Yes,No answer Yes"),
            std::string::npos)
      << transcript;
}

// The share of white pixels (in percent) of a 64 x 64 block at the centre of the window on the
// screen; -1 when it cannot be read.
int WhiteShareOnScreen(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return -1;
  XImage* image = XGetImage(display, window, attributes.width / 2 - 32, attributes.height / 2 - 32, 64, 64, AllPlanes,
                            ZPixmap);
  if (!image) return -1;
  int white = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) white += (XGetPixel(image, x, y) & 0xFFFFFF) == 0xFFFFFF;
  XDestroyImage(image);
  return white * 100 / (64 * 64);
}

TEST_P(UpdateInstallerX11Test, TheWindowIsPaintedAndRepaintedWhileTheIndexIsAwaitedAndSilenceIsNoServer) {
  if (!Ready()) return;
  PaintedStyle painted;
  windows.DefaultStyle = &painted;
  // Takes the index request and never answers; the reply head's time-out is cut to 4 s.
  LoopbackServer::Step silent = loopback::Reply("");
  silent.end = LoopbackServer::Step::End::HoldUntilReleased;
  LoopbackServer server({silent});
  MSetUpdateServerPortForTests(server.Port());
  MSetHTTPHeadTimeoutForTests(4000);
  temp.WriteFile("inst/setup.state", "<s name=\"P\" mainpath=\"" + temp.At("inst") + "\" updateaddress=\"127.0.0.1/u\"/>");
  ScopedCurrentFolder in(temp.At("inst"));
  MSetupScript script;
  // Whatever the box says, it is answered; the transcript tells what it said.
  script.Parse("x11\ntranscript " + temp.At("transcript") + "\nbox . | answer | Button0\n");
  MSetupScript::Install(&script);

  std::atomic<int> white{-1};
  std::atomic<int> uncovered{-1};
  std::thread watcher([&] {
    Display* display = XOpenDisplay(nullptr);
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.Requests().empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The request is in the server's hands: the program waits for the reply now.
    Window const target = x11requests::WaitForNamed(display, "Update installer", deadline);
    for (int i = 0; target && i < 5; ++i) {
      white = std::max(white.load(), WhiteShareOnScreen(display, target));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A black window over it for a moment: what it covered must be painted again while the wait
    // goes on.
    if (target) {
      XWindowAttributes attributes{};
      XGetWindowAttributes(display, target, &attributes);
      int x = 0, y = 0;
      Window child = 0;
      XTranslateCoordinates(display, target, DefaultRootWindow(display), 0, 0, &x, &y, &child);
      XSetWindowAttributes cover{};
      cover.override_redirect = True;
      cover.background_pixel = BlackPixel(display, DefaultScreen(display));
      Window const over = XCreateWindow(display, DefaultRootWindow(display), x, y, unsigned(attributes.width),
                                        unsigned(attributes.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel, &cover);
      XMapRaised(display, over);
      XSync(display, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      XDestroyWindow(display, over);
      XSync(display, False);
      for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        uncovered = std::max(uncovered.load(), WhiteShareOnScreen(display, target));
      }
    }
    XCloseDisplay(display);
  });
  MUpdateInstallerWindow::PerformUpdate();
  watcher.join();
  EXPECT_GE(white.load(), 90) << "the window on the screen while the index was awaited";
  EXPECT_GE(uncovered.load(), 90) << "painted again once uncovered while the index was awaited";
  std::string const transcript = temp.ReadFile("transcript");
  EXPECT_NE(transcript.find("\"Could not connect to the update server. The computer probably does not have internet "
                            "access."),
            std::string::npos)
      << transcript;
  EXPECT_EQ(transcript.find("Invalid HTTP"), std::string::npos) << transcript;
}

// A server that takes the index request and never answers: the window says that it connects, and
// a close request 2 s into the wait asks its question and, answered Yes, ends the wait (and with
// it the update manager) within a second, the request cancelled.
TEST_P(UpdateInstallerX11Test, ACloseRequestWhileTheIndexIsAwaitedEndsTheWaitAtOnce) {
  if (!Ready()) return;
  LoopbackServer::Step silent = loopback::Reply("");
  silent.end = LoopbackServer::Step::End::HoldUntilReleased;
  LoopbackServer server({silent});
  MSetUpdateServerPortForTests(server.Port());
  // Long enough that only the close can end the wait in time.
  MSetHTTPHeadTimeoutForTests(10000);
  temp.WriteFile("inst/setup.state",
                 "<s name=\"P\" mainpath=\"" + temp.At("inst") + "\" updateaddress=\"127.0.0.1/u\"/>");
  ScopedCurrentFolder in(temp.At("inst"));
  MSetupScript script;
  script.Parse("x11\ntranscript " + temp.At("transcript") +
               "\nbox close the application | answer | Yes\nbox . | answer | Button0\n");
  MSetupScript::Install(&script);

  using Clock = std::chrono::steady_clock;
  Clock::time_point const start = Clock::now();
  std::atomic<long long> closedAt{-1};
  std::thread closer([&] {
    Display* display = XOpenDisplay(nullptr);
    Window const target = x11requests::WaitForNamed(display, "Update installer", start + std::chrono::seconds(10));
    std::this_thread::sleep_until(start + std::chrono::seconds(2));
    if (target && !server.Requests().empty()) {
      closedAt = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      x11requests::AskToClose(display, target);
    }
    XCloseDisplay(display);
  });
  MUpdateInstallerWindow window(nullptr);
  window.Show();
  try {
    window.ReceiveUpdateList();
  } catch (MException& e) {
    ADD_FAILURE() << "the wait ended on its own: " << Text(e.message);
  }
  long long const ended = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  closer.join();
  ASSERT_GE(closedAt.load(), 0) << "the request reached the server and the window was found";
  EXPECT_LT(ended - closedAt.load(), 1000) << "the wait went on after the close";
  EXPECT_EQ(Text(window.summaryText->GetContent().GetText()), "Connecting to the update server...");
  EXPECT_FALSE(window.IsVisible());
  EXPECT_EQ(window.updates.GetCount(), 0);
  std::string const transcript = temp.ReadFile("transcript");
  EXPECT_NE(transcript.find("\"Are you sure you want to close the application?\" buttons Yes,No answer Yes"),
            std::string::npos)
      << transcript;
  EXPECT_EQ(transcript.find("Could not connect"), std::string::npos) << transcript;
}

INSTANTIATE_TEST_SUITE_P(WindowManager, UpdateInstallerX11Test, ::testing::Values(false, true),
                         [](auto const& info) { return std::string(info.param ? "Openbox" : "None"); });

}  // namespace
}  // namespace mupdateinstallerwindowx11test
