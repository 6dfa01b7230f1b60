// The installation folder as a user meets it in the program's own windows, elevated for user 4321
// in the private root: a folder that names none of its own, or cannot be made, is refused on the
// folder page, a text with ".." or not from the root is shown as the folder it names, a folder of
// other items asks first, and a second installer into a folder whose update manager runs is told
// so, writes nothing and is back on the folder page. Without administrator rights, an installer
// into root's installation is told that they are needed. The folder page's Browse dialog changes
// folders with the user's rights only.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "E2EHarness.h"
#include "io/MXmlItem.h"
#include "tests/installer/PayloadTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MTestText.h"

namespace e2einstallationfoldertest {
namespace {

constexpr char const* Registry = "/Library/Application Support/Quorvant/MInstallations.dat";
constexpr char const* Wizard = "window Demo Product installer @ ";

class E2EInstallationFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string const reason = e2e::Harness::Unavailable();
    if (!reason.empty()) GTEST_SKIP() << reason;
  }

  // The installer of the one-file product in the user's Downloads folder, offering
  // /Applications/Demo.
  std::string InstallerBundle(std::string const& onerror = R"(<onerror><info type="error"/></onerror>)") {
    std::string const bundle = harness_.MakeBundle("/Users/tester/Downloads", "setup", M_SETUP_PROGRAM);
    MXmlItem header;
    payloadtest::ParseXml(
        R"(<setup name="Demo Product"><directory id="destination" name="Folder" default="/Applications/Demo"/>)"
        R"(<files enabled="1" destination="{destination}"><file name="a.txt" op="create" content="hello"/></files>)"
        R"(<onsuccess><info type="success"/></onsuccess>)" +
            onerror + "</setup>",
        header);
    payloadtest::PutBundlePayload(temp_, bundle, payloadtest::BuildPayload(header));
    return bundle;
  }
  // The program of the bundle as pkexec starts it for user 4321, with its own script and
  // transcript named after the run.
  e2e::Harness::Running Start(std::string const& bundle, std::string const& name, std::string const& rules) {
    std::filesystem::remove(temp_.At(name + ".transcript"));
    temp_.WriteFile(name + ".script", e2e::ScriptHead(temp_.At(name + ".transcript")) + rules);
    return harness_.Start(
        bundle + "/Contents/MacOS/setup.bin", {"root"},
        {"PATH=/usr/bin:/bin", "HOME=/Users/tester", "PKEXEC_UID=4321", "MSETUP_SCRIPT=" + temp_.At(name + ".script")},
        30000);
  }
  std::string Transcript(std::string const& name) {
    return temp_.Present(name + ".transcript") ? temp_.ReadFile(name + ".transcript") : std::string();
  }
  bool There(std::string const& inside) const {
    struct stat s;
    return lstat(harness_.Host(inside).c_str(), &s) == 0;
  }

  // A disk of 1 MiB mounted at the host's folder while it lives, filled by "filler.bin".
  struct FullDisk {
    explicit FullDisk(std::string const& folder) : at(folder) {
      std::filesystem::create_directories(at);
      mounted = mount("tmpfs", at.c_str(), "tmpfs", 0, "size=1m,mode=0755") == 0;
      if (!mounted) return;
      std::ofstream filler(at + "/filler.bin", std::ios::binary);
      std::string const chunk(1 << 16, 'f');
      // Twice the disk's size: the write that finds it full leaves the stream failed.
      for (int i = 0; i < 32 && filler; ++i) filler.write(chunk.data(), chunk.size()).flush();
    }
    ~FullDisk() {
      if (mounted) umount2(at.c_str(), MNT_DETACH);
    }
    FullDisk(FullDisk const&) = delete;
    FullDisk& operator=(FullDisk const&) = delete;
    std::string at;
    bool mounted = false;
  };

  MTempFolder temp_;
  e2e::Harness harness_{temp_};
};

