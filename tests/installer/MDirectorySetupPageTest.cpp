// The directory page: defaults (an earlier installation, the default and its candidates), which
// folders are in use, the folders it writes, its errors and the browse button.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "WizardTestSupport.h"
#include "core/MEventBase.h"
#include "core/MException.h"
#include "installer/MDirectorySetupPage.h"
#include "installer/MSetupDefinition.h"
#include "io/MFile.h"
#include "io/MElevationTestSeam.h"
#include "io/MFileServicesTestSeam.h"
#include "lists/MDirectoryDialog.h"
#include "lists/MDirectoryTreeControl.h"
#include "gui/MLayoutGrid.h"
#include "gui/MWindows.h"
#include "widgets/MButton.h"
#include "widgets/MEdit.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MStatic.h"

using namespace wizardtest;

namespace {

// A files element that installs into the directory with the id.
std::string Uses(std::string const& id) { return "<files enabled=\"1\" destination=\"{" + id + "}/x\"/>"; }

class DirectoryPageTest : public WizardFixture {
protected:
  DirectoryPageTest() { MSetApplicationsFolderForTests(temp.M("apps")); }
  ~DirectoryPageTest() override { MSetApplicationsFolderForTests(MString()); }

  // A definition with the directories and the files elements, the directory page alone in the
  // chain with the chooser the test gives (none: the framework's).
  std::unique_ptr<MSetupWindow> Open(std::string const& body, std::string const& root = "",
                                     MDirectorySetupPage::DialogFactory dialogs = {}) {
    Load("<setup name=\"Demo Product\"" + root + "><onerror><info>failed</info></onerror>" + body + "</setup>");
    SinglePageChain const chain([&dialogs](MSetupWindow& window) {
      return new MDirectorySetupPage(&window, MString("directories"), dialogs);
    });
    return std::make_unique<MSetupWindow>(*library, chain);
  }
  static MDirectorySetupPage* Page(MSetupWindow& w) {
    return dynamic_cast<MDirectorySetupPage*>(FindControl(w, "directories"));
  }
  static std::string Current(MSetupWindow& w) { return w.currentPage ? Text(w.currentPage->ID) : std::string(); }
  static MXmlItem& Directory(MSetupWindow& w, int index = 0) {
    MPointerList<MXmlItem> list;
    MSetupDefinition::GetSubItems(w.GetDefinition(), MString("directory"), list);
    return *list[index];
  }
  static MXmlItem& Directory(MSetupWindow& w, std::string const& id) {
    MPointerList<MXmlItem> list;
    MSetupDefinition::GetSubItems(w.GetDefinition(), MString("directory"), list);
    for (int i = 0; i < list.GetCount(); ++i)
      if (Attribute(*list[i], "id") == id) return *list[i];
    throw std::runtime_error("no directory " + id);
  }
  static std::string Attribute(MXmlItem& item, char const* name) {
    return Text(item.GetAttribute(MString(name), MString("(absent)")));
  }
  struct Installation {
    std::string product;
    std::string folder;
    bool state = true;  // the folder holds setup.state
  };
  // The registry of installations holding exactly these (products named without spaces, as the
  // registry keeps them).
  void Register(std::vector<Installation> const& installations) {
    std::string registry;
    for (auto const& i : installations) {
      registry += "<" + i.product + " path=\"" + temp.At(i.folder) + "\"/>";
      std::filesystem::create_directories(temp.At(i.folder));
      if (i.state) temp.WriteFile(i.folder + "/setup.state", "<setup/>");
    }
    temp.WriteFile("root/Library/Application Support/Quorvant/MInstallations.dat",
                   "<Installations>" + registry + "</Installations>");
  }
  void Folder(std::string const& relative) { std::filesystem::create_directories(temp.At(relative)); }
  // The page with one folder "Program" in use, shown, after Next with the text typed ("T/" the
  // test's folder).
  std::unique_ptr<MSetupWindow> NextWithProgramFolder(std::string const& text) {
    auto w = Open(Paths("<directory id=\"a\" name=\"Program\" default=\"T/a\"/>" + Uses("a") +
                        "<onsuccess><info>done</info></onsuccess>"));
    w->Show();
    Page(*w)->edits[0]->SetText(Utf8(Paths(text)));
    Page(*w)->ProcessNextClick();
    return w;
  }
  // "T/" stands for the test's folder t, "H/" for HOME.
  std::string Paths(std::string text) const {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (i + 1 < text.size() && text[i + 1] == '/' && (text[i] == 'T' || text[i] == 'H')) {
        out += temp.At(text[i] == 'T' ? "t/" : "home/");
        ++i;
      } else {
        out += text[i];
      }
    }
    return out;
  }
};

}  // namespace

// ---- defaults ----

