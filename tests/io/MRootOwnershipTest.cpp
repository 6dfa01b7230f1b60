/*
 * Tests the rule that decides whether an object can be changed only by root, or only by root and
 * one user. The rule looks at owner, type, write permission and link count of the object and, if
 * asked, at the folders above it, since whoever may write a folder can replace what lies in it.
 * The first two tests feed it hand-made stat records and need no files or rights. The third runs
 * the path form on real files and needs root, and the last checks which writers follow from the
 * elevation state.
 */
#include "io/MRootOwnership.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io/MElevationTestSeam.h"
#include "tests/support/MTempFolder.h"

namespace {

using MRootOwnership::Above;
using MRootOwnership::IsRootOnly;
using MRootOwnership::IsWrittenOnlyBy;
using MRootOwnership::Kind;

// Fields not set here are zero. The link count has to be 1, because a regular file with more than
// one name is refused when a file is asked for.
struct stat OwnedBy(uid_t uid, mode_t mode) {
  struct stat st = {};
  st.st_uid = uid;
  st.st_mode = mode;
  st.st_nlink = 1;
  return st;
}

constexpr uid_t kSomeUser = 1000;
constexpr uid_t kOtherUser = 1001;

// Works on its own copy, so the shared constants keep their single link.
struct stat Linked(struct stat st, nlink_t links) {
  st.st_nlink = links;
  return st;
}
struct stat const kRootFile = OwnedBy(0, S_IFREG | 0644);
struct stat const kRootFolder = OwnedBy(0, S_IFDIR | 0755);
// In a folder with the sticky bit anyone may create entries, but only root, the folder's owner or
// an entry's owner may rename or delete that entry. That is why such a folder can be accepted
// above a file.
struct stat const kStickyFolder = OwnedBy(0, S_IFDIR | 01777);  // /tmp

}  // namespace

// Every case of the rule on an object and the folders above it (nearest first).
TEST(MRootOwnershipTest, RuleTable) {
  struct Case {
    char const* what;
    struct stat object;
    std::vector<struct stat> folders;
    // The kind asked for changes the answer: a folder fails as File, and a second link fails as
    // File but passes as Any. A symbolic link fails even as Any.
    Kind kind;
    // With Nothing the folder list is ignored, even where it holds a user's open folder.
    // EveryFolder wants each one writable by root alone; EveryOrSticky also takes a sticky folder,
    // provided root owns it. The object itself gets no such exception.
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
      // A second name may be another installation's file, or root's, taken for this one.
      {"root's file with a second link", Linked(kRootFile, 2), {}, Kind::File, Above::Nothing, false},
      {"root's file with a second link, any kind asked", Linked(kRootFile, 2), {}, Kind::Any, Above::Nothing, true},
  };
  // The text names the failing row, as the stat records do not print readably.
  for (Case const& c : cases) EXPECT_EQ(IsRootOnly(c.object, c.folders, c.kind, c.above), c.rootOnly) << c.what;
}

// The same rule with root and one user as the writers.
TEST(MRootOwnershipTest, RootAndAUser) {
  MRootOwnership::Writers writers;
  // Root stays a writer beside the user set here, so root's file in the user's folder is accepted.
  writers.user = kSomeUser;
  struct stat const userFile = OwnedBy(kSomeUser, S_IFREG | 0644);
  struct stat const userFolder = OwnedBy(kSomeUser, S_IFDIR | 0755);
  // The user may own files and folders, sticky ones included, but write permission for others or a
  // second link is refused as it is for root.
  struct Case {
    char const* what;
    struct stat object;
    std::vector<struct stat> folders;
    bool theirs;
  } const cases[] = {
      {"the user's file in the user's folder in root's", userFile, {userFolder, kRootFolder}, true},
      {"root's file in the user's folder", kRootFile, {userFolder, kRootFolder}, true},
      {"another user's file", OwnedBy(kOtherUser, S_IFREG | 0644), {userFolder, kRootFolder}, false},
      {"the user's file in another user's folder", userFile, {OwnedBy(kOtherUser, S_IFDIR | 0755), kRootFolder}, false},
      {"the user's file others may write", OwnedBy(kSomeUser, S_IFREG | 0666), {userFolder}, false},
      {"the user's file with a second link", Linked(userFile, 2), {userFolder}, false},
      {"the user's sticky folder", userFile, {OwnedBy(kSomeUser, S_IFDIR | 01777), kRootFolder}, true},
      {"another user's sticky folder", userFile, {OwnedBy(kOtherUser, S_IFDIR | 01777), kRootFolder}, false},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(IsWrittenOnlyBy(c.object, c.folders, Kind::File, Above::EveryOrSticky, writers), c.theirs) << c.what;
    // Root alone never takes the user's word.
    if (c.object.st_uid != 0 || c.folders[0].st_uid != 0) {
      EXPECT_FALSE(IsRootOnly(c.object, c.folders, Kind::File, Above::EveryOrSticky)) << c.what;
    }
  }
}