// The folder edit emptied, given blanks, or given the root: Next shows the box that says what to
// choose and the page stays; nothing is written at the root or beside the installer and nothing
// is recorded. A real folder typed next is installed into.
TEST_F(E2EInstallationFolderTest, TheFolderPageRefusesAnEmptyBlankOrRootFolder) {
  // End, then enough backspaces to empty the edit.
  std::string const emptied = "\x04" + std::string(40, '\x08');
  struct Row {
    char const* name;
    std::string typed;
  } const rows[] = {{"emptied", ""}, {"blanks", "   "}, {"the root", "/"}};
  for (Row const& row : rows) {
    std::filesystem::remove_all(harness_.Host("/Applications"));
    std::filesystem::create_directories(harness_.Host("/Applications"));
    std::filesystem::remove_all(harness_.Host("/Library/Application Support"));
    std::string const bundle = InstallerBundle();
    e2e::Result const r = harness_.Wait(
        Start(bundle, "run",
              std::string(Wizard) + "components | click | Next\n" + Wizard + "directories | type | destination | \"" +
                  emptied + row.typed + "\"\n" + Wizard +
                  "directories | click | Next\n"
                  "box Please enter a folder | answer | Button0\n" +
                  Wizard + "directories | type | destination | \"" + emptied + "/Applications/Chosen\"\n" + Wizard +
                  "directories | click | Next\n" + Wizard + "onsuccess | click | Exit\n"));
    std::string const transcript = Transcript("run");
    EXPECT_EQ(r.status, 0) << row.name << r.errors << transcript;
    EXPECT_EQ(e2e::Occurrences(transcript,
                               "\"Please enter a folder in the field \"Folder\". Setup does not install into "
                               "the root folder or into a folder whose name is empty or only blanks.\""),
              1)
        << row.name << transcript;
    for (char const* path : {"/a.txt", "/setup.app", "/setup.state", "/Users/tester/Downloads/   "})
      EXPECT_FALSE(There(path)) << row.name << " " << path;
    EXPECT_EQ(temp_.ReadFile("root/Applications/Chosen/a.txt"), "hello") << row.name << transcript;
    MXmlItem registry;
    registry.Load(Utf8(harness_.Host(Registry)));
    EXPECT_EQ(Text(registry.GetExistingSubItem(MString("DemoProduct"))->GetAttribute(MString("path"), MString())),
              "/Applications/Chosen")
        << row.name;
  }
}

