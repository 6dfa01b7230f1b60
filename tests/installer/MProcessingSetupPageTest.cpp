// The processing page in this process: the folders it registers, the installation it runs, the
// installer copy, the registry of installations, the shortcuts, setup.state and the error road.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "WizardTestPages.h"
#include "core/MEventBase.h"
#include "installer/MDirectorySetupPage.h"
#include "installer/MInfoSetupPage.h"
#include "installer/MInstallationFolder.h"
#include "installer/MProcessingSetupPage.h"
#include "installer/MRunLock.h"
#include "installer/MSetupShortcuts.h"
#include "installer/MSetupTestSeam.h"
#include "installer/MSetupTransaction.h"
#include "installer/MSetupWindow.h"
#include "io/MFile.h"
#include "io/MFileLock.h"
#include "io/MMemoryStream.h"
#include "tests/support/MChildProcess.h"
#include "widgets/MButton.h"

namespace {

constexpr char const* Global = "root/Library/Application Support/Quorvant";
constexpr char const* Menu = "root/Library/Application Support/Quorvant/Menu";
constexpr char const* NothingLeft =
    "The installation has failed, and nothing of it is left on this computer. Make room on the disk or choose another "
    "folder, then run the installer again.";

class ProcessingPageTest : public enginetest::EngineFixture {
protected:
  ProcessingPageTest() {
    temp.WriteFile("Downloads/setup.app/Contents/Resources/setup.dat", "payload");
    RunFromBundle(MakeBundle("Downloads"));
  }

  // The wizard for the definition ("{T}" stands for T()) without the pages of choices: the
  // processing page installs inside the constructor. Boxes are answered by Answer beforehand.
  std::unique_ptr<MSetupWindow> Wizard(std::string const& xml, std::function<void()> const& beforeRun = {}) {
    Load(xml);
    if (beforeRun) beforeRun();
    auto window = std::make_unique<MSetupWindow>(*library, wizardtest::InstallingFactory());
    EXPECT_EQ(system.GetPendingActionCount(), 0) << "every scripted answer was used";
    return window;
  }
  // The file's XML in compact form, without its declaration.
  std::string Compact(std::string const& relative) {
    MXmlItem item;
    item.Load(temp.M(relative));
    MMemoryStream out;
    item.Save(out, 1, MString("utf-8"));
    std::string const text(out.GetBuffer().GetBytes(), static_cast<std::size_t>(out.GetSize()));
    std::size_t const end = text.find("?>");
    std::size_t const start = end == std::string::npos ? 0 : end + 2;
    std::string compact;
    for (char c : text.substr(start))
      if (c != '\n' && c != '\r' && c != '\t') compact.push_back(c);
    return compact;
  }
  std::string StateAttribute(std::string const& folder, char const* name) {
    MXmlItem state;
    state.Load(temp.M(folder + "/setup.state"));
    return Text(state.GetAttribute(MString(name), MString("(absent)")));
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (auto const& box : boxes) texts.push_back(box.text);
    return texts;
  }
  // What the error page tells of a failure: its text, paragraphs apart by a blank line, quotes as
  // written.
  static std::string ErrorPageText(MSetupWindow& window) {
    auto& page = dynamic_cast<MInfoSetupPage&>(*window.errorPage);
    return Replace(Replace(Text(page.infoText->GetContent().GetText()), "<p>", "\n\n"), "&quot;", "\"");
  }
  static std::string Replace(std::string text, std::string const& from, std::string const& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
      text.replace(at, from.size(), to);
    return text;
  }
  std::string LinkTarget(std::string const& relative) const {
    std::error_code error;
    return std::filesystem::read_symlink(temp.At(relative), error).string();
  }
};

// The folder page, then the processing page, then the success page.
class FoldersThenProcessing : public MSetupWindow::PageFactory {
public:
  void CreateChainPages(MSetupWindow& window) const override {
    window.pages.Add(new MDirectorySetupPage(&window, MString("directories")));
    window.pages.Add(new MProcessingSetupPage(&window, MString("processing")));
    auto* success = new MInfoSetupPage(&window, MString("onsuccess"),
                                       window.GetDefinition().GetExistingSubItem(MString("onsuccess")), 0);
    success->finalPage = 1;
    window.pages.Add(success);
  }
};

}  // namespace

// Where the processing page cannot start (another run holds the chosen folder), its box is
// followed by the folder page with the folder chosen there, nothing written; once that run has
// ended, Next installs. The record lists the folders the installation made, and only those; the
// success page names the folder.
TEST_F(ProcessingPageTest, ARefusalReturnsToTheFolderPageWithTheChoiceKept) {
  temp.WriteFile("t/d/setup.state", "<setup name=\"P\"/>");
  setuptest::LockHeldElsewhere other(T() + "/d/setup.state");
  ASSERT_TRUE(other.Held());
  Load("<setup name=\"P\"><directory id=\"d\" name=\"D\" default=\"" + T() +
       "/default\"/><files enabled=\"1\" destination=\"{d}/app\"><file name=\"a.txt\" op=\"create\" "
       "content=\"hi\"/></files><onsuccess><info type=\"success\"/></onsuccess><onerror><info "
       "type=\"error\"/></onerror></setup>");
  MSetupWindow window(*library, FoldersThenProcessing());
  auto& folders = dynamic_cast<MDirectorySetupPage&>(*window.currentPage);
  folders.edits[0]->SetText(Utf8(T() + "/d"));
  Answer(0);
  folders.ProcessNextClick();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{setuptest::AlreadyUnderWay});
  EXPECT_EQ(window.currentPage, &folders);
  EXPECT_EQ(Text(folders.edits[0]->GetText()), T() + "/d");
  EXPECT_EQ(temp.Names("t/d"), (std::vector<std::string>{"setup.state", "setup.state.lock"}));
  EXPECT_FALSE(temp.Present("t/default"));
  EXPECT_FALSE(temp.Present(std::string(Global) + "/MInstallations.dat"));

  other.Release();
  boxes.clear();
  folders.edits[0]->SetText(Utf8(T() + "/n1/n2"));
  folders.ProcessNextClick();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  ASSERT_EQ(Text(window.currentPage->ID), "onsuccess");
  EXPECT_NE(Text(dynamic_cast<MInfoSetupPage&>(*window.currentPage).infoText->GetContent().GetText())
                .find("<p>P has been installed in " + T() + "/n1/n2."),
            std::string::npos);
  EXPECT_EQ(temp.ReadFile("t/n1/n2/app/a.txt"), "hi");
  EXPECT_NE(Compact("t/n1/n2/setup.state")
                .find("<madefolders><folder path=\"" + T() + "/n1\"/><folder path=\"" + T() +
                      "/n1/n2\"/><folder path=\"" + T() + "/n1/n2/app\"/></madefolders>"),
            std::string::npos)
      << Compact("t/n1/n2/setup.state");
}

TEST_F(ProcessingPageTest, TheFirstAvailableDirectoryIsTheMainPath) {
  struct Row {
    char const* name;
    std::string directories;
    std::string main;
    std::vector<std::string> boxes;
  } const rows[] = {
      {"no directory", "", Global, {}},
      {"none available", R"(<directory id="a" name="A" Available="0" path="{T}/a"/>)", Global, {}},
      {"first available",
       R"(<directory id="a" name="A" Available="0" path="{T}/a"/><directory id="b" name="B" path="{T}/b"/>)"
       R"(<directory id="c" name="C" path="{T}/c"/>)",
       "t/b",
       {}},
      {"no path", R"(<directory id="a" name="A"/><directory id="b" name="B" path="{T}/b"/>)", "t/b",
       {"Could not find required attribute (path)."}},
      {"cannot be created", R"(<directory id="b" name="B" path="{T}/b"/><directory id="x" name="X" path="{T}/f/x"/>)",
       "t/b", {"Could not create path \"{T}/f\"."}},
  };
  for (Row const& row : rows) {
    std::filesystem::remove_all(temp.At("t"));
    std::filesystem::remove_all(temp.At("root"));
    temp.WriteFile("t/f", "a file where a folder is wanted");
    boxes.clear();
    for (std::size_t i = 0; i < row.boxes.size(); ++i) Answer(0);
    bool const b = row.main == "t/b";
    // A file group installs into the macro of the first available folder.
    auto window = Wizard("<setup name=\"P\">" + row.directories +
                         (b ? R"(<files enabled="1" destination="{b}/app"><file name="a.txt" op="create" content="hi"/></files>)"
                            : "") +
                         "</setup>");
    std::vector<std::string> expectedBoxes;
    for (auto const& box : row.boxes) expectedBoxes.push_back(Replace(box, "{T}", T()));
    EXPECT_EQ(BoxTexts(), expectedBoxes) << row.name;
    EXPECT_EQ(Text(window->installedSetupPath), temp.At(row.main) + "/setup.app") << row.name;
    EXPECT_EQ(temp.ReadFile(row.main + "/setup.app/Contents/MacOS/setup.bin"), "program") << row.name;
    EXPECT_FALSE(temp.Present(row.main + "/setup.app/Contents/Resources/setup.dat")) << row.name;
    EXPECT_EQ(StateAttribute(row.main, "mainpath"), temp.At(row.main)) << row.name;
    EXPECT_EQ(StateAttribute(row.main, "adminrights"), "1") << row.name;
    EXPECT_EQ(Compact(std::string(Global) + "/MInstallations.dat"),
              "<Installations><P path=\"" + temp.At(row.main) + "\"/></Installations>")
        << row.name;
    if (b) {
      EXPECT_EQ(temp.ReadFile("t/b/app/a.txt"), "hi") << row.name;
    }
    EXPECT_EQ(window->RunModal(), MModalValue::Ok) << row.name;
  }
}

