// The uninstaller end to end: a product installed through the wizard in the private root, then
// its installed copy started as pkexec starts it for user 4321, with the note endpoint on port 80.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "E2EHarness.h"
#include "core/MDateTime.h"
#include "installer/MSetupConfig.h"
#include "io/MMD5Stream.h"
#include "io/MXmlItem.h"
#include "tests/installer/FormFieldsSupport.h"
#include "tests/installer/PayloadTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MTestText.h"

namespace e2euninstalltest {
namespace {

constexpr char const* Rich =
    "<b>Uninstallation has been completed.</b><p><p>Some of the files could not be deleted. You may delete them "
    "manually, but they are completely harmless.";
constexpr char const* Plain = "Uninstallation has been completed.";
constexpr char const* Installed = "/Applications/Demo/setup.app";
constexpr char const* Registry = "/Library/Application Support/Quorvant/MInstallations.dat";
constexpr char const* Log = "/Users/tester/Library/Application Support/Quorvant/InstallerLog.txt";

class E2EUninstallTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string const reason = e2e::Harness::Unavailable();
    if (!reason.empty()) GTEST_SKIP() << reason;
  }

  // The program of the bundle as pkexec starts it for user 4321, with the rules.
  e2e::Result RunElevated(std::string const& bundle, std::string const& rules,
                          std::vector<std::string> const& arguments = {"root"},
                          std::string const& path = "PATH=/usr/bin:/bin") {
    std::filesystem::remove(temp_.At("transcript"));
    temp_.WriteFile("script", e2e::ScriptHead(temp_.At("transcript")) + rules);
    return harness_.Run(bundle + "/Contents/MacOS/setup.bin", arguments,
                        {path, "HOME=/Users/tester", "PKEXEC_UID=4321", "MSETUP_SCRIPT=" + temp_.At("script")},
                        20000);
  }
  // The program of the bundle started by an administrator from a root shell (pkexec names root) or
  // with sudo: root's own run, with no user to act for.
  e2e::Result RunAsRootItself(std::string const& bundle, std::string const& rules) {
    std::filesystem::remove(temp_.At("transcript"));
    temp_.WriteFile("script", e2e::ScriptHead(temp_.At("transcript")) + rules);
    return harness_.Run(bundle + "/Contents/MacOS/setup.bin", {"root"},
                        {"PATH=/usr/bin:/bin", "HOME=/var/root", "PKEXEC_UID=0", "SUDO_UID=4321",
                         "MSETUP_SCRIPT=" + temp_.At("script")},
                        20000);
  }
  std::string Transcript() { return temp_.Present("transcript") ? temp_.ReadFile("transcript") : std::string(); }
  bool Gone(std::string const& inside) const {
    struct stat s;
    return lstat(harness_.Host(inside).c_str(), &s) != 0;
  }

  // Installs D1 through the wizard into folder (its files into files, "{destination}" by default),
  // with a menu shortcut in "Demo" and a desktop shortcut to a.txt; then puts a second product's
  // entry into the registry. More definition elements may follow the first "files".
  void Install(std::string const& files = "{destination}", std::string const& folder = "/Applications/Demo",
               std::string const& more = "", std::string const& file = "a.txt") {
    std::string const bundle = harness_.MakeBundle("/Users/tester/Downloads", "setup", M_SETUP_PROGRAM);
    MXmlItem header;
    payloadtest::ParseXml("<setup name=\"Demo Product\"><directory id=\"destination\" name=\"Folder\" default=\"" +
                              folder + "\"/><files enabled=\"1\" destination=\"" + files +
                              "\"><file name=\"" + file + "\" op=\"create\" filestart=\"0\" filesize=\"5\"/></files>" + more +
                              "<shortcutdirectory name=\"Demo\"><shortcut name=\"A\" destination=\"" + files +
                              "/a.txt\"/></shortcutdirectory><shortcut name=\"Desk\" desktop=\"1\" destination=\"" +
                              files + "/a.txt\"/><onsuccess><info type=\"success\"/></onsuccess></setup>",
                          header);
    temp_.WriteFile("root" + bundle + "/Contents/Resources/setup.dat", payloadtest::PayloadWithData(header, "hello"));
    e2e::Result const r =
        RunElevated(bundle, e2e::PastTheChoices() + "window Demo Product installer @ onsuccess | click | Exit\n");
    ASSERT_EQ(r.status, 0) << r.errors << Transcript();
    std::string installed = files;
    installed.replace(0, std::string("{destination}").size(), folder);
    ASSERT_FALSE(Gone(installed + "/" + file)) << Transcript();
    ASSERT_FALSE(Gone("/Library/Application Support/Quorvant/Menu/Demo/A"));
    ASSERT_FALSE(Gone("/Users/tester/Desktop/Desk"));
    MXmlItem registry;
    registry.Load(Utf8(harness_.Host(Registry)));
    if (!registry.HasSubItem(MString("Other"))) new MXmlItem(registry, MString("Other"));
    registry.Save(Utf8(harness_.Host(Registry)), 0, MString("utf-8"));
  }

  // Nothing left of an earlier case: the product's folder, the desktop links, the registry.
  void StartAfresh() {
    std::filesystem::remove_all(harness_.Host("/Applications/Demo"));
    std::filesystem::remove_all(harness_.Host("/Users/tester/Desktop"));
    std::filesystem::remove(harness_.Host(Registry));
  }

  std::vector<std::string> RegistryEntries() const {
    MXmlItem registry;
    registry.Load(Utf8(harness_.Host(Registry)));
    std::vector<std::string> names;
    for (int i = 0; i < registry.GetSubItemCount(); ++i) names.push_back(Text(registry.GetSubItemAt(i)->GetName()));
    return names;
  }

  // Everything the installation made is gone, the other registry entry stays, the log names the
  // removal in files.
  void ExpectRemoved(std::string const& files) {
    for (char const* path : {"/Applications/Demo", "/Library/Application Support/Quorvant/Menu/Demo",
                             "/Users/tester/Desktop/Desk"})
      EXPECT_TRUE(Gone(path)) << path;
    EXPECT_FALSE(Gone("/Library/Application Support/Quorvant/Menu"));
    EXPECT_EQ(RegistryEntries(), std::vector<std::string>{"Other"});
    EXPECT_EQ(temp_.ReadFile("root" + std::string(Log)),
              "Performing installation\nInitiating install to " + files + "\nProcessing file \"" + files +
                  "/a.txt\" operation create\nDeleting file " + files + "/a.txt\nDeleting directory " + files + "\n");
    struct stat s;
    ASSERT_EQ(lstat(harness_.Host(Log).c_str(), &s), 0);
    EXPECT_EQ(s.st_uid, e2e::TesterUid);
  }

