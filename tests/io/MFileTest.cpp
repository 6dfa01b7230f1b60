/*
 * Checks path correction, queries and changes on files, folders and links, extension filters,
 * folder listings, the parsing of mount tables and the rules for stored names. Tests that touch
 * the disk mostly work in a temporary folder: they set up a state, call the static functions of
 * MFile or MFileSystem, and look at the disk again by other means. The listing tests share one
 * small tree, built anew for each of them. Expected exceptions are matched by their exact text,
 * which quotes the paths concerned. Some refusals are silent, and there the tests check that
 * nothing changed.
 */
#include "io/MFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "IOTestSupport.h"
#include "core/MException.h"
#include "io/MFileFilter.h"
#include "io/MFileSystem.h"
#include "io/MPathFormat.h"
#include "tests/support/MTestText.h"

namespace {

// Keeps the order of the list, so that callers can check sorting as well as content.
std::vector<std::string> Texts(MStringList const& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetCount(); ++i) out.push_back(Text(list[i]));
  return out;
}

using MFileTest = TempFolderTest;

TEST_F(MFileTest, GetCorrectPathNormalises) {
  ScopedWorkingFolder cwd(root_);
  // Set to a fixed value because "~" is replaced by HOME, and the expected texts depend on it.
  ScopedEnvironment home("HOME", "/home/me");
  struct Case {
    char const* input;
    std::string expected;
  };
  // Backslashes become slashes, a trailing slash goes, and a relative path gets the working folder
  // in front. ".." is kept as it stands. "~" is replaced as plain text, so "~x" becomes "/home/me"
  // followed by "x".
  Case const cases[] = {
      {"", "/"},
      {"/", "/"},
      {"//", "/"},
      {"/a/b/", "/a/b"},
      {"\\a\\b\\", "/a/b"},
      {"/a/../b", "/a/../b"},
      {"a\\b", root_ + "/a/b"},
      {"a/", root_ + "/a"},
      {"~", "/home/me"},
      {"~/Music", "/home/me/Music"},
      {"~x", "/home/mex"},
  };
  for (auto const& c : cases) EXPECT_EQ(Text(MFile::GetCorrectPath(c.input)), c.expected) << c.input;
}

TEST_F(MFileTest, GetCorrectPathWithoutHome) {
  // Without HOME the "~" stands for nothing, which leaves "/x" of "~/x".
  ScopedEnvironment home("HOME", nullptr);
  EXPECT_EQ(Text(MFile::GetCorrectPath("~/x")), "/x");
  // Never the empty text: that would name nothing.
  EXPECT_EQ(Text(MFile::GetCorrectPath("~")), "/");
}

TEST_F(MFileTest, RootFolderRecognisedWhateverTheSpelling) {
  std::filesystem::create_directory_symlink("/", At("rootLink"));
  std::filesystem::create_directory(At("folder"));
  struct Case {
    std::string path;
    bool root;
  };
  // A ".." at the top stays at the top, so "/a/../../.." is the root while "/../a" is an entry
  // below it. A slash or dot after rootLink looks through the link and reaches the root; the bare
  // link is only an entry.
  Case const cases[] = {
      {"", true},
      {"/", true},
      {"//", true},
      {"/.", true},
      {"/..", true},
      {"/a/..", true},
      {"/a/b/../..", true},
      {"/a/../../..", true},
      {At("rootLink") + "/.", true},
      {At("rootLink") + "/", true},
      {"/a", false},
      {"/a/b/..", false},
      {"/../a", false},
      {At("rootLink"), false},  // the link itself is no folder
      {At("folder") + "/.", false},
  };
  for (auto const& c : cases) EXPECT_EQ(MFileSystem::IsRootFolder(MUtf8(c.path)), c.root) << c.path;
}

