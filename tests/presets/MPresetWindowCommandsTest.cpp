// The preset window's commands on the headless system with scripted answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <zlib.h>

#include "core/MRand.h"
#include "io/MFileWriteTestSeam.h"
#include "lists/MFileDialog.h"
#include "presets/MPresetImportTestSeam.h"
#include "presets/MPresetManagerTImpl.h"
#include "tests/lists/ListTestSupport.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/presets/PresetWindowTestSupport.h"
#include "tests/support/MChildProcess.h"
#include "widgets/MEdit.h"

namespace {

using presettest::Compact;
using presettest::Parse;

class PresetCommandTest : public presetwindowtest::PresetWindowTest {
protected:
  void TearDown() override {
    MSetFileWriteFailureForTests(nullptr);
    MSetImportFailureForTests(nullptr);
    MSetImportCommittedFailureForTests(nullptr);
    PresetWindowTest::TearDown();
  }
  // The preset file as compact XML, compressed presets expanded.
  std::string FileTree() {
    MXmlItem root;
    Parse(root, ReadFile(FileName()));
    MXmlItem::RecursiveIterator walk;
    walk.Reset(root);
    for (MXmlItem* item = walk.GetNext(); item; item = walk.GetNext()) {
      if (!item->HasAttribute(MString("compressed"))) continue;
      MXmlItem plain;
      MPresetManagerBase::Expand(*item, plain);
      item->SetValue(MString());
      item->DeleteAttribute(MString("compressed"));
      // The stored "name" and "info" are the preset's; the compressed value keeps those it was made with.
      for (int i = 0; i < plain.GetAttributes().GetCount(); ++i)
        if (!item->HasAttribute(plain.GetAttributes()[i]->name))
          item->SetAttribute(plain.GetAttributes()[i]->name, plain.GetAttributes()[i]->value);
    }
    return Compact(root);
  }
  // Answers the next question with yes or no.
  void Answer(bool yes, char const* question) {
    std::string const text = question;
    system.ScriptCall([this, text] {
      auto* box = dynamic_cast<MMessageDialogWindow*>(system.GetInnermostModalWindow());
      ASSERT_NE(box, nullptr) << text << " / " << Text(system.GetInnermostModalWindow()->ID);
      EXPECT_EQ(Text(box->InfoStatic->GetContent().GetText()), text);
    });
    system.ScriptClick(MString(), MString(yes ? "Button0" : "Button1"));
  }
  // Chooses the file in the next file dialog (a path below the sandbox) and confirms.
  void ChooseFile(std::string const& relative) { presetwindowtest::ScriptChoosePresetFile(system, At(relative)); }
  void CancelFile() { system.ScriptEndModal(MModalValue::Cancel); }
  void Click(MControl& parent, char const* id) {
    auto* button = dynamic_cast<MButton*>(kbdtest::Find(parent, id));
    ASSERT_NE(button, nullptr) << id;
    button->OnButtonClick.ExecuteImmediately(MOnClickParams(button, 0, 0));
    EXPECT_EQ(system.GetPendingActionCount(), 0) << id << ": the script was not used up";
  }
};

TEST_F(PresetCommandTest, DoubleClickEnterAndLoadLoadTheSelectedPreset) {
  WritePresets(
      "<preset name=\"a\" level=\"0.1\"/><preset name=\"b\" level=\"0.2\"/>"
      "<preset name=\"d\" compressed=\"1\">78DA00</preset><Directory Name=\"Empty\"/>");
  Window& window = Open();
  struct Row {
    char const* how;
    std::function<void()> fire;
  };
  Row const rows[] = {
      {"double-click", [&] { window.List->OnDoubleClick.ExecuteImmediately(MOnClickParams(window.List, 0, 0)); }},
      {"enter", [&] { window.List->OnActivate.ExecuteImmediately(MOnNotifyParams(window.List)); }},
      {"load", [&] { Click(*window.List, "load"); }},
  };
  for (Row const& row : rows) {
    synth.level = 0.5;
    manager.State->CurrentPresetID = MString();
    window.List->SetSelected(1, 0);
    row.fire();
    EXPECT_DOUBLE_EQ(synth.level, 0.2) << row.how;
    EXPECT_EQ(Text(manager.State->CurrentPresetID), "b") << row.how;
  }

  // A damaged preset: the error is shown and the preset does not become current.
  window.List->SetSelected(2, 0);
  listtest::ScriptMessageBox(system, "Source compressed stream has invalid content.");
  Click(*window.List, "load");
  EXPECT_EQ(Text(manager.State->CurrentPresetID), "b");

  SelectFolder(window, "Empty");
  for (Row const& row : rows) {
    row.fire();
    EXPECT_EQ(Text(manager.State->CurrentPresetID), "b") << row.how << " without a row";
  }
}

TEST_F(PresetCommandTest, TheRandomButtonDrawsARowQuietly) {
  WritePresets(
      "<preset name=\"a\" info=\"A\" level=\"0.1\"/><preset name=\"b\" level=\"0.2\"/><preset name=\"c\" level=\"0.3\"/>"
      "<Directory Name=\"One\"><preset name=\"o\" level=\"0.9\"/></Directory>");
  Window& window = Open();
  window.List->SetSelected(0, 1);
  guitest::PumpEvents();
  double const levels[] = {0.1, 0.2, 0.3};
  for (unsigned seed : {1u, 7u, 12345u, 0xFFFFFFFFu}) {
    MRand::Global = seed;
    unsigned const row = ((seed * 214013u + 2531011u) >> 16) % 3u;
    Click(*window.List, "loadrandom");
    guitest::PumpEvents();
    EXPECT_EQ(window.List->SelectedIndex, static_cast<int>(row)) << seed;
    EXPECT_DOUBLE_EQ(synth.level, levels[row]) << seed;
    EXPECT_EQ(Text(window.Info->GetText()), "A") << "no selection event";
  }
  SelectFolder(window, "One");
  Click(*window.List, "loadrandom");
  EXPECT_DOUBLE_EQ(synth.level, 0.9);
}

TEST_F(PresetCommandTest, AddingNamesTheNewPresetAndClosesTheWindow) {
  WritePresets(
      "<preset name=\"r\"/><Directory Name=\"F\"><preset name=\"1\"/><preset name=\"2\"/><preset name=\"3\"/>"
      "<preset name=\"4\"/></Directory>");
  Window& window = Open();
  std::string const before = ReadFile(FileName());
  SelectFolder(window, "F");
  system.ScriptCall([this] {
    auto* dialog = dynamic_cast<MEditTextDialog*>(system.GetInnermostModalWindow());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog->Editor->GetText()), "Preset 5");
  });
  system.ScriptClick(MString(), MString("Cancel"));
  Click(*window.List, "add");
  EXPECT_EQ(ReadFile(FileName()), before) << "cancelled: nothing written";
  EXPECT_EQ(window.File.GetSubItemAt(1)->GetSubItemCount(), 4);

  synth.level = 0.75;
  AnswerText("Fifth");
  Click(*window.List, "add");
  EXPECT_EQ(FileTree(),
            "<TestSynthpresets><preset name=\"r\"/><Directory Name=\"F\"><preset name=\"1\"/><preset name=\"2\"/>"
            "<preset name=\"3\"/><preset name=\"4\"/><preset info=\"\" level=\"0.75\" name=\"Fifth\"/></Directory>"
            "</TestSynthpresets>");
  EXPECT_EQ(Text(manager.State->CurrentPresetID), "F~Fifth");
  EXPECT_FALSE(window.IsWindowVisible());

  Window& again = Open();
  SelectFolder(again, "");
  AnswerText("Top");
  Click(*again.List, "add");
  EXPECT_NE(FileTree().find("</Directory><preset info=\"\" level=\"0.75\" name=\"Top\"/></TestSynthpresets>"),
            std::string::npos) << FileTree();
}

