/*
 * Checks which folder path each system folder kind resolves to, and that asking for a folder also
 * creates it. The fixture gives each test its own home and root folders: user kinds are resolved
 * from HOME, which a test sets itself, and fixed kinds from the root moved in SetUp. Further tests
 * cover a HOME that cannot hold folders, a fixed kind asked for with no moved root, and the
 * keyword table.
 */
#include "io/MSystemPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FileTestSupport.h"
#include "IOTestSupport.h"
#include "core/MException.h"
#include "io/MSystemPathTestSeam.h"
#include "tests/support/MTestText.h"

namespace {

class MSystemPathTest : public TempFolderTest {
protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    std::filesystem::create_directory(At("home"));
    std::filesystem::create_directory(At("root"));
    MSetSystemPathRootForTests(M("root"));
  }
  void TearDown() override {
    // An empty string means no moved root. The setting lives outside the fixture object, so
    // without this the next test would start with this one's root.
    MSetSystemPathRootForTests(MString());
    TempFolderTest::TearDown();
  }
};

TEST_F(MSystemPathTest, UserFoldersFollowHomeAndAreCreated) {
  ScopedEnvironment home("HOME", At("home").c_str());
  EXPECT_EQ(Text(MFile::SystemPath::Get(MFile::SystemPath::UserData)), At("home/Library/Application Support/Quorvant"));
  // The fixture made only "home", so this folder and its parents exist because the Get above
  // created them.
  EXPECT_TRUE(std::filesystem::is_directory(At("home/Library/Application Support/Quorvant")));
  EXPECT_EQ(Text(MFile::SystemPath::Get(MFile::SystemPath::UserDataTemp)),
            At("home/Library/Application Support/Quorvant/!temp"));
  EXPECT_TRUE(std::filesystem::is_directory(At("home/Library/Application Support/Quorvant/!temp")));

  struct Case {
    MFile::SystemPath::Enum kind;
    char const* below;
  };
  // The suffix is appended to HOME: "/Desktop" expects home/Desktop, and the empty one for User
  // expects HOME itself.
  Case const cases[] = {
      {MFile::SystemPath::User, ""},
      {MFile::SystemPath::UserDocuments, "/Documents"},
      {MFile::SystemPath::UserStartMenu, "/Library/Application Support/Quorvant/Menu"},
      {MFile::SystemPath::UserDesktop, "/Desktop"},
      {MFile::SystemPath::Temp, "/Downloads"},
      {MFile::SystemPath::Logs, "/Music"},
      {MFile::SystemPath::Movies, "/Movies"},
      {MFile::SystemPath::Pictures, "/Pictures"},
  };
  for (auto const& c : cases) {
    std::string const expected = At("home") + c.below;
    EXPECT_EQ(Text(MFile::SystemPath::Get(c.kind)), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected)) << expected;
  }
}

TEST_F(MSystemPathTest, FixedFoldersLieBelowTheTestRoot) {
  struct Case {
    MFile::SystemPath::Enum kind;
    char const* folder;
  };
  // DataTemp ends in "tmp", whereas its per-user counterpart UserDataTemp ends in "!temp".
  Case const cases[] = {
      {MFile::SystemPath::Data, "/Library/Application Support/Quorvant"},
      {MFile::SystemPath::Documents, "/Users/Shared/Documents"},
      {MFile::SystemPath::ProgramFiles, "/Applications"},
      {MFile::SystemPath::Components, "/System/Library"},
      {MFile::SystemPath::StartMenuPrograms, "/Library/Application Support/Quorvant/Menu"},
      {MFile::SystemPath::System, "/System"},
      {MFile::SystemPath::Fonts, "/Library/Fonts"},
      {MFile::SystemPath::DataTemp, "/Library/Application Support/Quorvant/tmp"},
  };
  for (auto const& c : cases) {
    std::string const expected = At("root") + c.folder;
    EXPECT_EQ(Text(MFile::SystemPath::Get(c.kind)), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected)) << expected;
  }
}

TEST_F(MSystemPathTest, FoldersThatCannotBeCreated) {
  // Nothing can be created below a regular file, not even by root, so this fails whatever rights
  // the test runs with.
  WriteFile("blocked", "a file where HOME should be");
  ScopedEnvironment home("HOME", At("blocked").c_str());
  // Returned all the same...
  EXPECT_EQ(Text(MFile::SystemPath::Get(MFile::SystemPath::UserData)),
            At("blocked/Library/Application Support/Quorvant"));
  // ...except the temporary folder, which reports it.
  ExpectMException([] { MFile::SystemPath::Get(MFile::SystemPath::UserDataTemp); },
                   ("Could not create path \"" + At("blocked") + "\".").c_str(), 0);
}

// A test program never reaches the machine's folders: with no moved root a fixed folder ends it,
// whether the folder exists on this machine or not; the "~" folders still follow HOME.
TEST_F(MSystemPathTest, AFixedFolderWithoutAMovedRootEndsATestProgram) {
  // Undoes the root set in SetUp, leaving HOME as the only redirection.
  MSetSystemPathRootForTests(MString());
  ScopedEnvironment home("HOME", At("home").c_str());
  EXPECT_EQ(Text(MFile::SystemPath::Get(MFile::SystemPath::UserData)), At("home/Library/Application Support/Quorvant"));
  // EXPECT_DEATH runs each call in a child process, so the loop survives to try the next kind.
  for (MFile::SystemPath::Enum kind : {MFile::SystemPath::Fonts, MFile::SystemPath::Data, MFile::SystemPath::System})
    EXPECT_DEATH(MFile::SystemPath::Get(kind), "with no moved system root") << kind;
}

// Needs no fixture, as the table is read without touching a folder.
TEST(MSystemPathNames, KeywordsPairWithKindsAsListed) {
  EXPECT_STREQ(MFile::SystemPath::Names[MFile::SystemPath::Data], "data");
  EXPECT_STREQ(MFile::SystemPath::Names[MFile::SystemPath::UserStartMenuPrograms], "userstartmenuprograms");
  EXPECT_STREQ(MFile::SystemPath::Names[MFile::SystemPath::Temp], "temp");
  EXPECT_STREQ(MFile::SystemPath::Names[MFile::SystemPath::Logs], "logs");
  // Names is indexed by the enum value, so its 17 entries serve values 0 to 16. UserDataTemp, at
  // 20, lies past the end and must not be used as an index.
  EXPECT_EQ(static_cast<int>(sizeof MFile::SystemPath::Names / sizeof MFile::SystemPath::Names[0]), 17);
  EXPECT_EQ(static_cast<int>(MFile::SystemPath::UserDataTemp), 20);
}

}  // namespace