TEST_F(DirectoryPageTest, DefaultsInTheirOrder) {
  struct Case {
    char const* name;
    std::string id;
    std::string attributes;  // "T/" stands for the temporary folder
    std::string children;
    std::vector<std::string> folders;
    std::vector<Installation> installed;
    std::string root;
    std::string expected;
  } const cases[] = {
      {"an earlier installation wins for the main folder", "Destination", "default=\"T/exists\"", "", {"exists"},
       {{"DemoProduct", "t/old"}}, "", "T/old"},
      {"found under the installation name", "destination", "default=\"T/exists\"", "", {"exists"},
       {{"DemoProduct", "t/old"}, {"Inst", "t/inst"}}, " installationname=\"Inst\"", "T/inst"},
      {"other ids never look for one", "data", "default=\"T/exists\"", "", {"exists"}, {{"DemoProduct", "t/old"}}, "",
       "T/exists"},
      {"defaultmac wins over default", "data", "default=\"T/a\" defaultmac=\"T/b\"", "", {"a", "b"}, {}, "", "T/b"},
      {"an existing default before the candidates", "data", "default=\"T/a\"", "<defaultmac>T/c</defaultmac>",
       {"a", "c"}, {}, "", "T/a"},
      {"the first existing candidate", "data", "default=\"T/none/a\"",
       "<defaultmac>T/m1</defaultmac><defaultmac>T/c2</defaultmac><defaultmac>T/c3</defaultmac>", {"c2", "c3"}, {},
       "", "T/c2"},
      {"a default whose parent exists before the candidates' parents", "data", "default=\"T/p/a\"",
       "<defaultmac>T/q/c</defaultmac>", {"p", "q"}, {}, "", "T/p/a"},
      {"the first candidate whose parent exists", "data", "default=\"T/none/a\"",
       "<defaultmac>T/none/c1</defaultmac><defaultmac>T/q/c2</defaultmac><defaultmac>T/r/c3</defaultmac>",
       {"q", "r"}, {}, "", "T/q/c2"},
      {"nothing exists: the default all the same", "data", "default=\"T/none/a\"",
       "<defaultmac>T/none/c</defaultmac>", {}, {}, "", "T/none/a"},
      {"a registry entry without setup.state is no installation", "destination", "default=\"T/exists\"", "",
       {"exists"}, {{"DemoProduct", "t/old", false}}, "", "T/exists"},
      {"home expanded, trailing separator removed", "data", "default=\"~/Products/\"", "", {}, {}, "",
       "H/Products"},
      {"path macros expanded", "data", "default=\"{userdata}/Sub\"", "", {}, {}, "",
       "H/Library/Application Support/Quorvant/Sub"},
  };
  for (Case const& c : cases) {
    std::filesystem::remove_all(temp.At("t"));
    std::filesystem::remove_all(temp.At("root"));
    for (auto const& folder : c.folders) Folder("t/" + folder);
    Register(c.installed);
    auto w = Open(Paths("<directory id=\"" + c.id + "\" name=\"To\" " + c.attributes + ">" + c.children +
                          "</directory>" + Uses(c.id)),
                  c.root);
    MDirectorySetupPage* page = Page(*w);
    ASSERT_NE(page, nullptr) << c.name;
    ASSERT_EQ(Current(*w), "directories") << c.name;
    ASSERT_EQ(page->edits.GetCount(), 1) << c.name;
    EXPECT_EQ(Text(page->edits[0]->GetText()), Paths(c.expected)) << c.name;
  }
}

// ---- errors ----

TEST_F(DirectoryPageTest, ErrorsOnEnteringGoToTheErrorPage) {
  struct Case {
    char const* name;
    std::string body;
    char const* message;
  } const cases[] = {
      {"no default", "<directory id=\"data\" name=\"To\"/>" + Uses("data"),
       "Could not find required attribute (default)."},
      {"no default and no earlier installation", "<directory id=\"destination\" name=\"To\"/>" + Uses("destination"),
       "Could not find required attribute (default)."},
      {"an enabled files element without destination",
       "<directory id=\"data\" name=\"To\" default=\"/d\"/><files enabled=\"1\"/>" + Uses("data"),
       "Could not find required attribute (destination)."},
      {"an enabled copy without destination",
       "<directory id=\"data\" name=\"To\" default=\"/d\"/><files><copy enabled=\"1\"/></files>" + Uses("data"),
       "Could not find required attribute (destination)."},
  };
  for (Case const& c : cases) {
    Calls calls;
    AnswerInto(calls, 0);
    auto w = Open(c.body);
    EXPECT_EQ(calls, (Calls{std::string("box: ") + c.message})) << c.name;
    EXPECT_EQ(Current(*w), "onerror") << c.name;
    EXPECT_FALSE(Page(*w)->Flags.Visible) << c.name;
    EXPECT_EQ(system.GetPendingActionCount(), 0) << c.name;
  }
}

TEST_F(DirectoryPageTest, ADirectoryWithoutIdOrNameStopsTheWizard) {
  struct Case {
    char const* directory;
    char const* message;
  } const cases[] = {
      {"<directory name=\"To\" default=\"/d\"/>", "Could not find required attribute (id)."},
      {"<directory id=\"data\" default=\"/d\"/>", "Could not find required attribute (name)."},
  };
  for (Case const& c : cases) {
    std::string message;
    Load(std::string("<setup name=\"P\">") + c.directory + "</setup>");
    try {
      MSetupWindow window(*library);
    } catch (MException const& e) {
      message = Text(e.message);
    }
    EXPECT_EQ(message, c.message);
  }
}

// ---- usage ----

