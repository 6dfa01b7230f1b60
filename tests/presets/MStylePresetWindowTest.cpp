/*
 * Drives the colour-scheme preset window from opening to the stored result. A test writes a scheme
 * file or leaves it absent, SelectPreset opens the window on it, and a click on Add or a folder
 * selection follows. The checks then read the window's tree and list, the manager's state and the
 * XML file on disk. Each test has its own style and manager, and SetUp joins them and sets the
 * style name, which fits the file name in SchemeFile.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "draw/MBitmap.h"
#include "io/MResourceLibrary.h"
#include "presets/MBaseStylePresetManager.h"
#include "presets/MPresetManagerTImpl.h"
#include "presets/RegisterPresets.h"
#include "styles/MTexturedStyle.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/presets/PresetWindowTestSupport.h"
#include "widgets/MButton.h"

namespace {

// Channels are red, green, blue and alpha, stored as hex pairs in that order: 200 is C8 and 10 is
// 0A, so entry 0 becomes C80A0AFF.
MColor const SchemeWindowColors[4] = {{200, 10, 10, 255}, {10, 200, 10, 255}, {10, 10, 200, 255}, {90, 90, 90, 255}};

// The colour-scheme manager of a style named "Dark" over the headless window system; its file
// lies in the application "synth"'s user data folder.
class StylePresetWindowTest : public presetwindowtest::PresetWindowTest {
protected:
  using SchemeWindow = MBaseStylePresetManager::Presets::PresetWindow;

  void SetUp() override {
    PresetWindowTest::SetUp();
    RegisterPresets();
    style.SetResourceLibrary(*new MResourceLibrary());
    for (int i = 0; i < 4; ++i) style.originalMainColors[i] = style.mainColors[i] = SchemeWindowColors[i];
    schemes.Style = &style;
    schemes.SetStyleName(MString("Dark"));
  }
  static std::string SchemeFile() { return std::string(UserData) + "/synth/StyleSettings_Darkpresets.xml"; }
  void ReadStored(MXmlItem& root) { presettest::Parse(root, ReadFile(SchemeFile())); }
  // The row keeps ownership of the bitmap. The result is null for a row without a picture, so
  // tests assert on it before reading a pixel.
  static MBitmap* RowPicture(SchemeWindow& window, int row) {
    return window.List->GetItem(row)->Content.Data().ownedPicture.get();
  }
  // Fires the click event directly, without mouse input. A failed ASSERT leaves only this helper,
  // so the calling test records the failure and goes on.
  void ClickAdd(SchemeWindow& window) {
    auto* button = dynamic_cast<MButton*>(kbdtest::Find(*window.List, "add"));
    ASSERT_NE(button, nullptr);
    button->OnButtonClick.ExecuteImmediately(MOnClickParams(button, 0, 0));
  }

  // Declared before the manager, which holds its address, so it is destroyed after the manager.
  MTexturedStyle style;
  MBaseStylePresetManager schemes;
};

TEST_F(StylePresetWindowTest, AddStoresAnUnnamedSchemeWithoutAskingAndCloses) {
  SchemeWindow& window = *schemes.SelectPreset(&host);
  EXPECT_EQ(Text(window.ID), "Presets_StyleSettings_Dark");
  // Set just before the click: the stored InvertColors of 1 shows that Add saves the style's state
  // at that moment.
  style.inverted = 1;
  ClickAdd(window);
  EXPECT_FALSE(window.IsWindowVisible());
  {
    MXmlItem stored;
    ReadStored(stored);
    ASSERT_EQ(stored.GetSubItemCount(), 1);
    MXmlItem& added = *stored.GetSubItemAt(0);
    EXPECT_FALSE(added.HasAttribute(MString("name")));
    EXPECT_FALSE(added.HasAttribute(MString("compressed")));
    EXPECT_EQ(Text(added.GetAttribute(MString("MainColor0"), MString())), "C80A0AFF");
    EXPECT_EQ(Text(added.GetAttribute(MString("MainColor3"), MString())), "5A5A5AFF");
    EXPECT_EQ(Text(added.GetAttribute(MString("InvertColors"), MString())), "1");
  }
  // An unnamed preset is identified by a tilde and its zero-based position, so the second Add
  // below yields ~1.
  EXPECT_EQ(Text(schemes.State->CurrentPresetID), "~0");

  // Next time the scheme is a row of swatches; an unnamed first preset means no names at all.
  SchemeWindow& again = *schemes.SelectPreset(&host);
  ASSERT_EQ(again.List->GetCount(), 1);
  MBitmap* picture = RowPicture(again, 0);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetItem(1, 1), SchemeWindowColors[0]);
  EXPECT_EQ(again.RenameButton, nullptr);
  EXPECT_EQ(again.Info, nullptr);
  EXPECT_EQ(again.List->SelectedIndex, 0) << "the current preset ~0";

  ClickAdd(again);
  MXmlItem stored;
  ReadStored(stored);
  EXPECT_EQ(stored.GetSubItemCount(), 2);
  EXPECT_EQ(Text(schemes.State->CurrentPresetID), "~1");
}

TEST_F(StylePresetWindowTest, ACompressedSchemeIsListedByItsExpansionAndStaysCompressed) {
  MXmlItem file;
  presettest::Parse(file, R"(<StyleSettings_Darkpresets><preset name="imported" MainColor0="0A0B0CFF"/>)"
                          R"(<preset MainColor0="0D0E0FFF"/></StyleSettings_Darkpresets>)");
  // Compressing must precede the save. The named preset gains the compressed attribute and the
  // unnamed one does not, so the window has to list one of each kind.
  MPresetManagerBase::Compress(file);
  std::filesystem::create_directories(At(std::string(UserData) + "/synth"));
  file.Save(M(SchemeFile()), 1, MString("utf-8"));

  SchemeWindow& window = *schemes.SelectPreset(&host);
  ASSERT_EQ(window.List->GetCount(), 2);
  ASSERT_NE(RowPicture(window, 0), nullptr);
  ASSERT_NE(RowPicture(window, 1), nullptr);
  EXPECT_EQ(RowPicture(window, 0)->GetItem(1, 1), MColor(0x0A, 0x0B, 0x0C, 255));
  EXPECT_EQ(RowPicture(window, 1)->GetItem(1, 1), MColor(0x0D, 0x0E, 0x0F, 255));
  // The picture comes from an expansion that is not written back: the window's own tree and the
  // file must both keep the mark.
  EXPECT_TRUE(window.File.GetSubItemAt(0)->HasAttribute(MString("compressed")));
  EXPECT_NE(window.RenameButton, nullptr) << "the first root preset is named";

  MXmlItem stored;
  ReadStored(stored);
  EXPECT_TRUE(stored.GetSubItemAt(0)->HasAttribute(MString("compressed")));
  EXPECT_FALSE(stored.GetSubItemAt(1)->HasAttribute(MString("compressed"))) << "unnamed presets stay plain";
}


TEST_F(StylePresetWindowTest, FoldersSortWithoutTheRandomizerAndAnEmptyOneOffersOnlyAdd) {
  // The folders are deliberately out of order. The bytes C3 89 are the UTF-8 form of É, and the
  // escape ends there because m is no hex digit.
  WriteFile(SchemeFile(), "<StyleSettings_Darkpresets><preset MainColor0=\"010203FF\"/>"
                          "<Directory Name=\"beta\"/><Directory Name=\"Alpha\"><preset/></Directory>"
                          "<Directory Name=\"\xC3\x89mile\"/><Directory Name=\"alpha 2\"/><Directory Name=\"_x\"/>"
                          "<Directory Name=\"Randomizer\"><preset/></Directory></StyleSettings_Darkpresets>");
  SchemeWindow& window = *schemes.SelectPreset(&host);
  std::vector<std::string> folders;
  for (MPresetTree* item = window.Tree->GetFirstItem(); item; item = window.Tree->GetNextVisibleItem(item))
    folders.push_back(Text(item->GetContent(nullptr, 0).GetText()));
  // The root leads as Default and the rest sort without regard to case. The underscore (0x5F)
  // precedes Alpha, which fits comparing in lower case (a is 0x61), not in upper case (A is 0x41).
  EXPECT_EQ(folders, (std::vector<std::string>{"Default", "_x", "Alpha", "alpha 2", "beta", Text(Wide(u"\u00C9mile"))}));
  EXPECT_FALSE(Enabled(*window.Tree, "rename")) << "the root";
  EXPECT_FALSE(Enabled(*window.Tree, "delete")) << "the root";

  // The index counts from zero below the root, so it is one less than in the list above: _x,
  // Alpha, alpha 2, beta.
  window.Tree->SetSelectedItem(window.RootFolder->GetSubItemAt(3), 1);
  guitest::PumpEvents();
  ASSERT_EQ(Text(window.Tree->SelectedItem->Name), "beta");
  EXPECT_TRUE(Enabled(*window.Tree, "rename"));
  for (char const* id : {"load", "loadrandom", "replace", "delete"}) EXPECT_FALSE(Enabled(*window.List, id)) << id;
  EXPECT_TRUE(Enabled(*window.List, "add"));
}

}  // namespace