// Products whose definitions offer no folder never take each other's place in the data folder:
// the first installs there, a second one into a folder of its own inside it (named by its
// registry key), each stays where the registry names it when installed again, and each one's own
// uninstaller removes it and nothing of the other.
TEST_F(ProcessingPageTest, ProductsWithoutAFolderNeverTakeEachOthersPlace) {
  struct Step {
    char const* product;
    char const* folder;  // where it goes, below the data folder; null: its uninstaller runs
  };
  struct Row {
    char const* what;
    std::vector<Step> steps;
  } const rows[] = {
      {"a second product",
       {{"Alpha Tool", ""}, {"Beta Tool", "/BetaTool"}, {"Beta Tool", nullptr}, {"Alpha Tool", nullptr}}},
      {"the product over itself", {{"Alpha Tool", ""}, {"Alpha Tool", ""}, {"Alpha Tool", nullptr}}},
      {"the folder the registry names",
       {{"Beta Tool", ""},
        {"Alpha Tool", "/AlphaTool"},
        {"Beta Tool", nullptr},
        {"Alpha Tool", "/AlphaTool"},
        {"Alpha Tool", nullptr}}},
  };
  MSetUninstallNoteAddressForTests(MString());
  // The folder the registry names for the product, empty when none.
  auto registered = [&](std::string const& key) {
    MXmlItem registry;
    registry.Load(temp.M(std::string(Global) + "/MInstallations.dat"));
    MXmlItem* entry = registry.GetExistingSubItem(Utf8(key));
    return entry ? Text(entry->GetAttribute(MString("path"), MString())) : std::string();
  };
  for (Row const& row : rows) {
    std::filesystem::remove_all(temp.At("t"));
    std::filesystem::remove_all(temp.At("root"));
    std::map<std::string, std::string> installed;  // product -> its folder
    std::map<std::string, std::string> removed;
    for (std::size_t i = 0; i < row.steps.size(); ++i) {
      std::string const product = row.steps[i].product;
      SCOPED_TRACE(std::string(row.what) + ", step " + std::to_string(i) + ": " + product);
      boxes.clear();
      if (row.steps[i].folder) {
        RunFromBundle(temp.At("Downloads/setup.app"));
        auto window = Wizard("<setup name=\"" + product + "\"/>");
        EXPECT_NE(window->currentPage, window->errorPage);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
        installed[product] = temp.At(Global) + row.steps[i].folder;
        removed.erase(product);
        EXPECT_EQ(Text(window->installedSetupPath), installed[product] + "/setup.app");
      } else {
        system.ScriptClick(MString("uninstaller"), MString("Uninstall"));
        system.ScriptCall([] { MEventProcessor::Global.ExecuteEvents(); });
        Answer(0);
        EXPECT_EQ(Run(installed[product] + "/setup.app", {"root"}), 0);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Uninstallation has been completed."});
        removed[product] = installed[product];
        installed.erase(product);
      }
      for (auto const& [name, folder] : installed) {
        EXPECT_EQ(registered(Replace(name, " ", "")), folder) << name;
        MXmlItem record;
        record.Load(Utf8(folder + "/setup.state"));
        EXPECT_EQ(Text(record.GetAttribute(MString("name"), MString())), name);
        EXPECT_TRUE(std::filesystem::exists(folder + "/setup.app/Contents/MacOS/setup.bin")) << name;
      }
      for (auto const& [name, folder] : removed) {
        EXPECT_EQ(registered(Replace(name, " ", "")), "") << name;
        // A folder of its own goes with it; the data folder stays, without its record.
        if (folder == temp.At(Global))
          EXPECT_FALSE(std::filesystem::exists(folder + "/setup.state")) << name;
        else
          EXPECT_FALSE(std::filesystem::exists(folder)) << name;
      }
    }
  }
}

// Where the data folder holds another product's installation and no folder of the product's own
// can stand beside it (its name names none, or another product's installation stands there), the
// installation ends on the error page naming why, and nothing is written.
TEST_F(ProcessingPageTest, AProductWithoutAFolderOfItsOwnIsNotInstalledOverAnother) {
  struct Row {
    char const* product;
    char const* elsewhere;  // a record of "Gamma" below the data folder, or null
    char const* told;       // after the folder, which the text shows broken into lines
  } const rows[] = {
      {"AC/DC", nullptr,
       "\" holds the installation of Alpha Tool, and the installation name of AC/DC names no folder of its own "
       "inside it, so Setup does not install AC/DC."},
      {"Beta Tool", "/BetaTool",
       "\" holds the installation of Gamma. Setup does not install Beta Tool into another product's folder: please "
       "choose another folder."},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.product);
    std::filesystem::remove_all(temp.At("root"));
    Wizard("<setup name=\"Alpha Tool\"/>");
    if (row.elsewhere) temp.WriteFile(std::string(Global) + row.elsewhere + "/setup.state", "<setup name=\"Gamma\"/>");
    enginetest::Tree const before = enginetest::Snapshot(temp.At(Global));
    boxes.clear();
    auto window = Wizard(std::string("<setup name=\"") + row.product + "\"/>");
    ASSERT_EQ(window->currentPage, window->errorPage);
    EXPECT_NE(ErrorPageText(*window).find(row.told), std::string::npos) << ErrorPageText(*window);
    EXPECT_EQ(enginetest::Snapshot(temp.At(Global)), before);
  }
}

TEST_F(ProcessingPageTest, CurrentPathsOfEnabledGroupsAndCopies) {
  auto window = Wizard(R"(<setup name="P">
      <files enabled="1" destination="{T}/one" destinationmac="{T}/mac"/>
      <files destination="{T}/two"><copy enabled="1" destination="{T}/copy"/><copy destination="{T}/off"/></files>
    </setup>)");
  MXmlItem state;
  state.Load(temp.M(std::string(Global) + "/setup.state"));
  MPointerList<MXmlItem> groups;
  state.GetListOfSubItemsAnyLevel(MString("files"), groups);
  ASSERT_EQ(groups.GetCount(), 2);
  EXPECT_EQ(Text(groups[0]->GetAttribute(MString("currentpath"), MString())), T() + "/mac");
  EXPECT_FALSE(groups[1]->HasAttribute(MString("currentpath")));
  MXmlItem* copy = groups[1]->GetExistingSubItem(MString("copy"));
  EXPECT_EQ(Text(copy->GetAttribute(MString("currentpath"), MString())), T() + "/copy");
  EXPECT_FALSE(groups[1]->GetSubItemAt(1)->HasAttribute(MString("currentpath")));
}

TEST_F(ProcessingPageTest, TheRegistryKeepsEveryOtherProduct) {
  std::string const registry = std::string(Global) + "/MInstallations.dat";
  std::string const other = "<Installations><Other path=\"/o\"/></Installations>";
  std::string const old = "<Installations><DemoProduct extra=\"1\" path=\"/old\"/></Installations>";
  struct Row {
    char const* name;           // the installation name
    char const* before;         // the registry's text, null when there is none
    std::string after;          // compact, "{M}" the main path; "unchanged": byte for byte
    bool fails = false;         // the entry cannot be written: the run fails, told
  } const rows[] = {
      {"Demo Product", nullptr, "<Installations><DemoProduct path=\"{M}\"/></Installations>"},
      {"Demo Product", other.c_str(), "<Installations><Other path=\"/o\"/><DemoProduct path=\"{M}\"/></Installations>"},
      {"Demo  Product", old.c_str(), "<Installations><DemoProduct extra=\"1\" path=\"{M}\"/></Installations>"},
      {"demo product", old.c_str(), "<Installations><DemoProduct extra=\"1\" path=\"{M}\"/></Installations>"},
      {"Demo Product", "not a registry <", "unchanged", true},
      {"AC/DC", other.c_str(), "unchanged"},
      {"a=b", other.c_str(), "unchanged"},
      {"?pi", other.c_str(), "unchanged"},
      {"3D &amp; Co", other.c_str(), "<Installations><Other path=\"/o\"/><3D&Co path=\"{M}\"/></Installations>"},
  };
  for (Row const& row : rows) {
    std::filesystem::remove_all(temp.At("root"));
    if (row.before) temp.WriteFile(registry, row.before);
    auto window = Wizard(std::string("<setup name=\"P\" installationname=\"") + row.name + "\"/>");
    EXPECT_TRUE(temp.Present(std::string(Global) + "/setup.state")) << row.name;
    EXPECT_EQ(window->failed, row.fails) << row.name;
    if (row.after == "unchanged") {
      EXPECT_EQ(temp.ReadFile(registry), row.before) << row.name;
    } else {
      EXPECT_EQ(Compact(registry), Replace(row.after, "{M}", temp.At(Global))) << row.name;
    }
  }
  // The last key reads back and is found by the product's name.
  EXPECT_EQ(Text(MFile::GetSoftwareInstallationPath(MString("3D & Co"))), temp.At(Global));
}

TEST_F(ProcessingPageTest, SavesThatFailLeaveNoHalfFile) {
  std::string const registry = std::string(Global) + "/MInstallations.dat";
  std::string const before = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Installations>\n\t<Other path=\"/o\"/>\n</Installations>\n";
  auto window = Wizard(R"(<setup name="P"><onerror><info type="error"/></onerror></setup>)", [&] {
    temp.WriteFile(registry, before);
    MSetFileWriteFailureForTests([](MString const& path) {
      std::string const p = Text(path);
      return p.find("MInstallations.dat") != std::string::npos || p.find("setup.state") != std::string::npos;
    });
  });
  MSetFileWriteFailureForTests(nullptr);
  // The registry's failure is ignored; the state's ends on the error page, which tells it.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  ASSERT_EQ(window->currentPage, window->errorPage);
  std::string const told = ErrorPageText(*window);
  EXPECT_EQ(told.rfind("Error writing to file \"", 0), 0u) << told;
  EXPECT_NE(told.find("setup.state"), std::string::npos) << told;
  EXPECT_EQ(temp.ReadFile(registry), before);
  // The registry's lock file is no half-written file: it stays for the next writer.
  for (std::string const& name : temp.Names(Global))
    EXPECT_TRUE(name == "MInstallations.dat" || name == "MInstallations.dat.lock" || name == "setup.app" ||
                name == "Menu" || name == "tmp")
        << name;
}

