#include "io/MPathSteps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/MFileSystem.h"
#include "tests/support/MTestText.h"

namespace {

using Steps = std::vector<std::string>;

// One normaliser for the file layer's paths and the folders typed into the file dialog: each row
// is a path and its steps, or no steps and false where a relative path leads above its start.
TEST(PathStepsTest, StepsAreNormalisedAsText) {
  struct Row {
    std::string path;
    bool ok;
    Steps steps;
  } const rows[] = {
      {"", true, {}},
      {"/", true, {}},
      {"//", true, {}},
      {"/a/b", true, {"a", "b"}},
      {"a/b/", true, {"a", "b"}},
      {"/a//./b/.", true, {"a", "b"}},
      {"/root/./sub//inner/../inner/", true, {"root", "sub", "inner"}},
      {"sub/../sub/inner", true, {"sub", "inner"}},
      {"a/..", true, {}},
      // Above the root an absolute path stays there; a relative one leaves where it starts.
      {"/..", true, {}},
      {"/../a/../../b", true, {"b"}},
      {"..", false, {}},
      {"../outside", false, {}},
      {"sub/../../root/sub", false, {}},
      // Names are bytes: dots that are part of a name, a case, a character past ASCII stay.
      {"/a/.../..b/b../Data", true, {"a", "...", "..b", "b..", "Data"}},
      {"caf\xc3\xa9/\xf0\x9f\x98\x80", true, {"caf\xc3\xa9", "\xf0\x9f\x98\x80"}},
  };
  for (Row const& row : rows) {
    Steps steps{"left over"};
    EXPECT_EQ(MNormalPathSteps(row.path, steps), row.ok) << row.path;
    if (row.ok) {
      EXPECT_EQ(steps, row.steps) << row.path;
    }
    // The text form reads the same steps from the UTF-8 bytes.
    MString text;
    text.SetUTF8(row.path.c_str());
    Steps fromText;
    EXPECT_EQ(MNormalPathSteps(text, fromText), row.ok) << row.path;
    if (row.ok) {
      EXPECT_EQ(fromText, row.steps) << row.path;
    }
    // The file layer reads every corrected path from the root with the same steps.
    std::string normalized;
    ASSERT_TRUE(MFileSystem::NormalizePath(text, normalized)) << row.path;
    if (row.path.starts_with('/')) {
      std::string expected;
      for (std::string const& step : row.steps) expected += "/" + step;
      EXPECT_EQ(normalized, expected.empty() ? "/" : expected) << row.path;
    }
  }
  // A zero character would end the path early for the system.
  MString const withZero = Wide(std::u16string_view(u"/a\0/b", 5));
  Steps steps;
  EXPECT_FALSE(MNormalPathSteps(withZero, steps));
  std::string normalized;
  EXPECT_FALSE(MFileSystem::NormalizePath(withZero, normalized));
}

// A path lies in a folder by whole steps: a name that only begins with the folder's last step is
// beside it, and the root holds everything.
TEST(PathStepsTest, AtOrBelowGoesByWholeSteps) {
  struct Row {
    char const* path;
    char const* folder;
    bool inside;
  } const rows[] = {
      {"/a/b", "/a/b", true},      {"/a/b/c", "/a/b", true}, {"/a/b/c/d", "/a/b", true}, {"/a/bc", "/a/b", false},
      {"/a/b.old", "/a/b", false}, {"/a", "/a/b", false},    {"/b/a/b", "/a/b", false},  {"/", "/", true},
      {"/a/b", "/", true},         {"", "/", false},         {"/a", "", false},          {"", "", false},
  };
  for (Row const& row : rows)
    EXPECT_EQ(MIsAtOrBelow(row.path, row.folder), row.inside) << row.path << " in " << row.folder;
}

}  // namespace
