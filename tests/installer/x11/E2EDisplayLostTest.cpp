// The display goes away under the program (a logout, a remote session that drops): the program
// ends at once with the status that says so and a line, never by a signal; a run under way stops
// as a kill would, and the next run takes its journal.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/E2EHarness.h"
#include "gui/x11/MWindowSystemX11.h"
#include "io/MXmlItem.h"
#include "tests/installer/PayloadTestSupport.h"
#include "tests/support/MTempFolder.h"
#include "tests/support/MTestText.h"
#include "tests/support/MXvfb.h"

#include "X11WindowRequests.h"

namespace e2edisplaylosttest {
namespace {

constexpr char const* Folder = "/Applications/Demo";
constexpr char const* Journal = "/Applications/Demo/setup.state.journal";
constexpr char const* Wizard = "window Demo Product installer @ ";
constexpr int FileCount = 150;

class E2EDisplayLostTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string const reason = e2e::Harness::Unavailable();
    if (!reason.empty()) GTEST_SKIP() << reason;
    if (server_.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
  }

  // The wizard's bundle over FileCount files of a megabyte each, with its checksum.
  std::string Bundle() {
    std::string const bundle = harness_.MakeBundle("/Users/tester/Downloads", "setup", M_SETUP_PROGRAM);
    std::string files;
    for (int i = 0; i < FileCount; ++i)
      files += "<file name=\"f" + std::to_string(i) + ".bin\" op=\"create\" fill=\"1048576\"/>";
    MXmlItem header;
    payloadtest::ParseXml(std::string("<setup name=\"Demo Product\"><directory id=\"destination\" name=\"Folder\" "
                                      "default=\"") +
                              Folder + "\"/><files enabled=\"1\" destination=\"{destination}\">" + files +
                              "</files><onsuccess><info type=\"success\"/></onsuccess></setup>",
                          header);
    payloadtest::PutBundlePayload(temp_, bundle, payloadtest::BuildPayload(header));
    return bundle;
  }
  // The wizard on the display of the test's own server (or headless), elevated for user 4321.
  e2e::Harness::Running Start(std::string const& bundle, std::string const& script) {
    temp_.WriteFile("script", script);
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=/Users/tester", "PKEXEC_UID=4321",
                                            "MSETUP_SCRIPT=" + temp_.At("script")};
    if (script.rfind("x11", 0) == 0) environment.push_back("DISPLAY=" + server_.Display());
    return harness_.Start(bundle + "/Contents/MacOS/setup.bin", {"root"}, environment, 60000);
  }
  bool There(std::string const& inside) const {
    struct stat s;
    return lstat(harness_.Host(inside).c_str(), &s) == 0;
  }
  // The program's window on the test's server, looked for up to 30 s.
  bool WindowShows() {
    Display* display = XOpenDisplay(server_.Display().c_str());
    if (!display) return false;
    // A window the program destroys while the search reads it answers BadWindow; Xlib's own
    // handler would end this test program for it.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Window const found = x11requests::WaitForNamed(display, "Demo Product installer",
                                                   std::chrono::steady_clock::now() + std::chrono::seconds(30));
    XCloseDisplay(display);
    return found != 0;
  }
  static void ExpectEndedForTheLostDisplay(e2e::Result const& r) {
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, MWindowSystemX11::DisplayLostStatus) << r.errors;
    EXPECT_NE(r.errors.find("went away; the program ends."), std::string::npos) << r.errors;
  }

  MXvfb server_{{"-screen", "0", "1024x768x24"}};
  MTempFolder temp_;
  e2e::Harness harness_{temp_};
};

// The wizard waits at its welcome page when the server ends.
TEST_F(E2EDisplayLostTest, AWaitingWizardEndsWithTheStatusAndALine) {
  e2e::Harness::Running const running = Start(Bundle(), "x11\nlimit 60000\n");
  ASSERT_TRUE(WindowShows());
  server_.End(SIGKILL);
  ExpectEndedForTheLostDisplay(harness_.Wait(running));
  EXPECT_FALSE(There(Folder));
}

// The server ends while the wizard copies: the run stops there, its journal left, and the next
// run takes the journal and installs in full.
TEST_F(E2EDisplayLostTest, ARunUnderWayStopsAsAKillWouldAndTheNextRunTakesItsJournal) {
  std::string const bundle = Bundle();
  e2e::Harness::Running const running =
      Start(bundle, "x11\nlimit 60000\n" + e2e::PastTheChoices());
  // Held as soon as the run has written its journal, while its display goes.
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!There(Journal) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(There(Journal)) << "the run never started";
  harness_.Signal(running, SIGSTOP);
  server_.End(SIGKILL);
  harness_.Signal(running, SIGCONT);
  ExpectEndedForTheLostDisplay(harness_.Wait(running));
  EXPECT_TRUE(There(Journal)) << "the run was not stopped under way";
  EXPECT_FALSE(There(std::string(Folder) + "/setup.state"));

  std::filesystem::remove(temp_.At("transcript"));
  e2e::Result const next = harness_.Wait(Start(
      bundle, e2e::ScriptHead(temp_.At("transcript")) + e2e::PastTheChoices() + Wizard + "onsuccess | click | Exit\n"));
  EXPECT_EQ(next.status, 0) << next.errors << (temp_.Present("transcript") ? temp_.ReadFile("transcript") : "");
  EXPECT_FALSE(There(Journal));
  EXPECT_TRUE(There(std::string(Folder) + "/setup.state"));
  for (int i : {0, FileCount - 1})
    EXPECT_EQ(std::filesystem::file_size(harness_.Host(std::string(Folder) + "/f" + std::to_string(i) + ".bin")),
              1048576u);
}

}  // namespace
}  // namespace e2edisplaylosttest
