// A run of the engine as one transaction: a failed or killed update leaves every installed file as
// it was and nothing the record does not name; a journal a killed run left is finished or undone.
#include <fcntl.h>
#include <limits.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "installer/MRunLock.h"
#include "installer/MSetupApplication.h"
#include "installer/MSetupEntryKinds.h"
#include "installer/MSetupJournal.h"
#include "installer/MSetupTestSeam.h"
#include "installer/MSetupTransaction.h"
#include "io/MFile.h"
#include "io/MFileLock.h"
#include "io/MFileSystem.h"
#include "io/MUserRights.h"
#include "io/MXmlItem.h"
#include "tests/support/MChildProcess.h"
#include "tests/support/MImmutableFlag.h"

namespace transactiontest {
namespace {

using enginetest::Snapshot;
using enginetest::Tree;

constexpr char const* InstalledXml =
    "<s><files enabled=\"1\" currentpath=\"{T}/D\"><file name=\"a.txt\" op=\"create\" content=\"old a\"/>"
    "<file name=\"gone\" op=\"create\" content=\"old gone\"/><dir name=\"sub\" op=\"create\"><file name=\"c.txt\" "
    "op=\"create\" content=\"old c\"/></dir></files></s>";

// Rewrites two files, adds a file, a folder with a file, and deletes one.
constexpr char const* UpdateXml =
    "<s><files enabled=\"1\" currentpath=\"{T}/D\"><file name=\"a.txt\" op=\"create\" content=\"new a\"/>"
    "<file name=\"n.txt\" op=\"create\" content=\"new n\"/><dir name=\"sub\" op=\"create\"><file name=\"c.txt\" "
    "op=\"update\" content=\"new c\"/></dir><dir name=\"new\" op=\"create\"><dir name=\"deep\" op=\"create\">"
    "<file name=\"e.txt\" op=\"create\" content=\"e\"/></dir></dir><file name=\"gone\" op=\"delete\"/>{MORE}"
    "</files></s>";

std::string WithMore(std::string const& more) {
  std::string xml = UpdateXml;
  xml.replace(xml.find("{MORE}"), 6, more);
  return xml;
}

// Writes to a path holding fragment fail as on a full disk, from the countdown-th such write on.
std::string failFragment;
int failCountdown = 0;
bool FailsAsFull(MString const& path) {
  return Text(path).find(failFragment) != std::string::npos && --failCountdown <= 0;
}

class TransactionTest : public enginetest::EngineFixture {
protected:
  std::string Journal() const { return T() + "/D/setup.state.journal"; }

  // A killed run left its journal; the next run that takes the installation's lock (an
  // uninstaller, an update manager) finds it and finishes or undoes the run.
  void NextRunTakesTheLock() {
    ASSERT_TRUE(temp.Present("t/D/setup.state.journal"));
    MFileLock lock;
    ASSERT_TRUE(MTakeRunLock(lock, temp.M("t/D/setup.state")));
    lock.Unlock();
    lock.RemoveFile();
  }

  // What a stopped run left in D alone: the old a and its staged new data, a new file n, and the
  // journal.
  void PlantStoppedRun(std::string const& journal) {
    std::filesystem::remove_all(T());
    temp.WriteFile("t/D/a", "old");
    temp.WriteFile("t/D/.a.msetup-new", "new");
    temp.WriteFile("t/D/n", "made");
    temp.WriteFile("t/D/setup.state.journal", journal);
  }

