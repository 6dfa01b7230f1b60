// The update manager as a user opens it: an installed product in /Applications/Demo whose
// uninstaller offers "Update" (the elevated run, as pkexec starts it for user 4321), or the
// "update" mode after a relaunch that pkexec refused (so the mode word stays); the update server
// on 127.0.0.1:80 in the private root's network.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "E2EHarness.h"
#include "io/MXmlItem.h"
#include "tests/installer/PayloadTestSupport.h"
#include "tests/installer/UpdateTexts.h"
#include "tests/support/LoopbackServer.h"

namespace e2eupdatetest {
namespace {

// Plays update searches against a scripted server on the loopback address and checks the requests
// sent, the boxes shown and the program's exit status. SetUp creates the installed product and its
// state file, which a test may rewrite to choose the case. A test that needs a server starts it
// before the program, so that the port is already listening, and a test of an unreachable server
// starts none. RunUpdateButton and RunUpdate each write a script that first gets past their own
// opening window or box and then follows the test's rules, while the last test starts a separate
// installer with a script of its own. This text is expected 0 times, so it must stay exactly as
// the program spells it, or those checks would pass without testing anything.
constexpr char const* GeneralFailure = "There are no installer data availble";
// RunUpdate uses this as the pattern of its first box rule, so every run it starts deals with the
// refusal before the test's own rules.
constexpr char const* Refused = "Setup was unable to get administrator permissions";
// Names the check box in the success page's script, so it has to follow the program's text, markup
// included.
constexpr char const* Offer =
    "<b>Search for updates</b><p>The sofware supports automatic update management. It is highly recommended to "
    "update it now.";

using loopback::Reply;
using updatetexts::Listed;

// The default state has an update address but no time. Tests that need another record replace the
// whole file, through State or by writing it directly.
class E2EUpdateTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string const reason = e2e::Harness::Unavailable();
    if (!reason.empty()) GTEST_SKIP() << reason;
    // Takes effect in RunUpdate, whose PATH includes the fake. RunUpdateButton sets a plain PATH
    // and passes PKEXEC_UID itself, as a run that is already elevated.
    harness_.InstallFakePkexec(e2e::Pkexec::Refuse126);
    bundle_ = harness_.MakeBundle("/Applications/Demo", "setup", M_SETUP_PROGRAM);
    State(" updateaddress=\"127.0.0.1/upd\"");
    // Stands for the product's own files: the button test reads it again to show that opening the
    // updates from the uninstaller removed nothing.
    temp_.WriteFile("root/Applications/Demo/a.txt", "installed");
  }

  // setup.state with the attributes after the name, the main folder and "update" "1".
  void State(std::string const& attributes) {
    // The attributes are joined directly after update="1", so a non-empty argument starts with a
    // space. The file is written whole, so nothing from an earlier call remains; an empty argument
    // gives a product without an update address.
    temp_.WriteFile("root/Applications/Demo/setup.state",
                    "<setup name=\"Demo Product\" mainpath=\"/Applications/Demo\" update=\"1\"" + attributes + "/>");
  }

  // The installed copy elevated for the test user, its uninstaller's "Update" clicked, then the
  // rules.
  e2e::Result RunUpdateButton(std::string const& rules) {
    // Clears the previous row's transcript, so that the counts belong to this run alone.
    std::filesystem::remove(temp_.At("transcript"));
    temp_.WriteFile("script",
                    e2e::ScriptHead(temp_.At("transcript")) + "window uninstaller | click | Update\n" + rules);
    return harness_.Run(bundle_ + "/Contents/MacOS/setup.bin", {"root"},
                        {"PATH=/usr/bin:/bin", "HOME=/Users/tester", "PKEXEC_UID=4321",
                         "MSETUP_SCRIPT=" + temp_.At("script")},
                        30000);
  }

  // setup.bin update, the refusal's box answered, then the rules.
  e2e::Result RunUpdate(std::string const& rules) {
    std::filesystem::remove(temp_.At("transcript"));
    temp_.WriteFile("script", e2e::ScriptHead(temp_.At("transcript")) + "box " + Refused +
                                  " | answer | Button0\n" + rules);
    // Runs with the "update" argument and without PKEXEC_UID, so the program asks for elevation
    // itself and meets the fake pkexec's refusal.
    return harness_.Run(bundle_ + "/Contents/MacOS/setup.bin", {"update"},
                        {e2e::PathWithPkexec, "HOME=/Users/tester", "MSETUP_SCRIPT=" + temp_.At("script")}, 30000);
  }
  std::string Transcript() { return temp_.Present("transcript") ? temp_.ReadFile("transcript") : std::string(); }
  int Count(std::string const& text) { return e2e::Occurrences(Transcript(), text); }

