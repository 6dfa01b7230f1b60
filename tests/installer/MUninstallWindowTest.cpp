// The uninstaller in this process: its window, the removal note, the removal of an installed
// folder the test makes, and the ways out of the window.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsInsideSupport.h"
#include "FormFieldsSupport.h"
#include "PayloadTestSupport.h"
#include "SetupTestSupport.h"
#include "core/MDateTime.h"
#include "core/MError.h"
#include "core/MEventBase.h"
#include "installer/MRunLock.h"
#include "installer/MSetupApplication.h"
#include "installer/MSetupConfig.h"
#include "installer/MSetupTestSeam.h"
#include "installer/MSetupTransaction.h"
#include "installer/MUninstallWindow.h"
#include "io/MElevationTestSeam.h"
#include "io/MFile.h"
#include "io/MFileLock.h"
#include "io/MMD5Stream.h"
#include "io/MSystemPath.h"
#include "io/MXmlItem.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MChildProcess.h"
#include "tests/support/MImmutableFlag.h"
#include "tests/support/StuckNameLookup.h"
#include "widgets/MButton.h"
#include "widgets/MCheckBox.h"
#include "widgets/MEdit.h"
#include "widgets/MPanel.h"
#include "widgets/MProgressBar.h"
#include "widgets/MStatic.h"

namespace {

constexpr char const* Rich =
    "<b>Uninstallation has been completed.</b><p><p>Some of the files could not be deleted. You may delete them "
    "manually, but they are completely harmless.";
constexpr char const* Plain = "Uninstallation has been completed.";

constexpr char const* NotCompleted = "Uninstallation has not been completed.";

// The parts of the box of a removal after which the product's folder still stands: the title,
// the items the installation did not put into the folder, the installed ones not removed with a
// user's rights or not at all (refused), each list as the box shows it.
constexpr char const* NotRemoved = "<b>Uninstallation could not remove Demo Product.</b>";
std::string Items(std::vector<std::string> const& names, long long more = 0) {
  std::string items;
  for (std::string const& name : names) items += "<li>" + name + "</li>";
  if (more > 0) items += "<p>and " + std::to_string(more) + " more";
  return items;
}
std::string Foreign(std::string const& folder, std::string const& items) {
  return "<p><p>" + folder + " holds these items, which the installation did not put there; they stay there:" + items;
}
// The box of a removal that completed and kept the user's items.
std::string Kept(std::string const& folder, std::string const& items) {
  return "<b>Uninstallation has been completed.</b><p><p>" + folder +
         " holds these items, which the installation did not put there. They were kept, and the folder with them:" +
         items;
}
// A user's rights come with the next step; root's with none.
std::string NotRemovedWith(std::string const& user, std::string const& items) {
  std::string text = "<p><p>These installed items could not be removed with the rights of " + user + ":" + items;
  if (user != "root") text += "<p><p>Run the uninstaller again as the user who installed Demo Product, or as root.";
  return text;
}
// A record the user could have changed: what it names, tried with the user's rights alone.
std::string NotRemovedAtTheWordOf(std::string const& user, std::string const& items, std::string const& record) {
  return "<p><p>These items that the record names could not be removed with the rights of " + user + ":" + items +
         "<p><p>The record, " + record + ", is not this installation's own alone: " + user +
         " could have changed it. What it names was removed with the rights of " + user +
         " only; nothing else was touched.";
}
// A record that is not the installation's own (open to others, or linked elsewhere): left alone.
std::string LeftAlone(std::string const& cause, std::string const& items, bool elevated = true) {
  return "<p><p>These items that the record names were left as they are, as " + cause + ":" + items +
         "<p><p>The record is not this installation's own: nothing it names was touched" +
         (elevated ? " beyond what your own rights could remove." : ".");
}

std::string UserName(uid_t uid) {
  passwd const* entry = getpwuid(uid);
  return entry ? entry->pw_name : std::to_string(uid);
}

LoopbackServer::Step NoteReply(std::string reply) {
  LoopbackServer::Step step;
  step.reply = std::move(reply);
  return step;
}

LoopbackServer::Step Ok(std::string const& body = "") {
  return NoteReply("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

class UninstallTest : public setuptest::SetupFixture {
protected:
  UninstallTest() { MSetUninstallNoteAddressForTests(MString()); }
  ~UninstallTest() override {
    MSetUninstallNoteAddressForTests(MString());
    MSetSetupUpdateManagerForTests(nullptr);
  }

  // The installed folder: a.txt in it (or in its "Files" folder), the installer copy, setup.state
  // with the root's attributes (a missing "adminrights" when rootAttributes names it with "-"),
  // the registry with an entry of another product and this one's. The working folder is main.
  void Install(std::string const& rootAttributes = " adminrights=\"1\"", bool intoFiles = false,
               std::string const& registry = "<Other path=\"/Applications/Other\"/><DemoProduct path=\"@\"/>",
               std::string const& moreItems = "") {
    std::string const files = intoFiles ? main + "/Files" : main;
    temp.WriteFile("Applications/Demo/" + std::string(intoFiles ? "Files/" : "") + "a.txt", "a");
    temp.WriteFile("Applications/Demo/setup.app/Contents/MacOS/setup.bin", "program");
    temp.WriteFile("Applications/Demo/setup.app/Contents/Resources/x.dat", "x");
    temp.WriteFile("Applications/Demo/setup.state",
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<setup name=\"Demo Product\" mainpath=\"" + main + "\"" +
                       rootAttributes + "><files name=\"Demo Product\" enabled=\"1\" currentpath=\"" + files +
                       "\"><file name=\"a.txt\" op=\"create\"/></files>" + moreItems + "</setup>");
    std::string entries = registry;
    for (std::size_t at; (at = entries.find('@')) != std::string::npos;) entries.replace(at, 1, main);
    registryFile = Text(MFile::GetSystemInstallationFile());
    std::filesystem::create_directories(std::filesystem::path(registryFile).parent_path());
    WriteHostFile(registryFile, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Installations>" + entries +
                                    "</Installations>\n");
    std::filesystem::current_path(main);
  }

  static void WriteHostFile(std::string const& path, std::string const& content) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  }
  static std::string ReadHostFile(std::string const& path) {
    std::string content;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) content.append(buffer, n);
      std::fclose(f);
    }
    return content;
  }

  // The registry's entry names in order.
  std::vector<std::string> RegistryEntries() const {
    MXmlItem registry;
    registry.Load(Utf8(registryFile));
    std::vector<std::string> names;
    for (int i = 0; i < registry.GetSubItemCount(); ++i) names.push_back(Text(registry.GetSubItemAt(i)->GetName()));
    return names;
  }

  std::string Log() const {
    return ReadHostFile(Text(MFile::SystemPath::Get(MFile::SystemPath::UserData)) + "/InstallerLog.txt");
  }

  // Clicks a button of the running window and runs the click's handler.
  void Click(char const* id) {
    system.ScriptClick(MString("uninstaller"), Utf8(id));
    system.ScriptCall([] { MEventProcessor::Global.ExecuteEvents(); });
  }

  // Ticks the options, types the comment, clicks Uninstall and answers the result box; the run's
  // value.
  int Uninstall(MUninstallWindow& window, std::vector<int> const& ticks = {}, std::string const& comment = "") {
    system.ScriptCall([&window, ticks, comment] {
      for (int i : ticks) window.options[i]->SetCheck(MTypeStorage<char, char>(char(1)));
      window.details->SetText(Utf8(comment));
    });
    Click("Uninstall");
    Answer(0);
    return window.RunModal();
  }

  static MControl* Child(MControl& window, char const* id) {
    for (int i = 0; i < window.Children.GetCount(); ++i)
      if (Text(window.Children[i]->ID) == id) return window.Children[i];
    return nullptr;
  }

  static std::string Shown(MControl& control) {
    if (auto* content = dynamic_cast<MControlContent*>(&control)) return Text(content->GetContent().GetText());
    return std::string();
  }

  bool Gone(std::string const& path) const {
    struct stat s;
    return lstat(temp.At(path).c_str(), &s) != 0;
  }

  std::string const main = temp.At("Applications/Demo");
  std::string registryFile;
};

}  // namespace