// What the folder page does with the folder typed before anything is written: a folder of other
// items asks whether the product goes into a folder of its own inside it (Yes) or among them (No,
// and the uninstaller then keeps that folder and its items and completes); a text with ".." or
// not from the root is shown as the folder it names and Next goes on there; a folder that cannot
// be made is refused with its cause, broken into lines, and another is typed.
TEST_F(E2EInstallationFolderTest, TheFolderPageShowsWhereItInstallsBeforeWritingAnything) {
  std::string const emptied = "\x04" + std::string(400, '\x08');
  std::string const longName(300, 'x');
  struct Row {
    char const* name;
    std::string typed;
    std::string box;      // the box the first Next shows, and its answer
    std::string answer;
    std::string then;     // what follows the box on the folder page
    std::string shown;    // a part of the box's text
    std::string installed;
  } const rows[] = {
      {"other items, a folder inside", "/Applications", "already holds other items", "Button0", "",
       "\"/Applications\" already holds other items. Do you want to install Demo Product into a folder of its own "
       "inside it, \"/Applications/Demo\"? No installs it among those items.",
       "/Applications/Demo"},
      {"other items, among them", "/Applications", "already holds other items", "Button1", "", "", "/Applications"},
      {"a folder with ..", "/Applications/Demo/../Mine", "The folder for", "Button0",
       std::string(Wizard) + "directories | click | Next\n",
       "\"The folder for \"Folder\" is \"/Applications/Mine\". Click Next to install there, or change it.\"",
       "/Applications/Mine"},
      {"a folder not from the root", "My Demo", "The folder for", "Button0",
       std::string(Wizard) + "directories | click | Next\n", "is \"/Users/tester/Downloads/My Demo\".",
       "/Users/tester/Downloads/My Demo"},
      {"a folder name of 300 letters", "/Applications/" + longName, "longer than", "Button0",
       std::string(Wizard) + "directories | type | destination | \"" + emptied + "/Applications/Chosen\"\n" + Wizard +
           "directories | click | Next\n",
       "\"The folder name \"" + longName.substr(0, 48) + "\\n" + longName.substr(48, 48) + "\\n",
       "/Applications/Chosen"},
  };
  for (Row const& row : rows) {
    std::filesystem::remove_all(harness_.Host("/Applications"));
    std::filesystem::remove_all(harness_.Host("/Users/tester/Downloads"));
    std::filesystem::remove_all(harness_.Host("/Library/Application Support"));
    std::filesystem::create_directories(harness_.Host("/Applications/Other.app"));
    std::string const bundle = InstallerBundle();
    e2e::Result const r =
        harness_.Wait(Start(bundle, "run",
                            std::string(Wizard) + "components | click | Next\n" + Wizard +
                                "directories | type | destination | \"" + emptied + row.typed + "\"\n" + Wizard +
                                "directories | click | Next\nbox " + row.box + " | answer | " + row.answer + "\n" +
                                row.then + Wizard + "onsuccess | click | Exit\n"));
    std::string const transcript = Transcript("run");
    EXPECT_EQ(r.status, 0) << row.name << r.errors << transcript;
    EXPECT_NE(transcript.find(row.shown), std::string::npos) << row.name << transcript;
    EXPECT_EQ(temp_.ReadFile("root" + row.installed + "/a.txt"), "hello") << row.name << transcript;
    EXPECT_TRUE(There("/Applications/Other.app")) << row.name;
    if (row.installed != "/Applications") continue;

    // Installed among the other items: the uninstaller keeps them and their folder, and completes.
    e2e::Result const removal = harness_.Wait(Start("/Applications/setup.app", "uninstall",
                                                    "window uninstaller | click | Uninstall\n"
                                                    "box Uninstallation | answer | Button0\n"));
    std::string const told = Transcript("uninstall");
    EXPECT_EQ(removal.status, 0) << removal.errors << told;
    EXPECT_EQ(e2e::Occurrences(told,
                               "\"<b>Uninstallation has been completed.</b><p><p>/Applications holds these items, "
                               "which the installation did not put there. They were kept, and the folder with them:"
                               "<li>Other.app/</li>\""),
              1)
        << told;
    EXPECT_TRUE(There("/Applications/Other.app"));
    for (char const* gone : {"/Applications/a.txt", "/Applications/setup.app", "/Applications/setup.state"})
      EXPECT_FALSE(There(gone)) << gone;
  }
}

// A folder typed with doubled slashes, a trailing slash, a "." step or blanks at a name's ends is
// made in its one resolved form, and that form, not the typed text, is what the success page shows,
// the record keeps as mainpath and the registry keeps as the product's folder: the next wizard
// offers the folder that is there.
TEST_F(E2EInstallationFolderTest, TheFolderIsShownRecordedAndRegisteredAsItIsMade) {
  std::string const emptied = "\x04" + std::string(60, '\x08');
  struct Row {
    char const* typed;
    char const* made;
  } const rows[] = {
      {"/Users//tester///Demo X/", "/Users/tester/Demo X"},
      {"/Users/tester/./Demo X/.", "/Users/tester/Demo X"},
      {"/Users/tester/Pasted Demo ", "/Users/tester/Pasted Demo"},
      {"  /Users/tester/ Demo Y ", "/Users/tester/Demo Y"},
  };
  for (Row const& row : rows) {
    std::filesystem::remove_all(harness_.Host("/Users/tester/Demo X"));
    std::filesystem::remove_all(harness_.Host("/Users/tester/Demo Y"));
    std::filesystem::remove_all(harness_.Host("/Users/tester/Pasted Demo"));
    std::filesystem::remove_all(harness_.Host("/Library/Application Support"));
    std::string const bundle = InstallerBundle();
    e2e::Result const r = harness_.Wait(Start(
        bundle, "run",
        std::string(Wizard) + "components | click | Next\n" + Wizard + "directories | type | destination | \"" +
            emptied + row.typed + "\"\n" + Wizard + "directories | click | Next\n" + Wizard +
            "onsuccess | text | info\n" + Wizard + "onsuccess | click | Exit\n"));
    std::string const transcript = Transcript("run");
    std::string const made = row.made;
    EXPECT_EQ(r.status, 0) << row.typed << r.errors << transcript;
    EXPECT_NE(transcript.find("<p>Demo Product has been installed in " + made + ".\""), std::string::npos)
        << row.typed << transcript;
    EXPECT_EQ(temp_.ReadFile("root" + made + "/a.txt"), "hello") << row.typed;
    EXPECT_FALSE(There(made + " ")) << row.typed;
    MXmlItem state;
    state.Load(temp_.M("root" + made + "/setup.state"));
    EXPECT_EQ(Text(state.GetAttribute(MString("mainpath"), MString())), made) << row.typed;
    MXmlItem registry;
    registry.Load(Utf8(harness_.Host(Registry)));
    MXmlItem* entry = registry.GetExistingSubItem(MString("DemoProduct"));
    ASSERT_NE(entry, nullptr) << row.typed;
    EXPECT_EQ(Text(entry->GetAttribute(MString("path"), MString())), made) << row.typed;
  }
}

