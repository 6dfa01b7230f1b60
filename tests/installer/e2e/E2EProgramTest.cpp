// The program itself in the private root: a test build of setup.bin (window script player,
// headless window system) copied into bundles, the fake pkexec first on PATH.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "E2EHarness.h"

namespace {

class E2EProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string const reason = e2e::Harness::Unavailable();
    if (!reason.empty()) GTEST_SKIP() << reason;
  }
  // Runs the bundle's program with the script (first line "headless" added) and the fake pkexec.
  e2e::Result Run(std::string const& bundle, std::vector<std::string> const& arguments, std::string const& rules) {
    temp_.WriteFile("script", "headless\ntranscript " + temp_.At("transcript") + "\nlimit 2000\n" + rules);
    return harness_.Run(bundle + "/Contents/MacOS/setup.bin", arguments,
                        {e2e::PathWithPkexec, "HOME=/Users/tester", "MSETUP_SCRIPT=" + temp_.At("script")}, 20000);
  }
  std::string Transcript() { return temp_.ReadFile("transcript"); }

  MTempFolder temp_;
  e2e::Harness harness_{temp_};
};

constexpr char const* GeneralFailure =
    "There are no installer data availble. The installer is probably corrupt, please download it again.";

TEST_F(E2EProgramTest, TheLauncherRelaunchesAsRootAndReturnsOne) {
  harness_.InstallFakePkexec(e2e::Pkexec::Grant);
  std::string const bundle = harness_.MakeBundle("/Users/tester/Downloads", "setup", M_SETUP_PROGRAM);
  e2e::Result const r = Run(bundle, {}, "box installer data | answer | Button0\n");
  EXPECT_EQ(r.status, 1) << r.errors;
  std::string const argv = temp_.ReadFile("root/harness/pkexec.argv");
  EXPECT_NE(argv.find(bundle + "/Contents/MacOS/setup.bin\nroot\n\n"), std::string::npos) << argv;
  // The relaunched program (a fresh installer without data) showed the general failure.
  EXPECT_NE(Transcript().find("\"" + std::string(GeneralFailure) + "\" buttons Close answer Button0"),
            std::string::npos)
      << Transcript();
}

TEST_F(E2EProgramTest, TheMD5ToolAfterARefusal) {
  harness_.InstallFakePkexec(e2e::Pkexec::Refuse126);
  std::string const bundle = harness_.MakeBundle("/Users/tester", "setup", M_SETUP_PROGRAM);
  temp_.WriteFile("root/Users/tester/d.bin", "abc");
  temp_.WriteFile("script", "headless\ntranscript " + temp_.At("transcript") +
                                "\nlimit 2000\nbox administrator | answer | Button0\n"
                                "window EditDialog | text | Editor\nwindow EditDialog | click | Ok\n");
  e2e::Result const run = harness_.Run(
      "/bin/sh", {"-c", "cd /Users/tester && exec " + bundle + "/Contents/MacOS/setup.bin md5 d.bin"},
      {e2e::PathWithPkexec, "HOME=/Users/tester", "MSETUP_SCRIPT=" + temp_.At("script")}, 20000);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, "Generate MD5\nd.bin\nProcessing...\nResulting hash: 900150983CD24FB0D6963F7D28E17F72\n");
  EXPECT_EQ(temp_.ReadFile("root/Users/tester/d.bin.md5"), "900150983CD24FB0D6963F7D28E17F72\n");
  EXPECT_NE(Transcript().find("\"Setup was unable to get administrator permissions and will try to perform the "
                              "installation without them.\\n\\nError message: Cannot get admin rights.\""),
            std::string::npos)
      << Transcript();
  // The hash is shown in the text entry dialog as well.
  EXPECT_NE(Transcript().find("text Editor \"900150983CD24FB0D6963F7D28E17F72\""), std::string::npos) << Transcript();
}

TEST_F(E2EProgramTest, ADryScriptEndsTheProgramWithStatusThree) {
  std::string const bundle = harness_.MakeBundle("/Users/tester", "setup", M_SETUP_PROGRAM);
  auto const start = std::chrono::steady_clock::now();
  e2e::Result const r = Run(bundle, {"root"}, "box something else | answer | Button0\n");
  EXPECT_EQ(r.status, 3) << r.errors;
  EXPECT_NE(r.errors.find("script ran dry"), std::string::npos) << r.errors;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
