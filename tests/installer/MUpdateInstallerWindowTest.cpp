// The update manager in this process: a product folder with its setup.state as the current folder,
// the update server on a free loopback port, the boxes answered by script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BuiltInStyleSupport.h"
#include "GeneratedBodyTestSupport.h"
#include "PayloadTestSupport.h"
#include "SetupTestSupport.h"
#include "core/MDateTime.h"
#include "core/MLocale.h"
#include "draw/MDrawer.h"
#include "gui/MControlLock.h"
#include "gui/MEventLoop.h"
#include "gui/MRenderer.h"
#include "installer/MSetupTestSeam.h"
#include "installer/MUpdateInstallerWindow.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MFileWriteTestSeam.h"
#include "io/MHTTPTestSeam.h"
#include "io/MMemoryStream.h"
#include "io/MSystemPath.h"
#include "richtext/MSTML.h"
#include "richtext/MSTMLParagraph.h"
#include "richtext/MSTMLTableRow.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/installer/UpdateTexts.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/StuckNameLookup.h"
#include "tests/support/MChildProcess.h"
#include "tools/mkpayload/MPayloadWriter.h"
#include "widgets/MButton.h"
#include "widgets/MPanel.h"
#include "widgets/MProgressBar.h"
#include "widgets/MStatic.h"

namespace mupdateinstallerwindowtest {
namespace {

using namespace updatetexts;

using Window = MUpdateInstallerWindow;

constexpr char const* Unsupported = "Sorry. This software does not support automatic updates.";
constexpr char const* Nothing = "No updates or packages are available at the moment.";
constexpr char const* DownloadFailed = "Could not download a file from the update server.";
constexpr char const* NotXml = "Could not connect the server. Please try again later.";
constexpr char const* NoServer =
    "Could not connect to the update server. The computer probably does not have internet access. Please check "
    "http://www.example.invalid for potential updates.";
constexpr char const* NoTime = "Could not find required attribute (time).";
constexpr char const* BadTime = "Invalid datetime format.";
constexpr char const* NotDownloaded = "The update has not been downloaded correctly. Please try again.";
constexpr char const* CloseQuestion = "Are you sure you want to close the application?";
constexpr char const* Reinstall =
    "<b>The update has already been installed. Do you want to reinstall it anyway?</b><p><p>Reinstalling existing "
    "update may help if you experience problems or if you accidentally destroyed the software files. However note that "
    "this may be dangerous, so it is always adviced to use the newest installer instead.";

using loopback::Ok;
LoopbackServer::Step Serve(std::string const& reply) { return loopback::Reply(reply); }

std::string Get(std::string const& target, unsigned short port) {
  return "GET " + target + " HTTP/1.0\nHost: 127.0.0.1:" + std::to_string(port) + "\nConnection: Close\n\n";
}

std::string FirstLine(std::string const& request) { return request.substr(0, request.find('\n')); }

std::string Update(std::string const& name, std::string const& time, std::string const& extra = "") {
  return "<update name=\"" + name + "\" time=\"" + time + "\" size=\"10240\"" + extra + ">d</update>";
}

std::string ContentText(MContent const& content) { return Text(content.GetText()); }

constexpr char const* TooLarge = "The update index is too large.";

// An index of count updates, all newer than any installation.
std::string ManyEntries(int count) {
  std::string xml = "<i>";
  for (int i = 0; i < count; ++i) xml += Update("U" + std::to_string(i), "2030-01-02 03:04:05");
  return xml + "</i>";
}

class UpdateTest : public setuptest::SetupFixture {
protected:
  ~UpdateTest() override {
    MSetUpdateServerPortForTests(0);
    MSetHTTPHeadTimeoutForTests(0);
  }

  // setup.state in the product folder, which becomes the current folder: root attributes and
  // children as written.
  void State(std::string const& attributes, std::string const& children = "") {
    temp.WriteFile("inst/setup.state", "<s name=\"P\" mainpath=\"" + temp.At("inst") + "\"" + attributes + ">" +
                                            children + "</s>");
  }

  // The update server at /u/ (state "updateaddress" "127.0.0.1/u", as "127.0.0.1/umac/?").
  LoopbackServer& Server(std::map<std::string, LoopbackServer::Step> routes) {
    server_ = std::make_unique<LoopbackServer>(LoopbackServer::Listen(0), std::move(routes));
    MSetUpdateServerPortForTests(server_->Port());
    return *server_;
  }
  LoopbackServer& Index(std::string const& xml) { return Server({{"/umac/?op=getindex", Serve(Ok(xml))}}); }
  static std::string At() { return " updateaddress=\"127.0.0.1/u\""; }

  std::unique_ptr<Window> Open() { return std::make_unique<Window>(nullptr); }

  // PerformUpdate's window runs its modal loop while it awaits the index, and the script acts
  // there as in the run that follows: what is meant for the listed window comes after this.
  void AfterTheIndex() {
    system.ScriptCall([this] {
      for (int i = 0; i < 30000 && MThread::GetRunningBodyCount() > 0; ++i) MThread::Sleep(1);
      // The wait looks for the request's end at its next poll.
      system.AdvanceTime(MControl::AwaitedJobPollMs);
    });
  }
  // In the window PerformUpdate opens, once the index is in: the window into run, then Process.
  void ProcessAfterTheIndex(Window*& run) {
    AfterTheIndex();
    system.ScriptCall([&run, this] { run = dynamic_cast<Window*>(system.GetInnermostModalWindow()); });
    system.ScriptClick(MString("updateinstaller"), MString("Process"));
  }

  // The texts of the boxes answered, in order.
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (auto const& b : boxes) texts.push_back(b.text);
    return texts;
  }

  std::unique_ptr<LoopbackServer> server_;
  static std::string Made(std::string const& folder) {
    std::filesystem::create_directories(folder);
    return folder;
  }
  ScopedCurrentFolder in_{Made(temp.At("inst"))};
};

// ---- the address ----

TEST_F(UpdateTest, TheAddressComesFromTheStateAsWritten) {
  struct Row {
    std::string attributes, host, path;
  } const rows[] = {
      {" updateaddress=\"h/app/tool\"", "h", "/app/toolmac/?"},
      {" updateaddress=\"h/app/tool\" updateaddressmac=\"h2/x/\"", "h2", "/x/?"},
      {" updateaddress=\"h\" updateaddressmac=\"h2\"", "h2", "/?"},
      {" updateaddress=\"h\"", "hmac", "/?"},
      {" id=\"abc\"", "127.0.0.1", "/downloadupdate/?name=abcmac&"},
      // Query values are encoded: an id cannot add fields of its own.
      {" id=\"a&amp;b\"", "127.0.0.1", "/downloadupdate/?name=a%26bmac&"},
  };
  for (Row const& row : rows) {
    State(row.attributes);
    auto window = Open();
    window->DeriveAddress();
    EXPECT_EQ(Text(window->serverHost), row.host) << row.attributes;
    EXPECT_EQ(Text(window->requestPath), row.path) << row.attributes;
  }
}

TEST_F(UpdateTest, TheIndexRequestOnTheWireEncodesTheName) {
  struct Row {
    std::string id, target;
  } const rows[] = {
      {"abc", "/downloadupdate/?name=abcmac&op=getindex"},
      {"a&amp;b", "/downloadupdate/?name=a%26bmac&op=getindex"},
      {"\xC3\xA9", "/downloadupdate/?name=%E9mac&op=getindex"},
      {"\xE2\x82\xAC", "/downloadupdate/?name=%E2%82%ACmac&op=getindex"},
  };
  for (Row const& row : rows) {
    LoopbackServer::Step step = Serve(Ok("<i/>"));
    auto server = std::make_unique<LoopbackServer>(std::vector<LoopbackServer::Step>{step});
    MSetUpdateServerPortForTests(server->Port());
    State(" id=\"" + row.id + "\"");
    auto window = Open();
    MMemoryStream out;
    window->DeriveAddress();
    window->DownloadFile(MString("op=getindex"), out, nullptr);
    ASSERT_EQ(server->Requests().size(), 1u);
    EXPECT_EQ(server->Requests()[0], Get(row.target, server->Port())) << row.id;
  }
}

// ---- the index and the lists ----

TEST_F(UpdateTest, AnUpdateIsListedWithItsRowAndTheSummary) {
  State(At());
  Index("<i><update name=\"U1\" time=\"2030-01-02 03:04:05\" size=\"10240\" filename=\"tools/fixpack.zip\">d</update></i>");
  auto window = Open();
  window->ReceiveUpdateList();
  ASSERT_EQ(window->updates.GetCount(), 1);
  ASSERT_EQ(window->updatesList->GetCount(), 1);
  std::string const date = Text(MLocale::DateTimeToString(MDateTime::ParseString(MString("2030-01-02 03:04:05"))));
  EXPECT_EQ(date, "2.1.2030 3:04:05");
  EXPECT_EQ(ContentText(window->updatesList->GetItem(0)->Content),
            "<tr><td valign=center width=140><center>10 kB<center><i>" + date +
                "</i></td><td><justify><b>U1</b></justify>d</td></tr>");
  EXPECT_EQ(ContentText(window->summaryText->GetContent()),
            "<tr><td><p>Number of updates: 1<p>Size: 10 kB</td><td><p>Number of packages: 0 of 0<p>Size: 0 B</td><td "
            "valign=center><p><b>To download: <cgreen>10 kB</cgreen></b>");
  EXPECT_TRUE(window->processButton->IsEnabled());
  EXPECT_EQ(window->stepCount, 1);
}

TEST_F(UpdateTest, ADescriptionIsOneParagraph) {
  State(At());
  Index("<i><update name=\"U\" time=\"2030-01-02 03:04:05\" size=\"1\">one\ntwo\r\nthree</update></i>");
  auto window = Open();
  window->ReceiveUpdateList();
  std::string const row = ContentText(window->updatesList->GetItem(0)->Content);
  EXPECT_EQ(row.find('\n'), std::string::npos) << row;
  EXPECT_EQ(row.find('\r'), std::string::npos) << row;
}

// The index comes over plain HTTP: its names and texts are shown as written, never obeyed.
TEST_F(UpdateTest, MarkUpInAnEntryIsShownAsText) {
  State(At());
  Index(
      "<i><update name=\"&lt;l4&gt;U&amp;amp;\" time=\"2030-01-02 03:04:05\" size=\"1\">"
      "&lt;tr&gt;&lt;td&gt;x&lt;/td&gt;&lt;/tr&gt;</update></i>");
  auto window = Open();
  window->ReceiveUpdateList();
  MContent const& content = window->updatesList->GetItem(0)->Content;
  EXPECT_NE(
      ContentText(content).find("<b>&lt;l4&gt;U&amp;amp;</b></justify>&lt;tr&gt;&lt;td&gt;x&lt;/td&gt;&lt;/tr&gt;"),
      std::string::npos)
      << ContentText(content);
  // One row of two cells; the second shows the name and the description as plain words.
  MSTML const& document = *content.Data().document;
  ASSERT_EQ(document.children.GetCount(), 1);
  auto const* row = dynamic_cast<MSTMLTableRow const*>(document.children[0]);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->cells.GetCount(), 2);
  std::string shown;
  MSTMLTableCell const& cell = *row->cells[1];
  for (int i = 0; i < cell.children.GetCount(); ++i) {
    auto const* paragraph = dynamic_cast<MSTMLParagraph const*>(cell.children[i]);
    ASSERT_NE(paragraph, nullptr) << "item " << i << " is no paragraph";
    for (int k = 0; k < paragraph->words.GetCount(); ++k) shown += Text(paragraph->words[k]->text);
  }
  EXPECT_EQ(shown, "<l4>U&amp;<tr><td>x</td></tr>");
}

