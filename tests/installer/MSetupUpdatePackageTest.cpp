// An update package run through the installer's Main in this process: the package's bundle in
// dl/, the product installed in inst/ (registered or not), the windows answered by script.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "PayloadTestSupport.h"
#include "SetupTestSupport.h"
#include "core/MThread.h"
#include "installer/MSetupTestSeam.h"
#include "installer/MUpdateInstallerWindow.h"
#include "lists/MDirectoryDialog.h"
#include "lists/MDirectoryTreeControl.h"
#include "richtext/MControlContent.h"
#include "widgets/MButton.h"
#include "widgets/MPanel.h"
#include "tests/installer/UpdateTexts.h"

namespace {

using namespace updatetexts;

// The installation's lock file, and every commit step taken while it was not held by anyone.
std::string lockFile;
int stepsUnlocked = 0;
int steps = 0;

int AtCommitStep(char, int) {
  ++steps;
  if (!setuptest::LockFileHeld(lockFile)) ++stepsUnlocked;
  return 0;
}

constexpr char const* Reinstall = "<b>The update has already been installed. Do you want to reinstall it anyway?</b>";

class UpdatePackageTest : public setuptest::SetupFixture {
protected:
  UpdatePackageTest() {
    std::filesystem::create_directories(temp.At("empty"));
    temp.WriteFile("inst/setup.state", state0_);
    temp.WriteFile("inst/setup.app/Contents/MacOS/setup.bin", "old program");
    temp.WriteFile("inst/setup.app/Contents/Resources/mine", "m");
  }

  // The package: root attributes, the update element's attributes; one file "new.txt".
  std::string Package(std::string const& rootAttributes, std::string const& updateAttributes) {
    MXmlItem header;
    payloadtest::ParseXml("<setup" + rootAttributes + "><updateinformation name=\"Fix\"" + updateAttributes +
                              ">t</updateinformation><files><file name=\"new.txt\" op=\"create\" content=\"NEW\"/>"
                              "</files></setup>",
                          header);
    temp.WriteFile("dl/fix.app/Contents/MacOS/setup.bin", "new program");
    temp.WriteFile("dl/fix.app/Contents/Resources/setup.dat", payloadtest::BuildPayload(header));
    return temp.At("dl/fix.app");
  }
  void Register(std::string const& key) {
    temp.WriteFile("root/Library/Application Support/Quorvant/MInstallations.dat",
                   "<Installations><" + key + " path=\"" + temp.At("inst") + "\"/></Installations>");
  }

  // The next directory dialog: the folder selected, then the button.
  void Pick(std::string const& folder, char const* button) {
    system.ScriptCall([this, folder] {
      auto* dialog = dynamic_cast<MDirectoryDialog*>(system.GetInnermostModalWindow());
      ASSERT_NE(dialog, nullptr);
      dialogs.push_back(Text(dialog->ID) + " " + Text(dialog->Caption) + " " + Text(dialog->Tree->GetRootPath()));
      dialog->Tree->SetSelectedPath(Utf8(folder), 1);
    });
    system.ScriptClick(MString(), MString(button));
  }

  // The update window: what it shows, then "Process"; the box that follows takes the answer.
  void Process(int answer = 0) {
    system.ScriptCall([this] {
      window = dynamic_cast<MUpdateInstallerWindow*>(system.GetInnermostModalWindow());
      ASSERT_NE(window, nullptr);
      info = Text(dynamic_cast<MControlContent&>(*window->settingsPanel->ClientLayoutControl).GetContent().GetText());
      process = Text(window->processButton->GetContent().GetText());
    });
    system.ScriptClick(MString("updateinstaller"), MString("Process"));
    processed = true;
    system.ScriptCall([this] {
      // The click and the worker's end come through this thread's queue; the box takes the
      // answer below.
      std::size_t const shown = boxes.size();
      for (int i = 0; i < 30000 && boxes.size() == shown; ++i) {
        MEventProcessor::Global.ExecuteEvents();
        MThread::Sleep(1);
      }
      exitEnabled = window->exitButton->IsEnabled();
    });
    Answer(answer);
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (auto const& b : boxes) texts.push_back(b.text.substr(0, b.text.find("<p>")));
    return texts;
  }

