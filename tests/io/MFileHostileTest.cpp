// File tree functions facing links planted by whoever can write the folders they work in.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FileTestSupport.h"
#include "IOTestSupport.h"
#include "core/MException.h"
#include "io/MAtomicFileStream.h"
#include "io/MElevationTestSeam.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "tests/support/MTestText.h"

namespace {

namespace fs = std::filesystem;

// "in" is the folder a caller works in; "outside" holds what a planted link must never reach.
class MFileHostileTest : public TempFolderTest {
protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    WriteFile("outside/keep", "outside data");
    WriteFile("outside/sub/inner", "inner data");
    WriteFile("in/src/file", "source");
    WriteFile("in/src/sub/deep", "deep");
    fs::create_directory_symlink(At("outside"), At("in/link"));
  }

  // The outside tree exactly as SetUp made it.
  void ExpectOutsideUntouched() const {
    EXPECT_EQ(ReadFile("outside/keep"), "outside data");
    EXPECT_EQ(ReadFile("outside/sub/inner"), "inner data");
    std::vector<std::string> names;
    for (auto const& entry : fs::recursive_directory_iterator(At("outside")))
      names.push_back(fs::relative(entry.path(), At("outside")).string());
    EXPECT_EQ(names.size(), 3u) << "something was created outside";
    EXPECT_EQ(Mode("outside/keep"), 0644);
  }
};

TEST_F(MFileHostileTest, DeleteAndMoveRefuseADotStepAfterALink) {
  struct Case {
    char const* path;
    bool refused;  // else the link itself goes
  };
  Case const cases[] = {
      {"in/link/.", true},    {"in/link/..", true}, {"in/link/./", true},
      {"in/link/..//", true}, {"in/link//", false}, {"in/link///", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.path);
    if (!IsLink("in/link")) fs::create_directory_symlink(At("outside"), At("in/link"));
    if (c.refused) {
      EXPECT_THROW(MFile::Delete(M(c.path)), MException);
      EXPECT_THROW(MFile::Move(M(c.path), M("moved")), MException);
      EXPECT_TRUE(IsLink("in/link"));
    } else {
      MFile::Delete(M(c.path));
      EXPECT_FALSE(Present("in/link"));
    }
    EXPECT_FALSE(Present("moved"));
    ExpectOutsideUntouched();
    EXPECT_EQ(ReadFile("in/src/file"), "source");
  }
}

TEST_F(MFileHostileTest, ALinkAtTheTopLevelTargetIsRefused) {
  std::string const expected = "Could not create path \"" + At("in/link") + "\".";
  ExpectMException([&] { MFile::Copy(M("in/src"), M("in/link")); }, expected.c_str(), 0);
  ExpectMException([&] { MFile::Move(M("in/src"), M("in/link")); }, expected.c_str(), 0);
  ExpectOutsideUntouched();
  EXPECT_EQ(ReadFile("in/src/sub/deep"), "deep");
}

