/*
 * Tests the harness by running small shell scripts in it and comparing status, output and the
 * files left behind with exact expected values. The scripts print what they find inside the
 * private root, and the test process looks at the same things from outside. Every test has a
 * fixture of its own, so run numbers, records and the root start afresh.
 */
#include "E2EHarness.h"

#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include <utility>

namespace {

class E2EHarnessTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The members are built before SetUp runs, so the harness is constructed on a skipped test
    // too; its constructor makes files and folders but no namespace.
    std::string const reason = e2e::Harness::Unavailable();
    if (!reason.empty()) GTEST_SKIP() << reason;
  }
  MTempFolder temp_;
  // Declared after temp_, which it refers to, so it is destroyed first.
  e2e::Harness harness_{temp_};
};

TEST_F(E2EHarnessTest, ThePrivateRootKeepsTheMachineApart) {
  e2e::Result const r = harness_.Run(
      "/bin/sh",
      {"-c",
       "id -u; echo made > /Library/made; touch /usr/harness-probe 2>/dev/null && echo writable || echo read-only;"
       "grep '^tester:' /etc/passwd; ls -A /tmp; echo \"$HOME\""},
      {"PATH=/usr/bin:/bin", "HOME=/Users/tester"});
  ASSERT_EQ(r.status, 0) << r.errors;
  // ls prints the entry's bare name, so this expects the test's folder to lie directly in /tmp.
  std::string expectedTmp = std::filesystem::path(temp_.Path()).filename().string() + "\n";
  // The run is given no locale, so ls sorts by byte value and the leading dot comes first.
  if (std::filesystem::is_directory("/tmp/.X11-unix")) expectedTmp = ".X11-unix\n" + expectedTmp;
  EXPECT_EQ(r.output, "0\nread-only\ntester:x:4321:4321:Tester:/Users/tester:/bin/sh\n" + expectedTmp +
                          "/Users/tester\n");
  // This process is outside the chroot, so these paths are the host's, unlike those in the script.
  EXPECT_FALSE(std::filesystem::exists("/Library/made")) << "the machine's own /Library";
  EXPECT_FALSE(std::filesystem::exists("/usr/harness-probe"));
  // The size 5 is "made" and its newline. The modes 644 and 755 follow from a umask of 022, and
  // the four top folders themselves are not listed.
  EXPECT_EQ(harness_.Listing(), "/Library/made f 644 0 5\n/Users/tester d 755 4321\n");
}

TEST_F(E2EHarnessTest, ServersOnPort80InTheTestsNetworkAnswerTheProgramByPath) {
  auto step = [](std::string reply, LoopbackServer::Step::End end = LoopbackServer::Step::End::Close) {
    LoopbackServer::Step s;
    s.reply = std::move(reply);
    s.end = end;
    return s;
  };
  // The listener was created in the test's network, so the server can answer from this process
  // while port 80 of the host stays untouched.
  LoopbackServer server(harness_.Listen(80),
                        std::map<std::string, LoopbackServer::Step>{
                            {"/index", step("HTTP/1.0 200 OK\nContent-Length: 5\n\nhello")},
                            {"/old", step("HTTP/1.0 302 Found\nLocation: http://127.0.0.1/index\n\n")},
                            {"/short", step("HTTP/1.0 200 OK\nContent-Length: 10\n\nabc")},
                            {"/held", step("HTTP/1.0 200 OK\n\nbody", LoopbackServer::Step::End::HoldUntilReleased)},
                        });
  ASSERT_EQ(server.Port(), 80);
  std::string const held = "curl -s --max-time 1 http://127.0.0.1/held; echo \" held $?\"";
  e2e::Result r = harness_.Run(
      "/bin/sh",
      {"-c", "curl -sL http://127.0.0.1/old; echo; curl -s -o /dev/null -w '%{http_code}\\n' http://127.0.0.1/none;"
             "curl -s http://127.0.0.1/short > /dev/null; echo \"short $?\"; " +
                 held},
      {"PATH=/usr/bin:/bin"});
  EXPECT_EQ(r.status, 0) << r.errors;
  // 404 is the answer to a path without a step. curl exits with 18 when a transfer ends early,
  // here after 3 of 10 bytes, and with 28 on a timeout: the held reply gives no length, so curl
  // waits for a close that does not come within its second.
  EXPECT_EQ(r.output, "hello\n404\nshort 18\nbody held 28\n");
  // From here the held connection is closed after its body, so the same command ends with 0.
  server.Release();
  r = harness_.Run("/bin/sh", {"-c", held}, {"PATH=/usr/bin:/bin"});
  EXPECT_EQ(r.output, "body held 0\n");
  std::vector<std::string> const requests = server.Requests();
  // /old, the /index it redirects to, /none, /short and /held twice.
  ASSERT_EQ(requests.size(), 6u);
  EXPECT_EQ(requests[0].rfind("GET /old HTTP/", 0), 0u) << requests[0];
  EXPECT_EQ(requests[1].rfind("GET /index HTTP/", 0), 0u) << requests[1];
}