TEST_F(UninstallTest, TheWindowAsBuilt) {
  struct Case {
    char const* update;  // null: absent
    std::vector<std::string> buttons;
  } const cases[] = {
      {nullptr, {"Uninstall", "Cancel"}},
      {"0", {"Uninstall", "Cancel"}},
      {"1", {"Uninstall", "Update", "Cancel"}},
      {"2", {"Uninstall", "Update", "Cancel"}},
  };
  for (Case const& c : cases) {
    Install(std::string(" adminrights=\"1\"") + (c.update ? std::string(" update=\"") + c.update + "\"" : ""));
    MUninstallWindow window(nullptr);
    EXPECT_EQ(Text(window.ID), "uninstaller");
    EXPECT_EQ(Text(window.Caption), "Uninstaller");
    std::vector<std::string> buttons;
    MControl* row = Child(window, "Buttons");
    ASSERT_NE(row, nullptr);
    for (int i = 0; i < row->Children.GetCount(); ++i)
      if (dynamic_cast<MButton*>(row->Children[i])) buttons.push_back(Text(row->Children[i]->ID));
    EXPECT_EQ(buttons, c.buttons) << (c.update ? c.update : "absent");
    EXPECT_EQ(window.updateButton != nullptr, c.buttons.size() == 3);
    if (c.update) continue;

    auto* gradient = dynamic_cast<MPanelGradientBlack*>(Child(window, "gradient"));
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(Shown(*gradient), "Demo Product uninstaller");
    EXPECT_EQ(Shown(*Child(window, "top")), "Are you sure you want to uninstall Demo Product?");
    EXPECT_EQ(Child(window, "top")->MinimalClientSize.x, 500);
    for (int i = 0; i < MUninstallWindow::OptionCount; ++i) {
      EXPECT_EQ(Shown(*window.options[i]), MUninstallWindow::Options[i]);
      EXPECT_EQ(window.options[i]->GetCheck(), 0);
      EXPECT_EQ(Text(window.options[i]->ID), "option" + std::to_string(i));
      EXPECT_FALSE(window.options[i]->Flags.UpperCaseText) << "sentences in their own letter case";
    }
    EXPECT_EQ(Text(window.details->GetText()), "");
    EXPECT_EQ(window.details->MinimalClientSize.y, 64);
    EXPECT_EQ(Shown(*window.info), "Preparing...");
    EXPECT_EQ(window.progress->GetMinimum(), 0.0);
    EXPECT_EQ(window.progress->GetMaximum(), 100.0);
    EXPECT_EQ(window.cancelButton->ModalValue, MModalValue::Cancel);
    EXPECT_FALSE(window.Flags.CloseOnEscape);
    EXPECT_FALSE(window.Flags.AutoSaveState);
    EXPECT_EQ(window.MinimalClientSize.x, 400);
    EXPECT_EQ(Text(window.mainPath), main);
    EXPECT_EQ(Text(window.softwareName), "Demo Product");
  }
}

TEST_F(UninstallTest, AStateThatCannotBeReadShowsNoWindow) {
  struct Case {
    char const* what;
    std::function<void()> make;
  } const cases[] = {
      {"missing", [] {}},
      {"corrupt", [this] { temp.WriteFile("Applications/Demo/setup.state", "<setup name=\"x\""); }},
      // A link is refused even when what it names is a good state.
      {"a link", [this] {
         temp.WriteFile("elsewhere/setup.state", "<setup name=\"Demo Product\" mainpath=\"" + main + "\"/>");
         ASSERT_EQ(symlink(temp.At("elsewhere/setup.state").c_str(), temp.At("Applications/Demo/setup.state").c_str()),
                   0);
       }},
  };
  for (Case const& c : cases) {
    std::filesystem::remove_all(main);
    std::filesystem::create_directories(main);
    std::filesystem::current_path(main);
    c.make();
    boxes.clear();
    Answer(0);
    MUninstallWindow window(nullptr);
    ASSERT_EQ(boxes.size(), 1u) << c.what;
    EXPECT_EQ(boxes[0].text, "Sorry. The software definition file has not been found.") << c.what;
    EXPECT_EQ(window.Children.GetCount(), 0) << c.what;
    EXPECT_EQ(window.RunModal(), MModalValue::Ok) << c.what;
    EXPECT_FALSE(window.Flags.Shown) << c.what;
  }
  // Required attributes reach the caller.
  for (char const* missing : {"name", "mainpath"}) {
    std::string const attributes = std::string(missing) == "name" ? " mainpath=\"/x\"" : " name=\"x\"";
    std::filesystem::remove(main + "/setup.state");
    temp.WriteFile("Applications/Demo/setup.state", "<setup" + attributes + "/>");
    try {
      MUninstallWindow window(nullptr);
      ADD_FAILURE() << missing;
    } catch (MException& e) {
      EXPECT_EQ(Text(e.message), "Could not find required attribute (" + std::string(missing) + ").");
    }
  }
}

TEST_F(UninstallTest, CancelSendsAndRemovesNothing) {
  LoopbackServer server({Ok()});
  MSetUninstallNoteAddressForTests(Utf8("http://127.0.0.1:" + std::to_string(server.Port()) + "/submitnoteprog.php"));
  Install();
  MUninstallWindow window(nullptr);
  system.ScriptCall([&window] { window.options[2]->SetCheck(MTypeStorage<char, char>(char(1))); });
  Click("Cancel");
  EXPECT_EQ(window.RunModal(), MModalValue::Cancel);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_FALSE(Gone("Applications/Demo/a.txt"));
  EXPECT_FALSE(Gone("Applications/Demo/setup.state"));
  EXPECT_EQ(RegistryEntries(), (std::vector<std::string>{"Other", "DemoProduct"}));
  EXPECT_EQ(Log(), "");
}