// Each cause of a failure ends on the error page with words that fit it: a write is told by the
// file the user knows (never a staged name or the journal), and the advice is room only for a full
// disk, a new download for a damaged installer (a name its data may not hold, data that end early,
// a pipe in its bundle).
TEST_F(ProcessingPageTest, ErrorsEndOnTheErrorPageWithAdviceThatFitsTheCause) {
  std::string const room = "Make room on the disk or choose another folder, then run the installer again.";
  std::string const download = "The installer is damaged: please download it again, then run the new one.";
  std::string const again = "Choose another folder or run the installer again.";
  std::string const oneFile =
      R"(<files enabled="1" destination="{T}/d"><file name="f03.bin" op="create" content="hello"/></files>)";
  auto failWritesTo = [](std::string fragment, int error = ENOSPC) -> std::function<void()> {
    return [fragment, error] {
      static std::string failing;
      failing = fragment;
      MSetFileWriteFailureForTests([](MString const& path) { return Text(path).find(failing) != std::string::npos; },
                                   error);
    };
  };
  // The journal takes its first line, then no more: it fails where the run lists a file it makes.
  auto failJournalAfterItsHead = [](int error) -> std::function<void()> {
    return [error] {
      static int writes;
      writes = 0;
      MSetFileWriteFailureForTests(
          [](MString const& path) {
            return Text(path).find("setup.state.journal") != std::string::npos && ++writes > 1;
          },
          error);
    };
  };
  struct Row {
    char const* name;
    std::string body;
    std::function<void()> beforeRun;
    std::string box;
    std::string advice;
  } const rows[] = {
      {"short payload", oneFile,
       [this] {
         // The archive ends under the installer inside the file's data.
         MXmlItem& file = *Definition().GetSubItem(MString("files"))->GetSubItem(MString("file"));
         archive->cutAt = MLocale::StringToInteger(file.GetAttribute(MString("filestart"), MString()), 10) + 2;
         archive->cutEnd = archive->cutAt + 1000;
       },
       "Could not read required data from stream.", download},
      {"refused shortcut folder", R"(<shortcutdirectory name="../out"/>)", {}, "Invalid file name \"../out\".",
       download},
      {"a pipe in the installer's bundle", "",
       [this] { ASSERT_EQ(mkfifo(temp.At("Downloads/setup.app/Contents/pipe").c_str(), 0644), 0); },
       "File \"" + temp.At("Downloads/setup.app/Contents/pipe") +
           "\" could not be open. Make sure it exists.",
       download},
      {"no destination", R"(<files enabled="1"/>)", {}, "Could not find required attribute (destination).", again},
      {"a full disk under a file it replaces", oneFile, failWritesTo("f03.bin"),
       "Error writing to file \"" + T() + "/d/f03.bin\". Probably disk full.", room},
      {"a full disk under its record", oneFile, failWritesTo("setup.state.msetup-new"),
       "Error writing to file \"" + temp.At(Global) + "/setup.state\". Probably disk full.", room},
      {"a full disk under its journal", oneFile, failWritesTo("setup.state.journal"),
       "Error writing to file \"" + temp.At(Global) + "/setup.state\". Probably disk full.", room},
      // Other causes than a full disk are told in the system's words, and ask for no room.
      {"a failing device under a file it replaces", oneFile, failWritesTo("f03.bin", EIO),
       "Error writing to file \"" + T() + "/d/f03.bin\": Input/output error.", again},
      {"a locked record", oneFile, failWritesTo("setup.state.msetup-new", EPERM),
       "Error writing to file \"" + temp.At(Global) + "/setup.state\": Operation not permitted.", again},
      // Never a question on the file it was listing: the journal is what failed.
      {"a read-only disk under its journal at a file", oneFile, failJournalAfterItsHead(EROFS),
       "Error writing to file \"" + temp.At(Global) + "/setup.state\": Read-only file system.", again},
      {"a full disk under its journal at a file", oneFile, failJournalAfterItsHead(ENOSPC),
       "Error writing to file \"" + temp.At(Global) + "/setup.state\". Probably disk full.", room},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(temp.At("root"));
    std::filesystem::remove_all(temp.At("t"));
    temp.WriteFile("t/d/f03.bin", "the user's");
    boxes.clear();
    auto window = Wizard("<setup name=\"P\">" + row.body + "<onerror><info type=\"error\"/></onerror></setup>",
                         row.beforeRun);
    MSetFileWriteFailureForTests(nullptr);
    std::filesystem::remove(temp.At("Downloads/setup.app/Contents/pipe"));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    ASSERT_EQ(window->currentPage, window->errorPage);
    EXPECT_EQ(ErrorPageText(*window),
              row.box + "\n\nThe installation has failed, and nothing of it is left on this computer. " + row.advice);
    EXPECT_EQ(temp.ReadFile("t/d/f03.bin"), "the user's");
    EXPECT_FALSE(temp.Present(std::string(Global) + "/setup.app"));
    EXPECT_FALSE(temp.Present(std::string(Global) + "/setup.state"));
    EXPECT_FALSE(temp.Present(std::string(Global) + "/MInstallations.dat"));
    EXPECT_FALSE(temp.Present("root/Library/Application Support/Quorvant/out"));
  }
}

// A disk that fills half way: the files written go, the folders made go, the installer copy, the
// lock file and the registry entry are never left. The run ends on the error page, which says what
// failed, that nothing is left and what to do, with or without a page of the definition's own;
// the definition's own text and program still come.
TEST_F(ProcessingPageTest, AnInstallationOnAFullDiskLeavesNothingAndSaysItFailed) {
  struct Row {
    char const* name;
    std::string onerror;
    char const* title;
    std::string before;  // the definition's own text ahead of the failure
  } const rows[] = {
      {"no error page of its own", "", "Installation has not been completed.", ""},
      {"the built-in error text", R"(<onerror><info type="error"/></onerror>)", "Installation has not been completed.",
       ""},
      {"its own text and program",
       R"(<onerror><info title="Sorry">Call us.</info><execute destination="{T}/told.sh" wait="1"/></onerror>)",
       "Sorry", "Call us.\n\n"},
  };
  std::string const before = temp.ReadFile("Downloads/setup.app/Contents/Resources/setup.dat");
  temp.WriteFile("t/told.sh", "#!/bin/sh\necho ran > \"$(dirname \"$0\")/told\"\n");
  chmod(temp.At("t/told.sh").c_str(), 0755);
  for (Row const& row : rows) {
    std::filesystem::remove_all(temp.At("root"));
    boxes.clear();
    auto window = Wizard(R"(<setup name="P"><directory id="d" path="{T}/Demo/Product"/>)"
                         R"(<files enabled="1" destination="{d}"><file name="a.txt" op="create" content="aaa"/>)"
                         R"(<dir name="sub" op="create"><file name="b.txt" op="create" content="bbb"/></dir>)"
                         R"(<file name="c.txt" op="create" content="ccc"/></files>)" +
                             row.onerror + "</setup>",
                         [] {
                           MSetFileWriteFailureForTests(
                               [](MString const& path) { return Text(path).find("c.txt") != std::string::npos; });
                         });
    MSetFileWriteFailureForTests(nullptr);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{}) << row.name;
    ASSERT_EQ(window->currentPage, window->errorPage) << row.name;
    EXPECT_TRUE(window->failed) << row.name;
    auto& page = dynamic_cast<MInfoSetupPage&>(*window->errorPage);
    EXPECT_EQ(Text(page.header->GetContent().GetText()), std::string("<left><l1><cgreen>") + row.title + "</left><p>")
        << row.name;
    EXPECT_EQ(ErrorPageText(*window), row.before + "Error writing to file \"" + T() +
                                          "/Demo/Product/c.txt\". Probably disk full.\n\n" + NothingLeft)
        << row.name;
    EXPECT_FALSE(temp.Present("t/Demo/Product")) << row.name;
    EXPECT_FALSE(temp.Present(std::string(Global) + "/MInstallations.dat")) << row.name;
    EXPECT_EQ(temp.ReadFile("Downloads/setup.app/Contents/Resources/setup.dat"), before) << row.name;
    window->errorPage->ProcessExitClick();
  }
  EXPECT_TRUE(temp.Present("t/told"));
}

// A fresh installation stopped before it stands leaves a journal that lists every folder it made,
// the main folder and those above it among them: the next run that takes the folder's lock takes
// back the files and the folders that do not hold the lock, and is handed those that do, which go
// once the lock has; a new installation there records them as made by itself, as if no run had
// been stopped.
TEST_F(ProcessingPageTest, AFreshInstallationStoppedHalfWayIsTakenBackByTheNextRun) {
  std::string const definition =
      R"(<setup name="P"><directory id="d" name="D" path="{T}/Demo/Product"/>)"
      R"(<files enabled="1" destination="{d}"><file name="a.txt" op="create" content="a"/>)"
      R"(<dir name="sub" op="create"><file name="b.txt" op="create" content="b"/></dir></files>)"
      R"(<files enabled="1" destination="{T}/Other/Place"><file name="c.txt" op="create" content="c"/></files>)"
      R"(<shortcut name="Up" preset="update"/><shortcut name="Desk" destination="{T}" desktop="1"/>)"
      R"(<shortcutdirectory name="Sub"><shortcut name="In" destination="{T}"/></shortcutdirectory>)"
      R"(<onerror><info type="error"/></onerror></setup>)";
  auto fresh = [&] {
    std::filesystem::remove_all(temp.At("t"));
    std::filesystem::remove_all(temp.At("root"));
    std::filesystem::remove_all(temp.At("home/Desktop"));
    std::filesystem::create_directories(T());
  };
  fresh();
  Wizard(definition);
  enginetest::Tree const installed = enginetest::Snapshot(T());
  MXmlItem record;
  record.Load(temp.M("t/Demo/Product/setup.state"));
  std::string listed;
  for (std::string const& folder : MMadeFolders::Get(record)) listed += folder + " ";
  ASSERT_EQ(listed, T() + "/Demo " + T() + "/Demo/Product " + T() + "/Other " + T() + "/Other/Place ");

  struct Row {
    char const* what;
    char const* fragment;  // the run stops at this write to a path holding fragment
    int countdown;
  } const rows[] = {
      {"listing the first folder it makes after the journal", "setup.state.journal", 3},
      {"a file's data", "/a.txt", 1},
      {"a file in a folder of the payload", "/sub/b.txt", 1},
      {"a file in a destination it made", "/c.txt", 1},
      {"its record, after the installer copy and the links", ".setup.state.msetup-new", 1},
  };
  static std::string stopFragment;
  static int stopCountdown;
  auto stopped = [&](Row const& row) {
    fresh();
    stopFragment = row.fragment;
    stopCountdown = row.countdown;
    std::string const child = MRunInChild([&] {
      MSetFileWriteFailureForTests([](MString const& path) {
        if (Text(path).find(stopFragment) != std::string::npos && --stopCountdown <= 0) _exit(0);
        return false;
      });
      Wizard(definition);
      return std::string("not stopped");
    });
    EXPECT_EQ(child, "");
    EXPECT_TRUE(temp.Present("t/Demo/Product/setup.state.journal"));
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    stopped(row);
    {
      MFileLock lock;
      std::vector<MString> handedOver;
      ASSERT_TRUE(MTakeRunLock(lock, temp.M("t/Demo/Product/setup.state"), &handedOver));
      MXmlItem own;
      MMadeFolders::Add(own, handedOver);
      // The journal it was handed lists them: it goes as a run given up takes its own.
      EXPECT_EQ(temp.ReadFile("t/Demo/Product/setup.state.journal"),
                "msetup-journal 2\nD " + T() + "/Demo\nD " + T() + "/Demo/Product\n");
      std::filesystem::remove(temp.At("t/Demo/Product/setup.state.journal"));
      lock.Unlock();
      lock.RemoveFile();
      MMadeFolders::Unmake(own, 0);
      EXPECT_EQ(enginetest::Snapshot(T()), enginetest::Tree{}) << "nothing of the stopped run is left";
      EXPECT_EQ(enginetest::Snapshot(temp.At(Menu)), enginetest::Tree{}) << "no link, no folder of links";
      EXPECT_EQ(temp.Names("home/Desktop"), std::vector<std::string>{});
    }
    stopped(row);
    boxes.clear();
    auto window = Wizard(definition);
    EXPECT_NE(window->currentPage, window->errorPage);
    EXPECT_EQ(enginetest::Snapshot(T()), installed) << "the same files, the same record";
    // A run killed just after its lock took the stopped run back: the journal it was handed still
    // names the folders, so the next run records them as made by itself all the same.
    stopped(row);
    std::string const killed = MRunInChild([&] {
      MFileLock lock;
      std::vector<MString> made;
      if (MTakeRunLock(lock, temp.M("t/Demo/Product/setup.state"), &made)) _exit(0);
      return std::string("lock not taken");
    });
    EXPECT_EQ(killed, "");
    boxes.clear();
    window = Wizard(definition);
    EXPECT_NE(window->currentPage, window->errorPage);
    EXPECT_EQ(enginetest::Snapshot(T()), installed) << "killed after the lock: the same files, the same record";
  }
}

