// The update manager's download mode end to end: a product installed through the wizard in the
// private root, its uninstaller's "Update" clicked in the elevated run (user 4321), the update
// server on 127.0.0.1:80 serving the index and the packages.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "E2EHarness.h"
#include "core/MException.h"
#include "io/MXmlItem.h"
#include "tests/installer/PayloadTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MInputWaiting.h"
#include "tests/support/MTestText.h"
#include "tests/installer/UpdateTexts.h"

namespace e2eupdateinstalltest {
namespace {

using namespace updatetexts;

constexpr char const* Index = "GET /updmac/?op=getindex HTTP/1.0";
constexpr char const* Installed = "/Applications/Demo/setup.app";
constexpr char const* Log = "/Users/tester/Library/Application Support/Quorvant/InstallerLog.txt";
constexpr char const* T1 = "2031-01-01 00:00:00";
constexpr char const* T2 = "2031-02-01 00:00:00";
constexpr char const* T3 = "2031-02-15 00:00:00";
constexpr char const* TP = "2031-03-01 00:00:00";

using loopback::Ok;
using loopback::Reply;

// An index entry.
std::string Entry(std::string const& name, std::string const& time, std::string const& file,
                  std::string const& extra = "", std::string const& content = "d") {
  return "<update name=\"" + name + "\" time=\"" + time + "\" size=\"10\" filename=\"" + file + "\"" + extra + ">" +
         content + "</update>";
}

// A package archive whose header holds the "files" lists.
std::string Archive(std::string const& files) {
  MXmlItem header;
  payloadtest::ParseXml("<setup name=\"Pk\">" + files + "</setup>", header);
  return payloadtest::BuildPayload(header);
}

// One file to create in a "files" list.
std::string File(std::string const& name, std::string const& content) {
  return "<file name=\"" + name + "\" op=\"create\" content=\"" + content + "\"/>";
}

// An element as a line per node: name, attributes in order, text, then the children indented.
std::string Shape(MXmlItem const& item, std::string const& indent = "") {
  std::string out = indent + Text(item.GetName());
  for (int i = 0; i < item.GetAttributes().GetCount(); ++i)
    out += " " + Text(item.GetAttributes()[i]->name) + "=" + Text(item.GetAttributes()[i]->value);
  out += " [" + Text(item.GetValue()) + "]\n";
  for (int i = 0; i < item.GetSubItemCount(); ++i) out += Shape(*item.GetSubItemAt(i), indent + "  ");
  return out;
}

// The road that installs an update, in the run it is started in, as the tests start it.
enum class Road { ElevatedManager, RootsOwnManager, RootsOwnPackage };
constexpr char const* RoadNames[] = {"the update manager elevated for the user", "root's own update manager",
                                     "root's own update package"};

class E2EUpdateInstallTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string const reason = e2e::Harness::Unavailable();
    if (!reason.empty()) GTEST_SKIP() << reason;
    InstallD1();
  }

  // The product installed through the wizard into /Applications/Demo, then "updateaddress" and
  // "update" added to its state's root; that state is the one every run starts from.
  void InstallD1(std::string const& folder = "/Applications/Demo") {
    std::string const bundle = harness_.MakeBundle("/Users/tester/Downloads", "setup", M_SETUP_PROGRAM);
    MXmlItem header;
    payloadtest::ParseXml(
        "<setup name=\"Demo Product\"><directory id=\"destination\" name=\"Folder\" default=\"" +
            (folder == "/Applications/Demo" ? std::string("{programfiles}/Demo") : folder) + "\" path=\"" + folder +
            "\"/><files enabled=\"1\" destination=\"{destination}\"><file name=\"a.txt\" "
        "op=\"create\" filestart=\"0\" filesize=\"5\"/></files><onsuccess><info type=\"success\"/></onsuccess>"
        "</setup>",
        header);
    temp_.WriteFile("root" + bundle + "/Contents/Resources/setup.dat", payloadtest::PayloadWithData(header, "hello"));
    e2e::Result const r =
        Run(bundle, e2e::PastTheChoices() + "window Demo Product installer @ onsuccess | click | Exit\n");
    ASSERT_EQ(r.status, 0) << r.errors << Transcript();
    folder_ = folder;
    MXmlItem state;
    payloadtest::ParseXml(temp_.ReadFile(StatePath()), state);
    state.SetAttribute(MString("updateaddress"), MString("127.0.0.1/upd"));
    state.SetAttribute(MString("update"), MString("1"));
    Save(state);
    state0_ = temp_.ReadFile(StatePath());
  }

  std::string StatePath() const { return "root" + folder_ + "/setup.state"; }

  // A root-owned file the updates aim at, and what it holds before any run.
  static constexpr char const* Passwd = "/Sentinel/etc/passwd";
  static constexpr char const* Original = "root:x:0:0:root:/root:/bin/sh\n";
  // Root's passwd as it was, the product installed alone in folder, its record as every run starts it.
  void StartRow(std::string const& folder) {
    temp_.WriteFile("root" + std::string(Passwd), Original);
    ASSERT_EQ(chmod(harness_.Host(Passwd).c_str(), 0644), 0);
    if (folder != folder_) {
      // The only installation: the wizard proposes where it finds one.
      std::filesystem::remove_all(harness_.Host(folder_));
      std::filesystem::remove(harness_.Host("/Library/Application Support/Quorvant/MInstallations.dat"));
      InstallD1(folder);
    }
    temp_.WriteFile(StatePath(), state0_);
  }