TEST_F(PresetCommandTest, ReplaceRenameAndDeleteChangeOnlyTheirPreset) {
  WritePresets("<preset name=\"a\" info=\"keep\" level=\"0.1\"/><preset name=\"b\" level=\"0.2\"/>");
  manager.State->CurrentPresetID = MString("b");
  Window& window = Open();

  window.List->SetSelected(0, 0);
  Answer(false, "Are you sure you want to replace selected preset?");
  Click(*window.List, "replace");
  synth.level = 0.9;
  Answer(true, "Are you sure you want to replace selected preset?");
  Click(*window.List, "replace");
  EXPECT_EQ(FileTree(),
            "<TestSynthpresets><preset info=\"keep\" level=\"0.9\" name=\"a\"/><preset level=\"0.2\" name=\"b\"/>"
            "</TestSynthpresets>");
  EXPECT_EQ(Text(manager.State->CurrentPresetID), "a");
  EXPECT_FALSE(window.IsWindowVisible());

  Window& second = Open();
  second.List->SetSelected(1, 0);
  system.ScriptCall([this] {
    auto* dialog = dynamic_cast<MEditTextDialog*>(system.GetInnermostModalWindow());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog->Editor->GetText()), "b");
    dialog->Editor->SetText(MString());
    dialog->SecondEditor->SetText(MString("new info"));
  });
  system.ScriptClick(MString(), MString("Ok"));
  Click(*second.List, "rename");
  EXPECT_EQ(Rows(second), (std::vector<std::string>{"a", "Unnamed preset"}));
  EXPECT_EQ(Text(second.Info->GetText()), "new info");
  EXPECT_EQ(Text(manager.State->CurrentPresetID), "");

  manager.State->CurrentPresetID = MString("a");
  second.List->SetSelected(0, 0);
  Answer(true, "Are you sure you want to delete selected preset?");
  Click(*second.List, "delete");
  EXPECT_EQ(Rows(second), std::vector<std::string>{"Unnamed preset"});
  EXPECT_EQ(FileTree(), "<TestSynthpresets><preset info=\"new info\" level=\"0.2\" name=\"\"/></TestSynthpresets>");
  EXPECT_EQ(Text(manager.State->CurrentPresetID), "a") << "the current preset is left alone";
}

TEST_F(PresetCommandTest, FoldersAreAddedAsTypedRenamedAndDeletedWithEverythingInThem) {
  WritePresets(
      "<Directory Name=\"Keep\"/><Directory Name=\"Gone\"><preset name=\"p\"/><Directory Name=\"Sub\"/>"
      "<Directory Name=\"Randomizer\"><preset name=\"r\"/></Directory></Directory>");
  Window& window = Open();
  SelectFolder(window, "Keep");
  for (char const* name : {"Twin", "Twin"}) {
    AnswerText(name);
    Click(*window.Tree, "add");
    SelectFolder(window, "Keep");
  }
  system.ScriptClick(MString(), MString("Ok"));
  Click(*window.Tree, "add");
  EXPECT_EQ(Text(window.Tree->SelectedItem->Name), "New folder ");
  EXPECT_EQ(window.Tree->SelectedItem->GetParent(), Folder(window, "Keep"));

  SelectFolder(window, "Gone");
  AnswerText("Gone for good");
  Click(*window.Tree, "rename");
  EXPECT_EQ(Text(Folder(window, "Gone for good")->Element->GetAttribute(MString("Name"), MString())), "Gone for good");

  SelectFolder(window, "Gone for good/Sub");
  window.Tree->FirstVisibleItem = Folder(window, "Gone for good/Sub");
  SelectFolder(window, "Gone for good");
  Answer(false, "Are you sure you want to delete selected folder including all presets and subfolders?");
  Click(*window.Tree, "delete");
  EXPECT_NE(Folder(window, "Gone for good"), nullptr);
  Answer(true, "Are you sure you want to delete selected folder including all presets and subfolders?");
  Click(*window.Tree, "delete");
  EXPECT_EQ(window.Tree->SelectedItem, window.RootFolder);
  EXPECT_EQ(window.Tree->FirstVisibleItem, window.RootFolder) << "the top row was inside the deleted folder";
  window.Tree->Actualise();
  EXPECT_EQ(FileTree(),
            "<TestSynthpresets><Directory Name=\"Keep\"><Directory Name=\"Twin\"/><Directory Name=\"Twin\"/>"
            "<Directory Name=\"New folder \"/></Directory></TestSynthpresets>");

  Window& reopened = Open();
  EXPECT_EQ(Folders(reopened), (std::vector<std::string>{"Default", "Keep", "New folder ", "Twin", "Twin"}));
}