TEST_F(DirectoryPageTest, FoldersInUse) {
  Folder("t");
  struct Case {
    char const* name;
    std::string body;
    bool shown;
    int edits;
    std::vector<std::string> available;  // of each directory
    std::vector<std::string> paths;      // after going on ("(absent)" when not written)
    bool hidden = false;
  } const cases[] = {
      {"every directory elsewhere", "<directory id=\"a\" name=\"A\" mac=\"0\" default=\"T/a\"/>" + Uses("a"), false,
       0, {"0"}, {"(absent)"}},
      {"used by no enabled component",
       "<directory id=\"a\" name=\"A\" default=\"T/a\"/><files destination=\"{a}/x\"/>"
       "<files enabled=\"1\" destination=\"T/elsewhere\"/>",
       false, 1, {"0"}, {"T/a"}},
      {"only the copy of a disabled files element",
       "<directory id=\"a\" name=\"A\" default=\"T/a\"/><files destination=\"T/x\">"
       "<copy enabled=\"1\" destination=\"{a}/c\"/></files>",
       true, 1, {"1"}, {"T/a"}},
      {"the macro in another case", "<directory id=\"Data\" name=\"A\" default=\"T/a\"/>" + Uses("dATA"), true, 1,
       {"1"}, {"T/a"}},
      {"hidden and in use", "<directory id=\"a\" name=\"A\" Hidden=\"1\" default=\"T/a\"/>" + Uses("a"), true, 1,
       {"1"}, {"T/a"}, true},
      {"64-bit only: never gets controls",
       "<directory id=\"a\" name=\"A\" x64=\"1\" default=\"T/a\"/><directory id=\"b\" name=\"B\" default=\"T/b\"/>" +
           Uses("a") + Uses("b"),
       true, 1, {"0", "1"}, {"(absent)", "T/b"}},
      {"one of two in use", "<directory id=\"a\" name=\"A\" default=\"T/a\"/><directory id=\"b\" name=\"B\" default=\"T/b\"/>" +
           Uses("b"), true, 2, {"0", "1"}, {"T/a", "T/b"}},
  };
  for (Case const& c : cases) {
    auto w = Open(Paths(c.body));
    MDirectorySetupPage& page = *Page(*w);
    EXPECT_EQ(Current(*w) == "directories", c.shown) << c.name;
    ASSERT_EQ(page.edits.GetCount(), c.edits) << c.name;
    for (std::size_t i = 0; i < c.available.size(); ++i)
      EXPECT_EQ(Attribute(Directory(*w, static_cast<int>(i)), "Available"), c.available[i]) << c.name << " " << i;
    for (int i = 0; i < page.edits.GetCount(); ++i) {
      std::string const id = Text(page.edits[i]->ID);
      bool const used = Attribute(Directory(*w, id), "Available") == "1";
      EXPECT_EQ(page.edits[i]->Flags.Enabled, used) << c.name;
      EXPECT_EQ(page.browseButtons[i]->Flags.Enabled, used) << c.name;
      for (std::string const control : {"label", "", "browse"})
        EXPECT_EQ(FindControl(page, (id + control).c_str())->Flags.Visible, !c.hidden) << c.name << " " << control;
      EXPECT_EQ(FindControl(page, (id + "info").c_str()) == nullptr, c.hidden) << c.name;
    }
    if (c.shown) page.ProcessNextClick();
    for (std::size_t i = 0; i < c.paths.size(); ++i)
      EXPECT_EQ(Attribute(Directory(*w, static_cast<int>(i)), "path"), Paths(c.paths[i])) << c.name << " " << i;
  }
}

TEST_F(DirectoryPageTest, TheRowsOfTheGrid) {
  auto w = Open("<directory id=\"a\" name=\"Program\" default=\"/d\">Where it &lt;b&gt;goes&lt;/b&gt;.</directory>"
                "<directory id=\"b\" name=\"Hidden one\" Hidden=\"1\" default=\"/e\"/>" +
                Uses("a") + Uses("b"));
  MDirectorySetupPage& page = *Page(*w);
  auto* header = dynamic_cast<MStaticHeader*>(FindControl(page, "header"));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(Text(header->GetContent().GetText()),
            "<left><l1><cgreen>Specify installation directories, then click Next.</left><p>");
  auto* caption = dynamic_cast<MStatic*>(FindControl(page, "alabel"));
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(Text(caption->GetContent().GetText()), "Program");
  EXPECT_EQ(caption->Font, MStdFont::Bold);
  MEdit& edit = *page.edits[0];
  EXPECT_EQ(Text(edit.ID), "a");
  EXPECT_NE(edit.KeyboardButton, nullptr);
  EXPECT_EQ(edit.MinimalClientSize.x, 300);
  auto* browse = dynamic_cast<MButton*>(FindControl(page, "abrowse"));
  ASSERT_EQ(browse, page.browseButtons[0]);
  EXPECT_EQ(Text(browse->GetContent().GetText()), "Browse");
  EXPECT_EQ(browse->LayoutRatio.x, 0);
  auto* info = dynamic_cast<MStaticMultiLine*>(FindControl(page, "ainfo"));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(Text(info->GetContent().GetText()), "<i>Where it <b>goes</b>.");
  EXPECT_TRUE(info->Flags.Plastic);

  // Three columns: caption, edit, button; the description below the edit over two columns; the
  // hidden directory's row without one.
  MLayoutGrid* grid = nullptr;
  for (int i = 0; i < page.Layouts.GetCount() && !grid; ++i) grid = dynamic_cast<MLayoutGrid*>(page.Layouts[i]);
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->Columns, 3);
  ASSERT_EQ(grid->Rows.GetCount(), 3);
  std::vector<std::vector<std::string>> cells;
  for (int r = 0; r < grid->Rows.GetCount(); ++r) {
    cells.emplace_back();
    for (int col = 0; col < 3; ++col) {
      MControl* cell = grid->Rows[r].Cells[col];
      cells.back().push_back(cell ? Text(cell->ID) : "-");
    }
  }
  EXPECT_EQ(cells, (std::vector<std::vector<std::string>>{
                       {"alabel", "a", "abrowse"}, {"-", "ainfo", "-"}, {"blabel", "b", "bbrowse"}}));
  EXPECT_EQ(MLayoutGrid::GetHSpan(*info), 2);
}

