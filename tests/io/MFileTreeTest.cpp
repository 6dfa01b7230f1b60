// Copying, moving and deleting trees.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "IOTestSupport.h"
#include "core/MException.h"
#include "io/MFile.h"
#include "tests/support/MChildProcess.h"
#include "tests/support/MTestText.h"

namespace {

// Runs the tree operations of MFile on real files in a temporary folder and checks what is left on
// disk. One fixture lays out a plain tree, the other a tree whose links point outside it, and each
// test starts from that layout. Failures are checked by exact message and code, so rewording an
// error in MFile breaks these tests. Cases that need a process of their own or reduced rights run
// their body apart and hand back a string. In the unprivileged cases the string collects
// complaints, so an empty one is success.
class MFileTreeTest : public TempFolderTest {
protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // The name setup.dat is used at two levels with different contents, so a test can tell which
    // of the two files was copied or left out.
    WriteFile("src/setup.dat", "payload");
    WriteFile("src/readme.txt", "hello");
    WriteFile("src/sub/setup.dat", "inner");
    // The length 3 is needed because the data starts with a zero byte; without it the string would
    // end there and be empty.
    WriteFile("src/sub/deep/x.bin", std::string("\0\1\2", 3));
    // No file lies in this folder, so a copy or move that creates folders just for the files in
    // them would lose it.
    std::filesystem::create_directory(At("src/empty"));
  }
};

TEST_F(MFileTreeTest, CopyTreeIntoNewTarget) {
  // The source gets 0600 so that the 0755 expected below can't have been carried over from it.
  chmod(At("src/readme.txt").c_str(), 0600);
  // Neither out nor out/copy exists yet, so the copy has to create both levels.
  MFile::Copy(M("src"), M("out/copy"));
  EXPECT_EQ(ReadFile("out/copy/setup.dat"), "payload");
  EXPECT_EQ(ReadFile("out/copy/readme.txt"), "hello");
  EXPECT_EQ(ReadFile("out/copy/sub/setup.dat"), "inner");
  EXPECT_EQ(ReadFile("out/copy/sub/deep/x.bin"), std::string("\0\1\2", 3));
  EXPECT_TRUE(std::filesystem::is_directory(At("out/copy/empty")));
  EXPECT_EQ(Mode("out/copy/readme.txt"), 0755);
  EXPECT_EQ(Mode("out/copy/sub"), 0755);
  EXPECT_EQ(ReadFile("src/readme.txt"), "hello");

  // Copying over an existing tree replaces the files.
  WriteFile("src/readme.txt", "new");
  MFile::Copy(M("src"), M("out/copy"));
  EXPECT_EQ(ReadFile("out/copy/readme.txt"), "new");
}

TEST_F(MFileTreeTest, CopyExceptSkipsOnlyTheNamedTopLevelEntry) {
  MStringList excluded;
  excluded.Add("SETUP.DAT");  // letter case does not matter here
  MFile::CopyExcept(M("src"), M("out"), excluded);
  EXPECT_FALSE(Present("out/setup.dat"));
  // The exclusion is matched against the path relative to the source, not against the bare file
  // name, so the nested setup.dat survives.
  EXPECT_EQ(ReadFile("out/sub/setup.dat"), "inner");
  EXPECT_EQ(ReadFile("out/readme.txt"), "hello");
  EXPECT_EQ(ReadFile("out/sub/deep/x.bin"), std::string("\0\1\2", 3));

  // Excluding a folder's path leaves its content in the list: with the folder not created, its
  // file cannot be.
  MStringList folder;
  folder.Add("sub/deep");
  std::string const expected = "File \"" + At("out2/sub/deep/x.bin") +
                               "\" could not be created. Make sure there is no write-protected file already existing.";
  ExpectMException([&] { MFile::CopyExcept(M("src"), M("out2"), folder); }, expected.c_str(), 257);
  EXPECT_FALSE(Present("out2/sub/deep"));
}

TEST_F(MFileTreeTest, CopyListedEntries) {
  MStringList entries;
  // A listed folder stands for itself, not for its content: sub/deep is not listed and must be
  // missing from the result. The folder comes before its file so that it exists when the file is
  // created.
  entries.Add("sub");
  entries.Add("sub/setup.dat");
  entries.Add("readme.txt");
  MFile::Copy(M("src"), M("out"), entries);
  EXPECT_EQ(ReadFile("out/sub/setup.dat"), "inner");
  EXPECT_EQ(ReadFile("out/readme.txt"), "hello");
  EXPECT_FALSE(Present("out/setup.dat"));
  EXPECT_FALSE(Present("out/sub/deep"));
}