// Every writing, mode-changing or deleting function given a path that goes through the planted
// link: refused, and nothing outside changes.
TEST_F(MFileHostileTest, NoWriteGoesThroughALinkInTheParentSteps) {
  WriteFile("outside/made/x", "x");  // CreatePath below must not find this through the link
  fs::remove_all(At("outside/made"));
  struct Case {
    char const* what;
    std::function<void()> action;
  };
  std::vector<Case> const cases = {
      {"Delete file", [&] { MFile::Delete(M("in/link/keep")); }},
      {"Delete folder", [&] { MFile::Delete(M("in/link/sub")); }},
      {"DeleteFile", [&] { MFile::DeleteFile(M("in/link/keep")); }},
      {"DeleteDir", [&] { MFile::DeleteDir(M("in/link/sub")); }},
      {"CreatePath", [&] { MFile::CreatePath(M("in/link/new/sub")); }},
      {"CreateDir", [&] { MFile::CreateDir(M("in/link/new")); }},
      {"CreateAndHoldPath", [&] { MFile::CreateAndHoldPath(M("in/link/new/sub")); }},
      {"CreateAndHoldBelow", [&] { MFile::CreateAndHoldBelow(MFile::CreateAndHoldPath(M("in")), MString("link/new")); }},
      {"SetFileAttributes", [&] { MFile::SetFileAttributes(M("in/link/keep"), 0600); }},
      {"CopyFile", [&] { MFile::CopyFile(M("in/src/file"), M("in/link/keep")); }},
      {"Copy", [&] { MFile::Copy(M("in/src"), M("in/link/copy")); }},
      {"Copy file", [&] { MFile::Copy(M("in/src/file"), M("in/link/keep")); }},
      {"Move", [&] { MFile::Move(M("in/src"), M("in/link/moved")); }},
      {"Move source", [&] { MFile::Move(M("in/link/sub"), M("in/taken")); }},
      {"Rename", [&] { MFile::Rename(M("in/link/keep"), M("in/taken")); }},
      {"CreateLink", [&] { MFile::CreateLink(M("in/src"), M("in/link/newlink")); }},
      {"MFileStream create", [&] { MFileStream(M("in/link/keep"), MSet<unsigned char>(OpenWrite | OpenCreate)); }},
      {"MFileStream write", [&] { MFileStream(M("in/link/keep"), MSet<unsigned char>(OpenWrite)).Write("x", 1); }},
      {"MAtomicFileStream",
       [&] {
         MAtomicFileStream save(M("in/link/keep"));
         save.Write("x", 1);
         save.Commit();
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(c.action(), MException);
    ExpectOutsideUntouched();
    EXPECT_FALSE(Present("in/taken"));
  }
  EXPECT_EQ(ReadFile("in/src/file"), "source");
}

// A held folder makes what lies below it from its own descriptor: wherever the folder has gone
// since, never through a walk from the root again.
TEST_F(MFileHostileTest, AHeldFolderMakesItsSubfoldersFromItsDescriptor) {
  MFile::HeldFolder const held = MFile::CreateAndHoldPath(M("in/p"));
  fs::rename(At("in/p"), At("in/q"));
  MFile::HeldFolder const below = MFile::CreateAndHoldBelow(held, MString("n/m"));
  EXPECT_TRUE(below.IsOpen());
  EXPECT_TRUE(fs::is_directory(At("in/q/n/m")));
  EXPECT_FALSE(Present("in/p"));
  WriteFile("in/q/file", "x");
  try {
    MFile::CreateAndHoldBelow(held, MString("file/sub"));
    ADD_FAILURE() << "no exception";
  } catch (MException const& e) {
    EXPECT_EQ(Text(e.message), "Could not create path \"" + At("in/p") + "/file\".") << "named as it was held";
  }
}

// A folder is held only where the walk from the root reaches a folder: never through a planted
// link, at the last step or before it.
TEST_F(MFileHostileTest, HoldPathHoldsOnlyAFolderTheWalkReaches) {
  MFile::HeldFolder const held = MFile::HoldPath(M("in/src"));
  ASSERT_TRUE(held.IsOpen());
  EXPECT_TRUE(MFile::Exists(held, MString("file")));
  for (char const* path : {"in/link", "in/link/sub", "in/missing", "in/src/file"})
    EXPECT_FALSE(MFile::HoldPath(M(path)).IsOpen()) << path;
  ExpectOutsideUntouched();
}

TEST_F(MFileHostileTest, ParentStepsAreResolvedAsText) {
  // ".." after a link means the folder the text names, not the one above the link's target.
  MFile::CreatePath(M("in/link/../made/sub"));
  EXPECT_TRUE(fs::is_directory(At("in/made/sub")));
  MFile::Delete(M("in/link/../made"));
  EXPECT_FALSE(Present("in/made"));
  ExpectOutsideUntouched();
  EXPECT_FALSE(Present("made"));
}

TEST_F(MFileHostileTest, ReadingStillFollowsLinks) {
  MFile::Copy(M("in/link/keep"), M("in/copied"));
  EXPECT_EQ(ReadFile("in/copied"), "outside data");
  MFile::Copy(M("in/link/sub"), M("in/copiedTree"));
  EXPECT_EQ(ReadFile("in/copiedTree/inner"), "inner data");
  MFileStream in(M("in/link/keep"), OpenRead);
  EXPECT_EQ(in.GetSize(), 12);
}

// A link the system put in a folder only root can write (here /var/lock, where it is one) is
// followed for writing too: such links are part of the machine, not planted.
TEST_F(MFileHostileTest, LinksInRootOnlyFoldersAreFollowed) {
  struct stat link;
  struct stat var;
  if (lstat("/var/lock", &link) != 0 || !S_ISLNK(link.st_mode) || stat("/var", &var) != 0 || var.st_uid != 0 ||
      (var.st_mode & 022) != 0 || access("/var/lock/", W_OK) != 0)
    GTEST_SKIP() << "no writable /var/lock link in a root-only folder here";
  std::string const name = "/var/lock/mfile-hostile-" + std::to_string(getpid());
  MString const path = MUtf8(name + "/a/b");
  MFile::CreatePath(path);
  EXPECT_TRUE(fs::is_directory(name + "/a/b"));
  MFileStream(MUtf8(name + "/a/file"), MSet<unsigned char>(OpenWrite | OpenCreate)).Write("ok", 2);
  MFile::Delete(MUtf8(name));
  EXPECT_FALSE(fs::exists(name));
}

// A second thread swaps the path between a file and a link to the outside file while the mode
// of the path is set, a file copied onto it and a folder created there. The outside file must
// never change.
TEST_F(MFileHostileTest, ModeChangesNeverFollowASwappedInLink) {
  fs::create_directory(At("race"));
  WriteFile("race/file", "f");
  fs::create_symlink(At("outside/keep"), At("race/link"));
  std::string const target = At("race/target");
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    std::string const file = At("race/file");
    std::string const spareFile = At("race/spareFile");
    std::string const spareLink = At("race/spareLink");
    // Keep one of each in reserve: hard links let the same objects go back and forth.
    while (!stop) {
      unlink(spareFile.c_str());
      unlink(spareLink.c_str());
      if (link(file.c_str(), spareFile.c_str()) == 0) rename(spareFile.c_str(), target.c_str());
      if (symlink(At("outside/keep").c_str(), spareLink.c_str()) == 0) rename(spareLink.c_str(), target.c_str());
    }
  });
  for (int i = 0; i < 20000; ++i) {
    try {
      MFile::SetFileAttributes(MUtf8(target), (i & 1) ? 0700 : 0600);
    } catch (MException const&) {}
    if (i % 4 == 0) {
      try {
        MFile::CopyFile(M("in/src/file"), MUtf8(target));
      } catch (MException const&) {}
    }
    if (i % 8 == 0) {
      try {
        MFile::CreateDir(MUtf8(target + "-dir"));
        MFile::DeleteDir(MUtf8(target + "-dir"));
      } catch (MException const&) {}
    }
    if (Mode("outside/keep") != 0644) break;
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(Mode("outside/keep"), 0644);
  EXPECT_EQ(ReadFile("outside/keep"), "outside data");
}

// Names the text form cannot hold (not UTF-8, or with '\') are moved and copied like any other.
TEST_F(MFileHostileTest, CopyAndMoveCarryEveryName) {
  std::string const odd[] = {"latin\xe9", "back\\slash", "plain"};
  for (auto const& name : odd) WriteFile("tree/" + name, name);
  WriteFile("tree/sub\xff/inner", "x");
  MFile::Copy(M("tree"), M("copy"));
  for (auto const& name : odd) EXPECT_EQ(ReadFile("copy/" + name), name);
  EXPECT_EQ(ReadFile("copy/sub\xff/inner"), "x");
  MFile::Move(M("tree"), M("moved"));
  EXPECT_FALSE(Present("tree"));
  for (auto const& name : odd) EXPECT_EQ(ReadFile("moved/" + name), name);
  EXPECT_EQ(ReadFile("moved/sub\xff/inner"), "x");
}

// Walking by open folders needs no path, so only this bound stops a tree copied into itself.
TEST_F(MFileHostileTest, CopyIntoItselfStops) {
  EXPECT_THROW(MFile::Copy(M("in/src"), M("in/src/sub/copy")), MException);
  EXPECT_EQ(ReadFile("in/src/file"), "source");
}

// What the elevated program creates below the invoking user's home goes to that user; elsewhere
// nothing changes. The seam stands for pkexec with a user of the test's own (as root: nobody's
// group, otherwise one of the user's other groups, so that the hand-over can be seen).
TEST_F(MFileHostileTest, CreatedObjectsBelowTheHomeAreHandedOver) {
  gid_t group = 0;
  if (geteuid() == 0) {
    group = 65534;
  } else {
    std::vector<gid_t> groups(static_cast<std::size_t>(getgroups(0, nullptr)) + 1);
    int const count = getgroups(static_cast<int>(groups.size()), groups.data());
    for (int i = 0; i < count; ++i)
      if (groups[static_cast<std::size_t>(i)] != getegid()) group = groups[static_cast<std::size_t>(i)];
    if (group == 0) GTEST_SKIP() << "the user has no second group to hand over to";
  }
  fs::create_directory(At("home"));
  MSetElevationForTests(getuid(), group, M("home"));
  struct Restore {
    ~Restore() { MClearElevationForTests(); }
  } restore;

  MFile::CreatePath(M("home/Library/Application Support/Quorvant"));
  MFileStream(M("home/Library/data"), MSet<unsigned char>(OpenWrite | OpenCreate)).Write("d", 1);
  MFile::CopyFile(M("in/src/file"), M("home/Library/copied"));
  MFile::Copy(M("in/src"), M("home/tree"));
  MFile::CreateLink(M("home/Library/data"), M("home/Library/link"));
  {
    MAtomicFileStream save(M("home/Library/saved"));
    save.Write("s", 1);
    save.Commit();
  }
  MFile::CreatePath(M("elsewhere/made"));

  auto group_of = [&](std::string const& relative) {
    struct stat st;
    return lstat(At(relative).c_str(), &st) == 0 ? static_cast<long>(st.st_gid) : -1L;
  };
  for (char const* made :
       {"home/Library", "home/Library/Application Support", "home/Library/Application Support/Quorvant",
        "home/Library/data", "home/Library/copied", "home/tree", "home/tree/sub", "home/tree/sub/deep",
        "home/Library/link", "home/Library/saved"}) {
    SCOPED_TRACE(made);
    EXPECT_EQ(group_of(made), static_cast<long>(group));
  }
  EXPECT_NE(group_of("home"), static_cast<long>(group));  // the home itself was there already
  EXPECT_NE(group_of("elsewhere/made"), static_cast<long>(group));
}

}  // namespace