TEST_F(DirectoryPageTest, EachEntryStartsFromTheDefaultsAndNextWritesTheCorrectedFolder) {
  Folder("t");
  auto w = Open(Paths("<directory id=\"a\" name=\"A\" default=\"T/a\"/>" + Uses("a") + "<onstart><info>hi</info></onstart>"));
  w->currentPage->ProcessNextClick();
  MDirectorySetupPage& page = *Page(*w);
  ASSERT_EQ(w->currentPage, &page);
  page.edits[0]->SetText(Utf8(Paths("T/typed/")));
  page.ProcessPrevClick();
  EXPECT_EQ(Current(*w), "onstart");
  EXPECT_EQ(Attribute(Directory(*w, 0), "path"), "(absent)");
  w->currentPage->ProcessNextClick();
  ASSERT_EQ(w->currentPage, &page);
  EXPECT_EQ(Text(page.edits[0]->GetText()), Paths("T/a"));
  page.edits[0]->SetText(Utf8(Paths("T/typed/")));
  page.ProcessNextClick();
  EXPECT_EQ(Attribute(Directory(*w, 0), "path"), Paths("T/typed"));
}

// The page starts in its folder edit; a folder typed there and Return go on as Next does, the
// typed folder written.
TEST_F(DirectoryPageTest, ReturnInTheFolderEditGoesOn) {
  Folder("t");
  auto w = Open(Paths("<directory id=\"a\" name=\"A\" default=\"T/a\"/>" + Uses("a") +
                      "<onsuccess><info>done</info></onsuccess>"));
  w->Show();
  MDirectorySetupPage& page = *Page(*w);
  ASSERT_EQ(w->currentPage, &page);
  ASSERT_TRUE(page.edits[0]->IsFocused());
  system.PressKey(*w, 4, 0);  // End
  system.TypeText(*w, MString("b"));
  EXPECT_EQ(Text(page.edits[0]->GetText()), Paths("T/ab"));
  system.PressKey(*w, MSystemEventParams::KeyCodeReturn, 0);
  MEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(Current(*w), "onsuccess");
  EXPECT_EQ(Attribute(Directory(*w, 0), "path"), Paths("T/ab"));
}

// ---- folders refused ----

// Next refuses a folder in use that names no folder of its own (emptied, blanks, the root as
// typed or after correction, a folder name of blanks): a box says what to choose, the page stays
// with nothing recorded, and a real folder then goes on.
TEST_F(DirectoryPageTest, NextRefusesAnEmptyBlankOrRootFolder) {
  Folder("t");
  std::string const box =
      "box: Please enter a folder in the field \"Program\". Setup does not install into the root folder or into a "
      "folder whose name is empty or only blanks.";
  struct Case {
    char const* name;
    std::string text;  // typed into the edit; "T/" the test's folder
  } const cases[] = {
      {"emptied", ""},
      {"blanks", "   "},
      {"the root", "/"},
      {"the root after correction", "T/../../../../../../../../../../../../.."},
      {"a folder name of blanks", "T/ /Demo"},
      {"a folder name of no-break spaces", "T/\xC2\xA0\xC2\xA0/Demo"},
  };
  for (Case const& c : cases) {
    Calls calls;
    AnswerInto(calls, 0);
    auto w = NextWithProgramFolder(c.text);
    MDirectorySetupPage& page = *Page(*w);
    EXPECT_EQ(calls, Calls{box}) << c.name;
    EXPECT_EQ(Current(*w), "directories") << c.name;
    EXPECT_TRUE(page.Flags.Visible) << c.name;
    EXPECT_TRUE(page.edits[0]->IsFocused()) << c.name;
    EXPECT_EQ(Attribute(Directory(*w), "path"), "(absent)") << c.name;
    EXPECT_EQ(system.GetPendingActionCount(), 0) << c.name;

    page.edits[0]->SetText(Utf8(Paths("T/chosen")));
    page.ProcessNextClick();
    EXPECT_EQ(Current(*w), "onsuccess") << c.name;
    EXPECT_EQ(Attribute(Directory(*w), "path"), Paths("T/chosen")) << c.name;
  }
}

