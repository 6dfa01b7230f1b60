// The end-to-end harness on a display (under Xvfb): a program in the private root opens it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/E2EHarness.h"

namespace e2edisplaytest {
namespace {

TEST(E2EDisplayTest, AProgramInsideReachesTheDisplay) {
  std::string const reason = e2e::Harness::Unavailable();
  if (!reason.empty()) GTEST_SKIP() << reason;
  MTempFolder temp;
  e2e::Harness harness(temp);
  std::vector<std::string> environment = harness.DisplayEnvironment();
  if (environment.empty()) GTEST_SKIP() << "no display";
  environment.push_back("PATH=/usr/bin:/bin");
  e2e::Result const r = harness.Run("/usr/bin/xdpyinfo", {}, environment);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(r.output.find("screen #0"), std::string::npos);
}

}  // namespace
}  // namespace e2edisplaytest