// The folder a stopped fresh installation left is chosen again on the folder page: what that run
// left (its files, journal, staged record, lock file) is its own, not the user's, so no question
// comes; the new installation is the one a clean folder gets, with nothing of the stopped one
// beside it. A lock file left alone goes the same way; one another run holds stays, and that run
// is told of.
TEST_F(ProcessingPageTest, TheFolderPageTakesBackWhatAStoppedRunLeftBeforeJudgingTheFolder) {
  std::string const definition =
      R"(<setup name="P"><directory id="d" name="D" default="{T}/Demo/Product" path="{T}/Demo/Product"/>)"
      R"(<files enabled="1" destination="{d}"><file name="a.txt" op="create" content="a"/>)"
      R"(<file name="b.txt" op="create" content="b"/></files>)"
      R"(<onsuccess><info type="success"/></onsuccess><onerror><info type="error"/></onerror></setup>)";
  auto fresh = [&] {
    std::filesystem::remove_all(temp.At("t"));
    std::filesystem::remove_all(temp.At("root"));
    std::filesystem::create_directories(T());
    boxes.clear();
  };
  // Next on the folder page with its default folder; the page it ends on.
  auto choose = [&] {
    Load(definition);
    auto window = std::make_unique<MSetupWindow>(*library, FoldersThenProcessing());
    window->currentPage->ProcessNextClick();
    return window;
  };
  fresh();
  ASSERT_EQ(Text(choose()->currentPage->ID), "onsuccess");
  enginetest::Tree const installed = enginetest::Snapshot(T());

  static std::string stopFragment;
  struct Row {
    char const* what;
    std::function<void()> leave;
  } const rows[] = {
      {"stopped at a file's data", [] { stopFragment = "/b.txt"; }},
      {"stopped at its record", [] { stopFragment = ".setup.state.msetup-new"; }},
      {"a lone lock file", [this] { temp.WriteFile("t/Demo/Product/setup.state.lock", ""); }},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    fresh();
    stopFragment.clear();
    row.leave();
    if (!stopFragment.empty()) {
      std::string const child = MRunInChild([&] {
        MSetFileWriteFailureForTests([](MString const& path) {
          if (Text(path).find(stopFragment) != std::string::npos) _exit(0);
          return false;
        });
        Load(definition);
        MSetupWindow window(*library, wizardtest::InstallingFactory());
        return std::string("not stopped");
      });
      ASSERT_EQ(child, "");
      ASSERT_TRUE(temp.Present("t/Demo/Product/setup.state.journal"));
    }
    auto window = choose();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_EQ(Text(window->currentPage->ID), "onsuccess");
    if (stopFragment.empty()) {
      // The folder that held only the lock goes with it and is made anew; the one above stays.
      EXPECT_EQ(temp.Names("t/Demo/Product"), (std::vector<std::string>{"a.txt", "b.txt", "setup.app", "setup.state"}));
    } else {
      EXPECT_EQ(enginetest::Snapshot(T()), installed);
    }
  }

  fresh();
  temp.WriteFile("t/Demo/Product/setup.state.lock", "");
  setuptest::LockHeldElsewhere other(T() + "/Demo/Product/setup.state");
  ASSERT_TRUE(other.Held());
  Answer(0);
  auto window = choose();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{setuptest::AlreadyUnderWay});
  EXPECT_EQ(Text(window->currentPage->ID), "directories");
  EXPECT_EQ(temp.Names("t/Demo/Product"), std::vector<std::string>{"setup.state.lock"});
}

// A fresh run's main folder and the folders above it appear at once, holding the run's lock file
// and journal: a run stopped while it makes them leaves them only under the staged name beside
// the outermost. The next run making them takes that back and records the folders as its own, so
// that its uninstaller removes them; a staged name that holds anything else stays as it is.
TEST_F(ProcessingPageTest, AFreshRunStoppedWhileMakingItsFoldersLeavesNoFolderTakenForTheUsers) {
  std::string const definition =
      R"(<setup name="P"><directory id="d" name="D" path="{T}/Demo/Product"/>)"
      R"(<files enabled="1" destination="{d}"><file name="a.txt" op="create" content="a"/></files>)"
      R"(<onerror><info type="error"/></onerror></setup>)";
  struct Row {
    char const* what;
    std::vector<std::string> left;  // below t/; a name ending in '/' is a folder
    bool stays;                     // no run's: it stays beside the installation
  } const rows[] = {
      {"stopped as it made the outermost folder", {".Demo.msetup-new/"}, false},
      {"stopped as it made the one inside", {".Demo.msetup-new/Product/"}, false},
      {"stopped before they took their place",
       {".Demo.msetup-new/Product/setup.state.lock", ".Demo.msetup-new/Product/setup.state.journal"},
       false},
      {"a file of someone's at the staged name", {".Demo.msetup-new/Product/notes.txt"}, true},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove_all(temp.At("t"));
    std::filesystem::remove_all(temp.At("root"));
    std::filesystem::create_directories(T());
    for (std::string const& item : row.left) {
      if (item.back() == '/')
        std::filesystem::create_directories(temp.At("t/" + item));
      else
        temp.WriteFile("t/" + item, item.find(".journal") != std::string::npos ? "msetup-journal 2\n" : "");
    }
    boxes.clear();
    auto window = Wizard(definition);
    EXPECT_NE(window->currentPage, window->errorPage);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    std::vector<std::string> expected{"Demo"};
    if (row.stays) expected.insert(expected.begin(), ".Demo.msetup-new");
    EXPECT_EQ(temp.Names("t"), expected);
    if (row.stays) {
      EXPECT_TRUE(temp.Present("t/.Demo.msetup-new/Product/notes.txt"));
    }
    EXPECT_EQ(temp.ReadFile("t/Demo/Product/a.txt"), "a");
    MXmlItem record;
    record.Load(temp.M("t/Demo/Product/setup.state"));
    std::string listed;
    for (std::string const& folder : MMadeFolders::Get(record)) listed += folder + " ";
    EXPECT_EQ(listed, T() + "/Demo " + T() + "/Demo/Product ");
  }
}

// A fresh run given up whole hands its journal back, listing just the folders it made that hold
// it, and lets go of the lock file before that journal: a kill at either point leaves the folders
// named by a journal, so the next run records them as made by itself and its uninstaller removes
// them, never leaving them for the user's.
TEST_F(ProcessingPageTest, AFreshRunGivenUpKeepsItsFoldersNamedUntilTheyGo) {
  std::string const definition =
      R"(<setup name="P"><directory id="d" name="D" path="{T}/Demo/Product"/>)"
      R"(<files enabled="1" destination="{d}"><file name="a.txt" op="create" content="a"/></files>)"
      R"(<onerror><info type="error"/></onerror></setup>)";
  std::string const product = T() + "/Demo/Product";
  for (bool const lockFileGone : {false, true}) {
    SCOPED_TRACE(lockFileGone ? "stopped after its lock file went" : "stopped after its undo");
    std::filesystem::remove_all(temp.At("t"));
    std::filesystem::remove_all(temp.At("root"));
    std::filesystem::create_directories(T());
    {
      MXmlItem record;
      MMadeFolders::Make(temp.M("t/Demo/Product"), record, {}, temp.M("t/Demo/Product/setup.state"));
      MFileLock lock;
      std::vector<MString> made;
      ASSERT_TRUE(MTakeRunLock(lock, temp.M("t/Demo/Product/setup.state"), &made));
      MSetupTransaction run(MSetupTransaction::JournalPath(temp.M("t/Demo/Product/setup.state")));
      run.HandBackFolders();
      run.AddFolders(made);
      run.AddNew(temp.M("t/Demo/Product/a.txt"));
      temp.WriteFile("t/Demo/Product/a.txt", "a");
      EXPECT_TRUE(run.GiveUp());
      EXPECT_EQ(temp.ReadFile("t/Demo/Product/setup.state.journal"),
                "msetup-journal 2\nD " + T() + "/Demo\nD " + product + "\n");
    }
    // A kill leaves the lock file, which a lock let go removes.
    if (!lockFileGone) temp.WriteFile("t/Demo/Product/setup.state.lock", "");
    std::vector<std::string> left{"setup.state.journal"};
    if (!lockFileGone) left.push_back("setup.state.lock");
    EXPECT_EQ(temp.Names("t/Demo/Product"), left);
    boxes.clear();
    auto window = Wizard(definition);
    EXPECT_NE(window->currentPage, window->errorPage);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    MXmlItem record;
    record.Load(temp.M("t/Demo/Product/setup.state"));
    std::string listed;
    for (std::string const& folder : MMadeFolders::Get(record)) listed += folder + " ";
    EXPECT_EQ(listed, T() + "/Demo " + product + " ");
  }
}

// The same through the page: a fresh run whose installation fails is given up and lets go of its
// lock file and then of its journal, which names the folders it made until they go. Stopped at
// either point, the next run records those folders as made by itself.
TEST_F(ProcessingPageTest, AFailedFreshRunOfThePageKeepsItsFoldersNamedUntilTheyGo) {
  std::string const definition =
      R"(<setup name="P"><directory id="d" name="D" path="{T}/Demo/Product"/>)"
      R"(<files enabled="1" destination="{d}"><file name="a.txt" op="create" content="a"/></files>)"
      R"(<onerror><info type="error"/></onerror></setup>)";
  static int stopAt;
  for (stopAt = 0; stopAt < 2; ++stopAt) {
    SCOPED_TRACE(stopAt == 0 ? "stopped before its lock file went" : "stopped before its journal went");
    std::filesystem::remove_all(temp.At("t"));
    std::filesystem::remove_all(temp.At("root"));
    std::filesystem::create_directories(T());
    std::string const child = MRunInChild([&] {
      MSetFileWriteFailureForTests(
          [](MString const& path) { return Text(path).find(".setup.state.msetup-new") != std::string::npos; });
      MSetLetGoStepForTests([](int step) {
        if (step == stopAt) _exit(0);
      });
      Wizard(definition);
      return std::string("not stopped");
    });
    ASSERT_EQ(child, "");
    EXPECT_EQ(temp.ReadFile("t/Demo/Product/setup.state.journal"),
              "msetup-journal 2\nD " + T() + "/Demo\nD " + T() + "/Demo/Product\n");
    boxes.clear();
    auto window = Wizard(definition);
    EXPECT_NE(window->currentPage, window->errorPage);
    MXmlItem record;
    record.Load(temp.M("t/Demo/Product/setup.state"));
    std::string listed;
    for (std::string const& folder : MMadeFolders::Get(record)) listed += folder + " ";
    EXPECT_EQ(listed, T() + "/Demo " + T() + "/Demo/Product ");
  }
}