TEST_F(PresetCommandTest, ExportWritesTheFolderAndImportReplacesAnotherFoldersContents) {
  WritePresets(
      "<preset name=\"top\"/><Directory Name=\"Randomizer\"><preset name=\"r\"/></Directory>"
      "<Directory Name=\"Src\" Extra=\"1\"><preset name=\"s\" level=\"0.3\"/><Directory Name=\"Deep\"/></Directory>"
      "<Directory Name=\"Dst\"><preset name=\"old\"/></Directory>",
      " ExchangeIndex=\"4\"");
  Window& window = Open();

  // The root: the whole copy, randomizer and root attributes included, indented and plain.
  ChooseFile("root-export.mpresets");
  Click(*window.Tree, "export");
  std::string const whole = ReadFile("root-export.mpresets");
  EXPECT_EQ(whole.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
  EXPECT_NE(whole.find("ExchangeIndex=\"4\""), std::string::npos);
  EXPECT_NE(whole.find("Randomizer"), std::string::npos);
  EXPECT_NE(whole.find("\n\t<preset compressed=\"1\" name=\"top\">"), std::string::npos) << "indented";

  window.Tree->SetSelectedItem(nullptr, 0);
  Click(*window.Tree, "export");
  Click(*window.Tree, "import");

  SelectFolder(window, "Src");
  CancelFile();
  Click(*window.Tree, "export");
  EXPECT_FALSE(Present("src"));
  ChooseFile("src");
  Click(*window.Tree, "export");
  ASSERT_TRUE(Present("src.mpresets")) << "the filter's extension is added";

  SelectFolder(window, "Dst");
  ChooseFile("src.mpresets");
  Answer(false,
         "This function will replace remove all presets in selected directory and replace them with presets loaded "
         "from the file. Are you sure you want to continue?");
  Click(*window.Tree, "import");
  EXPECT_EQ(Folder(window, "Dst")->GetSubItemCount(), 0);

  window.Tree->FirstVisibleItem = Folder(window, "Src");
  ChooseFile("src.mpresets");
  Answer(true,
         "This function will replace remove all presets in selected directory and replace them with presets loaded "
         "from the file. Are you sure you want to continue?");
  Click(*window.Tree, "import");
  EXPECT_EQ(window.Tree->SelectedItem, window.RootFolder);
  EXPECT_EQ(window.Tree->FirstVisibleItem, window.RootFolder);
  EXPECT_NE(Folder(window, "Dst/Deep"), nullptr);
  MXmlItem written;
  Parse(written, ReadFile(FileName()));
  MXmlItem& dst = *written.GetSubItemAt(3);
  EXPECT_EQ(Text(dst.GetAttribute(MString("Name"), MString())), "Dst");
  EXPECT_EQ(Text(dst.GetSubItemAt(0)->GetAttribute(MString("compressed"), MString())), "1") << "compressed on saving";
  EXPECT_NE(FileTree().find("<Directory Name=\"Dst\"><preset level=\"0.3\" name=\"s\"/><Directory Name=\"Deep\"/>"),
            std::string::npos);

  // Into the root: the root keeps its attributes.
  ChooseFile("src.mpresets");
  Answer(true,
         "This function will replace remove all presets in selected directory and replace them with presets loaded "
         "from the file. Are you sure you want to continue?");
  Click(*window.Tree, "import");
  EXPECT_EQ(FileTree(),
            "<TestSynthpresets ExchangeIndex=\"4\"><preset level=\"0.3\" name=\"s\"/><Directory Name=\"Deep\"/>"
            "</TestSynthpresets>");
}

TEST_F(PresetCommandTest, ImportRefusesWhatTheTreeCouldNotReadBeforeAsking) {
  WritePresets("<Directory Name=\"Dst\"><preset name=\"old\"/></Directory>");
  WriteFile("nameless.mpresets",
            "<Directory Name=\"x\"><Directory Name=\"A\"><Directory><preset "
            "name=\"p\"/></Directory></Directory></Directory>");
  WriteFile("weights.mpresets",
            "<Directory Name=\"x\"><Directory Name=\"randomizer multi\"><Directory Probability=\"5\"><preset "
            "name=\"p\"/></Directory>"
            "</Directory><preset name=\"q\"/></Directory>");
  WriteFile("empty.mpresets", "<?xml version=\"1.0\"?>");
  WriteFile("foreign.mpresets", "<foo><bar/></foo>");
  Window& window = Open();
  std::string const before = ReadFile(FileName());
  struct Row {
    char const* file;
    char const* folder;
    std::string message;
  };
  Row const rows[] = {
      {"nameless.mpresets", "Dst", "Could not find required attribute (Name)."},
      {"empty.mpresets", "Dst", "The XML does not contain any elements."},
      {"foreign.mpresets", "Dst", "Invalid file contents. The file holds no exported preset folder."},
      {"foreign.mpresets", "", "Invalid file contents. The file holds no exported preset folder."},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(std::string(row.file) + " into \"" + row.folder + "\"");
    SelectFolder(window, row.folder);
    ChooseFile(row.file);
    listtest::ScriptMessageBox(system, row.message);
    Click(*window.Tree, "import");
    EXPECT_EQ(ReadFile(FileName()), before);
    EXPECT_EQ(Folders(window), (std::vector<std::string>{"Default", "Dst"}));
    SelectFolder(window, "Dst");
    EXPECT_EQ(Rows(window), std::vector<std::string>{"old"});
  }

  MXmlItem none;
  try {
    MPresetWindowBase::LoadImportFile(MUtf8(At("missing.mpresets")), none, 0);
    ADD_FAILURE() << "a missing file was read";
  } catch (MException const& error) {
    EXPECT_EQ(Text(error.message), "File \"" + At("missing.mpresets") + "\" could not be open. Make sure it exists.");
  }

  ChooseFile("weights.mpresets");
  Answer(true,
         "This function will replace remove all presets in selected directory and replace them with presets loaded "
         "from the file. Are you sure you want to continue?");
  Click(*window.Tree, "import");
  EXPECT_NE(ReadFile(FileName()).find("Probability=\"5\""), std::string::npos);
  EXPECT_EQ(Folder(window, "Dst")->GetSubItemCount(), 0) << "the randomizer folder is hidden";
  EXPECT_NE(ReadFile(FileName()).find("<preset compressed=\"1\" name=\"q\">"), std::string::npos)
      << "plain imported presets are compressed";
}

// An import takes what an export writes, a folder or a preset file's root whoever named it, and
// of it only the folders and presets; whatever else the file holds stays out of the preset file.
// An exported empty folder empties the folder it is imported into.
TEST_F(PresetCommandTest, AnImportTakesTheFoldersAndPresetsOfAnExport) {
  std::string const base =
      "<preset name=\"top\"/><Directory Name=\"Dst\"><preset name=\"old\"/><Directory Name=\"Sub\"/>"
      "</Directory>";
  struct Row {
    char const* file;
    char const* dst;
  };
  Row const rows[] = {
      {"<Directory Name=\"Src\"><bar/><preset name=\"n\" level=\"0.3\"/><Directory Name=\"Deep\"><baz><preset "
       "name=\"lost\"/></baz><preset name=\"m\"/></Directory><Directory Name=\"Randomizer\"><Directory "
       "Name=\"w\"/><qux/></Directory></Directory>",
       "<Directory Name=\"Dst\"><preset level=\"0.3\" name=\"n\"/><Directory Name=\"Deep\"><preset name=\"m\"/>"
       "</Directory><Directory Name=\"Randomizer\"><Directory Name=\"w\"/></Directory></Directory>"},
      {"<TestSynthpresets ExchangeIndex=\"2\"><preset name=\"a\"/></TestSynthpresets>",
       "<Directory Name=\"Dst\"><preset name=\"a\"/></Directory>"},
      {"<Presets_OtherSynthpresets><preset name=\"b\"/></Presets_OtherSynthpresets>",
       "<Directory Name=\"Dst\"><preset name=\"b\"/></Directory>"},
      {"<presets><preset name=\"c\"/></presets>", "<Directory Name=\"Dst\"><preset name=\"c\"/></Directory>"},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.file);
    WritePresets(base);
    WriteFile("export.mpresets", row.file);
    Window& window = Open();
    SelectFolder(window, "Dst");
    ChooseFile("export.mpresets");
    Answer(true,
           "This function will replace remove all presets in selected directory and replace them with presets loaded "
           "from the file. Are you sure you want to continue?");
    Click(*window.Tree, "import");
    EXPECT_EQ(FileTree(), "<TestSynthpresets><preset name=\"top\"/>" + std::string(row.dst) + "</TestSynthpresets>");
  }

  WritePresets(base);
  Window& window = Open();
  SelectFolder(window, "Dst/Sub");
  ChooseFile("empty.mpresets");
  Click(*window.Tree, "export");
  SelectFolder(window, "Dst");
  ChooseFile("empty.mpresets");
  Answer(true,
         "This function will replace remove all presets in selected directory and replace them with presets loaded "
         "from the file. Are you sure you want to continue?");
  Click(*window.Tree, "import");
  EXPECT_EQ(FileTree(), "<TestSynthpresets><preset name=\"top\"/><Directory Name=\"Dst\"/></TestSynthpresets>");
  EXPECT_EQ(Folders(window), (std::vector<std::string>{"Default", "Dst"}));
}