  // The installed state every case starts from.
  Tree InstallFirst() {
    std::filesystem::remove_all(T());
    Load(InstalledXml);
    Install();
    return Snapshot(T());
  }
  // The update as the update manager runs it: a transaction with a journal beside the record,
  // committed after the engine's run.
  void RunUpdate(std::string const& xml, bool record = false) {
    Load(xml);
    engine = std::make_unique<MSetupProcessing>();
    MSetupTransaction transaction(temp.M("t/D/setup.state.journal"));
    engine->transaction = &transaction;
    engine->Process(&Definition(), library.get(), phase, object, fileBar, totalBar, 0);
    if (record) {
      MXmlItem state;
      state.SetName(MString("new"));
      transaction.StageRecord(state, temp.M("t/D/setup.state"));
    }
    transaction.Commit();
  }
  // The installed state with its record, which an update with its record replaces last.
  Tree InstallFirstWithRecord() {
    InstallFirst();
    temp.WriteFile("t/D/setup.state", "old record");
    return Snapshot(T());
  }
};

// A definition of files x0, x1, ... in folders f0, f1, ... below D, each with the content given.
std::string ManyFiles(int folders, int files, char const* content) {
  std::string xml = "<s><files enabled=\"1\" currentpath=\"{T}/D\">";
  for (int folder = 0; folder < folders; ++folder) {
    xml += "<dir name=\"f" + std::to_string(folder) + "\" op=\"create\">";
    for (int file = 0; file < files; ++file)
      xml += "<file name=\"x" + std::to_string(file) + "\" op=\"create\" content=\"" + content + "\"/>";
    xml += "</dir>";
  }
  return xml + "</files></s>";
}

// The commit's steps as the seam tells them: which one acts (what, index) and how.
char seamWhat = 0;
std::string seamRoot;  // the test's T()
int seamIndex = -1;
int (*seamAction)() = nullptr;
int AtCommitStep(char what, int index) { return what == seamWhat && index == seamIndex ? seamAction() : 0; }

// The staged files of the update with its record, in the order the commit takes them.
constexpr char const* Replaced[] = {"D/a.txt", "D/sub/c.txt", "D/setup.state"};

TEST_F(TransactionTest, AFailedUpdateLeavesEveryInstalledFileAsItWas) {
  Tree const before = InstallFirst();
  // The whole update, for comparison: old files replaced, the new ones there, the deleted gone.
  ASSERT_EQ(Thrown([&] { RunUpdate(WithMore("")); }), "");
  Tree const after = Snapshot(T());
  EXPECT_EQ(after.at("D/a.txt"), "new a");
  EXPECT_EQ(after.at("D/sub/c.txt"), "new c");
  EXPECT_EQ(after.at("D/new/deep/e.txt"), "e");
  EXPECT_EQ(after.count("D/gone"), 0u);
  EXPECT_EQ(after.size(), before.size() + 3) << "n.txt, new/, new/deep/, new/deep/e.txt; no gone, no temporary file";

  struct Row {
    char const* what;
    char const* fragment;  // writes to such a path fail
    int countdown;
    std::string more;
    std::string error;
  } const rows[] = {
      {"a replaced file's new data", "a.txt.msetup-new", 1, "", "Error writing to file"},
      {"a new file", "/n.txt", 1, "", "Error writing to file"},
      {"a new file in new folders", "e.txt", 1, "", "Error writing to file"},
      {"the second replaced file", "c.txt.msetup-new", 1, "", "Error writing to file"},
      {"the journal", "setup.state.journal", 5, "", "Error writing to file"},
      {"a refused name after good files", "-none-", 1, "<file name=\"../x\" op=\"create\" content=\"x\"/>",
       "Invalid file name \"../x\"."},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    InstallFirst();
    failFragment = row.fragment;
    failCountdown = row.countdown;
    MSetFileWriteFailureForTests(&FailsAsFull);
    std::string const error = Thrown([&] { RunUpdate(WithMore(row.more)); });
    MSetFileWriteFailureForTests(nullptr);
    EXPECT_EQ(error.rfind(row.error, 0), 0u) << error;
    EXPECT_EQ(Snapshot(T()), before) << "byte for byte, nothing more, no journal";
    // The record's removal takes everything: nothing the record does not name is left.
    Load(InstalledXml);
    Uninstall();
    EXPECT_EQ(Snapshot(T()), Tree{});
  }
}

// The engine's own transaction (a run without a caller's) undoes a failed installation too.
TEST_F(TransactionTest, AFailedInstallationLeavesNothing) {
  std::filesystem::remove_all(T());
  Load(WithMore(""));
  failFragment = "e.txt";
  failCountdown = 1;
  MSetFileWriteFailureForTests(&FailsAsFull);
  EXPECT_NE(Thrown([&] { Install(); }), "");
  MSetFileWriteFailureForTests(nullptr);
  EXPECT_EQ(Snapshot(T()), Tree{}) << "D and every folder below it were the run's own";
}

// Killed at every write it makes (the journal's included), a run leaves a journal from which the
// next run restores what stood before: an update over the installation (its folders' files listed
// after one reading of each folder) and a first installation (the files of the folders it makes
// listed without a look). The record's removal then leaves nothing.
TEST_F(TransactionTest, ARunKilledAtAnyWriteIsUndoneByTheNextRun) {
  // Small files are written behind the processing once enough wait: a run of many files is
  // killed while the next ones are made, also in the other folder. It writes over the files of
  // one folder and makes the other.
  struct Road {
    char const* what;
    std::string installed;  // the definition installed before the run; none: an empty D
    std::string update;
  } const roads[] = {{"an update over the installation", InstalledXml, WithMore("")},
                     {"a first installation", "", WithMore("")},
                     {"many files in two folders", ManyFiles(1, 9, "old"), ManyFiles(2, 9, "new")}};
  for (Road const& road : roads) {
    SCOPED_TRACE(road.what);
    auto const prepare = [&] {
      std::filesystem::remove_all(T());
      std::filesystem::create_directories(T() + "/D");
      if (!road.installed.empty()) {
        Load(road.installed);
        Install();
      }
      return Snapshot(T());
    };
    Tree const before = prepare();
    // Counted on every thread that writes.
    static std::atomic<int> writes;
    writes = 0;
    MSetFileWriteFailureForTests([](MString const&) { return ++writes < 0; });
    RunUpdate(road.update);
    MSetFileWriteFailureForTests(nullptr);
    int const total = writes;
    ASSERT_GT(total, 5);
    for (int stage = 1; stage <= total; ++stage) {
      SCOPED_TRACE(stage);
      prepare();
      static int killAt;
      killAt = stage;
      writes = 0;
      std::string const child = MRunInChild([&] {
        MSetFileWriteFailureForTests([](MString const&) {
          if (++writes == killAt) _exit(0);
          return false;
        });
        RunUpdate(road.update);
        return std::string("not killed");
      });
      EXPECT_EQ(child, "");
      ASSERT_NO_FATAL_FAILURE(NextRunTakesTheLock());
      EXPECT_EQ(Snapshot(T()), before);
      // Removing what the update's record names (the installed files and the update's) leaves nothing.
      Load(road.update);
      Uninstall();
      EXPECT_EQ(Snapshot(T()), Tree{});
    }
  }
}

// What a journal asks of the next run, and the journals it leaves alone.
TEST_F(TransactionTest, TheNextRunFinishesOrUndoesWhatTheJournalRecords) {
  std::string const d = T() + "/D";
  struct Row {
    char const* what;
    std::string journal;
    int mode;
    Tree expected;
  } const rows[] = {
      {"committed: the staged file takes its place, the removal is done",
       "msetup-journal 1\nS " + d + "/a\nR " + d + "/old\nC\n", 0600,
       {{"D", "d"}, {"D/a", "new"}, {"D/n", "made"}, {"D/f", "d"}}},
      {"not committed: the temporary file, the new file and the new folder go",
       "msetup-journal 1\nS " + d + "/a\nN " + d + "/n\nD " + d + "/f\n", 0600,
       {{"D", "d"}, {"D/a", "old"}, {"D/old", "x"}}},
      {"a last line without its line feed was never acted on", "msetup-journal 1\nS " + d + "/a\nN " + d + "/n",
       0600, {{"D", "d"}, {"D/a", "old"}, {"D/n", "made"}, {"D/old", "x"}, {"D/f", "d"}}},
      {"a journal others may write decides nothing", "msetup-journal 1\nN " + d + "/n\n", 0666, {}},
      {"a damaged journal decides nothing", "msetup-journal 1\nN " + d + "/n\nrm -rf /\n", 0600, {}},
      {"a step \"..\" is no journal's", "msetup-journal 2\nN " + d + "/f/../n\n", 0600, {}},
      {"a step \".\" is no journal's", "msetup-journal 2\nN " + d + "/./n\n", 0600, {}},
      {"an empty step is no journal's", "msetup-journal 2\nN " + d + "//n\n", 0600, {}},
      {"an identity without its path is no journal's", "msetup-journal 2\nI 1 2\nN " + d + "/n\n", 0600, {}},
      {"a registry entry without its key is no journal's", "msetup-journal 2\nE " + d + "\nN " + d + "/n\n", 0600, {}},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    PlantStoppedRun(row.journal);
    temp.WriteFile("t/D/old", "x");
    std::filesystem::create_directories(T() + "/D/f");
    ASSERT_EQ(chmod(Journal().c_str(), row.mode), 0);
    Tree const untouched = Snapshot(T());
    MSetupTransaction::Recover(temp.M("t/D/setup.state.journal"));
    // The journal goes once it is done with.
    EXPECT_EQ(Snapshot(T()), row.expected.empty() ? untouched : row.expected);
  }
}

// A journal a user's run wrote (an elevated update over the user's own record writes with the
// user's rights) is acted on by root's next run with that user's rights alone: what the user
// could not have changed stays. One that others could have written decides nothing.
TEST_F(TransactionTest, RootTakesBackAUsersJournalWithThatUsersRightsOnly) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  struct passwd const* nobody = getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "needs the user nobody";
  uid_t const user = nobody->pw_uid;
  gid_t const group = nobody->pw_gid;
  std::string const d = T() + "/D";
  // The user reaches the folder, as a user's own folders are reached.
  ASSERT_EQ(chmod(temp.At("").c_str(), 0755), 0);
  struct Row {
    char const* what;
    bool record;     // a setup.state of the user's beside the journal
    int folderMode;  // of D
    uid_t recordOwner;
    bool undone;
  } const rows[] = {
      {"the user's record", true, 0755, user, true},
      {"no record, a folder only root and the user write", false, 0755, user, true},
      {"a folder others may write", true, 0777, user, false},
      {"a record of another user", true, 0755, user + 1, false},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    PlantStoppedRun("msetup-journal 1\nS " + d + "/a\nN " + d + "/n\nN " + d + "/root/x\n");
    // Root's folder inside the user's: the user may not remove what lies in it.
    temp.WriteFile("t/D/root/x", "root's");
    if (row.record) temp.WriteFile("t/D/setup.state", "<s/>");
    for (char const* mine : {"t/D", "t/D/a", "t/D/.a.msetup-new", "t/D/n", "t/D/setup.state.journal"})
      ASSERT_EQ(chown(temp.At(mine).c_str(), user, group), 0) << mine;
    if (row.record) {
      ASSERT_EQ(chown(temp.At("t/D/setup.state").c_str(), row.recordOwner, group), 0);
    }
    ASSERT_EQ(chmod(d.c_str(), row.folderMode), 0);
    ASSERT_EQ(chmod(Journal().c_str(), 0600), 0);
    Tree const untouched = Snapshot(T());
    MSetupTransaction::Recover(temp.M("t/D/setup.state.journal"));
    Tree expected = untouched;
    if (row.undone) {
      // Root's file stays, and with it the journal, for a run with the rights to finish it.
      expected.erase("D/.a.msetup-new");
      expected.erase("D/n");
    }
    EXPECT_EQ(Snapshot(T()), expected);
  }
}

// A stopped run's journal registers the folder it lies in and no other. A user's journal, finished
// with that user's rights, still gets its entry: root's registry is written with root's.
TEST_F(TransactionTest, AStoppedRunRegistersOnlyTheFolderItsJournalLiesIn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  struct passwd const* nobody = getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "needs the user nobody";
  std::string const d = T() + "/D";
  ASSERT_EQ(chmod(temp.At("").c_str(), 0755), 0);
  MString const registryFile = MFile::GetSystemInstallationFile();
  for (uid_t const owner : {uid_t(0), nobody->pw_uid}) {
    SCOPED_TRACE(owner);
    std::string lines = MSetupJournal::HeadLine();
    MSetupJournal::AppendLine(lines, {MSetupEntryKinds::Registered, d, 0, 0, "Own"});
    MSetupJournal::AppendLine(lines, {MSetupEntryKinds::Registered, T() + "/Elsewhere", 0, 0, "Other"});
    PlantStoppedRun(lines + MSetupJournal::MarkLine());
    for (char const* mine : {"t/D", "t/D/a", "t/D/.a.msetup-new", "t/D/n", "t/D/setup.state.journal"})
      ASSERT_EQ(chown(temp.At(mine).c_str(), owner, nobody->pw_gid), 0) << mine;
    ASSERT_EQ(chmod(Journal().c_str(), 0600), 0);
    std::string registryPath;
    ASSERT_TRUE(MFileSystem::ToSystemPath(registryFile, registryPath));
    std::filesystem::remove(registryPath);
    MSetupTransaction::Recover(temp.M("t/D/setup.state.journal"));
    MXmlItem registry;
    registry.Load(registryFile);
    std::vector<std::string> named;
    for (int i = 0; i < registry.GetSubItemCount(); ++i)
      named.push_back(Text(registry.GetSubItemAt(i)->GetName()) + " " +
                      Text(registry.GetSubItemAt(i)->GetAttribute(MString("path"), MString())));
    EXPECT_EQ(named, std::vector<std::string>{"Own " + d});
    EXPECT_FALSE(temp.Present("t/D/setup.state.journal"));
  }
}

// A thread that holds a user's rights in root's process may not make the journal in root's folder:
// judged with those rights (not the process's real ones), the run keeps its list in memory and
// writes nothing there, instead of failing.
TEST_F(TransactionTest, AJournalTheThreadsUserMayNotMakeLeavesTheListInMemory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  struct passwd const* nobody = getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "needs the user nobody";
  std::filesystem::create_directories(T() + "/D");
  ASSERT_EQ(chmod(temp.At("").c_str(), 0755), 0);
  ASSERT_EQ(chmod(T().c_str(), 0755), 0);
  MUserRights rights(nobody->pw_uid, nobody->pw_gid);
  std::string const error = Thrown([&] {
    MSetupTransaction transaction(temp.M("t/D/setup.state.journal"));
    transaction.Commit();
  });
  EXPECT_EQ(error, "");
  EXPECT_FALSE(temp.Present("t/D/setup.state.journal"));
}

// A file that cannot take its place at the commit (a mount point, a locked file, a folder put
// there since it was staged) leaves the installation as it was: the files renamed before it get
// their old data back, the record stays the old one, no journal, backup or staged file is left,
// and the error names the file and the reason.
TEST_F(TransactionTest, AFileThatCannotBeReplacedAtTheCommitLeavesTheInstallationAsItWas) {
  struct Row {
    char const* what;
    char step;  // 'L' the backup link before the mark, 'R' the rename after it
    int index;
    int (*action)();
    char const* cause;
  } const rows[] = {
      {"the first rename", 'R', 0, [] { return EBUSY; }, "Another disk is mounted in its place."},
      {"a middle rename", 'R', 1, [] { return EBUSY; }, "Another disk is mounted in its place."},
      {"the record's rename, the last", 'R', 2, [] { return EXDEV; }, "Another disk is mounted in its place."},
      {"a locked file", 'L', 1, [] { return EPERM; }, "may be locked"},
      {"a folder put in place of a staged file", 'L', 0,
       [] {
         std::filesystem::remove(seamRoot + "/D/a.txt");
         std::filesystem::create_directory(seamRoot + "/D/a.txt");
         return 0;
       },
       "A folder stands in its place."},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    Tree const before = InstallFirstWithRecord();
    seamRoot = T();
    seamWhat = row.step;
    seamIndex = row.index;
    seamAction = row.action;
    MSetCommitStepForTests(&AtCommitStep);
    std::string const error = Thrown([&] { RunUpdate(WithMore(""), true); });
    MSetCommitStepForTests(nullptr);
    std::string const file = T() + "/" + Replaced[row.index];
    EXPECT_EQ(error.rfind("File \"" + file + "\" could not be created.", 0), 0u) << error;
    EXPECT_NE(error.find(row.cause), std::string::npos) << error;
    Tree expected = before;
    // The racer's folder stays where it put it; nothing else differs.
    if (std::filesystem::is_directory(file)) expected["D/a.txt"] = Snapshot(T()).at("D/a.txt");
    EXPECT_EQ(Snapshot(T()), expected) << "byte for byte: the old files and record, nothing more";
  }
}

// The same with a file really made immutable, as a user's lock on it does: no seam involved.
TEST_F(TransactionTest, AnImmutableFileFailsTheCommitBeforeAnythingIsReplaced) {
  Tree const before = InstallFirstWithRecord();
  std::string const locked = T() + "/D/sub/c.txt";
  if (!SetImmutable(locked, true)) GTEST_SKIP() << "the immutable flag cannot be set here";
  std::string const error = Thrown([&] { RunUpdate(WithMore(""), true); });
  Tree const after = Snapshot(T());
  ASSERT_TRUE(SetImmutable(locked, false));
  EXPECT_EQ(error.rfind("File \"" + locked + "\" could not be created.", 0), 0u) << error;
  EXPECT_NE(error.find("may be locked"), std::string::npos) << error;
  EXPECT_EQ(after, before);
}

// Killed before any step of the commit, the run is whole after the next run's recovery: undone
// while the backups are made (no mark yet), finished once the renames have begun.
TEST_F(TransactionTest, ACommitKilledBetweenItsStepsIsWholeAfterTheNextRun) {
  InstallFirstWithRecord();
  ASSERT_EQ(Thrown([&] { RunUpdate(WithMore(""), true); }), "");
  Tree const after = Snapshot(T());
  ASSERT_NE(after.at("D/setup.state").find("<new/>"), std::string::npos) << after.at("D/setup.state");
  for (char step : {'L', 'R'}) {
    for (int index = 0; index < 3; ++index) {
      SCOPED_TRACE(std::string(1, step) + std::to_string(index));
      Tree const before = InstallFirstWithRecord();
      seamWhat = step;
      seamIndex = index;
      seamAction = [] {
        _exit(0);
        return 0;
      };
      std::string const child = MRunInChild([&] {
        MSetCommitStepForTests(&AtCommitStep);
        RunUpdate(WithMore(""), true);
        return std::string("not killed");
      });
      EXPECT_EQ(child, "");
      ASSERT_NO_FATAL_FAILURE(NextRunTakesTheLock());
      EXPECT_EQ(Snapshot(T()), step == 'L' ? before : after);
    }
  }
}

// Several steps of the commit acted on at once, each as the single-step seam above acts on one.
struct SeamStep {
  char what;
  int index;
  int (*action)();
};
std::vector<SeamStep> seamSteps;
int AtCommitSteps(char what, int index) {
  for (SeamStep const& step : seamSteps)
    if (step.what == what && step.index == index) return step.action();
  return 0;
}
int Kill() {
  _exit(0);
  return 0;
}

// An update of many files: the commit's steps on them are shared among threads. Wherever a step
// fails or the run is killed, the installation is as before (a link before the mark) or, killed
// once the renames have begun, as after the next run; no backup or staged file is left.
TEST_F(TransactionTest, ACommitOfManyFilesIsWholeWhereverItsSharedStepsStop) {
  auto const definition = [](char const* content) { return ManyFiles(6, 50, content); };
  auto const installFirst = [&] {
    std::filesystem::remove_all(T());
    Load(definition("old"));
    Install();
    temp.WriteFile("t/D/setup.state", "old record");
    return Snapshot(T());
  };
  Tree const before = installFirst();
  ASSERT_EQ(Thrown([&] { RunUpdate(definition("new"), true); }), "");
  Tree const after = Snapshot(T());
  ASSERT_EQ(after.size(), before.size()) << "nothing left beside the files";
  EXPECT_EQ(after.at("D/f5/x49"), "new");

  struct Row {
    char const* what;
    char step;
    int index;
    int (*action)();
    bool killed;
  } const rows[] = {
      {"a link fails", 'L', 7, [] { return EPERM; }, false},
      {"a rename fails", 'R', 7, [] { return EBUSY; }, false},
      {"killed while linking", 'L', 7, Kill, true},
      {"killed while renaming", 'R', 7, Kill, true},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_EQ(installFirst(), before);
    seamWhat = row.step;
    seamIndex = row.index;
    seamAction = row.action;
    std::string const child = MRunInChild([&] {
      MSetCommitStepForTests(&AtCommitStep);
      std::string const error = Thrown([&] { RunUpdate(definition("new"), true); });
      return row.killed ? std::string("not killed") : error.rfind("File \"" + T() + "/D/f", 0) == 0 ? "" : error;
    });
    EXPECT_EQ(child, "");
    if (row.killed) {
      ASSERT_NO_FATAL_FAILURE(NextRunTakesTheLock());
    }
    EXPECT_EQ(Snapshot(T()), row.killed && row.step == 'R' ? after : before);
  }
}

// A commit given up once its mark may be on the disk (the mark's sync failed, a rename failed in
// the commit or in the next run's recovery) cuts the mark before it undoes anything: killed at any
// step of that undo, the run is undone by the next run, never finished over half-undone files. A
// mark that cannot be cut leaves the whole commit to the next run, which finishes it.
TEST_F(TransactionTest, ACommitGivenUpIsUndoneByTheNextRunWhereverItsUndoIsKilled) {
  InstallFirstWithRecord();
  ASSERT_EQ(Thrown([&] { RunUpdate(WithMore(""), true); }), "");
  Tree const after = Snapshot(T());
  struct Row {
    char const* what;
    std::vector<SeamStep> commit;
    std::vector<SeamStep> recovery;  // empty: the commit itself gives up
    bool undone;
  } const rows[] = {
      {"the mark's sync fails", {{'M', 0, [] { return EIO; }}}, {}, true},
      {"a rename fails", {{'R', 1, [] { return EBUSY; }}}, {}, true},
      {"a rename fails in the recovery", {{'R', 1, Kill}}, {{'R', 1, [] { return EBUSY; }}}, true},
      {"the mark cannot be cut", {{'M', 0, [] { return EIO; }}, {'C', 0, [] { return EIO; }}}, {}, false},
  };
  for (Row const& row : rows) {
    bool killed = true;
    for (int step = 0; killed; ++step) {
      SCOPED_TRACE(std::string(row.what) + ", killed at undo step " + std::to_string(step));
      ASSERT_LT(step, 64);
      Tree const before = InstallFirstWithRecord();
      auto const giveUp = [&](std::vector<SeamStep> const& steps, std::function<void()> const& run) {
        seamSteps = steps;
        seamSteps.push_back({'U', step, Kill});
        return MRunInChild([&] {
          MSetCommitStepForTests(&AtCommitSteps);
          Thrown(run);
          return std::string("not killed");
        });
      };
      if (row.recovery.empty()) {
        killed = giveUp(row.commit, [&] { RunUpdate(WithMore(""), true); }) == "";
      } else {
        seamSteps = row.commit;
        ASSERT_EQ(MRunInChild([&] {
                    MSetCommitStepForTests(&AtCommitSteps);
                    RunUpdate(WithMore(""), true);
                    return std::string("not killed");
                  }),
                  "");
        killed = giveUp(row.recovery, [&] { MSetupTransaction::Recover(temp.M("t/D/setup.state.journal")); }) == "";
      }
      if (temp.Present("t/D/setup.state.journal")) {
        ASSERT_NO_FATAL_FAILURE(NextRunTakesTheLock());
      }
      EXPECT_EQ(Snapshot(T()), row.undone ? before : after);
    }
  }
}

// The journal goes only once the disk has what the renames did: a volume that does not take it
// leaves the commit standing and its journal, with the disk's word in the log, and the next run
// finishes the commit again.
TEST_F(TransactionTest, AJournalStaysWhileTheDiskHasNotTakenTheRenames) {
  InstallFirstWithRecord();
  ASSERT_EQ(Thrown([&] { RunUpdate(WithMore(""), true); }), "");
  Tree const after = Snapshot(T());
  InstallFirstWithRecord();
  seamSteps = {{'S', 0, [] { return EIO; }}};
  MSetCommitStepForTests(&AtCommitSteps);
  std::vector<std::string> said;
  std::string const error = Thrown([&] {
    Load(WithMore(""));
    engine = std::make_unique<MSetupProcessing>();
    MSetupTransaction transaction(temp.M("t/D/setup.state.journal"), [&](MString const& line) { said.push_back(Text(line)); });
    engine->transaction = &transaction;
    engine->Process(&Definition(), library.get(), phase, object, fileBar, totalBar, 0);
    MXmlItem state;
    state.SetName(MString("new"));
    transaction.StageRecord(state, temp.M("t/D/setup.state"));
    transaction.Commit();
  });
  MSetCommitStepForTests(nullptr);
  EXPECT_EQ(error, "");
  std::string const line = "The disk reported \"" + std::string(strerror(EIO)) + "\" for the commit; the journal stays: " + Journal();
  EXPECT_NE(std::find(said.begin(), said.end(), line), said.end()) << line;
  Tree now = Snapshot(T());
  EXPECT_EQ(now.count("D/setup.state.journal"), 1u);
  now.erase("D/setup.state.journal");
  EXPECT_EQ(now, after);
  ASSERT_NO_FATAL_FAILURE(NextRunTakesTheLock());
  EXPECT_EQ(Snapshot(T()), after);
}

// An elevated update in the user's own folder writes with the user's rights; killed anywhere from
// the sync before its mark to its last rename, it leaves the user's record with a second name, its
// backup. That name is the run's by the identity its journal recorded: root's next run acts on the
// journal with the user's rights and undoes (before the mark) or finishes the commit whole.
TEST_F(TransactionTest, AnElevatedRunKilledInTheUsersFolderIsWholeAfterTheNextRun) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  struct passwd const* nobody = getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "needs the user nobody";
  ASSERT_EQ(chmod(temp.At("").c_str(), 0755), 0);
  auto const installFirst = [&] {
    Tree const tree = InstallFirstWithRecord();
    ASSERT_EQ(chmod(T().c_str(), 0755), 0);
    for (auto const& entry : std::filesystem::recursive_directory_iterator(T() + "/D"))
      ASSERT_EQ(lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0) << entry.path();
    ASSERT_EQ(chown((T() + "/D").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(Snapshot(T()), tree);
  };
  auto const update = [&] {
    MUserRights rights(nobody->pw_uid, nobody->pw_gid);
    RunUpdate(WithMore(""), true);
  };
  ASSERT_NO_FATAL_FAILURE(installFirst());
  Tree const before = Snapshot(T());
  ASSERT_EQ(Thrown(update), "");
  Tree const after = Snapshot(T());
  struct Row {
    char what;
    int index;
    bool finished;
  } const rows[] = {{'W', 0, false}, {'M', 0, true}, {'R', 0, true}, {'R', 1, true}, {'R', 2, true}};
  for (Row const& row : rows) {
    SCOPED_TRACE(std::string(1, row.what) + std::to_string(row.index));
    ASSERT_NO_FATAL_FAILURE(installFirst());
    seamWhat = row.what;
    seamIndex = row.index;
    seamAction = Kill;
    EXPECT_EQ(MRunInChild([&] {
                MSetCommitStepForTests(&AtCommitStep);
                update();
                return std::string("not killed");
              }),
              "");
    struct stat record;
    ASSERT_EQ(stat((T() + "/D/setup.state").c_str(), &record), 0);
    EXPECT_EQ(record.st_nlink, 2u) << "the record's backup stands beside it";
    MSetupTransaction::Recover(temp.M("t/D/setup.state.journal"));
    EXPECT_EQ(Snapshot(T()), row.finished ? after : before);
  }
}

// A second name of the record that is not the backup the journal recorded (a link the user made)
// leaves the record nobody's word: the journal decides nothing and stays.
TEST_F(TransactionTest, ARecordLinkedAtItsBackupsNameWithoutTheJournalsWordDecidesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  struct passwd const* nobody = getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "needs the user nobody";
  ASSERT_EQ(chmod(temp.At("").c_str(), 0755), 0);
  std::string const d = T() + "/D";
  PlantStoppedRun("msetup-journal 1\nS " + d + "/a\nN " + d + "/n\n");
  temp.WriteFile("t/D/setup.state", "<s/>");
  ASSERT_EQ(link((d + "/setup.state").c_str(), (d + "/.setup.state.msetup-old").c_str()), 0);
  for (auto const& entry : std::filesystem::recursive_directory_iterator(d))
    ASSERT_EQ(lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0) << entry.path();
  ASSERT_EQ(chown(d.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(chmod(T().c_str(), 0755), 0);
  ASSERT_EQ(chmod(Journal().c_str(), 0600), 0);
  Tree const untouched = Snapshot(T());
  std::vector<std::string> said;
  MSetupTransaction::Recover(temp.M("t/D/setup.state.journal"), [&](MString const& line) { said.push_back(Text(line)); });
  EXPECT_EQ(Snapshot(T()), untouched);
  std::string const line = "Journal is not this user's own: " + Journal();
  EXPECT_NE(std::find(said.begin(), said.end(), line), said.end()) << line;
  // Nor does a run write its own journal over it.
  std::string const error = Thrown([&] { MSetupTransaction transaction(temp.M("t/D/setup.state.journal")); });
  EXPECT_EQ(error, "The journal of a stopped run, \"" + Journal() + "\", could not be finished or undone, and stays as it is.");
  EXPECT_EQ(Snapshot(T()), untouched);
}

// Past its mark the commit stands whatever fails: a want of memory in its shared steps, or a
// log that fails as it tells of a backup left, throws to the caller, whose GiveUp finds
// nothing to give up; the journal keeps the mark and the next run finishes the commit.
TEST_F(TransactionTest, AFailureAfterTheMarkUndoesNothingAndTheNextRunFinishes) {
  InstallFirstWithRecord();
  ASSERT_EQ(Thrown([&] { RunUpdate(WithMore(""), true); }), "");
  Tree const after = Snapshot(T());
  struct Row {
    char const* what;
    std::vector<SeamStep> steps;
    bool logFails;
    char const* renamed;  // a file the commit had already renamed when it failed
  } const rows[] = {
      {"out of memory between two renames", {{'R', 1, [] { throw std::bad_alloc(); return 0; }}}, false, "a.txt"},
      {"out of memory removing the backups", {{'O', 0, [] { throw std::bad_alloc(); return 0; }}}, false, "sub/c.txt"},
      {"the log fails telling of a backup left", {{'O', 1, [] { return ENOSPC; }}}, true, "sub/c.txt"},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    InstallFirstWithRecord();
    seamSteps = row.steps;
    bool committed = false;
    bool nothingLeft = true;
    std::string failure;
    try {
      Load(WithMore(""));
      engine = std::make_unique<MSetupProcessing>();
      MSetupTransaction transaction(temp.M("t/D/setup.state.journal"), [&](MString const&) {
        if (row.logFails) MThrow(256, "Error writing to file \"{0}\". Probably disk full.", MString("log"));
      });
      engine->transaction = &transaction;
      engine->Process(&Definition(), library.get(), phase, object, fileBar, totalBar, 0);
      MXmlItem state;
      state.SetName(MString("new"));
      transaction.StageRecord(state, temp.M("t/D/setup.state"));
      MSetCommitStepForTests(&AtCommitSteps);
      try {
        transaction.Commit();
      } catch (...) {
        MSetCommitStepForTests(nullptr);
        // As the installer's page and the update manager do on a failed commit.
        committed = transaction.IsCommitted();
        nothingLeft = transaction.GiveUp();
        throw;
      }
    } catch (MException const& e) {
      failure = Text(e.message);
    } catch (std::bad_alloc const&) {
      failure = "out of memory";
    }
    MSetCommitStepForTests(nullptr);
    EXPECT_NE(failure, "");
    EXPECT_TRUE(committed);
    EXPECT_FALSE(nothingLeft);
    EXPECT_EQ(temp.ReadFile(std::string("t/D/") + row.renamed), after.at(std::string("D/") + row.renamed));
    ASSERT_NO_FATAL_FAILURE(NextRunTakesTheLock());
    EXPECT_EQ(Snapshot(T()), after);
  }
}

// A backup the commit cannot remove (the system refuses it, or a full disk) is told in the log and
// keeps the journal; the commit stands. The next run removes the backups, and the same update
// again installs over them.
TEST_F(TransactionTest, ABackupThatCannotBeRemovedKeepsTheJournalForTheNextRun) {
  InstallFirstWithRecord();
  ASSERT_EQ(Thrown([&] { RunUpdate(WithMore(""), true); }), "");
  Tree const after = Snapshot(T());
  struct Row {
    int error;
    int index;  // among the three backups: first, middle, last (the record's)
  } const rows[] = {{EPERM, 0}, {ENOSPC, 1}, {EROFS, 2}, {EDQUOT, 1}};
  for (Row const& row : rows) {
    SCOPED_TRACE(std::string(strerror(row.error)) + " at backup " + std::to_string(row.index));
    InstallFirstWithRecord();
    static int error;
    error = row.error;
    seamSteps = {{'O', row.index, [] { return error; }}};
    std::vector<std::string> said;
    MSetCommitStepForTests(&AtCommitSteps);
    std::string const failure = Thrown([&] {
      Load(WithMore(""));
      engine = std::make_unique<MSetupProcessing>();
      MSetupTransaction transaction(temp.M("t/D/setup.state.journal"),
                                    [&](MString const& line) { said.push_back(Text(line)); });
      engine->transaction = &transaction;
      engine->Process(&Definition(), library.get(), phase, object, fileBar, totalBar, 0);
      MXmlItem state;
      state.SetName(MString("new"));
      transaction.StageRecord(state, temp.M("t/D/setup.state"));
      transaction.Commit();
    });
    MSetCommitStepForTests(nullptr);
    EXPECT_EQ(failure, "");
    std::string const file = Replaced[row.index];
    std::string const slash = file.substr(0, file.find_last_of('/') + 1);
    std::string const backup = slash + "." + file.substr(slash.size()) + ".msetup-old";
    std::string const line = "Could not remove the old data (" + std::string(strerror(row.error)) +
                             "); the journal stays for the next run: " + T() + "/" + backup;
    EXPECT_NE(std::find(said.begin(), said.end(), line), said.end()) << line;
    Tree now = Snapshot(T());
    EXPECT_EQ(now.count(backup), 1u);
    EXPECT_EQ(now.count("D/setup.state.journal"), 1u);
    now.erase(backup);
    now.erase("D/setup.state.journal");
    EXPECT_EQ(now, after) << "the commit stands";
    // The same update again: its lock's recovery removes the backup first.
    ASSERT_EQ(Thrown([&] {
                MFileLock lock;
                ASSERT_TRUE(MTakeRunLock(lock, temp.M("t/D/setup.state")));
                RunUpdate(WithMore(""), true);
                lock.Unlock();
                lock.RemoveFile();
              }),
              "");
    EXPECT_EQ(Snapshot(T()), after);
  }
}

// The disk starts writing a large run's data while the run goes on; an error it reports then is
// the commit's, though the disk reports it once: the commit fails with the disk's word and the
// update is undone, the installed files as they were. A run killed during that sync is undone by
// the next run; one written without an error commits.
TEST_F(TransactionTest, AWriteErrorTheDiskReportedEarlyFailsTheCommit) {
  // The disk tells an error once: the commit's own sync then succeeds.
  static int failures;
  struct Row {
    char const* what;
    int (*early)();
    bool fails;
    bool killed;
  } const rows[] = {
      {"the early sync fails", [] { return failures-- > 0 ? EIO : 0; }, true, false},
      {"the early sync succeeds", [] { return 0; }, false, false},
      {"killed during the early sync", Kill, false, true},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    Tree const before = InstallFirstWithRecord();
    failures = 1;
    seamSteps = {{'B', 0, row.early}};
    auto const update = [&] {
      return Thrown([&] {
        Load(WithMore(""));
        engine = std::make_unique<MSetupProcessing>();
        MSetupTransaction transaction(temp.M("t/D/setup.state.journal"));
        engine->transaction = &transaction;
        engine->Process(&Definition(), library.get(), phase, object, fileBar, totalBar, 0);
        // As if the files had been large: the early sync runs on its thread now.
        transaction.AddWritten(std::size_t(64) << 20);
        transaction.Commit();
      });
    };
    if (row.killed) {
      EXPECT_EQ(MRunInChild([&] {
                  MSetCommitStepForTests(&AtCommitSteps);
                  update();
                  return std::string("not killed");
                }),
                "");
      ASSERT_NO_FATAL_FAILURE(NextRunTakesTheLock());
      EXPECT_EQ(Snapshot(T()), before);
      continue;
    }
    MSetCommitStepForTests(&AtCommitSteps);
    std::string const error = update();
    MSetCommitStepForTests(nullptr);
    if (row.fails) {
      EXPECT_EQ(error, "Could not write to the disk that holds \"" + T() + "\": " + strerror(EIO) + ".");
      EXPECT_EQ(Snapshot(T()), before);
    } else {
      EXPECT_EQ(error, "");
      EXPECT_EQ(Snapshot(T()).at("D/a.txt"), "new a");
    }
  }
}

// An item at the name a backup of the run's would take is no run's once the recovery has run (a
// backup is trusted only by the identity its journal recorded before it was made): it never takes
// the place of the file beside it, the run never removes it, and the commit that reaches it fails
// naming it. Another user's file in a sticky folder of root's installation, with root's update
// failing on a full disk or reaching its commit; the user's own file through a second installation.
TEST_F(TransactionTest, AnItemAtABackupNameIsNeverTakenForTheRunsBackup) {
  struct passwd const* nobody = getpwnam("nobody");
  struct Row {
    char const* what;
    bool otherUser;        // the item is another user's, in a sticky folder others may write
    char const* fullDisk;  // writes to such a path fail; null: the run reaches its commit
  } const rows[] = {
      {"another user's file, the update failing on a full disk", true, "a.txt.msetup-new"},
      {"another user's file, the update reaching its commit", true, nullptr},
      {"the user's own file, a second installation", false, nullptr},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.otherUser && (geteuid() != 0 || !nobody)) {
      GTEST_SKIP() << "needs root and the user nobody";
    }
    InstallFirst();
    std::string const side = T() + "/D/.a.txt.msetup-old";
    temp.WriteFile("t/D/.a.txt.msetup-old", "someone's");
    if (row.otherUser) {
      ASSERT_EQ(chmod((T() + "/D").c_str(), 01777), 0);
      ASSERT_EQ(chown(side.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    Tree const before = Snapshot(T());
    failFragment = row.fullDisk ? row.fullDisk : "-none-";
    failCountdown = 1;
    MSetFileWriteFailureForTests(&FailsAsFull);
    std::string const error = Thrown([&] {
      RunUpdate("<s><files enabled=\"1\" currentpath=\"{T}/D\"><file name=\"a.txt\" op=\"create\" "
                "content=\"new a\"/><file name=\"n.txt\" op=\"create\" content=\"new n\"/></files></s>");
    });
    MSetFileWriteFailureForTests(nullptr);
    if (row.fullDisk) {
      EXPECT_EQ(error.rfind("Error writing to file", 0), 0u) << error;
    } else {
      EXPECT_EQ(error, "File \"" + T() + "/D/a.txt\" could not be created. Make sure there is no write-protected file "
                       "already existing. An item that is not the installation's own stands at \"" + side +
                       "\", a name the installation keeps for its own use; it is left as it is.");
    }
    EXPECT_EQ(Snapshot(T()), before) << "the old files whole, the item where it was";
    struct stat st;
    ASSERT_EQ(stat((T() + "/D/a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, geteuid());
    ASSERT_EQ(stat(side.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, row.otherUser ? nobody->pw_uid : geteuid());
  }
}

// The run's own backup, its identity recorded, swapped for another file before the undo of a commit
// that failed after the file was replaced (the user's own, or another user's in a sticky folder):
// the undo leaves the item where it is and names it, and the file at the original name keeps what
// the run put there rather than the item's data.
std::string swappedBackup;
uid_t swappedOwner = 0;
// Renamed over the backup: made while the backup still holds its inode, so never given its number.
int SwapTheBackup() {
  std::string const item = swappedBackup + ".item";
  FILE* file = fopen(item.c_str(), "w");
  if (!file) return EIO;
  fputs("someone's", file);
  fclose(file);
  if (chown(item.c_str(), swappedOwner, static_cast<gid_t>(-1)) != 0) return errno;
  return rename(item.c_str(), swappedBackup.c_str()) == 0 ? 0 : errno;
}

TEST_F(TransactionTest, ABackupSwappedBeforeTheUndoIsNeverTakenForTheOldData) {
  struct passwd const* nobody = getpwnam("nobody");
  bool const otherUsers[] = {false, true};
  for (bool otherUser : otherUsers) {
    SCOPED_TRACE(otherUser ? "another user's file in a sticky folder" : "the user's own other file");
    if (otherUser && (geteuid() != 0 || !nobody)) GTEST_SKIP() << "needs root and the user nobody";
    InstallFirstWithRecord();
    if (otherUser) {
      ASSERT_EQ(chmod((T() + "/D").c_str(), 01777), 0);
    }
    swappedBackup = T() + "/D/.a.txt.msetup-old";
    swappedOwner = otherUser ? nobody->pw_uid : geteuid();
    // a.txt is replaced, sub/c.txt fails; the backup is swapped as the commit is given up.
    seamSteps = {{'R', 1, [] { return EIO; }}, {'C', 0, SwapTheBackup}};
    MSetCommitStepForTests(&AtCommitSteps);
    std::vector<std::string> said;
    bool whole = true;
    std::string const error = Thrown([&] {
      Load(WithMore(""));
      engine = std::make_unique<MSetupProcessing>();
      MSetupTransaction transaction(temp.M("t/D/setup.state.journal"),
                                    [&](MString const& line) { said.push_back(Text(line)); });
      engine->transaction = &transaction;
      engine->Process(&Definition(), library.get(), phase, object, fileBar, totalBar, 0);
      try {
        transaction.Commit();
      } catch (...) {
        whole = transaction.GiveUp();
        throw;
      }
    });
    MSetCommitStepForTests(nullptr);
    EXPECT_NE(error.find(T() + "/D/sub/c.txt"), std::string::npos) << error;
    EXPECT_FALSE(whole);
    std::string const line = "Left, as nothing shows that the stopped run made it: " + swappedBackup;
    EXPECT_NE(std::find(said.begin(), said.end(), line), said.end()) << line;
    EXPECT_EQ(temp.ReadFile("t/D/a.txt"), "new a") << "not the item's data";
    EXPECT_EQ(temp.ReadFile("t/D/.a.txt.msetup-old"), "someone's");
    EXPECT_EQ(temp.ReadFile("t/D/sub/c.txt"), "old c");
    struct stat st;
    ASSERT_EQ(stat(swappedBackup.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, swappedOwner);
    EXPECT_TRUE(temp.Present("t/D/setup.state.journal")) << "the run is not whole: its journal stays";
  }
}

// A rename that fails after the mark, with a mark that cannot then be cut, leaves the commit to the
// next run, which finishes it: the run says that it stands, never that it was undone, and giving
// it up afterwards (again) undoes nothing.
TEST_F(TransactionTest, ACommitWhoseMarkCannotBeCutStandsForTheNextRun) {
  InstallFirstWithRecord();
  ASSERT_EQ(Thrown([&] { RunUpdate(WithMore(""), true); }), "");
  Tree const after = Snapshot(T());
  InstallFirstWithRecord();
  seamSteps = {{'R', 1, [] { return EBUSY; }}, {'C', 0, [] { return EIO; }}};
  MSetCommitStepForTests(&AtCommitSteps);
  bool committed = false;
  std::vector<bool> givenUp;
  std::string const error = Thrown([&] {
    Load(WithMore(""));
    engine = std::make_unique<MSetupProcessing>();
    MSetupTransaction transaction(temp.M("t/D/setup.state.journal"), [](MString const&) {});
    engine->transaction = &transaction;
    engine->Process(&Definition(), library.get(), phase, object, fileBar, totalBar, 0);
    MXmlItem state;
    state.SetName(MString("new"));
    transaction.StageRecord(state, temp.M("t/D/setup.state"));
    try {
      transaction.Commit();
    } catch (...) {
      committed = transaction.IsCommitted();
      givenUp = {transaction.GiveUp(), transaction.GiveUp()};
      throw;
    }
  });
  MSetCommitStepForTests(nullptr);
  EXPECT_NE(error, "");
  EXPECT_TRUE(committed);
  EXPECT_EQ(givenUp, (std::vector<bool>{false, false}));
  EXPECT_TRUE(temp.Present("t/D/setup.state.journal"));
  ASSERT_NO_FATAL_FAILURE(NextRunTakesTheLock());
  EXPECT_EQ(Snapshot(T()), after);
}

// An update over hundreds of files in several folders (their old data removed by several
// threads at the commit) leaves each with its new data and no name of the run's own.
TEST_F(TransactionTest, AnUpdateOfManyFilesLeavesOnlyTheirNewData) {
  auto const payload = [](char const* content) { return ManyFiles(3, 150, content); };
  std::filesystem::remove_all(T());
  Load(payload("old"));
  Install();
  ASSERT_EQ(Thrown([&] { RunUpdate(payload("new")); }), "");
  Tree const after = Snapshot(T());
  EXPECT_EQ(after.size(), 1u + 3 + 3 * 150) << "D, its folders and their files, nothing else";
  for (auto const& [path, content] : after) {
    if (path.find("/x") == std::string::npos) continue;
    EXPECT_EQ(content, "new") << path;
  }
}

// A run over an earlier installation in a folder others may write fails after it copied its
// installer there: the copy's files it wrote under their staged names go with the rest of the run,
// and so does the journal; the copy stays as it was. A fresh copy's program is whole and can start.
TEST_F(TransactionTest, AFailedRunInASharedFolderTakesBackTheInstallerCopy) {
  std::filesystem::remove_all(T());
  temp.WriteFile("bundle/Contents/MacOS/setup.bin", "new bin");
  temp.WriteFile("bundle/Contents/Info.plist", "new plist");
  temp.WriteFile("bundle/Contents/Resources/setup.dat", "payload");
  temp.WriteFile("t/U/setup.app/Contents/MacOS/setup.bin", "old bin");
  temp.WriteFile("t/U/setup.app/Contents/Info.plist", "old plist");
  ASSERT_EQ(chmod((T() + "/U").c_str(), 0777), 0);
  Tree const before = Snapshot(T());
  {
    MSetupTransaction transaction(temp.M("t/U/setup.state.journal"));
    MCopyInstallerBundle(temp.M("bundle"), temp.M("t/U/setup.app"), transaction);
    ASSERT_TRUE(temp.Present("t/U/setup.app/Contents/MacOS/.setup.bin.msetup-new"));
    // The run fails here: the transaction goes without its commit.
  }
  EXPECT_EQ(Snapshot(T()), before);

  std::filesystem::remove_all(T() + "/U/setup.app");
  {
    MSetupTransaction transaction(temp.M("t/U/setup.state.journal"));
    MCopyInstallerBundle(temp.M("bundle"), temp.M("t/U/setup.app"), transaction);
    transaction.Commit();
  }
  EXPECT_EQ(temp.ReadFile("t/U/setup.app/Contents/MacOS/setup.bin"), "new bin");
  EXPECT_EQ(temp.Mode("t/U/setup.app/Contents/MacOS/setup.bin"), 0755);
  EXPECT_FALSE(temp.Present("t/U/setup.app/Contents/Resources/setup.dat"));
}

// A fresh run killed while it copies its installer (by the file size limit's signal, half way
// through the program): the program is whole or not there at all, never a part of it that
// cannot start, and the next run takes the copy back with the rest of the run.
TEST_F(TransactionTest, AFreshRunKilledWhileItCopiesItsInstallerLeavesNoPartOfTheProgram) {
  std::filesystem::remove_all(T());
  temp.WriteFile("bundle/Contents/Info.plist", "plist");
  temp.WriteFile("bundle/Contents/MacOS/setup.bin", std::string(256 << 10, 'b'));
  std::filesystem::create_directories(T() + "/F");
  std::string const child = MRunInChild([&] {
    MSetupTransaction transaction(temp.M("t/F/setup.state.journal"));
    signal(SIGXFSZ, SIG_DFL);
    rlimit const cap{64 << 10, 64 << 10};
    if (setrlimit(RLIMIT_FSIZE, &cap) != 0) return std::string("no file size limit");
    MCopyInstallerBundle(temp.M("bundle"), temp.M("t/F/setup.app"), transaction);
    return std::string("not stopped");
  });
  ASSERT_EQ(child, " (child failed)");
  ASSERT_TRUE(temp.Present("t/F/setup.app"));
  EXPECT_FALSE(temp.Present("t/F/setup.app/Contents/MacOS/setup.bin"));
  MSetupTransaction::Recover(temp.M("t/F/setup.state.journal"));
  EXPECT_EQ(Snapshot(T()), (Tree{{"F", "d"}}));
}

// Root's run killed in a folder a user may write (one outside the home holding "Other", the folder
// of another installation of root's) leaves root's journal naming the installer copy and a file it
// made there. The user may rename what lies there; the next run takes back only what still is the
// object the run made, and names what it leaves.
TEST_F(TransactionTest, RecoveryInAUsersFolderTakesOnlyWhatTheRunProvablyMade) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  struct passwd const* nobody = getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "needs the user nobody";
  ASSERT_EQ(chmod(temp.At("").c_str(), 0755), 0);
  std::string const u = T() + "/U";
  temp.WriteFile("bundle/Contents/MacOS/setup.bin", "bin");
  temp.WriteFile("bundle/Contents/Resources/more.txt", "more");
  struct Row {
    char const* what;
    std::string journal;                                  // empty: the killed run's own
    std::vector<std::pair<char const*, char const*>> renames;  // below U, as the user may
    std::vector<char const*> gone;
    std::vector<char const*> left;                        // named in the log as left
  } const rows[] = {
      {"nothing renamed: what the run made goes", "", {}, {"setup.app", "x.dat"}, {}},
      {"root's folder renamed to the copy's name stays",
       "",
       {{"setup.app", "away"}, {"Other", "setup.app"}},
       {"x.dat"},
       {"setup.app"}},
      {"root's file renamed to a made file's name stays", "", {{"x.dat", "x.away"}, {"y.dat", "x.dat"}}, {"setup.app"},
       {"x.dat"}},
      {"a journal of the previous version proves nothing here",
       "msetup-journal 1\nT " + u + "/setup.app\nN " + u + "/x.dat\n",
       {},
       {},
       {"x.dat", "setup.app"}},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove_all(T());
    temp.WriteFile("t/U/Other/keep", "root's other installation");
    temp.WriteFile("t/U/y.dat", "root's y");
    ASSERT_EQ(chown(u.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(chmod(u.c_str(), 0755), 0);
    if (row.journal.empty()) {
      // Stopped once the copy and the file are there, before its commit.
      Load("<s><files enabled=\"1\" currentpath=\"{T}/U\"><file name=\"x.dat\" op=\"create\" content=\"x\"/>"
           "</files></s>");
      EXPECT_EQ(MRunInChild([&] {
                  MSetupTransaction transaction(temp.M("t/U/setup.state.journal"));
                  MCopyInstallerBundle(temp.M("bundle"), temp.M("t/U/setup.app"), transaction);
                  engine = std::make_unique<MSetupProcessing>();
                  engine->transaction = &transaction;
                  engine->Process(&Definition(), library.get(), phase, object, fileBar, totalBar, 0);
                  _exit(0);
                  return std::string("not stopped");
                }),
                "");
      ASSERT_TRUE(temp.Present("t/U/setup.app/Contents/MacOS/setup.bin"));
    } else {
      temp.WriteFile("t/U/setup.app/Contents/MacOS/setup.bin", "bin");
      temp.WriteFile("t/U/x.dat", "x");
      temp.WriteFile("t/U/setup.state.journal", row.journal);
      ASSERT_EQ(chmod((u + "/setup.state.journal").c_str(), 0600), 0);
    }
    for (auto const& [from, to] : row.renames)
      ASSERT_EQ(rename((u + "/" + from).c_str(), (u + "/" + to).c_str()), 0) << from;
    Tree const before = Snapshot(T());
    std::vector<std::string> said;
    MSetupTransaction::Recover(temp.M("t/U/setup.state.journal"), [&](MString const& line) { said.push_back(Text(line)); });
    Tree expected = before;
    for (char const* name : row.gone)
      for (auto at = expected.begin(); at != expected.end();)
        at = at->first.rfind(std::string("U/") + name, 0) == 0 ? expected.erase(at) : std::next(at);
    // The journal stays while anything it names is left.
    if (row.left.empty()) expected.erase("U/setup.state.journal");
    EXPECT_EQ(Snapshot(T()), expected);
    for (char const* name : row.left) {
      std::string const line = "Left, as nothing shows that the stopped run made it: " + u + "/" + name;
      EXPECT_NE(std::find(said.begin(), said.end(), line), said.end()) << line;
    }
    if (!row.renames.empty()) {
      bool const folder = row.renames.back().first == std::string("Other");
      EXPECT_EQ(temp.ReadFile("t/U/" + std::string(row.renames.back().second) + (folder ? "/keep" : "")),
                folder ? "root's other installation" : "root's y");
    }
  }
}

// What the run changes of what stood (a bundle's times, the mode of a font it could not replace)
// is in the journal too: a kill after the mark leaves it to the next run, which takes it.
TEST_F(TransactionTest, ChangesOfWhatStoodAreTakenByTheNextRunAfterAKill) {
  std::filesystem::remove_all(T());
  temp.WriteFile("t/D/a.txt", "old a");
  std::filesystem::create_directories(T() + "/D/X.bundle");
  timespec const old[2] = {{978307200, 0}, {978307200, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (T() + "/D/X.bundle").c_str(), old, 0), 0);
  std::filesystem::create_directories(T() + "/D/Z.ttf/x");
  ASSERT_EQ(chmod((T() + "/D/Z.ttf").c_str(), 0700), 0);
  seamWhat = 'R';
  seamIndex = 0;
  seamAction = [] {
    _exit(0);
    return 0;
  };
  std::string const child = MRunInChild([&] {
    MSetCommitStepForTests(&AtCommitStep);
    RunUpdate(
        "<s><files enabled=\"1\" currentpath=\"{T}/D\"><dir name=\"X.bundle\" op=\"create\"/>"
        "<file name=\"Z.ttf\" op=\"create\"/><file name=\"a.txt\" op=\"create\" content=\"new a\"/></files></s>");
    return std::string("not killed");
  });
  ASSERT_EQ(child, "");
  struct stat st;
  ASSERT_EQ(stat((T() + "/D/X.bundle").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 978307200) << "not before the commit stands";
  time_t const start = time(nullptr);
  MSetupTransaction::Recover(temp.M("t/D/setup.state.journal"));
  EXPECT_EQ(temp.ReadFile("t/D/a.txt"), "new a");
  ASSERT_EQ(stat((T() + "/D/X.bundle").c_str(), &st), 0);
  EXPECT_GE(st.st_mtime, start);
  EXPECT_EQ(temp.Mode("t/D/Z.ttf"), 0755);
  EXPECT_FALSE(temp.Present("t/D/setup.state.journal"));
}

// A sub-folder swapped for a link to a folder elsewhere before the commit: the run fails and says
// so, its staged files do not take a place behind the link, and the files it reaches are the old.
TEST_F(TransactionTest, AFolderSwappedForALinkBeforeTheCommitFailsTheRun) {
  InstallFirstWithRecord();
  seamRoot = T();
  seamWhat = 'L';
  seamIndex = 0;
  seamAction = [] {
    std::filesystem::rename(seamRoot + "/D/sub", seamRoot + "/away");
    std::filesystem::create_directory_symlink(seamRoot + "/away", seamRoot + "/D/sub");
    return 0;
  };
  MSetCommitStepForTests(&AtCommitStep);
  std::string const error = Thrown([&] { RunUpdate(WithMore(""), true); });
  MSetCommitStepForTests(nullptr);
  EXPECT_EQ(error.rfind("File \"" + T() + "/D/sub/c.txt\" could not be created.", 0), 0u) << error;
  EXPECT_NE(error.find("replaced by a link"), std::string::npos) << error;
  Tree const now = Snapshot(T());
  EXPECT_EQ(now.at("D/a.txt"), "old a");
  EXPECT_EQ(now.at("D/setup.state"), "old record");
  EXPECT_EQ(now.at("away/c.txt"), "old c") << "the moved folder's file is not replaced";
  EXPECT_EQ(now.count("D/n.txt"), 0u);
  EXPECT_EQ(now.count("D/setup.state.journal"), 1u) << "what it could not reach is left to the next run";
  for (auto const& [path, content] : now)
    if (path.rfind("away/", 0) != 0) {
      EXPECT_EQ(path.find(".msetup-"), std::string::npos) << path;
    }
}

// The same with the sub-folder swapped for another folder (of another product, say) whose file has
// the staged file's name: the run fails and says so, nothing of the other folder changes, and no
// file of the update takes a place in it.
TEST_F(TransactionTest, AFolderSwappedForAnotherBeforeTheCommitFailsTheRun) {
  for (char step : {'L', 'R'}) {
    SCOPED_TRACE(std::string(1, step));
    InstallFirstWithRecord();
    std::filesystem::remove_all(T() + "/away");
    std::filesystem::remove_all(T() + "/other");
    temp.WriteFile("t/other/c.txt", "another product's c");
    seamRoot = T();
    seamWhat = step;
    // Before the backups, or once the renames have begun (the first, a.txt, already taken).
    seamIndex = step == 'L' ? 0 : 1;
    seamAction = [] {
      std::filesystem::rename(seamRoot + "/D/sub", seamRoot + "/away");
      std::filesystem::rename(seamRoot + "/other", seamRoot + "/D/sub");
      return 0;
    };
    MSetCommitStepForTests(&AtCommitStep);
    std::string const error = Thrown([&] { RunUpdate(WithMore(""), true); });
    MSetCommitStepForTests(nullptr);
    EXPECT_EQ(error.rfind("File \"" + T() + "/D/sub/c.txt\" could not be created.", 0), 0u) << error;
    EXPECT_NE(error.find("replaced by another folder"), std::string::npos) << error;
    Tree const now = Snapshot(T());
    EXPECT_EQ(now.at("D/sub/c.txt"), "another product's c");
    EXPECT_EQ(now.at("D/a.txt"), "old a");
    EXPECT_EQ(now.at("D/setup.state"), "old record");
    for (auto const& [path, content] : now)
      if (path.rfind("away/", 0) != 0) {
        EXPECT_EQ(path.find(".msetup-"), std::string::npos) << path;
      }
  }
}

// A folder judged before the run (root's own installation below someone else's folder) and swapped
// for another before the run wrote anything: what the run stages lands in the other folder, and the
// commit refuses to put it in place there.
TEST_F(TransactionTest, AFolderSwappedAfterItWasJudgedTakesNothingOfTheRun) {
  InstallFirstWithRecord();
  std::filesystem::remove_all(T() + "/other");
  temp.WriteFile("t/other/setup.state", "another installation's record");
  struct stat judged {};
  ASSERT_EQ(stat((T() + "/D").c_str(), &judged), 0);
  std::string const error = Thrown([&] {
    MSetupTransaction transaction(temp.M("t/D/setup.state.journal"));
    transaction.AddFolderIdentity(temp.M("t/D"), judged.st_dev, judged.st_ino);
    std::filesystem::rename(T() + "/D", T() + "/away");
    std::filesystem::rename(T() + "/other", T() + "/D");
    MXmlItem state;
    state.SetName(MString("new"));
    transaction.StageRecord(state, temp.M("t/D/setup.state"));
    transaction.Commit();
  });
  EXPECT_EQ(error.rfind("File \"" + T() + "/D/setup.state\" could not be created.", 0), 0u) << error;
  EXPECT_NE(error.find("replaced by another folder"), std::string::npos) << error;
  Tree const now = Snapshot(T());
  EXPECT_EQ(now.at("D/setup.state"), "another installation's record");
  EXPECT_EQ(now.at("away/setup.state"), "old record");
  for (auto const& [path, content] : now) EXPECT_EQ(path.find(".msetup-"), std::string::npos) << path;
}

// What the user is told when the disk or the folders fail the commit: the disk's own word for a
// sync it refused, named by the folder; a link called a link, and where the files written for the
// file are left once its folder was moved away; what stands at the lock's name.
TEST_F(TransactionTest, TheCommitsFailuresAreToldAsTheyAre) {
  std::string const notCreated = "File \"" + T() + "/D/sub/c.txt\" could not be created. Make sure there is no "
                                 "write-protected file already existing. ";
  std::string const eio = strerror(EIO);
  struct Row {
    char const* what;
    std::vector<SeamStep> steps;
    std::string said;
  } const rows[] = {
      {"the data's sync fails", {{'W', 0, [] { return EIO; }}},
       "Could not write to the disk that holds \"" + T() + "\": " + eio + "."},
      {"the mark's sync fails", {{'M', 0, [] { return EIO; }}},
       "Could not write to the disk that holds \"" + T() + "/D\": " + eio + "."},
      {"a folder swapped for a link to it",
       {{'L', 0,
         [] {
           std::filesystem::rename(seamRoot + "/D/sub", seamRoot + "/away");
           std::filesystem::create_directory_symlink(seamRoot + "/away", seamRoot + "/D/sub");
           return 0;
         }}},
       notCreated + "Its folder was replaced by a link or a file while the installation ran. The files the "
                    "installation wrote for it are left in the folder that stood at \"" + T() + "/D/sub\", now at \"" +
           T() + "/away\"."},
      {"a folder swapped for another",
       {{'R', 1,
         [] {
           std::filesystem::rename(seamRoot + "/D/sub", seamRoot + "/away");
           std::filesystem::create_directory(seamRoot + "/D/sub");
           return 0;
         }}},
       notCreated + "Its folder was replaced by another folder while the installation ran. The files the "
                    "installation wrote for it are left in the folder that stood at \"" + T() +
           "/D/sub\", wherever it was moved."},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    InstallFirstWithRecord();
    std::filesystem::remove_all(T() + "/away");
    seamRoot = T();
    seamSteps = row.steps;
    MSetCommitStepForTests(&AtCommitSteps);
    std::string const error = Thrown([&] { RunUpdate(WithMore(""), true); });
    MSetCommitStepForTests(nullptr);
    EXPECT_EQ(error, row.said);
  }
  std::filesystem::create_directories(T() + "/D/setup.state.lock");
  MFileLock lock;
  EXPECT_EQ(Thrown([&] { lock.TryLock(temp.M("t/D/setup.state.lock")); }),
            "Could not acquire lock. A folder stands at \"" + T() + "/D/setup.state.lock\", where the lock file goes.");
}

// The names a transaction writes beside a file (staged data, the old data kept until the commit
// stands), also the digest form of a long name, are told from names of the user's.
TEST(TransactionNamesTest, SideNamesAreToldFromOthers) {
  std::string const longName(250, 'x');
  for (MString const& name : {MString("a.txt"), Utf8(longName)}) {
    EXPECT_TRUE(MSetupTransaction::IsSideName(Text(MSetupTransaction::TempName(name)))) << Text(name);
    EXPECT_TRUE(MSetupTransaction::IsSideName(Text(MSetupTransaction::BackupName(name)))) << Text(name);
  }
  for (char const* name : {"a.txt", ".hidden", "x.msetup-new", ".new", "msetup-1.new", ".msetup-"})
    EXPECT_FALSE(MSetupTransaction::IsSideName(name)) << name;
}

// The entries a journal may hold when its record and the run name no object.
constexpr std::size_t NoRecordEntries = std::size_t(1) << 16;
// The entries it may hold for each element of its record.
constexpr std::size_t EntriesPerElement = 8;
// The block in which a journal is read.
constexpr std::size_t ReadBlock = std::size_t(64) << 10;

// What the journal's readers were fed and the most entries one kept, through the read seam.
std::size_t journalRead = 0, journalKept = 0;
void CountJournalRead(std::size_t fed, std::size_t kept) {
  journalRead += fed;
  journalKept = std::max(journalKept, kept);
}

// A journal is judged before it is read, and read no further than its first line that is none:
// a planted sparse file of hundreds of MiB, or one whose lines are longer than any path, is
// refused within its first block; one of more than a run writes is refused by its size, unread;
// one of more entries than a run of the installation writes is counted no further than them and
// refused before an entry is kept; none of them keeps an entry, and where an address-space cap
// works, each runs within 16 MiB more than the test holds. A journal that memory cannot hold is
// left and told, as "Out of memory.", never thrown.
TEST_F(TransactionTest, AJournalIsJudgedBeforeItIsReadWhole) {
  std::filesystem::create_directories(T() + "/D");
  std::string const journal = Journal();
  std::string const head = "msetup-journal 2\n", none;
  // Twice the entries a run without a record writes; the count passes them with the line that
  // ends at countedTo.
  std::string lines = head;
  std::size_t countedTo = 0;
  for (std::size_t i = 0; i < 2 * NoRecordEntries; ++i) {
    lines += "N " + T() + "/D/a-file-the-run-made-" + std::to_string(i) + "\n";
    if (i == NoRecordEntries) countedTo = lines.size();
  }
  // Well-formed entries, each longer than a path can be.
  std::string tooLong = head;
  for (int i = 0; i < 8; ++i) tooLong += "N " + T() + "/D/" + std::string(std::size_t(1) << 20, 'x') + "\n";
  // Few entries, each too long for the memory left.
  std::string longLines = head;
  std::string const longName(3000, 'x');
  while (MAddressSpaceCapWorks && longLines.size() < (std::size_t(128) << 20))
    longLines += "N " + T() + "/D/" + longName + std::to_string(longLines.size()) + "\n";
  std::size_t const anything = ~std::size_t(0);
  struct Row {
    char const* what;
    std::string const& content;
    off_t size;  // sparse beyond the content
    std::string said;
    bool shortOfMemory;
    bool refused;  // the run's own transaction throws what is said
    std::size_t maxRead, maxKept;
  } const rows[] = {
      {"zeros", none, off_t(400) << 20, "Journal is damaged: " + journal, false, false, ReadBlock, 0},
      {"a head, then zeros", head, off_t(511) << 20, "Journal is damaged: " + journal, false, false, ReadBlock, 0},
      {"lines longer than a path", tooLong, 0, "Journal is damaged: " + journal, false, false, ReadBlock, 0},
      {"more than a run writes", head, off_t(600) << 20, "Journal is larger than a run writes: " + journal, false,
       false, 0, 0},
      {"more entries than a run writes", lines, 0,
       "Journal holds more entries than a run of this installation writes: " + journal, false, true,
       countedTo + ReadBlock, 0},
      {"more than memory holds", longLines, 0, "Out of memory.", true, true, 2 * longLines.size(), anything},
  };
  MSetJournalReadForTests(&CountJournalRead);
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.shortOfMemory && !MAddressSpaceCapWorks) continue;  // a sanitizer's memory has no cap
    temp.WriteFile("t/D/setup.state.journal", row.content);
    ASSERT_EQ(chmod(journal.c_str(), 0600), 0);
    if (row.size) {
      ASSERT_EQ(truncate(journal.c_str(), row.size), 0);
    }
    auto const recover = [&] {
      std::vector<std::string> said;
      bool shortOfMemory = false;
      journalRead = journalKept = 0;
      MSetupTransaction::Recover(temp.M("t/D/setup.state.journal"),
                                 [&](MString const& line) { said.push_back(Text(line)); }, &shortOfMemory);
      if (journalRead > row.maxRead) return "read " + std::to_string(journalRead) + " bytes";
      if (journalKept > row.maxKept) return "kept " + std::to_string(journalKept) + " entries";
      if (shortOfMemory != row.shortOfMemory) return std::string("short of memory: ") + (shortOfMemory ? "yes" : "no");
      // A run's own transaction does not take the place of a journal it could not judge.
      if (row.refused) {
        std::string const thrown = Thrown([&] { MSetupTransaction transaction(temp.M("t/D/setup.state.journal")); });
        if (thrown != row.said) return "the run's transaction: " + thrown;
      }
      return said.size() == 1 ? said[0] == row.said ? std::string() : said[0] : std::to_string(said.size()) + " lines";
    };
    EXPECT_EQ(MAddressSpaceCapWorks ? MRunWithAddressSpaceCap(std::size_t(16) << 20, recover) : recover(), "");
    EXPECT_TRUE(temp.Present("t/D/setup.state.journal")) << "a journal not acted on stays";
  }
  MSetJournalReadForTests(nullptr);
}

// The longest lines a run writes, a path of the longest form with every byte escaped and an
// identity of the largest numbers or a registry key of the longest form, are read back whole: its
// run is undone. A path or a key one byte longer, or a key a line could not hold, is refused as it
// is written, before the run could make anything of it.
TEST_F(TransactionTest, TheLongestLineARunWritesIsReadBack) {
  std::filesystem::create_directories(T() + "/D");
  std::size_t const longest = PATH_MAX + NAME_MAX;
  std::string path = T() + "/D";
  while (path.size() < longest) {
    std::size_t const room = longest - path.size();
    if (room == 1) {
      path += '\\';
      break;
    }
    path += "/" + std::string(std::min<std::size_t>(room - 1, 200), '\n');
  }
  std::string lines = MSetupJournal::HeadLine();
  MSetupJournal::AppendLine(lines, {MSetupEntryKinds::Identity, path, ~dev_t(0), ~ino_t(0)});
  MSetupJournal::AppendLine(lines, {MSetupEntryKinds::New, path});
  std::string const key(MSetupJournal::MaxKeySize, '\\');
  MSetupJournal::AppendLine(lines, {MSetupEntryKinds::Registered, path, 0, 0, key});
  temp.WriteFile("t/D/setup.state.journal", lines);
  ASSERT_EQ(chmod(Journal().c_str(), 0600), 0);
  std::vector<std::string> said;
  MSetupTransaction::Recover(temp.M("t/D/setup.state.journal"), [&](MString const& line) { said.push_back(Text(line)); });
  EXPECT_EQ(said, std::vector<std::string>{"Undoing the run of journal " + Journal()});
  EXPECT_FALSE(temp.Present("t/D/setup.state.journal"));
  std::string line;
  std::string const thrown = Thrown([&] { MSetupJournal::AppendLine(line, {MSetupEntryKinds::New, path + "x"}); });
  EXPECT_EQ(thrown.rfind("Invalid file name \"", 0), 0u) << thrown;
  for (std::string const& wrong : {key + "x", std::string("a b"), std::string()}) {
    std::string const refused =
        Thrown([&] { MSetupJournal::AppendLine(line, {MSetupEntryKinds::Registered, path, 0, 0, wrong}); });
    EXPECT_EQ(refused.rfind("Invalid installation name \"", 0), 0u) << refused;
  }
  EXPECT_EQ(line, "");
}

// The entries a journal may hold grow with the elements of the record beside it, whatever their
// tags: a record of N elements (with its declaration, end tags, and tags across the blocks it is
// read in) allows eight entries for each beyond those of a run without a record. A journal of
// just that many is taken; one of one more is refused and stays, and no entry of it is kept.
TEST_F(TransactionTest, TheEntryAllowanceCountsTheRecordsElements) {
  std::filesystem::create_directories(T() + "/D");
  std::string record = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>";
  std::size_t elements = 1;
  for (int i = 0; i < 50; ++i, elements += 2) record += "<e n=\"" + std::to_string(i) + "\">text</e><f/>\n";
  // An end tag, then an opening one, whose '<' is the last byte of a block.
  record += "<e>" + std::string(ReadBlock - 1 - record.size() - 3, ' ') + "</e>";
  record += std::string(2 * ReadBlock - 1 - record.size(), ' ') + "<f/>";
  elements += 2;
  record += "</r>\n";
  ASSERT_EQ(record.substr(ReadBlock - 1, 2), "</");
  ASSERT_EQ(record.substr(2 * ReadBlock - 1, 2), "<f");
  std::size_t const allowance = NoRecordEntries + EntriesPerElement * elements;
  MSetJournalReadForTests(&CountJournalRead);
  for (std::size_t const entries : {allowance, allowance + 1}) {
    SCOPED_TRACE(entries);
    temp.WriteFile("t/D/setup.state", record);
    // Removals, which an undo leaves alone.
    std::string lines = "msetup-journal 2\n";
    for (std::size_t i = 0; i < entries; ++i) lines += "R " + T() + "/D/r" + std::to_string(i) + "\n";
    temp.WriteFile("t/D/setup.state.journal", lines);
    ASSERT_EQ(chmod(Journal().c_str(), 0600), 0);
    journalKept = 0;
    MString refused;
    MSetupTransaction::Recover(temp.M("t/D/setup.state.journal"), {}, nullptr, &refused);
    if (entries == allowance) {
      EXPECT_EQ(Text(refused), "");
      EXPECT_FALSE(temp.Present("t/D/setup.state.journal")) << "the run was undone";
      EXPECT_EQ(journalKept, entries);
    } else {
      EXPECT_EQ(Text(refused), "Journal holds more entries than a run of this installation writes: " + Journal());
      EXPECT_TRUE(temp.Present("t/D/setup.state.journal"));
      EXPECT_EQ(journalKept, 0u);
    }
  }
  MSetJournalReadForTests(nullptr);
}

}  // namespace
}  // namespace transactiontest
