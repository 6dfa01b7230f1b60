// The update manager as the "update" mode opens it: an installed product in /Applications/Demo,
// a relaunch that pkexec refuses (so the mode word stays), the update server on 127.0.0.1:80 in
// the private root's network.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "E2EHarness.h"
#include "tests/support/LoopbackServer.h"

namespace {

constexpr char const* GeneralFailure = "There are no installer data availble";
constexpr char const* Refused = "Setup was unable to get administrator permissions";

LoopbackServer::Step Reply(std::string const& reply) {
  LoopbackServer::Step step;
  step.reply = reply;
  return step;
}

class E2EUpdateTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string const reason = e2e::Harness::Unavailable();
    if (!reason.empty()) GTEST_SKIP() << reason;
    harness_.InstallFakePkexec(e2e::Pkexec::Refuse126);
    bundle_ = harness_.MakeBundle("/Applications/Demo", "setup", M_SETUP_PROGRAM);
    temp_.WriteFile("root/Applications/Demo/setup.state",
                    "<setup name=\"Demo Product\" mainpath=\"/Applications/Demo\" updateaddress=\"127.0.0.1/upd\" "
                    "update=\"1\"/>");
  }

  // setup.bin update, the refusal's box answered, then the rules.
  e2e::Result RunUpdate(std::string const& rules) {
    std::filesystem::remove(temp_.At("transcript"));
    temp_.WriteFile("script", "headless\ntranscript " + temp_.At("transcript") + "\nlimit 3000\nbox " + Refused +
                                  " | answer | Button0\n" + rules);
    return harness_.Run(bundle_ + "/Contents/MacOS/setup.bin", {"update"},
                        {e2e::PathWithPkexec, "HOME=/Users/tester", "MSETUP_SCRIPT=" + temp_.At("script")}, 30000);
  }
  std::string Transcript() { return temp_.Present("transcript") ? temp_.ReadFile("transcript") : std::string(); }
  int Count(std::string const& text) {
    std::string const t = Transcript();
    int n = 0;
    for (std::size_t at = t.find(text); at != std::string::npos; at = t.find(text, at + 1)) ++n;
    return n;
  }

  MTempFolder temp_;
  e2e::Harness harness_{temp_};
  std::string bundle_;
};

TEST_F(E2EUpdateTest, TheIndexRequestIsExactAndTheListedUpdateOpensTheWindow) {
  LoopbackServer server(
      harness_.Listen(80),
      {Reply("HTTP/1.0 200 OK\r\n\r\n<i><update name=\"U1\" time=\"2030-01-02 03:04:05\" size=\"10240\" "
             "filename=\"tools/fixpack.zip\">d</update></i>")});
  e2e::Result const r = RunUpdate(
      "window updateinstaller | text | gradient\n"
      "window updateinstaller | text | info\n"
      "window updateinstaller | click | Exit\n"
      "box close the application | answer | Button0\n");
  EXPECT_EQ(r.status, 0) << r.errors << Transcript();
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0], "GET /updmac/?op=getindex HTTP/1.0\nHost: 127.0.0.1:80\nConnection: Close\n\n");
  EXPECT_EQ(Count("Are you sure you want to close the application?"), 1) << Transcript();
  EXPECT_EQ(Count("Number of updates: 1"), 1) << Transcript();
  EXPECT_EQ(Count("text gradient \"Demo Product update manager\""), 1) << Transcript();
  EXPECT_EQ(Count(GeneralFailure), 0) << Transcript();
}

TEST_F(E2EUpdateTest, FailuresOfTheSearchAreShownAndTheRunEndsWell) {
  struct Row {
    std::string name;
    bool listening;
    std::string reply, text;
  } const rows[] = {
      {"404", true, "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n",
       "Could not download a file from the update server."},
      {"nothing new", true, "HTTP/1.0 200 OK\r\n\r\n<i/>", "No updates or packages are available at the moment."},
      {"no server", false, "",
       "Could not connect to the update server. The computer probably does not have internet access. Please check "
       "http://www.example.invalid for potential updates."},
  };
  for (Row const& row : rows) {
    std::unique_ptr<LoopbackServer> server;
    if (row.listening)
      server = std::make_unique<LoopbackServer>(harness_.Listen(80), std::vector<LoopbackServer::Step>{Reply(row.reply)});
    e2e::Result const r = RunUpdate("box " + row.text.substr(0, 30) + " | answer | Button0\n");
    EXPECT_EQ(r.status, 0) << row.name << r.errors << Transcript();
    EXPECT_EQ(Count(row.text), 1) << row.name << Transcript();
    EXPECT_EQ(Count(GeneralFailure), 0) << row.name << Transcript();
    EXPECT_EQ(Count("script ran dry"), 0) << row.name << Transcript();
  }
}

}  // namespace