// The import road: a file of folders nested 10^5 deep is imported, saved, shown and closed.
TEST_F(PresetCommandTest, ADeepImportIsWalkedWithoutRecursion) {
  WritePresets("<Directory Name=\"Dst\"/>");
  WriteFile("deep.mpresets",
            "<Directory Name=\"x\">" + presettest::DeepFolders(presettest::HostileDepth, 1000) + "</Directory>");
  presettest::ExpectSurvivesInChild([&] {
    Window& window = Open();
    SelectFolder(window, "Dst");
    ChooseFile("deep.mpresets");
    Answer(true,
           "This function will replace remove all presets in selected directory and replace them with presets loaded "
           "from the file. Are you sure you want to continue?");
    Click(*window.Tree, "import");
    EXPECT_NE(Folder(window, "Dst/d/d/d"), nullptr);
    MXmlItem saved;
    ASSERT_EQ(MPresetManagerBase::LoadPresetFile(manager.GetPresetFilePath(), saved), MPresetFileState::Loaded);
    MPointerList<MXmlItem> list;
    MPresetManagerBase::GetPresetList(saved, list, 1);
    EXPECT_EQ(list.GetCount(), 100);
    EXPECT_EQ(MPresetManagerBase::Compress(saved), 0) << "compressed on saving";
    window.Tree->SetSelectedItem(Folder(window, "Dst/d/d"), 1);
    guitest::PumpEvents();
    window.EndModal(MModalValue::Cancel);
    guitest::PumpEvents();
    manager.SelectPreset(&host);
  });
}

// Presets as the file stores them: 100 parameters of six decimals each, deflated and in
// hexadecimal, about 1.4 KB. One deflater serves them all (level 1: the stored size stays within
// 2% of level 9's in less than half the time).
class StoredPresets {
public:
  StoredPresets() { deflateInit(&z_, 1); }
  ~StoredPresets() { deflateEnd(&z_); }
  StoredPresets(StoredPresets const&) = delete;
  StoredPresets& operator=(StoredPresets const&) = delete;