TEST_F(MFileTest, KindTests) {
  WriteFile("file", "x");
  std::filesystem::create_directory(At("folder"));
  std::filesystem::create_directory_symlink(At("folder"), At("folderLink"));
  std::filesystem::create_symlink(At("missing"), At("dangling"));
  struct Case {
    std::string path;
    bool exists, directory, file;
  };
  // A link to a folder counts as a folder. A dangling link still exists as an entry and counts as
  // a file, although its target is missing.
  Case const cases[] = {
      {"", true, true, false},  // the empty path stands for "/"
      {At("file"), true, false, true},
      {At("folder"), true, true, false},
      {At("folder") + "/", true, true, false},
      {At("folderLink"), true, true, false},
      {At("dangling"), true, false, true},
      {At("missing"), false, false, false},
  };
  for (auto const& c : cases) {
    MString const path = MUtf8(c.path);
    EXPECT_EQ(MFile::Exists(path), c.exists) << c.path;
    EXPECT_EQ(MFile::IsDirectory(path), c.directory) << c.path;
    EXPECT_EQ(MFile::IsFile(path), c.file) << c.path;
  }
  // A zero character would cut the text short at the system and name the folder instead.
  MString withZero = M("folder");
  withZero.AddCharacters(MChar(0), 1);
  withZero << "/x";
  EXPECT_FALSE(MFile::Exists(withZero));
  EXPECT_FALSE(MFile::IsDirectory(withZero));
}

TEST_F(MFileTest, NonAsciiNamesReachTheSystemAsUtf8) {
  ScopedWorkingFolder cwd(root_);
  // The literal is split because a hex escape takes in every hex digit after it: without the
  // break, the "e" would become part of the escape for the byte before.
  MString const folder =
      M("M\xC3\xBCller/Stra\xC3\x9F"
        "e");
  MFile::CreatePath(folder);
  EXPECT_TRUE(
      std::filesystem::is_directory(At("M\xC3\xBCller/Stra\xC3\x9F"
                                       "e")));
  MFile::SetCurrentPath(M("M\xC3\xBCller"));
  EXPECT_EQ(Text(MFile::GetCurrentPath()), Text(M("M\xC3\xBCller")));
  // A relative name is now completed with the folder set above, in its UTF-8 spelling.
  EXPECT_EQ(Text(MFile::GetCorrectPath(MUtf8("Stra\xC3\x9F"
                                             "e"))),
            Text(folder));
  MFile::SetCurrentPath(M("missing"));  // refused, silently
  EXPECT_EQ(Text(MFile::GetCurrentPath()), Text(M("M\xC3\xBCller")));
}

TEST_F(MFileTest, CreatePathMakesEveryFolderWithMode0755) {
  // With a usual mask of 022, folders requested with 0777 would also end up as 0755. A mask of 0
  // shows the mode that is really asked for. The mask belongs to the whole process, so it is put
  // back at once.
  mode_t const old = umask(0);
  MFile::CreatePath(M("a/b/c"));
  umask(old);
  for (char const* folder : {"a", "a/b", "a/b/c"}) {
    EXPECT_TRUE(std::filesystem::is_directory(At(folder))) << folder;
    EXPECT_EQ(Mode(folder), 0755) << folder;
  }
  MFile::CreatePath(M("a/b/c"));  // all there: nothing happens
  // The empty path stands for the root, which is already there, so this must not throw.
  MFile::CreatePath(MString());
}

TEST_F(MFileTest, CreatePathFailures) {
  WriteFile("f", "x");
  std::string const expected = "Could not create path \"" + At("f") + "\".";
  // "f" is a file, so the walk down the path stops there. The message names that part and not the
  // whole path.
  ExpectMException([&] { MFile::CreatePath(M("f/b/c")); }, expected.c_str(), 0);
  std::string const missingParent = "Could not create path \"" + At("none/x") + "\".";
  // CreateDir makes a single level: the missing parent is an error and is not created on the way.
  ExpectMException([&] { MFile::CreateDir(M("none/x")); }, missingParent.c_str(), 0);
  EXPECT_FALSE(Present("none"));
}

