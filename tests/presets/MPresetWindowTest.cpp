#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MDateTime.h"
#include "core/MError.h"
#include "gui/MControl.h"
#include "gui/MLayouts.h"
#include "gui/MWindowsModule.h"
#include "io/MModuleInstance.h"
#include "lists/MXmlKeywords.h"
#include "presets/MPresetManagerT.h"
#include "richtext/MContent.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MSandboxFolder.h"
#include "tests/support/MTestText.h"
#include "tests/widgets/KeyboardTestSupport.h"
#include "widgets/MEdit.h"
#include "widgets/MSplitter.h"
#include "widgets/RegisterWidgets.h"

namespace {

using presettest::Compact;
using presettest::Parse;

// Named presets stored through MXmlStore.
class WindowSynth : public MPresetBaseT<MEventTarget> {
public:
  bool SavePreset(MXmlItem& preset, int index, MControl* parent, char silent) {
    if (!MPresetBaseT<MEmptyClass>::SavePreset(preset, index, parent, silent)) return false;
    MXmlStore store(1, preset);
    Store(store);
    return true;
  }
  void Store(MXmlStore& store) { store.Store(MString("level"), level, 0.5); }

  double level = 0.5;
};

struct PresetWindowModuleHolder {
  MWindowsModule module_;
};

class PresetWindowTest : public PresetWindowModuleHolder,
                         public SandboxFolderTest,
                         public guitest::HeadlessMachine<rttest::FontStyle> {
protected:
  using Window = MPresetManagerT<WindowSynth>::PresetWindow;

  void SetUp() override {
    SandboxFolderTest::SetUp();
    RegisterWidgets();
    RegisterXmlKeywords();
    module_.name = "synth";
    MApplicationInstance = &module_;
    windows.Module = &module_;
    manager.Initialize(synth, MString("TestSynth"), &host);
  }
  void TearDown() override {
    windows.Module = nullptr;
    MApplicationInstance = nullptr;
    SandboxFolderTest::TearDown();
  }

  static std::string FileName() { return std::string(UserData) + "/synth/TestSynthpresets.xml"; }
  void WritePresets(std::string const& body, std::string const& rootAttributes = std::string()) {
    WriteFile(FileName(), "<TestSynthpresets" + rootAttributes + ">" + body + "</TestSynthpresets>");
  }
  Window& Open() { return *manager.SelectPreset(&host); }

  // The rows of the list as their texts.
  static std::vector<std::string> Rows(Window& window) {
    std::vector<std::string> rows;
    for (int i = 0; i < window.List->GetCount(); ++i) rows.push_back(Text(window.List->GetItem(i)->Content.GetText()));
    return rows;
  }
  // The folders the tree shows, top down, by their painted texts.
  static std::vector<std::string> Folders(Window& window) {
    std::vector<std::string> names;
    for (MPresetTree* item = window.Tree->GetFirstItem(); item; item = window.Tree->GetNextVisibleItem(item))
      names.push_back(Text(item->GetContent(nullptr, 0).GetText()));
    return names;
  }
  static MPresetTree* Folder(Window& window, std::string const& path) {
    MPresetTree* item = window.RootFolder;
    size_t start = 0;
    while (item && start < path.size()) {
      size_t const end = std::min(path.find('/', start), path.size());
      int const index = window.Tree->GetItemByID(*item, MString(path.substr(start, end - start).c_str()));
      item = index < 0 ? nullptr : item->GetSubItemAt(index);
      start = end + 1;
    }
    return item;
  }
  static void SelectFolder(Window& window, std::string const& path) {
    window.Tree->SetSelectedItem(Folder(window, path), 1);
    guitest::PumpEvents();
  }
  static bool Enabled(MControl& parent, char const* id) {
    MControl* control = kbdtest::Find(parent, id);
    EXPECT_NE(control, nullptr) << id;
    return control && control->Flags.Enabled;
  }

  MControl host{nullptr, MString("host")};
  WindowSynth synth;
  MPresetManagerT<WindowSynth> manager;
};

TEST_F(PresetWindowTest, TheFirstRootPresetDecidesOnNamesRenameAndInformation) {
  struct Row {
    char const* body;
    bool named;
  };
  Row const rows[] = {
      {"<preset name=\"a\"/><Directory Name=\"F\"><preset level=\"1\"/></Directory>", true},
      {"<Directory Name=\"F\"><preset name=\"a\"/></Directory>", false},
      {"<preset level=\"1\"/><preset name=\"b\"/>", false},
  };
  for (Row const& row : rows) {
    WritePresets(row.body);
    Window& window = Open();
    EXPECT_EQ(Text(window.ID), "Presets_TestSynth");
    EXPECT_EQ(window.List->Children.GetCount() - 1, row.named ? 6 : 5) << row.body << " (and the scroll bar)";
    EXPECT_EQ(window.RenameButton != nullptr, row.named) << row.body;
    EXPECT_EQ(window.Info != nullptr, row.named) << row.body;
    EXPECT_EQ(kbdtest::Find(window, "info") != nullptr, row.named) << row.body;
  }
}

TEST_F(PresetWindowTest, AMissingFileShowsTheDefaultFolderAloneInItalics) {
  Window& window = Open();
  EXPECT_EQ(Folders(window), std::vector<std::string>{"Default"});
  EXPECT_EQ(window.Tree->SelectedItem, window.RootFolder);
  EXPECT_EQ(window.List->GetCount(), 0);
  EXPECT_EQ(window.RootFolder->GetContent(nullptr, 0).Data().font, MStdFont::Italic);
  EXPECT_EQ(Text(window.File.GetName()), "Presets_TestSynthpresets");
  EXPECT_FALSE(Present(FileName()));
}

TEST_F(PresetWindowTest, OpeningCompressesPlainPresetsIntoTheFileOnly) {
  WritePresets("<preset name=\"a\" level=\"0.25\"/><Directory Name=\"F\"><preset name=\"b\" level=\"1\"/></Directory>");
  Open();
  MXmlItem written;
  Parse(written, ReadFile(FileName()));
  MXmlItem& a = *written.GetSubItemAt(0);
  EXPECT_EQ(Text(a.GetAttribute(MString("compressed"), MString())), "1");
  MXmlItem plain;
  MPresetManagerBase::Expand(a, plain);
  EXPECT_EQ(Compact(plain), "<preset level=\"0.25\" name=\"a\"/>");

  // Already compressed: not written again, whatever its layout.
  std::string const compressed = "<TestSynthpresets >" + Compact(written) + "</TestSynthpresets>";
  WriteFile(FileName(), compressed);
  Open();
  EXPECT_EQ(ReadFile(FileName()), compressed);
}

TEST_F(PresetWindowTest, FoldersSortIgnoringCaseAndHideTheRandomizerAtEveryDepth) {
  WritePresets(
      "<Directory Name=\"gamma\"/><Directory Name=\"RANDOMIZER\"><Directory Name=\"x\"/></Directory>"
      "<Directory Name=\"Beta\"><Directory Name=\"randomizer multi\"/><Directory Name=\"b2\"/></Directory>"
      "<directory Name=\"alpha\"/><Directory Name=\"Randomizer Multi\"/>");
  Window& window = Open();
  EXPECT_EQ(Folders(window), (std::vector<std::string>{"Default", "alpha", "Beta", "b2", "gamma"}));
  MPresetTree* beta = Folder(window, "beta");
  ASSERT_NE(beta, nullptr);
  EXPECT_EQ(beta->GetPrevious(), Folder(window, "alpha"));
  EXPECT_EQ(beta->GetNext(), Folder(window, "gamma"));
  EXPECT_EQ(beta->GetDepth(), 1);

  window.Save();
  MXmlItem written;
  Parse(written, ReadFile(FileName()));
  EXPECT_NE(Compact(written).find("<Directory Name=\"RANDOMIZER\"><Directory Name=\"x\"/></Directory>"),
            std::string::npos);
  EXPECT_NE(Compact(written).find("<Directory Name=\"randomizer multi\"/>"), std::string::npos);
}

TEST_F(PresetWindowTest, NamesDifferingInCaseSitTogetherAndASavedIdFindsTheFirst) {
  WritePresets("<Directory Name=\"b\"/><Directory Name=\"Abc\"/><Directory Name=\"a\"/><Directory Name=\"abc\"/>");
  Window& window = Open();
  std::vector<std::string> folders = Folders(window);
  ASSERT_EQ(folders.size(), 5u);
  EXPECT_EQ(folders[1], "a");
  EXPECT_EQ(MLocale::CompareStringsNoCS(MString(folders[2].c_str()), MString("abc")), 0);
  EXPECT_EQ(MLocale::CompareStringsNoCS(MString(folders[3].c_str()), MString("abc")), 0);
  EXPECT_EQ(folders[4], "b");

  MXmlItem state;
  Parse(state, "<tree><selected><item id=\"ABC\"/></selected></tree>");
  window.Tree->LoadState(state);
  EXPECT_EQ(window.Tree->SelectedItem, window.RootFolder->GetSubItemAt(1));
}

TEST_F(PresetWindowTest, TheTreeMovesTheSelectionAndRestoresPathsToTheNearestFolder) {
  WritePresets("<Directory Name=\"A\"><Directory Name=\"B\"><preset name=\"b\"/></Directory></Directory>");
  Window& window = Open();
  SelectFolder(window, "A/B");
  EXPECT_EQ(Rows(window), std::vector<std::string>{"b"});

  // Closing A: the selection moves to it quietly, so the list still shows B's presets.
  int selections = 0;
  struct Counter : MEventTarget {
    int* count;
    void On(MOnNotifyParams&) { ++*count; }
  } counter;
  counter.count = &selections;
  window.Tree->OnSelect.Add(&counter, &Counter::On);
  window.Tree->ToggleOpenItem(Folder(window, "A"));
  guitest::PumpEvents();
  EXPECT_EQ(window.Tree->SelectedItem, Folder(window, "A"));
  EXPECT_EQ(selections, 0);
  EXPECT_EQ(Rows(window), std::vector<std::string>{"b"});

  MXmlItem state;
  Parse(state, "<tree open=\"1\"><selected><item id=\"A\"/><item id=\"gone\"/></selected></tree>");
  window.Tree->LoadState(state);
  guitest::PumpEvents();
  EXPECT_EQ(window.Tree->SelectedItem, Folder(window, "A"));
  EXPECT_EQ(selections, 1);
  EXPECT_TRUE(Rows(window).empty());
}

TEST(PresetTreeTest, SearchFindsTheItemOfAnElementAndDeletingLeavesTheXml) {
  MXmlItem file;
  Parse(file, "<r><Directory Name=\"b\"><Directory Name=\"c\"/></Directory><Directory Name=\"a\"/></r>");
  std::string const before = Compact(file);
  auto* root = new MPresetTree;
  root->Load(file);
  MXmlItem& c = *file.GetSubItemAt(0)->GetSubItemAt(0);
  EXPECT_EQ(root->Search(&file), root);
  EXPECT_EQ(root->Search(&c), root->GetSubItemAt(1)->GetSubItemAt(0));
  EXPECT_EQ(root->Search(file.GetSubItemAt(1)), root->GetSubItemAt(0));
  MXmlItem foreign;
  EXPECT_EQ(root->Search(&foreign), nullptr);
  root->GetSubItemAt(1)->DeleteSubItem(0);
  EXPECT_THROW(root->DeleteSubItem(2), MException);
  delete root;
  EXPECT_EQ(Compact(file), before);
}

TEST(PresetTreeTest, AFolderWithoutNameStopsTheBuildingKeepingWhatWasMade) {
  MXmlItem file;
  Parse(file, "<r><Directory Name=\"a\"/><Directory><Directory Name=\"x\"/></Directory></r>");
  MPresetTree root;
  try {
    root.Load(file);
    ADD_FAILURE() << "no exception";
  } catch (MException const& error) {
    EXPECT_EQ(Text(error.message), "Could not find required attribute (Name).");
  }
  EXPECT_EQ(root.GetSubItemCount(), 1);
}

TEST_F(PresetWindowTest, ButtonsFollowTheFolderAndItsRows) {
  WritePresets(
      "<preset name=\"a\" info=\"first\"/><preset name=\"b\"/><Directory Name=\"Empty\"/>"
      "<Directory Name=\"Full\"><preset name=\"c\"/></Directory>");
  Window& window = Open();
  EXPECT_FALSE(Enabled(*window.Tree, "rename"));
  EXPECT_FALSE(Enabled(*window.Tree, "delete"));
  for (char const* id : {"add", "export", "import"}) EXPECT_TRUE(Enabled(*window.Tree, id)) << id;
  for (char const* id : {"load", "loadrandom", "add", "rename", "replace", "delete"})
    EXPECT_TRUE(Enabled(*window.List, id)) << id;

  window.List->SetSelected(0, 1);
  guitest::PumpEvents();
  EXPECT_EQ(Text(window.Info->GetText()), "first");
  window.List->SetSelected(1, 1);
  guitest::PumpEvents();
  EXPECT_EQ(Text(window.Info->GetText()), "");
  window.List->SetSelected(0, 1);
  guitest::PumpEvents();

  SelectFolder(window, "Empty");
  EXPECT_EQ(Text(window.Info->GetText()), "first") << "no row keeps the text";
  EXPECT_TRUE(Enabled(*window.Tree, "rename"));
  EXPECT_TRUE(Enabled(*window.Tree, "delete"));
  for (char const* id : {"load", "loadrandom", "rename", "replace", "delete"})
    EXPECT_FALSE(Enabled(*window.List, id)) << id;
  EXPECT_TRUE(Enabled(*window.List, "add"));

  SelectFolder(window, "Full");
  EXPECT_EQ(Rows(window), std::vector<std::string>{"c"});
  EXPECT_TRUE(Enabled(*window.List, "load"));
}

TEST_F(PresetWindowTest, NamesAreReadFromTheStoredPreset) {
  WritePresets(
      "<preset name=\"a\"/><preset level=\"1\"/><preset name=\"\"/>"
      "<preset name=\"z\" compressed=\"1\">NOT HEXADECIMAL</preset>");
  Window& window = Open();
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"a", "Unnamed preset", "z"}));
  EXPECT_GE(window.List->ColumnWidth, 10 + 1);
}

}  // namespace