  std::string Next(std::string const& name) {
    std::string plain = "<?xml version=\"1.0\" encoding=\"utf-8\"?><preset name=\"" + name + "\"";
    for (int p = 0; p < 100; ++p) {
      seed_ = seed_ * 1664525u + 1013904223u;
      plain += " p" + std::to_string(p) + "=\"0." + std::to_string(100000 + (seed_ >> 8) % 900000) + "\"";
    }
    plain += "/>";
    unsigned char packed[4096];
    deflateReset(&z_);
    z_.next_in = reinterpret_cast<Bytef*>(plain.data());
    z_.avail_in = static_cast<uInt>(plain.size());
    z_.next_out = packed;
    z_.avail_out = sizeof packed;
    EXPECT_EQ(deflate(&z_, Z_FINISH), Z_STREAM_END);
    static char const digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char const* byte = packed; byte < z_.next_out; ++byte) {
      hex += digits[*byte >> 4];
      hex += digits[*byte & 15];
    }
    return hex;
  }

private:
  z_stream z_{};
  unsigned seed_ = 139;
};

// The whole library exported to one file must read back: 13,000 stored presets are more than
// 16 MiB of plain text.
TEST_F(PresetCommandTest, AFolderOfThirteenThousandPresetsExportsAndImportsBackWhole) {
  constexpr int count = 13000;
  std::vector<std::string> names;
  std::vector<std::string> values;
  std::string folder = "<Directory Name=\"Src\">";
  StoredPresets stored;
  for (int i = 0; i < count; ++i) {
    names.push_back("Preset " + std::to_string(i));
    values.push_back(stored.Next(names.back()));
    folder += "<preset name=\"" + names.back() + "\" compressed=\"1\">" + values.back() + "</preset>";
  }
  WritePresets(folder + "</Directory><Directory Name=\"Dst\"><preset name=\"old\"/></Directory>");
  Window& window = Open();
  // Selected without listing its 13,000 rows, which the export does not read.
  window.Tree->SetSelectedItem(Folder(window, "Src"), 0);
  ChooseFile("library.mpresets");
  Click(*window.Tree, "export");
  EXPECT_GT(std::filesystem::file_size(At("library.mpresets")), MPresetManagerBase::UntrustedTextLimit);

  SelectFolder(window, "Dst");
  ChooseFile("library.mpresets");
  Answer(true,
         "This function will replace remove all presets in selected directory and replace them with presets loaded "
         "from the file. Are you sure you want to continue?");
  Click(*window.Tree, "import");
  MXmlItem saved;
  ASSERT_EQ(MPresetManagerBase::LoadPresetFile(manager.GetPresetFilePath(), saved), MPresetFileState::Loaded);
  MXmlItem const* dst = saved.GetSubItemAt(1);
  ASSERT_EQ(Text(dst->GetAttribute(MString("Name"), MString())), "Dst");
  ASSERT_EQ(dst->GetSubItemCount(), count);
  int different = 0;
  for (int i = 0; i < count; ++i) {
    MXmlItem const& preset = *dst->GetSubItemAt(i);
    different += Text(preset.GetAttribute(MString("name"), MString())) != names[i] ||
                 Text(preset.GetValue()) != values[i] || preset.GetAttributes().GetCount() != 2;
  }
  EXPECT_EQ(different, 0);
}

// zlib data that inflate to head, runs times the block and tail, made without deflating all of
// it: a full flush ends a piece byte-aligned and referring to nothing before it, so the block is
// deflated once and repeated, and the checksum is combined.
std::string DeflateRuns(std::string const& head, std::string const& block, int runs, std::string const& tail) {
  auto piece = [](std::string const& in, int flush) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, static_cast<uLong>(in.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flush);
    EXPECT_EQ(z.avail_in, 0u);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
  };
  std::string const blockPiece = piece(block, Z_FULL_FLUSH);
  uLong const blockSum = adler32(1, reinterpret_cast<Bytef const*>(block.data()), static_cast<uInt>(block.size()));
  std::string deflated = "\x78\xDA" + piece(head, Z_FULL_FLUSH);
  uLong sum = adler32(1, reinterpret_cast<Bytef const*>(head.data()), static_cast<uInt>(head.size()));
  for (int i = 0; i < runs; ++i) {
    deflated += blockPiece;
    sum = adler32_combine(sum, blockSum, static_cast<z_off_t>(block.size()));
  }
  deflated += piece(tail, Z_FINISH);
  sum = adler32(sum, reinterpret_cast<Bytef const*>(tail.data()), static_cast<uInt>(tail.size()));
  for (int shift = 24; shift >= 0; shift -= 8) deflated += static_cast<char>((sum >> shift) & 0xFF);
  return deflated;
}

// The import reads its file bounded, far above any export: a deflated run of one letter that
// inflates past the bound (1 MiB of it, as deflate's ratio stops near 1000:1) is refused with the
// reader's text, before the question, and nothing changes.
TEST_F(PresetCommandTest, ImportRefusesADeflateBomb) {
  WritePresets("<Directory Name=\"Dst\"><preset name=\"old\"/></Directory>");
  int const runs = static_cast<int>(MPresetManagerBase::ImportTextLimit >> 20) + 1;
  std::string const bomb = DeflateRuns("<x value=\"", std::string(1 << 20, '0'), runs, "\"/>");
  ASSERT_LT(bomb.size(), std::size_t{1100000});
  WriteFile("bomb.mpresets", bomb);
  Window& window = Open();
  std::string const before = ReadFile(FileName());
  SelectFolder(window, "Dst");
  ChooseFile("bomb.mpresets");
  listtest::ScriptMessageBox(system, "Invalid file contents. The text is longer than allowed.");
  Click(*window.Tree, "import");
  EXPECT_EQ(ReadFile(FileName()), before);
  EXPECT_EQ(Rows(window), std::vector<std::string>{"old"});
}

// What an import may hold resident at its peak, on any file.
constexpr long long ResidentBound = 2LL << 30;

