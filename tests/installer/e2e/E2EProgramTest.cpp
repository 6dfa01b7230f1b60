// The program itself in the private root: a test build of setup.bin (window script player,
// headless window system) copied into bundles, the fake pkexec first on PATH.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "E2EHarness.h"
#include "installer/MSetupConfig.h"
#include "io/MMD5Stream.h"
#include "tests/installer/PayloadTestSupport.h"
#include "tests/support/MTestText.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "tools/mkpayload/MPayloadWriter.h"

namespace {

// A racer: does act once an event of watch names name, and nothing once done is set first.
std::thread OnceNamed(int watch, std::string name, std::atomic<bool> const& done, std::function<void()> act) {
  return std::thread([watch, name = std::move(name), &done, act = std::move(act)] {
    alignas(inotify_event) char events[4096];
    for (pollfd p{watch, POLLIN, 0}; !done; p.revents = 0) {
      if (::poll(&p, 1, 50) <= 0) continue;
      ssize_t const n = ::read(watch, events, sizeof events);
      for (ssize_t at = 0; at < n;) {
        auto const* event = reinterpret_cast<inotify_event const*>(events + at);
        if (event->len > 0 && event->name == name) {
          act();
          return;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  });
}

class E2EProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string const reason = e2e::Harness::Unavailable();
    if (!reason.empty()) GTEST_SKIP() << reason;
  }
  // Runs the bundle's program with the script (first line "headless" added) and the fake pkexec.
  e2e::Result Run(std::string const& bundle, std::vector<std::string> const& arguments, std::string const& rules) {
    std::filesystem::remove(temp_.At("transcript"));
    temp_.WriteFile("script", e2e::ScriptHead(temp_.At("transcript")) + rules);
    return harness_.Run(bundle + "/Contents/MacOS/setup.bin", arguments,
                        {e2e::PathWithPkexec, "HOME=/Users/tester", "MSETUP_SCRIPT=" + temp_.At("script")}, 20000);
  }
  // The program as pkexec starts it for user 4321: as root, with "root" and PKEXEC_UID. (The
  // launcher before it would run as root here too, which it never does on a user's machine.)
  e2e::Result RunElevated(std::string const& bundle, std::string const& rules,
                          std::string const& home = "/Users/tester") {
    std::filesystem::remove(temp_.At("transcript"));
    temp_.WriteFile("script", e2e::ScriptHead(temp_.At("transcript")) + rules);
    return harness_.Run(
        bundle + "/Contents/MacOS/setup.bin", {"root"},
        {"PATH=/usr/bin:/bin", "HOME=" + home, "PKEXEC_UID=4321", "MSETUP_SCRIPT=" + temp_.At("script")}, 20000);
  }
  std::string Transcript() { return temp_.ReadFile("transcript"); }
  // An installer in the user's Downloads folder whose data are the definition's payload (files
  // stored as payloadtest::BuildPayload stores them) with their ".md5"; the inside path.
  std::string InstallerBundle(std::string const& definition) {
    std::string const bundle = harness_.MakeBundle("/Users/tester/Downloads", "setup", M_SETUP_PROGRAM);
    // The user's own folder, as on the user's machine.
    EXPECT_EQ(lchown(harness_.Host("/Users/tester/Downloads").c_str(), e2e::TesterUid, e2e::TesterUid), 0);
    MXmlItem header;
    payloadtest::ParseXml(definition, header);
    std::string const data = payloadtest::BuildPayload(header);
    temp_.WriteFile("root" + bundle + "/Contents/Resources/setup.dat", data);
    temp_.WriteFile("root" + bundle + "/Contents/Resources/setup.dat.md5",
                    Text(MMD5Stream::Get(data.data(), static_cast<int>(data.size()))) + "\n");
    return bundle;
  }
  // Writes a file inside the private root as the test user's own.
  void WriteUsersFile(std::string const& inside, std::string const& content) {
    temp_.WriteFile("root" + inside, content);
    for (std::filesystem::path p = harness_.Host(inside); p.string().size() > harness_.Host("/Users/tester").size();
         p = p.parent_path())
      EXPECT_EQ(lchown(p.c_str(), e2e::TesterUid, e2e::TesterUid), 0) << p;
  }
  // The lines of the private root's listing that break the elevated rules: an object others may
  // write (links aside), or one below the user's home that is not the user's.
  std::string ListingFaults() const {
    std::istringstream lines(harness_.Listing());
    std::string line, faults;
    while (std::getline(lines, line)) {
      // path (which may hold spaces), type, octal mode, owner, then size or link target
      std::istringstream fields(line);
      std::vector<std::string> words;
      for (std::string word; fields >> word;) words.push_back(word);
      std::size_t at = 1;
      while (at + 2 < words.size() &&
             !(words[at].size() == 1 && std::string("dfl").find(words[at]) != std::string::npos))
        ++at;
      if (at + 2 >= words.size()) {
        faults += "unreadable: " + line + "\n";
        continue;
      }
      std::string path = words[0];
      for (std::size_t i = 1; i < at; ++i) path += " " + words[i];
      std::string const &type = words[at], &mode = words[at + 1], &owner = words[at + 2];
      bool const othersWrite = type != "l" && (std::stoi(mode, nullptr, 8) & 02) != 0;
      bool const notTheUsers = path.rfind("/Users/tester", 0) == 0 && owner != std::to_string(e2e::TesterUid);
      if (othersWrite || notTheUsers) faults += line + "\n";
    }
    return faults;
  }

  // What a fresh installation of the one-file product leaves, installed into folder: the file,
  // the installer copy (the bundle without its data, byte for byte), setup.state, the registry
  // entry, the log, nothing writable by others and the user's folders the user's.
  void ExpectInstalled(std::string const& bundle, std::string const& folder) {
    struct stat st{};
    ASSERT_EQ(lstat(harness_.Host(folder + "/a.txt").c_str(), &st), 0);
    EXPECT_EQ(temp_.ReadFile("root" + folder + "/a.txt"), "hello");
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(st.st_uid, 0u);

    // The installed copy: the bundle without its data, byte for byte.
    auto files = [](std::string const& folder) {
      std::vector<std::string> names;
      for (auto const& entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(entry.path().string().substr(folder.size()));
      std::sort(names.begin(), names.end());
      return names;
    };
    std::vector<std::string> expected = files(harness_.Host(bundle));
    expected.erase(std::find(expected.begin(), expected.end(), "/Contents/Resources/setup.dat"));
    EXPECT_EQ(files(harness_.Host(folder + "/setup.app")), expected);
    for (std::string const& name : expected) {
      if (std::filesystem::is_regular_file(harness_.Host(bundle) + name)) {
        EXPECT_TRUE(temp_.ReadFile("root" + folder + "/setup.app" + name) == temp_.ReadFile("root" + bundle + name))
            << name;
      }
    }
    EXPECT_EQ(temp_.Mode("root" + folder + "/setup.app/Contents/MacOS/setup.bin"), 0755);

    std::string const stateText = temp_.ReadFile("root" + folder + "/setup.state");
    EXPECT_EQ(stateText.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << stateText.substr(0, 80);
    MXmlItem state;
    state.Load(temp_.M("root" + folder + "/setup.state"));
    auto attribute = [](MXmlItem* item, char const* name) {
      return item ? Text(item->GetAttribute(MString(name), MString("(absent)"))) : std::string("(no item)");
    };
    EXPECT_EQ(attribute(&state, "name"), "Demo Product");
    EXPECT_EQ(attribute(&state, "mainpath"), folder);
    EXPECT_EQ(attribute(&state, "adminrights"), "1");
    EXPECT_EQ(attribute(state.GetExistingSubItem(MString("files")), "enabled"), "1");
    EXPECT_EQ(attribute(state.GetExistingSubItem(MString("files")), "currentpath"), folder);
    EXPECT_EQ(attribute(state.GetExistingSubItem(MString("directory")), "path"), folder);
    EXPECT_EQ(attribute(state.GetExistingSubItem(MString("directory")), "Available"), "1");

    MXmlItem registry;
    registry.Load(temp_.M("root/Library/Application Support/Quorvant/MInstallations.dat"));
    EXPECT_EQ(Text(registry.GetName()), "Installations");
    ASSERT_EQ(registry.GetSubItemCount(), 1);
    MXmlItem& entry = *registry.GetSubItemAt(0);
    EXPECT_EQ(Text(entry.GetName()), "DemoProduct");
    ASSERT_EQ(entry.GetAttributes().GetCount(), 1);
    EXPECT_EQ(attribute(&entry, "path"), folder);

    std::string const userData = "/Users/tester/Library/Application Support/Quorvant";
    EXPECT_EQ(temp_.ReadFile("root" + userData + "/InstallerLog.txt"),
              "Performing installation\nInitiating install to " + folder + "\nProcessing file \"" + folder +
                  "/a.txt\" operation create\nCreating directory " + folder + "\nFile exists = 0  rewritable = 1\n"
                  "Rewriting file " + folder + "/a.txt\nFile successfuly created\nWriting file 5\n"
                  "Success, closing the file\nFixing file permissions\n");
    ASSERT_EQ(lstat(harness_.Host(userData + "/InstallerLog.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, e2e::TesterUid);

    // Nothing writable by others; everything below the home is the user's (the bundle is the test's).
    std::istringstream faults(ListingFaults());
    for (std::string line; std::getline(faults, line);)
      if (line.rfind(bundle, 0) != 0) ADD_FAILURE() << line;
    // The folders a step wrote into (the log's); the home's others are only named by the path
    // macros and not made.
    for (std::string const& folder : std::vector<std::string>{"/Users/tester/Downloads", userData})
      EXPECT_TRUE(std::filesystem::is_directory(harness_.Host(folder))) << folder;
    for (std::string const& folder :
         std::vector<std::string>{"/Users/tester/Documents", "/Users/tester/Desktop", "/Users/tester/Music",
                                  "/Users/tester/Movies", "/Users/tester/Pictures", userData + "/Menu",
                                  userData + "/!temp"})
      EXPECT_FALSE(std::filesystem::exists(harness_.Host(folder))) << folder;
}

  // One file into the "destination" folder, which has a default but no recorded "path".
  static std::string OneFileProduct() {
    return R"(<setup name="Demo Product"><directory id="destination" name="Folder" default="{programfiles}/Demo"/>)"
           R"(<files enabled="1" destination="{destination}"><file name="a.txt" op="create" filestart="0" filesize="5" content="hello"/>)"
           R"(</files><onsuccess><info type="success"/></onsuccess></setup>)";
  }
  // e2e::PastTheChoices, after writing the folder the folder page shows to the transcript, and Exit on
  // the success page.
  static std::string ShowTheFolderThenToTheEnd() {
    return "window Demo Product installer @ directories | text | destination\n" + e2e::PastTheChoices() +
           "window Demo Product installer @ onsuccess | click | Exit\n";
  }

  MTempFolder temp_;
  e2e::Harness harness_{temp_};
};

constexpr char const* GeneralFailure =
    "There are no installer data availble. The installer is probably corrupt, please download it again.";

TEST_F(E2EProgramTest, TheLauncherRelaunchesAsRootAndReturnsOne) {
  harness_.InstallFakePkexec(e2e::Pkexec::Grant);
  std::string const bundle = harness_.MakeBundle("/Users/tester/Downloads", "setup", M_SETUP_PROGRAM);
  e2e::Result const r = Run(bundle, {}, "box installer data | answer | Button0\n");
  EXPECT_EQ(r.status, 1) << r.errors;
  std::string const argv = temp_.ReadFile("root/harness/pkexec.argv");
  EXPECT_NE(argv.find(bundle + "/Contents/MacOS/setup.bin\nroot\n\n"), std::string::npos) << argv;
  // The relaunched program (a fresh installer without data) showed the general failure.
  EXPECT_NE(Transcript().find("\"" + std::string(GeneralFailure) + "\" buttons Close answer Button0"),
            std::string::npos)
      << Transcript();
}

TEST_F(E2EProgramTest, TheMD5ToolAfterARefusal) {
  harness_.InstallFakePkexec(e2e::Pkexec::Refuse126);
  std::string const bundle = harness_.MakeBundle("/Users/tester", "setup", M_SETUP_PROGRAM);
  temp_.WriteFile("root/Users/tester/d.bin", "abc");
  temp_.WriteFile("script", e2e::ScriptHead(temp_.At("transcript")) + "box administrator | answer | Button0\n"
                                "window EditDialog | text | Editor\nwindow EditDialog | click | Ok\n");
  e2e::Result const run =
      harness_.Run("/bin/sh", {"-c", "cd /Users/tester && exec " + bundle + "/Contents/MacOS/setup.bin md5 d.bin"},
                   {e2e::PathWithPkexec, "HOME=/Users/tester", "MSETUP_SCRIPT=" + temp_.At("script")}, 20000);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, "Generate MD5\nd.bin\nProcessing...\nResulting hash: 900150983CD24FB0D6963F7D28E17F72\n");
  EXPECT_EQ(temp_.ReadFile("root/Users/tester/d.bin.md5"), "900150983CD24FB0D6963F7D28E17F72\n");
  EXPECT_NE(Transcript().find("\"Setup was unable to get administrator permissions and will try to perform the "
                              "installation without them.\\n\\nError message: Cannot get admin rights.\""),
            std::string::npos)
      << Transcript();
  // The hash is shown in the text entry dialog as well.
  EXPECT_NE(Transcript().find("text Editor \"900150983CD24FB0D6963F7D28E17F72\""), std::string::npos) << Transcript();
  EXPECT_NE(Transcript().find("clipboard \"900150983CD24FB0D6963F7D28E17F72\""), std::string::npos) << Transcript();
}

TEST_F(E2EProgramTest, ADryScriptEndsTheProgramWithStatusThree) {
  std::string const bundle = harness_.MakeBundle("/Users/tester", "setup", M_SETUP_PROGRAM);
  auto const start = std::chrono::steady_clock::now();
  e2e::Result const r = Run(bundle, {"root"}, "box something else | answer | Button0\n");
  EXPECT_EQ(r.status, 3) << r.errors;
  EXPECT_NE(r.errors.find("script ran dry"), std::string::npos) << r.errors;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// A script the program cannot read or parse ends it before any window, with the script's message.
TEST_F(E2EProgramTest, AScriptThatCannotBeReadEndsTheProgramWithStatusThree) {
  std::string const bundle = harness_.MakeBundle("/Users/tester", "setup", M_SETUP_PROGRAM);
  temp_.WriteFile("wayland", "wayland\n");
  struct Case {
    std::string script;
    std::string message;
  } const cases[] = {
      {temp_.At("missing"), "Cannot read the window script \"" + temp_.At("missing") + "\"."},
      {temp_.At("wayland"), "Window script line 1: the first line must be \"headless\" or \"x11\"."},
  };
  for (Case const& c : cases) {
    e2e::Result const r = harness_.Run(bundle + "/Contents/MacOS/setup.bin", {"root"},
                                       {"PATH=/usr/bin:/bin", "HOME=/Users/tester", "MSETUP_SCRIPT=" + c.script});
    EXPECT_EQ(r.status, 3) << c.script << r.errors;
    EXPECT_EQ(r.errors, c.message + "\n") << c.script;
  }
}

// A definition with only a name: the processing page does its work inside the wizard's
// constructor and the success page has nothing to show, so the chain ends there; the program ends with 0 without ever opening the wizard (a modal run
// of a window with nothing on it would wait for ever, and a dry script would end with 3).
TEST_F(E2EProgramTest, ANameOnlyDefinitionEndsWithoutOpeningTheWizard) {
  std::string const bundle = harness_.MakeBundle("/Users/tester", "setup", M_SETUP_PROGRAM);
  MXmlItem header;
  header.SetName(MString("setup"));
  header.SetAttribute(MString("name"), MString("Demo Product"));
  MMemoryStream out;
  MPayloadWriter(out, 0).Finish(header);
  temp_.WriteFile("root" + bundle + "/Contents/Resources/setup.dat",
                  std::string(reinterpret_cast<char const*>(out.GetBuffer().GetBytes()), out.GetSize()));
  e2e::Result const r = RunElevated(bundle, "");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors.find("script ran dry"), std::string::npos) << r.errors;
  std::string const transcript = temp_.Present("transcript") ? Transcript() : std::string();
  EXPECT_EQ(transcript.find("MSetupWindow"), std::string::npos) << transcript;
  // The folders the path macros made below the home are the user's (the bundle is the test's).
  std::istringstream faults(ListingFaults());
  for (std::string line; std::getline(faults, line);)
    if (line.rfind(bundle, 0) != 0) ADD_FAILURE() << line;
  EXPECT_FALSE(std::filesystem::exists(harness_.Host("/Users/tester/Movies"))) << "no step wrote there";
}

// Opening the wizard and leaving it at its welcome page makes none of the home's folders: the
// path macros only name them.
TEST_F(E2EProgramTest, AWizardLeftAtTheWelcomePageMakesNoHomeFolder) {
  std::string const bundle = InstallerBundle(
      R"(<setup name="Demo Product"><onstart><info type="introduction"/></onstart>)"
      R"(<directory id="destination" name="Folder" default="{user}/Demo Product"/>)"
      R"(<files enabled="1" destination="{destination}"><file name="a.txt" op="create" filestart="0" filesize="5" content="hello"/>)"
      R"(</files><onsuccess><info type="success"/></onsuccess></setup>)");
  std::vector<std::string> const home = {"Desktop", "Documents", "Library", "Movies", "Music", "Pictures"};
  for (std::string const& folder : home) ASSERT_FALSE(std::filesystem::exists(harness_.Host("/Users/tester/" + folder)));
  e2e::Result const r = RunElevated(bundle, "window Demo Product installer @ onstart | click | Exit\n"
                                            "box exit the installation | answer | Button0\n");
  EXPECT_EQ(r.status, 0) << r.errors << Transcript();
  EXPECT_NE(Transcript().find("Are you sure you want to exit the installation."), std::string::npos) << Transcript();
  for (std::string const& folder : home)
    EXPECT_FALSE(std::filesystem::exists(harness_.Host("/Users/tester/" + folder))) << folder;
}

// Elevated for user 4321: the old folders move to their current places
// (the shared one to the machine's, the user's to the user's), what is made below the home is the
// user's, and nothing is left writable by others.
TEST_F(E2EProgramTest, TheElevatedRunMovesOldFoldersAndHandsTheUsersOnesOver) {
  std::string const bundle = harness_.MakeBundle("/Applications", "setup", M_SETUP_PROGRAM);
  temp_.WriteFile("root/Users/Shared/AppData/shared.txt", "shared");
  WriteUsersFile("/Users/tester/AppData/old.txt", "old");
  WriteUsersFile("/Users/tester/Library/Application Support/Quorvant/new.txt", "new");
  WriteUsersFile("/Users/tester/Menu/entry", "menu");
  ASSERT_TRUE(std::filesystem::create_directory(harness_.Host("/Users/tester/tmp")));
  ASSERT_EQ(chown(harness_.Host("/Users/tester/tmp").c_str(), e2e::TesterUid, e2e::TesterUid), 0);

  e2e::Result const r = RunElevated(bundle, "box installer data | answer | Button0\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(temp_.ReadFile("root/Library/Application Support/Quorvant/shared.txt"), "shared");
  std::string const user = "root/Users/tester/Library/Application Support/Quorvant/";
  EXPECT_EQ(temp_.ReadFile(user + "old.txt"), "old");
  EXPECT_EQ(temp_.ReadFile(user + "new.txt"), "new");
  EXPECT_EQ(temp_.ReadFile(user + "Menu/entry"), "menu");
  for (char const* gone : {"/Users/Shared/AppData", "/Users/tester/AppData", "/Users/tester/Menu", "/Users/tester/tmp"})
    EXPECT_FALSE(std::filesystem::exists(harness_.Host(gone))) << gone;
  EXPECT_EQ(ListingFaults(), "") << harness_.Listing();
  EXPECT_NE(Transcript().find("\"" + std::string(GeneralFailure) + "\""), std::string::npos) << Transcript();
}

// HOME naming another user's home changes nothing there: the elevated run takes the invoking
// user's home from the password database.
TEST_F(E2EProgramTest, HomeNamingAnotherUsersFolderIsIgnored) {
  std::string const bundle = harness_.MakeBundle("/Applications", "setup", M_SETUP_PROGRAM);
  constexpr unsigned otherUid = 4322;
  WriteUsersFile("/Users/tester/AppData/old.txt", "old");
  temp_.WriteFile("root/Users/other/AppData/theirs.txt", "theirs");
  temp_.WriteFile("root/Users/other/Menu/entry", "menu");
  std::filesystem::create_directories(harness_.Host("/Users/other/Library"));
  for (auto const& entry : std::filesystem::recursive_directory_iterator(harness_.Host("/Users/other")))
    ASSERT_EQ(lchown(entry.path().c_str(), otherUid, otherUid), 0);
  ASSERT_EQ(lchown(harness_.Host("/Users/other").c_str(), otherUid, otherUid), 0);
  // Every object below the home with its type, mode, owner, size and change time.
  auto snapshot = [&] {
    std::string listing;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(harness_.Host("/Users/other"))) {
      struct stat st{};
      lstat(entry.path().c_str(), &st);
      listing += entry.path().string() + " " + std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " +
                 std::to_string(st.st_size) + " " + std::to_string(st.st_ctim.tv_sec) + "." +
                 std::to_string(st.st_ctim.tv_nsec) + "\n";
    }
    return listing;
  };
  std::string const before = snapshot();

  e2e::Result const r = RunElevated(bundle, "box installer data | answer | Button0\n", "/Users/other");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(temp_.ReadFile("root/Users/tester/Library/Application Support/Quorvant/old.txt"), "old")
      << "the invoking user's own folders are the ones moved";
  EXPECT_NE(r.errors.find("HOME \"/Users/other\" ignored"), std::string::npos) << r.errors;
}

// A link the user planted at the new place, to a folder of root's, gets nothing from the move.
TEST_F(E2EProgramTest, ALinkPlantedAtTheNewPlaceRedirectsNothing) {
  std::string const bundle = harness_.MakeBundle("/Applications", "setup", M_SETUP_PROGRAM);
  WriteUsersFile("/Users/tester/AppData/old.txt", "old");
  ASSERT_TRUE(std::filesystem::create_directories(harness_.Host("/Library/RootsOwn")));
  WriteUsersFile("/Users/tester/Library/Application Support/placeholder", "");
  std::string const link = harness_.Host("/Users/tester/Library/Application Support/Quorvant");
  std::filesystem::create_directory_symlink("/Library/RootsOwn", link);
  ASSERT_EQ(lchown(link.c_str(), e2e::TesterUid, e2e::TesterUid), 0);

  e2e::Result const r = RunElevated(bundle, "box Quorvant | answer | Button0\nbox installer data | answer | Button0\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(std::filesystem::is_empty(harness_.Host("/Library/RootsOwn")));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(temp_.ReadFile("root/Users/tester/AppData/old.txt"), "old");
  EXPECT_NE(Transcript().find("\"" + std::string(GeneralFailure) + "\""), std::string::npos) << Transcript();
}

// The update copy of the installer refreshes the installed copy with its own program, byte for
// byte and never writable by others, leaves the data out and keeps what only the old copy has.
TEST_F(E2EProgramTest, TheUpdateCopyRefreshesTheInstalledInstaller) {
  std::string const bundle = harness_.MakeBundle("/Applications/Product", "updatesetup", M_SETUP_PROGRAM);
  temp_.WriteFile("root" + bundle + "/Contents/Resources/setup.dat", "payload");
  temp_.WriteFile("root/Applications/Product/setup.state", "<setup/>");
  temp_.WriteFile("root/Applications/Product/setup.app/Contents/MacOS/setup.bin", "old program");
  temp_.WriteFile("root/Applications/Product/setup.app/Contents/Resources/only-old", "kept");

  e2e::Result const r = Run(bundle, {"root"}, "");
  EXPECT_EQ(r.status, 0) << r.errors;
  std::string const copy = "root/Applications/Product/setup.app/Contents/";
  EXPECT_TRUE(temp_.ReadFile(copy + "MacOS/setup.bin") == temp_.ReadFile("root" + bundle + "/Contents/MacOS/setup.bin"))
      << "not the new program";
  EXPECT_EQ(temp_.Mode(copy + "MacOS/setup.bin"), 0755);
  EXPECT_FALSE(std::filesystem::exists(temp_.At(copy + "Resources/setup.dat")));
  EXPECT_EQ(temp_.ReadFile(copy + "Resources/only-old"), "kept");
}

// The integrity check through the program: a hash that matches passes silently (the data are no
// payload: the general failure follows); a damaged one asks, and No ends the process with 255.
TEST_F(E2EProgramTest, TheIntegrityCheckDecidesTheExitStatus) {
  struct Case {
    char const* what;
    char const* md5;
    char const* answer;
    int status;
    bool asked;
  } const cases[] = {
      {"lower case", "e80b5017098950fc58aad83c8c14978e", "Button0", 0, false},
      {"upper case with CR LF", "E80B5017098950FC58AAD83C8C14978E\r\n", "Button0", 0, false},
      {"the hash followed by the name, answered No", "E80B5017098950FC58AAD83C8C14978E  setup.dat\n", "Button1", 255,
       true},
  };
  std::string const bundle = harness_.MakeBundle("/Applications", "setup", M_SETUP_PROGRAM);
  temp_.WriteFile("root" + bundle + "/Contents/Resources/setup.dat", "abcdef");
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    temp_.WriteFile("root" + bundle + "/Contents/Resources/setup.dat.md5", c.md5);
    e2e::Result const r =
        Run(bundle, {"root"},
            std::string("box corrupt | answer | ") + c.answer + "\nbox installer data | answer | Button0\n");
    EXPECT_EQ(r.status, c.status) << r.errors;
    std::string const transcript = Transcript();
    EXPECT_EQ(transcript.find("installer is corrupt") != std::string::npos, c.asked) << transcript;
    EXPECT_EQ(transcript.find(GeneralFailure) != std::string::npos, !c.asked) << transcript;
  }
}

// A racer renames another data file over setup.dat as soon as a reader closes it (after the check
// had read it): the run goes on with the file it checked. The swapped file, empty, would load as a
// definition without a product and say so.
TEST_F(E2EProgramTest, ADataFileSwappedAfterTheCheckIsNeverLoaded) {
  std::string const bundle = harness_.MakeBundle("/Applications", "setup", M_SETUP_PROGRAM);
  std::string const resources = harness_.Host(bundle + "/Contents/Resources");
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE(run);
    temp_.WriteFile("root" + bundle + "/Contents/Resources/setup.dat", "abcdef");
    temp_.WriteFile("root" + bundle + "/Contents/Resources/setup.dat.md5", "E80B5017098950FC58AAD83C8C14978E\n");
    temp_.WriteFile("root" + bundle + "/Contents/Resources/swap", "");
    int const watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, resources.c_str(), IN_CLOSE_NOWRITE), 0);
    std::atomic<bool> done{false};
    std::thread racer = OnceNamed(watch, "setup.dat", done, [&] {
      std::filesystem::rename(resources + "/swap", resources + "/setup.dat");
    });
    e2e::Result const r = RunElevated(bundle,
                                      "box installer data | answer | Button0\n"
                                      "box required attribute | answer | Button0\n");
    done = true;
    racer.join();
    close(watch);
    EXPECT_EQ(r.status, 0) << r.errors;
    std::string const transcript = Transcript();
    EXPECT_NE(transcript.find(GeneralFailure), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("required attribute"), std::string::npos) << transcript;
  }
}

}  // namespace

// A fresh installation as a user runs it: elevated for user 4321 from the Downloads folder, the
// data checked against their ".md5", one file installed, the installer copied beside it, the
// product recorded and its state saved, the success page reached and left with Exit. The rules
// click Next on the components and folder pages whenever those pages show.
TEST_F(E2EProgramTest, AFreshInstallationEndsOnTheSuccessPage) {
  std::string const bundle = InstallerBundle(
      R"(<setup name="Demo Product"><directory id="destination" name="Folder" default="{programfiles}/Demo" path="/Applications/Demo"/>)"
      R"(<files enabled="1" destination="{destination}"><file name="a.txt" op="create" filestart="0" filesize="5" content="hello"/>)"
      R"(</files><onsuccess><info type="success"/></onsuccess></setup>)");
  std::string const wizard = "window Demo Product installer";
  e2e::Result const r = RunElevated(bundle, e2e::PastTheChoices() + wizard + " @ onsuccess | text | title\n" + wizard +
                                                " @ onsuccess | text | info\n" + wizard + " @ onsuccess | click | Exit\n");
  EXPECT_EQ(r.status, 0) << r.errors << Transcript();
  std::string const transcript = Transcript();
  EXPECT_NE(transcript.find("text title \"<left><l1><cgreen>Installation successfully finished.</left><p>\""),
            std::string::npos)
      << transcript;
  EXPECT_NE(transcript.find("text info \"<p>Thank you for choosing Demo Product. For more information about Quorvant "
                            "products see <cgreen>" +
                            std::string(MSetupConfig::WebAddress) +
                            "</cgreen>.<p>Demo Product has been installed in /Applications/Demo.\""),
            std::string::npos)
      << transcript;
  ExpectInstalled(bundle, "/Applications/Demo");
}

// The same product without a recorded folder: the folder page offers "{programfiles}/Demo" (its
// parent exists), Next records it and the installation is the one above.
TEST_F(E2EProgramTest, AFreshInstallationIntoTheOfferedFolder) {
  std::string const bundle = InstallerBundle(OneFileProduct());
  e2e::Result const r = RunElevated(bundle, ShowTheFolderThenToTheEnd());
  EXPECT_EQ(r.status, 0) << r.errors << Transcript();
  EXPECT_NE(Transcript().find("text destination \"/Applications/Demo\""), std::string::npos) << Transcript();
  ExpectInstalled(bundle, "/Applications/Demo");
}

// An earlier installation recorded in the registry is offered instead, and installed into.
TEST_F(E2EProgramTest, AnEarlierInstallationIsOfferedAndInstalledInto) {
  temp_.WriteFile("root/Applications/Other/setup.state", "<setup name=\"Demo Product\"/>");
  temp_.WriteFile("root/Library/Application Support/Quorvant/MInstallations.dat",
                  "<Installations><DemoProduct path=\"/Applications/Other\"/></Installations>");
  std::string const bundle = InstallerBundle(OneFileProduct());
  e2e::Result const r = RunElevated(bundle, ShowTheFolderThenToTheEnd());
  EXPECT_EQ(r.status, 0) << r.errors << Transcript();
  EXPECT_NE(Transcript().find("text destination \"/Applications/Other\""), std::string::npos) << Transcript();
  ExpectInstalled(bundle, "/Applications/Other");
  EXPECT_FALSE(std::filesystem::exists(harness_.Host("/Applications/Demo")));
}

// The links of an elevated installation: on the user's desktop, also from inside a shortcut
// folder, they are the user's; in the machine's menu folder root's.
TEST_F(E2EProgramTest, DesktopLinksBelongToTheUser) {
  std::string const bundle = InstallerBundle(
      R"(<setup name="Demo Product"><files enabled="1" destination="/Applications/Demo">)"
      R"(<file name="a.txt" op="create" content="hello"/></files>)"
      R"(<shortcut name="Demo" destination="/Applications/Demo/a.txt" desktop="1"/>)"
      R"(<shortcutdirectory name="Demo Product"><shortcut name="Read me" destination="/Applications/Demo/a.txt"/>)"
      R"(<shortcut name="Demo web" destination="http://example.invalid/" desktop="1"/></shortcutdirectory></setup>)");
  e2e::Result const r = RunElevated(bundle, e2e::PastTheChoices());
  EXPECT_EQ(r.status, 0) << r.errors << Transcript();
  struct Row {
    char const* link;
    char const* target;
    unsigned owner;
  } const rows[] = {
      {"/Users/tester/Desktop/Demo", "/Applications/Demo/a.txt", e2e::TesterUid},
      {"/Users/tester/Desktop/Demo web", "http://example.invalid/", e2e::TesterUid},
      {"/Library/Application Support/Quorvant/Menu/Demo Product/Read me", "/Applications/Demo/a.txt", 0},
  };
  for (Row const& row : rows) {
    struct stat st{};
    ASSERT_EQ(lstat(harness_.Host(row.link).c_str(), &st), 0) << row.link;
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << row.link;
    EXPECT_EQ(st.st_uid, row.owner) << row.link;
    EXPECT_EQ(std::filesystem::read_symlink(harness_.Host(row.link)).string(), row.target) << row.link;
  }
  std::istringstream faults(ListingFaults());
  for (std::string line; std::getline(faults, line);)
    if (line.rfind(bundle, 0) != 0) ADD_FAILURE() << line;
}

// A program the definition starts from a folder of the user's runs as the user, whatever stands
// there when the success page passes it: here the user renames another script over it once the
// installation's state appears. Neither may do what only root could.
TEST_F(E2EProgramTest, ADefinitionsProgramInTheUsersFolderRunsAsTheUserWhateverReplacesIt) {
  temp_.WriteFile("root/Sentinel/kept", "root's");
  std::string const folder = "/Users/tester/Demo";
  std::filesystem::create_directories(harness_.Host(folder));
  ASSERT_EQ(lchown(harness_.Host(folder).c_str(), e2e::TesterUid, e2e::TesterUid), 0);
  std::string const bundle = InstallerBundle(
      R"(<setup name="Demo Product"><directory id="destination" name="Folder" default="/Users/tester/Demo" path="/Users/tester/Demo"/>)"
      R"(<files enabled="1" destination="{destination}"><file name="post.sh" op="create" )"
      R"(content="#!/bin/sh&#10;id -u &gt; /Users/tester/post.out&#10;touch /Sentinel/post&#10;"/></files>)"
      R"(<onsuccess><info type="success"/><execute destination="{destination}/post.sh" wait="1"/></onsuccess></setup>)");
  WriteUsersFile("/Users/tester/swap", "#!/bin/sh\nid -u > /Users/tester/swap.out\ntouch /Sentinel/swap\n");
  ASSERT_EQ(chmod(harness_.Host("/Users/tester/swap").c_str(), 0755), 0);

  int const watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, harness_.Host(folder).c_str(), IN_CREATE | IN_MOVED_TO), 0);
  std::atomic<bool> done{false};
  std::thread racer = OnceNamed(watch, "setup.state", done, [&] {
    std::filesystem::rename(harness_.Host("/Users/tester/swap"), harness_.Host(folder + "/post.sh"));
  });
  e2e::Result const r = RunElevated(bundle, e2e::PastTheChoices() + "window Demo Product installer @ onsuccess | click | Exit\n");
  done = true;
  racer.join();
  close(watch);
  EXPECT_EQ(r.status, 0) << r.errors << Transcript();
  EXPECT_EQ(e2e::Occurrences(Transcript(), "box "), 0) << Transcript();
  int ran = 0;
  for (char const* out : {"/Users/tester/post.out", "/Users/tester/swap.out"}) {
    if (!temp_.Present("root" + std::string(out))) continue;
    ++ran;
    EXPECT_EQ(temp_.ReadFile("root" + std::string(out)), "4321\n") << out;
  }
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(temp_.Present("root/Sentinel/post"));
  EXPECT_FALSE(temp_.Present("root/Sentinel/swap"));
}

// A run of root's own (no user to act for) starts only what root alone can change: a program in a
// folder of another user's is refused with the cause, and the page goes on to root's program.
TEST_F(E2EProgramTest, RootsOwnRunStartsOnlyWhatRootAloneCanChange) {
  temp_.WriteFile("root/Sentinel/kept", "root's");
  WriteUsersFile("/Users/tester/tool.sh", "#!/bin/sh\ntouch /Sentinel/tool\n");
  ASSERT_EQ(chmod(harness_.Host("/Users/tester/tool.sh").c_str(), 0755), 0);
  std::string const bundle = InstallerBundle(
      R"(<setup name="Demo Product"><directory id="destination" name="Folder" default="/Applications/Demo" path="/Applications/Demo"/>)"
      R"(<files enabled="1" destination="{destination}"><file name="post.sh" op="create" )"
      R"(content="#!/bin/sh&#10;id -u &gt; /Sentinel/post&#10;"/></files>)"
      R"(<onsuccess><info type="success"/><execute destination="/Users/tester/tool.sh" wait="1"/>)"
      R"(<execute destination="{destination}/post.sh" wait="1"/></onsuccess></setup>)");
  e2e::Result const r = Run(bundle, {"root"},
                            e2e::PastTheChoices() + "window Demo Product installer @ onsuccess | click | Exit\n"
                                                    "box others than root | answer | Button0\n");
  EXPECT_EQ(r.status, 0) << r.errors << Transcript();
  EXPECT_NE(Transcript().find("\"Could not execute file \"/Users/tester/tool.sh\", as others than root may "
                              "change /Users/tester.\" buttons Close answer Button0"),
            std::string::npos)
      << Transcript();
  EXPECT_FALSE(temp_.Present("root/Sentinel/tool"));
  EXPECT_EQ(temp_.Present("root/Sentinel/post") ? temp_.ReadFile("root/Sentinel/post") : "", "0\n");
}

