#include "installer/MSetupApplication.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "SetupTestSupport.h"
#include "installer/MInstallationFolder.h"
#include "installer/MRunLock.h"
#include "installer/MSetupTestSeam.h"
#include "installer/MSetupTransaction.h"
#include "io/MElevationTestSeam.h"
#include "io/MFileLock.h"
#include "io/MClipboard.h"
#include "styles/MTexturedStyle.h"
#include "tests/support/MChildProcess.h"
#include "widgets/MEdit.h"
#include "widgets/MEditTextDialog.h"

namespace {

using setuptest::Box;

constexpr char const* NoAdminRights =
    "Setup was unable to get administrator permissions and will try to perform the installation without them.\n\n"
    "Error message: Cannot get admin rights.";

class SetupApplicationTest : public setuptest::SetupFixture {
protected:
  // A fake pkexec first on PATH that records its arguments and ends with status, or (status < 0)
  // runs the rest, as pkexec does once the user agreed.
  void InstallFakePkexec(int status) {
    temp.WriteFile("bin/pkexec", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + temp.At("pkexec-calls") + "\"\n" +
                                     (status >= 0 ? "exit " + std::to_string(status) + "\n" : "exec \"$@\"\n"));
    chmod(temp.At("bin/pkexec").c_str(), 0755);
    path_.emplace("PATH", (temp.At("bin") + ":/usr/bin:/bin").c_str());
  }
  bool PkexecCalled() { return std::filesystem::exists(temp.At("pkexec-calls")); }
  // Ends the next text entry dialog with the button, recording its caption and its text.
  void AnswerTextDialog(char const* button) {
    system.ScriptCall([this] {
      auto* dialog = dynamic_cast<MEditTextDialog*>(system.GetInnermostModalWindow());
      ASSERT_NE(dialog, nullptr);
      int first, last;
      dialog->Editor->GetSelection(first, last);
      // The window's title in brackets, then the editor's caption and text.
      std::string const title = dialog->CaptionType == MCaptionType::None ? std::string() : Text(dialog->Caption);
      shown.push_back("[" + title + "] " + Text(dialog->Editor->Caption) + ": " + Text(dialog->Editor->GetText()) +
                      (first == 0 && last == dialog->Editor->GetText().GetLength() - 1 ? " (selected)" : ""));
    });
    system.ScriptClick(MString(), MString(button));
  }

  std::optional<ScopedEnvironment> path_;
  std::vector<std::string> shown;
};

TEST_F(SetupApplicationTest, TheLauncherRelaunchesAsRootAndReturnsOne) {
  InstallFakePkexec(-1);
  // The relaunched program prints what it got and fails; its status is not passed on.
  std::string const bundle = MakeBundle("product", "setup", "#!/bin/sh\necho \"relaunched $*\"\nexit 255\n");
  chmod((bundle + "/Contents/MacOS/setup.bin").c_str(), 0755);
  std::string output;
  EXPECT_EQ(Run(bundle, {"md5", "d.bin"}, &output), 1);
  EXPECT_EQ(output, "relaunched root\n") << "only \"root\" reaches the child";
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SetupApplicationTest, RootInAnyCaseDoesNotRelaunch) {
  InstallFakePkexec(0);
  std::string const bundle = MakeBundle("product");
  for (char const* root : {"root", "ROOT", "Root"}) {
    Answer(0);
    EXPECT_EQ(Run(bundle, {root}), 0);
  }
  EXPECT_FALSE(PkexecCalled());
  ASSERT_EQ(boxes.size(), 3u);
  for (Box const& box : boxes) EXPECT_EQ(box.text, GeneralFailure) << "no data at all";
}

TEST_F(SetupApplicationTest, TheMD5ToolAfterARefusedRelaunch) {
  InstallFakePkexec(126);
  std::string const bundle = MakeBundle("product");
  chmod((bundle + "/Contents/MacOS/setup.bin").c_str(), 0755);
  ScopedCurrentFolder here(temp.Path());
  struct Row {
    char const* content;
    char const* hash;
    char const* button;  // of the dialog showing the hash; its answer changes nothing
  };
  for (Row const& row : {Row{"abc", "900150983CD24FB0D6963F7D28E17F72", "Ok"},
                         Row{"", "D41D8CD98F00B204E9800998ECF8427E", "Cancel"}}) {
    temp.WriteFile("d.bin", row.content);
    boxes.clear();
    shown.clear();
    Answer(0);
    AnswerTextDialog(row.button);
    std::string output;
    EXPECT_EQ(Run(bundle, {"md5", "d.bin"}, &output), 0);
    EXPECT_EQ(output, std::string("Generate MD5\nd.bin\nProcessing...\nResulting hash: ") + row.hash + "\n");
    EXPECT_EQ(temp.ReadFile("d.bin.md5"), std::string(row.hash) + "\n");
    EXPECT_EQ(Text(MClipboard::Get()), row.hash);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Information");
    EXPECT_EQ(boxes[0].text, NoAdminRights);
    EXPECT_EQ(shown,
              std::vector<std::string>{std::string("[MD5 hash] Resulting MD5 hash is: ") + row.hash + " (selected)"});
  }
  // A missing file: one error box naming it, the output stops after the name.
  boxes.clear();
  Answer(0);
  Answer(0);
  std::string output;
  EXPECT_EQ(Run(bundle, {"md5", "none.bin"}, &output), 0);
  EXPECT_EQ(output, "Generate MD5\nnone.bin\n");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].caption, "Error");
  EXPECT_EQ(boxes[1].text, "File \"" + temp.At("none.bin") + "\" could not be open. Make sure it exists.");
  EXPECT_FALSE(std::filesystem::exists(temp.At("none.bin.md5")));

  // Without a second parameter the tool hashes setup.dat.
  temp.WriteFile("setup.dat", "abc");
  boxes.clear();
  Answer(0);
  AnswerTextDialog("Ok");
  EXPECT_EQ(Run(bundle, {"MD5"}, &output), 0);
  EXPECT_EQ(temp.ReadFile("setup.dat.md5"), "900150983CD24FB0D6963F7D28E17F72\n");
}