TEST_F(UninstallTest, TheNoteCarriesTheReasonsAndTheComment) {
  struct Case {
    char const* what;
    std::vector<int> ticks;
    std::string comment;
    char const* text;  // null: no note
  } const cases[] = {
      {"reason and comment", {2}, "  C  ", "It is too slow.\n\n\nC"},
      {"only a comment", {}, "C", "\n\nC"},
      {"reasons 0 and 6",
       {0, 6},
       "",
       "I like it, I will install it again.\nSomething else... <i>(please specify)</i>\n\n\n"},
      {"a comment cannot add fields", {}, "a&hash=0", "\n\na&hash=0"},
      {"nothing to say", {}, " \n \r\n ", nullptr},
  };
  for (Case const& c : cases) {
    std::filesystem::remove_all(main);
    Install();
    LoopbackServer server({Ok()});
    MSetUninstallNoteAddressForTests(Utf8("http://127.0.0.1:" + std::to_string(server.Port()) + "/submitnoteprog.php"));
    MUninstallWindow window(nullptr);
    int const year = MDateTime::GetCurrentUTC().date.year;
    EXPECT_EQ(Uninstall(window, c.ticks, c.comment), MModalValue::Ok) << c.what;
    EXPECT_TRUE(Gone("Applications/Demo/a.txt")) << c.what;
    std::vector<std::string> const requests = server.Requests();
    if (!c.text) {
      EXPECT_TRUE(requests.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(requests.size(), 1u) << c.what;
    auto const fields = formtest::Fields(formtest::BodyOf(requests[0]));
    ASSERT_EQ(fields.size(), 4u) << c.what << ": " << requests[0];
    EXPECT_EQ(fields[0], (std::pair<std::string, std::string>{"email", ""})) << c.what;
    EXPECT_EQ(fields[1], (std::pair<std::string, std::string>{"text", c.text})) << c.what;
    EXPECT_EQ(fields[2], (std::pair<std::string, std::string>{"subject", "UNINSTALLATION - Demo Product"})) << c.what;
    EXPECT_EQ(fields[3].first, "hash");
    // Either year, should the test run across New Year.
    std::vector<std::string> hashes;
    for (int y : {year, year + 1}) {
      std::string const key = std::to_string(static_cast<long long>(y) * MSetupConfig::NoteConstant);
      hashes.push_back(Text(MMD5Stream::Get(Utf8(key + "UNINSTALLATION - Demo Product"))));
    }
    EXPECT_TRUE(fields[3].second == hashes[0] || fields[3].second == hashes[1]) << fields[3].second;
  }
}

TEST_F(UninstallTest, TheKeyIsTheWrapped32BitProduct) {
  EXPECT_EQ(Text(MUninstallNoteKey(2026)), std::to_string(2026LL * MSetupConfig::NoteConstant));
  // 271828 x 7901 passes 2^31 and wraps to a negative value, as the server computes it.
  EXPECT_EQ(Text(MUninstallNoteKey(7901)), std::to_string(static_cast<long long>(
                                                static_cast<std::int32_t>(7901u * 271828u))));
}

TEST_F(UninstallTest, AFailingNoteNeverStopsTheRemoval) {
  std::vector<LoopbackServer::Step> const replies[] = {
      {Ok("Refused")},
      {NoteReply("HTTP/1.0 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n")},
      {},
  };
  for (auto const& reply : replies) {
    std::filesystem::remove_all(main);
    Install();
    std::unique_ptr<LoopbackServer> server;
    unsigned short port = LoopbackServer::UnusedPort();
    if (!reply.empty()) {
      server = std::make_unique<LoopbackServer>(reply);
      port = server->Port();
    }
    MSetUninstallNoteAddressForTests(Utf8("http://127.0.0.1:" + std::to_string(port) + "/submitnoteprog.php"));
    boxes.clear();
    MUninstallWindow window(nullptr);
    EXPECT_EQ(Uninstall(window, {1}), MModalValue::Ok);
    EXPECT_TRUE(Gone("Applications/Demo"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Plain);
  }
}

// A note server that takes the note and never answers: the removal runs at once and its box is
// shown while the note waits. After the box the window waits for the note at most what is left of
// NoteWaitMs from its start; a close after the box ends that wait at once, and one while the box
// is shown is held until the box is answered and then ends the run without waiting. Gone with the
// window, the note is cancelled, not waited for to its reply time-out (30 s).
TEST_F(UninstallTest, TheNoteNeverHoldsTheRemovalAndACloseEndsItsWait) {
  auto close = [](MUninstallWindow& window) {
    MOnNotifyParams params(&window);
    window.OnCloseHandler(params);
  };
  struct Row {
    char const* what;
    std::function<void(MUninstallWindow&)> inTheBox;  // while the result box is shown
    std::function<void(MUninstallWindow&)> after;     // after it
    bool waits;                                       // for the note's whole time
  } const rows[] = {
      {"nothing", nullptr, nullptr, true},
      {"a close after the box", nullptr, close, false},
      {"a close while the box is shown", close, nullptr, false},
  };
  for (Row const& row : rows) {
    std::filesystem::remove_all(main);
    Install();
    LoopbackServer::Step silent;
    silent.end = LoopbackServer::Step::End::HoldUntilReleased;
    LoopbackServer server({silent});
    MSetUninstallNoteAddressForTests(Utf8("http://127.0.0.1:" + std::to_string(server.Port()) + "/submitnoteprog.php"));
    boxes.clear();
    auto const start = std::chrono::steady_clock::now();
    bool removedInTheBox = false, stayed = false;
    int result = -1;
    {
      MUninstallWindow window(nullptr);
      system.ScriptCall([&window] { window.options[2]->SetCheck(MTypeStorage<char, char>(char(1))); });
      Click("Uninstall");
      system.ScriptCall([&] {
        // The note has reached the server and waits for its reply; the removal is done.
        for (int i = 0; i < 5000 && server.Requests().empty(); ++i) MThread::Sleep(1);
        removedInTheBox = !server.Requests().empty() && Gone("Applications/Demo/a.txt");
        if (row.inTheBox) row.inTheBox(window);
        stayed = window.Flags.Modal && window.IsWindowVisible();
      });
      Answer(0);
      if (row.after) system.ScriptCall([&] { row.after(window); });
      result = window.RunModal();
    }
    long long const ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(result, MModalValue::Ok) << row.what;
    EXPECT_TRUE(removedInTheBox) << row.what;
    EXPECT_TRUE(stayed) << row.what;
    EXPECT_TRUE(Gone("Applications/Demo")) << row.what;
    ASSERT_EQ(boxes.size(), 1u) << row.what;
    EXPECT_EQ(boxes[0].text, Plain) << row.what;
    if (row.waits) {
      EXPECT_GE(ms, MUninstallWindow::NoteWaitMs - 200) << row.what;
      EXPECT_LT(ms, MUninstallWindow::NoteWaitMs + 4000) << row.what;
    } else {
      EXPECT_LT(ms, 2000) << row.what;
    }
    EXPECT_EQ(system.GetPendingActionCount(), 0) << row.what;
  }
}

// The note's server is named by a host whose name server never answers: the note waits in a
// lookup that no cancel interrupts. A close after the result box ends the run, and the window
// goes within a second, the note left to finish on its own.
TEST_F(UninstallTest, ACloseEndsTheRunWhileTheNoteServersNameIsLookedUp) {
  Install();
  StuckNameLookup lookup("notes.example");
  MSetUninstallNoteAddressForTests(MString("http://notes.example/submitnoteprog.php"));
  std::chrono::steady_clock::time_point closed{};
  int result = -1;
  {
    MUninstallWindow window(nullptr);
    system.ScriptCall([&window] { window.options[2]->SetCheck(MTypeStorage<char, char>(char(1))); });
    Click("Uninstall");
    system.ScriptCall([&] { EXPECT_TRUE(lookup.AwaitHeld()); });
    Answer(0);
    system.ScriptCall([&] {
      closed = std::chrono::steady_clock::now();
      MOnNotifyParams params(&window);
      window.OnCloseHandler(params);
    });
    result = window.RunModal();
  }
  long long const ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closed).count();
  EXPECT_EQ(result, MModalValue::Ok);
  EXPECT_TRUE(Gone("Applications/Demo"));
  EXPECT_LT(ms, 1000) << "the window waited for the note";
  EXPECT_EQ(lookup.Held(), 1) << "the lookup is left to finish on its own";
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

// Files installed into the main folder: the engine's removal of that folder fails while the state
// and the installer copy are in it, yet the folder goes at the end, so nothing failed.
TEST_F(UninstallTest, RemovesTheInstallation) {
  struct Case {
    char const* what;
    bool intoFiles;
    char const* lastLine;
  } const cases[] = {
      {"into the main folder", false, "Deleting directory @"},
      {"into its own folder", true, "Deleting directory @/Files"},
  };
  for (Case const& c : cases) {
    std::filesystem::remove_all(main);
    Install(" adminrights=\"1\"", c.intoFiles);
    boxes.clear();
    MUninstallWindow window(nullptr);
    EXPECT_EQ(Uninstall(window), MModalValue::Ok) << c.what;
    for (char const* path : {"Applications/Demo/a.txt", "Applications/Demo/setup.state", "Applications/Demo/setup.app",
                             "Applications/Demo"})
      EXPECT_TRUE(Gone(path)) << c.what << ": " << path;
    EXPECT_EQ(RegistryEntries(), std::vector<std::string>{"Other"}) << c.what;
    ASSERT_EQ(boxes.size(), 1u) << c.what;
    EXPECT_EQ(boxes[0].text, Plain) << c.what;
    EXPECT_EQ(Shown(*window.info), "Done.");
    EXPECT_EQ(window.progress->GetRatio(), 1.0);
    EXPECT_FALSE(window.uninstallButton->IsEnabled());
    EXPECT_FALSE(window.cancelButton->IsEnabled());
    std::string const files = c.intoFiles ? main + "/Files" : main;
    std::string last = c.lastLine;
    last.replace(last.find('@'), 1, main);
    EXPECT_EQ(Log(), "Performing installation\nInitiating install to " + files + "\nProcessing file \"" + files +
                         "/a.txt\" operation create\nDeleting file " + files + "/a.txt\n" + last + "\n")
        << c.what;
  }
}

// The status line and the bar wait hidden for the answer; once removal starts they show, the
// status line in the band between the comment and the buttons.
TEST_F(UninstallTest, TheProgressShowsOnlyOnceRemovalStarts) {
  Install();
  boxes.clear();
  MUninstallWindow window(nullptr);
  struct Seen {
    bool info = false, progress = false;
    int detailsEnd = 0, infoTop = 0, infoEnd = 0, buttonsTop = 0;
  };
  auto look = [&window](Seen& seen, char const* when) {
    seen.info = window.info->IsVisible();
    seen.progress = window.progress->Flags.Visible;
    seen.detailsEnd = window.details->TotalPosition.y + window.details->GetSizeInUse().y;
    seen.infoTop = window.info->TotalPosition.y;
    seen.infoEnd = window.info->TotalPosition.y + window.info->GetSizeInUse().y;
    seen.buttonsTop = window.cancelButton->TotalPosition.y;
    ExpectControlsInside(window, window, when);
  };
  Seen waiting, removing;
  system.ScriptCall([&] { look(waiting, "waiting"); });
  Click("Uninstall");
  system.ScriptCall([&] { look(removing, "removing"); });  // under the result box
  Answer(0);
  ASSERT_EQ(window.RunModal(), MModalValue::Ok);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(waiting.info);
  EXPECT_FALSE(waiting.progress);
  EXPECT_TRUE(removing.info);
  EXPECT_TRUE(removing.progress);
  EXPECT_GE(removing.infoTop, removing.detailsEnd);
  EXPECT_LE(removing.infoEnd, removing.buttonsTop);
}

// What the user left in the main folder keeps that folder and nothing more: the removal completes
// (the registry entry, the state file and the installer copy go) and its box names the items kept,
// relative to the folder.
TEST_F(UninstallTest, RemovalVariants) {
  struct Case {
    char const* what;
    std::string attributes;
    bool intoFiles;
    std::string registry;
    std::function<void()> before;
    std::string box;
    std::vector<std::string> kept;  // the user's items, which stay
    std::vector<std::string> registryAfter;
    std::string items = "";
  };
  std::vector<Case> const cases = {
      {"a user's file in the main folder",
       " adminrights=\"1\"",
       true,
       "<DemoProduct path=\"@\"/>",
       [this] { temp.WriteFile("Applications/Demo/mine.txt", "mine"); },
       Kept(main, Items({"mine.txt"})),
       {"mine.txt"},
       {}},
      {"a user's file in the files folder",
       " adminrights=\"1\"",
       true,
       "<DemoProduct path=\"@\"/>",
       [this] { temp.WriteFile("Applications/Demo/Files/mine.txt", "mine"); },
       Kept(main, Items({"Files/mine.txt"})),
       {"Files/mine.txt"},
       {}},
      {"an installation name spelled otherwise",
       " adminrights=\"1\" installationname=\"Demo Product 2\"",
       true,
       "<DemoProduct path=\"@\"/><demoPRODUCT2 path=\"@\"/>",
       [] {},
       Plain,
       {},
       {"DemoProduct"}},
      {"a registry without the entry",
       " adminrights=\"1\"",
       true,
       "<A path=\"/a\"/><B path=\"/b\"/>",
       [] {},
       Plain,
       {},
       {"A", "B"}},
      // The user's file keeps the installed folders on its way.
      {"a user's file in an installed folder",
       " adminrights=\"1\"",
       true,
       "<DemoProduct path=\"@\"/>",
       [this] {
         temp.WriteFile("Applications/Demo/Extra/sub/b.txt", "b");
         temp.WriteFile("Applications/Demo/Extra/sub/mine.txt", "mine");
       },
       Kept(main, Items({"Extra/sub/mine.txt"})),
       {"Extra/sub/mine.txt"},
       {},
       "<files enabled=\"1\" createpath=\"0\" currentpath=\"" + main +
           "/Extra\"><dir name=\"sub\" op=\"create\"><file name=\"b.txt\" op=\"create\"/></dir></files>"},
      {"an empty folder of the user's",
       " adminrights=\"1\"",
       false,
       "<DemoProduct path=\"@\"/>",
       [this] { std::filesystem::create_directories(main + "/New folder"); },
       Kept(main, Items({"New folder/"})),
       {"New folder"},
       {}},
      // A folder of the user's is one item, a link is never followed, names are shown as they are.
      {"a folder, a link and a name in mark-up",
       " adminrights=\"1\"",
       true,
       "<DemoProduct path=\"@\"/>",
       [this] {
         temp.WriteFile("Applications/Demo/Mine/notes.txt", "mine");
         temp.WriteFile("Applications/Demo/<b>&amp;.txt", "mine");
         ASSERT_EQ(symlink(temp.At("").c_str(), (main + "/link").c_str()), 0);
       },
       Kept(main, Items({"&lt;b&gt;&amp;amp;.txt", "Mine/", "link"})),
       {"Mine", "<b>&amp;.txt", "link"},
       {}},
      {"more items than the box names",
       " adminrights=\"1\"",
       true,
       "<DemoProduct path=\"@\"/>",
       [this] {
         for (int i = 1; i <= 7; ++i) temp.WriteFile("Applications/Demo/u" + std::to_string(i) + ".txt", "mine");
       },
       Kept(main, Items({"u1.txt", "u2.txt", "u3.txt", "u4.txt", "u5.txt"}, 2)),
       {"u1.txt", "u2.txt", "u3.txt", "u4.txt", "u5.txt", "u6.txt", "u7.txt"},
       {}},
      // The folders made on the way to an installed folder go with it.
      {"an installed folder deeper down",
       " adminrights=\"1\"",
       true,
       "<DemoProduct path=\"@\"/>",
       [this] { temp.WriteFile("Applications/Demo/Deep/er/Files/b.txt", "b"); },
       Plain,
       {},
       {},
       "<files enabled=\"1\" currentpath=\"" + main + "/Deep/er/Files\"><file name=\"b.txt\" op=\"create\"/></files>"},
  };
  for (Case const& c : cases) {
    std::filesystem::remove_all(main);
    Install(c.attributes, c.intoFiles, c.registry, c.items);
    c.before();
    boxes.clear();
    {
      MUninstallWindow window(nullptr);
      EXPECT_EQ(Uninstall(window), MModalValue::Ok) << c.what;
      EXPECT_EQ(Shown(*window.info), "Done.") << c.what;
    }
    EXPECT_TRUE(Gone(c.intoFiles ? "Applications/Demo/Files/a.txt" : "Applications/Demo/a.txt")) << c.what;
    EXPECT_EQ(RegistryEntries(), c.registryAfter) << c.what;
    ASSERT_EQ(boxes.size(), 1u) << c.what;
    EXPECT_EQ(boxes[0].text, c.box) << c.what;
    if (c.kept.empty()) {
      EXPECT_TRUE(Gone("Applications/Demo")) << c.what;
      continue;
    }
    for (std::string const& path : {std::string("setup.state"), std::string("setup.app"), std::string("a.txt")})
      EXPECT_TRUE(Gone("Applications/Demo/" + path)) << c.what << ": " << path;
    for (std::string const& path : c.kept) EXPECT_FALSE(Gone("Applications/Demo/" + path)) << c.what << ": " << path;
  }
}

// A name in the box is one the user can find: bytes that are no UTF-8, control characters and
// format characters are shown escaped, a backslash doubled, the rest as it reads, and mark-up
// still shown as text.
TEST_F(UninstallTest, NamesInTheBoxAreShownEscaped) {
  struct Row {
    std::string name;   // the file's name, as bytes
    std::string shown;  // in the box's mark-up
  } const rows[] = {
      {"bad\xff\xfeutf8.txt", "bad\\xFF\\xFEutf8.txt"},
      {"tab\there", "tab\\x09here"},
      {"line\nbreak\r", "line\\x0Abreak\\x0D"},
      {"esc\x1b[31m\x7f", "esc\\x1B[31m\\x7F"},
      {"next\xc2\x85line", "next\\u0085line"},
      {"back\\slash\\xFF", "back\\\\slash\\\\xFF"},
      {"caf\xc3\xa9 \xf0\x9f\x98\x80.txt", "caf\xc3\xa9 \xf0\x9f\x98\x80.txt"},
      // Overlong, a surrogate, above U+10FFFF, cut short at the end.
      {"o\xc0\xaf s\xed\xa0\x80 h\xf4\x90\x80\x80 e\xe2\x82",
       "o\\xC0\\xAF s\\xED\\xA0\\x80 h\\xF4\\x90\\x80\\x80 e\\xE2\\x82"},
      {"<b>&amp;\x01", "&lt;b&gt;&amp;amp;\\x01"},
      // Format characters (Unicode's Cf) would make the name read otherwise than its bytes: a
      // right-to-left override, a zero width space, a byte order mark, an isolate, a soft hyphen,
      // a tag past the first plane. Letters, accents (a combining one too) and dashes stay.
      {"invoice\xe2\x80\xae" "cod.exe", "invoice\\u202Ecod.exe"},
      {"zero\xe2\x80\x8bwidth \xef\xbb\xbfmark \xe2\x81\xa6isolate soft\xc2\xad",
       "zero\\u200Bwidth \\uFEFFmark \\u2066isolate soft\\u00AD"},
      {"tag\xf3\xa0\x80\x81", "tag\\U000E0001"},
      {"e\xcc\x81 \xc3\xa9 \xc3\x85 \xe2\x80\x90 \xd0\xb6", "e\xcc\x81 \xc3\xa9 \xc3\x85 \xe2\x80\x90 \xd0\xb6"},
  };
  for (Row const& row : rows) {
    std::filesystem::remove_all(main);
    Install(" adminrights=\"1\"", true, "<DemoProduct path=\"@\"/>");
    WriteHostFile(main + "/" + row.name, "mine");
    // The box's code units: its recorded text writes every unit past ASCII as \uXXXX.
    MString text;
    {
      MUninstallWindow window(nullptr);
      Click("Uninstall");
      system.ScriptCall([this, &text] {
        auto* box = dynamic_cast<MMessageDialogWindow*>(system.GetInnermostModalWindow());
        if (box) text = box->InfoStatic->GetContent().GetText();
      });
      Answer(0);
      EXPECT_EQ(window.RunModal(), MModalValue::Ok) << row.shown;
    }
    EXPECT_EQ(U16(text), U16(Utf8(Kept(main, Items({row.shown}))))) << row.shown << "\n" << Text(text);
  }
}

// Elevated for the user whose home holds a product only root may change, the removal can delete
// nothing: the box names the installed files the user's rights could not remove apart from the
// user's own file, the product stays registered and can be uninstalled again once the obstacles
// are gone.
TEST_F(UninstallTest, ARemovalThatLeavesTheFolderKeepsTheProduct) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  constexpr uid_t nobody = 65534;
  Install(" adminrights=\"1\"", false, "<Other path=\"/Applications/Other\"/><DemoProduct path=\"@\"/>",
          "<files enabled=\"1\" currentpath=\"" + main + "/Data\"><file name=\"b.txt\" op=\"create\"/></files>");
  temp.WriteFile("Applications/Demo/Data/b.txt", "b");
  temp.WriteFile("Applications/Demo/mine.txt", "mine");
  ASSERT_EQ(chmod(temp.At("").c_str(), 0755), 0);
  MSetElevationForTests(nobody, nobody, temp.M("Applications"));
  {
    MUninstallWindow window(nullptr);
    EXPECT_EQ(Uninstall(window), MModalValue::Ok);
    EXPECT_EQ(Shown(*window.info), NotCompleted);
  }
  MClearElevationForTests();
  for (char const* kept : {"Applications/Demo/a.txt", "Applications/Demo/Data/b.txt", "Applications/Demo/setup.state",
                           "Applications/Demo/setup.app"})
    EXPECT_FALSE(Gone(kept)) << kept;
  EXPECT_EQ(RegistryEntries(), (std::vector<std::string>{"Other", "DemoProduct"}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, NotRemoved + Foreign(main, Items({"mine.txt"})) +
                               NotRemovedWith(UserName(nobody), Items({"Data/b.txt", "a.txt"})));

  std::filesystem::remove(main + "/mine.txt");
  boxes.clear();
  MUninstallWindow again(nullptr);
  EXPECT_EQ(Uninstall(again), MModalValue::Ok);
  EXPECT_TRUE(Gone("Applications/Demo"));
  EXPECT_EQ(RegistryEntries(), std::vector<std::string>{"Other"});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Plain);
}

// Root's rights could not remove an installed file, as it is locked (made immutable): the box
// names the lock as the cause, not the rights, and says nothing of running the uninstaller again
// as another user.
TEST_F(UninstallTest, ALockedFileIsToldAsLocked) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  Install(" adminrights=\"1\"", true, "<DemoProduct path=\"@\"/>");
  std::string const file = main + "/Files/a.txt";
  if (!SetImmutable(file, true)) GTEST_SKIP() << "no immutable files here";
  boxes.clear();
  {
    MUninstallWindow window(nullptr);
    EXPECT_EQ(Uninstall(window), MModalValue::Ok);
  }
  ASSERT_TRUE(SetImmutable(file, false));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, std::string(NotRemoved) +
                               "<p><p>These installed items could not be removed, as the system does not let them be "
                               "changed (they may be locked):" +
                               Items({"Files/a.txt"}) + "<p><p>Unlock them, then run the uninstaller again.");
}

