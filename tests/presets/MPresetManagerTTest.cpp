/*
 * Drives a preset manager bound to a small synth: naming and loading presets, stepping through a
 * file, the clipboard and the caption buttons. A test writes a preset file or fills an item, calls
 * the manager and reads the outcome from the synth's level and mode, the manager's State and the
 * events collected in changes. Dialog answers are queued before the call that opens the dialog,
 * because that call returns only once the dialog is closed. Walks over very deep folders run in a
 * child process.
 */
#include "presets/MPresetManagerTImpl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MEmptyClass.h"
#include "core/MError.h"
#include "gui/MControl.h"
#include "io/MClipboard.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "lists/MXmlKeywords.h"
#include "richtext/MContent.h"
#include "tests/presets/PresetManagerTestSupport.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MSandboxFolder.h"
#include "tests/support/MTestText.h"
#include "widgets/MEdit.h"
#include "widgets/MEditTextDialog.h"
#include "widgets/RegisterWidgets.h"

namespace {

using presettest::ChangeCounter;
using presettest::Compact;
using presettest::Parse;
using presettest::PresetManagerTest;
using presettest::TestSynth;

TEST_F(PresetManagerTest, SavePresetNamesThroughTheDialogUntilANameIsGiven) {
  MXmlItem silent;
  EXPECT_TRUE(MPresetBaseT<MEmptyClass>::SavePreset(silent, 0, nullptr, 1));
  EXPECT_EQ(silent.GetAttributes().GetCount(), 0);

  MXmlItem preset;
  Parse(preset, "<preset info=\"old\"/>");
  // Queued now, run when SavePreset below opens its dialog. The proposed name is the second
  // argument plus one, so 4 gives "Preset 5", and the second editor starts with the stored info.
  InspectDialog([](MEditTextDialog& dialog) {
    EXPECT_EQ(Text(dialog.Editor->GetText()), "Preset 5");
    EXPECT_EQ(Text(dialog.SecondEditor->GetText()), "old");
    dialog.Editor->SetText(MString());
  });
  system.ScriptClick(MString(), MString("Ok"));
  // Ok with an empty name does not end the call: the dialog comes up again, still empty, and takes
  // Cancel to leave it. SavePreset then returns false and the item keeps its old info.
  InspectDialog([](MEditTextDialog& dialog) { EXPECT_EQ(Text(dialog.Editor->GetText()), ""); });
  system.ScriptClick(MString(), MString("Cancel"));
  EXPECT_FALSE(MPresetBaseT<MEmptyClass>::SavePreset(preset, 4, &host, 0));
  EXPECT_EQ(Compact(preset), "<preset info=\"old\"/>");

  InspectDialog([](MEditTextDialog& dialog) {
    dialog.Editor->SetText(MString("Warm pad"));
    dialog.SecondEditor->SetText(MString());
  });
  system.ScriptClick(MString(), MString("Ok"));
  synth.level = 0.75;
  EXPECT_TRUE(synth.SavePreset(preset, 0, nullptr, 0));
  EXPECT_EQ(Compact(preset), "<preset info=\"\" level=\"0.75\" name=\"Warm pad\"/>");
}

TEST_F(PresetManagerTest, TheDefaultListEntryIsThePresetsName) {
  struct Row {
    char const* xml;
    bool set;
    char const* text;
  };
  // An empty name and a missing one are different cases: the first gets the substitute text, the
  // second makes the call return false and leave the content as it was.
  Row const rows[] = {{"<preset name=\"Pad\"/>", true, "Pad"},
                      {"<preset name=\"\"/>", true, "Unnamed preset"},
                      {"<preset level=\"1\"/>", false, "untouched"}};
  for (Row const& row : rows) {
    MXmlItem preset;
    Parse(preset, row.xml);
    MContent content("untouched", 0);
    EXPECT_EQ(MPresetBaseT<MEmptyClass>::GetPresetContent(preset, content, nullptr), row.set) << row.xml;
    EXPECT_EQ(Text(content.GetText()), row.text);
    if (row.set) {
      EXPECT_EQ(content.Get()->textAlignment.GetValue(), 24);
    }
  }
}

TEST_F(PresetManagerTest, SteppingWrapsAndStartsFromTheEnds) {
  // Stepping sees a, F~b and F~c in this order. The preset in the Randomizer folder is skipped;
  // its level of 9 would show up in the synth if it were counted.
  WritePresets(
      "<preset name=\"a\" level=\"0.1\"/><Directory Name=\"Randomizer\"><preset name=\"r\" level=\"9\"/></Directory>"
      "<Directory Name=\"F\"><preset name=\"b\" level=\"0.2\"/><preset name=\"c\" level=\"0.3\"/></Directory>");
  struct Row {
    char const* current;
    int step;
    double level;
    char const* id;
  };
  // A step past either end wraps: F~c is at position 2, and one step on gives 0. An empty or
  // unknown ID behaves like position -1, so a step of 1 lands on 0, while a step of -1 gives -2,
  // which wraps in a list of three to 1, the preset F~b.
  Row const rows[] = {
      {"F~c", 1, 0.1, "a"}, {"a", -1, 0.3, "F~c"}, {"", 1, 0.1, "a"}, {"", -1, 0.2, "F~b"}, {"F~gone", -1, 0.2, "F~b"},
  };
  for (Row const& row : rows) {
    manager.State->CurrentPresetID = MString(row.current);
    EXPECT_TRUE(manager.LoadNextPreset(&host, row.step)) << row.current;
    EXPECT_DOUBLE_EQ(synth.level, row.level) << row.current << " " << row.step;
    EXPECT_EQ(Text(manager.State->CurrentPresetID), row.id);
  }
  EXPECT_EQ(changes.senders, std::vector<MObject*>(5, &synth));
}

TEST_F(PresetManagerTest, AnUnnamedPresetIsRememberedByPosition) {
  manager.CreateCaptionButton(&host, 1, 0);
  WritePresets("<preset name=\"a\"/><preset name=\"b\"/><preset level=\"0.7\"/>");
  manager.State->CurrentPresetID = MString("b");
  ASSERT_TRUE(manager.LoadNextPreset(&host, 1));
  // Without a name the ID is "~" and the zero-based position in the list, here 2 for the third
  // preset. The button has no name to show and falls back to its plain caption and icon.
  EXPECT_EQ(Text(manager.State->CurrentPresetID), "~2");
  EXPECT_EQ(ContentText(*manager.PresetsButton), "Presets");
  EXPECT_EQ(ContentIcon(*manager.PresetsButton), MStdIcon::Presets);

  ASSERT_TRUE(manager.LoadNextPreset(&host, -1));
  EXPECT_EQ(ContentText(*manager.PresetsButton), "b");
  EXPECT_EQ(ContentIcon(*manager.PresetsButton), -1);
}

TEST_F(PresetManagerTest, NothingToStepThrough) {
  EXPECT_FALSE(manager.LoadNextPreset(&host, 1)) << "no file";
  WritePresets("<Directory Name=\"Randomizer\"><preset name=\"r\"/></Directory>");
  EXPECT_FALSE(manager.LoadNextPreset(&host, 1)) << "only the randomizer's";
  // The XML breaks off inside a tag. Stepping answers that with false, as for an absent file, and
  // sends no change event.
  WriteFile(std::string(UserData) + "/synth/TestSynthpresets.xml", "<TestSynthpresets><preset");
  EXPECT_FALSE(manager.LoadNextPreset(&host, 1)) << "unreadable";
  EXPECT_TRUE(changes.senders.empty());
}

TEST_F(PresetManagerTest, LoadPresetExpandsAndReportsAFailingHook) {
  MXmlItem root;
  Parse(root,
        "<r><Directory Name=\"F\" SharedAttribute0=\"s\"><preset name=\"p\" level=\"0.25\" mode=\"1\"/>"
        "<preset name=\"q\" broken=\"1\"/></Directory></r>");
  MPresetManagerBase::Compress(root);
  MXmlItem& folder = *root.GetSubItemAt(0);
  EXPECT_TRUE(manager.LoadPreset(*folder.GetSubItemAt(0), &host));
  EXPECT_DOUBLE_EQ(synth.level, 0.25);
  EXPECT_EQ(synth.mode, 1);
  EXPECT_EQ(changes.senders.size(), 1u);

  EXPECT_FALSE(manager.LoadPreset(*folder.GetSubItemAt(1), &host));
  EXPECT_EQ(changes.senders.size(), 1u) << "no change event after a failing hook";

  MXmlItem damaged;
  Parse(damaged, "<preset name=\"d\" compressed=\"1\">78DA0000</preset>");
  // Damage in the stored data is not handled like a failing hook: the hook above gives false, this
  // gives an exception, so a caller has to expect both.
  EXPECT_THROW(manager.LoadPreset(damaged, &host), MException);
}

TEST_F(PresetManagerTest, InitializeForgetsTheCurrentPresetOnlyForAnotherName) {
  manager.State->CurrentPresetID = MString("a");
  manager.State->CurrentPresetName = MString("a");
  // The names differ only in case and count as the same, so the current preset survives and the
  // manager's name keeps its first spelling.
  manager.Initialize(synth, MString("testsynth"), &host);
  EXPECT_EQ(Text(manager.State->CurrentPresetID), "a");
  EXPECT_EQ(Text(manager.ManagerName), "TestSynth");
  // Another name drops both the ID and the name of the current preset, and the null parent is
  // taken over.
  manager.Initialize(synth, MString("Other"), nullptr);
  EXPECT_TRUE(manager.State->CurrentPresetID.IsEmpty() && manager.State->CurrentPresetName.IsEmpty());
  EXPECT_EQ(Text(manager.ManagerName), "Other");
  EXPECT_EQ(manager.ParentControl, nullptr);
}

TEST_F(PresetManagerTest, TheClipboardCarriesTheSettings) {
  synth.level = 0.8;
  synth.mode = 1;
  EXPECT_TRUE(manager.ClipboardCopy());
  synth.level = 0.1;
  synth.mode = 0;
  EXPECT_TRUE(manager.ClipboardPaste());
  EXPECT_DOUBLE_EQ(synth.level, 0.8);
  EXPECT_EQ(synth.mode, 1);

  MXmlItem foreign;
  // The element's own name does not matter on pasting, just the attributes the synth reads. Mode
  // is 1 from the paste before and is missing here, so its 0 afterwards shows that a missing
  // attribute is reset and not left alone.
  Parse(foreign, "<mcolor value=\"red\" level=\"0.25\"/>");
  MClipboard::Set(MString("MPresetManager"), foreign);
  EXPECT_TRUE(manager.ClipboardPaste());
  EXPECT_DOUBLE_EQ(synth.level, 0.25);
  EXPECT_EQ(synth.mode, 0);
  EXPECT_EQ(changes.senders.size(), 2u);

  MClipboard::Set(MString("MPresetManager"), MBuffer());
  EXPECT_FALSE(manager.ClipboardPaste());
  EXPECT_EQ(changes.senders.size(), 2u);
}

// Every walk of a loaded preset file over folders nested 10^5 deep: stepping, drawing, the
// randomizer, compressing, saving and loading, identity, merging and stamping.
TEST_F(PresetManagerTest, DeepFoldersInTheFileAreWalkedWithoutRecursion) {
  using presettest::HostileDepth;
  // A preset stands at every 1000th level, p1000 to p100000, which gives the count of 100 checked
  // throughout the test.
  WritePresets(presettest::DeepFolders(HostileDepth, 1000, " level=\"0.25\""));
  presettest::ExpectSurvivesInChild([&] {
    std::string const deepest = "p" + std::to_string(HostileDepth);
    EXPECT_TRUE(manager.LoadNextPreset(&host, 1));
    EXPECT_EQ(Text(manager.State->CurrentPresetName), "p1000");
    EXPECT_TRUE(manager.LoadNextPreset(&host, -1));
    EXPECT_EQ(Text(manager.State->CurrentPresetName), deepest);
    EXPECT_TRUE(manager.SelectRandomPreset(&host));
    EXPECT_EQ(manager.Randomize(), 100);

    MString const path = manager.GetPresetFilePath();
    MXmlItem root;
    ASSERT_EQ(MPresetManagerBase::LoadPresetFile(path, root), MPresetFileState::Loaded);
    MPointerList<MXmlItem> list;
    MPresetManagerBase::GetPresetList(root, list, 1);
    ASSERT_EQ(list.GetCount(), 100);
    MString const id = MPresetManagerBase::GetPresetID(*list[99], list);
    // Each folder on the way adds its one-letter name and a "~", 2 * 100000 characters, and
    // "p100000" adds 7 more: 200007 in all.
    EXPECT_EQ(id.GetLength(), 2 * HostileDepth + static_cast<int>(deepest.size()));
    EXPECT_EQ(MPresetManagerBase::GetPresetIndexByID(root, list, id), 99);

    MXmlItem copy;
    copy = root;
    EXPECT_EQ(MPresetManagerBase::Compress(root), 100);
    EXPECT_EQ(MPresetManagerBase::SetExchangeIndex(root, 0, MString("0")), 100);
    // The last argument decides about presets that already exist: 1 replaces all 100 and stamps
    // them with index 4, 0 leaves them alone, so the next merge changes nothing. Into an empty
    // root the same 0 adds all 100.
    EXPECT_EQ(MPresetManagerBase::Merge(root, copy, 4, 1), 100) << "into the same folders, replacing";
    EXPECT_EQ(MPresetManagerBase::Merge(root, copy, 5, 0), 0);
    MXmlItem empty;
    EXPECT_EQ(MPresetManagerBase::Merge(empty, root, 6, 0), 100);
    MPresetFileState::Enum state = MPresetFileState::Loaded;
    // Needed again, because the replacing merge put plain presets from the copy into root.
    MPresetManagerBase::Compress(root);
    MPresetManagerBase::SavePresetFile(path, root, state);

    MXmlItem again;
    ASSERT_EQ(MPresetManagerBase::LoadPresetFile(path, again), MPresetFileState::Loaded);
    MPointerList<MXmlItem> saved;
    MPresetManagerBase::GetPresetList(again, saved, 0);
    ASSERT_EQ(saved.GetCount(), 100);
    MXmlItem plain;
    MPresetManagerBase::Expand(*saved[99], plain);
    EXPECT_EQ(Text(plain.GetAttribute(MString("name"), MString())), deepest);
    // The 4 comes from the replacing merge. The merge with 5 touched nothing, and the one with 6
    // wrote into the other root.
    EXPECT_EQ(Text(plain.GetAttribute(MString("ExchangeIndex"), MString())), "4");
  });
}

// The clipboard road: a pasted element nested 10^5 deep loads what the object reads of it.
TEST_F(PresetManagerTest, ADeepClipboardElementPastes) {
  MXmlItem deep;
  Parse(deep, "<TestSynth level=\"0.75\">" + presettest::DeepFolders(presettest::HostileDepth, 1000) + "</TestSynth>");
  presettest::ExpectSurvivesInChild([&] {
    MClipboard::Set(MString("MPresetManager"), deep);
    EXPECT_TRUE(manager.ClipboardPaste());
    EXPECT_DOUBLE_EQ(synth.level, 0.75);
  });
}

TEST_F(PresetManagerTest, CaptionButtonsComeInOrderWithTheirLooks) {
  manager.CreateCaptionButtonRandom(&host, 1);
  // This one call adds four buttons, from PresetsButton to PresetRandom in the rows below, and
  // returns the first, which the manager also remembers.
  auto* presets = manager.CreateCaptionButton(&host, 1, 0);
  manager.CreateCaptionButtonsCopyPaste(&host);
  EXPECT_EQ(manager.PresetsButton, presets);
  EXPECT_EQ(presets->MinimalClientSize.x, 160);
  struct Row {
    char const* id;
    unsigned short flags;
    char const* text;
    int icon;
    char const* help;
  };
  Row const rows[] = {
      {"Random", 0x1F5, "Random", MStdIcon::Randomize,
       "<name><img icon=randomize> Random button</name> generates random settings using existing presets."},
      {"PresetsButton", 0x065, "Presets", MStdIcon::Presets,
       "<name><img icon=presets /> Presets button</name> displays a window where you can load and manage available "
       "presets. Hold <control>Ctrl</control> to load a random preset instead."},
      {"PresetPrevious", 0x1E5, "", MStdIcon::LeftTriangle,
       "<name><img icon=lefttriangle> Left arrow button</name> loads previous preset."},
      {"PresetNext", 0x1E5, "", MStdIcon::RightTriangle,
       "<name><img icon=righttriangle> Right arrow button</name> loads next preset."},
      {"PresetRandom", 0x1F5, "", MStdIcon::Randomize,
       "<name><img icon=randomize> Randomize button</name> loads a random preset."},
      {"Copy", 0x1E5, "", MStdIcon::ClipboardCopy,
       "<name><img icon=clipboardcopy> button</name> copies the settings into the system clipboard."},
      {"Paste", 0x1F5, "", MStdIcon::ClipboardPaste,
       "<name><img icon=clipboardpaste> button</name> loads the settings from the system clipboard."},
  };
  int const count = static_cast<int>(sizeof rows / sizeof rows[0]);
  ASSERT_EQ(host.UserCaptionButtons.GetCount(), count);
  for (int i = 0; i < count; ++i) {
    MCaptionButton const& button = *host.UserCaptionButtons[i];
    EXPECT_EQ(Text(button.Name), rows[i].id);
    EXPECT_EQ(button.Flags, rows[i].flags) << rows[i].id;
    EXPECT_EQ(ContentText(button), rows[i].text) << rows[i].id;
    EXPECT_EQ(ContentIcon(button), rows[i].icon) << rows[i].id;
    EXPECT_EQ(Text(button.HelpText), rows[i].help);
  }
}

TEST_F(PresetManagerTest, TheCaptionButtonsStepAndCopy) {
  WritePresets("<preset name=\"a\" level=\"0.1\"/><preset name=\"b\" level=\"0.2\"/>");
  manager.CreateCaptionButton(&host, 0, 0);
  manager.CreateCaptionButtonsCopyPaste(&host);
  // Runs the button's handler directly. The indexes follow the order of creation: 1 is previous, 2
  // next, 4 copy and 5 paste.
  auto click = [&](int index) {
    MCaptionButton* button = host.UserCaptionButtons[index];
    button->OnItem.ExecuteImmediately(MOnItemParams<MCaptionButton*>(&host, button));
  };
  click(2);
  EXPECT_EQ(Text(manager.State->CurrentPresetID), "a");
  click(1);
  EXPECT_EQ(Text(manager.State->CurrentPresetID), "b");
  click(4);
  synth.level = 0.9;
  click(5);
  EXPECT_DOUBLE_EQ(synth.level, 0.2);
}

TEST_F(PresetManagerTest, TheManagerForgetsThePresetsButtonWithItsControl) {
  auto* holder = new MControl(nullptr, MString("holder"));
  manager.CreateCaptionButton(holder, 0, 0);
  manager.State->CurrentPresetName = MString("kept");
  delete holder;
  EXPECT_EQ(manager.PresetsButton, nullptr);
  // There is a preset name to show but no button to show it on; the call must cope with the
  // cleared pointer.
  manager.UpdatePresetName();
}

}  // namespace
