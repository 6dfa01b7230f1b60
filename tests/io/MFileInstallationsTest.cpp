/*
 * Checks how MFile finds an installed product and how several processes change the registry file
 * that lists installations. A lookup takes the first registry entry matching the product's name if
 * its folder holds a setup.state, then tries fixed places below the applications folder, and ends
 * in an exception when none fits. The fixture points the system root and the applications folder
 * into the test's temporary folder, so each test plants its own registry and marker files before
 * it asks. Changes run through a callback whose result says whether anything is to be written, and
 * two forked writers show that such changes do not overwrite each other.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "FileTestSupport.h"
#include "IOTestSupport.h"
#include "core/MException.h"
#include "io/MFile.h"
#include "io/MFileServicesTestSeam.h"
#include "io/MSystemPathTestSeam.h"
#include "io/MXmlItem.h"
#include "tests/support/MTestText.h"

namespace {

// The same text is expected for a missing entry, a relative path and an empty one, so a caller
// cannot tell these causes apart.
char const* const kNotFound = "Software installation has not been found. Please use the newest installer.";

class MFileInstallationsTest : public TempFolderTest {
protected:
  // The base class goes first because both overrides name folders below the temporary folder it
  // sets up.
  void SetUp() override {
    TempFolderTest::SetUp();
    MSetSystemPathRootForTests(M("root"));
    MSetApplicationsFolderForTests(M("Applications"));
  }
  // The overrides are process-wide settings, so they are reset here before the next test can meet
  // this test's folders.
  void TearDown() override {
    MSetSystemPathRootForTests(MString());
    MSetApplicationsFolderForTests(MString());
    TempFolderTest::TearDown();
  }

  std::string const registry = "root/Library/Application Support/Quorvant/MInstallations.dat";

  // The setup.state file is what makes a folder count as an installation; a folder without one is
  // passed over.
  void Installed(std::string const& folder) { WriteFile(folder + "/setup.state", "<setup/>"); }
  std::string Find(char const* name) { return Text(MFile::GetSoftwareInstallationPath(Utf8(name))); }
};

TEST_F(MFileInstallationsTest, RegistryFileLiesInTheGlobalDataFolder) {
  // Nothing in this test makes the folder, yet it is expected to exist once the path has been
  // asked for.
  EXPECT_EQ(Text(MFile::GetSystemInstallationFile()), At(registry));
  EXPECT_TRUE(std::filesystem::is_directory(At("root/Library/Application Support/Quorvant")));
}

TEST_F(MFileInstallationsTest, EntriesMatchIgnoringCaseAndSpaces) {
  Installed("products/mine");
  Installed("products/second");
  // Other stands first to show that entries are chosen by name, and the second MyProduct is valid
  // too, so only the order decides for products/mine.
  WriteFile(registry, "<Installations><Other path=\"" + At("products/second") + "\"/><MyProduct path=\"" +
                          At("products/mine") + "\"/><MyProduct path=\"" + At("products/second") +
                          "\"/></Installations>");
  // Without case and white space, " MY\tPRODUCT\n" and the entry MyProduct both come to
  // "myproduct".
  for (char const* name : {"My Product", "my product", "MyProduct", " MY\tPRODUCT\n"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Find(name), At("products/mine"));
  }
  EXPECT_TRUE(MFile::IsSoftwareInstallationPath(M("products/mine")));
  // One letter more is another product: a matching beginning is not enough.
  ExpectMException([&] { Find("My Products"); }, kNotFound, 0);
}

TEST_F(MFileInstallationsTest, FixedPlacesWhenTheRegistryDoesNotHelp) {
  Installed("Applications/Quorvant/Quorvant Foo");
  Installed("Applications/Quorvant/Bar");
  // This folder exists but has no setup.state, so entries naming it fail on the marker and not on
  // a missing folder.
  std::filesystem::create_directories(At("products/lost"));
  Installed("products/second");
  struct Case {
    char const* what;
    std::string registryText;  // empty: no registry file
  };
  Case const cases[] = {
      {"no registry", ""},
      {"not XML", "this is no mark-up <"},
      {"entry lost its setup.state", "<Installations><QuorvantFoo path=\"" + At("products/lost") +
                                         "\"/><QuorvantBar path=\"" + At("products/lost") + "\"/></Installations>"},
      // Only the first of two entries of one name counts.
      {"first entry counts", "<Installations><QuorvantFoo path=\"" + At("products/lost") + "\"/><QuorvantFoo path=\"" +
                                 At("products/second") + "\"/></Installations>"},
      {"entry without a path", "<Installations><QuorvantFoo/></Installations>"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the previous row's file, so that the row with empty text really runs without a
    // registry; removing a file that is not there is no error.
    std::filesystem::remove(At(registry));
    if (!c.registryText.empty()) WriteFile(registry, c.registryText);
    EXPECT_EQ(Find("Quorvant Foo"), At("Applications/Quorvant/Quorvant Foo"));
    // The product's name without "Quorvant " (any case) is the last place looked at.
    EXPECT_EQ(Find("Quorvant Bar"), At("Applications/Quorvant/Bar"));
    EXPECT_EQ(Find("QUORVANT Bar"), At("Applications/Quorvant/Bar"));
    // Baz has neither an entry nor a folder in any row, so every place is tried and the lookup
    // fails.
    ExpectMException([&] { Find("Quorvant Baz"); }, kNotFound, 0);
  }
}

TEST_F(MFileInstallationsTest, RelativeRegistryPathsAreNotResolvedAgainstTheWorkingFolder) {
  Installed("work/relative");
  WriteFile(registry, "<Installations><Product path=\"relative\"/><Empty path=\"\"/></Installations>");
  // Makes the working folder itself look like an installation: an empty path resolved against it
  // would be accepted, just as "relative" would lead to work/relative.
  WriteFile("work/setup.state", "");
  ScopedWorkingFolder folder(At("work"));
  ExpectMException([&] { Find("Product"); }, kNotFound, 0);
  ExpectMException([&] { Find("Empty"); }, kNotFound, 0);
}

TEST_F(MFileInstallationsTest, AnyObjectNamedSetupStateMarksAnInstallation) {
  // A folder of that name serves as the marker here, so the check asks for existence, not for a
  // readable file.
  std::filesystem::create_directories(At("a/setup.state"));
  std::filesystem::create_directories(At("b"));
  EXPECT_TRUE(MFile::IsSoftwareInstallationPath(M("a")));
  EXPECT_FALSE(MFile::IsSoftwareInstallationPath(M("b")));
}

TEST_F(MFileInstallationsTest, WritersTakeTurnsAndLoseNoEntry) {
  // A link planted as the lock file leads nowhere.
  WriteFile("elsewhere", "keep");
  std::filesystem::create_directories(std::filesystem::path(At(registry)).parent_path());
  std::filesystem::create_symlink(At("elsewhere"), At(registry + ".lock"));
  // A change that writes nothing leaves no registry behind.
  MFile::ChangeSystemInstallations([](MXmlItem&) { return false; });
  // This has to be looked at before the fork, since the writers create the registry.
  EXPECT_FALSE(std::filesystem::exists(At(registry)));

  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = fork();
    if (writers[w] == 0) {
      int status = 0;
      // Each writer makes 100 separate changes, so the two keep meeting between one's reading and
      // writing of the file.
      for (int i = 0; i < 100; ++i) {
        try {
          MFile::ChangeSystemInstallations([&](MXmlItem& entries) {
            // The item is attached to its parent by the constructor, so the pointer need not be
            // kept.
            new MXmlItem(entries, Utf8("W" + std::to_string(w) + "E" + std::to_string(i)));
            return true;
          });
        } catch (...) {
          // An exception must not leave the child, which would carry on as a second copy of the
          // test run; it becomes the exit status instead.
          status = 1;
        }
      }
      // Ends the child without exit handlers or the checks below, which belong to the parent.
      _exit(status);
    }
  }
  for (pid_t writer : writers) {
    int status = -1;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  MXmlItem entries;
  entries.Load(M(registry));
  std::set<std::string> names;
  for (int i = 0; i < entries.GetSubItemCount(); ++i) names.insert(Text(entries.GetSubItemAt(i)->GetName()));
  std::set<std::string> expected;
  for (int w = 0; w < 2; ++w)
    for (int i = 0; i < 100; ++i) expected.insert("W" + std::to_string(w) + "E" + std::to_string(i));
  // All 200 names, W0E0 to W1E99, must be there: a writer saving over a stale copy would drop some
  // of the other's.
  EXPECT_EQ(names, expected);
  EXPECT_EQ(ReadFile("elsewhere"), "keep");
  // The planted link has been replaced at the lock's name, and the file it pointed to still has
  // its text.
  EXPECT_FALSE(std::filesystem::is_symlink(At(registry + ".lock")));
}

}  // namespace