TEST_F(MFileTreeTest, CopyFileErrorsComeFromTheStreams) {
  ExpectMException([&] { MFile::CopyFile(M("missing"), M("out")); },
                   ("File \"" + At("missing") + "\" could not be open. Make sure it exists.").c_str(), 257);
  // Copying a file onto itself must not delete it first.
  std::string const expected = "File \"" + At("src/../src/readme.txt") +
                               "\" could not be created. Make sure there is no write-protected file already "
                               "existing.";
  // Both paths name one file but are spelled differently, so comparing the path texts would not
  // notice it. The error quotes the target as it was given, and the content must still be there
  // afterwards.
  ExpectMException([&] { MFile::CopyFile(M("src/readme.txt"), M("src/../src/readme.txt")); }, expected.c_str(), 257);
  EXPECT_EQ(ReadFile("src/readme.txt"), "hello");
}

// A copy stopped half way (here by the file size limit's signal, as a kill would) leaves nothing
// at the file's name, neither a part of it nor a file without its mode: a copied program is whole
// and can start, or it is not there. A whole copy has its mode whatever the umask.
TEST_F(MFileTreeTest, ACopyStoppedHalfWayLeavesNothingAtTheName) {
  // 256 KiB is well above the 64 KiB limit set below, while the other files of the tree are a few
  // bytes each, so this is the file whose copy is cut off.
  WriteFile("src/big.bin", std::string(256 << 10, 'x'));
  // The limit and the signal setting belong to the whole process, so they are confined to a child
  // that may die from them.
  std::string const child = MRunInChild([&] {
    // If the signal were inherited as ignored, the write would fail with an error instead of
    // ending the process, and the test would no longer resemble a kill.
    signal(SIGXFSZ, SIG_DFL);
    rlimit const cap{64 << 10, 64 << 10};
    if (setrlimit(RLIMIT_FSIZE, &cap) != 0) return std::string("no file size limit");
    MFile::Copy(M("src"), M("out"));
    return std::string("not stopped");
  });
  // Both strings the child could return differ from this one, so a limit that could not be set or
  // a copy that ran to its end fails the test.
  EXPECT_EQ(child, " (child failed)");
  EXPECT_FALSE(Present("out/big.bin"));

  // With this umask a file created as 0755 would come out as 0700, so the mode check below
  // requires the mode to be set apart from creation. The old mask is put back straight after the
  // copy because it applies to the whole process.
  mode_t const old = umask(077);
  MFile::Copy(M("src"), M("whole"));
  umask(old);
  EXPECT_EQ(ReadFile("whole/big.bin"), std::string(256 << 10, 'x'));
  EXPECT_EQ(Mode("whole/big.bin"), 0755);
  std::vector<std::string> names;
  for (auto const& entry : std::filesystem::directory_iterator(At("whole"))) names.push_back(entry.path().filename());
  // Directory iteration has no fixed order, so the names are sorted first. Comparing the full list
  // also shows that no temporary file stays behind next to the copies.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"big.bin", "empty", "readme.txt", "setup.dat", "sub"}));
}

TEST_F(MFileTreeTest, MoveFileOntoExistingFileReplacesIt) {
  WriteFile("target", "old");
  MFile::Move(M("src/readme.txt"), M("target"));
  EXPECT_EQ(ReadFile("target"), "hello");
  EXPECT_FALSE(Present("src/readme.txt"));

  // Moving a file onto itself keeps it.
  EXPECT_THROW(MFile::Move(M("target"), M("src/../target")), MException);
  EXPECT_EQ(ReadFile("target"), "hello");
}

TEST_F(MFileTreeTest, MoveTreeEntryByEntry) {
  // The target already holds a non-empty sub, so renaming src over dest cannot work: the trees
  // have to be merged, and keep must survive.
  WriteFile("dest/sub/keep", "k");
  MFile::Move(M("src"), M("dest"));
  EXPECT_FALSE(Present("src"));
  EXPECT_EQ(ReadFile("dest/setup.dat"), "payload");
  EXPECT_EQ(ReadFile("dest/sub/setup.dat"), "inner");
  EXPECT_EQ(ReadFile("dest/sub/keep"), "k");
  EXPECT_EQ(ReadFile("dest/sub/deep/x.bin"), std::string("\0\1\2", 3));
  EXPECT_TRUE(std::filesystem::is_directory(At("dest/empty")));
}