TEST_F(MFileTest, SetFileAttributes) {
  WriteFile("file", "x");
  MFile::SetFileAttributes(M("file"), 0600);
  EXPECT_EQ(Mode("file"), 0600);
  MFile::SetFileAttributes(M("missing"), 0600);  // silent
  // Through a link nothing changes: the link has no mode and its target is not touched.
  std::filesystem::create_symlink(At("file"), At("link"));
  MFile::SetFileAttributes(M("link"), 0644);
  EXPECT_EQ(Mode("file"), 0600);
}

TEST_F(MFileTest, SetFileAttributesRefused) {
  // Only root can leave a root-owned file in the folder and then try to change it as another user.
  if (geteuid() != 0) GTEST_SKIP() << "needs a file owned by another user";
  std::string const folder = "nobody";
  std::filesystem::create_directories(At(folder));
  WriteFile("nobody/rootfile", "x");
  std::string const path = At("nobody/rootfile");
  // The system lets only the owner or root change a mode. The text returned is empty if the
  // expected exception came, and otherwise tells what happened instead.
  std::string const result = RunUnprivileged(folder, [&]() -> std::string {
    try {
      MFile::SetFileAttributes(MUtf8(path), 0777);
      return "no exception";
    } catch (MException const& e) {
      std::string const expected = "Cannot change file attributes for \"" + path + "\".";
      return Text(e.message) == expected ? "" : Text(e.message);
    }
  });
  EXPECT_EQ(result, "");
}

TEST_F(MFileTest, RenameNeverReplaces) {
  WriteFile("a", "A");
  WriteFile("b", "B");
  // The code is the system's error number: 17 means that the target exists, and 2, further down,
  // that the source does not.
  std::string const expected = "Could not rename file \"" + At("a") + "\" to \"" + At("b") + "\" (code 17).";
  ExpectMException([&] { MFile::Rename(M("a"), M("b")); }, expected.c_str(), 0);
  EXPECT_EQ(ReadFile("a"), "A");
  EXPECT_EQ(ReadFile("b"), "B");

  // Case matters on this file system: "File" and "file" are two names.
  WriteFile("File", "F");
  MFile::Rename(M("File"), M("file"));
  EXPECT_FALSE(Present("File"));
  EXPECT_EQ(ReadFile("file"), "F");
  // Now both spellings exist, so a rename that differs only in case is refused like any other
  // taken name.
  WriteFile("File", "G");
  ExpectMException([&] { MFile::Rename(M("File"), M("file")); },
                   ("Could not rename file \"" + At("File") + "\" to \"" + At("file") + "\" (code 17).").c_str(), 0);

  // Into another folder under another name, in one step.
  std::filesystem::create_directory(At("sub"));
  MFile::Rename(M("a"), M("sub/c"));
  EXPECT_EQ(ReadFile("sub/c"), "A");
  EXPECT_FALSE(Present("a"));

  MFile::Rename(M("b"), M("b"));  // the same text: nothing
  EXPECT_EQ(ReadFile("b"), "B");
  ExpectMException([&] { MFile::Rename(M("gone"), M("x")); },
                   ("Could not rename file \"" + At("gone") + "\" to \"" + At("x") + "\" (code 2).").c_str(), 0);
}

TEST_F(MFileTest, DeleteSingleObjects) {
  WriteFile("file", "x");
  MFile::DeleteFile(M("file"));
  EXPECT_FALSE(Present("file"));
  ExpectMException([&] { MFile::DeleteFile(M("file")); }, ("Could not delete file \"" + At("file") + "\".").c_str(), 0);

  WriteFile("full/x", "x");
  // DeleteDir removes only an empty folder; "full" still holds "x".
  ExpectMException([&] { MFile::DeleteDir(M("full")); }, ("Could not remove directory \"" + At("full") + "\".").c_str(),
                   0);
  std::filesystem::create_directory(At("empty"));
  MFile::DeleteDir(M("empty"));
  EXPECT_FALSE(Present("empty"));
}