// An installed product whose update manager waits for its server: a second installer into that
// folder says the work is under way, as a second update manager would, writes nothing into the
// folder and records nothing; the update manager is not disturbed.
TEST_F(E2EInstallationFolderTest, ASecondInstallerWhileTheUpdateManagerRunsWritesNothing) {
  LoopbackServer::Step silent = loopback::Reply("");
  silent.end = LoopbackServer::Step::End::HoldUntilReleased;
  LoopbackServer server(harness_.Listen(80), {silent});
  std::string const installed = harness_.MakeBundle("/Applications/Demo", "setup", M_SETUP_PROGRAM);
  std::string const state =
      "<setup name=\"Demo Product\" mainpath=\"/Applications/Demo\" update=\"1\" updateaddress=\"127.0.0.1/upd\"/>";
  temp_.WriteFile("root/Applications/Demo/setup.state", state);
  temp_.WriteFile("root/Applications/Demo/a.txt", "installed");
  e2e::Harness::Running const updateManager = Start(installed, "update", "window uninstaller | click | Update\n");
  bool asked = false;
  for (int i = 0; i < 3000 && !asked; ++i) {
    asked = !server.Requests().empty();
    if (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(asked) << Transcript("update");

  e2e::Result const r = harness_.Wait(Start(InstallerBundle(), "second",
                                            std::string(Wizard) + "components | click | Next\n" + Wizard +
                                                "directories | click | Next\n"
                                                "box already under way | answer | Button0\n" +
                                                Wizard + "directories | click | Exit\n"
                                                "box Are you sure | answer | Button0\n"));
  std::string const transcript = Transcript("second");
  EXPECT_EQ(r.status, 0) << r.errors << transcript;
  EXPECT_EQ(e2e::Occurrences(transcript,
                             "\"This is already under way in another window. Please wait until it has finished.\""),
            1)
      << transcript;
  // Back on the folder page, whose Exit was pressed: the error page was never shown.
  EXPECT_EQ(e2e::Occurrences(transcript, "onerror"), 0) << transcript;
  EXPECT_EQ(temp_.ReadFile("root/Applications/Demo/a.txt"), "installed");
  EXPECT_EQ(temp_.ReadFile("root/Applications/Demo/setup.state"), state);
  std::vector<std::string> names;
  for (auto const& entry : std::filesystem::directory_iterator(harness_.Host("/Applications/Demo")))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "setup.app", "setup.state", "setup.state.lock"}));
  EXPECT_FALSE(There(Registry));
  EXPECT_EQ(server.Requests().size(), 1u);

  harness_.Signal(updateManager, SIGKILL);
  server.Release();
  harness_.Wait(updateManager);
}