// A stopped run's journal the recovery could not take (here: one it may not act on) stays, and
// with it what it names: a backup left beside an installed file is the installer's own, named as
// left with the journal, never as the user's item.
TEST_F(UninstallTest, WhatAStoppedRunsJournalKeepsIsNeverTheUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  struct passwd const* nobody = getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "needs the user nobody";
  Install(" adminrights=\"1\"", true, "<DemoProduct path=\"@\"/>");
  temp.WriteFile("Applications/Demo/Files/.a.txt.msetup-old", "old a");
  temp.WriteFile("Applications/Demo/mine.txt", "mine");
  temp.WriteFile("Applications/Demo/setup.state.journal", "msetup-journal 1\n");
  std::string const journal = main + "/setup.state.journal";
  ASSERT_EQ(chown(journal.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(chmod(journal.c_str(), 0600), 0);
  boxes.clear();
  {
    MUninstallWindow window(nullptr);
    EXPECT_EQ(Uninstall(window), MModalValue::Ok);
  }
  EXPECT_FALSE(Gone("Applications/Demo/Files/.a.txt.msetup-old"));
  EXPECT_FALSE(Gone("Applications/Demo/setup.state.journal"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, NotRemoved + Foreign(main, Items({"mine.txt"})) +
                               NotRemovedWith("root", Items({"Files/.a.txt.msetup-old", "setup.state.journal"})));
}

// The record cannot be removed (made immutable, or a folder put at its name right before its
// removal): the installation stays whole, registered with its record and its copy, and the box
// says so.
TEST_F(UninstallTest, ARecordThatCannotBeRemovedKeepsTheInstallationRegistered) {
  static std::string record;
  record = main + "/setup.state";
  for (bool immutable : {true, false}) {
    SCOPED_TRACE(immutable ? "immutable" : "a folder at its name");
    std::filesystem::remove_all(main);
    Install(" adminrights=\"1\"", true);
    if (immutable && !SetImmutable(record, true)) continue;  // no immutable files here
    if (!immutable)
      MSetUninstallStepForTests([](int step) {
        if (step != static_cast<int>(MUninstallWindow::LastStep::Record)) return;
        std::filesystem::rename(record, record + ".away");
        std::filesystem::create_directories(record + "/in");
      });
    boxes.clear();
    {
      MUninstallWindow window(nullptr);
      EXPECT_EQ(Uninstall(window), MModalValue::Ok);
      EXPECT_EQ(Shown(*window.info), NotCompleted);
    }
    MSetUninstallStepForTests(nullptr);
    if (immutable) {
      ASSERT_TRUE(SetImmutable(record, false));
    }
    EXPECT_TRUE(Gone("Applications/Demo/Files/a.txt"));
    EXPECT_FALSE(Gone("Applications/Demo/setup.app/Contents/MacOS/setup.bin"));
    EXPECT_TRUE(Gone("Applications/Demo/setup.state.journal"));
    EXPECT_EQ(RegistryEntries(), (std::vector<std::string>{"Other", "DemoProduct"}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, "Could not delete file \"" + record +
                                 "\". Demo Product stays installed and registered, with its record and its "
                                 "uninstaller; run the uninstaller again once the record can be removed.");
  }
}

TEST_F(UninstallTest, AFailedRemovalIsToldAsSuch) {
  Install(" update=\"0\"");
  MUninstallWindow window(nullptr);
  EXPECT_EQ(Uninstall(window), MModalValue::Ok);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].text, "Could not find required attribute (adminrights).");
  EXPECT_EQ(window.progress->GetRatio(), 1.0);
  EXPECT_EQ(Shown(*window.info), NotCompleted);
  EXPECT_FALSE(Gone("Applications/Demo/a.txt"));
  EXPECT_FALSE(Gone("Applications/Demo/setup.state"));
  EXPECT_EQ(RegistryEntries(), (std::vector<std::string>{"Other", "DemoProduct"}));
}

// The installer copy is removed without following links: what they point at stays.
TEST_F(UninstallTest, LinksAreNeverFollowed) {
  for (bool copyIsLink : {false, true}) {
    std::filesystem::remove_all(main);
    std::filesystem::remove_all(temp.At("outside"));
    Install(" adminrights=\"1\"", true);
    temp.WriteFile("outside/keep.txt", "keep");
    std::string const link = copyIsLink ? main + "/setup.app" : main + "/setup.app/Contents/outside";
    if (copyIsLink) std::filesystem::remove_all(link);
    ASSERT_EQ(symlink(temp.At("outside").c_str(), link.c_str()), 0);
    MUninstallWindow window(nullptr);
    EXPECT_EQ(Uninstall(window), MModalValue::Ok);
    EXPECT_EQ(temp.ReadFile("outside/keep.txt"), "keep") << copyIsLink;
    EXPECT_TRUE(Gone("Applications/Demo")) << copyIsLink;
  }
}

// The close request is Cancel before Uninstall and ignored while the removal runs; an error in
// the handler leaves Cancel as the way out.
TEST_F(UninstallTest, TheWayOutStaysOpen) {
  Install();
  {
    MUninstallWindow window(nullptr);
    EXPECT_TRUE(window.CanClose());
    system.ScriptCall([&window] { window.Close(); });
    EXPECT_EQ(window.RunModal(), MModalValue::Cancel);
    EXPECT_FALSE(Gone("Applications/Demo/a.txt"));
  }
  MUninstallWindow window(nullptr);
  bool closable = true;
  Click("Uninstall");
  // The result box fails: the handler's guard drops the error.
  system.ScriptCall([&] {
    closable = window.CanClose();
    MThrowText(MString("injected"), 0);
  });
  system.ScriptCall([&] {
    EXPECT_FALSE(window.uninstallButton->IsEnabled());
    EXPECT_TRUE(window.cancelButton->IsEnabled());
    EXPECT_TRUE(window.IsVisible());
  });
  Click("Cancel");
  EXPECT_EQ(window.RunModal(), MModalValue::Cancel);
  EXPECT_FALSE(closable);
}

TEST_F(UninstallTest, UpdateHandsOverAndRemovesNothing) {
  static int runs;
  static bool visible;
  static MUninstallWindow* current;
  runs = 0;
  MSetSetupUpdateManagerForTests([] {
    ++runs;
    visible = current->IsVisible();
  });
  Install(" adminrights=\"1\" update=\"1\"");
  MUninstallWindow window(nullptr);
  current = &window;
  Click("Update");
  EXPECT_EQ(window.RunModal(), MModalValue::Ok);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(visible);
  EXPECT_FALSE(Gone("Applications/Demo/a.txt"));
  EXPECT_FALSE(Gone("Applications/Demo/setup.state"));
}

// The installed copy's run ends with a status that says whether it failed: a removal that failed
// or left installed items (a locked file), or an update manager it handed over to that failed, is
// no cancel and no completed removal.
TEST_F(UninstallTest, TheRunsStatusSaysWhetherItFailed) {
  std::string const file = main + "/Files/a.txt";
  struct Row {
    char const* name;
    std::string attributes;
    char const* click;
    bool locked;
    std::size_t boxes;
    int status;
  } const rows[] = {
      {"cancelled", " adminrights=\"1\"", "Cancel", false, 0, 0},
      {"removed", " adminrights=\"1\"", "Uninstall", false, 1, 0},
      {"a step that fails", "", "Uninstall", false, 1, -1},
      {"a locked file", " adminrights=\"1\"", "Uninstall", true, 1, -1},
      // The product names no update server: the update manager's search fails.
      {"an update manager that fails", " adminrights=\"1\" update=\"1\"", "Update", false, 1, -1},
  };
  for (Row const& row : rows) {
    std::filesystem::remove_all(main);
    Install(row.attributes, true, "<DemoProduct path=\"@\"/>");
    if (row.locked && (geteuid() != 0 || !SetImmutable(file, true))) continue;  // no locked files here
    boxes.clear();
    system.ScriptClick(MString("uninstaller"), Utf8(row.click));
    for (std::size_t i = 0; i < row.boxes; ++i) Answer(0);
    EXPECT_EQ(Run(main + "/setup.app", {"root"}), row.status) << row.name;
    if (row.locked) {
      ASSERT_TRUE(SetImmutable(file, false));
    }
    EXPECT_EQ(boxes.size(), row.boxes) << row.name;
  }
}

// An installed copy started with "root" (and a data file in its bundle) is the uninstaller: no
// integrity check comes first.
TEST_F(UninstallTest, TheInstalledCopyIsTheUninstaller) {
  Install();
  temp.WriteFile("Applications/Demo/setup.app/Contents/Resources/setup.dat", "data");
  temp.WriteFile("Applications/Demo/setup.app/Contents/Resources/setup.dat.md5", "0\n");
  bool shown = false;
  system.ScriptCall([&] { shown = Text(system.GetInnermostModalWindow()->ID) == "uninstaller"; });
  system.ScriptClick(MString("uninstaller"), MString("Cancel"));
  EXPECT_EQ(Run(main + "/setup.app", {"root"}), 0);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(Gone("Applications/Demo/a.txt"));
}

// Another run holds the installation (an uninstaller or update manager on the same folder): this
// start tells the user and ends before it builds a window, so neither the installation nor the
// installer log changes; once that run has ended, the uninstaller opens, and its removal takes
// its own lock file with it.
// Escape is Cancel wherever the keys are, the comment box too: it ends the run and removes
// nothing. While Cancel is off (the removal runs) it does nothing.
TEST_F(UninstallTest, EscapeIsCancel) {
  Install();
  for (bool cancelOff : {true, false}) {
    MUninstallWindow window(nullptr);
    system.ScriptCall([&window, cancelOff, this] {
      window.details->SetFocus();
      window.cancelButton->SetEnabled(cancelOff ? 0 : 1);
      system.PressKey(window, MSystemEventParams::KeyCodeEscape, 0);
      MEventProcessor::Global.ExecuteEvents();
      EXPECT_EQ(window.ModalResult, cancelOff ? MModalValue::None : MModalValue::Cancel) << cancelOff;
      window.cancelButton->SetEnabled(1);
    });
    if (cancelOff) Click("Cancel");
    EXPECT_EQ(window.RunModal(), MModalValue::Cancel);
    EXPECT_FALSE(Gone("Applications/Demo/a.txt"));
  }
}

TEST_F(UninstallTest, AStartWhileAnotherRunHoldsTheInstallationTouchesNothing) {
  Install();
  std::string const log = Text(MFile::SystemPath::Get(MFile::SystemPath::UserData)) + "/InstallerLog.txt";
  std::filesystem::create_directories(std::filesystem::path(log).parent_path());
  WriteHostFile(log, "the other run's log\r\n");
  {
    setuptest::LockHeldElsewhere other(main + "/setup.state");
    ASSERT_TRUE(other.Held());
    Answer(0);
    EXPECT_EQ(Run(main + "/setup.app", {"root"}), 0);
    std::vector<std::string> texts;
    for (auto const& box : boxes) texts.push_back(box.text);
    EXPECT_EQ(texts, std::vector<std::string>{setuptest::AlreadyUnderWay});
    EXPECT_EQ(ReadHostFile(log), "the other run's log\r\n");
    EXPECT_FALSE(Gone("Applications/Demo/a.txt"));
    EXPECT_FALSE(Gone("Applications/Demo/setup.state"));
    EXPECT_EQ(RegistryEntries(), (std::vector<std::string>{"Other", "DemoProduct"}));
  }
  boxes.clear();
  system.ScriptCall([this] {
    MUninstallWindow* window = dynamic_cast<MUninstallWindow*>(system.GetInnermostModalWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(temp.Present("Applications/Demo/setup.state.lock"));
  });
  Click("Uninstall");
  Answer(0);
  EXPECT_EQ(Run(main + "/setup.app", {"root"}), 0);
  EXPECT_TRUE(Gone("Applications/Demo")) << "the folder went, lock file and all";
}

// Elevated for a user, an edited state decides nothing root removes: below the user's home only
// what the user could remove goes; elsewhere root removes only inside the product's folder, and
// only while the state there is root's alone. A state the user owns is the user's word, acted on
// with the user's rights; one others may write, nobody's. The registry entry goes only where it
// names this folder.
TEST_F(UninstallTest, AnEditedStateReachesNoFurtherThanItsUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  constexpr uid_t nobody = 65534;
  std::string const state = main + "/setup.state";
  struct Case {
    char const* what;
    mode_t stateMode;
    uid_t stateOwner;
    std::string attributes;
    bool productFilesGo;
    std::vector<std::string> registryAfter;
    std::string box;  // empty: the box of a few files left behind
  } const cases[] = {
      {"a state of root's", 0644, 0, "", true, {"Other"}, ""},
      {"a state others may write", 0666, 0, "", false, {"DemoProduct", "Other"},
       NotRemoved + LeftAlone("users other than root and you could have changed its record, " + state,
                              Items({"a.txt"}))},
      {"a state of the user's", 0644, nobody, "", false, {"DemoProduct", "Other"},
       NotRemoved + NotRemovedAtTheWordOf(UserName(nobody), Items({"a.txt"}), state)},
      // Root's state names another product: the product's own files go, that product's entry stays.
      {"a state naming another product", 0644, 0, " installationname=\"Other\"", true, {"DemoProduct", "Other"}, ""},
  };
  for (Case const& c : cases) {
    std::filesystem::remove_all(main);
    std::filesystem::remove_all(temp.At("home"));
    std::filesystem::remove_all(temp.At("Applications/Other"));
    std::filesystem::remove_all(temp.At("System"));
    // Another product, a system folder, and in the home a file of the user's and one of root's.
    temp.WriteFile("Applications/Other/x.txt", "other");
    temp.WriteFile("Applications/Other/d/y.txt", "other");
    temp.WriteFile("System/Keep/z.txt", "system");
    temp.WriteFile("home/Docs/user.txt", "user");
    temp.WriteFile("home/Roots/root.txt", "root");
    for (char const* path : {"home", "home/Docs", "home/Docs/user.txt"})
      ASSERT_EQ(lchown(temp.At(path).c_str(), nobody, nobody), 0);
    ASSERT_EQ(chmod(temp.At("").c_str(), 0755), 0);
    auto item = [](std::string const& folder, std::string const& children) {
      return "<files enabled=\"1\" createpath=\"0\" currentpath=\"" + folder + "\">" + children + "</files>";
    };
    Install(" adminrights=\"0\"" + c.attributes, false,
            "<DemoProduct path=\"@\"/><Other path=\"" + temp.At("Applications/Other") + "\"/>",
            item(temp.At("Applications/Other"), "<file name=\"x.txt\" op=\"create\"/><dir name=\"d\" op=\"create\"/>") +
                item(temp.At("System"), "<dir name=\"Keep\" op=\"create\"/>") +
                item(temp.At("home/Docs"), "<file name=\"user.txt\" op=\"create\"/>") +
                item(temp.At("home/Roots"), "<file name=\"root.txt\" op=\"create\"/>"));
    ASSERT_EQ(chmod(state.c_str(), c.stateMode), 0);
    ASSERT_EQ(lchown(state.c_str(), c.stateOwner, c.stateOwner), 0);
    MSetElevationForTests(nobody, nobody, temp.M("home"));
    boxes.clear();
    {
      MUninstallWindow window(nullptr);
      EXPECT_EQ(Uninstall(window), MModalValue::Ok) << c.what;
    }
    MClearElevationForTests();
    for (char const* kept : {"Applications/Other/x.txt", "Applications/Other/d/y.txt", "System/Keep/z.txt",
                             "home/Roots/root.txt"})
      EXPECT_FALSE(Gone(kept)) << c.what << ": " << kept;
    EXPECT_TRUE(Gone("home/Docs/user.txt")) << c.what;
    EXPECT_EQ(Gone("Applications/Demo/a.txt"), c.productFilesGo) << c.what;
    EXPECT_EQ(RegistryEntries(), c.registryAfter) << c.what;
    // A folder outside the trusted one keeps the product's files, and with them its state file.
    EXPECT_EQ(Gone("Applications/Demo/setup.state"), c.productFilesGo) << c.what;
    ASSERT_EQ(boxes.size(), 1u) << c.what;
    EXPECT_EQ(boxes[0].text, c.box.empty() ? std::string(Rich) : c.box) << c.what;
  }
}

TEST_F(UninstallTest, ShortcutsGoFromTheMenuOfTheirRights) {
  struct Case {
    char const* adminRights;
    MFile::SystemPath::Enum menu;
  } const cases[] = {
      {"1", MFile::SystemPath::StartMenuPrograms},
      {"0", MFile::SystemPath::UserStartMenuPrograms},
      {"256", MFile::SystemPath::UserStartMenuPrograms},
  };
  std::string const shortcuts =
      "<shortcutdirectory name=\"Demo\"><shortcut name=\"A\" destination=\"x\"/><shortcut name=\"B\" "
      "destination=\"x\"/></shortcutdirectory><shortcut name=\"Desk\" desktop=\"1\" destination=\"x\"/>";
  for (Case const& c : cases) {
    std::filesystem::remove_all(main);
    Install(std::string(" adminrights=\"") + c.adminRights + "\"", true, "<DemoProduct path=\"@\"/>", shortcuts);
    std::string const menu = Text(MFile::SystemPath::Get(c.menu)) + "/Demo";
    std::string const desktop = temp.At("home/Desktop");
    std::filesystem::create_directories(menu);
    std::filesystem::create_directories(desktop);
    ASSERT_EQ(symlink((main + "/Files/a.txt").c_str(), (menu + "/A").c_str()), 0);
    ASSERT_EQ(symlink((main + "/Files/a.txt").c_str(), (desktop + "/Desk").c_str()), 0);
    // A file the user put where a link was is theirs.
    WriteHostFile(menu + "/B", "mine");
    boxes.clear();
    MUninstallWindow window(nullptr);
    EXPECT_EQ(Uninstall(window), MModalValue::Ok) << c.adminRights;
    struct stat s;
    EXPECT_NE(lstat((menu + "/A").c_str(), &s), 0) << c.adminRights;
    EXPECT_NE(lstat((desktop + "/Desk").c_str(), &s), 0) << c.adminRights;
    EXPECT_EQ(ReadHostFile(menu + "/B"), "mine") << c.adminRights;
    std::filesystem::remove(menu + "/B");
    std::filesystem::remove(menu);
  }
}

// Elevated for a user, each refusal says its true cause and a next step that works: a folder
// moved from where it was installed, and a folder of the user's made read-only, which the user's rights
// cannot empty whoever runs the uninstaller.
TEST_F(UninstallTest, RefusalsSayTheirCauseAndANextStep) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  constexpr uid_t nobody = 65534;
  std::string const moved = temp.At("Applications/Moved");
  struct Case {
    char const* what;
    std::string registered;  // the folder the registry records
    std::string home;        // the invoking user's home
    std::function<void()> then;
    std::string box;
    char const* left;  // what stays of the product's files
  } const cases[] = {
      {"moved", main, "home",
       [&] {
         std::filesystem::rename(main, moved);
         std::filesystem::current_path(moved);
       },
       "Demo Product was not removed, as Demo Product was installed in " + main + ", and this uninstaller runs in " +
           moved + ". Move " + moved + " back to " + main + ", then run its uninstaller there.",
       "Applications/Moved/a.txt"},
      {"a read-only folder of the user's", main, "Applications",
       [&] {
         for (auto const& entry : std::filesystem::recursive_directory_iterator(main))
           ASSERT_EQ(lchown(entry.path().c_str(), nobody, nobody), 0);
         ASSERT_EQ(lchown(main.c_str(), nobody, nobody), 0);
         ASSERT_EQ(chmod(main.c_str(), 0555), 0);
       },
       std::string(NotRemoved) +
           "<p><p>These installed items could not be removed, as the folder that holds them is read-only:" +
           Items({"a.txt"}) + "<p><p>Allow writing to that folder, then run the uninstaller again.",
       "Applications/Demo/a.txt"},
  };
  for (Case const& c : cases) {
    chmod(main.c_str(), 0755);
    std::filesystem::remove_all(main);
    std::filesystem::remove_all(moved);
    Install(" adminrights=\"1\"", false, "<DemoProduct path=\"" + c.registered + "\"/>");
    c.then();
    std::filesystem::create_directories(temp.At(c.home));
    MSetElevationForTests(nobody, nobody, temp.M(c.home));
    boxes.clear();
    {
      MUninstallWindow window(nullptr);
      EXPECT_EQ(Uninstall(window), MModalValue::Ok) << c.what;
    }
    MClearElevationForTests();
    ASSERT_EQ(boxes.size(), 1u) << c.what;
    EXPECT_EQ(boxes[0].text, c.box) << c.what;
    EXPECT_FALSE(Gone(c.left)) << c.what;
    std::filesystem::current_path(temp.At(""));
  }
  chmod(main.c_str(), 0755);
}

namespace {

// An installation whose record lists a second folder of files below the product's (its folders
// emptied by their removal) and the folders it made.
class StoppedUninstallTest : public UninstallTest {
protected:
  void InstallWithData() {
    std::filesystem::remove_all(main);
    Install(" adminrights=\"1\"", true, "<Other path=\"/Applications/Other\"/><DemoProduct path=\"@\"/>",
            "<files enabled=\"1\" currentpath=\"" + main +
                "/Data/Deep\" createpath=\"0\"><file name=\"b.txt\" "
                "op=\"create\"/></files><madefolders><folder path=\"" +
                main + "\"/></madefolders>");
    temp.WriteFile("Applications/Demo/Data/Deep/b.txt", "b");
  }
  // The uninstaller run in another process that is stopped just before its last step (a
  // MUninstallWindow::LastStep); what that process said when it was not stopped there.
  std::string UninstallStoppedBefore(int step) {
    static int stopAt;
    stopAt = step;
    return MRunInChild([this] {
      MSetUninstallStepForTests([](int at) {
        if (at == stopAt) _exit(0);
      });
      Click("Uninstall");
      Answer(0);
      Run(main + "/setup.app", {"root"});
      return std::string("not stopped");
    });
  }
  // The folder page and then the processing page of an installer into the folder: what a stopped
  // run left is taken back or finished under the lock, which this run then holds.
  void InstallerStarts() {
    MTakeBackStoppedRun(temp.M("Applications/Demo"));
    if (Gone("Applications/Demo")) return;
    MFileLock lock;
    std::vector<MString> made;
    ASSERT_TRUE(MTakeRunLock(lock, temp.M("Applications/Demo/setup.state"), &made));
    if (!Gone("Applications/Demo/setup.state")) return;
    MLetGoOfStoppedRun(lock, temp.M("Applications/Demo/setup.state"), made);
  }
  // The product still stands, its record with its copy; or nothing of it is left, not even an
  // empty folder for the next installation to take as the user's. A run stopped after the folder
  // went, before its entry, leaves the entry, which names no installation any more.
  void ExpectWhole(bool entryLeft) {
    EXPECT_TRUE(Gone("Applications/Demo/setup.state.journal"));
    if (Gone("Applications/Demo/setup.state")) {
      EXPECT_TRUE(Gone("Applications/Demo")) << "nothing is left";
      std::vector<std::string> const entries =
          entryLeft ? std::vector<std::string>{"Other", "DemoProduct"} : std::vector<std::string>{"Other"};
      EXPECT_EQ(RegistryEntries(), entries);
    } else {
      EXPECT_FALSE(Gone("Applications/Demo/setup.app/Contents/MacOS/setup.bin"));
    }
  }
};

}  // namespace

// An uninstallation stopped after the files went (their folders left empty) or before each of its
// last steps: the uninstaller started again, where its copy is left to start, finishes it (in its
// window, or at its start once its record is taken) and says it has been completed; the installer
// then finds nothing of it. Started instead of the uninstaller, the installer finishes it too
// (the empty folder of a run stopped before its last removal included), or finds the product
// still standing. Nothing left is ever called an item of the user's.
TEST_F(StoppedUninstallTest, AnUninstallationStoppedNearItsEndIsFinishedByTheNextRun) {
  using Step = MUninstallWindow::LastStep;
  enum Again { Window, AtItsStart, CannotStart };
  struct Row {
    char const* what;
    int step;  // -1: the files removed by hand
    Again again;
  } const rows[] = {
      {"after the files went", -1, Window},
      {"before the journal", static_cast<int>(Step::Journal), Window},
      {"before the record", static_cast<int>(Step::Record), AtItsStart},
      {"before the copy", static_cast<int>(Step::Copy), AtItsStart},
      {"before the lock", static_cast<int>(Step::Lock), CannotStart},
      {"before the folders", static_cast<int>(Step::Folders), CannotStart},
      // The folder the installation made keeps the entry until it went.
      {"before the registry entry", static_cast<int>(Step::RegistryEntry), CannotStart},
  };
  for (Row const& row : rows) {
    for (bool uninstallerFirst : {true, false}) {
      SCOPED_TRACE(std::string(row.what) + (uninstallerFirst ? ", the uninstaller again" : ", the installer"));
      InstallWithData();
      if (row.step < 0) {
        std::filesystem::remove(main + "/Files/a.txt");
        std::filesystem::remove(main + "/Data/Deep/b.txt");
      } else {
        ASSERT_EQ(UninstallStoppedBefore(row.step), "");
      }
      boxes.clear();
      if (uninstallerFirst && row.again != CannotStart) {
        if (row.again == Window) Click("Uninstall");
        Answer(0);
        EXPECT_EQ(Run(main + "/setup.app", {"root"}), 0);
        std::vector<std::string> texts;
        for (auto const& box : boxes) texts.push_back(box.text);
        EXPECT_EQ(texts, std::vector<std::string>{Plain});
        EXPECT_TRUE(Gone("Applications/Demo"));
      }
      InstallerStarts();
      ExpectWhole(row.step == static_cast<int>(Step::RegistryEntry));
    }
  }
}

// The refresh of the installer copy ("updatesetup") that finds an uninstallation stopped near its
// end finishes it under the installation's lock and then writes nothing: no uninstaller is left
// in a folder that holds no installation, and the registry no longer names the folder.
TEST_F(StoppedUninstallTest, ARefreshOverAStoppedUninstallationWritesNoCopy) {
  using Step = MUninstallWindow::LastStep;
  static int sleeps;
  sleeps = 0;
  MSetSetupSleepForTests([](int) { ++sleeps; });
  temp.WriteFile("dl/updatesetup.app/Contents/MacOS/setup.bin", "new program");
  for (Step const step : {Step::Record, Step::Copy, Step::Lock}) {
    SCOPED_TRACE(static_cast<int>(step));
    InstallWithData();
    ASSERT_EQ(UninstallStoppedBefore(static_cast<int>(step)), "");
    MRefreshInstallerCopy(temp.M("dl/updatesetup.app"), Utf8(main));
    EXPECT_TRUE(Gone("Applications/Demo")) << "no copy, nor anything else of the installation";
    EXPECT_EQ(RegistryEntries(), std::vector<std::string>{"Other"});
  }
  MSetSetupSleepForTests(nullptr);
  EXPECT_EQ(sleeps, 0) << "nothing failed";
}

// A fresh installation stopped before its record stood left its files, its copy, its lock and its
// journal: the copy started as the uninstaller takes the journal first, which takes the run back,
// and says that the uninstallation has been completed. The copy holds no definition of the run:
// a journal of many files (more entries than a run without one may write) is judged by what
// stands in the folder, and taken back all the same.
TEST_F(UninstallTest, AnInstallationStoppedBeforeItsRecordIsTakenBackByItsCopy) {
  // The large row passes what a journal without a definition was allowed before; under the
  // sanitizers its 34,000 files cost the suite's whole time, so it runs in the plain build only.
  std::vector<int> sizes = {1};
  if (MAddressSpaceCapWorks) sizes.push_back(34000);
  for (int files : sizes) {
    SCOPED_TRACE(files);
    std::filesystem::remove_all(main);
    boxes.clear();
    std::string const child = MRunInChild([this, files] {
      MFile::CreatePath(temp.M("Applications/Demo"));
      MFileLock lock;
      if (lock.TryLock(temp.M("Applications/Demo/setup.state.lock")) != MFileLock::Outcome::Held)
        return std::string("no lock");
      MSetupTransaction run(temp.M("Applications/Demo/setup.state.journal"));
      run.AddFolders({temp.M("Applications/Demo")});
      for (int i = 0; i < files; ++i) {
        std::string const file = main + "/f" + std::to_string(i);
        run.AddNew(Utf8(file));
        int const fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return std::string("cannot make ") + file;
        close(fd);
        run.AddMade(Utf8(file));
      }
      run.AddTree(temp.M("Applications/Demo/setup.app"));
      temp.WriteFile("Applications/Demo/setup.app/Contents/MacOS/setup.bin", "program");
      _exit(0);
    });
    ASSERT_EQ(child, "");
    ASSERT_FALSE(Gone("Applications/Demo/setup.state.journal"));
    Answer(0);
    EXPECT_EQ(Run(main + "/setup.app", {"root"}), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Plain);
    EXPECT_TRUE(Gone("Applications/Demo"));
  }
}

// A copy whose bundle holds a tree deeper than a process may hold folders open: removed whole,
// as is the rest of the installation.
TEST_F(UninstallTest, ADeepTreeInTheCopyIsRemoved) {
  Install();
  int folder = open(temp.At("Applications/Demo/setup.app").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  for (int depth = 0; depth < 3000; ++depth) {
    ASSERT_EQ(mkdirat(folder, "d", 0755), 0);
    int const next = openat(folder, "d", O_RDONLY | O_DIRECTORY);
    close(folder);
    ASSERT_GE(folder = next, 0);
  }
  close(folder);
  MUninstallWindow window(nullptr);
  EXPECT_EQ(Uninstall(window), MModalValue::Ok);
  EXPECT_TRUE(Gone("Applications/Demo"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Plain);
}
