/*
 * Provides the fixture for preset manager tests: an object with two stored fields, a manager
 * working on it, and a listener that records the manager's change events. SetUp enters the sandbox
 * before the manager is initialised, so its files stay in the test's folders. A test writes a
 * preset file with WritePresets, or queues a dialog check with InspectDialog before the call that
 * opens the dialog.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/MEmptyClass.h"
#include "core/MError.h"
#include "gui/MControl.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "lists/MXmlKeywords.h"
#include "presets/MPresetManagerTImpl.h"
#include "richtext/MContent.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MPresetSandbox.h"
#include "tests/support/MSandboxFolder.h"
#include "tests/support/MTestText.h"
#include "widgets/MEditTextDialog.h"
#include "widgets/RegisterWidgets.h"

namespace presettest {

// An object with named presets stored through MXmlStore; "broken" makes its loading fail.
class TestSynth : public MPresetBaseT<MEventTarget> {
public:
  static constexpr bool PresetRandomizer = true;

  bool SavePreset(MXmlItem& preset, int index, MControl* parent, char silent) {
    // The base class comes first; if it refuses, no field is written and the failure is passed on.
    if (!MPresetBaseT<MEmptyClass>::SavePreset(preset, index, parent, silent)) return false;
    MXmlStore store(1, preset);
    Store(store);
    return true;
  }
  void Store(MXmlStore& store) {
    // Only loading looks for the mark, so saving is unaffected. The check precedes both fields, so
    // a failed load leaves them unchanged.
    if (!store.saving && store.item->HasAttribute(MString("broken"))) MThrow(0, "Broken preset.");
    store.Store(MString("level"), level, 0.5);
    store.Store(MString("mode"), mode, char(0));
  }

  double level = 0.5;
  char mode = 0;
};

class ChangeCounter : public MEventTarget {
public:
  // Keeps the senders in order, so a test can check how many changes came and from whom.
  void OnChange(MOnNotifyParams& params) { senders.push_back(params.sender); }
  std::vector<MObject*> senders;
};

// The module stops the font library when it goes, so it must outlive the style's font.
struct PresetModuleHolder {
  MModule module_;
};

// The module holder is the first base, so it is constructed before the other bases and destroyed
// after them.
class PresetManagerTest : public PresetModuleHolder,
                          public SandboxFolderTest,
                          public guitest::HeadlessMachine<rttest::FontStyle> {
protected:
  void SetUp() override {
    SandboxFolderTest::SetUp();
    EnterPresetSandbox(module_);
    manager.Initialize(synth, MString("TestSynth"), &host);
    // Attached after Initialize, so a change reported during initialisation is not counted.
    manager.OnChange.Add(&changes, &ChangeCounter::OnChange);
  }
  void TearDown() override {
    MApplicationInstance = nullptr;
    SandboxFolderTest::TearDown();
  }
  void WritePresets(std::string const& body) {
    // File and root element both carry the name passed to Initialize, followed by presets.
    WriteFile(std::string(UserData) + "/synth/TestSynthpresets.xml", "<TestSynthpresets>" + body + "</TestSynthpresets>");
  }
  // Runs `check` on the naming dialog while its loop runs.
  void InspectDialog(std::function<void(MEditTextDialog&)> check) {
    // The check is captured by copy because it runs after this method has returned.
    system.ScriptCall([this, check] {
      auto* dialog = dynamic_cast<MEditTextDialog*>(system.GetInnermostModalWindow());
      ASSERT_NE(dialog, nullptr);
      check(*dialog);
    });
  }
  static std::string ContentText(MCaptionButton const& button) {
    return Text(static_cast<MContent const*>(button.Content)->GetText());
  }
  static int ContentIcon(MCaptionButton const& button) {
    MContentData const* data = static_cast<MContent const*>(button.Content)->Get();
    // The index names an icon only for this picture kind; any other content gives -1.
    return data->pictureKind == MContentData::PictureIcon ? data->pictureIndex : -1;
  }

  MControl host{nullptr, MString("host")};
  TestSynth synth;
  // Declared after the host and synth it is initialised with, so it is destroyed before them.
  MPresetManagerT<TestSynth> manager;
  ChangeCounter changes;
};

}  // namespace presettest
