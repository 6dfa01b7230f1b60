#pragma once

// The preset window's tests: a named-preset object, its manager over a headless window system with
// a temporary HOME, and helpers that read the window's tree and list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/MEmptyClass.h"
#include "gui/MControl.h"
#include "gui/MWindowsModule.h"
#include "io/MModuleInstance.h"
#include "lists/MFileDialog.h"
#include "lists/MXmlKeywords.h"
#include "presets/MPresetManagerTImpl.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MPresetSandbox.h"
#include "tests/support/MSandboxFolder.h"
#include "tests/support/MTestText.h"
#include "tests/widgets/KeyboardTestSupport.h"
#include "widgets/MEdit.h"
#include "widgets/MEditTextDialog.h"
#include "widgets/RegisterWidgets.h"

namespace presetwindowtest {

// The rows of a preset window's list as their texts.
inline std::vector<std::string> WindowRows(MPresetWindowBase& window) {
  std::vector<std::string> rows;
  for (int i = 0; i < window.List->GetCount(); ++i) rows.push_back(Text(window.List->GetItem(i)->Content.GetText()));
  return rows;
}
// The folders a preset window's tree shows, top down, by their painted texts.
inline std::vector<std::string> WindowFolders(MPresetWindowBase& window) {
  std::vector<std::string> names;
  for (MPresetTree* item = window.Tree->GetFirstItem(); item; item = window.Tree->GetNextVisibleItem(item))
    names.push_back(Text(item->GetContent(nullptr, 0).GetText()));
  return names;
}
// A folder of a preset window by its path of names ("A/B"); the root for "".
inline MPresetTree* WindowFolder(MPresetWindowBase& window, std::string const& path) {
  MPresetTree* item = window.RootFolder;
  size_t start = 0;
  while (item && start < path.size()) {
    size_t const end = std::min(path.find('/', start), path.size());
    int const index = window.Tree->GetItemByID(*item, MString(path.substr(start, end - start)));
    item = index < 0 ? nullptr : item->GetSubItemAt(index);
    start = end + 1;
  }
  return item;
}

// Chooses the file (an absolute path) in the next file dialog and confirms.
inline void ScriptChoosePresetFile(MWindowSystemHeadless& system, std::string const& path) {
  system.ScriptCall([&system, path] {
    auto* dialog = dynamic_cast<MFileDialog*>(system.GetInnermostModalWindow());
    ASSERT_NE(dialog, nullptr);
    std::size_t const slash = path.rfind('/');
    dialog->SetSubPath(Utf8(path.substr(1, slash - 1)), 1);
    if (dialog->Save)
      dialog->FileNameEdit->SetText(Utf8(path.substr(slash + 1)));
    else
      dialog->SetFileName(Utf8(path.substr(slash + 1)), 1);
    MOnNotifyParams ok(dialog);
    dialog->OnOkClick(ok);
  });
}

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
    EnterPresetSandbox(module_);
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

  static std::vector<std::string> Rows(Window& window) { return WindowRows(window); }
  static std::vector<std::string> Folders(Window& window) { return WindowFolders(window); }
  static MPresetTree* Folder(Window& window, std::string const& path) { return WindowFolder(window, path); }
  static void SelectFolder(Window& window, std::string const& path) {
    window.Tree->SetSelectedItem(Folder(window, path), 1);
    guitest::PumpEvents();
  }
  // Answers the next text dialog with the text and OK.
  void AnswerText(char const* text) {
    system.ScriptCall([this, text] {
      auto* dialog = dynamic_cast<MEditTextDialog*>(system.GetInnermostModalWindow());
      ASSERT_NE(dialog, nullptr);
      dialog->Editor->SetText(MString(text));
    });
    system.ScriptClick(MString(), MString("Ok"));
  }
  static bool Enabled(MControl& parent, char const* id) {
    MControl* control = kbdtest::Find(parent, id);
    EXPECT_NE(control, nullptr) << id;
    return control && control->Flags.Enabled;
  }

  MControl host{nullptr, MString("host")};
  MOnNotifyParams params;
  WindowSynth synth;
  MPresetManagerT<WindowSynth> manager;
};

}  // namespace presetwindowtest
