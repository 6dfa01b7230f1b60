// An update package as a user runs it: its bundle in the tester's Downloads, elevated as pkexec
// starts it for user 4321; the product installed in /Applications/Demo with its own installer
// copy, registered in MInstallations.dat or not.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "E2EHarness.h"
#include "io/MXmlItem.h"
#include "tests/installer/PayloadTestSupport.h"
#include "tests/support/MTestText.h"
#include "tests/installer/UpdateTexts.h"

namespace e2eupdatepackagetest {
namespace {

using namespace updatetexts;

// Runs an update package's program under a scripted user and judges it by its exit status, its
// transcript and the files it leaves behind. SetUp lays out an installed product and the package
// bundle under one temporary folder; Package then writes the payload into that bundle, and
// Register adds the registry entry for cases where the installation should be known beforehand.
// Both have to happen before Run, which writes the script, starts the program and returns its
// result. Count reads the transcript of the latest run, while NewFileWritten and Refreshed look at
// the product folder and its installer copy.
constexpr char const* Registry = "root/Library/Application Support/Quorvant/MInstallations.dat";
// Ends in a slash, so callers append "MacOS/..." or "Resources/..." directly. The leading "root"
// is the folder under temp_ that the run sees as "/", which is why package_, itself an absolute
// path, is prefixed with "root" wherever a test opens it.
constexpr char const* Copy = "root/Applications/Demo/setup.app/Contents/";

// The members set the starting point that each test relies on: program text "old program", state
// time Installed, no registry entry and no payload in the package yet.
class E2EUpdatePackageTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string const reason = e2e::Harness::Unavailable();
    // A skip in SetUp also keeps the test body from running, so no test goes on with an empty
    // package_.
    if (!reason.empty()) GTEST_SKIP() << reason;
    // The installed copy differs from the package's program, and holds a file of its own.
    temp_.WriteFile(std::string(Copy) + "MacOS/setup.bin", "old program");
    // Starts from a mode the refresh must change: if the old file's bits were kept, the later
    // check for 0755 would find 0777.
    chmod(temp_.At(std::string(Copy) + "MacOS/setup.bin").c_str(), 0777);
    temp_.WriteFile(std::string(Copy) + "Resources/mine", "m");
    temp_.WriteFile("root/Applications/Demo/setup.state", state0_);
    package_ = harness_.MakeBundle("/Users/tester/Downloads", "fix", M_SETUP_PROGRAM);
  }

  // The package: the header's root attributes and the update element's time.
  void Package(std::string const& rootAttributes, std::string const& time) {
    // The attributes are joined straight onto "<setup", so a non-empty rootAttributes has to begin
    // with a space. The payload's one file operation creates new.txt with the text NEW, and that
    // file is the tests' evidence that the update was applied.
    MXmlItem header;
    payloadtest::ParseXml("<setup" + rootAttributes + "><updateinformation name=\"Fix\" time=\"" + time +
                              "\" package=\"0\">t</updateinformation><files><file name=\"new.txt\" op=\"create\" "
                              "content=\"NEW\"/></files></setup>",
                          header);
    temp_.WriteFile("root" + package_ + "/Contents/Resources/setup.dat", payloadtest::BuildPayload(header));
  }
  void Register() {
    // The element is DemoProduct although the product is called "Demo Product", because an XML
    // element name cannot hold a space.
    temp_.WriteFile(Registry, "<Installations><DemoProduct path=\"/Applications/Demo\"/></Installations>");
  }

  // The package's program elevated for the tester, then the rules.
  e2e::Result Run(std::string const& rules) {
    // Count must see this run alone. Without the removal, a program that died before writing
    // anything would be judged by the transcript of the row before it; remove accepts a file that
    // is not there.
    std::filesystem::remove(temp_.At("transcript"));
    temp_.WriteFile("script", e2e::ScriptHead(temp_.At("transcript")) + rules);
    return harness_.Run(package_ + "/Contents/MacOS/setup.bin", {"root"},
                        {"PATH=/usr/bin:/bin", "HOME=/Users/tester", "PKEXEC_UID=4321",
                         "MSETUP_SCRIPT=" + temp_.At("script")},
                        30000);
  }
  // A missing transcript reads as empty, so a run that wrote none shows up as counts of 0, next to
  // the program's error output.
  std::string Transcript() { return temp_.Present("transcript") ? temp_.ReadFile("transcript") : std::string(); }
  int Count(std::string const& text) { return e2e::Occurrences(Transcript(), text); }
  bool NewFileWritten() { return temp_.Present("root/Applications/Demo/new.txt"); }
  // Tells only that the placeholder text is gone. That the new content is the package's own
  // program is compared byte for byte in the first test.
  bool Refreshed() { return temp_.ReadFile(std::string(Copy) + "MacOS/setup.bin") != "old program"; }