// Next refuses a folder that cannot be made, with its cause, before anything is made: a file in
// its place, a folder name longer than the system takes (told in lines that keep the box inside
// the screen). A text with ".." or not from the root is shown as the folder it names, in the edit
// and in a box, and the next Next goes on there.
TEST_F(DirectoryPageTest, NextTellsWhatCannotBeMadeAndWhereATextLeads) {
  Folder("t");
  temp.WriteFile("t/file", "x");
  MFile::SetCurrentPath(temp.M("t"));
  std::string const longName(300, 'x');
  struct Case {
    char const* name;
    std::string text;    // "T/" the test's folder, also the current one
    std::string box;     // a part of the box's text
    std::string folder;  // where the next Next goes on; empty: refused
  } const cases[] = {
      {"a file in the way", "T/file/Demo", "is a file, not a folder: Setup cannot install into it or below it.", ""},
      {"a folder name of 300 letters", "T/" + longName,
       "is longer than the 255 bytes a folder name may have.", ""},
      {"a text with ..", "T/a/../b", "box: The folder for \"Program\" is \"", "T/b"},
      {"a text not from the root", "rel/Demo", "box: The folder for \"Program\" is \"", "T/rel/Demo"},
  };
  for (Case const& c : cases) {
    Calls calls;
    AnswerInto(calls, 0);
    auto w = NextWithProgramFolder(c.text);
    MDirectorySetupPage& page = *Page(*w);
    ASSERT_EQ(calls.size(), 1u) << c.name;
    EXPECT_NE(calls[0].find(c.box), std::string::npos) << c.name << ": " << calls[0];
    // The box wraps its text where there is a blank or a line break: no run without one is wider
    // than a box of a quarter of a small screen.
    std::size_t longest = 0;
    for (std::size_t start = 0, end; start < calls[0].size(); start = end + 1) {
      end = std::min(calls[0].find_first_of(" \n", start), calls[0].size());
      longest = std::max(longest, end - start);
    }
    EXPECT_LE(longest, 60u) << c.name << ": " << calls[0];
    EXPECT_EQ(Current(*w), "directories") << c.name;
    EXPECT_EQ(Attribute(Directory(*w), "path"), "(absent)") << c.name;
    EXPECT_FALSE(temp.Present("t/" + longName)) << c.name;
    if (c.folder.empty()) continue;
    EXPECT_EQ(Text(page.edits[0]->GetText()), Paths(c.folder)) << c.name;
    page.ProcessNextClick();
    EXPECT_EQ(Current(*w), "onsuccess") << c.name;
    EXPECT_EQ(Attribute(Directory(*w), "path"), Paths(c.folder)) << c.name;
  }
}

// A product installed in one folder and now going into another: Next asks first, naming both
// folders and what becomes of the first; No keeps the page, Yes goes on. Into its own folder, or
// with no earlier installation, nothing is asked.
TEST_F(DirectoryPageTest, ASecondFolderForAnInstalledProductIsConfirmed) {
  std::string const question =
      "box: Demo Product is already installed in \"T/first\". That installation stays there: setup.app in that "
      "folder still removes or updates it, and an update package is installed into the new one only. Do you want to "
      "install Demo Product into \"T/second\" as well?";
  struct Case {
    char const* name;
    std::vector<Installation> installed;
    std::string typed;
    std::vector<int> answers;  // Yes 0, No 1
    Calls boxes;
    std::string path;  // recorded after the answers; "(absent)": the page stays
  } const cases[] = {
      {"No keeps the page", {{"DemoProduct", "t/first"}}, "T/second", {1}, {question}, "(absent)"},
      {"Yes goes on", {{"DemoProduct", "t/first"}}, "T/second", {0}, {question}, "T/second"},
      {"its own folder, written otherwise", {{"DemoProduct", "t/first"}}, "T/./first/", {}, {}, "T/first"},
      {"not installed", {}, "T/second", {}, {}, "T/second"},
      {"a registry entry without its state", {{"DemoProduct", "t/first", false}}, "T/second", {}, {}, "T/second"},
  };
  for (Case const& c : cases) {
    std::filesystem::remove_all(temp.At("t"));
    Folder("t");
    Register(c.installed);
    Calls calls;
    for (int answer : c.answers) AnswerInto(calls, answer);
    auto w = Open("<directory id=\"destination\" name=\"Folder\" default=\"/d\"/>" + Uses("destination") +
                  "<onsuccess><info>done</info></onsuccess>");
    MDirectorySetupPage& page = *Page(*w);
    page.edits[0]->SetText(Utf8(Paths(c.typed)));
    page.ProcessNextClick();
    Calls expected;
    for (auto const& b : c.boxes) expected.push_back(Paths(b));
    EXPECT_EQ(calls, expected) << c.name;
    EXPECT_EQ(Current(*w), c.path == "(absent)" ? "directories" : "onsuccess") << c.name;
    EXPECT_EQ(Attribute(Directory(*w), "path"), Paths(c.path)) << c.name;
    EXPECT_EQ(system.GetPendingActionCount(), 0) << c.name;
  }
}