TEST_F(E2EHarnessTest, TheLimitKillsTheWholeGroup) {
  auto const start = std::chrono::steady_clock::now();
  // The shell leaves one sleep in the background and waits for the other, so both are in its group
  // when the 300 ms run out.
  e2e::Result const r = harness_.Run("/bin/sh", {"-c", "sleep 30 & sleep 30"}, {"PATH=/usr/bin:/bin"}, 300);
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.status, 128 + 9);
  // Five seconds lie far above the limit, 1200 ms under the sanitizers, and far below the 30 of
  // the sleeps.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(E2EHarnessTest, TheFakePkexecRecordsItsCallAndAnswers) {
  temp_.WriteFile("program", "#!/bin/sh\necho \"uid=$PKEXEC_UID home=$HOME args=$*\"\n");
  std::string const bundle = harness_.MakeBundle("/Users/tester/Downloads", "setup", temp_.At("program"));
  // HOME is set by env as an argument: the run's own environment has none, so the home the program
  // prints shows that the arguments arrived whole.
  std::string const call = "pkexec /usr/bin/env HOME=/Users/tester " + bundle + "/Contents/MacOS/setup.bin root";

  // The length is given because the first byte is zero and would end a C string; it shows that
  // output passes through unchanged.
  harness_.InstallFakePkexec(e2e::Pkexec::Grant, std::string("\0\xFF", 2));
  e2e::Result r = harness_.Run("/bin/sh", {"-c", call}, {e2e::PathWithPkexec, "MSETUP_SCRIPT=/s"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.output, std::string("\0\xFF", 2) + "uid=4321 home=/Users/tester args=root\n");
  std::ifstream argv(harness_.Host("/harness/pkexec.argv"));
  std::string recorded((std::istreambuf_iterator<char>(argv)), std::istreambuf_iterator<char>());
  // "$@" leaves out the command's own name, so the record starts at /usr/bin/env. It is read
  // before the refusals below add theirs.
  EXPECT_EQ(recorded, "/usr/bin/env\nHOME=/Users/tester\n" + bundle + "/Contents/MacOS/setup.bin\nroot\n\n");
  std::ifstream env(harness_.Host("/harness/pkexec.env"));
  std::string environment((std::istreambuf_iterator<char>(env)), std::istreambuf_iterator<char>());
  EXPECT_NE(environment.find("MSETUP_SCRIPT=/s\n"), std::string::npos) << "the environment is kept";

  for (auto [answer, status] : {std::pair{e2e::Pkexec::Refuse126, 126}, std::pair{e2e::Pkexec::Refuse127, 127}}) {
    // The default empty output replaces the two bytes set earlier, so anything printed now would
    // come from the program.
    harness_.InstallFakePkexec(answer);
    r = harness_.Run("/bin/sh", {"-c", call}, {e2e::PathWithPkexec});
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.output, "") << "the program did not run";
  }
}

}  // namespace
