// The demo's walker (tools/demo/mdemorun) fails a walk that missed a step, and names it: a rule
// the transcript does not show fired, or a picture the folder does not hold.
#include "tools/demo/WalkSteps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/MTempFolder.h"

namespace demowalkstepstest {
namespace {

TEST(DemoWalkSteps, ARuleThatNeverPlayedOrAPictureNotWrittenIsNamed) {
  MTempFolder temp;
  temp.WriteFile("whole/02.png", "picture");
  temp.WriteFile("whole/06b.png", "picture");
  temp.WriteFile("lost/02.png", "picture");
  temp.WriteFile("lost/06b.png", "");
  std::string const script =
      "x11\n# rules\ntranscript @SHOTS@/transcript.txt\nlimit 20000\nwindow A | screenshot | @SHOTS@/02.png\n"
      "once window A | click | create\n  window EditDialog|screenshot|@SHOTS@/06b.png\n";
  std::string const all = "window 1 \"A\"\nrule 1 screenshot x\nrule 2 click create\nrule 3 screenshot y\n";
  std::string const prompt = "step 3 \"window EditDialog|screenshot|@SHOTS@/06b.png\"";
  struct Row {
    char const* pictures;
    std::string transcript;
    std::vector<std::string> missed;
  } const rows[] = {
      {"whole", all, {}},
      // The click played, its prompt never showed.
      {"whole", "rule 1 screenshot x\nrule 2 click create\n", {prompt + " did not happen: no window it names was met"}},
      {"whole", "rule 2 click create\nrule 3 screenshot y\nrule 13 stop\n",
       {"step 1 \"window A | screenshot | @SHOTS@/02.png\" did not happen: no window it names was met"}},
      // The transcript shows the screenshot; the folder holds no picture of it.
      {"lost", all, {prompt + " wrote no picture 06b.png"}},
      {"none", all,
       {"step 1 \"window A | screenshot | @SHOTS@/02.png\" wrote no picture 02.png", prompt + " wrote no picture 06b.png"}},
  };
  for (Row const& row : rows)
    EXPECT_EQ(walksteps::MissedSteps(script, row.transcript, temp.At(row.pictures)), row.missed) << row.transcript;
}

}  // namespace
}  // namespace demowalkstepstest