  MTempFolder temp_;
  e2e::Harness harness_{temp_};
};

// The window, the note's raw request and the removal of D1, whose files lie in its main folder:
// the folder goes last, so nothing failed.
TEST_F(E2EUninstallTest, TheNoteAndTheRemoval) {
  LoopbackServer::Step ok;
  ok.reply = "HTTP/1.0 200 OK\nContent-Length: 0\n\n";
  LoopbackServer server(harness_.Listen(80), {ok});
  ASSERT_EQ(server.Port(), 80);
  Install();
  int const year = MDateTime::GetCurrentUTC().date.year;
  e2e::Result const r = RunElevated(Installed,
                                    "window uninstaller | text | gradient\n"
                                    "window uninstaller | text | top\n"
                                    "window uninstaller | check | option2 | 1\n"
                                    "window uninstaller | type | details | \"  C  \"\n"
                                    "window uninstaller | click | Uninstall\n"
                                    "box Uninstallation | answer | Button0\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  std::string const transcript = Transcript();
  for (std::string const& line : std::vector<std::string>{"window uninstaller \"Uninstaller\"", "text gradient \"Demo Product uninstaller\"",
        "text top \"Are you sure you want to uninstall Demo Product?\"", "\"" + std::string(Plain) + "\" buttons"})
    EXPECT_NE(transcript.find(line), std::string::npos) << line << "\n" << transcript;

  std::vector<std::string> const requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  std::string const& request = requests[0];
  std::size_t const end = request.find("\n\n");
  ASSERT_NE(end, std::string::npos) << request;
  std::string const body = request.substr(end + 2);
  EXPECT_EQ(request.substr(0, end + 2), "POST /submitnoteprog.php HTTP/1.0\n"
                                        "Content-Type: application/x-www-form-urlencoded\n"
                                        "Content-Length: " + std::to_string(body.size()) +
                                            "\nHost: 127.0.0.1:80\nConnection: Close\n\n");
  auto const fields = formtest::Fields(body);
  std::string const subject = "UNINSTALLATION - Demo Product";
  ASSERT_EQ(fields.size(), 4u) << body;
  EXPECT_EQ(fields[0], (std::pair<std::string, std::string>{"email", ""}));
  EXPECT_EQ(fields[1], (std::pair<std::string, std::string>{"text", "It is too slow.\n\n\nC"}));
  EXPECT_EQ(fields[2], (std::pair<std::string, std::string>{"subject", subject}));
  EXPECT_EQ(fields[3].first, "hash");
  bool hashMatches = false;
  for (int y : {year, year + 1})
    hashMatches = hashMatches || fields[3].second == Text(MMD5Stream::Get(Utf8(
                                                         std::to_string(static_cast<long long>(y) *
                                                                        MSetupConfig::NoteConstant) +
                                                         subject)));
  EXPECT_TRUE(hashMatches) << fields[3].second;

  ExpectRemoved("/Applications/Demo");
}

// A note server that takes the note and never answers holds neither the window nor the removal:
// the removal runs and its plain box is answered while the note waits, and the run ends well
// before the note's reply would time out (30 s), the note given up.
TEST_F(E2EUninstallTest, ANoteServerThatNeverAnswersHoldsNothing) {
  Install();
  // Started only now: it waits a few seconds at most for its connection.
  LoopbackServer::Step silent;
  silent.end = LoopbackServer::Step::End::HoldUntilReleased;
  LoopbackServer server(harness_.Listen(80), {silent});
  ASSERT_EQ(server.Port(), 80);
  auto const start = std::chrono::steady_clock::now();
  e2e::Result const r = RunElevated(Installed,
                                    "window uninstaller | check | option2 | 1\n"
                                    "window uninstaller | click | Uninstall\n"
                                    "box Uninstallation | answer | Button0\n");
  auto const took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_FALSE(r.timedOut);
  // Well short of the reply's 30 s, with room for a sanitizer's build on a busy machine.
  EXPECT_LT(took, std::chrono::seconds(20));
  EXPECT_NE(Transcript().find("\"" + std::string(Plain) + "\" buttons"), std::string::npos) << Transcript();
  std::vector<std::string> const requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].find("text=It%20is%20too%20slow%2E"), std::string::npos) << requests[0];
  ExpectRemoved("/Applications/Demo");
}

// D2 installs into a folder of its own, which the engine can remove: the plain box.
TEST_F(E2EUninstallTest, AProductInItsOwnFolderEndsWithThePlainBox) {
  Install("{destination}/Files");
  e2e::Result const r = RunElevated(Installed,
                                    "window uninstaller | click | Uninstall\n"
                                    "box Uninstallation | answer | Button0\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(Transcript().find("\"" + std::string(Plain) + "\" buttons"), std::string::npos) << Transcript();
  ExpectRemoved("/Applications/Demo/Files");
}

constexpr char const* NotRemoved = "<b>Uninstallation could not remove Demo Product.</b>";

// The box of a completed removal that kept the items the installation did not put into the folder.
std::string Kept(std::string const& folder, std::vector<std::string> const& names) {
  std::string text = "<b>Uninstallation has been completed.</b><p><p>" + folder +
                     " holds these items, which the installation did not put there. They were kept, and the folder "
                     "with them:";
  for (std::string const& name : names) text += "<li>" + name + "</li>";
  return text;
}