TEST_F(SetupApplicationTest, AStateFileBesideTheBundleMakesAnInstalledCopy) {
  std::string const bundle = MakeBundle("installed");
  temp.WriteFile("installed/setup.app/Contents/Resources/setup.dat", "abc");
  temp.WriteFile("installed/setup.app/Contents/Resources/setup.dat.md5", "wrong");
  temp.WriteFile("installed/setup.state", "<setup name=\"P\" mainpath=\"" + temp.At("installed") + "\"/>");
  // Both are the uninstaller (a word after "root" plays no part), left with Cancel.
  for (auto const& parameters : {std::vector<char const*>{"root"}, std::vector<char const*>{"root", "update"}}) {
    system.ScriptClick(MString("uninstaller"), MString("Cancel"));
    EXPECT_EQ(Run(bundle, parameters), 0);
  }
  EXPECT_TRUE(boxes.empty()) << "neither the integrity question nor the general failure";
}

// A record planted far past what a record may be (a sparse file of 256 MiB) is refused unread by
// the uninstaller and by the update manager: within a small memory bound, in words that say why,
// and the run's status says that it failed.
TEST_F(SetupApplicationTest, ARecordPastTheBoundIsRefusedUnreadOnEveryRoad) {
  InstallFakePkexec(126);
  std::string const bundle = MakeBundle("installed");
  chmod((bundle + "/Contents/MacOS/setup.bin").c_str(), 0755);
  std::string const state = temp.At("installed/setup.state");
  temp.WriteFile("installed/setup.state", "<setup name=\"P\" mainpath=\"" + temp.At("installed") + "\" update=\"1\">");
  std::filesystem::resize_file(state, 256u << 20);
  std::string const refused = "The record of the installation, " + Text(MShownFolder(Utf8(state))) +
                              ", is larger than a record can be (32 MB at most), so it was not read.";
  struct Road {
    char const* name;
    std::vector<char const*> parameters;
    std::vector<std::string> boxes;
  } const roads[] = {
      {"the uninstaller", {"root"}, {refused}},
      {"the update manager", {"update"}, {NoAdminRights, refused}},
  };
  for (Road const& road : roads) {
    auto const run = [&] {
      boxes.clear();
      for (std::size_t i = 0; i < road.boxes.size(); ++i) Answer(0);
      std::string result = std::to_string(Run(bundle, road.parameters));
      for (Box const& box : boxes) result += "\n" + box.text;
      return result;
    };
    std::string expected = "-1";
    for (std::string const& box : road.boxes) expected += "\n" + box;
    // A few MiB for the windows and the boxes; reading the file would take far more.
    EXPECT_EQ(MAddressSpaceCapWorks ? MRunWithAddressSpaceCap(64u << 20, run) : run(), expected) << road.name;
  }
}