TEST_F(MFileTreeTest, DeleteRemovesTheWholeTree) {
  // Names no path text can express are removed as well.
  WriteFile("src/sub/odd\\name", "o");
  // Byte FF does not occur in valid UTF-8, and a backslash counts as a separator in path text, so
  // deletion has to use these names as the system lists them.
  WriteFile("src/sub/broken\xFF", "b");
  MFile::Delete(M("src"));
  EXPECT_FALSE(Present("src"));
  WriteFile("single", "x");
  MFile::Delete(M("single"));
  EXPECT_FALSE(Present("single"));
  ExpectMException([&] { MFile::Delete(M("single")); }, ("Could not delete file \"" + At("single") + "\".").c_str(), 0);
}

TEST_F(MFileTreeTest, DeleteRemovesInnermostFirstAndStopsAtTheFirstFailure) {
  // Without root's rights a file in a read-only folder cannot be removed: the walk must stop
  // there with the folders above it (and the read-only folder) still in place.
  std::string const folder = "owned";
  std::filesystem::create_directories(At(folder));
  std::string const tree = At("owned/tree");
  std::string const result = RunUnprivileged(folder, [&]() -> std::string {
    std::filesystem::create_directories(tree + "/a/locked");
    std::ofstream(tree + "/a/locked/file") << "x";
    std::ofstream(tree + "/a/other") << "y";
    // Removing a file needs write permission on its folder, not on the file, so taking it from
    // locked is enough to make the deletion of locked/file fail.
    chmod((tree + "/a/locked").c_str(), 0555);
    std::string outcome;
    try {
      MFile::Delete(MUtf8(tree));
      outcome = "no exception";
    } catch (MException const& e) {
      if (Text(e.message) != "Could not delete file \"" + tree + "/a/locked/file\".") outcome = Text(e.message);
    }
    struct stat st;
    // The empty entry is the tree itself. The file a/other is left out because it may be visited
    // before or after locked, so either outcome is right for it.
    for (char const* kept : {"", "/a", "/a/locked", "/a/locked/file"}) {
      if (lstat((tree + kept).c_str(), &st) != 0) outcome += std::string(" lost ") + kept;
    }
    // With write permission back, a second Delete must finish what the first one left, which also
    // clears the tree away.
    chmod((tree + "/a/locked").c_str(), 0755);
    MFile::Delete(MUtf8(tree));
    if (lstat(tree.c_str(), &st) == 0) outcome += " tree left";
    return outcome;
  });
  EXPECT_EQ(result, "");
}

TEST_F(MFileTreeTest, DeleteAndMoveRefuseTheRoot) {
  std::filesystem::create_directory_symlink("/", At("rootLink"));
  std::string const folder = "owned";
  std::string const target = At("owned/target");
  std::string const link = At("rootLink");
  // Run without root's rights, so a fault here could not empty the machine.
  std::string const result = RunUnprivileged(folder, [&]() -> std::string {
    std::string outcome;
    // Appends to outcome when the call returns normally or throws another message. The message
    // must quote the path as it was passed, so "/tmp/.." is expected unresolved.
    auto refused = [&](MString const& path, char const* label, bool move) {
      try {
        if (move)
          MFile::Move(path, MUtf8(target));
        else
          MFile::Delete(path);
        outcome += std::string(" not refused: ") + label;
      } catch (MException const& e) {
        if (Text(e.message) != "Could not remove directory \"" + Text(path) + "\".") outcome += " " + Text(e.message);
      }
    };
    refused(MString(), "empty", false);
    refused("/", "/", false);
    refused("//", "//", false);
    refused("/tmp/..", "/tmp/..", false);
    refused("/./", "/./", false);
    refused("\\", "backslash", false);
    // The trailing "/." leads through the link to the root folder itself; without it the path
    // would name the link, which may be deleted.
    refused(MUtf8(link + "/."), "link/.", false);
    {
      // With HOME missing, and with it empty in the next block, "~" has no folder to stand for and
      // must be refused rather than end up as an empty path or the root.
      ScopedEnvironment home("HOME", nullptr);
      refused("~", "~ without HOME", false);
    }
    {
      ScopedEnvironment home("HOME", "");
      refused("~", "~ with empty HOME", false);
    }
    {
      // The parent of the root is the root itself, so from here both "." and ".." name it.
      ScopedWorkingFolder cwd("/");
      refused(".", "relative . in /", false);
      refused("..", "relative .. in /", false);
    }
    refused(MString(), "move empty", true);
    refused("/", "move /", true);
    refused(MUtf8(link + "/."), "move link/.", true);
    struct stat st;
    if (lstat(target.c_str(), &st) == 0) outcome += " target created";
    return outcome;
  });
  EXPECT_EQ(result, "");
  EXPECT_TRUE(IsLink("rootLink"));
}