// Over an earlier installer copy, the copy takes its place only when the installation stands: a
// failed run leaves the earlier one byte for byte, a run that stands replaces its files.
TEST_F(ProcessingPageTest, AFailedRunLeavesAnEarlierInstallerCopyAsItWas) {
  std::string const definition =
      R"(<setup name="P"><directory id="d" name="D" path="{T}/d"/><files enabled="1" destination="{d}">)"
      R"(<file name="a.txt" op="create" content="a"/></files><onerror><info type="error"/></onerror></setup>)";
  for (bool const fails : {true, false}) {
    SCOPED_TRACE(fails ? "failed" : "standing");
    std::filesystem::remove_all(temp.At("t"));
    std::filesystem::remove_all(temp.At("root"));
    temp.WriteFile("t/d/setup.app/Contents/MacOS/setup.bin", "earlier program");
    temp.WriteFile("t/d/setup.app/Contents/Info.plist", "earlier list");
    enginetest::Tree const earlier = enginetest::Snapshot(temp.At("t/d/setup.app"));
    boxes.clear();
    auto window = Wizard(definition, [&] {
      if (fails)
        MSetFileWriteFailureForTests(
            [](MString const& path) { return Text(path).find(".setup.state.msetup-new") != std::string::npos; });
    });
    MSetFileWriteFailureForTests(nullptr);
    EXPECT_EQ(window->currentPage == window->errorPage, fails);
    enginetest::Tree expected = earlier;
    if (!fails) {
      expected["Contents/MacOS/setup.bin"] = "program";
      expected["Contents/Resources"] = "d";  // the bundle's, without its data file
    }
    EXPECT_EQ(enginetest::Snapshot(temp.At("t/d/setup.app")), expected);
    EXPECT_EQ(temp.Names("t/d/setup.app/Contents/MacOS"), std::vector<std::string>{"setup.bin"});
  }
}

// A folder recorded for the installation that names no folder of its own (the folder page, when
// it skips itself, records the definition's defaults) is refused before anything is made: the
// error page says why, no folder, no installer copy, no log, no registry entry, no state. The empty
// text and the root are refused by the same test of the folder; the end-to-end runs show them,
// where the root is the private one.
TEST_F(ProcessingPageTest, ARefusedFolderEndsOnTheErrorPageBeforeAnythingIsWritten) {
  struct Row {
    char const* name;
    std::string path;  // "{T}" the test's folder t, which is also the working folder
  } const rows[] = {
      {"blanks", "   "},
      {"a folder name of blanks", "{T}/ "},
      {"a folder of blanks on the way", "{T}/a/ /b"},
  };
  for (Row const& row : rows) {
    std::filesystem::remove_all(temp.At("t"));
    std::filesystem::remove_all(temp.At("root"));
    std::filesystem::remove_all(temp.At("home/Library"));
    std::filesystem::create_directories(temp.At("t"));
    MFile::SetCurrentPath(temp.M("t"));
    boxes.clear();
    auto window = Wizard("<setup name=\"P\"><directory id=\"d\" name=\"Program\" path=\"" + row.path +
                         "\"/><files enabled=\"1\" destination=\"{d}/app\"><file name=\"a.txt\" op=\"create\" "
                         "content=\"hi\"/></files><onerror><info type=\"error\"/></onerror></setup>");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{}) << row.name;
    ASSERT_EQ(window->currentPage, window->errorPage) << row.name;
    EXPECT_EQ(ErrorPageText(*window), "Setup does not install into the root folder or into a folder whose name is empty "
                                      "or only blanks. The folder for \"Program\" is \"" +
                                          Replace(row.path, "{T}", T()) + "\".")
        << row.name;
    EXPECT_EQ(temp.Names("t"), std::vector<std::string>{}) << row.name;
    EXPECT_TRUE(window->installedSetupPath.IsEmpty()) << row.name;
    EXPECT_FALSE(temp.Present(std::string(Global) + "/MInstallations.dat")) << row.name;
    EXPECT_FALSE(temp.Present(std::string(Global) + "/setup.app")) << row.name;
    EXPECT_FALSE(temp.Present("home/Library/Application Support/Quorvant/InstallerLog.txt")) << row.name;
  }
}

// A second installer into a folder whose installation another run is changing (its update manager
// holds the folder's lock) is told so as that run's own second start would be, and writes nothing:
// not there, not in the registry. Once that run has ended the same installation goes through and
// leaves no lock file behind.
TEST_F(ProcessingPageTest, AFolderAnotherRunIsChangingIsLeftAlone) {
  std::string const earlier = "<setup name=\"P\" mainpath=\"" + T() + "/d\"/>";
  temp.WriteFile("t/d/setup.state", earlier);
  std::string const definition =
      R"(<setup name="P"><directory id="d" name="D" path="{T}/d"/><files enabled="1" destination="{d}">)"
      R"(<file name="a.txt" op="create" content="hi"/></files><onerror><info type="error"/></onerror></setup>)";
  // The installed product's lock as its update manager takes it, from the product's folder.
  setuptest::LockHeldElsewhere updateManager([folder = T() + "/d"] {
    MFile::SetCurrentPath(Utf8(folder));
    return MTakeInstallationLock(*new MFileLock);
  });
  ASSERT_TRUE(updateManager.Held());
  Answer(0);
  {
    auto window = Wizard(definition);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{setuptest::AlreadyUnderWay});
    EXPECT_EQ(window->currentPage, window->errorPage);
    EXPECT_EQ(temp.Names("t/d"), (std::vector<std::string>{"setup.state", "setup.state.lock"}));
    EXPECT_EQ(temp.ReadFile("t/d/setup.state"), earlier);
    EXPECT_FALSE(temp.Present(std::string(Global) + "/MInstallations.dat"));
    EXPECT_FALSE(temp.Present("home/Library/Application Support/Quorvant/InstallerLog.txt"));
  }
  updateManager.Release();
  boxes.clear();
  auto window = Wizard(definition);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  EXPECT_NE(window->currentPage, window->errorPage);
  EXPECT_EQ(temp.ReadFile("t/d/a.txt"), "hi");
  EXPECT_EQ(StateAttribute("t/d", "mainpath"), T() + "/d");
  EXPECT_EQ(temp.Names("t/d"), (std::vector<std::string>{"a.txt", "setup.app", "setup.state"}));
}

TEST_F(ProcessingPageTest, ShortcutsAreMadeWhereRemovalFindsThem) {
  temp.WriteFile("t/target.txt", "x");
  temp.WriteFile("t/old.txt", "x");
  std::filesystem::create_directories(temp.At(Menu));
  ASSERT_EQ(symlink(temp.At("t/old.txt").c_str(), temp.At(std::string(Menu) + "/Existing").c_str()), 0);
  auto window = Wizard(R"(<setup name="P">
      <shortcut name="File" destination="{T}/target.txt" arguments="-x">Description</shortcut>
      <shortcut name="Web" destination="http://example.invalid/x"/>
      <shortcut name="Up" preset="UPDATE"/>
      <shortcut name="Other" preset="other"/>
      <shortcut name="Gone" destination="{T}/missing"/>
      <shortcut name="Existing" destination="{T}/target.txt"/>
      <shortcut name="Desk" destination="{T}/target.txt" desktop="1"/>
      <shortcut name="../Escape" destination="{T}/target.txt"/>
      <shortcutdirectory name="Sub"><shortcutdirectory name="Deeper"><shortcut name="In" destination="{T}"/>
        </shortcutdirectory><shortcut name="SubDesk" destination="{T}/target.txt" desktop="1"/></shortcutdirectory>
    </setup>)");
  std::string const menu(Menu);
  EXPECT_EQ(LinkTarget(menu + "/File"), T() + "/target.txt");
  EXPECT_EQ(LinkTarget(menu + "/Web"), "http://example.invalid/x");
  EXPECT_EQ(LinkTarget(menu + "/Up"), temp.At(Global) + "/setup.app");
  EXPECT_EQ(LinkTarget(menu + "/Existing"), T() + "/old.txt");
  EXPECT_EQ(LinkTarget(menu + "/Sub/Deeper/In"), T());
  EXPECT_EQ(LinkTarget("home/Desktop/Desk"), T() + "/target.txt");
  EXPECT_EQ(LinkTarget("home/Desktop/SubDesk"), T() + "/target.txt");
  EXPECT_EQ(temp.Names(Menu), (std::vector<std::string>{"Existing", "File", "Sub", "Up", "Web"}));
  EXPECT_EQ(temp.Names(menu + "/Sub"), std::vector<std::string>{"Deeper"});
  EXPECT_FALSE(temp.Present(std::string(Global) + "/Escape"));
  ASSERT_TRUE(temp.Present(std::string(Global) + "/setup.state"));

  // Removal with the state finds every link the installation made.
  MXmlItem state;
  state.Load(temp.M(std::string(Global) + "/setup.state"));
  MSetupShortcuts::DeleteShortcuts(temp.M(Menu), state, true);
  EXPECT_EQ(temp.Names(Menu), std::vector<std::string>{});
  EXPECT_EQ(temp.Names("home/Desktop"), std::vector<std::string>{});
}