TEST_F(MFileTest, Links) {
  std::filesystem::create_directory(At("target"));
  ScopedWorkingFolder cwd(root_);
  MFile::CreateLink(MString("target"), MString("link"));
  ASSERT_TRUE(IsLink("link"));
  EXPECT_EQ(std::filesystem::read_symlink(At("link")).string(), At("target"));  // the corrected target
  // The name is taken by the first link. This message quotes both texts as they were passed in,
  // not as corrected paths.
  ExpectMException([&] { MFile::CreateLink(MString("target"), MString("link")); },
                   "Could not create file link at \"link\" to \"target\".", 0);
  // A web address is stored as it is; path correction would put the working folder in front of it.
  MFile::CreateLink(MString("http://example.invalid/a"), MString("web"));
  EXPECT_EQ(std::filesystem::read_symlink(At("web")).string(), "http://example.invalid/a");

  // DeleteLink prefers the ".url" file of that name.
  WriteFile("link.url", "u");
  MFile::DeleteLink(MString("link"));
  EXPECT_FALSE(Present("link.url"));
  EXPECT_TRUE(IsLink("link"));
  // With "link.url" gone, the same call now removes the link itself, and the folder it points to
  // stays.
  MFile::DeleteLink(MString("link"));
  EXPECT_FALSE(Present("link"));
  EXPECT_TRUE(std::filesystem::is_directory(At("target")));
}

TEST(MFileFilter, AcceptsByExtensionIgnoringCase) {
  MFileFilter filter;
  EXPECT_FALSE(filter.Accepts("x.wav"));  // no entries: nothing
  filter.Add("Audio", MFile::AudioFileMask);
  ASSERT_EQ(filter.types.GetCount(), 1);
  EXPECT_EQ(filter.types[0]->extensions.GetCount(), 3);
  EXPECT_TRUE(filter.Accepts("x.WAV"));
  // The dot in the folder name must not be taken for the start of the extension.
  EXPECT_TRUE(filter.Accepts("/a.b/x.Flac"));
  EXPECT_FALSE(filter.Accepts("x.aiff"));
  EXPECT_FALSE(filter.Accepts("x"));
  // An empty mask accepts everything, even names without an extension, and one accepting entry is
  // enough for the whole filter.
  filter.Add("All files", "");
  EXPECT_TRUE(filter.Accepts("x.aiff"));
  EXPECT_TRUE(filter.Accepts("x"));

  MFileFilter pieces;
  // Empty pieces between the semicolons are dropped. "md" comes before "TXT" because the order
  // ignores case; by byte value the capitals would come first.
  pieces.Add("Text", ";;TXT;;md;");
  EXPECT_EQ(Texts(pieces.types[0]->extensions), (std::vector<std::string>{"md", "TXT"}));
  EXPECT_TRUE(pieces.Accepts("read.me.txt"));
}

class MFileListTest : public TempFolderTest {
protected:
  // The base SetUp must run first, since the files are written below its folder. The tree below
  // "top" has seven entries: "b.wav", "A.txt", "sub" and "Empty" directly inside, and three more
  // under "sub".
  void SetUp() override {
    TempFolderTest::SetUp();
    WriteFile("top/b.wav", "1");
    WriteFile("top/A.txt", "2");
    WriteFile("top/sub/c.wav", "3");
    WriteFile("top/sub/deeper/d.txt", "4");
    std::filesystem::create_directory(At("top/Empty"));
  }
};

TEST_F(MFileListTest, FlatListingIsSortedWithWhatTheListHeld) {
  MStringList list;
  list.Add("zz");
  list.Add("B");
  // The first two arguments ask for folders and for files. The third is the folder that names are
  // given relative to; if it is empty, as in the next call, full paths come back.
  MFile::GetFileList(1, 1, M("top"), M("top"), 0, list);
  // New and earlier entries are sorted together, ignoring case, so "B" lands between "A.txt" and
  // "b.wav".
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"A.txt", "B", "b.wav", "Empty", "sub", "zz"}));

  MStringList files;
  MFile::GetFileList(0, 1, MString(), M("top"), 0, files);
  EXPECT_EQ(Texts(files), (std::vector<std::string>{At("top/A.txt"), At("top/b.wav")}));
}