// A folder of other items asks where the product goes. Both answers install (Yes into a folder of
// its own inside, No among the items), so Escape and a close of the box pick neither: the page
// stays with nothing recorded and its folder in the edit, focused.
TEST_F(DirectoryPageTest, AFolderOfOtherItemsAsksAndEscapeBacksOutToThePage) {
  std::string const question =
      "box: \"T/items\" already holds other items. Do you want to install Demo Product into a folder of its own "
      "inside it, \"T/items/Demo\"? No installs it among those items.";
  struct Case {
    char const* name;
    std::function<void(MControl&)> answer;  // given the box
    std::string path;                       // recorded; "(absent)": the page stays
  } const cases[] = {
      {"Yes", [this](MControl& box) { system.ClickControl(box, MString("Button0")); }, "T/items/Demo"},
      {"No", [this](MControl& box) { system.ClickControl(box, MString("Button1")); }, "T/items"},
      {"Escape", [this](MControl& box) { system.PressKey(box, MSystemEventParams::KeyCodeEscape, 0); }, "(absent)"},
      {"a close of the box",
       [](MControl& box) {
         MOnNotifyParams params(&box);
         box.OnCloseHandler(params);
       },
       "(absent)"},
  };
  for (Case const& c : cases) {
    std::filesystem::remove_all(temp.At("t"));
    temp.WriteFile("t/items/mine.txt", "x");
    Calls calls;
    system.ScriptCall([this, &calls, &c] {
      auto* box = dynamic_cast<MMessageDialogWindow*>(system.GetInnermostModalWindow());
      ASSERT_NE(box, nullptr);
      calls.push_back("box: " + Text(box->InfoStatic->GetContent().GetText()));
      c.answer(*box);
    });
    auto w = Open("<directory id=\"destination\" name=\"Folder\" default=\"/d/Demo\"/>" + Uses("destination") +
                  "<onsuccess><info>done</info></onsuccess>");
    w->Show();
    MDirectorySetupPage& page = *Page(*w);
    page.edits[0]->SetText(Utf8(Paths("T/items")));
    page.ProcessNextClick();
    EXPECT_EQ(calls, Calls{Paths(question)}) << c.name;
    EXPECT_EQ(Current(*w), c.path == "(absent)" ? "directories" : "onsuccess") << c.name;
    EXPECT_EQ(Attribute(Directory(*w), "path"), Paths(c.path)) << c.name;
    EXPECT_EQ(system.GetPendingActionCount(), 0) << c.name;
    if (c.path != "(absent)") continue;
    EXPECT_EQ(Text(page.edits[0]->GetText()), Paths("T/items")) << c.name;
    EXPECT_TRUE(page.edits[0]->IsFocused()) << c.name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.At("t/items")),
                            std::filesystem::directory_iterator()),
              1)
        << c.name << ": nothing made";
  }
}

// A main folder that holds another product's installation is refused with a box that names that
// product, and nothing is written there; the product's own installation is updated in its place
// without a question. A record someone else could have written decides nothing: the folder
// counts by its items, as with any file they could have put there.
TEST_F(DirectoryPageTest, AFolderOfAnotherProductIsRefused) {
  std::string const refusal =
      "box: \"T/p\" holds the installation of Other. Setup does not install Demo Product into another product's "
      "folder: please choose another folder.";
  std::string const question =
      "box: \"T/p\" already holds other items. Do you want to install Demo Product into a folder of its own inside "
      "it, \"T/p/Demo\"? No installs it among those items.";
  struct Case {
    char const* name;
    std::string record;
    mode_t recordMode;
    std::vector<int> answers;  // to the boxes, in order
    Calls boxes;
    std::string path;  // recorded; "(absent)": the page stays
  } const cases[] = {
      {"another product's", "<setup name=\"Other\"/>", 0644, {0}, {refusal}, "(absent)"},
      {"the product's own", "<setup name=\"Demo Product\"/>", 0644, {}, {}, "T/p"},
      {"the product's own, written otherwise", "<setup name=\"demoproduct\"/>", 0644, {}, {}, "T/p"},
      {"another product's that anyone could have written", "<setup name=\"Other\"/>", 0666, {1}, {question}, "T/p"},
      {"one that names no product", "<setup/>", 0644, {1}, {question}, "T/p"},
  };
  for (Case const& c : cases) {
    std::filesystem::remove_all(temp.At("t"));
    temp.WriteFile("t/p/setup.state", c.record);
    ASSERT_EQ(chmod(temp.At("t/p/setup.state").c_str(), c.recordMode), 0);
    temp.WriteFile("t/p/setup.app/Contents/Info.plist", "other");
    temp.WriteFile("t/p/data.txt", "other");
    Calls calls;
    for (int answer : c.answers) AnswerInto(calls, answer);
    auto w = Open("<directory id=\"destination\" name=\"Folder\" default=\"/d/Demo\"/>" + Uses("destination") +
                  "<onsuccess><info>done</info></onsuccess>");
    MDirectorySetupPage& page = *Page(*w);
    page.edits[0]->SetText(Utf8(Paths("T/p")));
    page.ProcessNextClick();
    Calls expected;
    for (auto const& b : c.boxes) expected.push_back(Paths(b));
    EXPECT_EQ(calls, expected) << c.name;
    EXPECT_EQ(Current(*w), c.path == "(absent)" ? "directories" : "onsuccess") << c.name;
    EXPECT_EQ(Attribute(Directory(*w), "path"), Paths(c.path)) << c.name;
    EXPECT_EQ(system.GetPendingActionCount(), 0) << c.name;
    EXPECT_EQ(temp.ReadFile("t/p/setup.state"), c.record) << c.name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.At("t/p")), std::filesystem::directory_iterator()),
              3)
        << c.name << ": nothing made";
  }
}