int sleeps = 0;
int sleptMs = 0;

class SetupRefreshTest : public SetupApplicationTest {
protected:
  void SetUp() override {
    sleeps = sleptMs = 0;
    MSetSetupSleepForTests([](int ms) {
      ++sleeps;
      sleptMs += ms;
    });
  }
  void TearDown() override { MSetSetupSleepForTests(nullptr); }
};

TEST_F(SetupRefreshTest, TheInstallerCopyIsRefreshedWithoutItsData) {
  std::string const bundle = MakeBundle("installed", "updatesetup", "new program");
  temp.WriteFile("installed/updatesetup.app/Contents/Resources/setup.dat", "payload");
  temp.WriteFile("installed/setup.state", "<setup/>");
  MakeBundle("installed", "setup", "old program");
  chmod(temp.At("installed/setup.app/Contents/MacOS/setup.bin").c_str(), 0700);
  temp.WriteFile("installed/setup.app/Contents/Resources/only-old", "kept");

  EXPECT_EQ(Run(bundle, {"root"}), 0) << "the bundle's name chooses the refresh";
  EXPECT_EQ(temp.ReadFile("installed/setup.app/Contents/MacOS/setup.bin"), "new program");
  struct stat st;
  ASSERT_EQ(stat(temp.At("installed/setup.app/Contents/MacOS/setup.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u) << "never writable by others";
  EXPECT_FALSE(std::filesystem::exists(temp.At("installed/setup.app/Contents/Resources/setup.dat")));
  EXPECT_EQ(temp.ReadFile("installed/setup.app/Contents/Resources/only-old"), "kept");
  EXPECT_EQ(sleeps, 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SetupRefreshTest, ACopyOntoItselfLeavesItWhole) {
  std::string const bundle = MakeBundle("installed", "setup", "the program");
  temp.WriteFile("installed/setup.state", "<setup/>");
  // The mode word counts only in a run whose relaunch failed (here: the program is not executable).
  Answer(0);
  EXPECT_EQ(Run(bundle, {"updatesetup"}), 0);
  EXPECT_EQ(temp.ReadFile("installed/setup.app/Contents/MacOS/setup.bin"), "the program");
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(SetupRefreshTest, AFailingCopyIsTriedTenThousandTimesASecondApart) {
  std::string const bundle = MakeBundle("installed", "updatesetup");
  temp.WriteFile("installed/setup.state", "<setup/>");
  temp.WriteFile("installed/setup.app", "a file where the copy's folder must go");
  EXPECT_EQ(Run(bundle, {"root"}), 0);
  EXPECT_EQ(sleeps, 10000);
  EXPECT_EQ(sleptMs, 10000 * 1000);
  EXPECT_TRUE(boxes.empty()) << "silently";
}

// The installer copy's files and their contents.
using CopyFiles = std::map<std::string, std::string>;

// The commit step at which the refresh is stopped or refused, and how.
char refreshStopStep = 0;
int refreshStopIndex = 0;
bool refreshStopByKill = false;

int AtRefreshStep(char what, int index) {
  if (what != refreshStopStep || index != refreshStopIndex) return 0;
  if (refreshStopByKill) _exit(0);
  return EPERM;
}

class SetupRefreshRecoveryTest : public SetupRefreshTest {
protected:
  void SetUp() override {
    SetupRefreshTest::SetUp();
    Prepare();
  }
  // The installation with its old copy, the new bundle beside.
  void Prepare() {
    temp.WriteFile("installed/setup.state", "<setup/>");
    for (auto const& [name, content] : Copy("old")) temp.WriteFile("installed/setup.app/" + name, content);
    for (auto const& [name, content] : Copy("new")) temp.WriteFile("dl/updatesetup.app/" + name, content);
    temp.WriteFile("dl/updatesetup.app/Contents/Resources/setup.dat", "payload");
  }
  void TearDown() override {
    MSetCommitStepForTests(nullptr);
    SetupRefreshTest::TearDown();
  }
  static CopyFiles Copy(std::string const& version) {
    return {{"Contents/Info.plist", version + " plist"},
            {"Contents/MacOS/setup.bin", version + " program"},
            {"Contents/MacOS/helper", version + " helper"}};
  }

public:
  // The files of the installed copy, and every side name a commit keeps anywhere in the folder.
  CopyFiles CopyNow() const {
    CopyFiles files;
    for (auto const& [name, content] : Copy(""))
      files[name] = temp.Present("installed/setup.app/" + name) ? temp.ReadFile("installed/setup.app/" + name) : "-";
    return files;
  }
  std::vector<std::string> SideNames() const {
    std::vector<std::string> found;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(temp.At("installed")))
      if (MSetupTransaction::IsSideName(entry.path().filename().string())) found.push_back(entry.path().string());
    return found;
  }
  void Refresh() { MRefreshInstallerCopy(temp.M("dl/updatesetup.app"), temp.M("installed")); }
};

// A refresh refused or stopped in its commit leaves the installation's journal; the next run that
// takes the installation's lock finishes it (past the mark) or undoes it (before), and nothing of
// the refresh's side names stays.
TEST_F(SetupRefreshRecoveryTest, TheNextRunUnderTheLockFinishesOrUndoesAStoppedRefresh) {
  struct Row {
    char const* what;
    char step;
    int index;
    bool kill;
    char const* after;  // the copy the next run leaves
  } const rows[] = {
      {"an old file whose removal is refused stays named in the journal", 'O', 0, false, "new"},
      {"killed past the mark between two renames", 'R', 1, true, "new"},
      {"killed before the mark, between two backups", 'L', 1, true, "old"},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    Prepare();
    refreshStopStep = row.step;
    refreshStopIndex = row.index;
    refreshStopByKill = row.kill;
    if (row.kill) {
      ASSERT_EQ(MRunInChild([&] {
                  MSetCommitStepForTests(&AtRefreshStep);
                  Refresh();
                  return std::string("not stopped");
                }),
                "");
      EXPECT_NE(CopyNow(), Copy("new"));
    } else {
      MSetCommitStepForTests(&AtRefreshStep);
      Refresh();
      MSetCommitStepForTests(nullptr);
      EXPECT_EQ(sleeps, 0) << "the refresh stands";
      EXPECT_EQ(CopyNow(), Copy("new"));
      EXPECT_EQ(SideNames().size(), 1u) << "the old file kept";
    }
    EXPECT_TRUE(temp.Present("installed/setup.state.journal"));

    {
      MFileLock lock;
      ASSERT_TRUE(MTakeRunLock(lock, temp.M("installed/setup.state")));
    }
    EXPECT_EQ(CopyNow(), Copy(row.after));
    EXPECT_EQ(SideNames(), std::vector<std::string>{});
    EXPECT_FALSE(temp.Present("installed/setup.state.journal"));
    EXPECT_FALSE(temp.Present("installed/setup.app/Contents/Resources/setup.dat"));
    EXPECT_TRUE(boxes.empty());
    std::filesystem::remove_all(temp.At("installed"));
  }
}

// The lock file's descriptor another run holds, let go at the first pause; the commit's steps
// taken, and those taken while nobody held the lock.
int otherRunLock = -1;
std::string refreshLockFile;
int refreshSteps = 0;
int refreshStepsUnlocked = 0;

int CountRefreshStepUnlocked(char, int) {
  ++refreshSteps;
  if (!setuptest::LockFileHeld(refreshLockFile)) ++refreshStepsUnlocked;
  return 0;
}

// Another run at work on the installation: the refresh waits, showing nothing, and copies once the
// lock is let go, holding it itself.
TEST_F(SetupRefreshRecoveryTest, ARefreshWaitsForTheRunThatHoldsTheInstallationsLock) {
  otherRunLock = open(temp.At("installed/setup.state.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(otherRunLock, 0);
  ASSERT_EQ(flock(otherRunLock, LOCK_EX | LOCK_NB), 0);
  static CopyFiles atPause;
  static SetupRefreshRecoveryTest* self;
  self = this;
  MSetSetupSleepForTests([](int) {
    ++sleeps;
    atPause = self->CopyNow();
    close(otherRunLock);
  });
  refreshLockFile = temp.At("installed/setup.state.lock");
  refreshSteps = refreshStepsUnlocked = 0;
  MSetCommitStepForTests(&CountRefreshStepUnlocked);
  Refresh();
  MSetCommitStepForTests(nullptr);
  EXPECT_EQ(sleeps, 1);
  EXPECT_EQ(atPause, Copy("old"));
  EXPECT_EQ(CopyNow(), Copy("new"));
  EXPECT_GT(refreshSteps, 0);
  EXPECT_EQ(refreshStepsUnlocked, 0);
  EXPECT_FALSE(temp.Present("installed/setup.state.journal"));
  EXPECT_TRUE(boxes.empty());
}

class SetupMigrationTest : public SetupApplicationTest {
protected:
  // One run of a fresh installer without data: the migration, then the general failure.
  void RunOnce() {
    Answer(0);
    EXPECT_EQ(Run(MakeBundle("product"), {"root"}), 0);
  }
  static constexpr char const* UserData = "home/Library/Application Support/Quorvant";
};

TEST_F(SetupMigrationTest, OldFoldersMoveToTheirCurrentPlaces) {
  temp.WriteFile("home/AppData/old.txt", "old");
  temp.WriteFile(std::string(UserData) + "/new.txt", "new");
  temp.WriteFile("home/Menu/entry", "menu");
  std::filesystem::create_directories(temp.At("home/tmp"));
  RunOnce();
  EXPECT_EQ(temp.ReadFile(std::string(UserData) + "/old.txt"), "old");
  EXPECT_EQ(temp.ReadFile(std::string(UserData) + "/new.txt"), "new");
  EXPECT_EQ(temp.ReadFile(std::string(UserData) + "/Menu/entry"), "menu");
  EXPECT_FALSE(std::filesystem::exists(temp.At("home/AppData")));
  EXPECT_FALSE(std::filesystem::exists(temp.At("home/Menu")));
  EXPECT_FALSE(std::filesystem::exists(temp.At("home/tmp")));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, GeneralFailure);

  // A ~/tmp that still holds files stays, without a message.
  temp.WriteFile("home/AppData/again.txt", "again");
  temp.WriteFile("home/tmp/file", "x");
  boxes.clear();
  RunOnce();
  EXPECT_EQ(temp.ReadFile("home/tmp/file"), "x");
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(SetupMigrationTest, WithoutAppDataMenuAndTmpStay) {
  temp.WriteFile("home/Menu/entry", "menu");
  std::filesystem::create_directories(temp.At("home/tmp"));
  RunOnce();
  EXPECT_EQ(temp.ReadFile("home/Menu/entry"), "menu");
  EXPECT_TRUE(std::filesystem::is_directory(temp.At("home/tmp")));
}

TEST_F(SetupMigrationTest, LinksAtTheOldPlacesAreLeftAlone) {
  temp.WriteFile("elsewhere/AppData/target.txt", "target");
  temp.WriteFile("elsewhere/Menu/entry", "menu");
  std::filesystem::create_directories(temp.At("elsewhere/tmp"));
  std::filesystem::create_directory_symlink(temp.At("elsewhere/AppData"), temp.At("home/AppData"));
  RunOnce();
  EXPECT_TRUE(std::filesystem::is_symlink(temp.At("home/AppData")));
  EXPECT_EQ(temp.ReadFile("elsewhere/AppData/target.txt"), "target");

  std::filesystem::remove(temp.At("home/AppData"));
  temp.WriteFile("home/AppData/real.txt", "real");
  std::filesystem::create_directory_symlink(temp.At("elsewhere/Menu"), temp.At("home/Menu"));
  std::filesystem::create_directory_symlink(temp.At("elsewhere/tmp"), temp.At("home/tmp"));
  RunOnce();
  EXPECT_EQ(temp.ReadFile(std::string(UserData) + "/real.txt"), "real");
  EXPECT_TRUE(std::filesystem::is_symlink(temp.At("home/Menu")));
  EXPECT_TRUE(std::filesystem::is_symlink(temp.At("home/tmp")));
  EXPECT_EQ(temp.ReadFile("elsewhere/Menu/entry"), "menu");
  EXPECT_TRUE(std::filesystem::is_directory(temp.At("elsewhere/tmp")));
  EXPECT_FALSE(std::filesystem::exists(temp.At(std::string(UserData) + "/Menu/entry")));
}

TEST_F(SetupMigrationTest, AFailedMoveIsShownAndTheRunGoesOn) {
  temp.WriteFile("home/AppData/old.txt", "old");
  // The new place is a file: the move cannot put a folder there.
  temp.WriteFile(UserData, "in the way");
  Answer(0);
  RunOnce();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[1].text, GeneralFailure);
  EXPECT_EQ(temp.ReadFile("home/AppData/old.txt"), "old");
}

// The style files the bundle carries reach the folder the default style looks in; the textured
// style's fallback to "Minimalistic" then finds the shipped file through its own lookup.
TEST_F(SetupMigrationTest, TheBundlesStylesReachTheStyleFolder) {
  std::string const bundle = MakeBundle("product");
  std::filesystem::create_directories(bundle + "/Contents/Resources/MTexturedStyles");
  std::filesystem::copy_file(M_MINIMALISTIC_STYLE, bundle + "/Contents/Resources/MTexturedStyles/Minimalistic.mstyle");
  Answer(0);
  EXPECT_EQ(Run(bundle, {"root"}), 0);
  std::string const installed = Text(style.GetResourcePath()) + "/Minimalistic.mstyle";
  EXPECT_EQ(std::filesystem::file_size(installed), std::filesystem::file_size(M_MINIMALISTIC_STYLE));

  MTexturedStyle textured;
  std::string const folder = Text(textured.GetResourcePath());
  EXPECT_EQ(folder, temp.At("root/Library/Application Support/Quorvant/MTexturedStyles"));
  // A file of that name already there is the user's and stays.
  temp.WriteFile("root/Library/Application Support/Quorvant/MTexturedStyles/Edited.mstyle", "mine");
  std::filesystem::copy_file(bundle + "/Contents/Resources/MTexturedStyles/Minimalistic.mstyle",
                             bundle + "/Contents/Resources/MTexturedStyles/Edited.mstyle");
  MInstallBundleStyles(Utf8(bundle), textured);
  EXPECT_EQ(temp.ReadFile("root/Library/Application Support/Quorvant/MTexturedStyles/Edited.mstyle"), "mine");
  ASSERT_TRUE(std::filesystem::exists(folder + "/Minimalistic.mstyle"));

  MXmlItem settings;
  settings.SetName(Utf8("StyleConfiguration"));
  textured.LoadConfiguration(settings);
  EXPECT_EQ(Text(textured.styleName), "Minimalistic");
  // The compact file, not the built-in style: only the two smaller icon sets.
  EXPECT_TRUE(textured.GetResources().Exists(Utf8("icon13_left")));
  EXPECT_FALSE(textured.GetResources().Exists(Utf8("icon17_left")));
}

// Elevated for user 4321 (as root only: handing over needs it): what the migration creates below
// the home is the user's, and a link the user planted at the new place redirects nothing.
class SetupElevatedMigrationTest : public SetupMigrationTest {
protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "handing objects over needs root";
    MSetElevationForTests(4321, 4321, temp.M("home"));
  }
  void TearDown() override { MClearElevationForTests(); }
  static uid_t Owner(std::string const& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
  }
};

TEST_F(SetupElevatedMigrationTest, WhatIsCreatedBelowTheHomeIsTheUsers) {
  temp.WriteFile("home/AppData/old.txt", "old");
  RunOnce();
  std::string const moved = temp.At(std::string(UserData) + "/old.txt");
  EXPECT_EQ(temp.ReadFile(std::string(UserData) + "/old.txt"), "old");
  for (std::string const& path : {temp.At("home/Library"), temp.At(UserData), moved}) {
    EXPECT_EQ(Owner(path), 4321u) << path;
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0002, 0u) << path << " is writable by others";
  }
}

TEST_F(SetupElevatedMigrationTest, ALinkPlantedAtTheNewPlaceGetsNothing) {
  temp.WriteFile("home/AppData/old.txt", "old");
  std::filesystem::create_directories(temp.At("rootowned"));
  std::filesystem::create_directories(temp.At("home/Library/Application Support"));
  std::filesystem::create_directory_symlink(temp.At("rootowned"), temp.At(UserData));
  Answer(0);
  RunOnce();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Error") << "the move is refused";
  EXPECT_TRUE(std::filesystem::is_empty(temp.At("rootowned")));
  EXPECT_EQ(temp.ReadFile("home/AppData/old.txt"), "old");
}

}  // namespace