// D1 in a folder of the user's home that only root may change, its record the user's: elevated
// for the user, the uninstaller removes with the user's rights and deletes nothing. The product
// stays registered with its state file and its installer copy, and the box says so, naming the
// file the user's rights could not remove and whose word the record is, never that the
// uninstallation completed; once the folder is the user's a second run removes everything. With
// the record root's as well, the installation is root's own and root removes it.
TEST_F(E2EUninstallTest, ARemovalThatDeletesNothingKeepsTheProductAndSaysSo) {
  Install("{destination}", "/Users/tester/Demo");
  std::string const copy = "/Users/tester/Demo/setup.app";
  std::string const folder = harness_.Host("/Users/tester/Demo");
  auto ownAll = [&](unsigned owner) {
    ASSERT_EQ(lchown(folder.c_str(), owner, owner), 0);
    for (auto const& entry : std::filesystem::recursive_directory_iterator(folder))
      ASSERT_EQ(lchown(entry.path().c_str(), owner, owner), 0) << entry.path();
  };
  std::string const rules = "window uninstaller | click | Uninstall\nbox Uninstallation | answer | Button0\n";
  // Root's files under a record of the user's.
  ownAll(0);
  ASSERT_EQ(lchown((folder + "/setup.state").c_str(), e2e::TesterUid, e2e::TesterUid), 0);
  e2e::Result r = RunElevated(copy, rules);
  EXPECT_EQ(r.status, 255) << r.errors;  // a removal that left installed items failed
  std::string transcript = Transcript();
  EXPECT_NE(transcript.find("\"" + std::string(NotRemoved) +
                            "<p><p>These items that the record names could not be removed with the rights of "
                            "tester:<li>a.txt</li><p><p>The record, /Users/tester/Demo/setup.state, is not this "
                            "installation's own alone: tester could have changed it. What it names was removed with "
                            "the rights of tester only; nothing else was touched.\""),
            std::string::npos)
      << transcript;
  EXPECT_EQ(transcript.find("has been completed"), std::string::npos) << transcript;
  for (char const* kept : {"/Users/tester/Demo/a.txt", "/Users/tester/Demo/setup.state",
                           "/Users/tester/Demo/setup.app/Contents/MacOS/setup.bin"})
    EXPECT_FALSE(Gone(kept)) << kept;
  EXPECT_EQ(RegistryEntries(), (std::vector<std::string>{"DemoProduct", "Other"}));

  ownAll(e2e::TesterUid);
  r = RunElevated(copy, rules);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(Transcript().find("\"" + std::string(Plain) + "\" buttons"), std::string::npos) << Transcript();
  EXPECT_TRUE(Gone("/Users/tester/Demo"));
  EXPECT_EQ(RegistryEntries(), std::vector<std::string>{"Other"});

  // Root's own installation, its folder and record root's alone: root removes it, in the home too.
  Install("{destination}", "/Users/tester/Demo");
  ownAll(0);
  r = RunElevated(copy, rules);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(Transcript().find("\"" + std::string(Plain) + "\" buttons"), std::string::npos) << Transcript();
  EXPECT_TRUE(Gone("/Users/tester/Demo"));
  EXPECT_EQ(RegistryEntries(), std::vector<std::string>{"Other"});
}

// What the user left in the product's folder keeps that folder, and nothing more: the removal
// completes (the registry entry, the state file and the installer copy go) and its box names
// exactly the items kept: an empty folder of the user's; a file of the user's in a product folder
// beside a folder of the user's; a file of the user's at the top.
TEST_F(E2EUninstallTest, TheUsersItemsKeepTheFolderAndTheRemovalCompletes) {
  struct Case {
    char const* what;
    char const* files;
    std::vector<std::string> make;  // the user's items: a name ending in "/" is a folder
    std::vector<std::string> named;
  } const cases[] = {
      {"an empty folder of the user's", "{destination}", {"New folder/"}, {"New folder/"}},
      {"a file in a product folder beside a folder of the user's",
       "{destination}/Files",
       {"Files/mine.txt", "Files/Notes/todo.txt"},
       {"Files/Notes/", "Files/mine.txt"}},
      {"a file at the top", "{destination}/Files", {"mine.txt"}, {"mine.txt"}},
  };
  std::string const rules = "window uninstaller | click | Uninstall\nbox Uninstallation | answer | Button0\n";
  std::string const main = "/Applications/Demo";
  for (Case const& c : cases) {
    StartAfresh();
    Install(c.files);
    for (std::string const& item : c.make) {
      if (item.back() == '/')
        std::filesystem::create_directories(harness_.Host(main + "/" + item));
      else
        temp_.WriteFile("root" + main + "/" + item, "mine");
    }
    e2e::Result const r = RunElevated(Installed, rules);
    EXPECT_EQ(r.status, 0) << c.what << r.errors;
    std::string const transcript = Transcript();
    EXPECT_NE(transcript.find("\"" + Kept(main, c.named) + "\" buttons"), std::string::npos) << c.what << transcript;
    for (std::string const& item : c.make) EXPECT_FALSE(Gone(main + "/" + item)) << c.what << ": " << item;
    for (std::string const& gone : {main + "/setup.state", main + "/setup.app", main + "/a.txt",
                                    main + "/Files/a.txt", main + "/setup.state.lock"})
      EXPECT_TRUE(Gone(gone)) << c.what << ": " << gone;
    for (char const* path : {"/Library/Application Support/Quorvant/Menu/Demo", "/Users/tester/Desktop/Desk"})
      EXPECT_TRUE(Gone(path)) << c.what << ": " << path;
    EXPECT_EQ(RegistryEntries(), std::vector<std::string>{"Other"}) << c.what;
  }
}

// A folder goes only when the installation made it: one that was there before stays, even when
// empty (the proposed folder made beforehand; /Applications itself, typed over the proposal and
// confirmed), and a deep path the installation made leaves nothing.
TEST_F(E2EUninstallTest, FoldersGoOnlyWhenTheInstallationMadeThem) {
  std::string deep = "/Applications/n1";
  for (int i = 2; i <= 19; ++i) deep += "/n" + std::to_string(i);
  struct Case {
    char const* what;
    std::string folder;
    std::string before;  // made before the installation; empty: none
    std::string gone;    // the highest folder that goes
    std::string stays;
  } const cases[] = {
      {"an empty folder there before", "/Applications/Mine", "/Applications/Mine", "", "/Applications/Mine"},
      {"a deep path of new folders", deep, "", "/Applications/n1", "/Applications"},
  };
  std::string const rules = "window uninstaller | click | Uninstall\nbox Uninstallation | answer | Button0\n";
  for (Case const& c : cases) {
    StartAfresh();
    if (!c.before.empty()) std::filesystem::create_directories(harness_.Host(c.before));
    Install("{destination}", c.folder);
    e2e::Result const r = RunElevated(c.folder + "/setup.app", rules);
    EXPECT_EQ(r.status, 0) << c.what << r.errors;
    EXPECT_NE(Transcript().find("\"" + std::string(Plain) + "\" buttons"), std::string::npos) << c.what << Transcript();
    if (!c.gone.empty()) {
      EXPECT_TRUE(Gone(c.gone)) << c.what;
    }
    EXPECT_FALSE(Gone(c.stays)) << c.what;
    EXPECT_TRUE(Gone(c.folder + "/a.txt")) << c.what;
    EXPECT_EQ(RegistryEntries(), std::vector<std::string>{"Other"}) << c.what;
  }
}