// An elevated run reaches the folder as the user it acts for would: a link of theirs (in a folder
// of theirs, which the installation never follows) is refused on the page, saying where it leads
// and whether they may change that folder, before any question about the items there.
TEST_F(DirectoryPageTest, ALinkOfTheUsersIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act for another user";
  constexpr uid_t Nobody = 65534;
  struct Case {
    char const* name;
    uid_t targetOwner;
    std::string box;
  } const cases[] = {
      {"to a folder of root's", 0,
       "box: \"H/link\" is a link to \"T/r\", a folder you may not change. Please choose a folder of your own."},
      {"to a folder of the user's", Nobody,
       "box: \"H/link\" is a link to \"T/r\". Setup does not install through a link in a folder that users other "
       "than root may change: please enter the folder it leads to."},
  };
  for (Case const& c : cases) {
    std::filesystem::remove_all(temp.At("t"));
    std::filesystem::remove_all(temp.At("home/link"));
    temp.WriteFile("t/r/item.txt", "x");
    Folder("home");
    for (char const* on : {"", "t", "home"}) ASSERT_EQ(chmod(temp.At(on).c_str(), 0755), 0);
    ASSERT_EQ(lchown(temp.At("t/r").c_str(), c.targetOwner, c.targetOwner), 0);
    ASSERT_EQ(lchown(temp.At("home").c_str(), Nobody, Nobody), 0);
    std::filesystem::create_directory_symlink(temp.At("t/r"), temp.At("home/link"));
    MSetElevationForTests(Nobody, Nobody, temp.M("home"));
    Calls calls;
    AnswerInto(calls, 0);
    auto w = Open("<directory id=\"destination\" name=\"Folder\" default=\"/d/Demo\"/>" + Uses("destination") +
                  "<onsuccess><info>done</info></onsuccess>");
    MDirectorySetupPage& page = *Page(*w);
    page.edits[0]->SetText(Utf8(Paths("H/link")));
    page.ProcessNextClick();
    MClearElevationForTests();
    EXPECT_EQ(calls, Calls{Paths(c.box)}) << c.name;
    EXPECT_EQ(Current(*w), "directories") << c.name;
    EXPECT_EQ(Attribute(Directory(*w), "path"), "(absent)") << c.name;
    EXPECT_EQ(system.GetPendingActionCount(), 0) << c.name;
  }
}

// ---- browsing ----

namespace {

// What the scripted chooser saw and how it answers.
struct ChooserScript {
  int modalValue = MModalValue::Ok;
  std::string picked;
  bool fail = false;
  std::vector<std::string> seen;  // "caption root", then the selected start folder
};

class ScriptedChooser : public MDirectorySetupPage::DirectoryDialog {
public:
  explicit ScriptedChooser(ChooserScript& script) : script_(script) {}
  void SetSelectedPath(MString const& path) override { script_.seen.push_back(Text(path)); }
  int DoModal(MControl*) override {
    if (script_.fail) MThrow(0, "The folder tree cannot be read.");
    return script_.modalValue;
  }
  MString GetPath() override { return Utf8(script_.picked); }

private:
  ChooserScript& script_;
};

MDirectorySetupPage::DialogFactory Scripted(ChooserScript& script) {
  return [&script](MString const& caption, MString const& root) {
    script.seen.push_back(Text(caption) + " " + Text(root));
    return std::make_unique<ScriptedChooser>(script);
  };
}

}  // namespace

TEST_F(DirectoryPageTest, BrowsingKeepsTheLastFolderName) {
  struct Case {
    char const* name;
    std::string text;  // in the edit before browsing
    int modalValue;
    std::string picked;
    std::string start;  // the folder the chooser starts on
    std::string result;
  } const cases[] = {
      {"a parent folder", "/base/X", MModalValue::Ok, "/q", "/base/X", "/q/X"},
      {"a folder of that name in another case", "/base/X", MModalValue::Ok, "/q/x", "/base/X", "/q/x"},
      {"a text ending in a separator", "/base/X/", MModalValue::Ok, "/q", "/base/X", "/q/X"},
      {"an empty text", "", MModalValue::Ok, "/q", "/", "/q"},
      {"cancelled", "/base/X", MModalValue::Cancel, "/q", "/base/X", "/base/X"},
  };
  for (Case const& c : cases) {
    ChooserScript script;
    script.modalValue = c.modalValue;
    script.picked = c.picked;
    auto w = Open("<directory id=\"a\" name=\"A\" default=\"/d\"/>" + Uses("a"), "", Scripted(script));
    MDirectorySetupPage& page = *Page(*w);
    ASSERT_EQ(w->currentPage, &page) << c.name;
    page.edits[0]->SetText(Utf8(c.text));
    auto& button = dynamic_cast<MButton&>(*page.browseButtons[0]);
    button.OnButtonClick.Execute(MEventProcessor::Global, MOnClickParams(&button, 0, 0));
    MEventProcessor::Global.ExecuteEvents();
    EXPECT_EQ(script.seen, (std::vector<std::string>{"Select directory /", c.start})) << c.name;
    EXPECT_EQ(Text(page.edits[0]->GetText()), c.result) << c.name;
  }
}