// A first installation that fails past its links takes back the links it made and no other: a
// link of that name of another installation and the user's own ".url" file of that name stay.
TEST_F(ProcessingPageTest, AFailedFirstInstallationTakesBackOnlyItsOwnLinks) {
  struct Row {
    char const* name;
    std::function<void()> fail;
    std::vector<std::string> menuLeft;
  } const rows[] = {
      {"its record cannot be written",
       [] {
         MSetFileWriteFailureForTests(
             [](MString const& path) { return Text(path).find("setup.state.msetup-new") != std::string::npos; });
       },
       {"Up"}},
      {"a folder of links cannot be made", [this] { temp.WriteFile(std::string(Menu) + "/Sub", "the user's"); },
       {"Sub", "Up"}},
  };
  std::string const menu(Menu);
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(temp.At("root"));
    std::filesystem::remove_all(temp.At("home/Desktop"));
    std::filesystem::create_directories(temp.At(Menu));
    ASSERT_EQ(symlink("/Applications/Other/setup.app", temp.At(menu + "/Up").c_str()), 0);
    temp.WriteFile("home/Desktop/Desk.url", "[InternetShortcut]\nURL=http://example.invalid/\n");
    boxes.clear();
    auto window = Wizard(R"(<setup name="P"><directory id="d" path="{T}/d"/>)"
                         R"(<shortcut name="Up" preset="update"/><shortcut name="Mine" destination="{T}"/>)"
                         R"(<shortcut name="Desk" destination="{T}" desktop="1"/>)"
                         R"(<shortcutdirectory name="Sub"><shortcut name="In" destination="{T}"/></shortcutdirectory>)"
                         R"(<onerror><info type="error"/></onerror></setup>)",
                         row.fail);
    MSetFileWriteFailureForTests(nullptr);
    ASSERT_EQ(window->currentPage, window->errorPage);
    EXPECT_EQ(LinkTarget(menu + "/Up"), "/Applications/Other/setup.app");
    EXPECT_EQ(temp.Names(Menu), row.menuLeft);
    EXPECT_EQ(temp.Names("home/Desktop"), std::vector<std::string>{"Desk.url"});
    EXPECT_EQ(temp.ReadFile("home/Desktop/Desk.url"), "[InternetShortcut]\nURL=http://example.invalid/\n");
    EXPECT_FALSE(temp.Present("t/d"));
  }
}

TEST_F(ProcessingPageTest, TheCopyIsSkippedWhenTheInstallerRunsFromIt) {
  std::string const bundle = MakeBundle("t/b");
  temp.WriteFile("t/b/setup.app/Contents/Resources/setup.dat", "payload");
  chmod(temp.At("t/b/setup.app/Contents/MacOS/setup.bin").c_str(), 0700);
  RunFromBundle(bundle);
  auto window = Wizard(R"(<setup name="P"><directory id="b" name="B" path="{T}/b"/></setup>)");
  EXPECT_EQ(temp.ReadFile("t/b/setup.app/Contents/Resources/setup.dat"), "payload");
  EXPECT_EQ(temp.ReadFile("t/b/setup.app/Contents/MacOS/setup.bin"), "program");
  EXPECT_EQ(Text(window->installedSetupPath), bundle);
  EXPECT_EQ(StateAttribute("t/b", "mainpath"), T() + "/b");
}

TEST_F(ProcessingPageTest, ThePageShowsItsWorkAndNoButtonActs) {
  std::string whileRunning;
  auto window = Wizard(
      R"(<setup name="P"><files enabled="1" destination="{T}/d"><file name="a.txt" op="create" content="hello"/></files></setup>)",
      [&] {
        archive->onRead = [&] {
          if (!whileRunning.empty()) return;
          MSetupWindow* w = nullptr;
          for (int i = 0; i < windows.Windows.GetCount() && !w; ++i) w = dynamic_cast<MSetupWindow*>(windows.Windows[i]);
          ASSERT_NE(w, nullptr);
          auto* page = dynamic_cast<MProcessingSetupPage*>(w->currentPage);
          ASSERT_NE(page, nullptr);
          // A close request is turned down without a question while the page works.
          whileRunning = std::to_string(w->nextButton->IsEnabled()) + std::to_string(w->prevButton->IsEnabled()) +
                         std::to_string(w->exitButton->IsVisible()) + std::to_string(w->CanClose()) + " " +
                         Text(page->fileInfoText->GetContent().GetText());
        };
      });
  EXPECT_EQ(whileRunning, "0000 creating file " + T() + "/d/a.txt (0 of 1)");
  MProcessingSetupPage* page = nullptr;
  for (int i = 0; i < window->pages.GetCount() && !page; ++i) page = dynamic_cast<MProcessingSetupPage*>(window->pages[i]);
  ASSERT_NE(page, nullptr);
  auto label = [&](char const* id) {
    MControl* control = wizardtest::FindControl(*page, id);
    return control && control->LinkedLabel ? Text(dynamic_cast<MControlContent&>(*control->LinkedLabel).GetContent().GetText())
                                           : std::string("(none)");
  };
  EXPECT_EQ(Text(dynamic_cast<MControlContent&>(*wizardtest::FindControl(*page, "header")).GetContent().GetText()),
            "<left><l1><cgreen>Setup is now installing the software, please wait.</left><p>");
  EXPECT_EQ(label("Info"), "Actually performing");
  EXPECT_EQ(label("FileInfo"), "");
  EXPECT_EQ(label("TotalProgess"), "Total progress");
  EXPECT_EQ(label("OpProgress"), "File progress");
  EXPECT_EQ(page->infoText->Font, MStdFont::Bold);
  EXPECT_EQ(Text(page->infoText->GetContent().GetText()), "Creating shortcuts...");
  EXPECT_FALSE(page->fileInfoText->Flags.UpperCaseText) << "file paths in their own letter case";
  EXPECT_EQ(wizardtest::FindControl(*page, "space")->MinimalClientSize.y, 24);
  EXPECT_FALSE(page->IsVisible());
}

namespace {

// The files, folders and packages of the record in order, with the update time: a group as
// "files <currentpath>[...]", an item as "<name> <op>", a folder's items in brackets.
std::string Listing(MXmlItem const& record, std::string const& t) {
  std::function<std::string(MXmlItem const&)> items = [&](MXmlItem const& container) {
    std::string out;
    for (int i = 0; i < container.GetSubItemCount(); ++i) {
      MXmlItem const& child = *container.GetSubItemAt(i);
      std::string const kind = Text(child.GetName());
      if (kind != "file" && kind != "dir") continue;
      out += (out.empty() ? "" : " ") + Text(child.GetAttribute(MString("name"), MString())) + " " +
             Text(child.GetAttribute(MString("op"), MString()));
      if (kind == "dir") out += "[" + items(child) + "]";
    }
    return out;
  };
  std::string out;
  for (int i = 0; i < record.GetSubItemCount(); ++i) {
    MXmlItem const& child = *record.GetSubItemAt(i);
    std::string const kind = Text(child.GetName());
    if (kind == "files") {
      std::string path = Text(child.GetAttribute(MString("currentpath"), MString()));
      if (path.rfind(t, 0) == 0) path.replace(0, t.size(), "{T}");
      out += "files " + path + "[" + items(child) + "] ";
    } else if (kind == "package") {
      out += "package " + Text(child.GetAttribute(MString("name"), MString())) + " ";
    }
  }
  return out + "time " + Text(record.GetAttribute(MString("time"), MString("-")));
}

}  // namespace

// A second installer of the product into the folder of an earlier one: the record keeps what the
// earlier record lists as installed and the new one does not (once, the new entries as they are,
// a kept item the new installation did not write as "leave"); a group placed elsewhere comes
// whole after the new ones. A record of another product, or one that cannot be read as the
// folder's own, gives nothing.
// A run over an earlier installation that fails leaves that one as it was, and says so: not that
// nothing is left on the computer, nor that something of it could not be removed (a folder of
// someone's at a file's staged name, refused with No, is nothing the run wrote).
TEST_F(ProcessingPageTest, AFailedRunOverAnEarlierInstallationSaysThatOneIsAsItWas) {
  std::string const definition =
      R"(<setup name="P"><directory id="d" name="D" path="{T}/d"/><files enabled="1" destination="{d}">)"
      R"(<file name="a.txt" op="create" content="a"/><file name="b.txt" op="create" content="b"/></files>)"
      R"(<onerror><info type="error"/></onerror></setup>)";
  std::string const asItWas = "\n\nThe installation has failed, and the earlier installation in " + T() + "/d is as it was. ";
  struct Row {
    char const* name;
    std::function<void()> beforeRun;
    std::string told;
  } const rows[] = {
      {"a full disk",
       [] {
         MSetFileWriteFailureForTests(
             [](MString const& path) { return Text(path).find("b.txt") != std::string::npos; });
       },
       "Error writing to file \"" + T() + "/d/b.txt\". Probably disk full." + asItWas +
           "Make room on the disk or choose another folder, then run the installer again."},
      {"a full disk under its journal, before the earlier record is read",
       [] {
         MSetFileWriteFailureForTests(
             [](MString const& path) { return Text(path).find("setup.state.journal") != std::string::npos; });
       },
       "Error writing to file \"" + T() + "/d/setup.state\". Probably disk full." + asItWas +
           "Make room on the disk or choose another folder, then run the installer again."},
      {"a folder at a staged name",
       [this] {
         std::filesystem::create_directories(T() + "/d/.a.txt.msetup-new/inside");
         Answer(1);
       },
       "File \"" + T() + "/d/a.txt\" could not be created. Make sure there is no write-protected file already existing." +
           asItWas + "Choose another folder or run the installer again."},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(temp.At("t"));
    std::filesystem::remove_all(temp.At("root"));
    ASSERT_NE(Wizard(definition)->currentPage, nullptr);
    auto window = Wizard(definition, row.beforeRun);
    MSetFileWriteFailureForTests(nullptr);
    ASSERT_EQ(window->currentPage, window->errorPage);
    EXPECT_EQ(ErrorPageText(*window), row.told);
    EXPECT_EQ(temp.ReadFile("t/d/a.txt"), "a");
    EXPECT_TRUE(temp.Present("t/d/setup.state"));
  }
}

// A failure once the commit's mark stands (the log fails as the run drops the backups) undoes
// nothing: the page says the installation has taken effect, not that the earlier one is as it
// was, and the journal stays; the installation again finishes it and stands alone.
TEST_F(ProcessingPageTest, AFailureAfterTheCommitsMarkSaysTheInstallationHasTakenEffect) {
  std::string const definition =
      R"(<setup name="P"><directory id="d" name="D" path="{T}/d"/><files enabled="1" destination="{d}">)"
      R"(<file name="a.txt" op="create" content="{V} a"/><file name="b.txt" op="create" content="{V} b"/></files>)"
      R"(<onerror><info type="error"/></onerror></setup>)";
  auto version = [&](char const* v) {
    std::string xml = definition;
    for (std::size_t at; (at = xml.find("{V}")) != std::string::npos;) xml.replace(at, 3, v);
    return xml;
  };
  ASSERT_NE(Wizard(version("old"))->currentPage, nullptr);
  MSetCommitStepForTests([](char what, int index) {
    if (what == 'O' && index == 0) MThrow(256, "Error writing to file \"{0}\". Probably disk full.", MString("log"));
    return 0;
  });
  auto window = Wizard(version("new"));
  MSetCommitStepForTests(nullptr);
  ASSERT_EQ(window->currentPage, window->errorPage);
  EXPECT_EQ(ErrorPageText(*window), "Error writing to file \"log\". Probably disk full.\n\nThe installation in " + T() +
                                        "/d has taken effect, but its last steps failed. Run the installer again to "
                                        "finish them.");
  EXPECT_EQ(temp.ReadFile("t/d/a.txt"), "new a");
  EXPECT_EQ(temp.ReadFile("t/d/b.txt"), "new b");
  EXPECT_TRUE(temp.Present("t/d/setup.state.journal"));
  window.reset();
  auto again = Wizard(version("new"));
  EXPECT_NE(again->currentPage, again->errorPage);
  EXPECT_FALSE(temp.Present("t/d/setup.state.journal"));
  for (auto const& [path, content] : enginetest::Snapshot(T())) EXPECT_EQ(path.find(".msetup-"), std::string::npos) << path;
}

