// The forked checks the other suites run: what a child's end hands back, a hung child killed and
// named rather than waited for, and a process the child leaves behind never holding the wait.
#include <signal.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/MChildProcess.h"

namespace {

TEST(MRunInChildTest, TheChildsEndIsHandedBack) {
  struct Row {
    char const* what;
    std::function<std::string()> check;
    int hangSeconds;
    std::string result;
  } const rows[] = {
      {"passes", [] { return std::string(); }, MChildHangSeconds, ""},
      {"tells what went wrong", [] { return std::string("wrong"); }, MChildHangSeconds, "wrong"},
      {"dies by a signal",
       []() -> std::string {
         raise(SIGKILL);
         return "not killed";
       },
       MChildHangSeconds, " (child failed)"},
      {"never ends",
       []() -> std::string {
         for (;;) pause();
       },
       1, " (child hung: killed after 1 s; the test process had "},
  };
  for (Row const& row : rows) {
    std::string const result = MRunInChild(row.check, {}, row.hangSeconds);
    EXPECT_EQ(result.substr(0, row.result.size()), row.result) << row.what;
    if (row.hangSeconds == 1) {
      EXPECT_NE(result.find(" threads at the fork)"), std::string::npos) << result;
    } else {
      EXPECT_EQ(result, row.result) << row.what;
    }
  }
}

// A grandchild that keeps the pipe open (here until the test lets it go) does not hold the wait:
// the child's own end does.
TEST(MRunInChildTest, AProcessTheChildLeavesDoesNotHoldTheWait) {
  int release[2];
  ASSERT_EQ(pipe(release), 0);
  std::string const result = MRunInChild(
      [&] {
        if (fork() == 0) {
          close(release[1]);
          char byte;
          while (read(release[0], &byte, 1) > 0) {}
          _exit(0);
        }
        return std::string("done");
      },
      {}, 60);
  close(release[0]);
  close(release[1]);
  EXPECT_EQ(result, "done");
}

}  // namespace