  // The program of the bundle as pkexec starts it for user 4321, with the rules.
  e2e::Result Run(std::string const& bundle, std::string const& rules) {
    std::filesystem::remove(temp_.At("transcript"));
    temp_.WriteFile("script", e2e::ScriptHead(temp_.At("transcript")) + rules);
    return harness_.Run(
        bundle + "/Contents/MacOS/setup.bin", {"root"},
        {"PATH=/usr/bin:/bin", "HOME=/Users/tester", "PKEXEC_UID=4321", "MSETUP_SCRIPT=" + temp_.At("script")}, 30000);
  }
  // The update U1, which writes u1.txt and names the program execute, installed by road: the update
  // manager through the installed uninstaller's "Update", the index and U1 coming from the server,
  // or the update package's bundle, package; every box is answered with its first button. Root's
  // own run is started as sudo leaves it: root's names and home, no user to act for.
  e2e::Result RunRoad(Road road, std::string const& package, std::string const& execute) {
    std::string const attribute = " execute=\"" + execute + "\"";
    std::string const files = "<files>" + File("u1.txt", "one") + "</files>";
    MXmlItem header;
    payloadtest::ParseXml("<setup name=\"Demo Product\"><updateinformation name=\"Fix\" time=\"" + std::string(T1) +
                              "\" package=\"0\"" + attribute + ">t</updateinformation>" + files + "</setup>",
                          header);
    temp_.WriteFile("root" + package + "/Contents/Resources/setup.dat", payloadtest::BuildPayload(header));
    std::string const index = "<i>" + Entry("U1", T1, "fix1.zip", attribute) + "</i>", archive = Archive(files);
    LoopbackServer server(harness_.Listen(80), std::map<std::string, LoopbackServer::Step>{
                                                   {"/updmac/?op=getindex", Reply(Ok(index))},
                                                   {"/updmac/?op=getupdate&updatename=fix1", Reply(Ok(archive))}});
    bool const manager = road != Road::RootsOwnPackage;
    std::filesystem::remove(temp_.At("transcript"));
    temp_.WriteFile("script", e2e::ScriptHead(temp_.At("transcript")) +
                                  (manager ? "window uninstaller | click | Update\n" + Listed()
                                           : std::string("window updateinstaller | ")) +
                                  "click | Process\nbox . | answer | Button0\n");
    std::vector<std::string> environment{"PATH=/usr/bin:/bin", "MSETUP_SCRIPT=" + temp_.At("script")};
    if (road == Road::ElevatedManager)
      environment.insert(environment.end(), {"HOME=/Users/tester", "PKEXEC_UID=4321"});
    else
      environment.insert(environment.end(), {"HOME=/var/root", "USER=root", "LOGNAME=root", "SUDO_UID=4321"});
    std::string const program = (manager ? folder_ + "/setup.app" : package) + "/Contents/MacOS/setup.bin";
    return harness_.Run(program, {"root"}, environment, 30000);
  }
  // The installed uninstaller's "Update", then the rules.
  e2e::Result RunUpdate(std::string const& rules) {
    return Run(folder_ + "/setup.app", "window uninstaller | click | Update\n" + rules);
  }

  std::string Transcript() { return temp_.Present("transcript") ? temp_.ReadFile("transcript") : std::string(); }
  int Count(std::string const& text) { return e2e::Occurrences(Transcript(), text); }
  // The request lines, in order.
  static std::vector<std::string> Gets(LoopbackServer& server) {
    std::vector<std::string> gets;
    for (auto const& request : server.Requests()) gets.push_back(request.substr(0, request.find('\n')));
    return gets;
  }
  static std::string Get(std::string const& name) {
    return "GET /updmac/?op=getupdate&updatename=" + name + " HTTP/1.0";
  }
  // The transcript's lines of the boxes answered.
  std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    std::istringstream in(Transcript());
    for (std::string line; std::getline(in, line);)
      if (line.rfind("box \"", 0) == 0) boxes.push_back(line);
    return boxes;
  }
  void State(MXmlItem& state) { payloadtest::ParseXml(temp_.ReadFile(StatePath()), state); }
  // Saved in place: the file keeps its owner.
  void Save(MXmlItem const& state) {
    state.Save(MString(harness_.Host(folder_ + "/setup.state")), 0, MString("utf-8"));
  }
  bool Present(std::string const& inside) const {
    struct stat st {};
    return lstat(harness_.Host(inside).c_str(), &st) == 0;
  }
  // A shell program in a folder of the installed product that the test user owns: planted by
  // the user, who could change it at any time.
  void Plant(std::string const& name, std::string const& body) {
    std::string const path = "/Applications/Demo/tools/" + name;
    temp_.WriteFile("root" + path, "#!/bin/sh\n" + body);
    chmod(harness_.Host(path).c_str(), 0755);
    for (std::string const& p : {std::string("/Applications/Demo/tools"), path})
      EXPECT_EQ(lchown(harness_.Host(p).c_str(), e2e::TesterUid, e2e::TesterUid), 0) << p;
  }

  MTempFolder temp_;
  e2e::Harness harness_{temp_};
  std::string folder_ = "/Applications/Demo";
  std::string state0_;
};