// The registry's entry is part of what the commit's mark promises. A fresh installation killed
// past its mark (as the mark goes to the disk, before its record takes its place, as the registry
// is written) or whose registry write fails is finished by the next run that takes the folder's
// lock, entry included; a failed write is told on the error page with its cause, the installation
// standing and the run failed. Either way the installation over it then takes its record in.
TEST_F(ProcessingPageTest, AnInstallationPastItsMarkIsRegisteredAfterAKillOrAFailedWrite) {
  std::string const definition =
      R"(<setup name="Demo Product"><directory id="d" name="D" path="{T}/Vendor/Demo"/><files enabled="1" )"
      R"(destination="{d}"><file name="{F}" op="create" content="x"/></files><onerror><info type="error"/></onerror>)"
      R"(<onsuccess><info type="success"/></onsuccess></setup>)";
  std::string const registry = std::string(Global) + "/MInstallations.dat";
  auto registered = [&] {
    return temp.Present(registry) && temp.ReadFile(registry).find("DemoProduct") != std::string::npos;
  };
  using Step = int (*)(char what, int index);
  using Write = bool (*)(MString const& path);
  struct Row {
    char const* what;
    Step step;     // a commit step that kills the run
    Write write;   // a write that kills the run or fails with error
    int error;     // 0: the run is killed
    char const* cause;
  } const rows[] = {
      {"killed as the mark goes to the disk", [](char what, int) {
         if (what == 'M') _exit(0);
         return 0;
       }, nullptr,
       0, nullptr},
      {"killed before its record takes its place", [](char what, int) {
         if (what == 'R') _exit(0);
         return 0;
       },
       nullptr, 0, nullptr},
      {"killed as the registry is written", nullptr,
       [](MString const& path) {
         if (Text(path).find("MInstallations.dat") != std::string::npos) _exit(0);
         return false;
       },
       0, nullptr},
      {"a registry write that fails (EIO)", nullptr,
       [](MString const& path) { return Text(path).find("MInstallations.dat") != std::string::npos; }, EIO,
       "Input/output error"},
      {"a registry write that fails (ENOSPC)", nullptr,
       [](MString const& path) { return Text(path).find("MInstallations.dat") != std::string::npos; }, ENOSPC,
       "Probably disk full"},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove_all(temp.At("t"));
    std::filesystem::remove_all(temp.At("root"));
    std::string const first = Replace(definition, "{F}", "a.txt");
    if (row.error == 0) {
      static Row const* killing;
      killing = &row;
      std::string const child = MRunInChild([&] {
        MSetCommitStepForTests(killing->step);
        MSetFileWriteFailureForTests(killing->write);
        Wizard(first);
        return std::string("not killed");
      });
      EXPECT_EQ(child, "");
    } else {
      MSetFileWriteFailureForTests(row.write, row.error);
      auto window = Wizard(first);
      MSetFileWriteFailureForTests(nullptr);
      ASSERT_EQ(window->currentPage, window->errorPage);
      EXPECT_TRUE(window->failed) << "the run's status is a failure";
      std::string const told = ErrorPageText(*window);
      EXPECT_EQ(told.rfind("The installation could not be entered in the registry of installations. ", 0), 0u) << told;
      EXPECT_NE(told.find(row.cause), std::string::npos) << told;
      EXPECT_NE(told.find("The installation in " + T() + "/Vendor/Demo has taken effect"), std::string::npos) << told;
      EXPECT_EQ(temp.ReadFile("t/Vendor/Demo/a.txt"), "x");
      EXPECT_TRUE(temp.Present("t/Vendor/Demo/setup.state"));
    }
    EXPECT_FALSE(registered());
    ASSERT_TRUE(temp.Present("t/Vendor/Demo/setup.state.journal"));
    {
      MFileLock lock;
      ASSERT_TRUE(MTakeRunLock(lock, temp.M("t/Vendor/Demo/setup.state")));
    }
    EXPECT_FALSE(temp.Present("t/Vendor/Demo/setup.state.journal"));
    EXPECT_TRUE(temp.Present("t/Vendor/Demo/setup.state"));
    ASSERT_TRUE(registered()) << "the next run writes the entry";
    EXPECT_EQ(Compact(registry), "<Installations><DemoProduct path=\"" + T() + "/Vendor/Demo\"/></Installations>");
    boxes.clear();
    auto over = Wizard(Replace(definition, "{F}", "b.txt"));
    EXPECT_EQ(Text(over->currentPage->ID), "onsuccess");
    MXmlItem state;
    state.Load(temp.M("t/Vendor/Demo/setup.state"));
    EXPECT_EQ(Listing(state, T()), "files {T}/Vendor/Demo[b.txt create a.txt leave] time -");
  }
}

// An old copy the commit cannot remove (the system refuses it) leaves the installation standing:
// the success page says where the copy is and that the next run removes it, and the journal stays
// for that run. The same installation again succeeds over it and leaves no copy and no journal.
TEST_F(ProcessingPageTest, AnOldCopyTheCommitCannotRemoveIsToldAndTheNextRunRemovesIt) {
  std::string const definition =
      R"(<setup name="P"><directory id="d" name="D" path="{T}/d"/><files enabled="1" destination="{d}">)"
      R"(<file name="a.txt" op="create" content="{V} a"/></files>)"
      R"(<onsuccess><info type="success"/></onsuccess><onerror><info type="error"/></onerror></setup>)";
  auto version = [&](char const* v) { return Replace(definition, "{V}", v); };
  auto successText = [](MSetupWindow& window) {
    return Replace(Text(dynamic_cast<MInfoSetupPage&>(*window.currentPage).infoText->GetContent().GetText()),
                   "&quot;", "\"");
  };
  auto oldCopies = [&] {
    std::vector<std::string> found;
    for (auto const& [path, content] : enginetest::Snapshot(T()))
      if (path.find(".msetup-old") != std::string::npos) found.push_back(path);
    return found;
  };
  ASSERT_EQ(Text(Wizard(version("old"))->currentPage->ID), "onsuccess");
  MSetCommitStepForTests([](char what, int index) { return what == 'O' && index == 0 ? EPERM : 0; });
  auto window = Wizard(version("new"));
  MSetCommitStepForTests(nullptr);
  ASSERT_EQ(Text(window->currentPage->ID), "onsuccess");
  EXPECT_EQ(temp.ReadFile("t/d/a.txt"), "new a");
  std::vector<std::string> const left = oldCopies();
  ASSERT_EQ(left.size(), 1u);
  std::string const told = successText(*window);
  std::string const sentence = "<p>An old copy of a replaced file was left at \"" + T() + "/" + left[0] +
                               "\"; the next run of the installer removes it.";
  EXPECT_EQ(told.substr(told.size() - std::min(told.size(), sentence.size())), sentence) << told;
  EXPECT_TRUE(temp.Present("t/d/setup.state.journal"));
  window.reset();

  auto again = Wizard(version("new"));
  ASSERT_EQ(Text(again->currentPage->ID), "onsuccess");
  EXPECT_EQ(successText(*again).find("An old copy"), std::string::npos);
  EXPECT_EQ(oldCopies(), std::vector<std::string>{});
  EXPECT_FALSE(temp.Present("t/d/setup.state.journal"));
  EXPECT_EQ(temp.ReadFile("t/d/a.txt"), "new a");
}

TEST_F(ProcessingPageTest, AnInstallationOverAnEarlierOneKeepsWhatThatOneInstalled) {
  std::string const definition =
      R"(<setup name="Demo Product"><directory id="d" name="D" path="{T}/d"/><files enabled="1" destination="{d}">)"
      R"(<file name="b.txt" op="create" content="b"/><file name="both.txt" op="create" content="2"/>)"
      R"(<dir name="Sub" op="create"><file name="n.txt" op="create" content="n"/></dir></files></setup>)";
  std::string const fresh = "files {T}/d[b.txt create both.txt create Sub create[n.txt create]] time -";
  std::string const full =
      R"(<setup name="Demo Product" mainpath="{T}/d" adminrights="1" time="2031-01-01 00:00:00">)"
      R"(<files enabled="1" currentpath="{T}/d"><file name="a.txt" op="create" filestart="0" filesize="1"/>)"
      R"(<file name="both.txt" op="create"/><file name="gone.txt" op="delete"/><file name="../out" op="create"/>)"
      R"(<dir name="Sub" op="create"><file name="s.txt" op="update"/></dir><dir name="Old" op="create">)"
      R"(<file name="o.txt" op="create"/></dir></files><files enabled="0" currentpath="{T}/off">)"
      R"(<file name="never.txt" op="create"/></files><files enabled="1" currentpath="{T}/elsewhere">)"
      R"(<file name="e.txt" op="create"/></files><package name="P1" time="2031-02-01 00:00:00"/>)"
      R"(<package name="P1" time="2031-02-01 00:00:00"/></setup>)";
  struct Row {
    char const* name;
    std::string earlier;  // setup.state before; "link:" + text: a link to a file with the text
    std::string listing;
  } const rows[] = {
      {"the same product",
       full,
       "files {T}/d[b.txt create both.txt create Sub create[n.txt create s.txt leave] a.txt leave Old leave[o.txt "
       "leave]] files {T}/elsewhere[e.txt leave] package P1 time 2031-01-01 00:00:00"},
      {"its installation name in other spacing and case",
       R"(<setup name="X" installationname="demo  PRODUCT"><files enabled="1" currentpath="{T}/d">)"
       R"(<file name="a.txt" op="create"/></files></setup>)",
       "files {T}/d[b.txt create both.txt create Sub create[n.txt create] a.txt leave] time -"},
      // Its installation stays its own: nothing is written there.
      {"another product", Replace(full, "Demo Product", "Other Product"), "refused"},
      {"a record that cannot be read", "<setup name=\"Demo Product\"><files", fresh},
      {"a link to a record", "link:" + full, fresh},
  };
  for (Row const& row : rows) {
    std::filesystem::remove_all(temp.At("t"));
    std::filesystem::remove_all(temp.At("root"));
    // The registry names the folder for the product, as the earlier installation left it.
    temp.WriteFile(std::string(Global) + "/MInstallations.dat",
                   "<Installations><DemoProduct path=\"" + T() + "/d\"/></Installations>");
    std::string const earlier = Replace(row.earlier.substr(row.earlier.rfind("link:", 0) == 0 ? 5 : 0), "{T}", T());
    if (row.earlier.rfind("link:", 0) == 0) {
      temp.WriteFile("t/elsewhere.state", earlier);
      std::filesystem::create_directories(temp.At("t/d"));
      ASSERT_EQ(symlink(temp.At("t/elsewhere.state").c_str(), temp.At("t/d/setup.state").c_str()), 0);
    } else {
      temp.WriteFile("t/d/setup.state", earlier);
    }
    auto window = Wizard(definition);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{}) << row.name;
    if (row.listing == "refused") {
      ASSERT_EQ(window->currentPage, window->errorPage) << row.name;
      EXPECT_NE(ErrorPageText(*window).find("\"" + T() + "/d\" holds the installation of Other Product."),
                std::string::npos)
          << ErrorPageText(*window);
      EXPECT_EQ(temp.ReadFile("t/d/setup.state"), earlier) << row.name;
      EXPECT_EQ(temp.Names("t/d"), std::vector<std::string>{"setup.state"}) << row.name;
      continue;
    }
    EXPECT_NE(window->currentPage, window->errorPage) << row.name;
    MXmlItem state;
    state.Load(temp.M("t/d/setup.state"));
    EXPECT_EQ(Listing(state, T()), row.listing) << row.name;
    EXPECT_EQ(StateAttribute("t/d", "mainpath"), T() + "/d") << row.name;
    EXPECT_EQ(temp.ReadFile("t/d/b.txt"), "b") << row.name;
  }
}