// An installation on a full disk ends on the error page, whether the definition has one or not:
// the page says what failed, that nothing of it is left and what to do, with no box before it
// saying the same, and the run ends with the status of a failure. Nothing of it is left.
TEST_F(E2EInstallationFolderTest, AnInstallationOnAFullDiskEndsOnAPageThatSaysItFailed) {
  std::string const applications = harness_.Host("/Applications");
  FullDisk const disk(applications);
  ASSERT_TRUE(disk.mounted);
  struct Row {
    char const* name;
    std::string onerror;
  } const rows[] = {
      {"no error page of its own", ""},
      {"the built-in error text", R"(<onerror><info type="error"/></onerror>)"},
  };
  for (Row const& row : rows) {
    e2e::Result const r =
        harness_.Wait(Start(InstallerBundle(row.onerror), "full",
                            e2e::PastTheChoices() + "once " + Wizard + "onerror | text | title\nonce " + Wizard +
                                "onerror | text | info\n" + Wizard + "onerror | click | Exit\n"));
    std::string const transcript = Transcript("full");
    EXPECT_EQ(r.status, 255) << row.name << r.errors << transcript;
    EXPECT_EQ(e2e::Occurrences(transcript, "box "), 0) << row.name << transcript;
    EXPECT_EQ(e2e::Occurrences(transcript, "Installation has not been completed."), 1) << row.name << transcript;
    EXPECT_EQ(e2e::Occurrences(transcript,
                               "Probably disk full.<p>The installation has failed, and nothing of it is left on this "
                               "computer. Make room on the disk or choose another folder, then run the installer "
                               "again."),
              1)
        << row.name << transcript;
    EXPECT_EQ(e2e::Occurrences(transcript, "corrupt"), 0) << row.name << transcript;
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(applications))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"filler.bin"}) << row.name;
    EXPECT_FALSE(There(Registry)) << row.name;
  }
}

// The registry of installations on a full disk: the installation stands, the error page says so
// and why, and the run ends with the status of a failure. Once there is room, the next run into the
// folder writes the entry that run left in its journal and installs over it.
TEST_F(E2EInstallationFolderTest, ARegistryOnAFullDiskFailsAnInstallationThatStands) {
  std::string const data = harness_.Host("/Library/Application Support/Quorvant");
  FullDisk const disk(data);
  ASSERT_TRUE(disk.mounted);
  std::string const bundle = InstallerBundle();
  e2e::Result const r = harness_.Wait(Start(
      bundle, "full", e2e::PastTheChoices() + "once " + Wizard + "onerror | text | info\n" + Wizard + "onerror | click | Exit\n"));
  std::string const transcript = Transcript("full");
  EXPECT_EQ(r.status, 255) << r.errors << transcript;
  for (char const* told : {"The installation could not be entered in the registry of installations.",
                           "Probably disk full.",
                           "The installation in /Applications/Demo has taken effect, but its last steps failed."})
    EXPECT_EQ(e2e::Occurrences(transcript, told), 1) << told << "\n" << transcript;
  EXPECT_EQ(temp_.ReadFile("root/Applications/Demo/a.txt"), "hello");
  EXPECT_TRUE(There("/Applications/Demo/setup.state"));
  EXPECT_FALSE(There(Registry));

  std::filesystem::remove(data + "/filler.bin");
  e2e::Result const again =
      harness_.Wait(Start(bundle, "again", e2e::PastTheChoices() + Wizard + "onsuccess | click | Exit\n"));
  EXPECT_EQ(again.status, 0) << again.errors << Transcript("again");
  EXPECT_FALSE(There("/Applications/Demo/setup.state.journal"));
  MXmlItem registry;
  registry.Load(Utf8(harness_.Host(Registry)));
  EXPECT_EQ(Text(registry.GetExistingSubItem(MString("DemoProduct"))->GetAttribute(MString("path"), MString())),
            "/Applications/Demo");
}

// A fresh installation stopped while it works leaves its own files in /Applications/Demo; the next
// run into that folder asks nothing about them, takes them back and installs as into a clean
// folder, and its uninstaller then leaves nothing of either run behind.
TEST_F(E2EInstallationFolderTest, AFolderAStoppedInstallationLeftIsNoFolderOfOtherItems) {
  std::string const bundle = InstallerBundle();
  e2e::Result const stopped =
      harness_.Wait(Start(bundle, "stopped", e2e::PastTheChoices() + Wizard + "processing | stop\n"));
  ASSERT_EQ(stopped.status, 0) << stopped.errors << Transcript("stopped");
  ASSERT_TRUE(There("/Applications/Demo/setup.state.lock")) << Transcript("stopped");
  ASSERT_FALSE(There("/Applications/Demo/setup.state"));

  e2e::Result const again =
      harness_.Wait(Start(bundle, "again", e2e::PastTheChoices() + Wizard + "onsuccess | click | Exit\n"));
  std::string const transcript = Transcript("again");
  EXPECT_EQ(again.status, 0) << again.errors << transcript;
  EXPECT_EQ(e2e::Occurrences(transcript, "box "), 0) << transcript;
  EXPECT_EQ(temp_.ReadFile("root/Applications/Demo/a.txt"), "hello");
  EXPECT_FALSE(There("/Applications/Demo/Demo"));

  e2e::Result const removed = harness_.Wait(
      Start("/Applications/Demo/setup.app", "removed",
            "window uninstaller | click | Uninstall\nbox Uninstallation | answer | Button0\n"));
  EXPECT_EQ(removed.status, 0) << removed.errors << Transcript("removed");
  EXPECT_FALSE(There("/Applications/Demo")) << Transcript("removed");
}

