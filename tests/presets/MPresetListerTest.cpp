/*
 * Checks what a preset manager's Lister hands out: captions for the top-level presets of the
 * stored file, and the stored elements themselves. Initialize loads the file through a manager and
 * tells whether that worked; GetContents then fills a list of captions, either names or pictures
 * made by the manager's object. After a failed Initialize the lister is empty, even if it held
 * presets before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presets/MPresetManagerTImpl.h"
#include "tests/presets/PresetManagerTestSupport.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/support/MTestText.h"

namespace {

using presettest::Compact;
using presettest::Parse;
using presettest::TestSynth;

// An object whose presets are pictures: its caption tells which element it was drawn from.
class PictureObject {
public:
  // Makes the lister ask GetPresetContent for each caption instead of using the preset's name.
  static constexpr bool PresetPictures = true;

  bool SavePreset(MXmlItem&, int, MControl*, char) { return true; }
  void LoadPreset(MXmlItem&, MControl*) {}
  bool GetPresetContent(MXmlItem& preset, MContent& content, MControl*) {
    // Keeps the element as it arrived, so the test can tell that a compressed preset was expanded
    // before it was handed over.
    seen.push_back(Compact(preset));
    content = MContent(preset.GetAttribute(MString("level"), MString("none")), MContent::SingleLine);
    return true;
  }

  std::vector<std::string> seen;
};

class PresetListerTest : public presettest::PresetManagerTest {
protected:
  static std::vector<std::string> Texts(MList<MContent, MItemType::OwnedPointer> const& captions) {
    std::vector<std::string> out;
    for (int i = 0; i < captions.GetCount(); ++i) out.push_back(Text(captions[i]->GetText()));
    return out;
  }
  // The file with its presets compressed where they have names.
  void WriteCompressed(std::string const& body) {
    MXmlItem root;
    Parse(root, "<TestSynthpresets>" + body + "</TestSynthpresets>");
    // Compression ends at the first preset without a name attribute, so any that follow are
    // written plain; an empty name does not stop it.
    MPresetManagerBase::Compress(root);
    WriteFile(std::string(UserData) + "/synth/TestSynthpresets.xml", Compact(root));
  }
};

TEST_F(PresetListerTest, NamesComeFromTheStoredTopLevelPresets) {
  WriteCompressed(
      "<preset name=\"\"/><preset name=\"Pad\" level=\"0.2\"/><Directory Name=\"F\"><preset name=\"inside\"/>"
      "</Directory><preset level=\"0.3\"/><preset name=\"Last\"/>");
  MPresetManagerT<TestSynth>::Lister lister;
  ASSERT_TRUE(lister.Initialize(manager));
  struct Row {
    int max;
    std::vector<std::string> texts;
  };
  // An empty name gives the caption Unnamed preset, while a missing attribute gives an empty
  // caption. The preset inside F is left out. The maximum cuts the list from its end, and 0 yields
  // no captions.
  Row const rows[] = {
      {100, {"Unnamed preset", "Pad", "", "Last"}},
      {2, {"Unnamed preset", "Pad"}},
      {0, {}},
  };
  for (Row const& row : rows) {
    MList<MContent, MItemType::OwnedPointer> captions;
    lister.GetContents(&host, captions, row.max);
    EXPECT_EQ(Texts(captions), row.texts) << row.max;
  }
  // Positions count presets and skip the folder: Pad is 1, the nameless preset 2 and Last 3, which
  // makes 4 and -1 the nearest positions out of range.
  EXPECT_TRUE(lister.GetItem(1).HasAttribute(MString("compressed"))) << "the stored element, as it is";
  EXPECT_EQ(Text(lister.GetItem(3).GetAttribute(MString("name"), MString())), "Last");
  for (int n : {4, -1}) {
    try {
      lister.GetItem(n);
      ADD_FAILURE() << n;
    } catch (MException const& e) {
      EXPECT_EQ(Text(e.message), "Preset hasn't been found.") << n;
    }
  }
}

TEST_F(PresetListerTest, PicturesAreDrawnFromThePlainElement) {
  WriteCompressed("<preset name=\"packed\" level=\"0.7\"/><preset level=\"0.1\"/>");
  PictureObject pictures;
  MPresetManagerT<PictureObject> pictureManager;
  // The name TestSynth leads this second manager to the same file that WriteCompressed wrote.
  pictureManager.Initialize(pictures, MString("TestSynth"), &host);
  MPresetManagerT<PictureObject>::Lister lister;
  ASSERT_TRUE(lister.Initialize(pictureManager));
  MList<MContent, MItemType::OwnedPointer> captions;
  lister.GetContents(&host, captions, 100);
  EXPECT_EQ(Texts(captions), (std::vector<std::string>{"0.7", "0.1"}));
  EXPECT_EQ(pictures.seen, (std::vector<std::string>{"<preset level=\"0.7\" name=\"packed\"/>", "<preset level=\"0.1\"/>"}));
}

TEST_F(PresetListerTest, AFileThatCannotBeLoadedListsNothing) {
  MPresetManagerT<TestSynth>::Lister missing;
  EXPECT_FALSE(missing.Initialize(manager));
  WritePresets("<preset name=\"a\"");
  MPresetManagerT<TestSynth>::Lister unreadable;
  EXPECT_FALSE(unreadable.Initialize(manager));
  MList<MContent, MItemType::OwnedPointer> captions;
  unreadable.GetContents(&host, captions, 100);
  EXPECT_EQ(captions.GetCount(), 0);

  // A lister initialised again over a file it cannot load keeps nothing of the last file.
  WritePresets("<preset name=\"a\"/>");
  MPresetManagerT<TestSynth>::Lister reused;
  ASSERT_TRUE(reused.Initialize(manager));
  WritePresets("<preset name=\"a\"");
  EXPECT_FALSE(reused.Initialize(manager));
  MList<MContent, MItemType::OwnedPointer> after;
  reused.GetContents(&host, after, 100);
  EXPECT_EQ(after.GetCount(), 0);
}

}  // namespace