// One link is relative and one absolute, and both lead out of tree, so an operation that follows
// either would reach outside/precious.
class MFileTreeLinkTest : public TempFolderTest {
protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    WriteFile("outside/precious", "keep me");
    WriteFile("tree/file", "f");
    std::filesystem::create_directory_symlink("../outside", At("tree/folderLink"));
    std::filesystem::create_symlink(At("outside/precious"), At("tree/fileLink"));
  }
};

TEST_F(MFileTreeLinkTest, DeleteRemovesLinksOnly) {
  MFile::Delete(M("tree"));
  EXPECT_FALSE(Present("tree"));
  EXPECT_EQ(ReadFile("outside/precious"), "keep me");

  // Here the link is the path passed to Delete, not an entry met while walking a tree.
  std::filesystem::create_directory_symlink(At("outside"), At("direct"));
  MFile::Delete(M("direct"));
  EXPECT_FALSE(Present("direct"));
  EXPECT_EQ(ReadFile("outside/precious"), "keep me");
}

TEST_F(MFileTreeLinkTest, CopyKeepsLinksAsLinks) {
  MFile::Copy(M("tree"), M("copy"));
  ASSERT_TRUE(IsLink("copy/folderLink"));
  // The stored link text is compared, not what it resolves to: a relative link must stay relative.
  // It still works because copy lies beside tree, so "../outside" means the same folder from both.
  EXPECT_EQ(std::filesystem::read_symlink(At("copy/folderLink")).string(), "../outside");
  ASSERT_TRUE(IsLink("copy/fileLink"));
  EXPECT_EQ(std::filesystem::read_symlink(At("copy/fileLink")).string(), At("outside/precious"));
  EXPECT_EQ(ReadFile("copy/file"), "f");

  MStringList none;
  MFile::CopyExcept(M("tree"), M("copy2"), none);
  EXPECT_TRUE(IsLink("copy2/folderLink"));
  EXPECT_FALSE(Present("copy2/folderLink/precious") && !IsLink("copy2/folderLink"));

  // A link to a folder given as the source is copied as that link.
  MFile::Copy(M("tree/folderLink"), M("single"));
  EXPECT_TRUE(IsLink("single"));

  // Moving a link onto itself keeps it.
  EXPECT_THROW(MFile::Move(M("single"), M("tree/../single")), MException);
  EXPECT_TRUE(IsLink("single"));
}

TEST_F(MFileTreeLinkTest, NeverWritesIntoALinkedFolderOfTheTarget) {
  WriteFile("payload/sub/file", "new");
  std::filesystem::create_directory(At("installed"));
  // Following this link would put payload's file into outside. Creating the folder sub must fail
  // instead, since a link already stands at its name, even though that link leads to a folder.
  std::filesystem::create_directory_symlink(At("outside"), At("installed/sub"));
  std::string const expected = "Could not create path \"" + At("installed/sub") + "\".";
  ExpectMException([&] { MFile::Copy(M("payload"), M("installed")); }, expected.c_str(), 0);
  MStringList entries;
  entries.Add("sub");
  entries.Add("sub/file");
  ExpectMException([&] { MFile::Copy(M("payload"), M("installed"), entries); }, expected.c_str(), 0);
  // Whole copy, listed copy and move must fail alike, and the failed move must leave its source
  // file in place.
  ExpectMException([&] { MFile::Move(M("payload"), M("installed")); }, expected.c_str(), 0);
  EXPECT_FALSE(Present("outside/file"));
  EXPECT_EQ(ReadFile("payload/sub/file"), "new");
}

TEST_F(MFileTreeLinkTest, MoveCarriesLinks) {
  MFile::Move(M("tree"), M("moved"));
  EXPECT_FALSE(Present("tree"));
  EXPECT_TRUE(IsLink("moved/folderLink"));
  EXPECT_TRUE(IsLink("moved/fileLink"));
  EXPECT_EQ(ReadFile("outside/precious"), "keep me");
  EXPECT_EQ(ReadFile("moved/folderLink/precious"), "keep me");  // still pointing at ../outside
}

}  // namespace