TEST_F(MFileListTest, RecursiveListingPutsFoldersBeforeTheirContent) {
  MStringList list;
  MFile::GetFileList(1, 1, MString(), M("top"), 1, list);
  std::vector<std::string> got = Texts(list);
  ASSERT_EQ(got.size(), 7u);
  // Gives -1 for an absent entry. That would pass the "less than" checks below unnoticed, so each
  // entry is first required to have an index of at least 0.
  auto index = [&](std::string const& relative) {
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (got[i] == At(relative)) return static_cast<int>(i);
    }
    return -1;
  };
  for (char const* entry :
       {"top/b.wav", "top/A.txt", "top/sub", "top/sub/c.wav", "top/sub/deeper", "top/sub/deeper/d.txt", "top/Empty"}) {
    EXPECT_GE(index(entry), 0) << entry;
  }
  // Only the order of a folder and its content is fixed here, not the order among neighbours.
  EXPECT_LT(index("top/sub"), index("top/sub/c.wav"));
  EXPECT_LT(index("top/sub"), index("top/sub/deeper"));
  EXPECT_LT(index("top/sub/deeper"), index("top/sub/deeper/d.txt"));

  // Files only, still descending; the filter applies to files, never to folders.
  MFileFilter filter;
  filter.Add("Audio", "wav");
  MStringList wavs;
  // "sub" does not match the filter, yet it must be entered for "sub/c.wav" to be found.
  MFile::GetFileList(0, 1, M("top"), M("top"), 1, wavs, &filter);
  std::vector<std::string> relative = Texts(wavs);
  std::sort(relative.begin(), relative.end());
  EXPECT_EQ(relative, (std::vector<std::string>{"b.wav", "sub/c.wav"}));
}

TEST_F(MFileListTest, SingleFilesMissingPathsAndProgress) {
  MFileFilter filter;
  filter.Add("Audio", "wav");
  MStringList list;
  // A path that names a file lists that file, provided the filter accepts it: "b.wav" is added and
  // "A.txt" is not. A path that does not exist adds nothing and does not throw.
  MFile::GetFileList(1, 1, MString(), M("top/b.wav"), 0, list, &filter);
  MFile::GetFileList(1, 1, MString(), M("top/A.txt"), 0, list, &filter);
  MFile::GetFileList(1, 1, MString(), M("nothing"), 1, list);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{At("top/b.wav")}));

  // Returning false from OnFolder keeps the listing from entering that folder. The call also comes
  // for the starting folder, and "deeper" is never reported because "sub" is refused.
  struct SkipSub : MFile::GetFileListProgress {
    std::vector<std::string> seen;
    bool OnFolder(MString const& folder) override {
      seen.push_back(Text(folder));
      return Text(MPathFormat<0>::ExtractFileName(folder)) != "sub";
    }
  } progress;
  MStringList skipped;
  MFile::GetFileList(0, 1, M("top"), M("top"), 1, skipped, nullptr, &progress);
  std::vector<std::string> got = Texts(skipped);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"A.txt", "b.wav"}));
  EXPECT_EQ(progress.seen.size(), 3u);  // top, sub (refused), Empty

  // The iterator throws for a missing path, unlike GetFileList above, which leaves the list as it
  // was.
  ExpectMException([&] { MFile::Iterator it(M("nothing"), 1, 1, nullptr); },
                   ("Could not access path \"" + At("nothing") + "\" to get file list.").c_str(), 0);
}