// A second installer of the product over the first, into the folder it proposes: the uninstaller
// removes what both installed and completes; a file of the user's there is the one item it names
// as kept, with the folder.
TEST_F(E2EUninstallTest, AnInstallationOverAnEarlierOneIsRemovedWhole) {
  struct Case {
    char const* what;
    std::vector<std::string> mine;
  } const cases[] = {{"nothing of the user's", {}}, {"a file of the user's", {"mine.txt"}}};
  std::string const rules = "window uninstaller | click | Uninstall\nbox Uninstallation | answer | Button0\n";
  std::string const main = "/Applications/Demo";
  for (Case const& c : cases) {
    StartAfresh();
    Install();
    Install("{destination}", main, "", "b.txt");
    ASSERT_FALSE(Gone(main + "/a.txt")) << c.what;
    for (std::string const& item : c.mine) temp_.WriteFile("root" + main + "/" + item, "mine");
    e2e::Result r = RunElevated(Installed, rules);
    EXPECT_EQ(r.status, 0) << c.what << r.errors;
    EXPECT_TRUE(Gone(main + "/a.txt")) << c.what;
    EXPECT_TRUE(Gone(main + "/b.txt")) << c.what;
    if (!c.mine.empty()) {
      EXPECT_NE(Transcript().find("\"" + Kept(main, c.mine) + "\" buttons"), std::string::npos) << c.what << Transcript();
      EXPECT_TRUE(Gone(main + "/setup.state")) << c.what;
      for (std::string const& item : c.mine) EXPECT_FALSE(Gone(main + "/" + item)) << c.what;
    } else {
      EXPECT_NE(Transcript().find("\"" + std::string(Plain) + "\" buttons"), std::string::npos) << c.what << Transcript();
      EXPECT_TRUE(Gone("/Applications/Demo")) << c.what;
    }
    for (char const* path : {"/Library/Application Support/Quorvant/Menu/Demo", "/Users/tester/Desktop/Desk"})
      EXPECT_TRUE(Gone(path)) << c.what << ": " << path;
    EXPECT_EQ(RegistryEntries(), std::vector<std::string>{"Other"}) << c.what;
  }
}

// D1 with a second file in a folder of the user's home that only root may change: that file
// stays, the product's own folder goes, and the box is the one of a few files left behind.
TEST_F(E2EUninstallTest, AFileLeftOutsideTheRemovedFolderIsTheFewFilesBox) {
  Install("{destination}", "/Applications/Demo",
          "<files enabled=\"1\" destination=\"/Users/tester/Data\"><file name=\"b.txt\" op=\"create\" "
          "filestart=\"0\" filesize=\"5\"/></files>");
  std::string const data = harness_.Host("/Users/tester/Data");
  ASSERT_FALSE(Gone("/Users/tester/Data/b.txt"));
  ASSERT_EQ(lchown(data.c_str(), 0, 0), 0);
  ASSERT_EQ(lchown((data + "/b.txt").c_str(), 0, 0), 0);
  e2e::Result const r =
      RunElevated(Installed, "window uninstaller | click | Uninstall\nbox Uninstallation | answer | Button0\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(Transcript().find("\"" + std::string(Rich) + "\""), std::string::npos) << Transcript();
  EXPECT_FALSE(Gone("/Users/tester/Data/b.txt"));
  EXPECT_TRUE(Gone("/Applications/Demo"));
  EXPECT_EQ(RegistryEntries(), std::vector<std::string>{"Other"});
}