  // Declared before harness_, which is built from it: members are constructed in this order and
  // destroyed in reverse, so the folder outlives the harness.
  MTempFolder temp_;
  e2e::Harness harness_{temp_};
  std::string package_;
  std::string const state0_ = "<setup name=\"Demo Product\" mainpath=\"/Applications/Demo\" time=\"" +
                              std::string(Installed) + "\"><files enabled=\"1\" currentpath=\"/Applications/Demo\"/>"
                              "</setup>";
};

TEST_F(E2EUpdatePackageTest, ThePackageIsInstalledIntoItsRegisteredInstallationAndRefreshesItsInstaller) {
  Package(" name=\"Demo Product\"", Later);
  Register();
  // The two text rules put the description and the button's label into the transcript before the
  // click, so the counts below can check what the user was shown.
  e2e::Result const r = Run(
      "window updateinstaller | text | info\n"
      "window updateinstaller | text | Process\n"
      "window updateinstaller | click | Process\n"
      "box " + std::string(Success) + " | answer | Button0\n");
  EXPECT_EQ(r.status, 0) << r.errors << Transcript();
  EXPECT_EQ(Count("text info \"<justify>You are going to install an update with following information:<p><p><b>Fix"
                  "</b><p><p>t\""),
            1)
      << Transcript();
  EXPECT_EQ(Count("text Process \"Install\""), 1) << Transcript();
  EXPECT_EQ(Count(Success), 1) << Transcript();
  // Counts boxes of any text. Together with the single Success above, it proves that no question
  // about the installation's folder came up, as the product is registered.
  EXPECT_EQ(Count("box \""), 1) << Transcript();
  EXPECT_EQ(temp_.ReadFile("root/Applications/Demo/new.txt"), "NEW");
  MXmlItem state;
  payloadtest::ParseXml(temp_.ReadFile("root/Applications/Demo/setup.state"), state);
  // The record held Installed before the run, so finding Later shows that the update's own time
  // was written into it.
  EXPECT_EQ(Text(state.GetAttribute(MString("time"), MString())), Later);
  // The installer copy: the package's program, mode 0755, no data file; its own file stays.
  EXPECT_TRUE(temp_.ReadFile(std::string(Copy) + "MacOS/setup.bin") ==
              temp_.ReadFile("root" + package_ + "/Contents/MacOS/setup.bin"));
  // The ASSERT keeps st from being read after a failed stat. The mask 07777 covers the setuid,
  // setgid and sticky bits too, so the mode must be exactly 0755.
  struct stat st {};
  ASSERT_EQ(stat(temp_.At(std::string(Copy) + "MacOS/setup.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_FALSE(temp_.Present(std::string(Copy) + "Resources/setup.dat"));
  EXPECT_EQ(temp_.ReadFile(std::string(Copy) + "Resources/mine"), "m");
}

TEST_F(E2EUpdatePackageTest, TheInstallationIsAskedForDeclinedOrNotFound) {
  // One row is one full run. The columns installed and refreshed are separate because they can
  // differ: declining a reinstall leaves the product as it was, yet its installer copy is still
  // replaced.
  struct Row {
    std::string name, root, time;
    bool registered;
    std::string rules;
    std::vector<std::string> boxes;  // each shown once, and no other
    std::vector<std::string> picks;
    bool installed, refreshed;
  } const rows[] = {
      // While the reinstall question is open the window lock is held and the window paints: the
      // run must end well within its limit.
      {"the same time again, declined", " name=\"Demo Product\"", Installed, true,
       "window updateinstaller | click | Process\nbox already been installed | answer | Button1\n",
       {"The update has already been installed."}, {}, false, true},
      {"a folder without an installation, then one", " name=\"Demo Product\"", Later, false,
       "box " + std::string(Question) + " | answer | Button0\n"
       "once window Directory_SelectInstallation | pick | /Users/tester/Downloads\n"
       "once window Directory_SelectInstallation | click | okbutton\n"
       "box " + NoInstallation + " | answer | Button0\n"
       "window Directory_SelectInstallation | pick | /Applications/Demo\n"
       "window Directory_SelectInstallation | click | okbutton\n"
       "window updateinstaller | click | Process\n"
       "box " + Success + " | answer | Button0\n",
       {Question, NoInstallation, Success}, {"/Users/tester/Downloads", "/Applications/Demo"}, true, true},
      {"the choice cancelled", " name=\"Demo Product\"", Later, false,
       "box " + std::string(Question) + " | answer | Button0\n"
       "window Directory_SelectInstallation | click | cancelbutton\n"
       "box " + Cancelled + " | answer | Button0\n",
       {Question, Cancelled}, {}, false, false},
      // The package's own folder holds no installation.
      {"no folder chosen", " name=\"Demo Product\"", Later, false,
       "box " + std::string(Question) + " | answer | Button1\nbox Software definition | answer | Button0\n",
       {Question, NoDefinition}, {}, false,
       false},
      {"an installation name without a name", " installationname=\"Demo Product\"", Later, true,
       "box Could not find | answer | Button0\n", {"Could not find required attribute (name)."}, {}, false, false},
  };
  for (Row const& row : rows) {
    // Puts back whatever an earlier row may have changed. The second row, for example, leaves
    // new.txt, a newer state and a refreshed copy, and a leftover registry entry would keep the
    // question from being asked in an unregistered row.
    temp_.WriteFile(std::string(Copy) + "MacOS/setup.bin", "old program");
    temp_.WriteFile("root/Applications/Demo/setup.state", state0_);
    std::filesystem::remove(temp_.At("root/Applications/Demo/new.txt"));
    std::filesystem::remove(temp_.At(Registry));
    if (row.registered) Register();
    Package(row.root, row.time);
    e2e::Result const r = Run(row.rules);
    // A package left uninstalled, but at the user's no to a reinstall, is a failed run.
    bool const done = row.installed || row.name == "the same time again, declined";
    // The declined reinstall has installed false but expects 0; "the choice cancelled" has
    // installed false as well and expects 255.
    EXPECT_EQ(r.status, done ? 0 : 255) << row.name << r.errors << Transcript();
    EXPECT_FALSE(r.timedOut) << row.name;
    for (std::string const& text : row.boxes) EXPECT_EQ(Count(text), 1) << row.name << ": " << text << Transcript();
    // Each listed text was found once, so a total equal to the list's size leaves no room for
    // another box: the second row lists three texts and must show three boxes.
    EXPECT_EQ(Count("box \""), static_cast<int>(row.boxes.size())) << row.name << Transcript();
    // The folders picked, in this order.
    EXPECT_EQ(Count("picked "), static_cast<int>(row.picks.size())) << row.name << Transcript();
    // Each search starts where the previous folder was found, so the order counts: Downloads
    // first, then Demo. The newline in the pattern makes the whole path match and not just its
    // beginning. After a miss, at is npos and the later folders fail too.
    std::size_t at = 0;
    for (std::string const& folder : row.picks) {
      at = Transcript().find("picked " + folder + "\n", at);
      EXPECT_NE(at, std::string::npos) << row.name << ": " << folder << Transcript();
    }
    EXPECT_EQ(NewFileWritten(), row.installed) << row.name;
    if (!row.installed) {
      // Compared as whole text, so even a rewrite with the same meaning would fail. An installed
      // row is left out because its time changes.
      EXPECT_EQ(temp_.ReadFile("root/Applications/Demo/setup.state"), state0_) << row.name;
    }
    EXPECT_EQ(Refreshed(), row.refreshed) << row.name;
    // The tester's Downloads holds the package and is also picked once as a wrong folder; neither
    // may leave an installer copy there.
    EXPECT_FALSE(temp_.Present("root/Users/tester/Downloads/setup.app")) << row.name;
  }
}

}  // namespace
}  // namespace e2eupdatepackagetest