class ImportPeakTest : public PresetCommandTest {
protected:
  // Imports the file into the folder "Dst" in a child process, so that its peak is its own, and
  // checks there that the peak stayed within the bound and what check finds afterwards. message
  // is the box the import must show, or null for an import that is confirmed and read.
  void ImportInChild(std::string const& file, char const* message,
                     std::function<void(Window&, std::string const& before)> const& check,
                     std::string const& folder = "Dst") {
    presettest::ExpectSurvivesInChild([&] {
      Window& window = Open();
      SelectFolder(window, folder);
      std::string const before = ReadFile(FileName());
      ASSERT_TRUE(MResetPeakResident());
      ChooseFile(file);
      if (message) {
        listtest::ScriptMessageBox(system, message);
      } else {
        Answer(true,
               "This function will replace remove all presets in selected directory and replace them with presets "
               "loaded from the file. Are you sure you want to continue?");
      }
      Click(*window.Tree, "import");
      // The sanitizers' own bookkeeping is no cost of the import.
      if (MAddressSpaceCapWorks) {
        EXPECT_LE(MPeakResidentBytes(), ResidentBound) << file;
      }
      check(window, before);
    });
  }
};

// Empty presets cost the tree about 13 times their text: a few hundred KB deflated would build
// gigabytes. Each file is refused once what it built reaches the bound, well within 2 GiB, and
// nothing changes; a file of the same presets within the bound is read whole.
TEST_F(ImportPeakTest, ATinyFileOfEmptyPresetsIsRefusedByWhatItsTreeWouldCost) {
  std::string block;
  for (int i = 0; i < 61680; ++i) block += "<preset name=\"\"/>";
  struct Row {
    int mebibytes;
    char const* message;
  };
  Row const rows[] = {
      {1, nullptr},
      {128, "Invalid file contents. The text would need more memory than allowed."},
      {256, "Invalid file contents. The text would need more memory than allowed."},
      {1024, "Invalid file contents. The text would need more memory than allowed."},
  };
  for (Row const& row : rows) {
    WritePresets("<Directory Name=\"Dst\"><preset name=\"old\"/></Directory>");
    std::string const name = std::to_string(row.mebibytes) + ".mpresets";
    std::string const deflated = DeflateRuns("<Directory Name=\"x\">", block, row.mebibytes, "</Directory>");
    WriteFile(name, deflated);
    ImportInChild(name, row.message, [&](Window& window, std::string const& before) {
      if (row.message) {
        EXPECT_EQ(ReadFile(FileName()), before);
        EXPECT_EQ(Rows(window), std::vector<std::string>{"old"});
        return;
      }
      MXmlItem saved;
      ASSERT_EQ(MPresetManagerBase::LoadPresetFile(manager.GetPresetFilePath(), saved), MPresetFileState::Loaded);
      EXPECT_EQ(saved.GetSubItemAt(0)->GetSubItemCount(), 61680);
    });
  }
}

// A whole library, 100,000 stored presets exported (131 MiB of text), reads back whole well
// within the bound.
TEST_F(ImportPeakTest, AnExportOfAHundredThousandStoredPresetsReadsBackWhole) {
  WritePresets("<Directory Name=\"Dst\"><preset name=\"old\"/></Directory>");
  constexpr int count = 100000;
  {
    // The export's indented form; a value is random digits of a stored preset's length, which
    // the import never expands.
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Directory Name=\"Library\">\n";
    text.reserve(std::size_t(140) << 20);
    unsigned seed = 5;
    for (int i = 0; i < count; ++i) {
      text += "\t<preset compressed=\"1\" name=\"Preset " + std::to_string(i) + "\">\n\t\t";
      for (int k = 0; k < 1320; ++k) {
        seed = seed * 1664525u + 1013904223u;
        text += "0123456789ABCDEF"[seed >> 28];
      }
      text += "\n\t</preset>\n";
    }
    text += "</Directory>\n";
    EXPECT_GT(text.size(), std::size_t(130) << 20);
    WriteFile("library.mpresets", text);
  }
  ImportInChild("library.mpresets", nullptr, [&](Window& window, std::string const&) {
    MXmlItem const& dst = *Folder(window, "Dst")->Element;
    ASSERT_EQ(dst.GetSubItemCount(), count);
    EXPECT_EQ(Text(dst.GetSubItemAt(count - 1)->GetAttribute(MString("name"), MString())), "Preset 99999");
    EXPECT_EQ(dst.GetSubItemAt(count - 1)->GetValue().GetLength(), 1320);
    EXPECT_GT(std::filesystem::file_size(At(FileName())), std::uintmax_t(130) << 20);
  });
}

// Importing into the root lists every preset of the root, so the import charges each element its
// row: 1.14 million empty presets, about the most that pass, are read with their rows, 1.5 million
// are refused, each within the bound.
TEST_F(ImportPeakTest, AnImportIntoTheRootPaysForItsRows) {
  // The peak is all it shows; under the sanitizers their own bookkeeping would be measured.
  if (!MAddressSpaceCapWorks) GTEST_SKIP();
  std::string block;
  for (int i = 0; i < 60000; ++i) block += "<preset name=\"\"/>";
  struct Row {
    int blocks;
    char const* message;
  };
  Row const rows[] = {
      {19, nullptr},
      {25, "Invalid file contents. The text would need more memory than allowed."},
  };
  for (Row const& row : rows) {
    WritePresets("<preset name=\"old\"/><Directory Name=\"Dst\"/>");
    WriteFile("root.mpresets", DeflateRuns("<Directory Name=\"x\">", block, row.blocks, "</Directory>"));
    ImportInChild(
        "root.mpresets", row.message,
        [&](Window& window, std::string const& before) {
          EXPECT_EQ(window.Tree->SelectedItem, window.RootFolder);
          if (row.message) {
            EXPECT_EQ(ReadFile(FileName()), before);
            EXPECT_EQ(Rows(window), std::vector<std::string>{"old"});
            return;
          }
          EXPECT_EQ(window.File.GetSubItemCount(), row.blocks * 60000);
          EXPECT_EQ(window.List->GetCount(), row.blocks * 60000);
        },
        "");
  }
}

void ThrowOutOfMemory() { throw std::bad_alloc(); }
void ThrowMException() { throw MException(MString(), MString("Disk error."), 256); }