// One installation, several starts of its copy: Cancel; a data file in the bundle; "update" with
// the relaunch granted; and last an edited state, which removes only what the installation made,
// following no link.
TEST_F(E2EUninstallTest, RoadsInAndAnEditedState) {
  Install();
  // Cancel: nothing is sent, removed or logged.
  auto server = std::make_unique<LoopbackServer>(harness_.Listen(80), std::vector<LoopbackServer::Step>{});
  e2e::Result r = RunElevated(Installed, "window uninstaller | click | Cancel\n");
  EXPECT_TRUE(server->Requests().empty());
  server.reset();
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(Transcript().find("window uninstaller \"Uninstaller\""), std::string::npos) << Transcript();
  EXPECT_FALSE(Gone("/Applications/Demo/a.txt"));
  EXPECT_EQ(RegistryEntries(), (std::vector<std::string>{"DemoProduct", "Other"}));
  EXPECT_EQ(temp_.ReadFile("root" + std::string(Log)), "");

  // A data file in the installed copy: still the uninstaller, no integrity check before it.
  temp_.WriteFile("root" + std::string(Installed) + "/Contents/Resources/setup.dat", "data");
  temp_.WriteFile("root" + std::string(Installed) + "/Contents/Resources/setup.dat.md5", "0\n");
  r = RunElevated(Installed, "window uninstaller | click | Cancel\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(Transcript().find("Wait please"), std::string::npos) << Transcript();
  EXPECT_NE(Transcript().find("window uninstaller"), std::string::npos) << Transcript();

  // "update" through a granted relaunch: the relaunched process sees only "root".
  harness_.InstallFakePkexec(e2e::Pkexec::Grant);
  std::filesystem::remove(temp_.At("transcript"));
  temp_.WriteFile("script", e2e::ScriptHead(temp_.At("transcript")) + "window uninstaller | click | Cancel\n");
  r = harness_.Run(std::string(Installed) + "/Contents/MacOS/setup.bin", {"update"},
                   {e2e::PathWithPkexec, "HOME=/Users/tester", "MSETUP_SCRIPT=" + temp_.At("script")}, 20000);
  EXPECT_EQ(r.status, 1) << r.errors;
  EXPECT_NE(Transcript().find("window uninstaller"), std::string::npos) << Transcript();

  // The state, handed to the user, edited to name a second product's file and folder and a
  // system folder: it is the user's word now, so nothing goes that the user could not remove,
  // the product's own files in root's folder included, and the box says so.
  temp_.WriteFile("root/Applications/Other/x.txt", "other");
  temp_.WriteFile("root/Applications/Other/d/y.txt", "other");
  temp_.WriteFile("root/System/Library/Keep/z.txt", "system");
  std::string const statePath = harness_.Host("/Applications/Demo/setup.state");
  MXmlItem state;
  state.Load(Utf8(statePath));
  auto addItem = [&](char const* folder, char const* kind, char const* name) {
    auto* item = new MXmlItem(state, MString("files"));
    item->SetAttribute(MString("enabled"), MString("1"));
    item->SetAttribute(MString("createpath"), MString("0"));
    item->SetAttribute(MString("currentpath"), Utf8(folder));
    auto* object = new MXmlItem(*item, Utf8(kind));
    object->SetAttribute(MString("name"), Utf8(name));
    object->SetAttribute(MString("op"), MString("create"));
  };
  addItem("/Applications/Other", "file", "x.txt");
  addItem("/Applications/Other", "dir", "d");
  addItem("/System/Library", "dir", "Keep");
  // Links are never followed: one the user planted in the home to a system folder, one inside the
  // installer copy to a folder outside.
  ASSERT_EQ(symlink("/System/Library", harness_.Host("/Users/tester/planted").c_str()), 0);
  ASSERT_EQ(lchown(harness_.Host("/Users/tester/planted").c_str(), e2e::TesterUid, e2e::TesterUid), 0);
  addItem("/Users/tester/planted", "dir", "Keep");
  temp_.WriteFile("root/Users/Shared/outside/keep.txt", "keep");
  ASSERT_EQ(symlink("/Users/Shared/outside", harness_.Host(std::string(Installed) + "/Contents/outside").c_str()), 0);
  state.Save(Utf8(statePath), 0, MString("utf-8"));
  ASSERT_EQ(chown(statePath.c_str(), e2e::TesterUid, e2e::TesterUid), 0);
  r = RunElevated(Installed, "window uninstaller | click | Uninstall\nbox Uninstallation | answer | Button0\n");
  EXPECT_EQ(r.status, 255) << r.errors;
  for (char const* kept : {"root/Applications/Other/x.txt", "root/Applications/Other/d/y.txt",
                           "root/System/Library/Keep/z.txt", "root/Users/Shared/outside/keep.txt",
                           "root/Applications/Demo/a.txt", "root/Applications/Demo/setup.state"})
    EXPECT_TRUE(temp_.Present(kept)) << kept;
  EXPECT_NE(Transcript().find("could not be removed with the rights of tester:<li>a.txt</li>"), std::string::npos)
      << Transcript();
  EXPECT_TRUE(Gone("/Users/tester/Desktop/Desk"));
  EXPECT_EQ(RegistryEntries(), (std::vector<std::string>{"DemoProduct", "Other"}));
}

// Root installed the product; its uninstaller is started by the user, who declines the relaunch
// with administrator rights. The run may not make the lock file in root's folder, and goes on as
// the user's: the window opens and the removal names what the user's rights could not remove,
// changing nothing else and leaving no lock file. A lock file of root's that the run may not open
// is root's run at work: the run says so and touches nothing.
TEST_F(E2EUninstallTest, WithoutAdministratorRightsTheRemovalIsTheUsersNotTheLocks) {
  Install();
  harness_.InstallFakePkexec(e2e::Pkexec::Refuse126);
  std::string const transcript = "/Users/tester/transcript";
  auto runAsTheUser = [&](std::string const& rules) {
    std::filesystem::remove(harness_.Host(transcript));
    temp_.WriteFile("root/Users/tester/script",
                    e2e::ScriptHead(transcript) + "box administrator | answer | Button0\n" + rules);
    return harness_.Run("/usr/bin/setpriv",
                        {"--reuid=4321", "--regid=4321", "--clear-groups", std::string(Installed) + "/Contents/MacOS/setup.bin"},
                        {e2e::PathWithPkexec, "HOME=/Users/tester", "MSETUP_SCRIPT=/Users/tester/script"}, 20000);
  };
  auto shown = [&] { return temp_.Present("root" + transcript) ? temp_.ReadFile("root" + transcript) : std::string(); };

  e2e::Result r = runAsTheUser("window uninstaller | click | Uninstall\nbox Uninstallation | answer | Button0\n");
  EXPECT_EQ(r.status, 255) << r.errors;
  EXPECT_EQ(shown().find("Could not acquire lock."), std::string::npos) << shown();
  EXPECT_NE(shown().find("window uninstaller \"Uninstaller\""), std::string::npos) << shown();
  // What stays is named in the user's terms, a.txt among it.
  for (char const* said : {"Uninstallation could not remove Demo Product.", "the rights of tester", "<li>a.txt</li>"})
    EXPECT_NE(shown().find(said), std::string::npos) << said << "\n" << shown();
  for (char const* kept : {"/Applications/Demo/a.txt", "/Applications/Demo/setup.state", "/Applications/Demo/setup.app",
                           "/Library/Application Support/Quorvant/Menu/Demo/A"})
    EXPECT_FALSE(Gone(kept)) << kept;
  EXPECT_TRUE(Gone("/Applications/Demo/setup.state.lock"));
  EXPECT_EQ(RegistryEntries(), (std::vector<std::string>{"DemoProduct", "Other"}));

  // Root's lock file, whether its run works or ended killed: the user's run cannot tell, so it
  // waits for root's.
  temp_.WriteFile("root/Applications/Demo/setup.state.lock", "");
  ASSERT_EQ(chmod(harness_.Host("/Applications/Demo/setup.state.lock").c_str(), 0600), 0);
  r = runAsTheUser("box already under way | answer | Button0\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(shown().find("\"This is already under way in another window. Please wait until it has finished.\""),
            std::string::npos)
      << shown();
  EXPECT_EQ(shown().find("window uninstaller"), std::string::npos) << shown();
  EXPECT_FALSE(Gone("/Applications/Demo/setup.state.lock"));
  EXPECT_FALSE(Gone("/Applications/Demo/a.txt"));
}

// The installed record as the test edits it: the installed state with one more "files" list.
std::string WithList(std::string const& state, std::string const& list) {
  std::size_t const end = state.rfind("</setup>");
  return end == std::string::npos ? state : state.substr(0, end) + list + state.substr(end);
}

