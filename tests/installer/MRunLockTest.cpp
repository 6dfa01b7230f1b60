// What a run tells when it cannot take its lock because of another user's item at the lock file's
// name: that item and its folder, in the user's terms, never that a run is under way.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "installer/MRunLock.h"
#include "installer/MSetupTransaction.h"
#include "io/MFile.h"
#include "io/MFileLock.h"
#include "io/MXmlItem.h"
#include "SetupTestSupport.h"
#include "tests/support/MChildProcess.h"

namespace {

constexpr uid_t Nobody = 65534;

class RunLockTest : public setuptest::SetupFixture {};

// Another user's item where the lock file goes, in a shared folder (their folder, a file of theirs
// they hold locked), keeps root's run away: the installer and the downloader say so and that
// another folder can be used, the uninstaller and the update manager which installation it keeps
// them from changing. The item stays and the run holds nothing.
TEST_F(RunLockTest, AnotherUsersItemAtTheLockIsToldAsSuch) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  ASSERT_EQ(chmod(temp.At("").c_str(), 0755), 0);
  std::string const shared = temp.At("shared");
  std::filesystem::create_directories(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  std::string const item = shared + "/setup.state.lock";
  struct Row {
    char const* name;
    bool folder;
  } const rows[] = {{"their folder", true}, {"their file they hold", false}};
  struct Road {
    char const* name;
    bool (*take)(MFileLock& lock, std::string const& stateFile);
    std::string text;
  } const roads[] = {
      {"an installation into the folder",
       [](MFileLock& lock, std::string const& stateFile) { return MTakeRunLock(lock, Utf8(stateFile)); },
       "The item \"" + item + "\" of another user keeps this program from using the folder \"" + shared +
           "\". Another folder can be used."},
      {"a change of the installed product",
       [](MFileLock& lock, std::string const& stateFile) {
         MFile::SetCurrentPath(Utf8(std::filesystem::path(stateFile).parent_path().string()));
         return MTakeInstallationLock(lock);
       },
       "The item \"" + item + "\" of another user keeps this program from changing the installation in \"" + shared +
           "\"."},
  };
  for (Row const& row : rows) {
    if (row.folder)
      std::filesystem::create_directories(item);
    else
      temp.WriteFile("shared/setup.state.lock", "");
    ASSERT_EQ(chown(item.c_str(), Nobody, Nobody), 0) << row.name;
    setuptest::LockHeldElsewhere theirs([&] {
      if (row.folder) return true;
      int const fd = setgid(Nobody) == 0 && setuid(Nobody) == 0 ? open(item.c_str(), O_RDONLY | O_CLOEXEC) : -1;
      return fd >= 0 && flock(fd, LOCK_EX) == 0;
    });
    ASSERT_TRUE(theirs.Held()) << row.name;
    for (Road const& road : roads) {
      boxes.clear();
      Answer(0);
      MFileLock lock;
      EXPECT_FALSE(road.take(lock, shared + "/setup.state")) << row.name << ", " << road.name;
      EXPECT_FALSE(lock.IsLocked()) << row.name << ", " << road.name;
      ASSERT_EQ(boxes.size(), 1u) << row.name << ", " << road.name;
      EXPECT_EQ(boxes[0].text, road.text) << row.name << ", " << road.name;
      struct stat st {};
      ASSERT_EQ(lstat(item.c_str(), &st), 0) << row.name << ", " << road.name;
      EXPECT_EQ(st.st_uid, Nobody) << row.name << ", " << road.name;
      EXPECT_EQ(temp.Names("shared"), std::vector<std::string>{"setup.state.lock"}) << row.name << ", " << road.name;
    }
    theirs.Release();
    std::filesystem::remove_all(item);
  }
}

// A journal beside the record that memory cannot hold, or of more entries than a run of the
// installation writes, keeps the run away and says so: the run neither ends without a word nor
// goes on to write over the journal it could not judge.
TEST_F(RunLockTest, AJournalMemoryCannotHoldIsToldAndKept) {
  if (!MAddressSpaceCapWorks) GTEST_SKIP() << "an address-space cap means nothing under a sanitizer";
  std::string const folder = temp.At("p");
  struct Row {
    char const* what;
    std::size_t nameSize;  // of each line's file name
    std::size_t size;      // of the journal: the long entries' past what a run's heap may have free
    std::string said;
  } const rows[] = {
      {"more entries than a run writes", 24, std::size_t(48) << 20,
       "Journal holds more entries than a run of this installation writes: " + folder + "/setup.state.journal"},
      {"entries too long for the memory", 3000, std::size_t(128) << 20, "Out of memory."},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    std::string const name(row.nameSize, 'a');
    std::string lines = "msetup-journal 2\n";
    while (lines.size() < row.size)
      lines += "N " + folder + "/" + name + std::to_string(lines.size()) + "\n";
    temp.WriteFile("p/setup.state.journal", lines);
    ASSERT_EQ(chmod(temp.At("p/setup.state.journal").c_str(), 0600), 0);
    std::string const child = MRunWithAddressSpaceCap(std::size_t(16) << 20, [&] {
      boxes.clear();
      Answer(0);
      MFileLock lock;
      if (MTakeRunLock(lock, Utf8(folder + "/setup.state"))) return std::string("taken");
      if (lock.IsLocked()) return std::string("held");
      return boxes.size() == 1 ? boxes[0].text : std::to_string(boxes.size()) + " boxes";
    });
    EXPECT_EQ(child, row.said);
    EXPECT_EQ(temp.ReadFile("p/setup.state.journal").size(), lines.size());
  }
}

// What a fresh installation in a folder others may write leaves of each file it made in folder
// (its line and its identity) when stopped before its record stood: the journal's text, written
// beside the files; empty when a file could not be made.
std::string PlantStoppedInstallation(std::string const& folder, int files) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::string lines = "msetup-journal 2\n";
  for (int i = 0; i < files; ++i) {
    std::string const path = folder + "/f" + std::to_string(i);
    int const file = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    struct stat st;
    if (file < 0 || fstat(file, &st) != 0) return std::string();
    close(file);
    lines += "N " + path + "\nI " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + path + "\n";
  }
  std::ofstream(folder + "/setup.state.journal", std::ios::binary) << lines;
  return chmod((folder + "/setup.state.journal").c_str(), 0600) == 0 ? lines : std::string();
}