  MTempFolder temp_;
  e2e::Harness harness_{temp_};
  std::string bundle_;
};

TEST_F(E2EUpdateTest, TheUpdateButtonSendsTheExactIndexRequestAndRemovesNothing) {
  // The product's state has no time, so the offered update counts as new and is listed.
  LoopbackServer server(
      harness_.Listen(80),
      {Reply("HTTP/1.0 200 OK\r\n\r\n<i><update name=\"U1\" time=\"2030-01-02 03:04:05\" size=\"10240\" "
             "filename=\"tools/fixpack.zip\">d</update></i>")});
  e2e::Result const r = RunUpdateButton("window updateinstaller | text | gradient\n" + Listed() + "text | info\n" +
                                        Listed() + "click | Exit\n" + "box close the application | answer | Button0\n");
  EXPECT_EQ(r.status, 0) << r.errors << Transcript();
  // An ASSERT, because the next line indexes the first request. One request also shows that
  // listing the updates does not start downloading the package.
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0], "GET /updmac/?op=getindex HTTP/1.0\nHost: 127.0.0.1:80\nConnection: Close\n\n");
  EXPECT_EQ(Count("Are you sure you want to close the application?"), 1) << Transcript();
  EXPECT_EQ(Count("text gradient \"Demo Product update manager\""), 1) << Transcript();
  EXPECT_EQ(Count("Number of updates: 1"), 1) << Transcript();
  EXPECT_EQ(Count(GeneralFailure), 0) << Transcript();
  // The uninstaller only handed over: its product is all there.
  EXPECT_EQ(temp_.ReadFile("root/Applications/Demo/a.txt"), "installed");
  EXPECT_TRUE(temp_.Present("root/Applications/Demo/setup.state"));
  EXPECT_TRUE(temp_.Present("root" + bundle_ + "/Contents/MacOS/setup.bin"));
}