// A second installation of the product elsewhere: the first's own uninstaller removes the first,
// its record being root's alone, though the registry now names the second; the registry entry
// stays with the installation it names, and the second's uninstaller removes that one and its
// entry.
TEST_F(E2EUninstallTest, ASecondInstallationElsewhereLeavesTheFirstRemovable) {
  Install();
  std::string const two = "/Applications/Demo Two";
  std::string const wizard = "window Demo Product installer @ ";
  e2e::Result r = RunElevated("/Users/tester/Downloads/setup.app",
                              wizard + "components | click | Next\n" + wizard +
                                  "directories | type | destination | \"\x04" + std::string(40, '\x08') + two +
                                  "\"\n" + wizard + "directories | click | Next\nbox as well? | answer | Yes\n" +
                                  wizard + "onsuccess | click | Exit\n");
  ASSERT_EQ(r.status, 0) << r.errors << Transcript();
  ASSERT_FALSE(Gone(two + "/a.txt")) << Transcript();
  std::string const rules = "window uninstaller | click | Uninstall\nbox Uninstallation | answer | Button0\n";
  r = RunElevated(Installed, rules);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(Transcript().find("\"" + std::string(Plain) + "\" buttons"), std::string::npos) << Transcript();
  EXPECT_TRUE(Gone("/Applications/Demo"));
  EXPECT_FALSE(Gone(two + "/a.txt"));
  EXPECT_EQ(RegistryEntries(), (std::vector<std::string>{"DemoProduct", "Other"}));
  r = RunElevated(two + "/setup.app", rules);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(Gone(two)) << Transcript();
  EXPECT_EQ(RegistryEntries(), std::vector<std::string>{"Other"});
}

// Root installed into a folder of the user's outside the home; the user replaced the record with
// one naming root's files in a root folder there. The record is the user's word: root removes
// only what the user could remove, the product's own file among it, and leaves root's files.
TEST_F(E2EUninstallTest, ARecordTheUserReplacedRemovesOnlyWhatTheUserCould) {
  std::filesystem::create_directories(harness_.Host("/Applications/Mine"));
  ASSERT_EQ(lchown(harness_.Host("/Applications/Mine").c_str(), e2e::TesterUid, e2e::TesterUid), 0);
  Install("{destination}", "/Applications/Mine");
  temp_.WriteFile("root/Applications/Mine/sys/data.txt", "root's");
  std::string const state = harness_.Host("/Applications/Mine/setup.state");
  std::string const replaced =
      WithList(temp_.ReadFile("root/Applications/Mine/setup.state"),
               "<files enabled=\"1\" currentpath=\"/Applications/Mine\"><dir name=\"sys\" op=\"create\">"
               "<file name=\"data.txt\" op=\"create\"/></dir></files>");
  ASSERT_TRUE(std::filesystem::remove(state));
  temp_.WriteFile("root/Applications/Mine/setup.state", replaced);
  ASSERT_EQ(lchown(state.c_str(), e2e::TesterUid, e2e::TesterUid), 0);
  e2e::Result const r =
      RunElevated("/Applications/Mine/setup.app",
                  "window uninstaller | click | Uninstall\nbox Uninstallation | answer | Button0\n");
  EXPECT_EQ(r.status, 255) << r.errors;
  EXPECT_EQ(temp_.ReadFile("root/Applications/Mine/sys/data.txt"), "root's") << Transcript();
  EXPECT_TRUE(Gone("/Applications/Mine/a.txt")) << Transcript();
  EXPECT_EQ(Transcript().find("has been completed"), std::string::npos) << Transcript();
  // The box names root's file as what the record names, not as an installed item, and sends
  // nobody to root for it.
  EXPECT_NE(Transcript().find("These items that the record names could not be removed with the rights of "
                              "tester:<li>sys/data.txt</li><p><p>The record, /Applications/Mine/setup.state, is not this "
                              "installation's own alone: tester could have changed it."),
            std::string::npos)
      << Transcript();
  for (char const* never : {"or as root", "installed items", "Delete them yourself"})
    EXPECT_EQ(Transcript().find(never), std::string::npos) << never << "\n" << Transcript();
}

// The record replaced by a second name of a root record elsewhere, which names a root file: of
// the product, in the same folder (the uninstaller, an installation over it), or of the product
// installed in another folder, which names that folder's file. Neither the uninstaller nor an
// installation over it takes it for the installation's own; the root file stays, as does the
// record elsewhere, and the box says whose the record may be before any other cause.
TEST_F(E2EUninstallTest, ALinkedRecordIsNotTheInstallations) {
  std::string const rules = "window uninstaller | click | Uninstall\nbox Uninstallation | answer | Button0\n";
  struct Row {
    char const* name;
    bool installedOver;
    std::string folder;  // the folder the record elsewhere was written for
    std::string named;   // the root file it names
  } const rows[] = {
      {"the uninstaller", false, "/Applications/Demo", "/Applications/Demo/sys.txt"},
      {"an installation over it", true, "/Applications/Demo", "/Applications/Demo/sys.txt"},
      {"another folder's record", false, "/Library/Keep", "/Library/Keep/data.txt"},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    StartAfresh();
    std::filesystem::remove_all(harness_.Host("/Library/Keep"));
    Install();
    temp_.WriteFile("root" + row.named, "root's");
    std::string elsewhere = WithList(temp_.ReadFile("root/Applications/Demo/setup.state"),
                                     "<files enabled=\"1\" currentpath=\"" + row.folder + "\"><file name=\"" +
                                         row.named.substr(row.folder.size() + 1) + "\" op=\"create\"/></files>");
    std::string const mainPath = "mainpath=\"/Applications/Demo\"";
    ASSERT_NE(elsewhere.find(mainPath), std::string::npos) << elsewhere;
    elsewhere.replace(elsewhere.find(mainPath), mainPath.size(), "mainpath=\"" + row.folder + "\"");
    temp_.WriteFile("root/Library/Keep/setup.state", elsewhere);
    std::string const state = harness_.Host("/Applications/Demo/setup.state");
    ASSERT_TRUE(std::filesystem::remove(state));
    ASSERT_EQ(link(harness_.Host("/Library/Keep/setup.state").c_str(), state.c_str()), 0);
    if (row.installedOver) Install();
    e2e::Result const r = RunElevated(Installed, rules);
    EXPECT_EQ(r.status, row.installedOver ? 0 : 255) << r.errors;  // over it, the record is the installation's own
    EXPECT_EQ(temp_.ReadFile("root" + row.named), "root's") << Transcript();
    EXPECT_EQ(temp_.ReadFile("root/Library/Keep/setup.state"), elsewhere);
    // The box says whose the record may be, and asks nobody to delete what it names.
    if (!row.installedOver) {
      EXPECT_NE(Transcript().find("These items that the record names were left as they are, as its record, "
                                  "/Applications/Demo/setup.state, is also a file elsewhere and may be another "
                                  "installation's:"),
                std::string::npos)
          << Transcript();
    }
    std::string const shown = row.named.substr(row.folder.size() + 1);
    EXPECT_NE(Transcript().find("<li>" + shown + "</li>"), std::string::npos) << Transcript();  // kept, or named
    for (char const* never : {"Delete them yourself", "was installed in"})
      EXPECT_EQ(Transcript().find(never), std::string::npos) << never << "\n" << Transcript();
    std::filesystem::remove(harness_.Host(row.named));
  }
}