TEST_F(DirectoryPageTest, AFailingChooserIsReportedAndThePageStays) {
  ChooserScript script;
  script.fail = true;
  auto w = Open("<directory id=\"a\" name=\"A\" default=\"/d\"/>" + Uses("a"), "", Scripted(script));
  MDirectorySetupPage& page = *Page(*w);
  Calls calls;
  AnswerInto(calls, 0);
  page.edits[0]->SetText(MString("/base/X"));
  auto& button = dynamic_cast<MButton&>(*page.browseButtons[0]);
  button.OnButtonClick.Execute(MEventProcessor::Global, MOnClickParams(&button, 0, 0));
  MEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(calls, (Calls{"box: The folder tree cannot be read."}));
  EXPECT_EQ(Text(page.edits[0]->GetText()), "/base/X");
  EXPECT_EQ(w->currentPage, &page);
  EXPECT_TRUE(page.Flags.Visible);
  EXPECT_EQ(system.GetPendingActionCount(), 0);
  // The user goes on as before.
  page.ProcessNextClick();
  EXPECT_EQ(Attribute(Directory(*w, 0), "path"), "/base/X");
  EXPECT_EQ(w->RunModal(), MModalValue::Ok);
}

TEST_F(DirectoryPageTest, BrowsingWithTheFrameworksDialog) {
  Folder("t/base/X");
  Folder("t/q");
  struct Case {
    char const* button;
    std::string result;
  } const cases[] = {{"okbutton", "T/q/X"}, {"cancelbutton", "T/base/X"}};
  for (Case const& c : cases) {
    auto w = Open(Paths("<directory id=\"a\" name=\"A\" default=\"T/base/X\"/>" + Uses("a")));
    MDirectorySetupPage& page = *Page(*w);
    std::string caption, id, start;
    system.ScriptCall([&] {
      auto* dialog = dynamic_cast<MDirectoryDialog*>(system.GetInnermostModalWindow());
      ASSERT_NE(dialog, nullptr);
      caption = Text(dialog->Caption);
      id = Text(dialog->ID);
      start = Text(dialog->Tree->GetPath(dialog->Tree->SelectedItem));
      dialog->Tree->SetSelectedPath(Utf8(Paths("T/q")), 1);
    });
    system.ScriptClick(MString(), MString(c.button));
    auto& button = dynamic_cast<MButton&>(*page.browseButtons[0]);
    button.OnButtonClick.Execute(MEventProcessor::Global, MOnClickParams(&button, 0, 0));
    MEventProcessor::Global.ExecuteEvents();
    EXPECT_EQ(system.GetPendingActionCount(), 0) << c.button;
    EXPECT_EQ(caption, "Select directory") << c.button;
    EXPECT_EQ(id, "Directory_") << c.button;
    EXPECT_EQ(start, Paths("T/base/X")) << c.button;
    EXPECT_EQ(Text(page.edits[0]->GetText()), Paths(c.result)) << c.button;
  }
}

// The chooser keeps its window's state between runs; a second Browse still starts at the folder
// in the field, not at the one picked the first time.
TEST_F(DirectoryPageTest, BrowsingAgainStartsAtTheFieldsFolder) {
  Folder("t/base/X");
  Folder("t/q");
  // Windows keep their state as the program's do: in the module's folder of the user's data.
  MWindowsInstance->Module = &app;
  struct Forget {
    ~Forget() { MWindowsInstance->Module = nullptr; }
  } const forget;
  auto w = Open(Paths("<directory id=\"a\" name=\"A\" default=\"T/base/X\"/>" + Uses("a")));
  MDirectorySetupPage& page = *Page(*w);
  std::vector<std::string> starts;
  for (char const* field : {"T/base/X", "T/base/X"}) {
    page.edits[0]->SetText(Utf8(Paths(field)));
    system.ScriptCall([&] {
      auto* dialog = dynamic_cast<MDirectoryDialog*>(system.GetInnermostModalWindow());
      ASSERT_NE(dialog, nullptr);
      starts.push_back(Text(dialog->Tree->GetPath(dialog->Tree->SelectedItem)));
      dialog->Tree->SetSelectedPath(Utf8(Paths("T/q")), 1);
    });
    system.ScriptClick(MString(), MString("okbutton"));
    auto& button = dynamic_cast<MButton&>(*page.browseButtons[0]);
    button.OnButtonClick.Execute(MEventProcessor::Global, MOnClickParams(&button, 0, 0));
    MEventProcessor::Global.ExecuteEvents();
    EXPECT_EQ(Text(page.edits[0]->GetText()), Paths("T/q/X"));
  }
  EXPECT_EQ(starts, (std::vector<std::string>{Paths("T/base/X"), Paths("T/base/X")}));
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}
