// The downloader as a user meets it: a test build of setup.bin in dl.app, elevated for the test
// user 4321 (PKEXEC_UID), mirrors on 127.0.0.1:8081 and :8082 in the private root's network.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "E2EHarness.h"
#include "io/MMD5Stream.h"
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
};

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
// installer offered is the index's, and root never runs it.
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

  // In a folder root alone may change (/Applications): started as root, as the Part says.
  std::filesystem::remove(harness_.Host("/Users/tester/uid"));
  std::string const system = Bundle("/Applications");
  r = Run(system, "box run the installer now | answer | Button0\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(StatOf("/Applications/dl/xsetupx.app/Contents/MacOS/setup.bin").uid, 0u);
  EXPECT_EQ(WaitFor("/Users/tester/uid"), "0\n");
}

}  // namespace
}  // namespace e2edownloadertest
