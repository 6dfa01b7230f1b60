// The downloader as a user meets it: a test build of setup.bin in dl.app, elevated for the test
// user 4321 (PKEXEC_UID), mirrors on 127.0.0.1:8081 and :8082 in the private root's network.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "E2EHarness.h"
#include "io/MMD5Stream.h"
#include "io/MXmlItem.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ZlibText.h"
#include "tests/support/MTestText.h"

namespace e2edownloadertest {
namespace {

std::string Md5(std::string const& bytes) { return Text(MMD5Stream::Get(bytes.data(), static_cast<int>(bytes.size()))); }

LoopbackServer::Step Reply(std::string const& body) {
  LoopbackServer::Step step;
  step.reply = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  return step;
}

struct Stat {
  unsigned uid = 0;
  unsigned mode = 0;
};

class E2EDownloaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string const reason = e2e::Harness::Unavailable();
    if (!reason.empty()) GTEST_SKIP() << reason;
    // The installers the runs start are not waited for: they live on until their record is read.
    harness_.KeepLeftoversUntilEnd();
  }

  // dl.app in the folder (inside the private root) with the definition naming both mirrors.
  std::string Bundle(std::string const& folder) {
    std::string const bundle = harness_.MakeBundle(folder, "dl", M_SETUP_PROGRAM);
    temp_.WriteFile("root" + bundle + "/Contents/Resources/setup.dat",
                    ZlibCompress("<d ID=\"P\"><Mirror>http://127.0.0.1:8081/m</Mirror><Mirror>http://127.0.0.1:8082/m/</Mirror>"
                         "</d>"));
    return bundle;
  }
  // The elevated program, as the fake pkexec starts it for the test user.
  e2e::Result Run(std::string const& bundle, std::string const& rules) {
    temp_.WriteFile("script", e2e::ScriptHead(temp_.At("transcript")) + rules);
    return harness_.Run("/bin/sh", {"-c", bundle + "/Contents/MacOS/setup.bin root"},
                        {e2e::PathWithPkexec, "HOME=/Users/tester", "PKEXEC_UID=4321",
                         "MSETUP_SCRIPT=" + temp_.At("script")},
                        30000);
  }
  std::string Transcript() { return temp_.ReadFile("transcript"); }
  // A run of its own beside others: its script and transcript are named after it.
  e2e::Harness::Running Start(std::string const& bundle, std::string const& name, std::string const& rules,
                              int limitMs = 30000) {
    temp_.WriteFile(name + ".script", e2e::ScriptHead(temp_.At(name + ".transcript")) + rules);
    return harness_.Start("/bin/sh", {"-c", bundle + "/Contents/MacOS/setup.bin root"},
                          {e2e::PathWithPkexec, "HOME=/Users/tester", "PKEXEC_UID=4321",
                           "MSETUP_SCRIPT=" + temp_.At(name + ".script")},
                          limitMs);
  }
  // Waits until the mirrors together have had the request for the path (seconds on a loaded
  // machine).
  static bool AwaitRequest(std::vector<LoopbackServer*> const& mirrors, std::string const& path) {
    for (int i = 0; i < 3000; ++i) {
      for (LoopbackServer* m : mirrors)
        for (auto const& q : m->Requests())
          if (q.rfind("GET " + path + " ", 0) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  static std::vector<std::string> RequestLines(std::vector<LoopbackServer*> const& mirrors) {
    std::vector<std::string> lines;
    for (LoopbackServer* m : mirrors)
      for (auto const& q : m->Requests()) lines.push_back(q.substr(0, q.find('\n')));
    return lines;
  }
  MXmlItem& State() {
    state_.LoadCompressed(Utf8(harness_.Host("/Users/tester/Downloads/dl/downloader.dat")));
    return state_;
  }
  static std::string Attribute(MXmlItem const& item, char const* name) {
    return Text(item.GetAttribute(MString(name), MString("-")));
  }
  Stat StatOf(std::string const& inside) {
    struct stat st {};
    lstat(harness_.Host(inside).c_str(), &st);
    return Stat{st.st_uid, st.st_mode & 07777u};
  }
  // Waits for a file a started program writes (seconds on a loaded machine).
  std::string WaitFor(std::string const& inside) {
    for (int i = 0; i < 3000 && !temp_.Present("root" + inside); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return temp_.ReadFile("root" + inside);
  }

  MTempFolder temp_;
  e2e::Harness harness_{temp_};
  MXmlItem state_;
};

// A product of four parts whose third the mirrors hold until released.
std::map<std::string, LoopbackServer::Step> FourParts(bool holdThird) {
  std::vector<std::string> const parts = {"abc", "def", "ghi", "jkl"};
  std::string index = "<i Size=\"12\"><File ID=\"F\" md5=\"" + Md5("abcdefghijkl") + "\">f.bin";
  std::map<std::string, LoopbackServer::Step> routes;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    index += "<Part md5=\"" + Md5(parts[i]) + "\">" + std::to_string(i + 1) + "</Part>";
    routes["/m/P/F." + std::to_string(i + 1) + ".zip"] = Reply(parts[i]);
  }
  routes["/m/P/INDEX.ZIP"] = Reply(ZlibCompress(index + "</File></i>"));
  routes["/m/P/F.3.zip"].replyAfterRelease = holdThird;
  return routes;
}

TEST_F(E2EDownloaderTest, TheRoadInTheUsersFolder) {
  std::map<std::string, LoopbackServer::Step> routes;
  routes["/m/P/INDEX.ZIP"] = Reply(ZlibCompress(
      "<i Size=\"6\"><File ID=\"F\" md5=\"E80B5017098950FC58AAD83C8C14978E\">f.bin<Part "
      "md5=\"900150983CD24FB0D6963F7D28E17F72\">1</Part><Part md5=\"4ED9407630EB1000C0F6B63842DEFA7D\">2</Part></File></i>"));
  routes["/m/P/F.1.zip"] = Reply("abc");
  routes["/m/P/F.2.zip"] = Reply("def");
  LoopbackServer first(harness_.Listen(8081), routes);
  LoopbackServer second(harness_.Listen(8082), routes);
  std::string const bundle = Bundle("/Users/tester/Downloads");

  e2e::Result const r = Run(bundle, "box successfully been downloaded | answer | Button0\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(Transcript().find(" \"P downloader\"\n"), std::string::npos) << Transcript();
  EXPECT_NE(Transcript().find("\"The software has successfully been downloaded.\""), std::string::npos) << Transcript();
  EXPECT_EQ(temp_.ReadFile("root/Users/tester/Downloads/dl/f.bin"), "abcdef");
  // Below the user's home everything made belongs to the user; nothing is writable by others.
  for (char const* made : {"/Users/tester/Downloads/dl", "/Users/tester/Downloads/dl/f.bin",
                           "/Users/tester/Downloads/dl/downloader.dat"}) {
    EXPECT_EQ(StatOf(made).uid, e2e::TesterUid) << made;
    EXPECT_EQ(StatOf(made).mode & 022u, 0u) << made;
  }
  EXPECT_EQ(StatOf("/Users/tester/Downloads/dl/f.bin").mode, 0755u);
  // Both mirrors hold everything; the request heads are exactly the client's.
  std::string requests;
  for (auto const& q : first.Requests()) requests += q;
  for (auto const& q : second.Requests()) requests += q;
  EXPECT_NE(requests.find("GET /m/P/INDEX.ZIP HTTP/1.0\nHost: 127.0.0.1:8081\nConnection: Close\n\n"), std::string::npos)
      << requests;
}

// The user (4321) owns the download folder and may plant and change what lies in it: the
// installer offered is the index's, and root never runs it, wherever it lies.
TEST_F(E2EDownloaderTest, AnInstallerTheUserCouldChangeNeverRunsAsRoot) {
  std::string const recorder = "#!/bin/sh\nid -u > /Users/tester/uid.tmp\nmv /Users/tester/uid.tmp /Users/tester/uid\n";
  std::map<std::string, LoopbackServer::Step> routes;
  routes["/m/P/INDEX.ZIP"] = Reply(ZlibCompress("<i><Directory>xsetupx.app/Contents/MacOS</Directory><File ID=\"S\" md5=\"" +
                                        Md5(recorder) + "\">xsetupx.app/Contents/MacOS/setup.bin<Part md5=\"" +
                                        Md5(recorder) + "\">1</Part></File></i>"));
  routes["/m/P/S.1.zip"] = Reply(recorder);
  LoopbackServer first(harness_.Listen(8081), routes);
  LoopbackServer second(harness_.Listen(8082), routes);

  // In the user's folder: started as the user.
  std::string const bundle = Bundle("/Users/tester/Downloads");
  std::string const planted = "/Users/tester/Downloads/dl/asetup.app/Contents/MacOS/setup.bin";
  temp_.WriteFile("root" + planted, "#!/bin/sh\ntouch /Users/tester/planted\n");
  chmod(harness_.Host(planted).c_str(), 0755);
  e2e::Result r = Run(bundle, "box run the installer now | answer | Button0\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(WaitFor("/Users/tester/uid"), "4321\n");
  EXPECT_FALSE(temp_.Present("root/Users/tester/planted")) << "only the index's bundle is offered";

  // In a folder root alone may change (/Applications): still started as the user the run is for,
  // never as root.
  std::filesystem::remove(harness_.Host("/Users/tester/uid"));
  std::string const system = Bundle("/Applications");
  r = Run(system, "box run the installer now | answer | Button0\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(StatOf("/Applications/dl/xsetupx.app/Contents/MacOS/setup.bin").uid, 0u);
  EXPECT_EQ(WaitFor("/Users/tester/uid"), "4321\n");
}

// Both mirrors take the request for the index, or (the index and the first part served) for the
// second part, and never answer. Meanwhile the window answers as on a display: Cancel and the
// window manager's close each ask their question; No lets the wait go on, Yes ends the program,
// all while no mirror has answered (they let go only once the run has ended). The part's state
// lets the next start fetch the rest alone.
TEST_F(E2EDownloaderTest, WhileTheMirrorsKeepItWaitingTheWindowAnswersAndYesEndsTheRun) {
  std::string const index =
      "<i Size=\"6\"><File ID=\"F\" md5=\"E80B5017098950FC58AAD83C8C14978E\">f.bin<Part "
      "md5=\"900150983CD24FB0D6963F7D28E17F72\">1</Part><Part md5=\"4ED9407630EB1000C0F6B63842DEFA7D\">2</Part></File></i>";
  std::map<std::string, LoopbackServer::Step> routes;
  routes["/m/P/INDEX.ZIP"] = Reply(ZlibCompress(index));
  routes["/m/P/F.1.zip"] = Reply("abc");
  routes["/m/P/F.2.zip"] = Reply("def");
  LoopbackServer::Step silent;
  silent.end = LoopbackServer::Step::End::HoldUntilReleased;
  std::string const bundle = Bundle("/Users/tester/Downloads");
  struct Row {
    std::string held;  // the request no mirror answers
    std::string line;  // what the window says meanwhile
    std::string first, second;
  } const rows[] = {
      {"/m/P/INDEX.ZIP", "Connecting the download server...", "click | cancel", "close"},
      {"/m/P/F.2.zip", "Downloading files...", "close", "click | cancel"},
  };
  for (Row const& row : rows) {
    auto held = routes;
    held[row.held] = silent;
    std::filesystem::remove(temp_.At("transcript"));
    e2e::Result r;
    {
      LoopbackServer first(harness_.Listen(8081), held);
      LoopbackServer second(harness_.Listen(8082), held);
      std::string const window = "window P downloader @ " + row.line + " | ";
      r = Run(bundle, "after 1000 " + window + row.first + "\nonce box cancel the operation | answer | No\n" +
                          "after 2000 " + window + row.second + "\nbox cancel the operation | answer | Yes\n");
    }
    std::string const transcript = Transcript();
    EXPECT_EQ(r.status, 0) << row.held << r.errors << transcript;
    EXPECT_EQ(e2e::Occurrences(transcript, "\"Are you sure you want to cancel the operation?\""), 2)
        << row.held << transcript;
    EXPECT_EQ(e2e::Occurrences(transcript, "rule 1 "), 1) << row.held << transcript;
    EXPECT_EQ(e2e::Occurrences(transcript, "rule 3 "), 1) << row.held << transcript;
    EXPECT_EQ(e2e::Occurrences(transcript, "buttons Yes,No answer No"), 1) << row.held << transcript;
    EXPECT_EQ(e2e::Occurrences(transcript, "buttons Yes,No answer Yes"), 1) << row.held << transcript;
    EXPECT_EQ(transcript.find("Could not connect"), std::string::npos) << row.held << transcript;
    EXPECT_EQ(transcript.find("No mirrors"), std::string::npos) << row.held << transcript;
  }
  EXPECT_EQ(temp_.ReadFile("root/Users/tester/Downloads/dl/f.bin"), "abc");
  MXmlItem state;
  state.LoadCompressed(Utf8(harness_.Host("/Users/tester/Downloads/dl/downloader.dat")));
  MXmlItem* file = state.GetExistingSubItem(MString("File"));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Text(file->GetAttribute(MString("NextPartIndex"), MString())), "1");
  EXPECT_EQ(Text(file->GetAttribute(MString("NextPartSize"), MString())), "3");

  // Started again with mirrors that answer: the second part alone, from where the state says.
  LoopbackServer first(harness_.Listen(8081), routes);
  LoopbackServer second(harness_.Listen(8082), routes);
  e2e::Result const r = Run(bundle, "box successfully been downloaded | answer | Button0\n");
  EXPECT_EQ(r.status, 0) << r.errors << Transcript();
  std::vector<std::string> requests = first.Requests();
  for (auto const& q : second.Requests()) requests.push_back(q);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].substr(0, requests[0].find('\n')), "GET /m/P/F.2.zip HTTP/1.0");
  EXPECT_EQ(temp_.ReadFile("root/Users/tester/Downloads/dl/f.bin"), "abcdef");
}

// A user starts the downloader again while the first run waits for a part: the second start
// says the work is under way, asks no mirror and changes neither the file nor the state; the
// first run completes with the right file.
TEST_F(E2EDownloaderTest, ASecondStartWhileTheFirstRunsTouchesNothing) {
  LoopbackServer first(harness_.Listen(8081), FourParts(true));
  LoopbackServer second(harness_.Listen(8082), FourParts(true));
  std::vector<LoopbackServer*> const mirrors{&first, &second};
  std::string const bundle = Bundle("/Users/tester/Downloads");
  e2e::Harness::Running const running = Start(bundle, "first", "box successfully been downloaded | answer | Button0\n");
  ASSERT_TRUE(AwaitRequest(mirrors, "/m/P/F.3.zip"));
  std::size_t const requests = RequestLines(mirrors).size();
  std::string const file = temp_.ReadFile("root/Users/tester/Downloads/dl/f.bin");
  std::string const state = temp_.ReadFile("root/Users/tester/Downloads/dl/downloader.dat");

  e2e::Result const again = harness_.Wait(Start(bundle, "second", "box already under way | answer | Button0\n", 15000));
  std::string const said = temp_.ReadFile("second.transcript");
  EXPECT_EQ(again.status, 0) << again.errors << said;
  EXPECT_NE(said.find("\"This is already under way in another window. Please wait until it has finished.\""),
            std::string::npos)
      << said;
  EXPECT_EQ(RequestLines(mirrors).size(), requests);
  EXPECT_EQ(temp_.ReadFile("root/Users/tester/Downloads/dl/f.bin"), file);
  EXPECT_EQ(temp_.ReadFile("root/Users/tester/Downloads/dl/downloader.dat"), state);

  first.Release();
  second.Release();
  e2e::Result const r = harness_.Wait(running);
  EXPECT_EQ(r.status, 0) << r.errors << temp_.ReadFile("first.transcript");
  EXPECT_NE(temp_.ReadFile("first.transcript").find("\"The software has successfully been downloaded.\""),
            std::string::npos);
  EXPECT_EQ(temp_.ReadFile("root/Users/tester/Downloads/dl/f.bin"), "abcdefghijkl");
  EXPECT_EQ(Attribute(*State().GetExistingSubItem(MString("File")), "Finished"), "1");
}

// SIGTERM while the third part is fetched: the state on the disk holds the two parts before it,
// and the next start (the killed run's lock no hindrance) asks the mirrors for the rest alone.
TEST_F(E2EDownloaderTest, AKilledRunResumesAfterItsLastGoodPart) {
  std::string const bundle = Bundle("/Users/tester/Downloads");
  {
    LoopbackServer first(harness_.Listen(8081), FourParts(true));
    LoopbackServer second(harness_.Listen(8082), FourParts(true));
    e2e::Harness::Running const running = Start(bundle, "killed", "");
    ASSERT_TRUE(AwaitRequest({&first, &second}, "/m/P/F.3.zip"));
    harness_.Signal(running, SIGTERM);
    e2e::Result const r = harness_.Wait(running);
    EXPECT_NE(r.status, 0);
  }
  MXmlItem& state = State();
  MXmlItem const& file = *state.GetExistingSubItem(MString("File"));
  EXPECT_EQ(Attribute(file, "NextPartIndex"), "2");
  EXPECT_EQ(Attribute(file, "NextPartSize"), "6");
  EXPECT_EQ(Attribute(state, "DownloadedTotal"), "6");

  LoopbackServer first(harness_.Listen(8081), FourParts(false));
  LoopbackServer second(harness_.Listen(8082), FourParts(false));
  e2e::Result const r = Run(bundle, "box successfully been downloaded | answer | Button0\n");
  EXPECT_EQ(r.status, 0) << r.errors << Transcript();
  std::vector<std::string> requests = RequestLines({&first, &second});
  std::sort(requests.begin(), requests.end());
  EXPECT_EQ(requests, (std::vector<std::string>{"GET /m/P/F.3.zip HTTP/1.0", "GET /m/P/F.4.zip HTTP/1.0"}));
  EXPECT_EQ(temp_.ReadFile("root/Users/tester/Downloads/dl/f.bin"), "abcdefghijkl");
}

}  // namespace
}  // namespace e2edownloadertest
