#include "io/MRootOwnership.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/MTempFolder.h"

namespace {

using MRootOwnership::Above;
using MRootOwnership::IsRootOnly;
using MRootOwnership::Kind;

struct stat OwnedBy(uid_t uid, mode_t mode) {
  struct stat st = {};
  st.st_uid = uid;
  st.st_mode = mode;
  return st;
}

constexpr uid_t kSomeUser = 1000;
struct stat const kRootFile = OwnedBy(0, S_IFREG | 0644);
struct stat const kRootFolder = OwnedBy(0, S_IFDIR | 0755);
struct stat const kStickyFolder = OwnedBy(0, S_IFDIR | 01777);  // /tmp

}  // namespace

// Every case of the rule on an object and the folders above it (nearest first).
TEST(MRootOwnershipTest, RuleTable) {
  struct Case {
    char const* what;
    struct stat object;
    std::vector<struct stat> folders;
    Kind kind;
    Above above;
    bool rootOnly;
  } const cases[] = {
      {"root's file", kRootFile, {}, Kind::File, Above::Nothing, true},
      {"root's program", OwnedBy(0, S_IFREG | 04755), {}, Kind::Any, Above::Nothing, true},
      {"root's folder", kRootFolder, {}, Kind::Folder, Above::Nothing, true},
      {"the group may write", OwnedBy(0, S_IFREG | 0664), {}, Kind::File, Above::Nothing, false},
      {"others may write", OwnedBy(0, S_IFREG | 0646), {}, Kind::Any, Above::Nothing, false},
      {"a user's file", OwnedBy(kSomeUser, S_IFREG | 0644), {}, Kind::File, Above::Nothing, false},
      {"root's link", OwnedBy(0, S_IFLNK | 0777), {}, Kind::Any, Above::Nothing, false},
      {"a folder where a file is asked for", kRootFolder, {}, Kind::File, Above::Nothing, false},
      {"a file where a folder is asked for", kRootFile, {}, Kind::Folder, Above::Nothing, false},
      {"a sticky folder itself", kStickyFolder, {}, Kind::Folder, Above::Nothing, false},
      {"folders above not asked for",
       kRootFile,
       {OwnedBy(kSomeUser, S_IFDIR | 0777)},
       Kind::File,
       Above::Nothing,
       true},
      {"root's folders up to /", kRootFile, {kRootFolder, kRootFolder}, Kind::File, Above::EveryFolder, true},
      {"a user's folder on the way",
       kRootFile,
       {kRootFolder, OwnedBy(kSomeUser, S_IFDIR | 0755)},
       Kind::Any,
       Above::EveryFolder,
       false},
      {"a folder the group may write",
       kRootFile,
       {OwnedBy(0, S_IFDIR | 0775), kRootFolder},
       Kind::Any,
       Above::EveryFolder,
       false},
      {"root's link on the way",
       kRootFile,
       {OwnedBy(0, S_IFLNK | 0777), kRootFolder},
       Kind::Any,
       Above::EveryOrSticky,
       false},
      {"a sticky folder, not accepted", kRootFile, {kStickyFolder, kRootFolder}, Kind::File, Above::EveryFolder, false},
      {"a sticky folder, accepted", kRootFile, {kStickyFolder, kRootFolder}, Kind::File, Above::EveryOrSticky, true},
      {"a sticky folder of a user's",
       kRootFile,
       {OwnedBy(kSomeUser, S_IFDIR | 01777), kRootFolder},
       Kind::File,
       Above::EveryOrSticky,
       false},
      {"an open folder that is not sticky",
       kRootFile,
       {OwnedBy(0, S_IFDIR | 0777), kRootFolder},
       Kind::File,
       Above::EveryOrSticky,
       false},
      {"a user's file in root's folders",
       OwnedBy(kSomeUser, S_IFREG | 0644),
       {kRootFolder},
       Kind::File,
       Above::EveryOrSticky,
       false},
  };
  for (Case const& c : cases) EXPECT_EQ(IsRootOnly(c.object, c.folders, c.kind, c.above), c.rootOnly) << c.what;
}

// The path form looks at what stands there without following links, and walks every folder.
TEST(MRootOwnershipTest, PathsAreLookedAtAsWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  MTempFolder temp;
  // What the test folder's own folders give: the rows below add one folder to them.
  bool const baseTrusted = IsRootOnly(temp.At(""), Kind::Folder, Above::EveryOrSticky);
  for (char const* folder : {"plain", "open", "sticky"}) std::filesystem::create_directories(temp.At(folder));
  ASSERT_EQ(chmod(temp.At("").c_str(), 0755), 0);
  ASSERT_EQ(chmod(temp.At("plain").c_str(), 0755), 0);
  ASSERT_EQ(chmod(temp.At("open").c_str(), 0777), 0);
  ASSERT_EQ(chmod(temp.At("sticky").c_str(), 01777), 0);
  for (char const* file : {"plain/a", "open/a", "sticky/a", "plain/theirs"}) {
    temp.WriteFile(file, "x");
    ASSERT_EQ(chmod(temp.At(file).c_str(), 0644), 0);
  }
  ASSERT_EQ(chown(temp.At("plain/theirs").c_str(), 65534, 65534), 0);
  std::filesystem::create_symlink(temp.At("plain/a"), temp.At("plain/link"));
  std::filesystem::create_symlink(temp.At("plain"), temp.At("through"));

  struct Case {
    std::string path;
    Above above;
    bool rootOnly;
  } const cases[] = {
      {temp.At("plain/a"), Above::Nothing, true},
      {temp.At("plain/a"), Above::EveryOrSticky, baseTrusted},
      {temp.At("open/a"), Above::Nothing, true},
      {temp.At("open/a"), Above::EveryOrSticky, false},
      {temp.At("sticky/a"), Above::EveryOrSticky, baseTrusted},
      {temp.At("sticky/a"), Above::EveryFolder, false},
      {temp.At("plain/theirs"), Above::Nothing, false},
      {temp.At("plain/link"), Above::Nothing, false},
      {temp.At("through/a"), Above::EveryOrSticky, false},
      {temp.At("plain/missing"), Above::Nothing, false},
      {"plain/a", Above::Nothing, false},
      {"", Above::Nothing, false},
  };
  for (Case const& c : cases) EXPECT_EQ(IsRootOnly(c.path, Kind::File, c.above), c.rootOnly) << c.path;
}
