/*
 * Checks the text functions of MPathFormat<0> with tables of literal paths: taking paths apart,
 * replacing the extension or name, joining, relative paths, and sizes as text. A row holds the
 * arguments and the exact string expected, and a loop passes each row to the function and compares
 * through Text. The inputs are streamed into the failure message, so a broken row can be told from
 * its neighbours.
 */
#include "io/MPathFormat.h"

#include <gtest/gtest.h>

#include "tests/support/MTestText.h"

namespace {

using P = MPathFormat<0>;

struct OneArgCase {
  char const* input;
  char const* expected;
};

struct TwoArgCase {
  char const* first;
  char const* second;
  char const* expected;
};

TEST(MPathFormat, TakesPathsApart) {
  // Once a path holds a backslash, that is its separator and a later slash is part of the name:
  // "a\b/c" gives "b/c".
  OneArgCase const names[] = {
      {"/a/b.txt", "b.txt"}, {"a\\b/c", "b/c"}, {"name", "name"}, {"/a/", ""}, {"", ""},
  };
  for (auto const& c : names) EXPECT_EQ(Text(P::ExtractFileName(c.input)), c.expected) << c.input;

  // The separator before the name is dropped, but a path with no folder part, even an empty one,
  // gives "/".
  OneArgCase const folders[] = {
      {"file.txt", "/"}, {"/file.txt", "/"}, {"/a/b/c", "/a/b"}, {"a\\b/c", "a"}, {"/a/", "/a"}, {"", "/"},
  };
  for (auto const& c : folders) EXPECT_EQ(Text(P::ExtractPath(c.input)), c.expected) << c.input;

  // Only a dot after the last separator counts, so "/a.b/c" has no extension.
  OneArgCase const extensions[] = {
      {"/a.b/c", ""}, {"/x/.directoryicon", "directoryicon"}, {"a/b.tar.gz", "gz"}, {"a/b.", ""}, {"a\\b.x/c", "x/c"},
  };
  for (auto const& c : extensions) EXPECT_EQ(Text(P::ExtractExtension(c.input)), c.expected) << c.input;

  // A final dot with nothing after it is no extension and stays, while ".hidden" is all extension
  // and leaves just the folder.
  OneArgCase const withoutExtension[] = {
      {"/a/b.wav", "/a/b"},
      {"/a/b.", "/a/b."},
      {"/a.b/c", "/a.b/c"},
      {"/a/.hidden", "/a/"},
  };
  for (auto const& c : withoutExtension) EXPECT_EQ(Text(P::ExtractFilePathNoExt(c.input)), c.expected) << c.input;

  OneArgCase const nameWithoutExtension[] = {
      {"/a/b.tar.gz", "b.tar"},
      {".directoryicon", ""},
      {"/a/b", "b"},
      {"/a.b/c", "c"},
  };
  for (auto const& c : nameWithoutExtension) {
    EXPECT_EQ(Text(P::ExtractFileNameNoExt(c.input)), c.expected) << c.input;
  }
}

TEST(MPathFormat, ChangesExtensionAndName) {
  // An empty new extension still leaves the dot: "a/b.wav" becomes "a/b.".
  TwoArgCase const extensions[] = {
      {"a/b.wav", "txt", "a/b.txt"}, {"a/b", "txt", "a/b.txt"}, {".x", "txt", ".txt"},
      {"a.b/c", "txt", "a.b/c.txt"}, {"a/b.wav", "", "a/b."},   {"a.b\\c", "txt", "a.b\\c.txt"},
  };
  for (auto const& c : extensions) {
    EXPECT_EQ(Text(P::ChangeExtension(c.first, c.second)), c.expected) << c.first << " " << c.second;
  }
  // A bare "b.txt" becomes "/c" because its folder part reads as "/".
  TwoArgCase const names[] = {
      {"/a/b.txt", "c", "/a/c"},
      {"b.txt", "c", "/c"},
      {"/a/b/", "c", "/a/b/c"},
  };
  for (auto const& c : names) EXPECT_EQ(Text(P::ChangeFileName(c.first, c.second)), c.expected) << c.first;
}

TEST(MPathFormat, AppendPathJoinsAndClimbs) {
  // Each leading ".." of the second path removes one step of the first; those left over are kept,
  // so "a/b" with "../../../x" gives "../x". A "." step is not resolved, and only one slash is
  // absorbed at the joint.
  TwoArgCase const cases[] = {
      {"/a/b", "../c", "/a/c"},
      {"/a/b", "..", "/a/"},
      {"a", "../x", "x"},
      {"/", "../x", "/../x"},
      {"/a/", "/b", "/a/b"},
      {"", "x", "x"},
      {"/a", "", "/a"},
      {"/a/b/c", "../../d", "/a/d"},
      {"/a", "../../x", "/../x"},
      {"a/b", "../../../x", "../x"},
      {"../", "../x", "../../x"},
      {"x/../", "../y", "x/../../y"},
      {"/a/b", "..x", "/a/b/..x"},
      {"/a/b", "./c", "/a/b/./c"},
      {"/a/b", "//c", "/a/b//c"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(Text(P::AppendPath(c.first, c.second)), c.expected) << c.first << " + " << c.second;
  }
}

TEST(MPathFormat, RelativePathBetweenFolders) {
  // Shared leading steps are matched ignoring case, then each remaining folder step costs one
  // "..". With no step shared, the path comes back whole.
  TwoArgCase const cases[] = {
      {"/x/y/z", "/x/w", "../y/z"},
      {"/x/y", "/x", "y"},
      {"/x", "/x/y", ".."},
      {"/x", "/x/y/z", "../.."},
      {"/a", "/b", "/a"},
      {"/X/Y", "/x/y", ""},
      {"/x//y/", "/x", "y"},
      {"/x/Y/z", "/X/y", "z"},
      {"/a", "", "/a"},
      {"/", "/a", "/"},
      {"/a/b/c", "/a/d/e", "../../b/c"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(Text(P::GetRelativePath(c.first, c.second)), c.expected) << c.first << " from " << c.second;
  }
}

TEST(MPathFormat, SizeStringAtUnitBoundaries) {
  struct Case {
    long long size;
    char const* expected;
  };
  // A unit is left only at 10240 of it, and division truncates: 10485759 / 1024 is just under
  // 10240 and shows as 10239 kB. Negative sizes stay in bytes, and GB is the last unit.
  Case const cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {10239, "10239 B"},
      {10240, "10 kB"},
      {10485759, "10239 kB"},
      {10485760, "10 MB"},
      {10737418239LL, "10239 MB"},
      {10737418240LL, "10 GB"},
      {-5, "-5 B"},
      {-20000, "-20000 B"},
      {1LL << 50, "1048576 GB"},
  };
  for (auto const& c : cases) EXPECT_EQ(Text(P::GetSizeString(c.size)), c.expected) << c.size;
}

}  // namespace