TEST_F(UpdateTest, EntriesAreFilteredByTime) {
  std::string const t = "2030-01-02 03:04:05";
  std::string const later = "2030-01-02 03:04:06";
  struct Row {
    std::string name, attributes, children, index;
    std::vector<std::string> updates, packages;
    std::string error;
  } const rows[] = {
      {"same time dropped, a second later listed", " time=\"" + t + "\"", "",
       Update("Old", t) + Update("New", later), {"New"}, {}, ""},
      {"no state time", "", "", Update("A", "2001-01-01 00:00:00"), {"A"}, {}, ""},
      {"invalid state time", " time=\"yesterday\"", "", Update("A", "2001-01-01 00:00:00"), {"A"}, {}, ""},
      {"installed package in other capitals", "", "<PACKAGE time=\"" + t + "\"/>",
       Update("P1", t, " package=\"1\"") + Update("P2", later, " package=\"1\""), {}, {"P2"}, ""},
      {"package record without time", "", "<package/>", Update("P", t, " package=\"1\""), {}, {}, NoTime},
      {"other children, any root", "", "", "<x/>" + Update("A", t) + "<note/>", {"A"}, {}, ""},
      {"upper-case entries", "", "", "<UPDATE name=\"A\" time=\"" + t + "\" size=\"1\"/>", {"A"}, {}, ""},
      {"entry without time", "", "", "<update name=\"A\" size=\"1\"/>", {}, {}, NoTime},
      {"entry with a date alone", "", "", Update("A", "2030-01-02"), {}, {}, BadTime},
  };
  for (Row const& row : rows) {
    State(At() + row.attributes, row.children);
    Index("<anything>" + row.index + "</anything>");
    auto window = Open();
    std::string error;
    try {
      window->ReceiveUpdateList();
    } catch (MException& e) {
      error = Text(e.message);
    }
    EXPECT_EQ(error, row.error) << row.name;
    std::vector<std::string> updates, packages;
    for (int i = 0; i < window->updates.GetCount(); ++i)
      updates.push_back(Text(window->updates[i]->GetAttribute(MString("name"), MString())));
    for (int i = 0; i < window->packages.GetCount(); ++i)
      packages.push_back(Text(window->packages[i]->GetAttribute(MString("name"), MString())));
    if (error.empty()) {
      EXPECT_EQ(updates, row.updates) << row.name;
      EXPECT_EQ(packages, row.packages) << row.name;
    }
  }
}

TEST_F(UpdateTest, TickingAPackageEnablesProcessAndCountsOnlyItsSize) {
  State(At());
  Index("<i>" + Update("P1", "2030-01-02 03:04:05", " package=\"1\"") +
        "<update name=\"P2\" time=\"2030-01-02 03:04:06\" size=\"20480\" package=\"1\"/></i>");
  auto window = Open();
  window->ReceiveUpdateList();
  EXPECT_FALSE(window->processButton->IsEnabled());
  EXPECT_EQ(window->stepCount, 0);
  window->packagesList->SetItemCheck(1, 1, 1);
  guitest::PumpEvents();
  EXPECT_TRUE(window->processButton->IsEnabled());
  EXPECT_EQ(window->stepCount, 1);
  // A resized window lays its lists out anew; the tick stays.
  window->Show();
  window->SetSize(MVector2DT<int>(window->Size.x + 40, window->Size.y + 40));
  ASSERT_EQ(window->packagesList->GetCount(), 2);
  EXPECT_EQ(window->packagesList->GetItem(1)->State & MListItemState::CheckMask, 1);
  EXPECT_EQ(window->packagesList->GetItem(0)->State & MListItemState::CheckMask, 0);
  EXPECT_EQ(ContentText(window->summaryText->GetContent()),
            "<tr><td><p>Number of updates: 0<p>Size: 0 B</td><td><p>Number of packages: 1 of 2<p>Size: 20 kB</td><td "
            "valign=center><p><b>To download: <cgreen>20 kB</cgreen></b>");
}

// Whether the summary shows each of its paragraphs on one line, all of them inside its client
// area: laid out at its width, the table is as high as at any width.
void ExpectSummaryFits(Window& window, std::string const& when) {
  MStaticMultiLine& summary = *window.summaryText;
  std::unique_ptr<MDrawer> drawer = MRenderer::DrawerForMeasuring(summary);
  ASSERT_NE(drawer, nullptr);
  MContent content = summary.GetContent();
  MVector2DT<int> const natural = content.GetSize(*drawer);
  int const width = summary.ClientRect.right - summary.ClientRect.left + 1;
  int const height = summary.ClientRect.bottom - summary.ClientRect.top + 1;
  EXPECT_EQ(content.GetHeight(*drawer, width), natural.y) << when << ": lines broken at width " << width;
  EXPECT_GE(height, natural.y) << when;
  EXPECT_LE(summary.TotalPosition.x + summary.Size.x, window.Size.x) << when;
}