// The record of root's installation in the user's home, edited by the user to name links of other
// products in the machine's menu: those links, and the folder of one, stay, whether the uninstaller
// runs elevated for the user or as root's own run; the installation's own link in the user's home
// goes.
TEST_F(E2EUninstallTest, TheUsersRecordRemovesNoOtherProductsMenuLinks) {
  std::string const menu = "/Library/Application Support/Quorvant/Menu";
  for (bool rootItself : {false, true}) {
    SCOPED_TRACE(rootItself ? "root's own run" : "elevated for the user");
    StartAfresh();
    std::filesystem::remove_all(harness_.Host("/Users/tester/Demo"));
    std::filesystem::remove_all(harness_.Host(menu));
    Install("{destination}", "/Users/tester/Demo");
    std::filesystem::create_directories(harness_.Host(menu + "/Other"));
    for (char const* link : {"/OtherApp", "/Other/Readme"})
      ASSERT_EQ(symlink("/Applications/Other/x.txt", harness_.Host(menu + link).c_str()), 0);
    std::string const state = harness_.Host("/Users/tester/Demo/setup.state");
    std::string const edited = WithList(temp_.ReadFile("root/Users/tester/Demo/setup.state"),
                                        "<shortcut name=\"OtherApp\"/><shortcutdirectory name=\"Other\"><shortcut "
                                        "name=\"Readme\"/></shortcutdirectory>");
    ASSERT_TRUE(std::filesystem::remove(state));
    temp_.WriteFile("root/Users/tester/Demo/setup.state", edited);
    ASSERT_EQ(lchown(state.c_str(), e2e::TesterUid, e2e::TesterUid), 0);
    std::string const rules = "window uninstaller | click | Uninstall\nbox Uninstallation | answer | Button0\n";
    e2e::Result const r = rootItself ? RunAsRootItself("/Users/tester/Demo/setup.app", rules)
                                     : RunElevated("/Users/tester/Demo/setup.app", rules);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(Transcript().find("window uninstaller"), std::string::npos) << Transcript();
    for (std::string const& kept : {menu + "/OtherApp", menu + "/Other/Readme", menu + "/Other"})
      EXPECT_FALSE(Gone(kept)) << kept << "\n" << Transcript();
    EXPECT_TRUE(Gone("/Users/tester/Demo/a.txt")) << Transcript();
  }
}

// An administrator starts the uninstaller from a root shell or with sudo: no user to act for. The
// record still decides only as far as its writers' word goes: one only root and the user could
// have written is acted on with the user's rights (the user's folder goes, what the user could not
// remove is counted); one anyone could have written, not at all. Another product's file, a system
// file and passwd that the record names stay either way.
TEST_F(E2EUninstallTest, RootsOwnRunTakesTheRecordAtItsWritersWord) {
  struct Row {
    char const* name;
    std::string folder;
    unsigned stateOwner;
    mode_t stateMode;
    bool completes;
    std::string said;  // in the transcript
  } const rows[] = {
      {"a record of the user's", "/Applications/Mine", e2e::TesterUid, 0644, true, Rich},
      {"a record of nobody's", "/Applications/Demo", 0, 0666, false,
       "These items that the record names were left as they are, as more than one user besides root could have "
       "changed its record, /Applications/Demo/setup.state:<li>a.txt</li><p><p>The record is not this "
       "installation's own: nothing it names was touched.\""},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    StartAfresh();
    std::filesystem::remove_all(harness_.Host("/Applications/Mine"));
    std::filesystem::create_directories(harness_.Host("/Applications/Mine"));
    ASSERT_EQ(lchown(harness_.Host("/Applications/Mine").c_str(), e2e::TesterUid, e2e::TesterUid), 0);
    Install("{destination}", row.folder);
    temp_.WriteFile("root/Applications/Other/x.txt", "other");
    temp_.WriteFile("root/System/Library/Keep/z.txt", "system");
    temp_.WriteFile("root/etc2/passwd", "root:x:0:0::/:/bin/sh\n");
    std::string const state = harness_.Host(row.folder + "/setup.state");
    std::string const edited =
        WithList(WithList(WithList(temp_.ReadFile("root" + row.folder + "/setup.state"),
                                   "<files enabled=\"1\" createpath=\"0\" currentpath=\"/Applications/Other\"><file "
                                   "name=\"x.txt\" op=\"create\"/></files>"),
                          "<files enabled=\"1\" createpath=\"0\" currentpath=\"/System/Library\"><dir name=\"Keep\" "
                          "op=\"create\"/></files>"),
                 "<files enabled=\"1\" createpath=\"0\" currentpath=\"/etc2\"><file name=\"passwd\" "
                 "op=\"create\"/></files>");
    ASSERT_TRUE(std::filesystem::remove(state));
    temp_.WriteFile("root" + row.folder + "/setup.state", edited);
    ASSERT_EQ(lchown(state.c_str(), row.stateOwner, row.stateOwner), 0);
    ASSERT_EQ(chmod(state.c_str(), row.stateMode), 0);
    e2e::Result const r = RunAsRootItself(row.folder + "/setup.app",
                                          "window uninstaller | click | Uninstall\nbox Uninstallation | answer | "
                                          "Button0\n");
    EXPECT_EQ(r.status, row.completes ? 0 : 255) << r.errors;
    EXPECT_EQ(temp_.ReadFile("root/Applications/Other/x.txt"), "other") << Transcript();
    EXPECT_EQ(temp_.ReadFile("root/System/Library/Keep/z.txt"), "system");
    EXPECT_EQ(temp_.ReadFile("root/etc2/passwd"), "root:x:0:0::/:/bin/sh\n");
    EXPECT_EQ(Gone(row.folder + "/a.txt"), row.completes) << Transcript();
    EXPECT_NE(Transcript().find(row.said), std::string::npos) << Transcript();
    std::vector<std::string> const entries =
        row.completes ? std::vector<std::string>{"Other"} : std::vector<std::string>{"DemoProduct", "Other"};
    EXPECT_EQ(RegistryEntries(), entries);
  }
}