// A full disk under /Library at the start, where the elevated installer copies the data it may not
// rely on in place: the user is told which write failed and where, and that the installer is
// whole, never that it is corrupt. Nothing is installed.
TEST_F(E2EInstallationFolderTest, AFullDiskUnderLibraryAtTheStartSaysWhichWriteFailed) {
  std::string const library = harness_.Host("/Library");
  std::filesystem::create_directories(library);
  ASSERT_EQ(mount("tmpfs", library.c_str(), "tmpfs", 0, "size=1m,mode=0755"), 0);
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } const unmount{library};
  std::filesystem::create_directories(library + "/Application Support/Quorvant/tmp");
  {
    std::ofstream filler(library + "/filler.bin", std::ios::binary);
    std::string const chunk(1 << 16, 'f');
    for (int i = 0; i < 32 && filler; ++i) filler.write(chunk.data(), chunk.size()).flush();
  }
  // The user's download, which root copies before it relies on it.
  std::string const bundle = InstallerBundle();
  ASSERT_EQ(chown(harness_.Host(bundle + "/Contents/Resources/setup.dat").c_str(), 4321, 4321), 0);
  e2e::Result const r = harness_.Wait(Start(bundle, "full", "box Error writing | answer | Button0\n"));
  std::string const transcript = Transcript("full");
  EXPECT_EQ(r.status, 255) << "a run that installed nothing fails" << r.errors << transcript;
  EXPECT_EQ(e2e::Occurrences(transcript, "corrupt"), 0) << transcript;
  EXPECT_EQ(e2e::Occurrences(transcript,
                             "Error writing to file \"/Library/Application Support/Quorvant/tmp\". Probably disk "
                             "full.\\n\\nSetup copies its installer data there to check and install them. The "
                             "installer itself is not damaged: make room on that disk, then start it again."),
            1)
      << transcript;
  EXPECT_FALSE(There("/Applications/Demo"));
}

// Root installed the product into /Applications/Demo; the installer is started again by the user,
// who declines the relaunch with administrator rights. The folder page's Next says that
// administrator rights are needed to change root's folder and how to get them, and the page
// stays: root's files as they were and no lock file left. A lock file of root's there (its run at
// work, or killed) is a run under way: the user is told so, nothing is written and the wizard is
// back on the folder page.
TEST_F(E2EInstallationFolderTest, AUsersRunOnRootsFolderIsToldThatAdministratorRightsAreNeeded) {
  std::string const bundle = InstallerBundle();
  e2e::Result const installed =
      harness_.Wait(Start(bundle, "root", e2e::PastTheChoices() + Wizard + "onsuccess | click | Exit\n"));
  ASSERT_EQ(installed.status, 0) << installed.errors << Transcript("root");
  ASSERT_EQ(temp_.ReadFile("root/Applications/Demo/a.txt"), "hello");
  harness_.InstallFakePkexec(e2e::Pkexec::Refuse126);
  std::string const transcript = "/Users/tester/transcript";
  std::string const lock = "/Applications/Demo/setup.state.lock";
  std::string const refusal =
      "\"Administrator rights are needed to change \"/Applications/Demo\". Start Setup again and enter an "
      "administrator's password when it asks for administrator permissions, or choose a folder of your own.\"";
  struct Row {
    char const* name;
    bool rootsLock;
  } const rows[] = {
      {"no lock file", false},
      {"root's lock file", true},
  };
  for (Row const& row : rows) {
    if (row.rootsLock) {
      temp_.WriteFile("root" + lock, "");
      ASSERT_EQ(chmod(harness_.Host(lock).c_str(), 0600), 0);
    }
    std::string const before = harness_.RootsObjects();
    std::filesystem::remove(harness_.Host(transcript));
    temp_.WriteFile("root/Users/tester/script", e2e::ScriptHead(transcript) + "box administrator | answer | Button0\n" +
                                                    e2e::PastTheChoices() + "box Administrator rights | answer | Button0\n" + Wizard +
                                                    "directories | click | Exit\nbox Are you sure | answer | Button0\n");
    e2e::Result const r = harness_.Run(
        "/usr/bin/setpriv", {"--reuid=4321", "--regid=4321", "--clear-groups", bundle + "/Contents/MacOS/setup.bin"},
        {e2e::PathWithPkexec, "HOME=/Users/tester", "MSETUP_SCRIPT=/Users/tester/script"}, 30000);
    std::string const shown = temp_.Present("root" + transcript) ? temp_.ReadFile("root" + transcript) : std::string();
    EXPECT_EQ(r.status, 0) << row.name << r.errors << shown;
    EXPECT_EQ(e2e::Occurrences(shown, refusal), 1) << row.name << "\n" << shown;
    for (char const* other : {"Could not", "already under way", "onerror"})
      EXPECT_EQ(e2e::Occurrences(shown, other), 0) << row.name << ": " << other << "\n" << shown;
    EXPECT_EQ(harness_.RootsObjects(), before) << row.name;
    EXPECT_EQ(There(lock), row.rootsLock) << row.name;
    std::filesystem::remove(harness_.Host(lock));
  }
}