TEST_F(MFileListTest, LinksAreEntriesNeverFolders) {
  WriteFile("outside/secret", "s");
  std::filesystem::create_directory_symlink(At("outside"), At("top/link"));
  // A name with '\' would be read back as two path steps, so no path can name it.
  WriteFile("top/odd\\name", "o");
  // Bytes that are no UTF-8 would come back as other bytes, naming another file.
  WriteFile("top/broken\xFFname", "b");
  // Every other ASCII byte, and UTF-8, names its file.
  std::string ascii;
  // Takes the bytes 1 to 0x7E without the two separators, 124 in all and so within the usual limit
  // of 255 bytes for a name. Control characters such as a line break are among them.
  for (char c = 1; c < 0x7F; ++c)
    if (c != '/' && c != '\\') ascii += c;
  WriteFile("top/" + ascii, "a");
  WriteFile("top/caf\xC3\xA9", "c");
  MStringList list;
  MFile::GetFileList(1, 1, M("top"), M("top"), 1, list);
  std::vector<std::string> got = Texts(list);
  EXPECT_NE(std::find(got.begin(), got.end(), ascii), got.end());
  // Text writes the non-ASCII letter as an escape, so the expected string holds a backslash, "u"
  // and four digits.
  EXPECT_NE(std::find(got.begin(), got.end(), "caf\\u00E9"), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), "link"), got.end());
  EXPECT_EQ(std::find(got.begin(), got.end(), "link/secret"), got.end());
  EXPECT_EQ(std::find(got.begin(), got.end(), "odd\\name"), got.end());
  EXPECT_EQ(got.size(), 10u);  // the seven entries of the fixture, the link and the two names

  MStringList folders;
  // With folders alone asked for, the link must not show up, although it points to a folder.
  MFile::GetFileList(1, 0, M("top"), M("top"), 0, folders);
  EXPECT_EQ(Texts(folders), (std::vector<std::string>{"Empty", "sub"}));

  // Listing the link itself looks through it.
  MStringList through;
  MFile::GetFileList(1, 1, M("top/link"), M("top/link"), 0, through);
  EXPECT_EQ(Texts(through), (std::vector<std::string>{"secret"}));
}

TEST_F(MFileListTest, BrowsingListsLinkedFoldersAsFoldersWithoutEnteringThem) {
  WriteFile("outside/secret", "s");
  std::filesystem::create_directory_symlink(At("outside"), At("top/link"));
  std::filesystem::create_symlink(At("top/A.txt"), At("top/filelink"));
  std::filesystem::create_symlink(At("nowhere"), At("top/dangling"));
  struct Case {
    char includeFolders;
    char includeFiles;
    char recursive;
    char linkedFolders;
    std::vector<std::string> expected;
  };
  // The last flag moves only "link" from the files to the folders. "filelink" and "dangling" do
  // not lead to a folder and stay files either way.
  Case const cases[] = {
      // The engine's listings: every link is an entry of its own.
      {1, 0, 0, 0, {"Empty", "sub"}},
      {0, 1, 0, 0, {"A.txt", "b.wav", "dangling", "filelink", "link"}},
      // What a user browses: a link to a folder is a folder.
      {1, 0, 0, 1, {"Empty", "link", "sub"}},
      {0, 1, 0, 1, {"A.txt", "b.wav", "dangling", "filelink"}},
      // Listed, never entered.
      {1, 0, 1, 1, {"Empty", "link", "sub", "sub/deeper"}},
  };
  for (auto const& c : cases) {
    // Labels a failure with the four flags as digits: "1011" is the last case.
    SCOPED_TRACE(std::string(1, '0' + c.includeFolders) + char('0' + c.includeFiles) + char('0' + c.recursive) +
                 char('0' + c.linkedFolders));
    MStringList list;
    MFile::GetFileList(c.includeFolders, c.includeFiles, M("top"), M("top"), c.recursive, list, nullptr, nullptr,
                       c.linkedFolders);
    std::vector<std::string> got = Texts(list);
    // Sorts by byte value, which puts "Empty" before the lower-case names, as the expected lists
    // do.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.expected);
  }
}