// A replacement fails once the file's elements stand in the folder and the new folder items are
// built: the folder, the tree with its selection and the file are as they were, the error is
// shown in a box, and the next import goes through.
TEST_F(PresetCommandTest, AFailedImportLeavesTheFolderTheTreeAndTheFileAsTheyWere) {
  WritePresets(
      "<preset name=\"top\"/><Directory Name=\"Dst\"><preset name=\"old\" level=\"0.1\"/><Directory Name=\"Sub\">"
      "<preset name=\"deep\"/></Directory></Directory><Directory Name=\"Other\"/>");
  WriteFile("import.mpresets",
            "<Directory Name=\"x\"><Directory Name=\"New\"><Directory Name=\"Inner\"/></Directory><preset "
            "name=\"n\"/></Directory>");
  Window& window = Open();
  SelectFolder(window, "Dst");
  Folder(window, "Dst/Sub")->SetOpen(false);
  std::string const file = ReadFile(FileName());
  std::string const copy = Compact(window.File);
  struct Row {
    void (*fail)();
    char const* message;
  };
  Row const rows[] = {{ThrowOutOfMemory, "Out of memory."}, {ThrowMException, "Disk error."}};
  for (Row const& row : rows) {
    SCOPED_TRACE(row.message);
    MSetImportFailureForTests(row.fail);
    ChooseFile("import.mpresets");
    Answer(true,
           "This function will replace remove all presets in selected directory and replace them with presets loaded "
           "from the file. Are you sure you want to continue?");
    listtest::ScriptMessageBox(system, row.message);
    Click(*window.Tree, "import");
    MSetImportFailureForTests(nullptr);
    EXPECT_EQ(ReadFile(FileName()), file);
    EXPECT_EQ(Compact(window.File), copy);
    EXPECT_EQ(window.Tree->SelectedItem, Folder(window, "Dst"));
    EXPECT_EQ(Folders(window), (std::vector<std::string>{"Default", "Dst", "Sub", "Other"}));
    EXPECT_FALSE(Folder(window, "Dst/Sub")->State & MListItemState::Open);
    EXPECT_EQ(Rows(window), std::vector<std::string>{"old"});
    EXPECT_EQ(Folder(window, "Dst/Sub")->Element->GetParent(), Folder(window, "Dst")->Element);
  }

  ChooseFile("import.mpresets");
  Answer(true,
         "This function will replace remove all presets in selected directory and replace them with presets loaded "
         "from the file. Are you sure you want to continue?");
  Click(*window.Tree, "import");
  EXPECT_EQ(Folders(window), (std::vector<std::string>{"Default", "Dst", "New", "Inner", "Other"}));
  EXPECT_EQ(Folder(window, "Dst/New/Inner")->Element->GetDepth(), 3);
  EXPECT_NE(FileTree().find("<Directory Name=\"Dst\"><Directory Name=\"New\"><Directory Name=\"Inner\"/></Directory>"
                            "<preset name=\"n\"/></Directory>"),
            std::string::npos);
}

bool FailPresetFileWrites(MString const& path) {
  return Text(path).find("TestSynthpresets.xml") != std::string::npos;
}

TEST_F(PresetCommandTest, AFailedWriteLeavesAWindowThatStillWorks) {
  WritePresets("<preset name=\"a\"/><preset name=\"b\"/><Directory Name=\"F\"><Directory Name=\"G\"/></Directory>");
  WriteFile("import.mpresets", "<Directory Name=\"x\"><Directory Name=\"New\"/><preset name=\"n\"/></Directory>");
  Window& window = Open();
  MSetFileWriteFailureForTests(FailPresetFileWrites);

  window.List->SetSelected(0, 0);
  Answer(true, "Are you sure you want to delete selected preset?");
  system.ScriptClick(MString(), MString("Button0"));
  Click(*window.List, "delete");
  EXPECT_EQ(Rows(window), std::vector<std::string>{"b"});
  window.List->SetSelected(0, 0);
  Click(*window.List, "load");
  EXPECT_EQ(Text(manager.State->CurrentPresetID), "b");

  SelectFolder(window, "F");
  ChooseFile("import.mpresets");
  Answer(true,
         "This function will replace remove all presets in selected directory and replace them with presets loaded "
         "from the file. Are you sure you want to continue?");
  system.ScriptClick(MString(), MString("Button0"));
  Click(*window.Tree, "import");
  EXPECT_EQ(Folders(window), (std::vector<std::string>{"Default", "F", "G"}));
  EXPECT_EQ(Rows(window), std::vector<std::string>{});

  MSetFileWriteFailureForTests(nullptr);
  window.Save();
  EXPECT_EQ(ReadFile(FileName()).find("New"), std::string::npos);
}

bool PresetFileWritesRunOutOfMemory(MString const& path) {
  if (FailPresetFileWrites(path)) throw std::bad_alloc();
  return false;
}

bool PresetFileWritesFail(MString const& path) { return FailPresetFileWrites(path); }