// The folder page's Browse dialog creates, renames and deletes with the rights of the user the run
// is elevated for: in another user's home, in a root folder holding another product's
// installation and in a root folder of the system no command is offered and nothing changes; in
// the user's own folder each is done, and what it makes is the user's.
TEST_F(E2EInstallationFolderTest, TheBrowseDialogChangesFoldersWithTheUsersRightsOnly) {
  auto folder = [&](std::string const& path, uid_t owner, mode_t mode) {
    std::filesystem::create_directories(harness_.Host(path));
    ASSERT_EQ(chown(harness_.Host(path).c_str(), owner, owner), 0);
    ASSERT_EQ(chmod(harness_.Host(path).c_str(), mode), 0);
  };
  struct Row {
    char const* folder;
    char const* command;
    bool done;
    char const* changed;  // what is there once the command is done
  } const rows[] = {
      {"/Users/victim", "delete", false, ""},
      {"/Users/victim", "create", false, ""},
      {"/Sentinel/products", "delete", false, ""},
      {"/Sentinel/etc", "rename", false, ""},
      {"/Users/tester/Own", "create", true, "/Users/tester/Own/made"},
      {"/Users/tester/Own/old", "rename", true, "/Users/tester/Own/made"},
      {"/Users/tester/Own/gone", "delete", true, ""},
  };
  // Every object of the three folders with its owner.
  auto objects = [&] {
    std::string text;
    for (char const* top : {"/Users/victim", "/Users/tester/Own", "/Sentinel"}) {
      std::error_code gone;
      for (auto const& entry : std::filesystem::recursive_directory_iterator(harness_.Host(top), gone)) {
        struct stat st;
        if (lstat(entry.path().c_str(), &st) == 0)
          text += entry.path().string().substr(harness_.Host("").size()) + " " + std::to_string(st.st_uid) + "\n";
      }
    }
    return text;
  };
  std::string const bundle = InstallerBundle();
  for (Row const& row : rows) {
    std::filesystem::remove_all(harness_.Host("/Sentinel"));
    std::filesystem::remove_all(harness_.Host("/Users/victim"));
    std::filesystem::remove_all(harness_.Host("/Users/tester/Own"));
    folder("/Users/victim", 4322, 0700);
    temp_.WriteFile("root/Users/victim/data", "the victim's");
    folder("/Sentinel/products/DemoB", 0, 0755);
    temp_.WriteFile("root/Sentinel/products/DemoB/setup.state", "<setup/>");
    temp_.WriteFile("root/Sentinel/etc/passwd", "root's");
    folder("/Users/tester/Own/old", e2e::TesterUid, 0755);
    folder("/Users/tester/Own/gone/inner", e2e::TesterUid, 0755);
    folder("/Users/tester/Own/gone", e2e::TesterUid, 0755);
    folder("/Users/tester/Own", e2e::TesterUid, 0755);
    std::string const before = objects();
    e2e::Result const r = harness_.Wait(Start(
        bundle, "run",
        std::string(Wizard) + "components | click | Next\n" + Wizard + "directories | click | destinationbrowse\n" +
            "window Directory_ | pick | " + row.folder + "\nwindow Directory_ | click | " + row.command +
            "\nwindow EditDialog | type | Editor | made\nwindow EditDialog | click | Ok\n"
            "box Are you sure | answer | Button0\nbox could not | answer | Button0\n"
            "window Directory_ | end | cancel\n" +
            Wizard + "directories | stop\n"));
    std::string const transcript = Transcript("run");
    std::string const label = std::string(row.command) + " " + row.folder;
    EXPECT_EQ(r.status, 0) << label << r.errors << transcript;
    EXPECT_NE(transcript.find("picked " + std::string(row.folder)), std::string::npos) << label << transcript;
    // A command the user may not give is not offered: no question, no prompt, no failure.
    EXPECT_EQ(e2e::Occurrences(transcript, "rule 5 type") + e2e::Occurrences(transcript, "rule 7 answer"),
              row.done ? 1 : 0)
        << label << transcript;
    EXPECT_EQ(e2e::Occurrences(transcript, "rule 8 answer"), 0) << label << transcript;
    std::string const after = objects();
    if (!row.done) {
      EXPECT_EQ(after, before) << label;
      continue;
    }
    EXPECT_NE(after, before) << label;
    if (*row.changed) {
      struct stat st;
      ASSERT_EQ(lstat(harness_.Host(row.changed).c_str(), &st), 0) << label;
      EXPECT_EQ(st.st_uid, e2e::TesterUid) << label;
    }
    if (std::string(row.command) != "create") {
      EXPECT_FALSE(There(row.folder)) << label;
    }
  }
}

