// The update manager on the X11 window system: its window is on the screen, painted, while the
// index request waits, and a server that never answers is told as none; a window manager's close
// request before "Process" is its Exit button, with the question. While the index is awaited the
// window answers: Exit and the close ask one question between them, Yes ends the wait at once, and
// a resize is laid out.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "installer/MSetupTestSeam.h"
#include "installer/MUpdateInstallerWindow.h"
#include "io/MHTTPTestSeam.h"
#include "tests/installer/InstallerTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MTestText.h"
#include "widgets/MButton.h"
#include "widgets/MStatic.h"
// Last: Xlib defines names our headers use.
#include "SetupX11Fixture.h"
#include "X11WindowRequests.h"
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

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
      white = std::max(white.load(), x11requests::WhiteShareOnScreen(display, target));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A black window over it for a moment: what it covered must be painted again while the wait
    // goes on.
    if (target) {
      Window const over = x11requests::CoverWith(display, target, BlackPixel(display, DefaultScreen(display)));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      XDestroyWindow(display, over);
      XSync(display, False);
      for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        uncovered = std::max(uncovered.load(), x11requests::WhiteShareOnScreen(display, target));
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

// What the tests below share: a server that takes the index request and never answers (its reply
// head waited for 10 s), setup.state in the current folder, and the window script.
class AwaitedIndexX11Test : public UpdateInstallerX11Test {
protected:
  void Serve() {
    LoopbackServer::Step silent = loopback::Reply("");
    silent.end = LoopbackServer::Step::End::HoldUntilReleased;
    server_ = std::make_unique<LoopbackServer>(std::vector<LoopbackServer::Step>{silent});
    MSetUpdateServerPortForTests(server_->Port());
    MSetHTTPHeadTimeoutForTests(10000);
    temp.WriteFile("inst/setup.state",
                   "<s name=\"P\" mainpath=\"" + temp.At("inst") + "\" updateaddress=\"127.0.0.1/u\"/>");
  }
  void Play(std::string const& rules) {
    std::filesystem::remove(temp.At("transcript"));
    script_ = MSetupScript();
    script_.Parse("x11\ntranscript " + temp.At("transcript") + "\n" + rules);
    MSetupScript::Install(&script_);
  }
  std::string Transcript() { return temp.ReadFile("transcript"); }
  // Whether the request is in the server's hands, waited for until the deadline.
  bool Requested(std::chrono::steady_clock::time_point deadline) {
    while (server_->Requests().empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !server_->Requests().empty();
  }

  std::string Inst() {
    std::filesystem::create_directories(temp.At("inst"));
    return temp.At("inst");
  }

  std::unique_ptr<LoopbackServer> server_;
  MSetupScript script_;
};

int Occurrences(std::string const& text, std::string const& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The centre of the control in its window's coordinates.
MVector2DT<int> CentreOf(MControl const& control) {
  return MVector2DT<int>(control.TotalPosition.x + control.Size.x / 2, control.TotalPosition.y + control.Size.y / 2);
}

// A left click through the X server at the point of the window (its own coordinates).
void ClickAt(Display* input, Window window, MVector2DT<int> point) {
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(input, window, DefaultRootWindow(input), point.x, point.y, &x, &y, &child);
  XTestFakeMotionEvent(input, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(input, 1, True, CurrentTime);
  XTestFakeButtonEvent(input, 1, False, CurrentTime);
  XSync(input, False);
}

// How many viewable windows have this name.
int CountViewable(Display* display, Window parent, std::string const& name, int depth = 0) {
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (depth > 3 || !XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  int found = 0;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    if (x11requests::NameOf(display, children[i]) == name && XGetWindowAttributes(display, children[i], &attributes) &&
        attributes.map_state == IsViewable)
      ++found;
    found += CountViewable(display, children[i], name, depth + 1);
  }
  if (children) XFree(children);
  return found;
}

// Exit clicked through the X server, or the window manager's close, a second into the wait: its
// question, answered Yes, ends the wait (and with it the update manager) within a second, the
// request cancelled.
TEST_P(AwaitedIndexX11Test, ExitOrACloseRequestWhileTheIndexIsAwaitedEndsTheWaitAtOnce) {
  if (!Ready()) return;
  ScopedCurrentFolder in(Inst());
  for (bool const exit : {true, false}) {
    Serve();
    Play("box close the application | answer | Yes\nbox . | answer | Button0\n");
    using Clock = std::chrono::steady_clock;
    Clock::time_point const start = Clock::now();
    MUpdateInstallerWindow window(nullptr);
    window.Show();
    MVector2DT<int> const button = CentreOf(*window.exitButton);
    std::atomic<long long> actedAt{-1};
    std::thread user([&] {
      Display* input = x11test::OpenInputDisplay();
      if (!input) return;
      Window const target = x11requests::WaitForNamed(input, "Update installer", start + std::chrono::seconds(10));
      std::this_thread::sleep_until(start + std::chrono::seconds(1));
      if (target && Requested(start + std::chrono::seconds(10))) {
        actedAt = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (exit)
          ClickAt(input, target, button);
        else
          x11requests::AskToClose(input, target);
      }
      XCloseDisplay(input);
    });
    try {
      window.ReceiveUpdateList();
    } catch (MException& e) {
      ADD_FAILURE() << "the wait ended on its own: " << Text(e.message);
    }
    long long const ended = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    user.join();
    ASSERT_GE(actedAt.load(), 0) << "the request reached the server and the window was found";
    EXPECT_LT(ended - actedAt.load(), 1000) << "the wait went on after " << (exit ? "Exit" : "the close");
    EXPECT_EQ(Text(window.summaryText->GetContent().GetText()), "Connecting to the update server...");
    EXPECT_FALSE(window.IsVisible());
    EXPECT_EQ(window.updates.GetCount(), 0);
    std::string const transcript = Transcript();
    EXPECT_EQ(Occurrences(transcript, "Are you sure you want to close the application?"), 1) << transcript;
    EXPECT_EQ(transcript.find("Could not connect"), std::string::npos) << transcript;
  }
}

// Exit clicked, and while its question is open the window manager's close: still one question,
// whose Yes ends the wait.
TEST_P(AwaitedIndexX11Test, ExitAndThenACloseRequestAskOneQuestion) {
  if (!Ready()) return;
  ScopedCurrentFolder in(Inst());
  Serve();
  // The answer waits until the close has come and the windows have been counted.
  Play("after 3000 box close the application | answer | Yes\nbox . | answer | Button0\n");
  using Clock = std::chrono::steady_clock;
  Clock::time_point const start = Clock::now();
  MUpdateInstallerWindow window(nullptr);
  window.Show();
  MVector2DT<int> const button = CentreOf(*window.exitButton);
  std::atomic<int> questions{-1};
  std::thread user([&] {
    Display* input = x11test::OpenInputDisplay();
    if (!input) return;
    Window const target = x11requests::WaitForNamed(input, "Update installer", start + std::chrono::seconds(10));
    if (target && Requested(start + std::chrono::seconds(10))) {
      ClickAt(input, target, button);
      if (x11requests::WaitForNamed(input, "Question", Clock::now() + std::chrono::seconds(5))) {
        x11requests::AskToClose(input, target);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        questions = CountViewable(input, DefaultRootWindow(input), "Question");
      }
    }
    XCloseDisplay(input);
  });
  window.ReceiveUpdateList();
  user.join();
  EXPECT_EQ(questions.load(), 1);
  EXPECT_FALSE(window.IsVisible());
  std::string const transcript = Transcript();
  EXPECT_EQ(Occurrences(transcript, "Are you sure you want to close the application?"), 1) << transcript;
}

// Paints every control in one colour that no unpainted window shows.
class BlueStyle : public PaintedStyle {
public:
  static constexpr unsigned Blue = 0x3366CC;
  bool PaintBackground(MControl& control, MDrawer& drawer) override {
    MVector2DT<int> const size = control.GetSizeInUse();
    drawer.FillRectangle(MRectT<int>(0, 0, size.x - 1, size.y - 1), MColor(0x33, 0x66, 0xCC, 255), MColorOp::Copy);
    return true;
  }
};

// The share of pixels (in percent) of the colour in a 16 x 16 block of the window on the screen
// at (x, y); -1 when it cannot be read.
int ShareOnScreen(Display* display, Window window, int x, int y, unsigned colour) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return -1;
  if (x < 0 || y < 0 || x + 16 > attributes.width || y + 16 > attributes.height) return -1;
  XImage* image = XGetImage(display, window, x, y, 16, 16, AllPlanes, ZPixmap);
  if (!image) return -1;
  int same = 0;
  for (int j = 0; j < 16; ++j)
    for (int i = 0; i < 16; ++i) same += (XGetPixel(image, i, j) & 0xFFFFFF) == colour;
  XDestroyImage(image);
  return same * 100 / 256;
}

// The window made wider while the index is awaited: its new part is laid out and painted at once.
TEST_P(AwaitedIndexX11Test, AResizeWhileTheIndexIsAwaitedIsLaidOut) {
  if (!Ready()) return;
  BlueStyle blue;
  windows.DefaultStyle = &blue;
  ScopedCurrentFolder in(Inst());
  Serve();
  Play("box close the application | answer | Yes\nbox . | answer | Button0\n");
  using Clock = std::chrono::steady_clock;
  Clock::time_point const start = Clock::now();
  MUpdateInstallerWindow window(nullptr);
  window.Show();
  // Wider only: the window may already be as high as the screen.
  MVector2DT<int> const grown(window.Size.x + 200, window.Size.y);
  std::atomic<int> corner{-1};
  std::thread user([&] {
    Display* display = XOpenDisplay(nullptr);
    Window const target = x11requests::WaitForNamed(display, "Update installer", start + std::chrono::seconds(10));
    if (target && Requested(start + std::chrono::seconds(10))) {
      XResizeWindow(display, target, unsigned(grown.x), unsigned(grown.y));
      XSync(display, False);
      for (int i = 0; i < 20 && corner.load() < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        corner = ShareOnScreen(display, target, grown.x - 40, grown.y - 40, BlueStyle::Blue);
      }
      x11requests::AskToClose(display, target);
    }
    XCloseDisplay(display);
  });
  window.ReceiveUpdateList();
  user.join();
  windows.DefaultStyle = &style;
  EXPECT_EQ(corner.load(), 100) << "the new corner painted within two seconds";
  EXPECT_EQ(window.Size, grown);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, UpdateInstallerX11Test, ::testing::Values(false, true),
                         [](auto const& info) { return std::string(info.param ? "Openbox" : "None"); });
INSTANTIATE_TEST_SUITE_P(WindowManager, AwaitedIndexX11Test, ::testing::Values(false, true),
                         [](auto const& info) { return std::string(info.param ? "Openbox" : "None"); });

}  // namespace
}  // namespace mupdateinstallerwindowx11test