// The path form looks at what stands there without following links, and walks every folder.
TEST(MRootOwnershipTest, PathsAreLookedAtAsWritten) {
  // As root, the files made below belong to user 0, and chown may give one away.
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  MTempFolder temp;
  // What the test folder's own folders give: the rows below add one folder to them.
  bool const baseTrusted = IsRootOnly(temp.At(""), Kind::Folder, Above::EveryOrSticky);
  for (char const* folder : {"plain", "open", "sticky"}) std::filesystem::create_directories(temp.At(folder));
  // The modes are set with chmod because those given at creation are narrowed by the umask, which
  // would take the write bits off "open" and "sticky".
  ASSERT_EQ(chmod(temp.At("").c_str(), 0755), 0);
  ASSERT_EQ(chmod(temp.At("plain").c_str(), 0755), 0);
  ASSERT_EQ(chmod(temp.At("open").c_str(), 0777), 0);
  ASSERT_EQ(chmod(temp.At("sticky").c_str(), 01777), 0);
  for (char const* file : {"plain/a", "open/a", "sticky/a", "plain/theirs"}) {
    temp.WriteFile(file, "x");
    ASSERT_EQ(chmod(temp.At(file).c_str(), 0644), 0);
  }
  ASSERT_EQ(chown(temp.At("plain/theirs").c_str(), 65534, 65534), 0);
  // The target is a file the rule accepts, so a refusal of the link shows that it was not
  // followed.
  std::filesystem::create_symlink(temp.At("plain/a"), temp.At("plain/link"));
  // Root's file under two names: neither is the one file of its folder it seems.
  temp.WriteFile("plain/b", "x");
  ASSERT_EQ(chmod(temp.At("plain/b").c_str(), 0644), 0);
  // A hard link raises the count of the one file to 2, and both names report it.
  ASSERT_EQ(link(temp.At("plain/b").c_str(), temp.At("plain/second").c_str()), 0);
  // Here the file at the end is fine and only a folder on the way is a link, so the walk over the
  // folders has to notice it.
  std::filesystem::create_symlink(temp.At("plain"), temp.At("through"));

  // The file open/a shows why the folders matter: on its own it is root's with mode 0644 and
  // passes, but its folder has mode 0777, so anyone could replace it and the walk refuses it. A
  // missing file, a relative path and an empty one give false.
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
      {temp.At("plain/second"), Above::Nothing, false},
      {"plain/a", Above::Nothing, false},
      {"", Above::Nothing, false},
  };
  for (Case const& c : cases) EXPECT_EQ(IsRootOnly(c.path, Kind::File, c.above), c.rootOnly) << c.path;
}

// The run's writers are root with the user the run is elevated for, else with the process's own
// user; the elevated writers leave that own user out, so root's own run trusts root alone.
TEST(MRootOwnershipTest, TheRunsWritersFollowTheElevation) {
  struct Row {
    char const* what;
    bool elevated;
    // The users expected from RunWriters and ElevatedWriters. The two differ only without
    // elevation, where the second is 0, meaning nobody besides root.
    uid_t run, elevatedFor;
  } const rows[] = {
      {"not elevated", false, geteuid(), 0},
      {"elevated for a user", true, kSomeUser, kSomeUser},
  };
  for (Row const& row : rows) {
    if (row.elevated) MSetElevationForTests(kSomeUser, kSomeUser, MString("/home/someone"));
    MRootOwnership::Writers const run = MRootOwnership::RunWriters();
    MRootOwnership::Writers const elevated = MRootOwnership::ElevatedWriters();
    // The state set above outlasts the call, so it is cleared as soon as both results are held,
    // before a later row or test can see it.
    MClearElevationForTests();
    EXPECT_EQ(run.user, row.run) << row.what;
    EXPECT_EQ(elevated.user, row.elevatedFor) << row.what;
    // Root is a writer in both sets, whatever user stands beside it.
    EXPECT_TRUE(run.Has(0) && elevated.Has(0)) << row.what;
    EXPECT_FALSE(run.Has(kOtherUser) || elevated.Has(kOtherUser)) << row.what;
  }
}