TEST(MFileDrives, DriveListHoldsMountedFolders) {
  MStringList drives;
  MFile::GetDriveList(drives);
  std::vector<std::string> got = Texts(drives);
  ASSERT_FALSE(got.empty());
  // The root must be in the list, however few other volumes the machine has.
  EXPECT_NE(std::find(got.begin(), got.end(), "/"), got.end());
  for (int i = 0; i < drives.GetCount(); ++i)
    EXPECT_TRUE(MFile::IsDirectory(drives[i])) << got[static_cast<std::size_t>(i)];
}

// The volumes a user picks: devices and network shares mounted whole below /media, /mnt and
// /run/media; not pseudo file systems, bind mounts, nor a device's further mounts.
TEST(MFileDrives, MountInfoKeepsVolumesAUserPicks) {
  // In each row the fourth field is the part of the file system that is mounted and the fifth is
  // the mount point. Row 28 mounts only "/etc" of its device, so it is a bind mount. Row 29
  // repeats device 8:1, already seen at "/". Row 33 is "/media" itself and not a folder below it.
  // The last two rows lack fields and must be skipped without harm to the rest.
  std::string const table =
      "20 1 0:5 / /proc rw - proc proc rw\n"
      "21 1 8:1 / / rw shared:1 - ext4 /dev/sda1 rw\n"
      "22 21 8:17 / /media/usb\\040stick rw shared:2 - vfat /dev/sdb1 rw\n"
      "23 21 0:24 / /run rw - tmpfs tmpfs rw\n"
      "24 21 0:40 / /mnt/nfs rw - nfs4 server:/export rw\n"
      "25 21 0:41 / /mnt/smb rw - cifs //host/share rw\n"
      "26 21 8:2 / /home rw - ext4 /dev/sda2 rw\n"
      "27 21 8:33 / /run/media/tester/CARD rw - exfat /dev/sdc1 rw\n"
      "28 21 8:1 /etc /mnt/root/etc rw - ext4 /dev/sda1 rw\n"
      "29 21 8:1 / /mnt/again rw - ext4 /dev/sda1 rw\n"
      "30 21 8:2 /tester/project /mnt/project rw - ext4 /dev/sda2 rw\n"
      "31 21 0:50 / /mnt/tmp rw - tmpfs tmpfs rw\n"
      "32 21 0:51 / /var/lib/x rw - overlay overlay rw\n"
      "33 21 8:49 / /media rw - ext4 /dev/sdd1 rw\n"
      "broken-line\n"
      "34 21 8:65 / /mnt/short\n";
  MStringList points;
  MFileSystem::ParseMountInfo(table, points);
  // "\040" is the octal escape for a space, so "usb\040stick" is returned as "usb stick". The root
  // is kept although it lies outside the three folders.
  EXPECT_EQ(Texts(points),
            (std::vector<std::string>{"/", "/media/usb stick", "/mnt/nfs", "/mnt/smb", "/run/media/tester/CARD"}));
}

TEST(MFileNames, StoredNamesStayBelowTheirFolder) {
  struct Case {
    char const* name;
    bool valid;
  };
  // A valid name is relative, has no empty part and no backslash, and no part that is exactly "."
  // or "..". Dots within a longer part are fine, as in "..data" and "a...". "sub/.." is refused
  // even though it would not leave the folder.
  Case const cases[] = {
      {"file", true},   {"sub/file.txt", true}, {"a/b/c", true},   {".hidden", true},
      {"..data", true}, {"a...", true},         {"", false},       {"/etc/passwd", false},
      {"../x", false},  {"a/../../x", false},   {"sub/..", false}, {"./x", false},
      {"a/./b", false}, {".", false},           {"..", false},     {"a\\..\\..\\x", false},
      {"a\\b", false},  {"a//b", false},        {"a/", false},
  };
  for (Case const& c : cases) EXPECT_EQ(MFile::IsValidStoredName(MString(c.name)), c.valid) << c.name;
  MString withZero("a");
  // The system would end the name at the zero character and use "a", which is not the name that
  // was checked.
  withZero.AddCharacters(MChar(0), 1);
  EXPECT_FALSE(MFile::IsValidStoredName(withZero));
}

}  // namespace
