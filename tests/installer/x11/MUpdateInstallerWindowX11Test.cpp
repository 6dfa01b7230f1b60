// The update manager on the X11 window system: a window manager's close request before "Process"
// is its Exit button, with the question.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "installer/MSetupTestSeam.h"
#include "installer/MUpdateInstallerWindow.h"
#include "tests/installer/InstallerTestSupport.h"
#include "tests/support/LoopbackServer.h"
// Last: Xlib defines names our headers use.
#include "SetupX11Fixture.h"
#include "X11WindowRequests.h"

namespace {

class UpdateInstallerX11Test : public SetupX11Test {
protected:
  void TearDown() override {
    MSetUpdateServerPortForTests(0);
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

INSTANTIATE_TEST_SUITE_P(WindowManager, UpdateInstallerX11Test, ::testing::Values(false, true),
                         [](auto const& info) { return std::string(info.param ? "Openbox" : "None"); });

}  // namespace
