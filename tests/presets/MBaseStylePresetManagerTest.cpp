/*
 * Follows a style's four main colours and its inversion flag between an MTexturedStyle, preset XML
 * and a preset file on disk. The fixture joins one style and one manager through the manager's
 * Style pointer, and `hooks` is that same manager seen as its base, used to load, save or preview
 * a single XML item. Tests that use the manager's file give it a style name first, because the
 * file name is built from that name. A Lister then reads the file, while one test reaches the
 * schemes through the style's LoadConfiguration instead. MApplicationInstance is global and points
 * into the running fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/MException.h"
#include "draw/MBitmap.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "io/MResourceLibrary.h"
#include "presets/MBaseStylePresetManager.h"
#include "presets/MPresetManagerTImpl.h"
#include "presets/RegisterPresets.h"
#include "richtext/MContent.h"
#include "styles/MTexturedStyle.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/support/MSandboxFolder.h"
#include "tests/support/MTestText.h"

namespace {

// All twelve red, green and blue values differ, so a swapped index or channel shows up. As text
// the first is 0A141EFF: 10, 20, 30 and 255 in hexadecimal.
MColor const StylePresetColors[4] = {{10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}, {100, 110, 120, 255}};

// A style with an empty library (its definition's root is all LoadConfiguration writes) and known
// colours, in a sandbox with an application module "app".
class StylePresetTest : public SandboxFolderTest {
protected:
  void SetUp() override {
    SandboxFolderTest::SetUp();
    RegisterPresets();
    module_.name = "app";
    // The module's name is the folder the preset files are expected in, hence "/app/" in the paths
    // below. The pointer refers to a member of the fixture, so TearDown has to clear it before the
    // fixture is destroyed.
    MApplicationInstance = &module_;
    style.SetResourceLibrary(*new MResourceLibrary());
    // The style keeps two arrays of colours. Both start equal here, so a test that changes one of
    // them can tell which one the manager reads or writes.
    for (int i = 0; i < 4; ++i) style.originalMainColors[i] = style.mainColors[i] = StylePresetColors[i];
    MXmlItem& root = style.GetResources().header;
    // The library header gets the same colours as text, which lets a test tell a replaced
    // attribute from one left alone.
    for (int i = 0; i < 4; ++i) root.SetAttribute(MString::Printf("MainColor%d", i), StylePresetColors[i].GetString());
    root.SetAttribute(MString("InvertColors"), MString("0"));
    manager.Style = &style;
  }
  void TearDown() override {
    MApplicationInstance = nullptr;
    SandboxFolderTest::TearDown();
  }
  // The root element and the file share one name: "Dark" gives StyleSettings_Darkpresets for both.
  // `presets` is pasted in as raw XML, so callers have to escape it themselves.
  void WriteSchemes(std::string const& styleName, std::string const& presets) {
    std::string const root = "StyleSettings_" + styleName + "presets";
    WriteFile(std::string(UserData) + "/app/" + root + ".xml", "<" + root + ">" + presets + "</" + root + ">");
  }
  // The default "(none)" keeps a missing attribute distinct from an empty one.
  std::string Header(char const* key) {
    return Text(style.GetResources().header.GetAttribute(MString(key), MString("(none)")));
  }
  // Every file below the sandbox, relative to it.
  std::vector<std::string> Files() {
    // Directory iteration has no fixed order, so the result can be compared directly only while at
    // most one file is expected. Folders are skipped.
    std::vector<std::string> out;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(At("")))
      if (entry.is_regular_file()) out.push_back(std::filesystem::relative(entry.path(), At("")).string());
    return out;
  }

  MModule module_;
  // Declared before the manager, which holds a pointer to it: members are destroyed in reverse
  // order, so the style outlives the manager.
  MTexturedStyle style;
  MBaseStylePresetManager manager;
  // The policy part: the hooks themselves, without the template's change event.
  MBaseStylePresetManagerBase& hooks = manager;
};

TEST_F(StylePresetTest, TheManagerIsNamedAfterItsStyle) {
  EXPECT_EQ(Text(manager.GetName()), "StyleSettings");
  manager.SetStyleName(MString("Minimalistic"));
  EXPECT_EQ(Text(manager.GetName()), "StyleSettings_Minimalistic");
  EXPECT_EQ(Text(manager.GetPresetFileName()), "StyleSettings_Minimalisticpresets.xml");
}

TEST_F(StylePresetTest, ANameThatLeavesTheFolderIsNotUsed) {
  // The explicit length of 3 keeps the zero byte and the "b" after it; built from a plain literal
  // the text would end at "a".
  MString const withNul(std::string_view("a\0b", 3));
  MString const names[] = {MString("../x"), MString("a/b"), MString("..\\x"), withNul};
  for (MString const& name : names) {
    MBaseStylePresetManager unsafe;
    unsafe.Style = &style;
    // An accepted name goes in first, so the check below proves that a refused name resets the
    // manager to the bare "StyleSettings" rather than leaving the earlier name in place.
    unsafe.SetStyleName(MString("Minimalistic"));
    unsafe.SetStyleName(name);
    EXPECT_EQ(Text(unsafe.GetName()), "StyleSettings") << Text(name);
    unsafe.AddPreset();
    // Comparing the whole sandbox listing, not just looking for the expected file, also catches a
    // file written to some other folder of the sandbox.
    EXPECT_EQ(Files(), std::vector<std::string>{std::string(UserData) + "/app/StyleSettingspresets.xml"})
        << Text(name);
    // Each round has to start without a preset file, or a file left by the previous name could
    // satisfy the listing.
    std::filesystem::remove(At(std::string(UserData) + "/app/StyleSettingspresets.xml"));
  }
}

TEST_F(StylePresetTest, LoadingTakesTheColoursThePresetHas) {
  // Starts inverted, so the 0 expected below can only come from the load clearing the flag.
  style.inverted = 1;
  MXmlItem preset;
  presettest::Parse(preset, R"(<preset name="only2" MainColor2="11223344"/>)");
  EXPECT_TRUE(hooks.LoadPreset(preset, nullptr));
  for (int i : {0, 1, 3}) EXPECT_EQ(style.originalMainColors[i], StylePresetColors[i]) << i;
  // Eight digits are read as red, green, blue, alpha, two digits each. Both colour arrays must
  // take the new value.
  EXPECT_EQ(style.originalMainColors[2], MColor(0x11, 0x22, 0x33, 0x44));
  EXPECT_EQ(style.mainColors[2], MColor(0x11, 0x22, 0x33, 0x44));
  EXPECT_EQ(style.inverted, 0) << "a preset without the flag is not inverted";

  presettest::Parse(preset, R"(<preset MainColor0="A0B0C0" InvertColors="1"/>)");
  hooks.LoadPreset(preset, nullptr);
  EXPECT_EQ(style.originalMainColors[0], MColor(0xA0, 0xB0, 0xC0, 255)) << "six digits are opaque";
  EXPECT_EQ(style.inverted, 1);
}

TEST_F(StylePresetTest, SavedColoursLoadBackExactly) {
  // The alphas differ from 255 and one colour is entirely zero, so a dropped alpha or a zero
  // treated as "not set" would fail.
  MColor const saved[4] = {{1, 2, 3, 4}, {250, 251, 252, 253}, {0, 0, 0, 0}, {128, 64, 32, 16}};
  // Only originalMainColors changes; mainColors keeps the fixture's values. The text checked below
  // therefore shows that saving reads originalMainColors.
  for (int i = 0; i < 4; ++i) style.originalMainColors[i] = saved[i];
  style.inverted = 1;
  MXmlItem preset;
  preset.SetName("preset");
  EXPECT_TRUE(hooks.SavePreset(preset, 0, nullptr, 1));
  char const* const written[][2] = {{"MainColor0", "01020304"}, {"MainColor1", "FAFBFCFD"}, {"MainColor2", "00000000"},
                                    {"MainColor3", "80402010"}, {"InvertColors", "1"}};
  for (auto const& attribute : written)
    EXPECT_EQ(Text(preset.GetAttribute(MString(attribute[0]), MString())), attribute[1]) << attribute[0];

  // Overwrites everything that was saved, so the final comparison can only succeed through the
  // load.
  for (int i = 0; i < 4; ++i) style.originalMainColors[i] = style.mainColors[i] = MColor(9, 9, 9, 9);
  style.inverted = 0;
  hooks.LoadPreset(preset, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(style.originalMainColors[i], saved[i]) << i;
  EXPECT_EQ(style.inverted, 1);
}

TEST_F(StylePresetTest, APreviewIsFourSwatchesOfThePresetsColours) {
  struct Case {
    char const* preset;
    // A colour the preset lacks is drawn opaque black, not in the style's own colour: the second
    // row leaves out MainColor2 and expects {0, 0, 0, 255} in the third swatch.
    MColor colors[4];
  } const cases[] = {
      {"<preset/>", {{0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}}},
      {R"(<preset MainColor0="FF000080" MainColor1="00FF00" MainColor3="0000FFFF"/>)",
       {{255, 0, 0, 128}, {0, 255, 0, 255}, {0, 0, 0, 255}, {0, 0, 255, 255}}},
  };
  for (Case const& c : cases) {
    MXmlItem preset;
    presettest::Parse(preset, c.preset);
    MContent content;
    EXPECT_TRUE(hooks.GetPresetContent(preset, content, nullptr));
    auto* bitmap = static_cast<MBitmap*>(content.Get()->picture);
    ASSERT_NE(bitmap, nullptr) << c.preset;
    // Four swatches of 24 x 24 pixels side by side: 4 * 24 = 96 wide, 24 high.
    ASSERT_EQ(bitmap->GetWidth(), 96) << c.preset;
    ASSERT_EQ(bitmap->GetHeight(), 24) << c.preset;
    for (int i = 0; i < 4; ++i) {
      // Checks the four corners of each swatch. For i = 1 these are x = 24 and 47 with y = 0 and
      // 23, so a swatch shifted by one pixel is noticed.
      for (int x : {24 * i, 24 * i + 23})
        for (int y : {0, 23}) EXPECT_EQ(bitmap->GetItem(x, y), c.colors[i]) << c.preset << " at " << x << "," << y;
    }
  }
  // The swatch side scales with the style: 24 * 1.5 = 36.
  style.resizeX = style.resizeY = 1.5;
  MXmlItem preset;
  MContent content;
  hooks.GetPresetContent(preset, content, nullptr);
  EXPECT_EQ(content.Get()->picture->GetWidth(), 4 * 36) << "swatches follow the style's size";
}

TEST_F(StylePresetTest, TheListerFindsOnlyTopLevelPresets) {
  // The folder's preset sits between the two others in the document, so index 1 giving "b" shows
  // that the folder takes up no index.
  WriteSchemes("Dark", R"(<preset name="a"/><Directory Name="d"><preset name="inside"/></Directory><preset name="b"/>)");
  manager.SetStyleName(MString("Dark"));
  MBaseStylePresetManager::Presets::Lister lister;
  ASSERT_TRUE(lister.Initialize(manager));
  EXPECT_EQ(Text(lister.GetItem(1).GetAttribute(MString("name"), MString())), "b");
  try {
    // With two top-level presets, index 2 is the first one past the end. The try block is there to
    // check the message as well as the exception.
    lister.GetItem(2);
    ADD_FAILURE() << "no third preset";
  } catch (MException const& e) {
    EXPECT_EQ(Text(e.message), "Preset hasn't been found.");
  }
}

TEST_F(StylePresetTest, TheColourSchemeReplacesTheSettingsColours) {
  std::string const schemes =
      R"(<preset name="first" MainColor0="01010101" MainColor1="02020202" MainColor2="03030303" MainColor3="04040404"/>)"
      R"(<preset name="second" MainColor0="A1A1A1FF" MainColor1="A2A2A2FF" MainColor2="A3A3A3FF" MainColor3="A4A4A4FF" InvertColors="1"/>)";
  // The fixture's colours as text, expected wherever the scheme number selects nothing.
  std::string const unchanged[4] = {"0A141EFF", "28323CFF", "46505AFF", "646E78FF"};
  std::string const second[4] = {"A1A1A1FF", "A2A2A2FF", "A3A3A3FF", "A4A4A4FF"};
  struct Case {
    char const* name;
    char const* setDefault;
    char const* scheme;
    std::string const* colors;
    char const* invert;
    bool compressed;
  } const cases[] = {
      {"the second scheme", "1", "1", second, "1", false},
      {"the second scheme, compressed", "1", "1", second, "1", true},
      {"past the last scheme", "1", "2", unchanged, "0", false},
      {"a negative scheme", "1", "-1", unchanged, "0", false},
      {"no scheme", "1", nullptr, unchanged, "0", false},
  };
  for (Case const& c : cases) {
    MXmlItem file;
    presettest::Parse(file, "<StyleSettings_Darkpresets>" + schemes + "</StyleSettings_Darkpresets>");
    // Done in place before saving, so the style has to unpack the preset itself to find its
    // colours.
    if (c.compressed) MPresetManagerBase::Compress(file);
    std::filesystem::create_directories(At(std::string(UserData) + "/app"));
    file.Save(M(std::string(UserData) + "/app/StyleSettings_Darkpresets.xml"), 1, MString("utf-8"));
    MXmlItem& root = style.GetResources().header;
    // All cases share one style, and the previous case may have replaced these attributes, so the
    // header is put back first.
    for (int i = 0; i < 4; ++i) root.SetAttribute(MString::Printf("MainColor%d", i), StylePresetColors[i].GetString());
    root.SetAttribute(MString("InvertColors"), MString("0"));

    MXmlItem settings;
    settings.SetAttribute(MString("Style"), MString("Dark"));
    settings.SetAttribute(MString("SetDefaultColors"), MString(c.setDefault));
    settings.SetAttribute(MString("ResizeX"), MString("1.4"));
    // The settings carry a colour and an inversion flag of their own. Neither may reach the
    // header: the unchanged rows still expect 0A141EFF and "0".
    settings.SetAttribute(MString("MainColor0"), MString("12345678"));
    settings.SetAttribute(MString("InvertColors"), MString("1"));
    if (c.scheme) settings.SetAttribute(MString("ColorScheme"), MString(c.scheme));
    // The qualified name runs MBaseStyle's own version, even where MTexturedStyle overrides it.
    style.MBaseStyle::LoadConfiguration(settings);
    for (int i = 0; i < 4; ++i) {
      std::string const key = "MainColor" + std::to_string(i);
      EXPECT_EQ(Header(key.c_str()), c.colors[i]) << c.name << " " << i;
    }
    EXPECT_EQ(Header("InvertColors"), c.invert) << c.name;
    // Compares only the first three characters, since the stored number may be written with more
    // decimals than "1.4".
    EXPECT_EQ(Header("ResizeX").substr(0, 3), "1.4") << c.name;
    // The requested number is kept even when no such scheme exists, so 2 and -1 are expected back
    // as they are.
    EXPECT_EQ(style.colorScheme, c.scheme ? std::stoi(c.scheme) : 0) << c.name;
  }
}


// The colour-scheme manager has the Presets group and nothing of the randomizer or the clipboard.
template <class P>
concept StyleManagerRandomizes = requires(P& presets) { presets.Randomize(); };
// The type has to be a template parameter: only then does a missing member make the concept false
// instead of stopping the compilation.
template <class P>
concept StyleManagerHasRandomButton = requires(P& presets, MControl* control) { presets.CreateCaptionButtonRandom(control, 1); };
template <class P>
concept StyleManagerHasButtonGroup = requires(P& presets, MControl* control) { presets.CreateCaptionButtons(control, 1); };
// One of the three members is enough to satisfy this, so its negation below demands that all of
// them are absent.
template <class P>
concept StyleManagerHasClipboard = requires(P& presets, MControl* control) { presets.CreateCaptionButtonsCopyPaste(control); } ||
                                   requires(P& presets) { presets.ClipboardCopy(); } ||
                                   requires(P& presets) { presets.ClipboardPaste(); };
static_assert(!StyleManagerHasClipboard<MBaseStylePresetManager::Presets>);
static_assert(!StyleManagerRandomizes<MBaseStylePresetManager::Presets>);
static_assert(!StyleManagerHasRandomButton<MBaseStylePresetManager::Presets>);
static_assert(!StyleManagerHasButtonGroup<MBaseStylePresetManager::Presets>);

TEST_F(StylePresetTest, CompressedAndPlainSchemesShowTheSamePreview) {
  std::string const scheme = R"(MainColor0="FF000080" MainColor1="00FF00FF" MainColor2="0000FFFF" MainColor3="102030FF")";
  MXmlItem file;
  // The packed preset has a name and the other has none. Compression goes through them in order
  // and stops at the unnamed one, which leaves a single file with one preset of each kind.
  presettest::Parse(file, "<StyleSettings_Darkpresets><preset name=\"packed\" " + scheme + "/><preset " + scheme +
                              "/></StyleSettings_Darkpresets>");
  ASSERT_EQ(MPresetManagerBase::Compress(file), 0) << "compression stops at the unnamed preset";
  ASSERT_TRUE(file.GetSubItemAt(0)->HasAttribute(MString("compressed")));
  std::filesystem::create_directories(At(std::string(UserData) + "/app"));
  file.Save(M(std::string(UserData) + "/app/StyleSettings_Darkpresets.xml"), 1, MString("utf-8"));
  manager.SetStyleName(MString("Dark"));
  MBaseStylePresetManager::Presets::Lister lister;
  ASSERT_TRUE(lister.Initialize(manager));
  MList<MContent, MItemType::OwnedPointer> captions;
  lister.GetContents(nullptr, captions, 100);
  ASSERT_EQ(captions.GetCount(), 2);
  // Captions come in file order, so 0 is the compressed preset and 1 the plain one.
  auto* packed = static_cast<MBitmap*>(captions[0]->Get()->picture);
  auto* plain = static_cast<MBitmap*>(captions[1]->Get()->picture);
  ASSERT_NE(packed, nullptr);
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(packed->GetWidth(), plain->GetWidth());
  ASSERT_EQ(packed->GetHeight(), plain->GetHeight());
  // Steps of 12 pixels over a width of 96 read eight points, two in each swatch.
  for (int x = 0; x < plain->GetWidth(); x += 12) EXPECT_EQ(packed->GetItem(x, 5), plain->GetItem(x, 5)) << x;
  EXPECT_EQ(plain->GetItem(0, 0), MColor(255, 0, 0, 128));
  // x = 72 is 3 * 24, the first pixel of the fourth swatch.
  EXPECT_EQ(plain->GetItem(72, 0), MColor(0x10, 0x20, 0x30, 255));
  EXPECT_TRUE(lister.GetItem(0).HasAttribute(MString("compressed"))) << "the stored preset stays compressed";
}

TEST_F(StylePresetTest, TheListerGivesAtMostMaxTopLevelSchemes) {
  // The red channel marks each scheme: 1, 2 and 3 at the top level, 9 inside the folder. A 9 in
  // the result would mean that folders are searched, and a maximum of 2 must give exactly {1, 2}.
  WriteSchemes("Dark", R"(<preset MainColor0="010101FF"/><Directory Name="d"><preset MainColor0="090909FF"/></Directory>)"
                       R"(<preset MainColor0="020202FF"/><preset MainColor0="030303FF"/>)");
  manager.SetStyleName(MString("Dark"));
  MBaseStylePresetManager::Presets::Lister lister;
  ASSERT_TRUE(lister.Initialize(manager));
  struct Case {
    int max;
    std::vector<int> firstRed;
  } const cases[] = {{0, {}}, {2, {1, 2}}, {100, {1, 2, 3}}};
  for (Case const& c : cases) {
    MList<MContent, MItemType::OwnedPointer> captions;
    lister.GetContents(nullptr, captions, c.max);
    std::vector<int> reds;
    for (int i = 0; i < captions.GetCount(); ++i)
      reds.push_back(static_cast<MBitmap*>(captions[i]->Get()->picture)->GetItem(0, 0).red);
    EXPECT_EQ(reds, c.firstRed) << "max " << c.max;
  }
}

TEST_F(StylePresetTest, TheSameNameInAnotherCaseKeepsTheCurrentScheme) {
  struct Case {
    char const* style;
    char const* kept;
  } const cases[] = {{"dark", "mine"}, {"DARK", "mine"}, {"Light", ""}};
  for (Case const& c : cases) {
    // The name goes back to "Dark" before the state is filled in, because moving to a different
    // style name clears both fields; "Light" shows that.
    manager.SetStyleName(MString("Dark"));
    manager.State->CurrentPresetName = MString("mine");
    manager.State->CurrentPresetID = MString("mine");
    manager.SetStyleName(MString(c.style));
    EXPECT_EQ(Text(manager.State->CurrentPresetName), c.kept) << c.style;
    EXPECT_EQ(Text(manager.State->CurrentPresetID), c.kept) << c.style;
  }
}

TEST_F(StylePresetTest, AddStoresAnUnnamedSchemeAtOnce) {
  WriteSchemes("Dark", R"(<preset name="kept" MainColor0="010101FF"/>)");
  manager.SetStyleName(MString("Dark"));
  style.inverted = 1;
  manager.AddPreset();
  MXmlItem file;
  // Reads the file itself rather than asking the manager, which proves that AddPreset has already
  // written it. The new preset goes after the existing one.
  presettest::Parse(file, ReadFile(std::string(UserData) + "/app/StyleSettings_Darkpresets.xml"));
  ASSERT_EQ(file.GetSubItemCount(), 2);
  MXmlItem& added = *file.GetSubItemAt(1);
  EXPECT_FALSE(added.HasAttribute(MString("name")));
  EXPECT_FALSE(added.HasAttribute(MString("compressed")));
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(Text(added.GetAttribute(MString::Printf("MainColor%d", i), MString())), Text(StylePresetColors[i].GetString()))
        << i;
  EXPECT_EQ(Text(added.GetAttribute(MString("InvertColors"), MString())), "1");
}

}  // namespace