// A definition whose files list names that many files in folder (read from a file beside it).
std::unique_ptr<MXmlItem> DefinitionOf(std::string const& folder, int files) {
  std::string text = "<s><files currentpath=\"" + folder + "\">";
  for (int i = 0; i < files; ++i) text += "<file name=\"f" + std::to_string(i) + "\" op=\"create\"/>";
  std::string const path = folder + ".xml";
  std::ofstream(path, std::ios::binary) << text << "</files></s>";
  auto definition = std::make_unique<MXmlItem>();
  definition->Load(Utf8(path));
  return definition;
}

// A fresh installation stopped before its record stood leaves a journal of a few entries per file
// it wrote and no record to count them by: the next run of the same definition (taking the lock
// to install, or taking back the stopped run when the folder is chosen) undoes it when that
// definition names as many objects, and still refuses it, kept, for one that names few.
TEST_F(RunLockTest, AStoppedFreshInstallationsJournalIsBoundedByTheRunsDefinition) {
  // Two entries a file: more than a run without a record or a definition may write.
  constexpr int Files = 34000;
  static_assert(2 * Files > 1 << 16);
  std::string const folder = temp.At("p");
  std::string const journal = folder + "/setup.state.journal";
  std::string const refused =
      "Journal holds more entries than a run of this installation writes: " + journal;
  std::unique_ptr<MXmlItem> const few = DefinitionOf(folder, 10), asMany = DefinitionOf(folder, Files);
  struct Row {
    char const* what;
    MXmlItem const* run;  // its definition
    bool lock;            // the road: the lock taken to install, else the stopped run taken back
  } const rows[] = {
      {"few named, the lock", few.get(), true},
      {"few named, taken back", few.get(), false},
      {"as many named, the lock", asMany.get(), true},
      {"as many named, taken back", asMany.get(), false},
  };
  std::string lines;
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    // A refused journal leaves all as it was for the next row.
    if (!std::filesystem::exists(journal)) lines = PlantStoppedInstallation(folder, Files);
    ASSERT_FALSE(lines.empty());
    boxes.clear();
    Answer(0);
    MFileLock lock;
    bool const taken = row.lock ? MTakeRunLock(lock, Utf8(folder + "/setup.state"), nullptr, row.run)
                                : MTakeBackStoppedRun(Utf8(folder), row.run);
    bool const undone = row.run == asMany.get();
    EXPECT_EQ(taken, undone);
    if (row.lock && !undone) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, refused);
    }
    if (lock.IsLocked()) {
      lock.Unlock();
      lock.RemoveFile();
    }
    EXPECT_EQ(std::filesystem::exists(folder + "/f0"), !undone);
    EXPECT_EQ(std::filesystem::exists(folder + "/f" + std::to_string(Files - 1)), !undone);
    if (undone) {
      EXPECT_FALSE(std::filesystem::exists(journal));
    } else {
      EXPECT_EQ(temp.ReadFile("p/setup.state.journal"), lines) << "kept as it was";
    }
  }
}

}  // namespace