// Without administrator rights, a user's installation over their own earlier one in their own
// folder keeps what the earlier record lists: the uninstaller then removes both.
TEST_F(E2EUninstallTest, AUsersInstallationOverTheirOwnKeepsTheEarlierRecord) {
  harness_.InstallFakePkexec(e2e::Pkexec::Refuse126);
  std::string const bundle = harness_.MakeBundle("/Users/tester/Downloads", "setup", M_SETUP_PROGRAM);
  std::string const transcript = "/Users/tester/transcript";
  auto runAsTheUser = [&](std::string const& program, std::string const& rules) {
    std::filesystem::remove(harness_.Host(transcript));
    temp_.WriteFile("root/Users/tester/script",
                    e2e::ScriptHead(transcript) + "box administrator | answer | Button0\n" + rules);
    return harness_.Run("/usr/bin/setpriv",
                        {"--reuid=4321", "--regid=4321", "--clear-groups", program + "/Contents/MacOS/setup.bin"},
                        {e2e::PathWithPkexec, "HOME=/Users/tester", "MSETUP_SCRIPT=/Users/tester/script"}, 20000);
  };
  auto shown = [&] { return temp_.Present("root" + transcript) ? temp_.ReadFile("root" + transcript) : std::string(); };
  for (char const* file : {"a.txt", "b.txt"}) {
    MXmlItem header;
    payloadtest::ParseXml(std::string("<setup name=\"Demo Product\"><directory id=\"destination\" name=\"Folder\" "
                                      "default=\"/Users/tester/Demo\"/><files enabled=\"1\" "
                                      "destination=\"{destination}\"><file name=\"") +
                              file + "\" op=\"create\" filestart=\"0\" filesize=\"5\"/></files><onsuccess><info "
                                     "type=\"success\"/></onsuccess></setup>",
                          header);
    temp_.WriteFile("root" + bundle + "/Contents/Resources/setup.dat", payloadtest::PayloadWithData(header, "hello"));
    e2e::Result const r =
        runAsTheUser(bundle, e2e::PastTheChoices() + "window Demo Product installer @ onsuccess | click | Exit\n");
    ASSERT_EQ(r.status, 0) << r.errors << shown();
    ASSERT_FALSE(Gone(std::string("/Users/tester/Demo/") + file)) << shown();
  }
  std::string const state = temp_.ReadFile("root/Users/tester/Demo/setup.state");
  EXPECT_NE(state.find("\"a.txt\""), std::string::npos) << state;
  EXPECT_NE(state.find("\"b.txt\""), std::string::npos) << state;
  e2e::Result const r = runAsTheUser("/Users/tester/Demo/setup.app",
                                     "window uninstaller | click | Uninstall\nbox Uninstallation | answer | Button0\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(Gone("/Users/tester/Demo")) << shown();
}

}  // namespace

namespace {

// A state that does not load shows its box and no uninstaller, and the run's status says it failed;
// one planted far past what a record may be (a sparse file) is refused unread, saying why. One
// without a name is the start-up's general failure.
TEST_F(E2EUninstallTest, StatesThatCannotServe) {
  std::string const bundle = harness_.MakeBundle("/Applications/X", "setup", M_SETUP_PROGRAM);
  struct Case {
    char const* state;
    std::uintmax_t size;  // 0: as written
    char const* box;
    int status;
  } const cases[] = {
      {"<setup name=\"X\"", 0, "Sorry. The software definition file has not been found.", 255},
      {"<setup name=\"X\" mainpath=\"/Applications/X\" adminrights=\"1\">", 256u << 20,
       "The record of the installation, /Applications/X/setup.state, is larger than a record can be (32 MB at most), "
       "so it was not read.",
       255},
      {"<setup mainpath=\"/Applications/X\" adminrights=\"1\"/>", 0,
       "There are no installer data availble. The installer is probably corrupt, please download it again.", 0},
  };
  for (Case const& c : cases) {
    temp_.WriteFile("root/Applications/X/setup.state", c.state);
    if (c.size > 0) std::filesystem::resize_file(harness_.Host("/Applications/X/setup.state"), c.size);
    e2e::Result const r = RunElevated(bundle, "box " + std::string(c.box).substr(0, 20) + " | answer | Button0\n");
    EXPECT_EQ(r.status, c.status) << r.errors;
    EXPECT_NE(Transcript().find("\"" + std::string(c.box) + "\" buttons Close"), std::string::npos) << Transcript();
    EXPECT_EQ(Transcript().find("window uninstaller"), std::string::npos) << Transcript();
  }
}

// An uninstaller stopped right after it removed the record leaves its copy and its lock file: the
// copy's next start says what is left there instead of calling itself a corrupt installer. A copy
// without record and without that lock file is a corrupt installer, as before.
TEST_F(E2EUninstallTest, AnUninstallerStoppedAfterTheRecordWentSaysWhatIsLeft) {
  Install();
  ASSERT_TRUE(std::filesystem::remove(harness_.Host("/Applications/Demo/setup.state")));
  ASSERT_TRUE(std::filesystem::remove(harness_.Host("/Applications/Demo/a.txt")));
  temp_.WriteFile("root/Applications/Demo/setup.state.lock", "");
  e2e::Result r = RunElevated(Installed, "box There is no installation | answer | Button0\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(Transcript().find("\"There is no installation in \"/Applications/Demo\" for this uninstaller to remove: "
                              "the installation's record, setup.state, is gone, as after an uninstallation that was "
                              "stopped. What is left there is no longer installed, and may be deleted:\\n- "
                              "setup.app\\n- setup.state.lock\""),
            std::string::npos)
      << Transcript();
  EXPECT_FALSE(Gone(Installed));

  ASSERT_TRUE(std::filesystem::remove(harness_.Host("/Applications/Demo/setup.state.lock")));
  r = RunElevated(Installed, "box There are no installer data | answer | Button0\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(Transcript().find("There are no installer data availble."), std::string::npos) << Transcript();
}

}  // namespace
}  // namespace e2euninstalltest
