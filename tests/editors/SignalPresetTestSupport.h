#pragma once

// The signal generator's harmonics and advanced settings windows with their preset managers,
// opened through the editor's buttons over the headless system, a temporary HOME and the module
// "synth"; helpers that write their preset files and read their Presets windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/MRand.h"
#include "editors/MSignalGeneratorEditor.h"
#include "editors/MSignalGeneratorEditorAdvanced.h"
#include "editors/MSignalGeneratorEditorHarmonicsGenerator.h"
#include "generators/MSignalGenerator.h"
#include "gui/MWindows.h"
#include "gui/MWindowsModule.h"
#include "io/MModuleInstance.h"
#include "io/MSystemPathTestSeam.h"
#include "lists/MXmlKeywords.h"
#include "tests/editors/EditorControlTestSupport.h"
#include "tests/editors/EditorProgramTestSupport.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/presets/PresetWindowTestSupport.h"
#include "tests/support/MTempFolder.h"
#include "tests/support/MTestText.h"
#include "tests/widgets/KeyboardTestSupport.h"
#include "widgets/MButton.h"
#include "widgets/MEdit.h"
#include "widgets/MEditTextDialog.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MStatic.h"

namespace sigpresettest {

using HarmonicsManager = MPresetManagerT<MSignalGeneratorEditorHarmonicsGenerator>;
using AdvancedManager = MPresetManagerT<MSignalGeneratorEditorAdvanced>;

class SignalPresetTest : public edtest::ProgramTest<edtest::ControlTest> {
protected:
  static constexpr char const* kHarmonics = "MSignalGenerator_HarmonicGenerator";
  static constexpr char const* kAdvanced = "MSignalGenerator_AdvancedSettings";

  void SetUp() override {
    EnterProgram("synth");
    ControlTest::SetUp();
    RegisterXmlKeywords();
    editor = new MSignalGeneratorEditor(&window, MString("sg"), MSignalGeneratorEditor::Storage(), 0, 1);
    Fill(*editor);
    MOnNotifyParams click(editor);
    editor->OnHarmonicsGenerator(click);
    editor->OnAdvanced(click);
    harmonics = editor->HarmonicsWindow;
    advanced = editor->AdvancedWindow;
    ASSERT_NE(harmonics, nullptr);
    ASSERT_NE(advanced, nullptr);
    MRand::Global = 1;
  }
  void TearDown() override { LeaveProgram(); }

  MSignalGenerator& Generator() { return editor->GetGenerator(); }
  MSignalGenerator::HarmonicsSettings& Harm() { return Generator().Harmonics; }

  // A manager's preset file below the sandbox, in the user data folder of the program "synth".
  static std::string PresetFile(char const* manager) {
    return std::string("home/Library/Application Support/Quorvant/synth/") + manager + "presets.xml";
  }
  void WritePresets(char const* manager, std::string const& body, std::string const& rootAttributes = std::string()) {
    std::string const root = std::string(manager) + "presets";
    folder.WriteFile(PresetFile(manager), "<" + root + rootAttributes + ">" + body + "</" + root + ">");
  }
  std::string ReadPresets(char const* manager) const { return folder.ReadFile(PresetFile(manager)); }
  bool HasPresets(char const* manager) const { return folder.Present(PresetFile(manager)); }

  // A named harmonics preset told apart by its seed.
  static std::string SeedPreset(std::string const& name, int seed, std::string const& more = std::string()) {
    return "<preset name=\"" + name + "\" Seed=\"" + std::to_string(seed) + "\"" + more + "/>";
  }
  // An advanced settings preset told apart by its phase.
  static std::string PhasePreset(std::string const& name, double phase) {
    std::string text = std::to_string(phase);
    return "<preset name=\"" + name + "\"><Operations Phase=\"" + text + "\"/></preset>";
  }

  static std::string ButtonText(MCaptionButton const& button) {
    return Text(static_cast<MContent const*>(button.Content)->GetText());
  }
  static int ButtonIcon(MCaptionButton const& button) {
    MContentData const* data = static_cast<MContent const*>(button.Content)->Get();
    return data->pictureKind == MContentData::PictureIcon ? data->pictureIndex : -1;
  }
  static MCaptionButton* CaptionButton(MControl& control, char const* id) {
    for (int i = 0; i < control.UserCaptionButtons.GetCount(); ++i)
      if (Text(control.UserCaptionButtons[i]->Name) == id) return control.UserCaptionButtons[i];
    return nullptr;
  }
  // A click on a caption button, sent by the control that holds it.
  static void ClickCaption(MControl& control, char const* id) {
    MCaptionButton* button = CaptionButton(control, id);
    ASSERT_NE(button, nullptr) << id;
    button->OnItem.ExecuteImmediately(MOnItemParams<MCaptionButton*>(&control, button));
  }
  int WindowsNamed(char const* id) {
    int n = 0;
    for (int i = 0; i < windows.Windows.GetCount(); ++i) n += Text(windows.Windows[i]->ID) == id;
    return n;
  }

  // ---- the Presets window ----
  static std::vector<std::string> Rows(MPresetWindowBase& window) { return presetwindowtest::WindowRows(window); }
  static std::vector<std::string> Folders(MPresetWindowBase& window) { return presetwindowtest::WindowFolders(window); }
  static MPresetTree* Folder(MPresetWindowBase& window, std::string const& path) {
    return presetwindowtest::WindowFolder(window, path);
  }
  static void SelectFolder(MPresetWindowBase& window, std::string const& path) {
    window.Tree->SetSelectedItem(Folder(window, path), 1);
    guitest::PumpEvents();
  }
  void Click(MControl& parent, char const* id) {
    auto* button = dynamic_cast<MButton*>(kbdtest::Find(parent, id));
    ASSERT_NE(button, nullptr) << id;
    button->OnButtonClick.ExecuteImmediately(MOnClickParams(button, 0, 0));
    EXPECT_EQ(system.GetPendingActionCount(), 0) << id << ": the script was not used up";
  }
  // Expects the next text dialog to propose `proposed`, then types `text` and answers OK (or
  // Cancel with null).
  void AnswerText(char const* proposed, char const* text) {
    std::string const expected = proposed;
    system.ScriptCall([this, expected, text] {
      auto* dialog = dynamic_cast<MEditTextDialog*>(system.GetInnermostModalWindow());
      ASSERT_NE(dialog, nullptr) << expected;
      EXPECT_EQ(Text(dialog->Editor->GetText()), expected);
      if (text) dialog->Editor->SetText(Utf8(text));
    });
    system.ScriptClick(MString(), MString(text ? "Ok" : "Cancel"));
  }
  // Expects the next message box to say `text` and answers with its first or second button.
  void Answer(bool yes, std::string const& text) {
    system.ScriptCall([this, text] {
      auto* box = dynamic_cast<MMessageDialogWindow*>(system.GetInnermostModalWindow());
      ASSERT_NE(box, nullptr) << text;
      EXPECT_EQ(Text(box->InfoStatic->GetContent().GetText()), text);
    });
    system.ScriptClick(MString(), MString(yes ? "Button0" : "Button1"));
  }

  MSignalGeneratorEditor* editor = nullptr;
  MSignalGeneratorEditorHarmonicsGenerator* harmonics = nullptr;
  MSignalGeneratorEditorAdvanced* advanced = nullptr;
};

}  // namespace sigpresettest
