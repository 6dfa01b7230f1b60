// The demo as scripts/demo.sh runs it without a display of the user's: the walk ends with status 0
// and leaves a picture of every window it met, none of them blank, the licence page's before and
// after its box is ticked.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "draw/MBitmap.h"
#include "tests/support/MTempFolder.h"

extern char** environ;

namespace demosmoketest {
namespace {

// How many different colours the picture holds.
std::size_t ColourCount(MBitmap const& picture) {
  std::set<unsigned> colours;
  for (int y = 0; y < picture.GetHeight(); ++y)
    for (int x = 0; x < picture.GetWidth(); ++x) {
      MColor const c = picture.GetItem(x, y);
      colours.insert(unsigned(c.red) << 16 | unsigned(c.green) << 8 | c.blue);
    }
  return colours.size();
}

TEST(DemoSmokeTest, TheWalkEndsWellAndPicturesEveryWindow) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  MTempFolder temp;
  std::string const shots = temp.At("shots");
  char const* argv[] = {M_DEMO_RUNNER, "--walk", shots.c_str(), M_DEMO_FOLDER, nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, M_DEMO_RUNNER, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::string const transcript = temp.ReadFile("shots/transcript.txt");
  // Every window shown is pictured before the next one shows (the wizard once per page); every
  // picture taken is on disk.
  std::size_t windows = 0, pictured = 0, screenshots = 0, pictures = 0;
  bool open = false;
  std::istringstream lines(transcript);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("window ", 0) == 0) {
      ++windows;
      open = true;
    } else if (line.rfind("screenshot ", 0) == 0) {
      ++screenshots;
      if (open) ++pictured;
      open = false;
    }
  }
  for (auto const& entry : std::filesystem::directory_iterator(shots)) {
    if (entry.path().extension() != ".png") continue;
    ++pictures;
    MBitmap picture;
    picture.LoadPNG(temp.M("shots/" + entry.path().filename().string()));
    EXPECT_GT(ColourCount(picture), 8u) << entry.path() << " is blank";
  }
  EXPECT_GT(windows, 0u) << transcript;
  // The licence page before and after its box is ticked (the names walk.script gives them).
  MBitmap before, after;
  before.LoadPNG(temp.M("shots/03-licence.png"));
  after.LoadPNG(temp.M("shots/04-licence-agreed.png"));
  ASSERT_EQ(before.GetWidth(), after.GetWidth());
  ASSERT_EQ(before.GetHeight(), after.GetHeight());
  bool differ = false;
  for (int y = 0; y < before.GetHeight() && !differ; ++y)
    for (int x = 0; x < before.GetWidth() && !differ; ++x)
      differ = !(before.GetItem(x, y) == after.GetItem(x, y));
  EXPECT_TRUE(differ) << "ticking the licence box changed nothing on screen";
  EXPECT_EQ(pictured, windows) << transcript;
  EXPECT_EQ(pictures, screenshots) << transcript;
}

}  // namespace
}  // namespace demosmoketest