  // The installed record, its root's name attributes given.
  std::string State(std::string const& names) const {
    return "<setup" + names + " mainpath=\"" + temp.At("inst") + "\" time=\"" + Installed +
           "\"><files enabled=\"1\" currentpath=\"" + temp.At("inst") + "\"/></setup>";
  }
  std::string const state0_ = State(" name=\"Demo Product\"");
  MUpdateInstallerWindow* window = nullptr;
  std::string info, process;
  bool processed = false;
  bool exitEnabled = true;
  std::vector<std::string> dialogs;
};

TEST_F(UpdatePackageTest, ThePackageFindsItsInstallationInstallsAndRefreshesTheInstallerCopy) {
  enum class Script { Install, Decline, Fail, Pick, PickOther, Cancel, No, Nothing };
  std::string const other = "\"" + temp.At("inst") +
                            "\" holds the installation of Other Product. Setup does not install Demo Product into "
                            "another product's folder: please choose another folder.";
  struct Row {
    std::string name, root, update;
    bool registered;
    Script script;
    std::vector<std::string> boxes;
    bool installed, refreshed;
    std::string record = " name=\"Demo Product\"";  // the installed record's names
  } const rows[] = {
      {"registered under its installation name", " name=\"Demo Product\" installationname=\"DemoInst\"",
       std::string(" time=\"") + Later + "\"", true, Script::Install, {Success}, true, true,
       " name=\"Demo Product\" installationname=\"DemoInst\""},
      // Another product's installation is never changed as this one's: not where the registry
      // names it, nor where the user picks it.
      {"another product where the registry names it", " name=\"Demo Product\"", std::string(" time=\"") + Later + "\"",
       true, Script::No, {Question, NoDefinition}, false, false, " name=\"Other Product\""},
      {"another product picked", " name=\"Demo Product\"", std::string(" time=\"") + Later + "\"", false,
       Script::PickOther, {Question, other, Cancelled}, false, false, " name=\"Other Product\""},
      // The state keeps the old time: the reinstall question, declined.
      {"the same time again", " name=\"Demo Product\"", std::string(" time=\"") + Installed + "\"", true,
       Script::Decline, {Reinstall}, false, true},
      // Nothing is written for an update that could not be recorded.
      {"no time", " name=\"Demo Product\"", "", true, Script::Fail, {NotInstalled("Could not find required attribute (time).", "Fix")},
       false, true},
      {"picked after a folder without an installation", " name=\"Demo Product\"",
       std::string(" time=\"") + Later + "\"", false, Script::Pick, {Question, NoInstallation, Success}, true, true},
      {"the choice cancelled", " name=\"Demo Product\"", std::string(" time=\"") + Later + "\"", false,
       Script::Cancel, {Question, Cancelled}, false, false},
      // The package's own folder holds no installation.
      {"no folder chosen", " name=\"Demo Product\"", std::string(" time=\"") + Later + "\"", false, Script::No,
       {Question, NoDefinition}, false, false},
      {"an installation name without a name", " installationname=\"DemoInst\"",
       std::string(" time=\"") + Later + "\"", true, Script::Nothing, {"Could not find required attribute (name)."},
       false, false},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    std::string const state = State(row.record);
    temp.WriteFile("inst/setup.state", state);
    temp.WriteFile("inst/setup.app/Contents/MacOS/setup.bin", "old program");
    chmod(temp.At("inst/setup.app/Contents/MacOS/setup.bin").c_str(), 0777);
    std::filesystem::remove(temp.At("inst/new.txt"));
    std::filesystem::remove(temp.At("root/Library/Application Support/Quorvant/MInstallations.dat"));
    if (row.registered) Register(row.root.find("DemoInst") != std::string::npos ? "DemoInst" : "DemoProduct");
    boxes.clear();
    dialogs.clear();
    info.clear();
    processed = false;
    exitEnabled = true;
    std::string const bundle = Package(row.root, row.update);

    if (!row.registered || row.script == Script::No) Answer(row.script == Script::No ? 1 : 0);
    if (row.script == Script::Pick) {
      Pick(temp.At("empty"), "okbutton");
      Answer(0);
      Pick(temp.At("inst"), "okbutton");
    }
    if (row.script == Script::PickOther) {
      Pick(temp.At("inst"), "okbutton");
      Answer(0);
    }
    if (row.script == Script::Cancel || row.script == Script::PickOther) Pick(temp.At("inst"), "cancelbutton");
    if (row.script == Script::Install || row.script == Script::Pick || row.script == Script::Fail) Process();
    if (row.script == Script::Decline) Process(1);
    if (row.script == Script::Cancel || row.script == Script::PickOther || row.script == Script::No ||
        row.script == Script::Nothing)
      Answer(0);

    // A package left uninstalled, but at the user's no to a reinstall, is a failed run.
    bool const done = row.script == Script::Install || row.script == Script::Pick || row.script == Script::Decline;
    EXPECT_EQ(Run(bundle, {"root"}), done ? 0 : -1);
    EXPECT_EQ(Texts(), row.boxes);
    if (row.script == Script::Install) {
      EXPECT_EQ(info, "<justify>You are going to install an update with following information:<p><p><b>Fix</b><p><p>t");
      EXPECT_EQ(process, "Install");
    }
    // Once "Process" is pressed, the work cannot be left.
    if (processed) {
      EXPECT_FALSE(exitEnabled);
    }
    for (std::string const& d : dialogs) EXPECT_EQ(d, "Directory_SelectInstallation Select installation path /");
    EXPECT_EQ(temp.Present("inst/new.txt"), row.installed);
    if (row.installed) {
      EXPECT_EQ(temp.ReadFile("inst/new.txt"), "NEW");
      EXPECT_NE(temp.ReadFile("inst/setup.state").find(std::string("time=\"") + Later + "\""), std::string::npos);
    } else {
      EXPECT_EQ(temp.ReadFile("inst/setup.state"), state);
    }
    // The refresh copies the package's bundle over the installed copy, its data file left out.
    EXPECT_EQ(temp.ReadFile("inst/setup.app/Contents/MacOS/setup.bin"), row.refreshed ? "new program" : "old program");
    struct stat st {};
    ASSERT_EQ(stat(temp.At("inst/setup.app/Contents/MacOS/setup.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, row.refreshed ? 0755u : 0777u);
    EXPECT_FALSE(temp.Present("inst/setup.app/Contents/Resources/setup.dat"));
    EXPECT_EQ(temp.ReadFile("inst/setup.app/Contents/Resources/mine"), "m");
    EXPECT_FALSE(temp.Present("dl/setup.app"));
  }
}

TEST_F(UpdatePackageTest, ARefreshThatFailsHalfWayLeavesTheInstallerCopyAsItWas) {
  // The package's bundle has more files beside setup.bin, the installed copy their earlier
  // versions, and a folder where one of them goes: whichever the copy meets first, none changes.
  Register("DemoProduct");
  std::string const bundle = Package(" name=\"Demo Product\"", std::string(" time=\"") + Later + "\"");
  std::vector<std::string> const others = {"a", "b", "c", "d", "e"};
  for (std::string const& name : others) {
    temp.WriteFile("dl/fix.app/Contents/MacOS/" + name, "new " + name);
    temp.WriteFile("inst/setup.app/Contents/MacOS/" + name, "old " + name);
  }
  temp.WriteFile("dl/fix.app/Contents/MacOS/clash", "new");
  temp.WriteFile("inst/setup.app/Contents/MacOS/clash/inner", "i");
  Process();
  EXPECT_EQ(Run(bundle, {"root"}), 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{Success});
  EXPECT_EQ(temp.ReadFile("inst/new.txt"), "NEW");
  EXPECT_EQ(temp.ReadFile("inst/setup.app/Contents/MacOS/setup.bin"), "old program");
  for (std::string const& name : others)
    EXPECT_EQ(temp.ReadFile("inst/setup.app/Contents/MacOS/" + name), "old " + name);
  EXPECT_EQ(temp.ReadFile("inst/setup.app/Contents/MacOS/clash/inner"), "i");
  std::vector<std::string> names;
  for (auto const& entry : std::filesystem::directory_iterator(temp.At("inst/setup.app/Contents/MacOS")))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "clash", "d", "e", "setup.bin"}));
}

TEST_F(UpdatePackageTest, AFailedRefreshOfTheInstallerCopyIsNotReported) {
  // A file where the installer copy's folder should be: the copy cannot be made.
  std::filesystem::remove_all(temp.At("inst/setup.app"));
  temp.WriteFile("inst/setup.app", "not a bundle");
  Register("DemoProduct");
  std::string const bundle = Package(" name=\"Demo Product\"", std::string(" time=\"") + Later + "\"");
  Process();
  EXPECT_EQ(Run(bundle, {"root"}), 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{Success});
  EXPECT_EQ(temp.ReadFile("inst/new.txt"), "NEW");
  EXPECT_EQ(temp.ReadFile("inst/setup.app"), "not a bundle");
}

TEST_F(UpdatePackageTest, TheUpdateIsMergedIntoTheRecordAsJudgedNotAsTheWindowFirstReadIt) {
  // Between the window's first read and the work, the record is replaced: the work merges into the
  // one it reads as it judges it, never into what the window read before.
  Register("DemoProduct");
  std::string const bundle = Package(" name=\"Demo Product\"", std::string(" time=\"") + Later + "\"");
  std::string swapped = state0_;
  swapped.replace(swapped.find("Demo Product"), 12, "Swapped Name");
  system.ScriptCall([&] { temp.WriteFile("inst/setup.state", swapped); });
  Process();
  EXPECT_EQ(Run(bundle, {"root"}), 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{Success});
  std::string const record = temp.ReadFile("inst/setup.state");
  EXPECT_NE(record.find("name=\"Swapped Name\""), std::string::npos) << record;
  EXPECT_EQ(record.find("Demo Product"), std::string::npos) << record;
  EXPECT_NE(record.find(std::string("time=\"") + Later + "\""), std::string::npos) << record;
}

TEST_F(UpdatePackageTest, TheInstallerCopyIsRefreshedWhileTheInstallationIsLocked) {
  Register("DemoProduct");
  std::string const bundle = Package(" name=\"Demo Product\"", std::string(" time=\"") + Later + "\"");
  lockFile = temp.At("inst/setup.state.lock");
  steps = stepsUnlocked = 0;
  MSetCommitStepForTests(&AtCommitStep);
  Process();
  EXPECT_EQ(Run(bundle, {"root"}), 0);
  int const taken = steps;
  MSetCommitStepForTests(nullptr);
  EXPECT_EQ(Texts(), std::vector<std::string>{Success});
  // The refresh replaced setup.bin through the commit's steps, with the lock held at each.
  EXPECT_EQ(temp.ReadFile("inst/setup.app/Contents/MacOS/setup.bin"), "new program");
  EXPECT_GT(taken, 0);
  EXPECT_EQ(stepsUnlocked, 0);
  EXPECT_FALSE(temp.Present("inst/setup.state.lock"));
}

// An old copy the update's commit cannot remove is named after the success, with the word that
// the next run removes it; its journal stays for that run. The refresh of the installer copy that
// follows under the same lock cannot remove it either, and so writes nothing over that journal.
TEST_F(UpdatePackageTest, AnOldCopyTheUpdateCannotRemoveIsNamedInTheResult) {
  Register("DemoProduct");
  std::string const bundle = Package(" name=\"Demo Product\"", std::string(" time=\"") + Later + "\"");
  // Every removal of an old copy is refused: the update's own record's.
  MSetCommitStepForTests([](char what, int) { return what == 'O' ? EPERM : 0; });
  Process();
  EXPECT_EQ(Run(bundle, {"root"}), 0);
  MSetCommitStepForTests(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, std::string(Success) + "\n\nAn old copy of a replaced file was left at \"" +
                               temp.At("inst/.setup.state.msetup-old") + "\"; the next run of the installer removes it.");
  EXPECT_TRUE(temp.Present("inst/.setup.state.msetup-old"));
  EXPECT_TRUE(temp.Present("inst/setup.state.journal"));
  EXPECT_EQ(temp.ReadFile("inst/setup.app/Contents/MacOS/setup.bin"), "old program");
}

}  // namespace