// An import whose file cannot be written is undone: the window goes on over what the file
// holds, with the folder, the selection and the rows it had, and says why in its box, or on
// standard error when the box cannot be shown either (out of memory). The rows point at the
// folder's old presets again, not at the imported ones that went.
TEST_F(PresetCommandTest, AnImportWhoseFileIsNotWrittenLeavesTheWindowOverWhatTheFileHolds) {
  WriteFile("import.mpresets", "<Directory Name=\"x\"><Directory Name=\"New\"/><preset name=\"n\"/></Directory>");
  std::string const diskFull = "Error writing to file \"" + At(FileName()) + "\". Probably disk full.";
  struct Row {
    char const* how;
    void (*swapped)();
    bool (*write)(MString const&);
    bool boxFails;
    std::string message;
  };
  Row const rows[] = {
      {"out of memory once swapped in", ThrowOutOfMemory, nullptr, false, "Out of memory."},
      {"an error once swapped in", ThrowMException, nullptr, false, "Disk error."},
      {"a full disk", nullptr, PresetFileWritesFail, false, diskFull},
      {"out of memory writing", nullptr, PresetFileWritesRunOutOfMemory, false, "Out of memory."},
      {"out of memory writing, and for the box", nullptr, PresetFileWritesRunOutOfMemory, true, "Out of memory."},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.how);
    WritePresets("<preset name=\"a\"/><Directory Name=\"F\"><preset name=\"f\"/><Directory Name=\"G\"/></Directory>");
    Window& window = Open();
    std::string const file = ReadFile(FileName());
    SelectFolder(window, "F");
    ASSERT_EQ(Rows(window), std::vector<std::string>{"f"});
    MSetImportCommittedFailureForTests(row.swapped);
    MSetFileWriteFailureForTests(row.write);
    ChooseFile("import.mpresets");
    Answer(true,
           "This function will replace remove all presets in selected directory and replace them with presets loaded "
           "from the file. Are you sure you want to continue?");
    if (row.boxFails) {
      system.ScriptCall([this, &row] {
        auto* box = dynamic_cast<MMessageDialogWindow*>(system.GetInnermostModalWindow());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Text(box->InfoStatic->GetContent().GetText()), row.message);
        throw std::bad_alloc();
      });
    } else {
      listtest::ScriptMessageBox(system, row.message);
    }
    testing::internal::CaptureStderr();
    Click(*window.Tree, "import");
    std::string const said = testing::internal::GetCapturedStderr();
    MSetImportCommittedFailureForTests(nullptr);
    MSetFileWriteFailureForTests(nullptr);
    EXPECT_EQ(said, row.boxFails ? "Error: Out of memory.\n" : "");
    EXPECT_EQ(ReadFile(FileName()), file);
    EXPECT_EQ(window.Tree->SelectedItem, Folder(window, "F"));
    EXPECT_EQ(Folders(window), (std::vector<std::string>{"Default", "F", "G"}));
    EXPECT_EQ(Rows(window), std::vector<std::string>{"f"});
    // The row's preset first: a row left over the imported presets would read a freed one.
    window.List->SetSelected(0, 0);
    Click(*window.List, "load");
    EXPECT_EQ(Text(manager.State->CurrentPresetID), "F~f");
    // The copy is the file: writing it again changes nothing.
    window.Save();
    EXPECT_EQ(ReadFile(FileName()), file);
  }
}

bool WindowStateWritesRunOutOfMemory(MString const& path) {
  if (Text(path).find(".winstate") != std::string::npos) throw std::bad_alloc();
  return false;
}

// A window saves its state on its way out; when that runs out of memory the window still closes,
// and one deleted while shown lets nothing out of its destructor (in a process of its own: the
// old way ended the program).
TEST_F(PresetCommandTest, AWindowWhoseStateCannotBeSavedStillClosesAndGoes) {
  WritePresets("<preset name=\"a\"/><Directory Name=\"F\"/>");
  presettest::ExpectSurvivesInChild([&] {
    MSetFileWriteFailureForTests(WindowStateWritesRunOutOfMemory);
    Window& first = Open();
    first.EndModal(MModalValue::Cancel);
    EXPECT_FALSE(first.IsWindowVisible());
    Window& second = Open();
    ASSERT_TRUE(second.IsWindowVisible());
    // Opening the next window deletes this one while it is shown.
    Window& third = Open();
    EXPECT_EQ(Rows(third), std::vector<std::string>{"a"});
  });
}

// After an import of many folders in shuffled order, the window is closed and destroyed with no
// memory left at all: nothing on the way lets a failure out (in a process of its own: the old
// way ended the program), and the program goes on over the imported file.
TEST_F(PresetCommandTest, AWindowClosesAndGoesAfterAnImportWithNoMemoryLeft) {
  if (!MAddressSpaceCapWorks) GTEST_SKIP() << "the sanitizers reserve the address space";
  constexpr int count = 10000;
  std::vector<int> order(count);
  for (int i = 0; i < count; ++i) order[i] = i;
  unsigned seed = 7;
  for (int i = count - 1; i > 0; --i) {
    seed = seed * 1664525u + 1013904223u;
    std::swap(order[i], order[(seed >> 8) % static_cast<unsigned>(i + 1)]);
  }
  std::string folders = "<Directory Name=\"x\">";
  for (int i : order) folders += "<Directory Name=\"Folder " + std::to_string(i) + "\"/>";
  WriteFile("shuffled.mpresets", folders + "</Directory>");
  WritePresets("<Directory Name=\"Dst\"><preset name=\"old\"/></Directory>");
  presettest::ExpectSurvivesInChild([&] {
    Window& window = Open();
    SelectFolder(window, "Dst");
    ChooseFile("shuffled.mpresets");
    Answer(true,
           "This function will replace remove all presets in selected directory and replace them with presets loaded "
           "from the file. Are you sure you want to continue?");
    Click(*window.Tree, "import");
    ASSERT_EQ(Folder(window, "Dst")->GetSubItemCount(), count);
    // The copy is held aside, so that what the window's own members free before its controls go
    // does not feed their teardown; the folder items only borrow its elements.
    MXmlItem held;
    held.SwapSubItems(window.File);
    ASSERT_EQ(MCapAddressSpace(std::size_t(16) << 20), "");
    {
      MMemoryHog hog;
      window.EndModal(MModalValue::Cancel);
      MControl* closed = manager.Window;
      manager.Window = nullptr;
      delete closed;
    }
    rlimit const none{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &none), 0);
    Window& again = Open();
    EXPECT_EQ(Folder(again, "Dst")->GetSubItemCount(), count);
    EXPECT_EQ(Text(Folder(again, "Dst/Folder 9999")->Name), "Folder 9999");
  });
}

// A window that runs out of memory while it is built is not opened, and the user is told as of
// any other failure: the preset file's first write runs out here.
TEST_F(PresetCommandTest, AWindowThatRunsOutOfMemoryWhileBuiltSaysSo) {
  WritePresets("<preset name=\"plain\"/>");
  MSetFileWriteFailureForTests(PresetFileWritesRunOutOfMemory);
  try {
    manager.SelectPreset(&host);
    ADD_FAILURE() << "a window was opened";
  } catch (MException const& error) {
    EXPECT_EQ(Text(error.message), "Out of memory.");
  }
  EXPECT_EQ(manager.Window, nullptr);
  listtest::ScriptMessageBox(system, "Out of memory.");
  manager.OpenPresetWindow(&host);
  EXPECT_EQ(system.GetPendingActionCount(), 0);
  EXPECT_EQ(manager.Window, nullptr);
}

}  // namespace