// A server that takes the index request and never answers: the window answers meanwhile. Exit,
// clicked a second into the wait, asks its question once; Yes ends the program at once.
TEST_F(E2EUpdateTest, ExitWhileTheIndexIsAwaitedEndsTheProgramAtOnce) {
  // The step has no bytes to send and keeps the connection open until Release, so the program
  // meets neither a reply nor a closed connection while it waits.
  LoopbackServer::Step silent = Reply("");
  silent.end = LoopbackServer::Step::End::HoldUntilReleased;
  LoopbackServer server(harness_.Listen(80), {silent});
  using Clock = std::chrono::steady_clock;
  // Lets the watcher stop even if the answer never appears in the transcript; without it, the join
  // below would wait forever.
  std::atomic<bool> ran{false};
  Clock::time_point answered{};
  // Run blocks this thread until the program ends, so a second thread has to note when Yes was
  // answered. It finds out by reading the transcript file every 5 ms while the program is still
  // running.
  std::thread watcher([&] {
    while (!ran && Count("answer Yes") == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    answered = Clock::now();
  });
  e2e::Result const r = RunUpdateButton(std::string("after 1000 window updateinstaller @ ") + updatetexts::Connecting +
                                        " | click | Exit\nbox close the application | answer | Yes\n");
  // Taken directly after Run returns, before the join, so that the watcher's last sleep is not
  // counted as the program's time.
  Clock::time_point const ended = Clock::now();
  ran = true;
  // After the join, answered can be read without a lock, as the thread that wrote it has finished.
  watcher.join();
  // Comes after the program has ended: releasing the connection earlier could end the wait from
  // the server's side, and the test would no longer show that Yes did it.
  server.Release();
  EXPECT_EQ(r.status, 0) << r.errors << Transcript();
  EXPECT_EQ(server.Requests().size(), 1u) << "the request was under way";
  EXPECT_EQ(Count("Are you sure you want to close the application?"), 1) << Transcript();
  // The click on Update is the script's first rule, so the click on Exit is rule 2.
  EXPECT_EQ(Count("rule 2 click Exit"), 1) << Transcript();
  EXPECT_EQ(Count("Could not connect"), 0) << Transcript();
  // Measures from the answer, not from the start, so the one second wait before the click does not
  // count against the limit.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(ended - answered).count(), 1000) << Transcript();
}

TEST_F(E2EUpdateTest, EveryFailureOfTheSearchIsOneBoxThroughTheUpdateButton) {
  // The redirect points back to the index itself, so a client that followed without a limit would
  // never finish.
  LoopbackServer::Step const redirect = Reply("HTTP/1.0 302 Found\r\nLocation: /updmac/?op=getindex\r\n\r\n");
  // An empty script means that no server is created, and the requests column is then not looked
  // at. Six redirects expect six requests: the first one and five that follow, after which the
  // search gives up. "Nothing new" offers an update with exactly the installed time; that is an
  // answer and not a failure, so its status is 0.
  struct Row {
    std::string name, attributes;
    std::vector<LoopbackServer::Step> script;  // none: nothing listens
    std::string text;
    std::size_t requests;
    int status;  // a search that failed says so in the program's status
  } const rows[] = {
      {"no address and no id", "", {}, "Sorry. This software does not support automatic updates.", 0, 255},
      {"nothing new", " updateaddress=\"127.0.0.1/upd\" time=\"2030-01-02 03:04:05\"",
       {Reply("HTTP/1.0 200 OK\r\n\r\n<i><update name=\"U\" time=\"2030-01-02 03:04:05\" size=\"1\"/></i>")},
       "No updates or packages are available at the moment.", 1, 0},
      {"404", " updateaddress=\"127.0.0.1/upd\"", {Reply("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n")},
       "Could not download a file from the update server.", 1, 255},
      {"six redirects", " updateaddress=\"127.0.0.1/upd\"", std::vector<LoopbackServer::Step>(6, redirect),
       "Could not download a file from the update server.", 6, 255},
      {"not xml", " updateaddress=\"127.0.0.1/upd\"", {Reply("HTTP/1.0 200 OK\r\n\r\nnot xml")},
       "Could not connect the server. Please try again later.", 1, 255},
      {"no server", " updateaddress=\"127.0.0.1/upd\"", {},
       "Could not connect to the update server. The computer probably does not have internet access. Please check "
       "http://www.example.invalid for potential updates.",
       0, 255},
      {"status line without a space", " updateaddress=\"127.0.0.1/upd\"", {Reply("HTTP/1.0\r\n\r\n")},
       "Invalid HTTP reply header line.", 1, 255},
  };
  for (Row const& row : rows) {
    State(row.attributes);
    // Lives for one row only: it is destroyed at the end of the pass, so the next row can listen
    // on port 80 again or leave it closed.
    std::unique_ptr<LoopbackServer> server;
    if (!row.script.empty()) server = std::make_unique<LoopbackServer>(harness_.Listen(80), row.script);
    // The first 20 characters are enough to tell the boxes apart: "Could not connect to" is the
    // unreachable server, "Could not connect th" the reply that is not XML. The full text is
    // checked in the transcript below.
    e2e::Result const r = RunUpdateButton("box " + row.text.substr(0, 20) + " | answer | Button0\n");
    EXPECT_EQ(r.status, row.status) << row.name << r.errors << Transcript();
    EXPECT_EQ(Count("box \""), 1) << row.name << Transcript();
    EXPECT_EQ(Count(row.text), 1) << row.name << Transcript();
    EXPECT_EQ(Count(GeneralFailure), 0) << row.name << Transcript();
    if (server) {
      // Waits for the server to finish before its requests are counted.
      server->WaitDone();
      EXPECT_EQ(server->Requests().size(), row.requests) << row.name;
    }
  }
}

// The update mode's failures are each one box, never the general failure, and the program's
// status says the run failed. A record planted far past what a record may be (a sparse file) is
// refused unread, saying why.
TEST_F(E2EUpdateTest, TheUpdateModeShowsFailuresAndItsStatusSaysSo) {
  // The row order matters. The first two rows use the record from SetUp, the third overwrites it
  // and the fourth enlarges what the third left, and nothing restores it in between.
  struct Row {
    std::string name;
    bool listening;
    std::string reply, text;
  } const rows[] = {
      {"404", true, "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n",
       "Could not download a file from the update server."},
      {"no server", false, "",
       "Could not connect to the update server. The computer probably does not have internet access. Please check "
       "http://www.example.invalid for potential updates."},
      // The uninstaller needs "mainpath" itself: only this mode reaches the update manager's text.
      {"no mainpath", false, "", "Software definition file has not been found. Please reinstall the application."},
      {"a record of 256 MiB", false, "",
       "The record of the installation, /Applications/Demo/setup.state, is larger than a record can be (32 MB at "
       "most), so it was not read."},
  };
  for (Row const& row : rows) {
    if (row.name == "no mainpath")
      temp_.WriteFile("root/Applications/Demo/setup.state", "<setup name=\"Demo Product\" updateaddress=\"127.0.0.1/upd\"/>");
    if (row.name == "a record of 256 MiB")
      std::filesystem::resize_file(harness_.Host("/Applications/Demo/setup.state"), 256u << 20);
    std::unique_ptr<LoopbackServer> server;
    if (row.listening)
      server = std::make_unique<LoopbackServer>(harness_.Listen(80), std::vector<LoopbackServer::Step>{Reply(row.reply)});
    // Matches on the first 30 characters, which for the last row is "The record of the
    // installation".
    e2e::Result const r = RunUpdate("box " + row.text.substr(0, 30) + " | answer | Button0\n");
    EXPECT_EQ(r.status, 255) << row.name << r.errors << Transcript();
    // Counts the text itself and not all boxes, since the refusal's box is part of every run in
    // this mode.
    EXPECT_EQ(Count(row.text), 1) << row.name << Transcript();
    EXPECT_EQ(Count(GeneralFailure), 0) << row.name << Transcript();
    EXPECT_EQ(Count("script ran dry"), 0) << row.name << Transcript();
  }
}

// After an installation whose success page offered the search and the user ticked it, the update
// manager runs on the installed product; its failure is told, and the installation stays done.
TEST_F(E2EUpdateTest, TheInstallationRoadShowsTheSearchsFailure) {
  // A second bundle, apart from bundle_, because this test installs a product of its own and
  // leaves the one in /Applications/Demo alone.
  std::string const installer = harness_.MakeBundle("/Users/tester/Downloads", "setup", M_SETUP_PROGRAM);
  MXmlItem header;
  payloadtest::ParseXml(
      "<setup name=\"Fresh Product\" updateaddress=\"127.0.0.1/upd\"><directory id=\"destination\" name=\"Folder\" "
      "default=\"{programfiles}/Fresh\" path=\"/Applications/Fresh\"/><files enabled=\"1\" "
      "destination=\"{destination}\"><file name=\"a.txt\" op=\"create\" filestart=\"0\" filesize=\"5\"/></files>"
      "<executeupdate enabled=\"1\"/><onsuccess><info type=\"success\"/></onsuccess></setup>",
      header);
  // The header describes a.txt as 5 bytes starting at 0 of the attached data, which is exactly
  // "hello"; changing that text means changing filesize with it.
  temp_.WriteFile("root" + installer + "/Contents/Resources/setup.dat", payloadtest::PayloadWithData(header, "hello"));
  struct Row {
    std::string name;
    bool listening;
    std::string text;
  } const rows[] = {
      {"404", true, "Could not download a file from the update server."},
      {"no server", false,
       "Could not connect to the update server. The computer probably does not have internet access. Please check "
       "http://www.example.invalid for potential updates."},
  };
  for (Row const& row : rows) {
    std::unique_ptr<LoopbackServer> server;
    if (row.listening)
      server = std::make_unique<LoopbackServer>(
          harness_.Listen(80),
          std::vector<LoopbackServer::Step>{Reply("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n")});
    std::filesystem::remove(temp_.At("transcript"));
    // Walks the pages in order: components, directories, then the success page, where the offer is
    // ticked before Exit is clicked. The search's failure box follows and is the last thing to
    // answer.
    temp_.WriteFile("script", e2e::ScriptHead(temp_.At("transcript")) +
                                  "window Fresh Product installer @ components | click | Next\n" +
                                  "window Fresh Product installer @ directories | click | Next\n" +
                                  "window Fresh Product installer @ onsuccess | check | " + Offer +
                                  " | 1\nwindow Fresh Product installer @ onsuccess | click | Exit\nbox " +
                                  row.text.substr(0, 30) + " | answer | Button0\n");
    e2e::Result const r = harness_.Run(installer + "/Contents/MacOS/setup.bin", {"root"},
                                       {"PATH=/usr/bin:/bin", "HOME=/Users/tester", "PKEXEC_UID=4321",
                                        "MSETUP_SCRIPT=" + temp_.At("script")},
                                       30000);
    // The same search failures give 255 when the update manager is opened by itself; here the
    // installation succeeded, and its 0 stands.
    EXPECT_EQ(r.status, 0) << row.name << r.errors << Transcript();
    EXPECT_EQ(Count(row.text), 1) << row.name << Transcript();
    EXPECT_EQ(Count(GeneralFailure), 0) << row.name << Transcript();
    EXPECT_EQ(temp_.ReadFile("root/Applications/Fresh/a.txt"), "hello") << row.name;
    if (server) {
      server->WaitDone();
      // Guards the indexing below. One request proves that the tick on the success page really
      // started the search.
      ASSERT_EQ(server->Requests().size(), 1u) << row.name;
      // Compares only the request line, up to the first newline; the complete request is checked
      // in the update button's test.
      EXPECT_EQ(server->Requests()[0].substr(0, server->Requests()[0].find('\n')),
                "GET /updmac/?op=getindex HTTP/1.0")
          << row.name;
    }
  }
}

}  // namespace
}  // namespace e2eupdatetest