// Elevated for the user, a folder among another user's that the user may not change (in their
// private home) is refused on the folder page in words that name only what the user may see:
// nothing is asked about the items there and nothing is made, also where the folder holds items.
TEST_F(E2EInstallationFolderTest, AFolderInAnotherUsersPrivateHomeIsRefusedBeforeAnythingIsAskedOrMade) {
  std::string const emptied = "\x04" + std::string(400, '\x08');
  std::string const refusal =
      "\"\"/Users/victim\" is a folder you may not change. Please choose a folder of your own.\" buttons Close";
  auto objects = [&] {
    std::string text;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(harness_.Host("/Users/victim")))
      text += entry.path().string().substr(harness_.Host("").size()) + "\n";
    return text;
  };
  std::string const bundle = InstallerBundle();
  for (char const* folder : {"/Users/victim/Demo", "/Users/victim/Library"}) {
    std::filesystem::remove_all(harness_.Host("/Users/victim"));
    temp_.WriteFile("root/Users/victim/Library/Preferences/secret.plist", "the victim's");
    for (char const* made : {"/Users/victim", "/Users/victim/Library", "/Users/victim/Library/Preferences"}) {
      ASSERT_EQ(chown(harness_.Host(made).c_str(), 4322, 4322), 0);
      ASSERT_EQ(chmod(harness_.Host(made).c_str(), 0700), 0);
    }
    std::string const before = objects();
    e2e::Result const r = harness_.Wait(Start(
        bundle, "run",
        std::string(Wizard) + "components | click | Next\n" + Wizard + "directories | type | destination | \"" +
            emptied + folder + "\"\n" + Wizard + "directories | click | Next\nbox already holds | answer | Button0\n" +
            "box may not change | answer | Button0\n" + Wizard + "directories | stop\n"));
    std::string const transcript = Transcript("run");
    EXPECT_EQ(r.status, 0) << folder << r.errors << transcript;
    EXPECT_EQ(e2e::Occurrences(transcript, refusal), 1) << folder << transcript;
    EXPECT_EQ(e2e::Occurrences(transcript, "box \""), 1) << folder << ": no other box, no question\n" << transcript;
    EXPECT_EQ(objects(), before) << folder;
    EXPECT_FALSE(There("/Applications/Demo")) << folder;
  }
}

}  // namespace
}  // namespace e2einstallationfoldertest