// The window shows "Connecting..." on one line while it awaits the index; the three columns of the
// summary that come with it, and the wider figures of ticked packages later, get the room they
// need in the window on the screen.
TEST_F(UpdateTest, TheListedWindowMakesRoomForTheSummary) {
  ScopedBuiltInStyle const look(windows, app);
  State(At());
  std::string index = "<i>" + Update("U1", "2030-01-02 03:04:05");
  for (int i = 0; i < 10; ++i)
    index += Update("P" + std::to_string(i), "2030-01-02 03:04:1" + std::to_string(i), " package=\"1\"");
  Index(index + "</i>");
  AfterTheIndex();
  system.ScriptCall([this] {
    auto* window = dynamic_cast<Window*>(system.GetInnermostModalWindow());
    ASSERT_NE(window, nullptr);
    ExpectSummaryFits(*window, "listed");
    for (int i = 0; i < 10; ++i) window->packagesList->SetItemCheck(i, 1, 1);
    guitest::PumpEvents();
    ASSERT_NE(ContentText(window->summaryText->GetContent()).find("Number of packages: 10 of 10"), std::string::npos);
    ExpectSummaryFits(*window, "all ticked");
    window->EndModal(MModalValue::Ok);
  });
  Window::PerformUpdate();
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

// ---- the run and its messages ----

TEST_F(UpdateTest, EveryFailureOfTheSearchIsOneBoxAndNoModalRun) {
  LoopbackServer::Step redirect = Serve("HTTP/1.0 302 Found\r\nLocation: /umac/?op=getindex\r\n\r\n");
  // Takes the request and never answers; the reply head's time-out is cut short.
  LoopbackServer::Step silent = Serve("");
  silent.end = LoopbackServer::Step::End::HoldUntilReleased;
  MSetHTTPHeadTimeoutForTests(300);
  struct Row {
    std::string name, state;
    std::vector<LoopbackServer::Step> script;  // none: nothing listens
    std::string text;
    std::size_t requests;
  } const rows[] = {
      {"no address and no id", "", {}, Unsupported, 0},
      {"nothing new", At() + " time=\"2030-01-02 03:04:05\"", {Serve(Ok("<i>" + Update("U", "2030-01-02 03:04:05") + "</i>"))},
       Nothing, 1},
      {"404", At(), {Serve("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n")}, DownloadFailed, 1},
      {"six redirects", At(), std::vector<LoopbackServer::Step>(6, redirect), DownloadFailed, 6},
      {"not xml", At(), {Serve(Ok("not xml"))}, NotXml, 1},
      {"no server", At(), {}, NoServer, 0},
      {"a server that never answers", At(), {silent}, NoServer, 1},
      {"a redirect to one that never answers", At(), {redirect, silent}, NoServer, 2},
      {"status line without a space", At(), {Serve("HTTP/1.0\r\n\r\n")}, "Invalid HTTP reply header line.", 1},
      {"no mainpath", "-", {}, NoDefinition, 0},
      {"too many entries", At(), {Serve(Ok(ManyEntries(Window::MaxIndexEntries + 1)))}, TooLarge, 1},
      {"a name too long",
       At(),
       {Serve(Ok("<i>" + Update(std::string(Window::MaxIndexTextLength + 1, 'n'), "2030-01-02 03:04:05") + "</i>"))},
       TooLarge,
       1},
      {"a description too long",
       At(),
       {Serve(Ok("<i><update name=\"U\" time=\"2030-01-02 03:04:05\" size=\"1\">" +
                 std::string(Window::MaxIndexTextLength + 1, 'd') + "</update></i>"))},
       TooLarge,
       1},
      {"a link at the state", "link", {}, NoDefinition, 0},
  };
  for (Row const& row : rows) {
    std::filesystem::remove(temp.At("inst/setup.state"));
    if (row.state == "-") {
      temp.WriteFile("inst/setup.state", "<s name=\"P\"" + At() + "/>");
    } else if (row.state == "link") {
      temp.WriteFile("elsewhere.state", "<s name=\"P\" mainpath=\"/\"" + At() + "/>");
      std::filesystem::create_symlink(temp.At("elsewhere.state"), temp.At("inst/setup.state"));
    } else {
      State(row.state);
    }
    std::unique_ptr<LoopbackServer> server;
    if (row.script.empty()) {
      MSetUpdateServerPortForTests(LoopbackServer::UnusedPort());
    } else {
      server = std::make_unique<LoopbackServer>(row.script);
      MSetUpdateServerPortForTests(server->Port());
    }
    boxes.clear();
    AfterTheIndex();
    Answer(0);
    // Only a search that found nothing new did not fail.
    EXPECT_EQ(Window::PerformUpdate(), row.text == Nothing) << row.name;
    EXPECT_EQ(system.GetPendingActionCount(), 0) << row.name;
    ASSERT_EQ(boxes.size(), 1u) << row.name;
    EXPECT_EQ(boxes[0].text, row.text) << row.name;
    if (server) {
      // The silent step holds its connection until released; the window has given up on it.
      server->Release();
      EXPECT_TRUE(server->WaitDone()) << row.name;
      EXPECT_EQ(server->Requests().size(), row.requests) << row.name;
    }
    EXPECT_EQ(system.GetInnermostModalWindow(), nullptr);
  }
}

// Another run holds the installation: the update manager tells the user and ends before it
// builds a window or asks the server, in both modes, and the installer log stays as it was.
TEST_F(UpdateTest, AStartWhileAnotherRunHoldsTheInstallationTouchesNothing) {
  State(At());
  LoopbackServer& server = Index("<i>" + Update("U", "2030-01-02 03:04:05") + "</i>");
  std::string const log = Text(MFile::SystemPath::Get(MFile::SystemPath::UserData)) + "/InstallerLog.txt";
  std::filesystem::create_directories(std::filesystem::path(log).parent_path());
  std::ofstream(log, std::ios::binary) << "the other run's log\r\n";
  setuptest::LockHeldElsewhere other(temp.At("inst/setup.state"));
  ASSERT_TRUE(other.Held());
  MXmlItem update;
  update.SetName(MString("update"));
  MMemoryStream stream;
  for (bool packageMode : {false, true}) {
    boxes.clear();
    Answer(0);
    if (packageMode)
      Window::PerformUpdate(update, stream);
    else
      Window::PerformUpdate();
    EXPECT_EQ(Texts(), std::vector<std::string>{setuptest::AlreadyUnderWay}) << packageMode;
    EXPECT_EQ(system.GetPendingActionCount(), 0) << packageMode;
  }
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(temp.ReadFile("inst/setup.state"), "<s name=\"P\" mainpath=\"" + temp.At("inst") + "\"" + At() + "></s>");
  std::ifstream in(log, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the other run's log\r\n");
}

// The window opens with the keyboard where a key acts, as a wizard page does: on the package list
// when it offers packages (Space ticks the first, and again unticks it), else on Process, which Space
// and Return press at once; in package mode on Install.
TEST_F(UpdateTest, TheWindowOpensWithTheKeysOnItsFirstInput) {
  int const space = ' ', enter = MSystemEventParams::KeyCodeReturn;
  std::string const t = "2030-01-02 03:04:05";
  std::string const noFile = NotInstalled("Could not find required attribute (filename).", "U1");
  struct Row {
    std::string name;
    std::string index;  // empty: package mode, with an update older than the installation
    std::vector<int> keys;
    std::string focused;
    std::vector<int> ticks;  // the first package's tick after each key (download mode, packages)
    std::vector<std::string> texts;
  } const rows[] = {
      {"packages offered",
       "<i>" + Update("U1", t) + Update("P1", t, " package=\"1\"") + "</i>",
       {space, space},
       "PackagesListBox",
       {1, 0},
       {CloseQuestion}},
      {"updates only, Space", "<i>" + Update("U1", t) + "</i>", {space}, "Process", {}, {noFile}},
      {"updates only, Return", "<i>" + Update("U1", t) + "</i>", {enter}, "Process", {}, {noFile}},
      {"package mode, Return", "", {enter}, "Process", {}, {Reinstall}},
  };
  for (Row const& row : rows) {
    boxes.clear();
    State(row.index.empty() ? " time=\"2031-01-01 00:00:00\"" : At());
    if (!row.index.empty()) {
      Index(row.index);
      AfterTheIndex();
    }
    std::string focused;
    std::vector<int> ticks;
    bool processing = false;
    system.ScriptCall([&] {
      auto* window = dynamic_cast<Window*>(system.GetInnermostModalWindow());
      ASSERT_NE(window, nullptr) << row.name;
      focused = window->FocusedControl ? Text(window->FocusedControl->ID) : "none";
      for (int key : row.keys) {
        system.PressKey(*window, key, 0);
        guitest::PumpEvents();
        if (!row.ticks.empty()) ticks.push_back(window->packagesList->GetItem(0)->State & MListItemState::CheckMask);
      }
      processing = window->processingPanel->Flags.Visible;
      // The worker's end (its failure: this entry names no file) waits in the queue.
      for (int i = 0; i < 30000 && MThread::GetRunningBodyCount() > 0; ++i) MThread::Sleep(1);
      guitest::PumpEvents();
    });
    if (row.ticks.empty()) {
      Answer(row.index.empty() ? 1 : 0);  // the question's No; the error's Close
    } else {
      system.ScriptClick(MString("updateinstaller"), MString("Exit"));
      system.ScriptCall([] { guitest::PumpEvents(); });
      Answer(0);
    }
    if (row.index.empty()) {
      MXmlItem update;
      payloadtest::ParseXml("<update name=\"U\" time=\"2030-01-01 00:00:00\"/>", update);
      MMemoryStream stream;
      Window::PerformUpdate(update, stream);
    } else {
      Window::PerformUpdate();
    }
    EXPECT_EQ(focused, row.focused) << row.name;
    EXPECT_EQ(ticks, row.ticks) << row.name;
    EXPECT_EQ(processing, row.ticks.empty()) << row.name << ": Process pressed";
    EXPECT_EQ(Texts(), row.texts) << row.name;
    EXPECT_EQ(system.GetPendingActionCount(), 0) << row.name;
  }
}

TEST_F(UpdateTest, ExitBeforeProcessAsksToCloseAndYesEndsTheWindow) {
  State(At());
  Index("<i>" + Update("U1", "2030-01-02 03:04:05") + "</i>");
  AfterTheIndex();
  for (int button : {1, 0}) {
    system.ScriptClick(MString("updateinstaller"), MString("Exit"));
    system.ScriptCall([] { guitest::PumpEvents(); });
    Answer(button);
  }
  Window::PerformUpdate();
  EXPECT_EQ(Texts(), (std::vector<std::string>{CloseQuestion, CloseQuestion}));
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

// Escape is Exit, wherever the keys are: its question, and Yes ends the window.
TEST_F(UpdateTest, EscapeIsExit) {
  State(At());
  Index("<i>" + Update("U1", "2030-01-02 03:04:05") + "</i>");
  AfterTheIndex();
  for (int button : {1, 0}) {
    system.ScriptCall([this] {
      MControl& window = *system.GetInnermostModalWindow();
      system.PressKey(window, MSystemEventParams::KeyCodeEscape, 0);
      guitest::PumpEvents();
    });
    Answer(button);
  }
  Window::PerformUpdate();
  EXPECT_EQ(Texts(), (std::vector<std::string>{CloseQuestion, CloseQuestion}));
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

// The server takes the index request and holds its reply back; the window runs its modal loop
// meanwhile. Exit (its handler queued by the click) and the window manager's close ask one question
// between them, whichever comes first; Yes ends the wait at once, the request given up and the
// window closed; No lets the wait go on until the index comes.
TEST_F(UpdateTest, WhileTheIndexIsAwaitedExitAndCloseAskOnceAndYesEndsTheWait) {
  State(At());
  MSetHTTPHeadTimeoutForTests(20000);
  auto close = [](Window& window) {
    MOnNotifyParams params(&window);
    window.OnCloseHandler(params);
  };
  // The click, and the tick that runs its queued handler.
  auto exit = [this](Window& window) {
    system.ClickControl(window, MString("Exit"));
    guitest::PumpEvents();
  };
  struct Row {
    std::string name;
    std::function<void(Window&)> act;     // in the wait's loop, the request under way
    std::function<void(Window&)> asking;  // while the question is open
    std::vector<int> answers;             // Yes 0, No 1; after a No, the reply comes
  } const rows[] = {
      {"Exit", exit, nullptr, {0}},
      // The click's handler still waits in the queue when the close asks; the question's loop
      // runs it.
      {"Exit, then the close before the tick",
       [this, close](Window& w) {
         system.ClickControl(w, MString("Exit"));
         close(w);
       },
       nullptr,
       {0}},
      {"the close, and again while it asks", close, close, {0}},
      {"Exit answered No", exit, nullptr, {1}},
  };
  for (Row const& row : rows) {
    LoopbackServer::Step held = Serve(Ok("<i>" + Update("U1", "2030-01-02 03:04:05") + "</i>"));
    held.replyAfterRelease = true;
    LoopbackServer& server = Server({{"/umac/?op=getindex", held}});
    auto window = Open();
    window->Show();
    boxes.clear();
    system.ScriptCall([&] {
      for (int i = 0; i < 30000 && server.Requests().empty(); ++i) MThread::Sleep(1);
      EXPECT_TRUE(window->Flags.Modal && window->IsWindowVisible()) << row.name;
      row.act(*window);
    });
    if (row.asking) system.ScriptCall([&] { row.asking(*window); });
    for (int answer : row.answers) Answer(answer);
    bool const listed = row.answers.back() == 1;
    if (listed) system.ScriptCall([&] { server.Release(); });
    auto const start = std::chrono::steady_clock::now();
    window->ReceiveUpdateList();
    long long const ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(Texts(), std::vector<std::string>(row.answers.size(), CloseQuestion)) << row.name;
    EXPECT_EQ(window->updates.GetCount(), listed ? 1 : 0) << row.name;
    EXPECT_EQ(window->IsWindowVisible(), listed) << row.name;
    EXPECT_FALSE(window->Flags.Modal) << row.name;
    EXPECT_LT(ms, 5000) << row.name << ": the wait went on";
    EXPECT_EQ(system.GetPendingActionCount(), 0) << row.name;
  }
}

// While the index is awaited only Exit acts, and it has the keys: Space asks its question at once,
// and Yes ends the wait.
TEST_F(UpdateTest, WhileTheIndexIsAwaitedTheKeysAreOnExit) {
  State(At());
  LoopbackServer::Step held = Serve(Ok("<i>" + Update("U1", "2030-01-02 03:04:05") + "</i>"));
  held.replyAfterRelease = true;
  LoopbackServer& server = Server({{"/umac/?op=getindex", held}});
  std::string focused;
  system.ScriptCall([&] {
    for (int i = 0; i < 30000 && server.Requests().empty(); ++i) MThread::Sleep(1);
    auto* window = dynamic_cast<Window*>(system.GetInnermostModalWindow());
    ASSERT_NE(window, nullptr);
    focused = window->FocusedControl ? Text(window->FocusedControl->ID) : "none";
    system.PressKey(*window, ' ', 0);
    guitest::PumpEvents();
  });
  Answer(0);
  Window::PerformUpdate();
  EXPECT_EQ(focused, "Exit");
  EXPECT_EQ(Texts(), std::vector<std::string>{CloseQuestion});
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

// The update server is named by a host whose name server never answers: the index's request waits
// in a lookup that no cancel interrupts. Exit, Yes: the wait ends within a second and the window
// goes; the request, left to finish on its own, touches nothing of it.
TEST_F(UpdateTest, WhileTheIndexIsAwaitedAYesEndsTheWaitDuringTheServersNameLookup) {
  State(" updateaddress=\"stuck.example/u\"");
  StuckNameLookup lookup("stuck.example");
  auto window = Open();
  window->Show();
  std::chrono::steady_clock::time_point acted{};
  system.ScriptCall([&] {
    ASSERT_TRUE(lookup.AwaitHeld());
    acted = std::chrono::steady_clock::now();
    system.ClickControl(*window, MString("Exit"));
    guitest::PumpEvents();
  });
  Answer(0);
  window->ReceiveUpdateList();
  window.reset();
  long long const ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - acted).count();
  EXPECT_EQ(Texts(), std::vector<std::string>{CloseQuestion});
  EXPECT_LT(ms, 1000) << "the wait went on";
  EXPECT_EQ(lookup.Held(), 1) << "the lookup is left to finish on its own";
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

TEST_F(UpdateTest, AfterProcessExitAsksToStopAndTheWorkersEndIsShown) {
  State(At());
  Index("<i>" + Update("U1", "2030-01-02 03:04:05") + "</i>");
  Window* window = nullptr;
  ProcessAfterTheIndex(window);
  system.ScriptCall([&] {
    guitest::PumpEvents();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->processButton->IsEnabled());
    EXPECT_TRUE(window->exitButton->IsEnabled()) << "download mode keeps Exit to ask for a stop";
    EXPECT_TRUE(window->processingPanel->Flags.Visible);
    EXPECT_FALSE(window->settingsPanel->Flags.Visible);
    // The worker has ended; it still counts as started, and its end waits in the event queue.
    for (int i = 0; i < 30000 && window->worker.GetResult() == -2; ++i) MThread::Sleep(1);
    EXPECT_EQ(window->worker.GetResult(), 0) << "the worker ended";
    // The result is set before the end is queued: the join returns once it is (the stop it asks
    // for comes after the body and changes nothing).
    window->worker.Join();
  });
  // Exit (its handler at once: a click would queue behind the worker's end).
  system.ScriptCall([&] {
    MOnNotifyParams params(window->exitButton);
    window->OnExit(params);
  });
  Answer(0);
  // The press on the question's answer runs the events queued before it: the worker's end closes
  // the question, and its box comes alone once the question is gone; nothing is left to stop.
  Answer(0);
  Window::PerformUpdate();
  // The worker's error (this index entry names no file) is what its end shows.
  EXPECT_EQ(Texts(), (std::vector<std::string>{StopQuestion,
                                                NotInstalled("Could not find required attribute (filename).", "U1")}));
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

// ---- downloads ----

TEST_F(UpdateTest, DownloadFileReadsTheWholeBodyAndScalesTheBar) {
  std::string const body(3000, 'x');
  struct Row {
    std::string name, reply, error;
    double maximum, value;
  } const rows[] = {
      {"without Content-Length", "HTTP/1.0 200 OK\r\n\r\n" + body, "", 0, 3000},
      {"with Content-Length", Ok(body), "", 3000, 3000},
      {"cut short", "HTTP/1.0 200 OK\r\nContent-Length: 3000\r\n\r\n" + body.substr(0, 2000), DownloadFailed, 3000,
       2000},
  };
  for (Row const& row : rows) {
    State(At());
    LoopbackServer& server = Server({{"/umac/?q", Serve(row.reply)}});
    auto window = Open();
    window->DeriveAddress();
    MMemoryStream out;
    MProgressBar* bar = window->fileProgress;
    std::string error;
    try {
      window->DownloadFile(MString("q"), out, bar);
    } catch (MException& e) {
      error = Text(e.message);
    }
    EXPECT_EQ(error, row.error) << row.name;
    EXPECT_EQ(bar->GetMinimum(), 0) << row.name;
    EXPECT_EQ(bar->GetMaximum(), row.maximum) << row.name;
    EXPECT_EQ(bar->GetValue(), row.value) << row.name;
    if (error.empty()) {
      EXPECT_EQ(std::string(out.GetBuffer().GetBytes(), out.GetSize()), body) << row.name;
    }
    EXPECT_EQ(server.Requests().size(), 1u);
  }
}

// A stream that holds a few bytes and then fails as a full memory stream does.
class SmallStream : public MMemoryStream {
public:
  void Write(void const* data, int size) override {
    if (GetSize() + size > 1500) MThrowOutOfMemory();
    MMemoryStream::Write(data, size);
  }
};

TEST_F(UpdateTest, ABodyTheStreamCannotHoldIsAFailedDownload) {
  State(At());
  Server({{"/umac/?q", Serve(Ok(std::string(3000, 'x')))}});
  auto window = Open();
  window->DeriveAddress();
  SmallStream out;
  try {
    window->DownloadFile(MString("q"), out, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (MException& e) {
    EXPECT_EQ(Text(e.message), DownloadFailed);
  }
  EXPECT_LE(out.GetSize(), 1500);
}

// A package file the disk does not take is told as that write, in the system's words: the server
// delivered, and is not blamed.
TEST_F(UpdateTest, AFileTheDiskDoesNotTakeIsToldAsThatWrite) {
  State(At());
  Server({{"/umac/?q", Serve(Ok(std::string(3000, 'x')))}});
  auto window = Open();
  window->DeriveAddress();
  MFileStream out;
  out.Open(temp.M("package"), MSet<unsigned char>(OpenWrite | OpenCreate));
  MSetFileWriteFailureForTests([](MString const& path) { return Text(path).ends_with("/package"); }, EIO);
  try {
    window->DownloadFile(MString("q"), out, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (MException& e) {
    EXPECT_EQ(Text(e.message), "Error writing to file \"" + temp.At("package") + "\": Input/output error.");
  }
  MSetFileWriteFailureForTests(nullptr);
}

// A stream that counts the writes it takes.
class CountingStream : public MMemoryStream {
public:
  void Write(void const* data, int size) override {
    ++writes;
    MMemoryStream::Write(data, size);
  }
  int writes = 0;
};

TEST_F(UpdateTest, ABodyReachesTheStreamInLargeBlocks) {
  // Each block is one write to an unbuffered package file: 1 KiB blocks made this a write per KiB.
  std::string body(4u << 20, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 131 >> 7);
  State(At());
  Server({{"/umac/?q", Serve(Ok(body))}});
  auto window = Open();
  window->DeriveAddress();
  CountingStream out;
  window->DownloadFile(MString("q"), out, window->fileProgress);
  ASSERT_EQ(out.GetSize(), static_cast<long long>(body.size()));
  EXPECT_TRUE(std::string(out.GetBuffer().GetBytes(), out.GetSize()) == body);
  EXPECT_LE(out.writes, 64);
  EXPECT_EQ(window->fileProgress->GetValue(), static_cast<double>(body.size()));
}

TEST_F(UpdateTest, DownloadInstallUpdateShowsTheEntryAndRequestsItsEncodedStem) {
  State(At());
  LoopbackServer& server = Server({{"/umac/?op=getupdate&updatename=fix%20pack%2B1", Serve(Ok("package"))}});
  auto window = Open();
  window->DeriveAddress();
  MXmlItem entry;
  MMemoryStream xml;
  std::string const text = "<update name=\"Fix\" time=\"2031-01-01 00:00:00\" filename=\"tools/fix pack+1.zip\"/>";
  xml.Write(text.data(), static_cast<int>(text.size()));
  xml.Seek(0, MStream::Begin);
  entry.Load(xml);
  std::string error;
  try {
    window->DownloadInstallUpdate(entry);
  } catch (MException& e) {
    error = Text(e.message);
  }
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(FirstLine(server.Requests()[0]), "GET /umac/?op=getupdate&updatename=fix%20pack%2B1 HTTP/1.0");
  // The installation has taken over the step text by the time the archive is found wanting.
  EXPECT_EQ(ContentText(window->stepText->GetContent()), "<b>Installing <i>Fix</i>...");
  EXPECT_EQ(ContentText(window->fileInfo->GetContent()), "Downloading Fix...");
  EXPECT_FALSE(window->fileInfo->Flags.UpperCaseText) << "the status line shows paths in their own letter case";
  EXPECT_EQ(window->fileProgress->GetValue(), 7);
  // The body is handed to the installation, which finds no archive in it.
  EXPECT_EQ(error, NotDownloaded);
}

// ---- the reinstall question ----

TEST_F(UpdateTest, IsUpdateUsableAsksOnlyAboutAnUpdateNotNewerThanTheInstallation) {
  std::string const t = "2030-01-02 03:04:05";
  struct Row {
    std::string name, entry;
    int answer;  // -1: no question
    bool usable;
  } const rows[] = {
      {"package", "<update time=\"" + t + "\" package=\"1\"/>", -1, true},
      {"later update", "<update time=\"2030-01-02 03:04:06\"/>", -1, true},
      {"same time, Yes", "<update time=\"" + t + "\"/>", 1, true},
      {"same time, No", "<update time=\"" + t + "\"/>", 0, false},
      {"older, No", "<update time=\"2029-01-02 03:04:05\"/>", 0, false},
      {"no time", "<update/>", -1, true},
      {"bad time", "<update time=\"soon\"/>", -1, true},
  };
  State(" time=\"" + t + "\"");
  auto window = Open();
  window->Show();
  for (Row const& row : rows) {
    boxes.clear();
    bool painted = false;
    if (row.answer >= 0) {
      // The question's loop runs while the window lock is held for writing: painting the window
      // there takes it again on the same thread.
      system.ScriptCall([&] {
        window->Invalidate();
        system.PaintWindow(*window, MRectT<int>(0, 0, 10000, 10000));
        painted = true;
      });
      Answer(row.answer == 1 ? 0 : 1);
    }
    MMemoryStream xml;
    xml.Write(row.entry.data(), static_cast<int>(row.entry.size()));
    xml.Seek(0, MStream::Begin);
    MXmlItem entry;
    entry.Load(xml);
    EXPECT_EQ(window->IsUpdateUsable(entry), row.usable) << row.name;
    EXPECT_EQ(Texts(), row.answer >= 0 ? std::vector<std::string>{Reinstall} : std::vector<std::string>{}) << row.name;
    EXPECT_EQ(painted, row.answer >= 0) << row.name;
  }
}

TEST_F(UpdateTest, TheWindowLockTakenForWritingIsTakenAgainByItsThread) {
  State("");
  auto window = Open();
  window->Show();
  MTreeLock writer(*window, 1);
  // Without waiting: a lock that does not let its writer in again throws at once.
  EXPECT_NO_THROW({
    MSynchronizationObjectLocker reader(window->WindowLock, 0, 0);
    MSynchronizationObjectLocker again(window->WindowLock, 1, 0);
  });
  // A loop run while the question is open paints the window on this thread.
  int const paints = system.GetRecord(*window)->PaintCount;
  window->Invalidate();
  system.PaintWindow(*window, MRectT<int>(0, 0, 10000, 10000));
  EXPECT_GT(system.GetRecord(*window)->PaintCount, paints);
}

// ---- installing ----

// A product whose state has one "files" list: enabled, in its bundle folder X.app, with one enabled
// and one disabled copy. The packages have two lists.
class InstallTest : public UpdateTest {
protected:
  InstallTest() {
    State(At(), StateFiles());
    window = Open();
    window->Show();
  }
  std::string StateFiles(std::string const& enabled = "1") const {
    return "<files enabled=\"" + enabled + "\" currentpath=\"" + temp.At("inst/X.app") +
           "\" keep=\"k\"><file name=\"old\"/><dir name=\"olddir\"/><copy enabled=\"1\" currentpath=\"" +
           temp.At("inst/C/Y.app") + "\"/><copy enabled=\"0\" currentpath=\"" + temp.At("inst/D/Z.app") +
           "\"/></files>";
  }
  // The archive of a package header.
  static std::string Archive(std::string const& header) {
    MXmlItem item;
    payloadtest::ParseXml(header, item);
    return payloadtest::BuildPayload(item);
  }
  // With unpaired, a second list that no list of the state pairs with and that names no folder.
  static std::string Header(std::string const& filesAttributes = " removelastfilefrompath=\"1\"",
                            std::string const& name = "a.txt", bool unpaired = false) {
    return "<setup" + std::string(" name=\"Pk\"") + "><files" + filesAttributes + "><file name=\"" + name +
           "\" op=\"create\" content=\"AAA\"/><copy enabled=\"1\" currentpath=\"/nowhere\"/></files>" +
           (unpaired ? "<files><file name=\"b.txt\" op=\"create\" content=\"B\"/></files>" : "") + "</setup>";
  }
  // A compressed archive of a.txt and a second file whose stream has a byte changed.
  static std::string DamagedSecondFile() {
    MXmlItem item;
    payloadtest::ParseXml("<setup name=\"Pk\"><files><file name=\"a.txt\" op=\"create\" content=\"AAA\"/><file "
                          "name=\"z.txt\" op=\"create\" fill=\"100000\"/></files></setup>",
                          item);
    std::string archive = payloadtest::BuildPayload(item, 1);
    MXmlItem const& second = *item.GetSubItemAt(0)->GetSubItemAt(1);
    archive[MLocale::StringToInteger(second.GetAttribute(MString("filestart"), MString()), 10) + 8] ^= 0x55;
    return archive;
  }
  // The archive of a header whose files name their places in data.
  static std::string ArchiveWithData(std::string const& header, std::string const& data) {
    MXmlItem item;
    payloadtest::ParseXml(header, item);
    return payloadtest::PayloadWithData(item, data);
  }
  // setup.state as saved, parsed.
  void Saved(MXmlItem& state) { payloadtest::ParseXml(temp.ReadFile("inst/setup.state"), state); }
  // Installs the entry from the archive bytes; the MException's text, or "" with the result.
  std::string Install(std::string const& entryXml, std::string const& archive, bool* restart = nullptr) {
    MXmlItem entry;
    payloadtest::ParseXml(entryXml, entry);
    payloadtest::ArchiveStream stream(archive);
    stream.Seek(5, MStream::Begin);  // any position: it is rewound
    try {
      // As the search leaves the window: its index came from the server its record names.
      if (!window->updateItem) window->DeriveAddress();
      bool const r = window->InstallUpdate(entry, stream);
      if (restart) *restart = r;
    } catch (MException& e) {
      return Text(e.message);
    }
    return "";
  }
  std::unique_ptr<Window> window;
};

TEST_F(InstallTest, APackageIsMergedWrittenAndRecorded) {
  std::string const entry =
      "<update name=\"P1\" time=\"2031-01-01 00:00:00\" package=\"1\" size=\"5\">text<sub a=\"1\"/></update>";
  bool restart = true;
  ASSERT_EQ(Install(entry, Archive(Header(" removelastfilefrompath=\"1\"", "a.txt", true)), &restart), "");
  EXPECT_FALSE(restart);
  EXPECT_EQ(ContentText(window->stepText->GetContent()), "<b>Installing <i>P1</i>...");
  EXPECT_EQ(ContentText(window->fileInfo->GetContent()), "Updating installation state...");
  // The bundle folder was dropped before the files were written: into the installed folder.
  EXPECT_EQ(temp.ReadFile("inst/a.txt"), "AAA");
  EXPECT_FALSE(temp.Present("inst/X.app/a.txt"));
  EXPECT_FALSE(temp.Present("inst/b.txt")) << "an unpaired list naming no folder of the installation";
  ASSERT_EQ(window->leftOut.GetCount(), 1) << "is told left out";
  EXPECT_EQ(Text(window->leftOut[0]), "b.txt");
  // One entry, recorded: the bar full, never past it.
  EXPECT_EQ(window->totalProgress->GetValue(), window->totalProgress->GetMaximum());

  MXmlItem state;
  Saved(state);
  MXmlItem const& files = *state.GetSubItemAt(0);
  EXPECT_EQ(Text(files.GetAttribute(MString("currentpath"), MString())), temp.At("inst"));
  EXPECT_EQ(Text(files.GetAttribute(MString("keep"), MString())), "k");
  std::vector<std::string> children;
  for (int i = 0; i < files.GetSubItemCount(); ++i) {
    MXmlItem const& child = *files.GetSubItemAt(i);
    children.push_back(Text(child.GetName()) + ":" + Text(child.GetAttribute(MString("name"), MString())) + ":" +
                       Text(child.GetAttribute(MString("currentpath"), MString())));
  }
  EXPECT_EQ(children, (std::vector<std::string>{"copy::" + temp.At("inst/C"), "copy::" + temp.At("inst/D/Z.app"),
                                                "file:a.txt:"}));
  EXPECT_EQ(state.GetSubItemCount(), 2);
  // The record: the entry as a last child "package"; the root's time untouched.
  MXmlItem const& record = *state.GetSubItemAt(state.GetSubItemCount() - 1);
  EXPECT_EQ(Text(record.GetName()), "package");
  EXPECT_EQ(Text(record.GetAttribute(MString("time"), MString())), "2031-01-01 00:00:00");
  EXPECT_EQ(Text(record.GetAttribute(MString("size"), MString())), "5");
  EXPECT_EQ(Text(record.GetValue()), "text");
  ASSERT_EQ(record.GetSubItemCount(), 1);
  EXPECT_EQ(Text(record.GetSubItemAt(0)->GetAttribute(MString("a"), MString())), "1");
  EXPECT_FALSE(state.HasAttribute(MString("time")));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(InstallTest, UpdatesRecordTheirTimeShowTheirTextsAndRunTheirProgram) {
  // A program in the installed folder that records its working folder and how it ended.
  temp.WriteFile("inst/tools/post", "#!/bin/sh\nsleep 0.1\npwd > ran.txt\n");
  std::filesystem::permissions(temp.At("inst/tools/post"), std::filesystem::perms::owner_all);
  std::string const state0 = temp.ReadFile("inst/setup.state");
  std::string const t = "2031-02-03 04:05:06";
  struct Row {
    std::string name, attributes, archive, error;
    std::vector<std::string> boxes;
    bool restart, written, recorded, ran;
  } const rows[] = {
      {"plain", "", Archive(Header("")), "", {}, false, true, true, false},
      {"showinfo and restart", " showinfo=\"&lt;b&gt;Hi\" restart=\"1\"", Archive(Header("")), "", {"<b>Hi", RestartInfo},
       true, true, true, false},
      {"execute is waited for", " execute=\"tools/post\"", Archive(Header("")), "", {}, false, true, true, true},
      {"execute out of the folder", " execute=\"../../bin/x\"", Archive(Header("")),
       "Could not execute file \"../../bin/x\".", {}, false, true, true, false},
      {"no archive", "", "not an archive", NotDownloaded, {}, false, false, false, false},
      {"no time", " notime=\"1\"", Archive(Header("")), NoTime, {}, false, false, false, false},
      {"a name out of the folder", "", Archive(Header("", "../../../etc/x")), "Invalid file name \"../../../etc/x\".",
       {}, false, false, false, false},
      // Refused before its first file is written.
      {"a file's data past the archive's", "",
       ArchiveWithData("<setup name=\"Pk\"><files><file name=\"a.txt\" op=\"create\" filestart=\"0\" "
                       "filesize=\"3\"/><file name=\"z.txt\" op=\"create\" filestart=\"3\" filesize=\"50\"/>"
                       "</files></setup>",
                       "AAA"),
       "Invalid large resource library format.", {}, false, false, false, false},
      // A good file, then a name that would leave the folder: neither is written.
      {"a refused name after a good file", "",
       Archive("<setup name=\"Pk\"><files><file name=\"a.txt\" op=\"create\" content=\"AAA\"/><file "
               "name=\"../x\" op=\"create\" content=\"x\"/></files></setup>"),
       "Invalid file name \"../x\".", {}, false, false, false, false},
      // A compressed file whose data are damaged behind a good one: found by reading it to its end
      // before anything is written.
      {"damaged data after a good file", "", DamagedSecondFile(), "Source compressed stream has invalid content.", {}, false, false, false, false},
  };
  for (Row const& row : rows) {
    temp.WriteFile("inst/setup.state", state0);
    std::filesystem::remove(temp.At("inst/a.txt"));
    std::filesystem::remove(temp.At("inst/X.app/a.txt"));
    std::filesystem::remove(temp.At("inst/ran.txt"));
    window = std::make_unique<Window>(nullptr);
    window->Show();
    boxes.clear();
    for (std::size_t i = 0; i < row.boxes.size(); ++i) Answer(0);
    std::string entry = "<update name=\"U\"" + row.attributes + " time=\"" + t + "\"/>";
    if (row.attributes == " notime=\"1\"") entry = "<update name=\"U\"/>";
    bool restart = false;
    EXPECT_EQ(Install(entry, row.archive, &restart), row.error) << row.name;
    if (row.error.empty()) {
      EXPECT_EQ(restart, row.restart) << row.name;
    }
    EXPECT_EQ(Texts(), row.boxes) << row.name;
    EXPECT_EQ(temp.Present("inst/X.app/a.txt") || temp.Present("inst/a.txt"), row.written) << row.name;
    MXmlItem state;
  Saved(state);
    EXPECT_EQ(Text(state.GetAttribute(MString("time"), MString())), row.recorded ? t : "") << row.name;
    if (!row.recorded) {
      EXPECT_EQ(temp.ReadFile("inst/setup.state"), state0) << row.name;
    }
    EXPECT_EQ(temp.ReadFile("inst/ran.txt"), row.ran ? temp.At("inst") + "\n" : "") << row.name;
  }
  EXPECT_FALSE(temp.Present("etc/x"));
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

// An entry acts on the record as it is read when it is judged, not as the window first read it:
// its program runs in the folder that read names, and an index fetched from a server that read no
// longer names is installed nowhere.
TEST_F(InstallTest, AnEntryTakesEveryValueFromTheRecordItJudged) {
  temp.WriteFile("inst/tools/post", "#!/bin/sh\npwd > ran.txt\n");
  std::filesystem::permissions(temp.At("inst/tools/post"), std::filesystem::perms::owner_all);
  std::string const state0 = temp.ReadFile("inst/setup.state");
  auto edited = [&](std::string const& from, std::string const& to) {
    std::string text = state0;
    return text.replace(text.find(from), from.size(), to);
  };
  std::string const inst = "mainpath=\"" + temp.At("inst") + "\"";
  struct Row {
    char const* name;
    std::string first, judged;  // the record as the window read it, and as the entry judges it
    std::string error;
  } const rows[] = {
      {"the folder of the program", edited(inst, "mainpath=\"" + temp.At("elsewhere") + "\""), state0, ""},
      {"the server of the index", state0, edited("127.0.0.1/u", "127.0.0.1/other"),
       "Nothing was changed, as the record of the installation, " + temp.At("inst/setup.state") +
           ", no longer names the update server the updates were listed from, 127.0.0.1."},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(temp.At("inst/ran.txt"));
    std::filesystem::remove(temp.At("inst/X.app/a.txt"));
    temp.WriteFile("inst/setup.state", row.first);
    window = Open();
    window->Show();
    temp.WriteFile("inst/setup.state", row.judged);
    std::string const entry = "<update name=\"U\" time=\"2031-01-01 00:00:00\" execute=\"tools/post\"/>";
    EXPECT_EQ(Install(entry, Archive(Header(""))), row.error);
    EXPECT_EQ(temp.ReadFile("inst/ran.txt"), row.error.empty() ? temp.At("inst") + "\n" : "");
    EXPECT_EQ(temp.Present("inst/X.app/a.txt"), row.error.empty());
    if (!row.error.empty()) {
      EXPECT_EQ(temp.ReadFile("inst/setup.state"), row.judged);
    }
  }
}

TEST_F(InstallTest, OnlyEnabledPathsAreShortened) {
  State(At(), StateFiles("0"));
  window = Open();
  ASSERT_EQ(Install("<update name=\"U\" time=\"2031-01-01 00:00:00\"/>", Archive(Header())), "");
  MXmlItem state;
  Saved(state);
  MXmlItem const& files = *state.GetSubItemAt(0);
  EXPECT_EQ(Text(files.GetAttribute(MString("currentpath"), MString())), temp.At("inst/X.app"));
  EXPECT_EQ(Text(files.GetSubItemAt(0)->GetAttribute(MString("currentpath"), MString())), temp.At("inst/C"));
  EXPECT_EQ(Text(files.GetSubItemAt(1)->GetAttribute(MString("currentpath"), MString())), temp.At("inst/D/Z.app"));
}

// The worker's end after a failed update says whether the installation is as it was, or where
// what the update wrote is left; a failure after the update was recorded claims neither.
std::string const* plantIn = nullptr;
TEST_F(InstallTest, AFailedUpdateSaysWhatItLeft) {
  std::string const state0 = temp.ReadFile("inst/setup.state");
  std::string const files = "<setup name=\"Pk\"><files><file name=\"a.txt\" op=\"create\" content=\"AAA\"/><dir "
                            "name=\"sub\" op=\"create\"><file name=\"b.txt\" op=\"create\" content=\"B\"/></dir>"
                            "<file name=\"c.txt\" op=\"create\" content=\"C\"/></files></setup>";
  std::string const full = "Error writing to file \"" + temp.At("inst/X.app/c.txt") + "\". Probably disk full.";
  std::string const planted = temp.At("inst/X.app/sub/planted");
  std::string const entry = "<update name=\"U\" time=\"2031-01-01 00:00:00\"/>";
  struct Row {
    std::string name, entry;
    std::string const* plant;  // a file put into a folder the update made while it fails
    std::string error;
    bool recorded;
  } const rows[] = {
      {"the disk fills at its last file", entry, nullptr, NotInstalled(full, "U"), false},
      {"a folder it made holds another's file", entry, &planted,
       full + "\n\nThe update \"U\" has not been installed. Some of what it wrote could not be removed from " +
           temp.At("inst") + ".",
       false},
      {"an entry without a name", "<update time=\"2031-01-01 00:00:00\"/>", nullptr,
       "Could not find required attribute (name).\n\nThe update has not been installed, and the installation is as "
       "it was before it.",
       false},
      {"its program cannot be run once it is recorded",
       "<update name=\"U\" time=\"2031-01-01 00:00:00\" execute=\"../x\"/>", nullptr,
       "Could not execute file \"../x\".", true},
  };
  for (Row const& row : rows) {
    temp.WriteFile("inst/setup.state", state0);
    std::filesystem::remove_all(temp.At("inst/X.app"));
    plantIn = row.plant;
    if (row.error.find(full) == 0)
      MSetFileWriteFailureForTests([](MString const& path) {
        if (Text(path).find("c.txt") == std::string::npos) return false;
        if (plantIn) std::ofstream(*plantIn) << "mine";
        return true;
      });
    MXmlItem update;
    payloadtest::ParseXml(row.entry, update);
    payloadtest::ArchiveStream stream(Archive(files));
    window = std::make_unique<Window>(&update);
    window->packageStream = &stream;
    window->Show();
    EXPECT_EQ(window->Thread(), 0) << row.name;
    MSetFileWriteFailureForTests(nullptr);
    EXPECT_EQ(Text(window->errorText), row.error) << row.name;
    EXPECT_EQ(temp.Present("inst/X.app/a.txt"), row.recorded) << row.name;
    EXPECT_EQ(temp.ReadFile("inst/setup.state") == state0, !row.recorded) << row.name;
    EXPECT_EQ(temp.Present("inst/X.app/sub/planted"), row.plant != nullptr) << row.name;
  }
}

// Process on an installation whose folders this run may not change: a box says why before
// anything is asked, downloaded or written, and the window ends as a declined update does. Here
// a destination of the record is a file.
TEST_F(UpdateTest, ProcessOnAnInstallationThisRunMayNotChangeSaysWhyAndWritesNothing) {
  temp.WriteFile("inst/blocked", "a file");
  std::string const state = "<files enabled=\"1\" currentpath=\"" + temp.At("inst/blocked/X") + "\"/>";
  std::string const why = "\"" + temp.At("inst/blocked") + "\" is a file, not a folder: Setup cannot install into it or below it.";
  for (bool package : {true, false}) {
    boxes.clear();
    // An update older than the installation: the reinstall question would come first.
    State(At() + " time=\"2031-01-01 00:00:00\"", state);
    std::string const state0 = temp.ReadFile("inst/setup.state");
    LoopbackServer& server = Server({{"/umac/?op=getindex", Serve(Ok("<i>" + Update("U1", "2032-01-01 00:00:00") + "</i>"))}});
    if (!package) AfterTheIndex();
    system.ScriptClick(MString("updateinstaller"), MString("Process"));
    Answer(0);
    if (package) {
      MXmlItem update;
      payloadtest::ParseXml("<update name=\"U\" time=\"2030-01-01 00:00:00\"/>", update);
      MMemoryStream stream;  // never read
      EXPECT_FALSE(Window::PerformUpdate(update, stream));
    } else {
      EXPECT_FALSE(Window::PerformUpdate());
      EXPECT_EQ(server.Requests().size(), 1u) << "the index only";
    }
    EXPECT_EQ(Texts(), std::vector<std::string>{why}) << package;
    EXPECT_EQ(temp.ReadFile("inst/setup.state"), state0) << package;
    EXPECT_EQ(temp.Names("inst"), (std::vector<std::string>{"blocked", "setup.state"})) << package;
    EXPECT_EQ(system.GetPendingActionCount(), 0) << package;
  }
}

// ---- the worker ----

// Two updates and two packages on the server, the first package ticked.
// Keeps what is written after its first skip bytes: the end of an archive whose data part
// starts with more bytes than a test should hold.
class TailStream : public MStream {
public:
  explicit TailStream(unsigned long long skip) : skip_(skip) {}
  void Write(void const* data, int size) override {
    char const* bytes = static_cast<char const*>(data);
    for (int i = 0; i < size; ++i, ++at_)
      if (at_ >= skip_) tail.push_back(bytes[i]);
  }
  long long GetPosition() const override { return static_cast<long long>(at_); }
  std::string tail;

private:
  unsigned long long skip_;
  unsigned long long at_ = 0;
};

class UpdateMemoryTest : public InstallTest {
protected:
  // A package archive of size bytes and more: a data part of size unused bytes, then one small
  // file and the header. Downloaded and installed in a child that may grow by less than that.
  void RunUnderCap(unsigned long long size) {
    if (!MAddressSpaceCapWorks) GTEST_SKIP() << "an address-space cap means nothing under a sanitizer";
    TailStream archive(size);
    {
      MPayloadWriter writer(archive, 0);
      std::string unused(1 << 20, 'u');
      for (unsigned long long at = 0; at < size; at += unused.size()) writer.WriteData(unused.data(), 1 << 20);
      MXmlItem header;
      payloadtest::ParseXml("<setup name=\"Pk\"><files><file name=\"big.txt\" op=\"create\"/></files></setup>", header);
      MMemoryStream content;
      content.Write("BIG", 3);
      content.Seek(0, MStream::Begin);
      writer.AddFile(*header.GetSubItemAt(0)->GetSubItemAt(0), content);
      writer.Finish(header);
    }
    Server({{"/umac/?op=getupdate&updatename=big", bodytest::PatternReply(size, archive.tail)}});
    window->DeriveAddress();
    MXmlItem entry;
    payloadtest::ParseXml("<update name=\"Big\" time=\"2031-01-01 00:00:00\" package=\"1\" filename=\"big.zip\"/>",
                          entry);
    std::string const result = MRunWithAddressSpaceCap(bodytest::kCap, [&]() -> std::string {
      try {
        window->DownloadInstallUpdate(entry);
      } catch (MException& e) {
        return Text(e.message);
      }
      return temp.ReadFile("inst/X.app/big.txt") == "BIG" ? std::string() : std::string("not installed");
    });
    EXPECT_EQ(result, "");
  }
};

TEST_F(UpdateMemoryTest, APackageLargerThanTheMemoryCapIsDownloadedToAFile) { RunUnderCap(bodytest::kBody); }

TEST_F(UpdateMemoryTest, Large) {
  if (!bodytest::LargeRun()) GTEST_SKIP() << "label download-large";
  RunUnderCap(bodytest::kLargeBody);
}

class WorkerTest : public InstallTest {
protected:
  static std::string Entry(std::string const& name, std::string const& time, std::string const& file,
                           std::string const& extra = "") {
    return "<update name=\"" + name + "\" time=\"" + time + "\" size=\"10\" filename=\"" + file + "\"" + extra +
           ">d</update>";
  }
  LoopbackServer& Serve4(std::string const& u1Extra, std::string const& u1Body, std::string p1Body = "") {
    std::string const index =
        "<i>" + Entry("U1", "2031-01-01 00:00:00", "tools/fix1.zip", u1Extra) +
        Entry("U2", "2031-02-01 00:00:00", "fix2.zip") + Entry("P1", "2031-03-01 00:00:00", "p1.zip", " package=\"1\"") +
        Entry("P2", "2031-04-01 00:00:00", "p2.zip", " package=\"1\"") + "</i>";
    std::string const archive = Archive(Header(""));
    return Server({{"/umac/?op=getindex", Serve(Ok(index))},
                   {"/umac/?op=getupdate&updatename=fix1", Serve(Ok(u1Body))},
                   {"/umac/?op=getupdate&updatename=fix2", Serve(Ok(archive))},
                   {"/umac/?op=getupdate&updatename=p1", Serve(Ok(p1Body.empty() ? archive : p1Body))},
                   {"/umac/?op=getupdate&updatename=p2", Serve(Ok(archive))}});
  }
  void Search() {
    window->DeriveAddress();
    window->ReceiveUpdateList();
    MListBoxItem* row = window->packagesList->GetItem(0);
    row->State = (row->State & ~MListItemState::CheckMask) | 1;
    window->UpdateInfo();
  }
  // In the window PerformUpdate opens: P1 ticked (the window into run), then Process.
  void TickP1AndProcess(Window*& run) {
    AfterTheIndex();
    system.ScriptCall([&run, this] {
      run = dynamic_cast<Window*>(system.GetInnermostModalWindow());
      ASSERT_NE(run, nullptr);
      MListBoxItem* item = run->packagesList->GetItem(0);
      item->State = (item->State & ~MListItemState::CheckMask) | 1;
      run->UpdateInfo();
      ASSERT_EQ(run->stepCount, 3);
    });
    system.ScriptClick(MString("updateinstaller"), MString("Process"));
  }
  // Each request of the worker waits in this thread's queue; draining it shows the box, whose
  // loop runs what is scripted next. Waits until `count` boxes have been shown: the box may come
  // before the call runs, or after.
  void AwaitBoxes(std::size_t count) {
    system.ScriptCall([this, count] {
      for (int i = 0; i < 30000 && boxes.size() < count; ++i) {
        guitest::PumpEvents();
        MThread::Sleep(1);
      }
    });
  }
  static std::vector<std::string> Gets(LoopbackServer& server) {
    std::vector<std::string> gets;
    for (auto const& request : server.Requests()) {
      std::string const line = FirstLine(request);
      std::size_t const at = line.find("updatename=");
      if (line.find("op=getindex") != std::string::npos)
        gets.push_back("index");
      else if (at != std::string::npos)
        gets.push_back(line.substr(at + 11, line.find(' ', at) - at - 11));
      else
        gets.push_back("(no request: " + line + ")");
    }
    return gets;
  }
};

// The worker thread itself, as Process starts it: the bars are set from it while this thread
// paints, the ticks read under the window lock; its boxes come here.
TEST_F(WorkerTest, TheWorkerInstallsUpdatesThenTickedPackagesUntilAStopOrARestart) {
  struct Row {
    std::string name, u1Extra;
    bool u1Broken, stopAtInfo;
    std::vector<std::string> gets, boxes;
    int result;
    std::string error, time;
    bool packageRecorded;
  } const rows[] = {
      {"everything", "", false, false, {"index", "fix1", "fix2", "p1"}, {Success}, 0, "", "2031-02-01 00:00:00", true},
      {"restart", " restart=\"1\"", false, false, {"index", "fix1"}, {RestartInfo, Success}, 1, "",
       "2031-01-01 00:00:00", false},
      {"stop while the first is installed", " showinfo=\"Hi\"", false, true, {"index", "fix1"},
       {"Hi", StoppedAfter("U1")}, 0, "", "2031-01-01 00:00:00", false},
      {"broken first", "", true, false, {"index", "fix1"}, {NotInstalled(NotDownloaded, "U1")}, 0,
       NotInstalled(NotDownloaded, "U1"), "", false},
  };
  window.reset();
  std::string const state0 = temp.ReadFile("inst/setup.state");
  for (Row const& row : rows) {
    temp.WriteFile("inst/setup.state", state0);
    LoopbackServer& server = Serve4(row.u1Extra, row.u1Broken ? "not an archive" : Archive(Header("")));
    boxes.clear();
    Window* run = nullptr;
    TickP1AndProcess(run);
    int result = -1;
    std::string error;
    std::vector<double> bar;
    for (std::size_t i = 0; i < row.boxes.size(); ++i) {
      AwaitBoxes(i + 1);
      if (row.stopAtInfo && i == 0) system.ScriptCall([&] { run->worker.Stop(); });
      // The last box is OnFinished's: the worker has ended.
      if (i + 1 == row.boxes.size())
        system.ScriptCall([&] {
          result = run->worker.GetResult();
          error = Text(run->errorText);
          bar = {run->totalProgress->GetMinimum(), run->totalProgress->GetMaximum(), run->totalProgress->GetValue()};
        });
      Answer(0);
    }
    Window::PerformUpdate();
    EXPECT_EQ(result, row.result) << row.name;
    EXPECT_EQ(error, row.error) << row.name;
    EXPECT_EQ(Gets(server), row.gets) << row.name;
    EXPECT_EQ(Texts(), row.boxes) << row.name;
    // A failure before any engine run leaves the bar at its start.
    if (row.u1Broken) {
      EXPECT_EQ(bar, (std::vector<double>{0, 3, 0})) << row.name;
    }
    MXmlItem state;
    Saved(state);
    EXPECT_EQ(Text(state.GetAttribute(MString("time"), MString())), row.time) << row.name;
    MXmlItem const* last = state.GetSubItemAt(state.GetSubItemCount() - 1);
    EXPECT_EQ(Text(last->GetName()) == "package" && Text(last->GetAttribute(MString("name"), MString())) == "P1",
              row.packageRecorded)
        << row.name;
    EXPECT_EQ(system.GetPendingActionCount(), 0) << row.name;
  }
}

// The bar as each flush of the run finds it, with the entry being installed.
struct BarSample {
  std::string step, file;
  double minimum, maximum, value;
};
std::vector<BarSample>* barSamples = nullptr;
Window* sampled = nullptr;

// The total bar counts the entries as the steps of its range: while entry k (from 0) is installed
// it stands between k and k + 1, the engine's bytes filling that step; it never passes its range
// nor goes back, and reads 100 % only once the last entry is recorded.
TEST_F(WorkerTest, TheTotalBarCountsTheEntriesWithinItsRange) {
  struct Row {
    char const* name;
    std::vector<int> ticked;  // package rows
    std::vector<std::string> entries;
  } const rows[] = {
      {"two updates", {}, {"U1", "U2"}},
      {"two updates and two packages", {0, 1}, {"U1", "U2", "P1", "P2"}},
  };
  std::string const state0 = temp.ReadFile("inst/setup.state");
  for (Row const& row : rows) {
    temp.WriteFile("inst/setup.state", state0);
    // P1 writes five bytes into the installed folder and five into its enabled copy.
    Serve4("", Archive(Header("")),
           Archive("<setup name=\"Pk\"><files><file name=\"p.txt\" op=\"create\" content=\"PPPPP\"/></files></setup>"));
    window = std::make_unique<Window>(nullptr);
    window->Show();
    window->DeriveAddress();
    window->ReceiveUpdateList();
    for (int j : row.ticked) {
      MListBoxItem* item = window->packagesList->GetItem(j);
      item->State = (item->State & ~MListItemState::CheckMask) | 1;
    }
    window->UpdateInfo();
    double const steps = static_cast<double>(row.entries.size());
    ASSERT_EQ(window->stepCount, steps) << row.name;
    std::vector<BarSample> samples;
    barSamples = &samples;
    sampled = window.get();
    MEventLoop::TurnHook = [](bool) {
      MProgressBar const& bar = *sampled->totalProgress;
      barSamples->push_back({ContentText(sampled->stepText->GetContent()),
                             ContentText(sampled->fileInfo->GetContent()), bar.GetMinimum(), bar.GetMaximum(),
                             bar.GetValue()});
    };
    EXPECT_EQ(window->Thread(), 0) << row.name;
    MEventLoop::TurnHook = nullptr;
    EXPECT_EQ(Text(window->errorText), "") << row.name;
    ASSERT_FALSE(samples.empty()) << row.name;
    double previous = 0;
    std::vector<bool> seen(row.entries.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
      BarSample const& s = samples[i];
      std::size_t k = 0;
      while (k < row.entries.size() && s.step.find(row.entries[k] + "<") == std::string::npos &&
             s.step.find(" " + row.entries[k] + "...") == std::string::npos)
        ++k;
      ASSERT_LT(k, row.entries.size()) << row.name << ": " << s.step;
      seen[k] = true;
      std::string const at = std::string(row.name) + ", " + s.step + " " + s.file;
      EXPECT_EQ(s.minimum, 0) << at;
      EXPECT_EQ(s.maximum, steps) << at;
      EXPECT_GE(s.value, previous) << at;
      EXPECT_GE(s.value, static_cast<double>(k)) << at;
      EXPECT_LE(s.value, static_cast<double>(k + 1)) << at;
      if (i + 1 < samples.size()) {
        EXPECT_LT(MProgressBar::Percentage(s.value / s.maximum), 100) << at;
      }
      previous = s.value;
    }
    EXPECT_EQ(seen, std::vector<bool>(row.entries.size(), true)) << row.name;
    EXPECT_EQ(samples.back().value, steps) << row.name << ": full once the last entry is recorded";
  }
}

// The stop request as the flushes of the entry named by stopStep see it (before the first entry
// when empty).
Window* stopping = nullptr;
std::string stopStep;

// A stop is looked at before each entry still to install: what the end says follows what was left.
TEST_F(WorkerTest, TheEndOfAStoppedRunNamesWhatWasInstalled) {
  struct Row {
    std::string stopStep;
    std::vector<std::string> gets;
    bool stopped;
    std::string box;
  } const rows[] = {
      {"", {"index"}, true, StoppedBeforeAny},
      {"<b>Installing <i>U2</i>...", {"index", "fix1", "fix2"}, true, StoppedAfter("U1, U2")},
      // P1 is the last ticked entry: nothing was left out.
      {"<b>Installing <i>P1</i>...", {"index", "fix1", "fix2", "p1"}, false, Success},
  };
  std::string const state0 = temp.ReadFile("inst/setup.state");
  for (Row const& row : rows) {
    temp.WriteFile("inst/setup.state", state0);
    LoopbackServer& server = Serve4("", Archive(Header("")));
    window = std::make_unique<Window>(nullptr);
    window->Show();
    Search();
    stopping = window.get();
    stopStep = row.stopStep;
    if (stopStep.empty()) window->worker.Stop();
    MEventLoop::TurnHook = [](bool) {
      if (ContentText(stopping->stepText->GetContent()) == stopStep) stopping->worker.Stop();
    };
    EXPECT_EQ(window->Thread(), 0) << row.stopStep;
    MEventLoop::TurnHook = nullptr;
    EXPECT_EQ(window->stopped, row.stopped) << row.stopStep;
    EXPECT_EQ(Gets(server), row.gets) << row.stopStep;
    boxes.clear();
    Answer(0);
    MEventParams params;
    window->OnFinished(params);
    EXPECT_EQ(Texts(), std::vector<std::string>{row.box}) << row.stopStep;
  }
}

// Exit, Yes while an entry's package still comes from a server that stalls (before its reply, or
// in the middle of its body): nothing of that entry is written yet, so its download is given up
// at once and the run ends as stopped, naming what was installed before it, with no notice of a
// wait.
TEST_F(WorkerTest, TheWorkersStopDuringADownloadEndsAtOnceWithNothingOfItInstalled) {
  window.reset();
  std::string const state0 = temp.ReadFile("inst/setup.state");
  std::string const u2 = Archive("<setup name=\"Pk\"><files><file name=\"u2.txt\" op=\"create\" content=\"U2\"/></files></setup>");
  std::string const u2Reply = Ok(u2);
  struct Row {
    char const* name;
    bool midBody;
  } const rows[] = {{"no reply yet", false}, {"half the body came", true}};
  for (Row const& row : rows) {
    temp.WriteFile("inst/setup.state", state0);
    LoopbackServer::Step stalled = Serve(u2Reply);
    if (row.midBody) {
      stalled.pieces = {u2Reply.size() - u2.size() / 2};
      stalled.pauseMilliseconds = 60000;
    } else {
      stalled.replyAfterRelease = true;
    }
    std::string const index = "<i>" + Entry("U1", "2031-01-01 00:00:00", "fix1.zip") +
                              Entry("U2", "2031-02-01 00:00:00", "fix2.zip") + "</i>";
    LoopbackServer& server = Server({{"/umac/?op=getindex", Serve(Ok(index))},
                                     {"/umac/?op=getupdate&updatename=fix1", Serve(Ok(Archive(Header(""))))},
                                     {"/umac/?op=getupdate&updatename=fix2", stalled}});
    boxes.clear();
    Window* run = nullptr;
    ProcessAfterTheIndex(run);
    // U1 is installed and U2 requested: its request has arrived, not only its connection (a stop
    // between the two gives the download up before it asks).
    system.ScriptCall([&] {
      guitest::PumpEvents();
      EXPECT_TRUE(server.WaitHeads(3, 30000)) << row.name;
      if (row.midBody) MThread::Sleep(50);
    });
    system.ScriptClick(MString("updateinstaller"), MString("Exit"));
    system.ScriptCall([] { guitest::PumpEvents(); });
    std::chrono::steady_clock::time_point yes{}, result{};
    system.ScriptCall([&] { yes = std::chrono::steady_clock::now(); });
    Answer(0);
    MWindowSystemHeadless::Action shown;
    shown.when = [](MControl& w) { return dynamic_cast<MMessageDialogWindow*>(&w) != nullptr; };
    shown.callback = [&] { result = std::chrono::steady_clock::now(); };
    system.AddAction(std::move(shown));
    Answer(0);
    Window::PerformUpdate();
    long long const ms = std::chrono::duration_cast<std::chrono::milliseconds>(result - yes).count();
    EXPECT_EQ(Texts(), (std::vector<std::string>{StopQuestion, StoppedAfter("U1")})) << row.name;
    EXPECT_LT(ms, 1000) << row.name << ": the stop waited for the server";
    EXPECT_EQ(Gets(server), (std::vector<std::string>{"index", "fix1", "fix2"})) << row.name;
    MXmlItem state;
    Saved(state);
    EXPECT_EQ(Text(state.GetAttribute(MString("time"), MString())), "2031-01-01 00:00:00") << row.name;
    EXPECT_TRUE(temp.Present("inst/X.app/a.txt")) << row.name;
    EXPECT_FALSE(temp.Present("inst/X.app/u2.txt")) << row.name;
    EXPECT_EQ(system.GetPendingActionCount(), 0) << row.name;
  }
}

// Exit, Yes while the last entry is being installed (its program runs): the notice that the
// program ends after it stays open until the entry is done; then it goes, and the result comes
// alone. The stop came after the last entry began, so nothing was left out: the result is the
// success.
TEST_F(WorkerTest, TheWorkersEndClosesTheStopNoticeBeforeItsResult) {
  window.reset();
  // The entry's program says that it runs and waits for the word to end.
  temp.WriteFile("inst/tools/wait", "#!/bin/sh\n: > started\nwhile [ ! -e go ]; do sleep 0.01; done\n");
  std::filesystem::permissions(temp.At("inst/tools/wait"), std::filesystem::perms::owner_all);
  Server({{"/umac/?op=getindex",
           Serve(Ok("<i>" + Entry("U1", "2031-01-01 00:00:00", "fix1.zip", " execute=\"tools/wait\"") + "</i>"))},
          {"/umac/?op=getupdate&updatename=fix1", Serve(Ok(Archive(Header(""))))}});
  Window* run = nullptr;
  ProcessAfterTheIndex(run);
  system.ScriptCall([&] {
    guitest::PumpEvents();
    for (int i = 0; i < 30000 && !temp.Present("inst/started"); ++i) MThread::Sleep(1);
  });
  system.ScriptClick(MString("updateinstaller"), MString("Exit"));
  system.ScriptCall([] { guitest::PumpEvents(); });
  Answer(0);  // Yes: the notice opens
  // The message boxes open, each time a box is answered.
  std::vector<int> open;
  auto countBoxes = [&] {
    int n = 0;
    for (int i = 0; i < windows.Windows.GetCount(); ++i)
      if (dynamic_cast<MMessageDialogWindow*>(windows.Windows[i]) && windows.Windows[i]->IsWindowVisible()) ++n;
    open.push_back(n);
  };
  MWindowSystemHeadless::Action whileNotice;
  whileNotice.when = [](MControl& w) { return dynamic_cast<MMessageDialogWindow*>(&w) != nullptr; };
  whileNotice.callback = [&] {
    auto* box = dynamic_cast<MMessageDialogWindow*>(system.GetInnermostModalWindow());
    boxes.push_back({Text(box->Caption), Text(box->InfoStatic->GetContent().GetText())});
    countBoxes();
    // The entry ends while the notice is open; its end is run here, once it is queued: the
    // body's result is set before that, and a slow thread queues the end well after it.
    temp.WriteFile("inst/go", "");
    for (int i = 0; i < 30000 && box->ModalResult == MModalValue::None; ++i) {
      guitest::PumpEvents();
      MThread::Sleep(1);
    }
  };
  system.AddAction(std::move(whileNotice));
  system.ScriptCall(countBoxes);
  Answer(0);
  Window::PerformUpdate();
  EXPECT_EQ(Texts(), (std::vector<std::string>{StopQuestion, StopInfo, Success}));
  EXPECT_EQ(open, (std::vector<int>{1, 1})) << "one box at a time";
  MXmlItem state;
  Saved(state);
  EXPECT_EQ(Text(state.GetAttribute(MString("time"), MString())), "2031-01-01 00:00:00");
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

// The file bar follows a package's body as it comes from a slow server: between empty and full
// while the download lasts, before the installation takes the bar over for its files.
TEST_F(WorkerTest, TheWorkersFileBarMovesWhileThePackageComes) {
  window.reset();
  std::string const data(128u << 10, 'd');
  std::string const package =
      ArchiveWithData("<setup name=\"Pk\"><files><file name=\"a.txt\" op=\"create\" filestart=\"0\" filesize=\"" +
                          std::to_string(data.size()) + "\"/></files></setup>",
                      data);
  std::string const reply = Ok(package);
  LoopbackServer::Step slow = Serve(reply);
  slow.pieces = std::vector<std::size_t>(8, reply.size() / 8);
  slow.pauseMilliseconds = 60;
  Server({{"/umac/?op=getindex", Serve(Ok("<i>" + Entry("U1", "2031-01-01 00:00:00", "fix1.zip") + "</i>"))},
          {"/umac/?op=getupdate&updatename=fix1", slow}});
  Window* run = nullptr;
  ProcessAfterTheIndex(run);
  // The download's shares of the bar, looked at each time the window's loop waits while it runs
  // (the installation's bar has a file's size as its maximum, not the package's).
  std::vector<double> shares;
  MWindowSystemHeadless::Action sample;
  sample.when = [&](MControl&) {
    if (!run) return false;
    MProgressBar const& bar = *run->fileProgress;
    MTreeLock lock(bar, 0);
    if (bar.GetMaximum() == static_cast<double>(package.size())) shares.push_back(bar.GetRatio());
    return run->worker.GetResult() != -2;
  };
  sample.callback = [] {};
  system.AddAction(std::move(sample));
  Answer(0);
  Window::PerformUpdate();
  EXPECT_EQ(Texts(), std::vector<std::string>{Success});
  EXPECT_TRUE(std::any_of(shares.begin(), shares.end(), [](double share) { return share > 0 && share < 1; }))
      << shares.size() << " looks, none during the download";
  EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
  EXPECT_EQ(temp.ReadFile("inst/X.app/a.txt"), data);
}

TEST_F(WorkerTest, TheWorkersBoxesAreShownByTheGuiThread) {
  // The headless window system aborts on a modal loop off its thread: every box below (the
  // engine's retry question, the update's message, the end) must come to this thread.
  Serve4(" showinfo=\"Hi\"", Archive(Header("")));
  std::filesystem::create_directories(temp.At("inst/X.app/a.txt/inside"));
  MSetSetupSleepForTests([](int) {});
  window.reset();
  Window* run = nullptr;
  TickP1AndProcess(run);
  std::size_t shown = 0;
  auto const next = [&](int button) {
    AwaitBoxes(++shown);
    Answer(button);
  };
  next(2);  // U1's file: Ignore
  next(0);  // U1's message
  next(2);  // U2's file
  next(2);  // P1's file
  next(0);  // the end
  EXPECT_TRUE(Window::PerformUpdate()) << "files skipped at the user's word are no failure";
  MSetSetupSleepForTests(nullptr);
  std::string const question = "Could not rewrite file\n\n" + temp.At("inst/X.app/a.txt") +
                               "\n\n Do you want to try again? If you select \"No\", the installation will abort. If "
                               "you select ignore, the installation will continue without creating the file.";
  // The file every entry skipped is named once where the result is told, which is then no success.
  EXPECT_EQ(Texts(),
            (std::vector<std::string>{question, "Hi", question, question, Partial + Skipped({temp.At("inst/X.app/a.txt")})}));
  MXmlItem state;
  Saved(state);
  EXPECT_EQ(Text(state.GetSubItemAt(state.GetSubItemCount() - 1)->GetAttribute(MString("name"), MString())), "P1");
}

// A run whose update the disk did not take tells its caller that it failed (the program's status
// says so), after the box that names the write.
TEST_F(WorkerTest, TheWorkersUpdateTheDiskDidNotTakeTellsTheCallerThatTheRunFailed) {
  Serve4("", Archive(Header("")));
  window.reset();
  MSetFileWriteFailureForTests([](MString const& path) { return Text(path).ends_with("/a.txt"); });
  Window* run = nullptr;
  TickP1AndProcess(run);
  AwaitBoxes(1);
  Answer(0);
  bool const done = Window::PerformUpdate();
  MSetFileWriteFailureForTests(nullptr);
  EXPECT_FALSE(done);
  std::vector<std::string> const texts = Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("Error writing to file \"" + temp.At("inst/X.app/a.txt") + "\". Probably disk full.", 0), 0u)
      << texts[0];
}

}  // namespace
}  // namespace mupdateinstallerwindowtest