// An earlier record is taken in only where it is provably the earlier installation's own: the
// registry names its folder for the product and nobody but root (and the user installed for)
// could have written it or changed the folders on its way. Here it names another user's files
// and root's, as a planted record would: none of them enters the new record, the log says why,
// and the removal of the new installation leaves them. A huge sparse record is refused by its
// size before it is read.
TEST_F(ProcessingPageTest, AnEarlierRecordOthersCouldHaveWrittenIsNotTakenIn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to write as another user";
  constexpr uid_t Other = 65534;
  std::string const definition =
      R"(<setup name="Demo Product"><directory id="d" name="D" path="{T}/d"/><files enabled="1" destination="{d}">)"
      R"(<file name="b.txt" op="create" content="b"/></files></setup>)";
  std::string const planted =
      R"(<setup name="Demo Product"><files enabled="1" currentpath="{T}/d"><file name="victim.txt" op="create"/>)"
      R"(<file name="rootfile.txt" op="create"/><dir name="victimdir" op="create"><file name="work.txt" )"
      R"(op="create"/></dir></files></setup>)";
  struct Row {
    char const* name;
    mode_t folderMode;
    bool byOther;        // the record is written by another user
    mode_t recordMode;
    std::string registered;  // the folder the registry names for the product
    char const* why;
  } const rows[] = {
      {"written by another user in a folder everyone may write (sticky)", 01777, true, 0644, "d",
       "a user other than root and the one installed for may write into its folder."},
      {"root's, in a folder everyone may write", 0777, false, 0644, "d",
       "a user other than root and the one installed for may write into its folder."},
      {"root's, and others may write it", 0755, false, 0666, "d",
       "a user other than root and the one installed for could have written it."},
      {"root's, where the registry names another folder", 0755, false, 0644, "elsewhere",
       "the registry of installations does not name this folder for the product."},
      {"root's, with no registry entry", 0755, false, 0644, "",
       "the registry of installations does not name this folder for the product."},
      {"a sparse file of 4 GiB", 0755, false, 0644, "d", "it is larger than an installation record can be."},
  };
  for (Row const& row : rows) {
    std::filesystem::remove_all(temp.At("t"));
    std::filesystem::remove_all(temp.At("root"));
    std::string registry = "<Installations>";
    if (!row.registered.empty()) registry += "<DemoProduct path=\"" + T() + "/" + row.registered + "\"/>";
    temp.WriteFile(std::string(Global) + "/MInstallations.dat", registry + "</Installations>");
    std::filesystem::create_directories(temp.At("t/d/victimdir"));
    ASSERT_EQ(chmod(temp.At("t/d").c_str(), row.folderMode), 0);
    // The other user reaches the folder.
    for (char const* on : {"", "t"}) ASSERT_EQ(chmod(temp.At(on).c_str(), 0755), 0);
    for (char const* victim : {"t/d/victim.txt", "t/d/victimdir/work.txt", "t/d/rootfile.txt"})
      temp.WriteFile(victim, "keep");
    ASSERT_EQ(lchown(temp.At("t/d/victim.txt").c_str(), Other, Other), 0);
    ASSERT_EQ(lchown(temp.At("t/d/victimdir").c_str(), Other, Other), 0);
    std::string const record = Replace(planted, "{T}", T());
    std::string const path = temp.At("t/d/setup.state");
    bool const sparse = std::string(row.name).find("sparse") != std::string::npos;
    if (row.byOther) {
      pid_t const child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        if (setgid(Other) != 0 || setuid(Other) != 0) _exit(2);
        int const fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, row.recordMode);
        _exit(fd >= 0 && write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size()) ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << row.name;
    } else if (sparse) {
      temp.WriteFile("t/d/setup.state", "");
      ASSERT_EQ(truncate(path.c_str(), 4ll << 30), 0);
    } else {
      temp.WriteFile("t/d/setup.state", record);
      ASSERT_EQ(chmod(path.c_str(), row.recordMode), 0);
    }

    auto const start = std::chrono::steady_clock::now();
    auto window = Wizard(definition);
    auto const took = std::chrono::steady_clock::now() - start;
    EXPECT_NE(window->currentPage, window->errorPage) << row.name;
    // Reading 4 GiB took over a minute; a refusal by size reads nothing.
    EXPECT_LT(took, std::chrono::seconds(3)) << row.name;
    MXmlItem state;
    state.Load(temp.M("t/d/setup.state"));
    EXPECT_EQ(Listing(state, T()), "files {T}/d[b.txt create] time -") << row.name;
    EXPECT_TRUE(Logged(std::string("Earlier installation record /d/setup.state not taken in: ") + row.why))
        << row.name << "\n" << temp.ReadFile("home/Library/Application Support/Quorvant/InstallerLog.txt");

    // The removal of what the record names leaves every file it did not install.
    MSetupProcessing removal;
    removal.Process(&state, nullptr, nullptr, nullptr, nullptr, totalBar, 1);
    EXPECT_FALSE(temp.Present("t/d/b.txt")) << row.name;
    for (char const* victim : {"t/d/victim.txt", "t/d/victimdir/work.txt", "t/d/rootfile.txt"})
      EXPECT_EQ(temp.ReadFile(victim), "keep") << row.name << ": " << victim;
  }
}

// A folder someone else makes between the look for missing folders and the making is theirs: the
// record lists only what the run's own mkdir made, so an uninstallation never takes theirs.
TEST(MadeFoldersTest, AFolderSomeoneElseMadeMeanwhileIsNotRecorded) {
  MTempFolder temp;
  std::string const base = temp.At("a");
  MXmlItem record;
  MMadeFolders::Start(record);
  std::vector<std::string> noted;
  MMadeFolders::Make(temp.M("a/b/c"), record, [&](MString const& folder) {
    noted.push_back(Text(folder));
    // The other party's folder appears as the run is about to make it.
    if (Text(folder) == base) std::filesystem::create_directory(base);
  });
  EXPECT_EQ(noted, (std::vector<std::string>{base, base + "/b", base + "/b/c"}));
  EXPECT_TRUE(std::filesystem::is_directory(base + "/b/c"));
  EXPECT_EQ(MMadeFolders::Get(record), (std::vector<std::string>{base + "/b", base + "/b/c"}));
}

namespace {
std::string swapRoot;  // the test's T()
}  // namespace

// Root installs over an earlier installation while a racer swaps a sub-folder of the product for
// a link: the run cannot reach the folder at its commit, so it ends on the error page naming the
// file, and what it reaches is the earlier installation, with no staged file beside it.
TEST_F(ProcessingPageTest, AFolderSwappedForALinkBeforeTheCommitEndsOnTheErrorPage) {
  std::string const definition =
      R"(<setup name="P"><directory id="d" name="D" path="{T}/d"/><files enabled="1" destination="{d}">)"
      R"(<file name="a.txt" op="create" content="{V} a"/><dir name="sub" op="create">)"
      R"(<file name="f0.bin" op="create" content="{V} f0"/><file name="f1.bin" op="create" content="{V} f1"/>)"
      R"(</dir></files><onerror><info type="error"/></onerror></setup>)";
  auto version = [&](char const* v) {
    std::string xml = definition;
    for (std::size_t at; (at = xml.find("{V}")) != std::string::npos;) xml.replace(at, 3, v);
    return xml;
  };
  auto first = Wizard(version("old"));
  ASSERT_NE(first->currentPage, first->errorPage);
  std::string const record = temp.ReadFile("t/d/setup.state");
  swapRoot = T();
  MSetCommitStepForTests([](char what, int index) {
    if (what == 'L' && index == 0) {
      std::filesystem::rename(swapRoot + "/d/sub", swapRoot + "/away");
      std::filesystem::create_directory_symlink(swapRoot + "/away", swapRoot + "/d/sub");
    }
    return 0;
  });
  auto window = Wizard(version("new"));
  MSetCommitStepForTests(nullptr);
  EXPECT_EQ(window->currentPage, window->errorPage);
  std::string const told = ErrorPageText(*window);
  EXPECT_NE(told.find("File \"" + T() + "/d/sub/f0.bin\" could not be created."), std::string::npos) << told;
  EXPECT_NE(told.find("replaced by a link"), std::string::npos) << told;
  EXPECT_EQ(temp.ReadFile("t/d/a.txt"), "old a");
  EXPECT_EQ(temp.ReadFile("t/away/f0.bin"), "old f0");
  EXPECT_EQ(temp.ReadFile("t/d/setup.state"), record);
  // Behind the link the run reaches nothing: what it staged there is the racer's folder's now,
  // and the page does not claim that nothing is left.
  EXPECT_EQ(told.find("nothing of it is left"), std::string::npos) << told;
  for (auto const& [path, content] : enginetest::Snapshot(T())) {
    if (path.rfind("away/", 0) != 0) {
      EXPECT_EQ(path.find(".msetup-"), std::string::npos) << path;
    }
  }
}