// U1 and U2 are installed, then the ticked package P1; U1 carries a program the user planted,
// which runs as the user in the installed folder and is waited for; U1 drops the bundle folder
// of the state's list first; P1's second list has no partner in the state. A second search
// offers nothing.
TEST_F(E2EUpdateInstallTest, DownloadModeInstallsEveryUpdateThenTheTickedPackage) {
  // The state's list in a bundle folder, with an enabled and a disabled copy.
  MXmlItem state;
  State(state);
  MXmlItem& list = *state.GetExistingSubItem(MString("files"));
  list.SetAttribute(MString("currentpath"), MString("/Applications/Demo/X.app"));
  list.SetAttribute(MString("keep"), MString("k"));
  MXmlItem& on = *new MXmlItem(list, MString("copy"));
  on.SetAttribute(MString("enabled"), MString("1"));
  on.SetAttribute(MString("currentpath"), MString("/Applications/Demo/C/Y.app"));
  MXmlItem& off = *new MXmlItem(list, MString("copy"));
  off.SetAttribute(MString("enabled"), MString("0"));
  off.SetAttribute(MString("currentpath"), MString("/Applications/Demo/D/Z.app"));
  Save(state);
  // The program sees whether U2 is there yet when it ends: it is waited for, so it is not.
  Plant("post",
        "sleep 0.3\n{ id -u; pwd; test -e u2.txt && echo u2 || echo no u2; } > /Users/tester/post.tmp\n"
        "mv /Users/tester/post.tmp /Users/tester/post\n");

  std::string const p1 = Entry("P1", TP, "p1.zip", " package=\"1\" kind=\"extra\"", "text<sub a=\"1\"><leaf/></sub>");
  std::string const index =
      "<i>" + Entry("U1", T1, "tools/fix1.zip", " execute=\"tools/post\"") + Entry("U2", T2, "fix2.zip") + p1 + "</i>";
  LoopbackServer server(
      harness_.Listen(80),
      std::map<std::string, LoopbackServer::Step>{
          {"/updmac/?op=getindex", Reply(Ok(index))},
          {"/updmac/?op=getupdate&updatename=fix1",
           Reply(Ok(Archive("<files removelastfilefrompath=\"1\">" + File("u1.txt", "one") + "</files>")))},
          {"/updmac/?op=getupdate&updatename=fix2", Reply(Ok(Archive("<files>" + File("u2.txt", "two") + "</files>")))},
          {"/updmac/?op=getupdate&updatename=p1",
           Reply(Ok(Archive("<files>" + File("p1.txt", "pee") +
                            "<dir name=\"pd\" op=\"create\"/><copy enabled=\"1\" currentpath=\"/nowhere\"/></files>"
                            "<files>" +
                            File("second.txt", "no") + "</files><files destination=\"{destination}/extra\">" +
                            File("third.txt", "new list") + "</files>")))}});
  e2e::Result r = RunUpdate(Listed() + "clickcheck | PackagesListBox | 0\n" + Listed() + "click | Process\n" +
                            "box without some of their files | answer | Button0\n");
  EXPECT_EQ(r.status, 0) << r.errors << Transcript();
  EXPECT_EQ(Gets(server), (std::vector<std::string>{Index, Get("fix1"), Get("fix2"), Get("p1")}));
  std::vector<std::string> const boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u) << Transcript();
  EXPECT_NE(boxes[0].find(Partial), std::string::npos) << Transcript();
  EXPECT_EQ(boxes[0].find("successfully"), std::string::npos) << Transcript();
  // P1's list without a folder of the installation is told left out; its list into one is
  // installed as a new list of the record.
  EXPECT_NE(boxes[0].find("These files of the update were not installed, as this installation has no folder for "
                          "them: second.txt."),
            std::string::npos)
      << boxes[0];
  EXPECT_EQ(temp_.ReadFile("root/Applications/Demo/extra/third.txt"), "new list");

  // Every package's files in the installed folder, none in the bundle folder or from P1's
  // unpaired list; the log holds the engine's lines.
  EXPECT_EQ(temp_.ReadFile("root/Applications/Demo/u1.txt"), "one");
  EXPECT_EQ(temp_.ReadFile("root/Applications/Demo/u2.txt"), "two");
  EXPECT_EQ(temp_.ReadFile("root/Applications/Demo/p1.txt"), "pee");
  EXPECT_TRUE(Present("/Applications/Demo/pd"));
  EXPECT_FALSE(Present("/Applications/Demo/X.app"));
  EXPECT_FALSE(Present("/Applications/Demo/second.txt"));
  std::string const log = temp_.ReadFile("root" + std::string(Log));
  for (char const* line : {"Processing file \"/Applications/Demo/u1.txt\" operation create",
                           "Processing file \"/Applications/Demo/u2.txt\" operation create",
                           "Processing file \"/Applications/Demo/p1.txt\" operation create"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

  // The planted program ran as the user, in the installed folder, and ended before U2 came.
  std::string const post = temp_.Present("root/Users/tester/post") ? temp_.ReadFile("root/Users/tester/post") : "";
  EXPECT_EQ(post, "4321\n/Applications/Demo\nno u2\n");

  // The state: U2's time; the list's own attributes and copies kept, the bundle folders dropped
  // where enabled, the last package's files and folders and no package copy, then what the
  // updates before it installed and it does not list, not to be written again; P1's entry
  // recorded.
  MXmlItem saved;
  State(saved);
  EXPECT_EQ(Text(saved.GetAttribute(MString("time"), MString())), T2);
  MXmlItem expectedList;
  payloadtest::ParseXml(
      "<files enabled=\"1\" destination=\"{destination}\" currentpath=\"/Applications/Demo\" keep=\"k\">"
      "<copy enabled=\"1\" currentpath=\"/Applications/Demo/C\"/><copy enabled=\"0\" "
      "currentpath=\"/Applications/Demo/D/Z.app\"/>"
      "<file name=\"p1.txt\" op=\"create\" filestart=\"0\" filesize=\"3\"/><dir name=\"pd\" op=\"create\"/>"
      "<file name=\"u2.txt\" op=\"leave\" filestart=\"0\" filesize=\"3\"/>"
      "<file name=\"u1.txt\" op=\"leave\" filestart=\"0\" filesize=\"3\"/></files>",
      expectedList);
  MXmlItem const* savedList = saved.GetExistingSubItem(MString("files"));
  ASSERT_NE(savedList, nullptr);
  // The installation's own attributes of the list stay as they were; only the ones named here
  // are compared with the expected shape.
  MXmlItem shownList;
  shownList = *savedList;
  for (int i = shownList.GetAttributes().GetCount() - 1; i >= 0; --i) {
    MString const name = shownList.GetAttributes()[i]->name;
    if (!expectedList.HasAttribute(name)) shownList.DeleteAttribute(name);
  }
  EXPECT_EQ(Shape(shownList), Shape(expectedList)) << temp_.ReadFile(StatePath());
  // What U1 moved out of the bundle folder stays recorded where it was installed, in an element
  // no later update pairs with.
  MXmlItem const* kept = nullptr;
  for (int i = 0; i < saved.GetSubItemCount(); ++i)
    if (saved.GetSubItemAt(i)->HasAttribute(MString("kept"))) kept = saved.GetSubItemAt(i);
  ASSERT_NE(kept, nullptr) << temp_.ReadFile(StatePath());
  EXPECT_EQ(Text(kept->GetAttribute(MString("currentpath"), MString())), "/Applications/Demo/X.app");
  ASSERT_NE(kept->GetExistingSubItem(MString("file")), nullptr);
  EXPECT_EQ(Text(kept->GetExistingSubItem(MString("file"))->GetAttribute(MString("op"), MString())), "leave");
  MXmlItem entry;
  payloadtest::ParseXml(p1, entry);
  entry.SetName(MString("package"));
  ASSERT_GT(saved.GetSubItemCount(), 0);
  EXPECT_EQ(Shape(*saved.GetSubItemAt(saved.GetSubItemCount() - 1)), Shape(entry));

  // The same index again: nothing left to offer.
  r = RunUpdate("box No updates or packages | answer | Button0\n");
  EXPECT_EQ(r.status, 0) << r.errors << Transcript();
  EXPECT_EQ(Count("No updates or packages are available at the moment."), 1) << Transcript();
}

// Three updates on the server; each row's U1, state or server ends the run its own way.
TEST_F(E2EUpdateInstallTest, ARestartABrokenBodyAStopABadNameAndADisabledList) {
  constexpr char const* NotDownloaded = "The update has not been downloaded correctly. Please try again.";
  constexpr char const* BadName = "Invalid file name \"../../../etc/x\".";
  // Runs until the test kills it: it is not waited for when the update asks for a restart.
  Plant(
      "slow",
      "exec >/dev/null 2>&1\necho $$ > /Users/tester/slow.tmp\nmv /Users/tester/slow.tmp /Users/tester/slow.pid\ni=0\n"
      "while [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\ntouch /Users/tester/slow.end\n");
  harness_.KeepLeftoversUntilEnd();
  std::string const process = Listed() + "click | Process\n";
  struct Row {
    std::string name, u1Extra, u1Body;
    bool stop;  // U2's reply held back: it never comes
    std::string rules;
    std::vector<std::string> gets, boxes;
    std::string time;  // root "time" afterwards; empty: setup.state unchanged
    std::vector<std::string> written;
    bool disabledList = false;  // the state's list disabled, in a bundle folder
  } const rows[] = {
      {"restart",
       " restart=\"1\" execute=\"tools/slow\"",
       Archive("<files>" + File("u1.txt", "one") + "</files>"),
       false,
       process + "box requires the installer to exit | answer | Button0\nbox successfully installed | answer | "
                 "Button0\n",
       {Index, Get("fix1")},
       {RestartInfo, Success},
       T1,
       {"u1.txt"}},
      {"a body that is no archive",
       "",
       "not an archive",
       false,
       process + "box not been downloaded | answer | Button0\n",
       {Index, Get("fix1")},
       {NotDownloaded},
       "",
       {}},
      // U2's server holds its reply: the stop gives its download up, and nothing of it is written.
      {"stop",
       "",
       Archive("<files>" + File("u1.txt", "one") + "</files>"),
       true,
       process + "window updateinstaller @ Downloading U2... | click | Exit\nbox terminate the installation | answer "
                 "| Yes\nbox has been stopped | answer | Button0\n",
       {Index, Get("fix1"), Get("fix2")},
       {StopQuestion, StoppedAfter("U1")},
       T1,
       {"u1.txt"}},
      {"a name out of the folder",
       "",
       Archive("<files>" + File("../../../etc/x", "evil") + "</files>"),
       false,
       process + "box Invalid file name | answer | Button0\n",
       {Index, Get("fix1")},
       {BadName},
       "",
       {}},
      {"a disabled list keeps its bundle folder",
       "",
       Archive("<files removelastfilefrompath=\"1\">" + File("u1.txt", "one") + "</files>"),
       false,
       process + "box successfully installed | answer | Button0\n",
       {Index, Get("fix1"), Get("fix2"), Get("fix3")},
       {Success},
       T3,
       {},
       true},
  };
  for (Row const& row : rows) {
    temp_.WriteFile(StatePath(), state0_);
    if (row.disabledList) {
      MXmlItem state;
      State(state);
      MXmlItem& list = *state.GetExistingSubItem(MString("files"));
      list.SetAttribute(MString("enabled"), MString("0"));
      list.SetAttribute(MString("currentpath"), MString("/Applications/Demo/X.app"));
      Save(state);
    }
    for (char const* name : {"u1.txt", "u2.txt"}) std::filesystem::remove(harness_.Host("/Applications/Demo/") + name);
    std::string const index = "<i>" + Entry("U1", T1, "tools/fix1.zip", row.u1Extra) + Entry("U2", T2, "fix2.zip") +
                              Entry("U3", T3, "fix3.zip") + "</i>";
    LoopbackServer::Step u2 = Reply(Ok(Archive("<files>" + File("u2.txt", "two") + "</files>")));
    u2.replyAfterRelease = row.stop;
    LoopbackServer server(harness_.Listen(80),
                          std::map<std::string, LoopbackServer::Step>{
                              {"/updmac/?op=getindex", Reply(Ok(index))},
                              {"/updmac/?op=getupdate&updatename=fix1", Reply(Ok(row.u1Body))},
                              {"/updmac/?op=getupdate&updatename=fix2", u2},
                              {"/updmac/?op=getupdate&updatename=fix3",
                               Reply(Ok(Archive("<files>" + File("u3.txt", "three") + "</files>")))}});
    e2e::Result const r = RunUpdate(row.rules);
    EXPECT_EQ(r.status, row.time.empty() ? 255 : 0) << row.name << r.errors << Transcript();  // failed, unrecorded
    EXPECT_EQ(Gets(server), row.gets) << row.name;
    std::vector<std::string> const boxes = Boxes();
    ASSERT_EQ(boxes.size(), row.boxes.size()) << row.name << Transcript();
    for (std::size_t i = 0; i < boxes.size(); ++i)
      EXPECT_NE(boxes[i].find(row.boxes[i]), std::string::npos) << row.name << Transcript();
    if (row.time.empty()) {
      EXPECT_EQ(temp_.ReadFile(StatePath()), state0_) << row.name;
    } else {
      MXmlItem state;
      State(state);
      EXPECT_EQ(Text(state.GetAttribute(MString("time"), MString())), row.time) << row.name;
      EXPECT_EQ(Text(state.GetExistingSubItem(MString("files"))->GetAttribute(MString("currentpath"), MString())),
                row.disabledList ? "/Applications/Demo/X.app" : "/Applications/Demo")
          << row.name;
    }
    EXPECT_FALSE(Present("/Applications/Demo/X.app")) << row.name;
    for (char const* name : {"u1.txt", "u2.txt", "u3.txt"}) {
      bool const expected = std::find(row.written.begin(), row.written.end(), name) != row.written.end();
      EXPECT_EQ(Present(std::string("/Applications/Demo/") + name), expected) << row.name << " " << name;
    }
  }
  // The restart's program was started as the user and left running (the run did not wait for
  // it: it may not even have written its number yet; on a loaded machine it may take seconds to
  // start). The harness ends it.
  for (int i = 0; i < 3000 && !Present("/Users/tester/slow.pid"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::string const pid = Present("/Users/tester/slow.pid") ? temp_.ReadFile("root/Users/tester/slow.pid") : "";
  ASSERT_FALSE(pid.empty());
  EXPECT_FALSE(Present("/Users/tester/slow.end")) << "not waited for";
  struct stat st {};
  ASSERT_EQ(lstat(harness_.Host("/Users/tester/slow.pid").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, e2e::TesterUid);
  // Nothing left the installed folder.
  EXPECT_FALSE(Present("/etc/x"));
  EXPECT_FALSE(std::filesystem::exists("/etc/x"));
}


// Installed, updated, uninstalled: the record holds what the installation and the update put
// there, so the uninstaller removes both and completes; a file of the user's is the one item its
// box names as kept. An update with fewer lists than the record writes only its own list: the record's
// other list keeps its file as it was and stays recorded.
TEST_F(E2EUpdateInstallTest, AfterAnUpdateTheUninstallerRemovesWhatBothPutThere) {
  std::string const kept =
      "<b>Uninstallation has been completed.</b><p><p>/Applications/Demo holds these items, which the installation "
      "did not put there. They were kept, and the folder with them:<li>mine.txt</li>";
  for (bool mine : {false, true}) {
    if (mine) InstallD1();
    // A second list of the installation, with its file in place, that the update does not pair.
    MXmlItem state;
    State(state);
    MXmlItem docs;
    payloadtest::ParseXml("<files enabled=\"1\" currentpath=\"/Applications/Demo/Docs\"><file name=\"r.txt\" "
                          "op=\"create\" filestart=\"0\" filesize=\"5\"/></files>",
                          docs);
    *new MXmlItem(state, MString("files")) = docs;
    Save(state);
    temp_.WriteFile("root/Applications/Demo/Docs/r.txt", "notes");
    LoopbackServer server(harness_.Listen(80),
                          std::map<std::string, LoopbackServer::Step>{
                              {"/updmac/?op=getindex", Reply(Ok("<i>" + Entry("U1", T1, "fix1.zip") + "</i>"))},
                              {"/updmac/?op=getupdate&updatename=fix1",
                               Reply(Ok(Archive("<files>" + File("u1.txt", "one") + "</files>")))}});
    e2e::Result r = RunUpdate(Listed() + "click | Process\nbox successfully installed | answer | Button0\n");
    ASSERT_EQ(r.status, 0) << r.errors << Transcript();
    EXPECT_EQ(temp_.ReadFile("root/Applications/Demo/u1.txt"), "one") << mine;
    EXPECT_EQ(temp_.ReadFile("root/Applications/Demo/Docs/r.txt"), "notes") << mine;
    std::string const log = temp_.ReadFile("root" + std::string(Log));
    EXPECT_EQ(log.find("Docs"), std::string::npos) << log;

    if (mine) temp_.WriteFile("root/Applications/Demo/mine.txt", "mine");
    std::string const rules = "window uninstaller | click | Uninstall\nbox Uninstallation | answer | Button0\n";
    r = Run(Installed, rules);
    EXPECT_EQ(r.status, 0) << r.errors;
    for (char const* item : {"/Applications/Demo/a.txt", "/Applications/Demo/u1.txt", "/Applications/Demo/Docs"})
      EXPECT_FALSE(Present(item)) << mine << " " << item << Transcript();
    if (!mine) {
      EXPECT_EQ(Count("\"Uninstallation has been completed.\" buttons"), 1) << Transcript();
      EXPECT_FALSE(Present("/Applications/Demo"));
      continue;
    }
    EXPECT_EQ(Count("\"" + kept + "\" buttons"), 1) << Transcript();
    EXPECT_TRUE(Present("/Applications/Demo/mine.txt"));
    EXPECT_FALSE(Present("/Applications/Demo/setup.state"));
  }
}

// Root installed the product into a folder of its own inside a folder of the user's, outside the
// home: the folder, its files and its record are root's alone. Root updates it and removes it,
// elevated for the user or as root's own run, acting through the installation's folder held open;
// the user's folder above stays with what the user keeps there.
TEST_F(E2EUpdateInstallTest, RootsInstallationBelowAUsersFolderIsUpdatedThenRemovedByRoot) {
  struct Row {
    std::string users;  // the user's folder
    bool rootItself;
  } const rows[] = {
      {"/Applications/MyTools", false},
      {"/Users/Shared/tdemo", true},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.users);
    std::filesystem::remove_all(harness_.Host(folder_));
    std::filesystem::remove(harness_.Host("/Library/Application Support/Quorvant/MInstallations.dat"));
    std::filesystem::create_directories(harness_.Host(row.users));
    std::filesystem::create_directories(harness_.Host("/Users/Shared"));
    ASSERT_EQ(chmod(harness_.Host("/Users/Shared").c_str(), 01777), 0);
    ASSERT_EQ(lchown(harness_.Host(row.users).c_str(), e2e::TesterUid, e2e::TesterUid), 0);
    temp_.WriteFile("root" + row.users + "/keep.txt", "the user's");
    InstallD1(row.users + "/Demo");
    struct stat st {};
    ASSERT_EQ(lstat(harness_.Host(folder_ + "/setup.state").c_str(), &st), 0);
    ASSERT_EQ(st.st_uid, 0u);

    auto run = [&](std::string const& rules) {
      std::filesystem::remove(temp_.At("transcript"));
      temp_.WriteFile("script", e2e::ScriptHead(temp_.At("transcript")) + rules);
      std::vector<std::string> environment{"PATH=/usr/bin:/bin", "MSETUP_SCRIPT=" + temp_.At("script")};
      if (row.rootItself) {
        environment.insert(environment.end(), {"HOME=/var/root", "PKEXEC_UID=0"});
      } else {
        environment.insert(environment.end(), {"HOME=/Users/tester", "PKEXEC_UID=4321"});
      }
      return harness_.Run(folder_ + "/setup.app/Contents/MacOS/setup.bin", {"root"}, environment, 30000);
    };
    LoopbackServer server(harness_.Listen(80),
                          std::map<std::string, LoopbackServer::Step>{
                              {"/updmac/?op=getindex", Reply(Ok("<i>" + Entry("U1", T1, "fix1.zip") + "</i>"))},
                              {"/updmac/?op=getupdate&updatename=fix1",
                               Reply(Ok(Archive("<files>" + File("u1.txt", "one") + "</files>")))}});
    e2e::Result r = run("window uninstaller | click | Update\n" + Listed() +
                        "click | Process\nbox successfully installed | answer | Button0\n");
    EXPECT_EQ(r.status, 0) << r.errors << Transcript();
    EXPECT_EQ(Count(Success), 1) << Transcript();
    EXPECT_EQ(temp_.Present("root" + folder_ + "/u1.txt") ? temp_.ReadFile("root" + folder_ + "/u1.txt") : "", "one");
    ASSERT_EQ(lstat(harness_.Host(folder_ + "/u1.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);

    r = run("window uninstaller | click | Uninstall\nbox Uninstallation | answer | Button0\n");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(Count("\"Uninstallation has been completed.\" buttons"), 1) << Transcript();
    EXPECT_FALSE(Present(folder_)) << Transcript();
    EXPECT_EQ(temp_.ReadFile("root" + row.users + "/keep.txt"), "the user's");
    EXPECT_FALSE(Present("/Library/Application Support/Quorvant/MInstallations.dat") &&
                 temp_.ReadFile("root/Library/Application Support/Quorvant/MInstallations.dat").find("DemoProduct") !=
                     std::string::npos);
  }
}

// Root installed the product; a user without administrator rights (pkexec refused) runs an update
// package on it, or the installed copy's update manager. Process says that administrator rights
// are needed to change root's folder and how to get them, before anything is asked, downloaded or
// written; the run ends there, root's files as they were and no lock file left.
TEST_F(E2EUpdateInstallTest, AUsersRunWithoutRightsOnRootsInstallationIsToldAndWritesNothing) {
  harness_.InstallFakePkexec(e2e::Pkexec::Refuse126);
  std::string const package = harness_.MakeBundle("/Users/tester/Downloads", "fix", M_SETUP_PROGRAM);
  MXmlItem header;
  payloadtest::ParseXml("<setup name=\"Demo Product\"><updateinformation name=\"Fix\" time=\"" + std::string(T1) +
                            "\" package=\"0\">t</updateinformation><files>" + File("pack1.txt", "new") +
                            File("a.txt", "changed") + "</files></setup>",
                        header);
  temp_.WriteFile("root" + package + "/Contents/Resources/setup.dat", payloadtest::BuildPayload(header));
  std::string const refusal =
      "\"Administrator rights are needed to change \"/Applications/Demo\". Start the update again and enter an "
      "administrator's password when it asks for administrator permissions.\"";
  std::string const transcript = "/Users/tester/transcript";
  struct Row {
    char const* name;
    std::string program, argument, process;
  } const rows[] = {
      {"an update package", package + "/Contents/MacOS/setup.bin", "", "window updateinstaller | click | Process\n"},
      {"the update manager", std::string(Installed) + "/Contents/MacOS/setup.bin", "update",
       Listed() + "click | Process\n"},
  };
  for (Row const& row : rows) {
    LoopbackServer server(
        harness_.Listen(80),
        std::map<std::string, LoopbackServer::Step>{
            {"/updmac/?op=getindex", Reply(Ok("<i>" + Entry("U1", T1, "fix1.zip") + "</i>"))},
            {"/updmac/?op=getupdate&updatename=fix1",
             Reply(Ok(Archive("<files>" + File("pack1.txt", "new") + "</files>")))}});
    std::string const before = harness_.RootsObjects();
    std::filesystem::remove(harness_.Host(transcript));
    temp_.WriteFile("root/Users/tester/script", e2e::ScriptHead(transcript) +
                                                    "box unable to get administrator | answer | Button0\n" +
                                                    row.process + "box Administrator rights | answer | Button0\n");
    std::vector<std::string> arguments{"--reuid=4321", "--regid=4321", "--clear-groups", row.program};
    if (!row.argument.empty()) arguments.push_back(row.argument);
    e2e::Result const r = harness_.Run("/usr/bin/setpriv", arguments,
                                       {e2e::PathWithPkexec, "HOME=/Users/tester", "MSETUP_SCRIPT=/Users/tester/script"},
                                       30000);
    std::string const shown = temp_.Present("root" + transcript) ? temp_.ReadFile("root" + transcript) : std::string();
    EXPECT_EQ(r.status, 255) << row.name << r.errors << shown;
    EXPECT_EQ(e2e::Occurrences(shown, refusal), 1) << row.name << "\n" << shown;
    EXPECT_EQ(e2e::Occurrences(shown, "box \""), 2) << row.name << ": the relaunch's and the refusal's\n" << shown;
    for (char const* other : {"Could not", "try again", "successfully"})
      EXPECT_EQ(e2e::Occurrences(shown, other), 0) << row.name << ": " << other << "\n" << shown;
    EXPECT_EQ(harness_.RootsObjects(), before) << row.name;
    EXPECT_EQ(Gets(server), row.argument.empty() ? std::vector<std::string>{} : std::vector<std::string>{Index})
        << row.name;
  }
}

// Run with administrator rights, the update manager takes a record for root's word only where
// nobody but root could have written it, and then writes nowhere but in the record's folder. A
// record in the user's home, the user's own file, edited to place a list in a root folder: an
// update writing or deleting "passwd" there runs with the user's rights and leaves it whole, while
// what the user may change, their own folder, is written as the user. Root's record placing a list
// outside its folder, or written for another folder, is refused with the cause, before anything
// is written.
TEST_F(E2EUpdateInstallTest, AnElevatedUpdateChangesNothingItsRecordsUserCouldNot) {
  struct Row {
    char const* name;
    std::string folder;     // where the product is installed
    std::string listPath;   // the list's currentpath as edited; empty: as installed
    std::string update;     // the update's "files" list
    std::string box;        // the last box's text; empty: any but success; "*": any (a removal the
                            // engine could not make is counted, not told)
    std::string written;    // a file the update writes as the user, owned by them
    std::string mainPath = std::string();  // the record's "mainpath" as edited; empty: as installed
  } const rows[] = {
      {"root's record placing a list outside its folder", "/Applications/Demo", "/Sentinel/etc",
       File("passwd", "evil"),
       "Nothing was changed, as the record of the installation places files in /Sentinel/etc, outside the folder "
       "of the installation, /Applications/Demo.",
       ""},
      {"root's record written for another folder", "/Applications/Demo", "", File("u1.txt", "one"),
       "Nothing was changed, as the record of the installation in /Applications/Demo was written for "
       "/Applications/Other.",
       "", "/Applications/Other"},
      {"the user's record, an update writing passwd", "/Users/tester/Demo", "/Sentinel/etc",
       File("passwd", "evil"), "", ""},
      {"the user's record, an update deleting passwd", "/Users/tester/Demo", "/Sentinel/etc",
       "<file name=\"passwd\" op=\"delete\"/>", "*", ""},
      {"the user's record in their own folder", "/Users/tester/Demo", "", File("u1.txt", "one"), Success,
       "/Users/tester/Demo/u1.txt"},
  };
  for (Row const& row : rows) try {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(StartRow(row.folder));
    MXmlItem state;
    State(state);
    if (!row.listPath.empty())
      state.GetExistingSubItem(MString("files"))->SetAttribute(MString("currentpath"), Utf8(row.listPath));
    if (!row.mainPath.empty()) state.SetAttribute(MString("mainpath"), Utf8(row.mainPath));
    Save(state);
    // Below the home the record is the user's file, edited by them.
    if (row.folder == "/Users/tester/Demo") {
      ASSERT_EQ(lchown(harness_.Host(folder_ + "/setup.state").c_str(), e2e::TesterUid, e2e::TesterUid), 0);
    }
    struct stat st {};

    LoopbackServer server(
        harness_.Listen(80),
        std::map<std::string, LoopbackServer::Step>{
            {"/updmac/?op=getindex", Reply(Ok("<i>" + Entry("U1", T1, "fix1.zip") + "</i>"))},
            {"/updmac/?op=getupdate&updatename=fix1", Reply(Ok(Archive("<files>" + row.update + "</files>")))}});
    // The user's rights cannot change root's file: asked to try again, the user aborts.
    e2e::Result const r =
        RunUpdate(Listed() + "click | Process\nbox try again? | answer | No\nbox . | answer | Button0\n");
    EXPECT_EQ(r.status, row.box == Success ? 0 : 255) << r.errors << Transcript();
    std::vector<std::string> const boxes = Boxes();
    ASSERT_FALSE(boxes.empty()) << Transcript();
    if (row.box.empty()) {
      EXPECT_EQ(boxes.back().find(Success), std::string::npos) << Transcript();
    } else if (row.box != "*") {
      EXPECT_EQ(boxes.size(), 1u) << Transcript();
      EXPECT_NE(boxes.back().find("\"" + row.box + "\""), std::string::npos) << Transcript();
    }

    // Root's file stays root's, byte for byte.
    EXPECT_EQ(temp_.Present("root" + std::string(Passwd)) ? temp_.ReadFile("root" + std::string(Passwd)) : "",
              Original);
    ASSERT_EQ(lstat(harness_.Host(Passwd).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // A refusal writes nothing.
    if (row.box.rfind("Nothing was changed", 0) == 0) {
      EXPECT_FALSE(Present(folder_ + "/u1.txt"));
      EXPECT_EQ(temp_.ReadFile(StatePath()).find("U1"), std::string::npos);
    }
    if (!row.written.empty()) {
      ASSERT_EQ(lstat(harness_.Host(row.written).c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, e2e::TesterUid);
    }
  } catch (MException& e) {
    // A step of the test's own that fails says so with the run's transcript.
    FAIL() << row.name << ": " << Text(e.message) << Transcript();
  }
}

// An administrator starts the update manager, or an update package, from a root shell or with sudo:
// no user to act for. A record anyone could have written is refused with its cause before anything
// is written; one only root and the user could have written is written through with the user's
// rights, so passwd, named by the user's edit, stays root's and whole.
TEST_F(E2EUpdateInstallTest, RootsOwnRunTakesTheRecordAtItsWritersWord) {
  std::string const package = harness_.MakeBundle("/Users/tester/Downloads", "fix", M_SETUP_PROGRAM);
  MXmlItem header;
  payloadtest::ParseXml("<setup name=\"Demo Product\"><updateinformation name=\"Fix\" time=\"" + std::string(T1) +
                            "\" package=\"0\">t</updateinformation><files>" + File("passwd", "evil") +
                            "</files></setup>",
                        header);
  temp_.WriteFile("root" + package + "/Contents/Resources/setup.dat", payloadtest::BuildPayload(header));
  struct Row {
    char const* name;
    std::string folder;
    unsigned stateOwner;
    mode_t stateMode;
    bool packageMode;
    std::string box;  // in the transcript; empty: no success
  } const rows[] = {
      {"a record of nobody's, the update manager", "/Applications/Demo", 0, 0666, false,
       "\"Nothing was changed, as more than one user besides root could have changed the record of the "
       "installation, /Applications/Demo/setup.state. Let only root, or root and one user, write it and its "
       "folders, then try again.\""},
      {"a record of nobody's, an update package", "/Applications/Demo", 0, 0666, true,
       "more than one user besides root could have changed the record"},
      {"a record of the user's, the update manager", "/Users/tester/Demo", e2e::TesterUid, 0644, false, ""},
      {"a record of the user's, an update package", "/Users/tester/Demo", e2e::TesterUid, 0644, true, ""},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(StartRow(row.folder));
    MXmlItem state;
    State(state);
    state.GetExistingSubItem(MString("files"))->SetAttribute(MString("currentpath"), MString("/Sentinel/etc"));
    Save(state);
    std::string const statePath = harness_.Host(folder_ + "/setup.state");
    ASSERT_EQ(lchown(statePath.c_str(), row.stateOwner, row.stateOwner), 0);
    ASSERT_EQ(chmod(statePath.c_str(), row.stateMode), 0);

    LoopbackServer server(
        harness_.Listen(80),
        std::map<std::string, LoopbackServer::Step>{
            {"/updmac/?op=getindex", Reply(Ok("<i>" + Entry("U1", T1, "fix1.zip") + "</i>"))},
            {"/updmac/?op=getupdate&updatename=fix1",
             Reply(Ok(Archive("<files>" + File("passwd", "evil") + "</files>")))}});
    std::filesystem::remove(temp_.At("transcript"));
    std::string const process =
        row.packageMode ? "window updateinstaller | click | Process\n" : "window uninstaller | click | Update\n" +
                                                                          Listed() + "click | Process\n";
    temp_.WriteFile("script", e2e::ScriptHead(temp_.At("transcript")) + process +
                                  "box try again? | answer | No\nbox . | answer | Button0\n");
    std::string const program = (row.packageMode ? package : folder_ + "/setup.app") + "/Contents/MacOS/setup.bin";
    e2e::Result const r = harness_.Run(program, {"root"},
                                       {"PATH=/usr/bin:/bin", "HOME=/var/root", "PKEXEC_UID=0", "SUDO_UID=4321",
                                        "MSETUP_SCRIPT=" + temp_.At("script")},
                                       30000);
    EXPECT_EQ(r.status, 255) << r.errors << Transcript();
    EXPECT_NE(Transcript().find("window updateinstaller"), std::string::npos) << Transcript();
    if (row.box.empty())
      EXPECT_EQ(Transcript().find(Success), std::string::npos) << Transcript();
    else
      EXPECT_NE(Transcript().find(row.box), std::string::npos) << Transcript();
    EXPECT_EQ(temp_.ReadFile("root" + std::string(Passwd)), Original);
    struct stat st {};
    ASSERT_EQ(lstat(harness_.Host(Passwd).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
  }
}

// A journal that an update run with the user's rights left in the user's installation is acted on
// by root's next run (here an update manager that finds nothing to install: it only takes the
// lock) with the user's rights: the user's file it lists goes, root's stays. So it does where the
// commit stopped with the record's backup beside it, a second name the journal recorded. One in a
// folder others may write decides nothing.
TEST_F(E2EUpdateInstallTest, RootsNextRunTakesBackAUsersJournalWithTheUsersRights) {
  std::filesystem::remove_all(harness_.Host(folder_));
  std::filesystem::remove(harness_.Host("/Library/Application Support/Quorvant/MInstallations.dat"));
  InstallD1("/Users/tester/Demo");
  struct Row {
    char const* name;
    int folderMode;
    bool undone;
    bool backup;  // the record linked at its backup's name, recorded in the journal
  } const rows[] = {
      {"the user's record in their folder", 0755, true, false},
      {"the user's record beside its backup", 0755, true, true},
      {"a folder others may write", 0777, false, false},
  };
  for (Row const& row : rows) try {
      SCOPED_TRACE(row.name);
      temp_.WriteFile(StatePath(), state0_);
      temp_.WriteFile("root/Sentinel/kept", "root's");
      temp_.WriteFile("root" + folder_ + "/stale.txt", "stale");
      std::string journal = "msetup-journal 1\nN " + folder_ + "/stale.txt\nN /Sentinel/kept\n";
      std::string const backup = harness_.Host(folder_ + "/.setup.state.msetup-old");
      if (row.backup) {
        struct stat record;
        ASSERT_EQ(link(harness_.Host(folder_ + "/setup.state").c_str(), backup.c_str()), 0);
        ASSERT_EQ(stat(backup.c_str(), &record), 0);
        journal = "msetup-journal 2\nN " + folder_ + "/stale.txt\nN /Sentinel/kept\nS " + folder_ +
                  "/setup.state\nI " + std::to_string(record.st_dev) + " " + std::to_string(record.st_ino) + " " +
                  folder_ + "/.setup.state.msetup-old\n";
      }
      temp_.WriteFile("root" + folder_ + "/setup.state.journal", journal);
      for (char const* mine : {"/setup.state", "/stale.txt", "/setup.state.journal"})
        ASSERT_EQ(lchown(harness_.Host(folder_ + mine).c_str(), e2e::TesterUid, e2e::TesterUid), 0) << mine;
      ASSERT_EQ(chmod(harness_.Host(folder_ + "/setup.state.journal").c_str(), 0600), 0);
      ASSERT_EQ(chmod(harness_.Host(folder_).c_str(), row.folderMode), 0);
      // Nothing to install: the run only takes the lock and looks.
      LoopbackServer server(harness_.Listen(80), std::map<std::string, LoopbackServer::Step>{
                                                     {"/updmac/?op=getindex", Reply(Ok("<i></i>"))}});
      e2e::Result const r = RunUpdate("box . | answer | Button0\n");
      EXPECT_EQ(r.status, 0) << r.errors << Transcript();
      ASSERT_EQ(chmod(harness_.Host(folder_).c_str(), 0755), 0);
      EXPECT_EQ(Present(folder_ + "/stale.txt"), !row.undone) << Transcript();
      EXPECT_FALSE(Present(folder_ + "/.setup.state.msetup-old")) << Transcript();
      EXPECT_EQ(temp_.ReadFile(StatePath()), state0_);
      EXPECT_EQ(temp_.ReadFile("root/Sentinel/kept"), "root's");
    } catch (MException& e) {
      FAIL() << row.name << ": " << Text(e.message) << Transcript();
    }
}

// The program an update names in the user's own record runs as that user, with their names and
// nothing on its standard input, wherever the record's folder and name lead: to root's program
// through a root folder as "mainpath" or a link in the user's folder, or to root's shell while
// commands wait on the terminal. So it does in a run elevated for the user and in root's own run
// (a root shell, sudo), of the update manager and of an update package alike. Nothing runs as root.
TEST_F(E2EUpdateInstallTest, TheProgramOfAnUpdateOverTheUsersRecordRunsAsTheUser) {
  std::filesystem::remove_all(harness_.Host(folder_));
  std::filesystem::remove(harness_.Host("/Library/Application Support/Quorvant/MInstallations.dat"));
  InstallD1("/Users/tester/Demo");
  // Root's program, which tells who ran it, under which names, and what its input held.
  temp_.WriteFile("root/Sentinel/bin/idtool", "#!/bin/sh\n{ id -u; echo \"$USER $LOGNAME $HOME\"; cat; } > "
                                              "/Users/tester/ran.tmp\nmv /Users/tester/ran.tmp /Users/tester/ran\n");
  ASSERT_EQ(chmod(harness_.Host("/Sentinel/bin/idtool").c_str(), 0755), 0);
  // What a root shell would do with the terminal's input; the user's shell could not write the mark.
  temp_.WriteFile("input", "id -u > /Users/tester/ran\ntouch /Sentinel/rootshell\n");
  std::string const asTheUser = "4321\ntester tester /Users/tester\n";
  struct Row {
    char const* name;
    std::string mainPath;  // the record's "mainpath" as the user edited it; empty: as installed
    std::string execute;
    std::string ran;  // what /Users/tester/ran holds afterwards; empty: absent
  } const rows[] = {
      {"a root folder as mainpath", "/Sentinel/bin", "idtool", asTheUser},
      {"a link in the user's folder", "", "tools/idtool", asTheUser},
      {"root's shell with commands waiting", "/bin", "sh", ""},
  };
  std::string const package = harness_.MakeBundle("/Users/tester/Downloads", "fix", M_SETUP_PROGRAM);
  for (Road const road : {Road::ElevatedManager, Road::RootsOwnManager, Road::RootsOwnPackage}) {
    for (Row const& row : rows) try {
        SCOPED_TRACE(std::string(RoadNames[static_cast<int>(road)]) + ", " + row.name);
        std::filesystem::remove(harness_.Host("/Users/tester/ran"));
        temp_.WriteFile(StatePath(), state0_);
        MXmlItem state;
        State(state);
        if (!row.mainPath.empty()) state.SetAttribute(MString("mainpath"), Utf8(row.mainPath));
        Save(state);
        ASSERT_EQ(lchown(harness_.Host(folder_ + "/setup.state").c_str(), e2e::TesterUid, e2e::TesterUid), 0);
        std::filesystem::create_directories(harness_.Host(folder_ + "/tools"));
        std::filesystem::remove(harness_.Host(folder_ + "/tools/idtool"));
        std::filesystem::create_symlink("/Sentinel/bin/idtool", harness_.Host(folder_ + "/tools/idtool"));
        for (std::string const p : {"/tools", "/tools/idtool"})
          ASSERT_EQ(lchown(harness_.Host(folder_ + p).c_str(), e2e::TesterUid, e2e::TesterUid), 0) << p;
        e2e::Result r;
        {
          InputWaiting input(temp_.At("input"));
          r = RunRoad(road, package, row.execute);
        }
        EXPECT_EQ(r.status, 0) << r.errors << Transcript();
        EXPECT_EQ(temp_.ReadFile("root" + folder_ + "/u1.txt"), "one") << Transcript();
        EXPECT_EQ(Present("/Users/tester/ran") ? temp_.ReadFile("root/Users/tester/ran") : "", row.ran) << Transcript();
        EXPECT_FALSE(Present("/Sentinel/rootshell"));
      } catch (MException& e) {
        FAIL() << row.name << ": " << Text(e.message) << Transcript();
      }
  }
}

// Root's own installation, updated in root's own run: the program of its update runs as root only
// where nobody else could have changed it or a folder on its way; one the user planted in a folder
// of theirs inside the installation is refused, naming that folder, after the update is recorded.
TEST_F(E2EUpdateInstallTest, RootsOwnRunOverRootsRecordStartsOnlyWhatRootAloneCouldChange) {
  std::string const package = harness_.MakeBundle("/Users/tester/Downloads", "fix", M_SETUP_PROGRAM);
  struct Row {
    Road road;
    std::string execute;
    std::string ran;      // what /Sentinel/ran holds afterwards; empty: absent
    std::string refusal;  // in the transcript; empty: none
  } const rows[] = {
      {Road::RootsOwnManager, "tools/idtool", "",
       "Could not execute file \"/Applications/Demo/tools/idtool\", as others than root may change "
       "/Applications/Demo/tools."},
      {Road::RootsOwnPackage, "tools/idtool", "",
       "as others than root may change /Applications/Demo/tools."},
      {Road::RootsOwnManager, "bin/idtool", "0\nroot\n", ""},
      {Road::RootsOwnPackage, "bin/idtool", "0\nroot\n", ""},
  };
  std::string const tool = "{ id -u; echo \"$USER\"; } > /Sentinel/ran\n";
  std::filesystem::create_directories(harness_.Host("/Sentinel"));
  for (Row const& row : rows) try {
      SCOPED_TRACE(std::string(RoadNames[static_cast<int>(row.road)]) + ", " + row.execute);
      std::filesystem::remove(harness_.Host("/Sentinel/ran"));
      temp_.WriteFile(StatePath(), state0_);
      Plant("idtool", tool);
      temp_.WriteFile("root/Applications/Demo/bin/idtool", "#!/bin/sh\n" + tool);
      ASSERT_EQ(chmod(harness_.Host("/Applications/Demo/bin/idtool").c_str(), 0755), 0);
      e2e::Result const r = RunRoad(row.road, package, row.execute);
      EXPECT_EQ(r.status, row.refusal.empty() ? 0 : 255) << r.errors << Transcript();
      EXPECT_EQ(temp_.ReadFile("root/Applications/Demo/u1.txt"), "one") << Transcript();
      EXPECT_EQ(Present("/Sentinel/ran") ? temp_.ReadFile("root/Sentinel/ran") : "", row.ran) << Transcript();
      if (!row.refusal.empty()) {
        EXPECT_EQ(Count(row.refusal), 1) << Transcript();
      }
    } catch (MException& e) {
      FAIL() << row.execute << ": " << Text(e.message) << Transcript();
    }
}

}  // namespace
}  // namespace e2eupdateinstalltest
