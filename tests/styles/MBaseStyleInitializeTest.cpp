/*
 * Initializes styles from edited definitions and compares the icons, fonts, colours, sizes,
 * bitmaps and cursors they end up with. A test changes a StyleFile, hands it to Initialized and
 * reads the fields of the style returned; where initializing has to stop, ErrorOf yields the
 * message. Tests that need system fonts first place copies of the fixture font under the test's
 * own folder. A StyleFile can be used again, so edits made for one run carry over to the next
 * unless a new one is built.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "StyleTestSupport.h"
#include "gui/MControl.h"

namespace {

using namespace styletest;

class BaseStyleInitializeTest : public StyleTest {
protected:
  // Icons of one pixel size N: every mask N wide and 1 high.
  static void AddIcons(StyleFile& file, int size) {
    file.root.SetAttribute(MString::Printf("IconSize%d", size), S("1"));
    // The attribute only announces the size; the pictures are separate resources such as
    // icon10_collapse. The mask's width equals the size, so GetWidth tells which set was loaded.
    for (char const* name : MStdIcon::Names) file.Add("icon" + std::to_string(size) + "_" + name, Mask(size, 1));
  }
  // The font cache answers these family names with copies of the test font, each its own file.
  std::string CacheFonts(std::initializer_list<char const*> families) {
    MString const cache = module_->GetDataPath_File_User(S("SystemFonts.cache"), 0);
    std::string xml = "<MSystemFontCache";
    for (char const* family : families) {
      std::string key = family;
      // The cache key has no spaces and ends in 00: New York becomes the attribute NewYork00 and
      // the file NewYork.ttf.
      std::erase(key, ' ');
      std::string const file = At(CachedFonts + key + ".ttf");
      std::filesystem::create_directories(At(CachedFonts));
      // A caller may name one family twice, as the row expecting Arial does; without
      // overwrite_existing the second copy would throw.
      std::filesystem::copy_file(M_FONT_FIXTURE, file, std::filesystem::copy_options::overwrite_existing);
      xml += " " + key + "00=\"" + file + "\"";
    }
    std::filesystem::create_directories(std::filesystem::path(Text(cache)).parent_path());
    std::ofstream(Text(cache)) << xml << "/>";
    return At(CachedFonts);
  }
  // The cache answers only with files in a folder the font scan reads.
  static constexpr char const* CachedFonts = "fontroot/usr/local/share/fonts/cached/";
};

TEST_F(BaseStyleInitializeTest, IconsOfTheLargestOfferedSizeThatFitsTheScale) {
  StyleFile file;
  AddIcons(file, 10);
  AddIcons(file, 13);
  file.root.SetAttribute(S("IconSizeBase"), S("10"));
  struct Case {
    char const* resizeY;
    int width;
  };
  // The wanted size is 10 times ResizeY: 15 takes 13, the largest offered size not above it, 13
  // matches exactly, and 5 is below both offers and takes the smaller, 10.
  for (Case const& c : {Case{"1.5", 13}, Case{"0.5", 10}, Case{"1.0", 10}, Case{"1.3", 13}}) {
    file.root.SetAttribute(S("ResizeY"), S(c.resizeY));
    auto style = Initialized(file);
    EXPECT_EQ(style->icons[MStdIcon::Left].GetWidth(), c.width) << c.resizeY;
    EXPECT_EQ(style->icons[MStdIcon::Book].GetWidth(), c.width) << c.resizeY;
  }
}

// The size search looks only at the sizes offered: a huge base from the file costs nothing.
TEST_F(BaseStyleInitializeTest, AHugeIconBaseTakesTheLargestOfferedSize) {
  StyleFile file;
  AddIcons(file, 13);
  AddIcons(file, 17);
  // Times the scale of 4 this is 8000000000, more than a 32-bit int can hold.
  file.root.SetAttribute(S("IconSizeBase"), S("2000000000"));
  file.root.SetAttribute(S("ResizeY"), S("4"));
  // Not a size name: the number is written without leading zeros.
  file.root.SetAttribute(S("IconSize021"), S("1"));
  auto const start = std::chrono::steady_clock::now();
  auto style = Initialized(file);
  // A search counting down from the wanted size one by one would need billions of steps. The
  // steady clock is not moved by changes to the system time.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(style->icons[MStdIcon::Left].GetWidth(), 17);
}

TEST_F(BaseStyleInitializeTest, WithoutIconSizesThePreviousIconsStayAndCollapseHIsTheTurnedCollapse) {
  StyleFile file;
  AddIcons(file, 10);
  file.Add("icon10_collapse", Mask(3, 5));
  // With its own picture gone, CollapseH is made from collapse by swapping the axes, 3 x 5
  // becoming 5 x 3.
  file.Remove("icon10_collapseh");
  auto style = Initialized(file);
  EXPECT_EQ(style->icons[MStdIcon::CollapseH].GetSize(), MVector2DT<int>(5, 3));

  // The same style, now without any "IconSize": nothing is reloaded.
  style->GetResources().header.DeleteAttribute(S("IconSize10"));
  // Clearing one icon makes a reload visible: Left would come back with width 10, while Right
  // still holds its picture from the first run.
  style->icons[MStdIcon::Left].Clear();
  style->Initialize(windows_);
  EXPECT_EQ(style->icons[MStdIcon::Left].GetWidth(), 0);
  EXPECT_EQ(style->icons[MStdIcon::Right].GetWidth(), 10);
}

TEST_F(BaseStyleInitializeTest, Large4FallsBackToLarge3ThreeTimesAsLarge) {
  StyleFile file;
  MXmlItem& fonts = file.Element("fonts");
  fonts.DeleteSubItems(S("large4"));
  file.Font("large3").SetAttribute(S("height"), S("10"));
  file.Font("large3").SetAttribute(S("spacebetweenchars"), S("1.5"));
  file.Font("large3").SetAttribute(S("verticalshift"), S("2"));
  file.Font("large3").SetAttribute(S("verticalspace"), S("3"));
  auto style = Initialized(file);
  EXPECT_EQ(style->fonts[MStdFont::Large3].GetSizeHeight(), 10);
  EXPECT_EQ(style->fonts[MStdFont::Large4].GetSizeHeight(), 30);
  EXPECT_EQ(style->fonts[MStdFont::Large4].GetSizeWidth(), 30);
  // Only the size is tripled; character spacing, baseline shift and line spacing are taken over as
  // they are.
  EXPECT_EQ(style->fonts[MStdFont::Large4].extraAdvance, 1.5f);
  EXPECT_EQ(style->fonts[MStdFont::Large4].baselineShift, 2);
  EXPECT_EQ(style->fonts[MStdFont::Large4].lineSpacing, 3);

  fonts.DeleteSubItems(S("large3"));
  // With both gone the message names large3, the font the fallback needs, not large4.
  EXPECT_EQ(ErrorOf([&] { Initialized(file); }), "Could not find required subitem (large3).");
  file.root.DeleteSubItems(S("minimalcontrolsizes"));
  // large3 is still absent here, so this message also shows that the control sizes are looked up
  // before that font.
  EXPECT_EQ(ErrorOf([&] { Initialized(file); }), "Could not find required subitem (minimalcontrolsizes).");
}

// A face that cannot be loaded gives way to its counterpart; the test machine knows only the
// cached names, each a file of its own, and Arial stands for the wrong choice.
TEST_F(BaseStyleInitializeTest, AFaceThatCannotLoadLeadsToItsCounterpart) {
  struct Case {
    std::vector<char const*> faces;
    char const* expected;
  };
  // No row caches a face it asks for. The pairs lead both ways, Tahoma to Geneva and back. A
  // missing or empty face name ends where Lucinda Sans Unicode does, and a name without a
  // counterpart ends at Arial.
  Case const cases[] = {
      {{"Tahoma"}, "Geneva"},
      {{"Geneva"}, "Tahoma"},
      {{"New York"}, "MS Serif"},
      {{"Verdana", "MS Serif"}, "New York"},
      {{}, "Lucinda Grande"},
      {{""}, "Lucinda Grande"},
      {{"Lucinda Sans Unicode"}, "Lucinda Grande"},
      {{"Lucinda Grande"}, "Lucinda Sans Unicode"},
      {{"Unknown Face"}, "Arial"},
  };
  for (Case const& c : cases) {
    std::string const folder = CacheFonts({c.expected, "Arial"});
    StyleFile file;
    MXmlItem& normal = file.Font("normal");
    normal.DeleteAttribute(S("id"));
    for (char const* face : c.faces) (new MXmlItem(normal, S("face")))->SetAttribute(S("name"), S(face));
    auto style = Initialized(file);
    std::string key = c.expected;
    std::erase(key, ' ');
    // The cached files are copies of one font, so only the path tells which family was chosen.
    EXPECT_EQ(Text(style->fonts[MStdFont::Normal].filePath), folder + key + ".ttf") << c.expected;
    // Each row must find only its own files, or a family left over from an earlier row could
    // answer instead.
    std::filesystem::remove_all(At(CachedFonts));
  }
}

TEST_F(BaseStyleInitializeTest, WithNoFontAnywhereInitializeStopsAndAnInstalledFontIsTheLastResort) {
  StyleFile file;
  file.Font("bold").DeleteAttribute(S("id"));
  EXPECT_EQ(ErrorOf([&] { Initialized(file); }), "No fonts are available on the system.");

  // The first run already looked for fonts and found none, so that result has to go before a newly
  // added file can count.
  ForgetSystemFonts();
  std::filesystem::create_directories(At("fontroot/usr/share/fonts"));
  std::filesystem::copy_file(M_FONT_FIXTURE, At("fontroot/usr/share/fonts/mono.ttf"));
  auto style = Initialized(file);
  EXPECT_EQ(Text(style->fonts[MStdFont::Bold].filePath), At("fontroot/usr/share/fonts/mono.ttf"));
  EXPECT_EQ(style->fonts[MStdFont::Bold].GetSizeHeight(), 12);
}

// No face takes a width past 65535; the height shrinks a bounded number of times and the font
// keeps its default size instead of retrying for ever.
TEST_F(BaseStyleInitializeTest, AWidthNoFaceAcceptsEndsTheSizeRetries) {
  StyleFile file;
  file.Font("small").SetAttribute(S("width"), S("100000"));
  auto style = Initialized(file);
  EXPECT_EQ(style->fonts[MStdFont::Small].GetSizeHeight(), 0);
  EXPECT_EQ(style->fonts[MStdFont::Normal].GetSizeHeight(), 12);
}

TEST_F(BaseStyleInitializeTest, TextAndShapeAreTheBrightOneOfTheThirdMainColourAndItsOpposite) {
  struct Case {
    char const* invert;
    char const* main2;
    MColor main, text, invertedText;
  };
  MColor const white(255, 255, 255, 255), black(0, 0, 0, 255);
  // Of the colour and its opposite, the brighter serves as text and the darker as inverted text.
  // In the last row 255 - 192 is 63 but 0 is expected, so the opposite is pushed further away from
  // the colour, not merely inverted; the alpha of 128 is kept in both.
  for (Case const& c :
       {Case{"1", "000000FF", white, white, black}, Case{"0", "000000FF", black, white, black},
        Case{"0", "C0C0C080", MColor(192, 192, 192, 128), MColor(192, 192, 192, 128), MColor(0, 0, 0, 128)}}) {
    StyleFile file;
    file.root.SetAttribute(S("InvertColors"), S(c.invert));
    file.root.SetAttribute(S("MainColor2"), S(c.main2));
    auto style = Initialized(file);
    EXPECT_EQ(style->mainColors[2], c.main) << c.invert << " " << c.main2;
    // The original stays as written in the definition even when InvertColors turns the working
    // colour from black to white.
    EXPECT_EQ(style->originalMainColors[2], MColor::ParseString(S(c.main2)));
    EXPECT_EQ(style->colors[MStdColor::Text], c.text) << c.invert << " " << c.main2;
    EXPECT_EQ(style->colors[MStdColor::Shape], c.text);
    EXPECT_EQ(style->invertedColors[MStdColor::Text], c.invertedText) << c.invert << " " << c.main2;
  }
}

TEST_F(BaseStyleInitializeTest, SignalColoursTakeTheTextsBrightnessAndStateAlphasTheirFactors) {
  StyleFile file;
  file.root.SetAttribute(S("MainColor2"), S("404040FF"));
  MXmlItem& colors = file.Element("colors");
  colors.SetAttribute(S("red"), S("FF000080"));
  colors.SetAttribute(S("disabledalpha"), S("0.1"));
  colors.SetAttribute(S("clickedalpha"), S("0.5"));
  auto style = Initialized(file);
  // Text is the dark grey's brightened opposite, so the value is 255; an absent colour is black,
  // which has no hue and becomes white.
  EXPECT_EQ(style->colors[MStdColor::Red], MColor(255, 0, 0, 128));
  // Inverted, the hue and alpha stay and the brightest channel goes down to 128.
  EXPECT_EQ(style->invertedColors[MStdColor::Red], MColor(128, 0, 0, 128));
  EXPECT_EQ(style->colors[MStdColor::Green], MColor(255, 255, 255, 255));
  EXPECT_FLOAT_EQ(style->stateAlphaFactors[0], 0.1f);
  EXPECT_FLOAT_EQ(style->stateAlphaFactors[1], 1.0f);
  EXPECT_FLOAT_EQ(style->stateAlphaFactors[3], 0.5f);
  MControl disabled(nullptr, "d");
  // State 0 lacks the enabled bit, so the factor 0.1 applies: 255 x 0.1 = 25.5, truncated to 25.
  EXPECT_EQ(style->GetColor(MStdColor::Text, &disabled, 0).alpha, 25);
}

TEST_F(BaseStyleInitializeTest, ControlSizesMetricsAndShadowsFromTheDefinition) {
  StyleFile file;
  file.root.SetAttribute(S("ResizeX"), S("2"));
  file.root.SetAttribute(S("ResizeY"), S("3"));
  for (char const* name : {"vsplittersize", "hsplittersize", "labelspace", "windowbordersizey"})
    file.root.SetAttribute(S(name), S("5"));
  MXmlItem& defaults = file.Element("defaultcontrolsizes");
  defaults.SetAttribute(S("x"), S("20"));
  defaults.SetAttribute(S("windowx"), S("50"));
  defaults.SetAttribute(S("editx"), S("40"));
  MXmlItem& minimals = file.Element("minimalcontrolsizes");
  minimals.SetAttribute(S("y"), S("30"));
  minimals.SetAttribute(S("emptyy"), S("50"));
  minimals.SetAttribute(S("listboxy"), S("7"));
  (new MXmlItem(file.Element("contentrendering"), S("button")))->SetAttribute(S("textshadowalpha"), S("310"));
  auto style = Initialized(file);

  // These kinds stay at zero although the definition gives windowx and emptyy.
  for (int kind : {MControlType::Empty, MControlType::NoBackground, MControlType::Window}) {
    EXPECT_EQ(style->defaultSizes[kind], MVector2DT<int>(0, 0)) << kind;
    EXPECT_EQ(style->minimalSizes[kind], MVector2DT<int>(0, 0)) << kind;
  }
  // Minimal sizes fall back to the default element's generic size and stay in design units;
  // default sizes to the larger of the minimal element's generic size and the kind's minimum.
  EXPECT_EQ(style->minimalSizes[MControlType::Edit], MVector2DT<int>(20, 12));
  // Here the scales do apply: 40 x 2 = 80, and the minimal element's 30 x 3 = 90.
  EXPECT_EQ(style->defaultSizes[MControlType::Edit], MVector2DT<int>(80, 90));
  EXPECT_EQ(style->minimalSizes[MControlType::ListBox], MVector2DT<int>(20, 7));
  EXPECT_EQ(style->defaultSizes[MControlType::ListBox], MVector2DT<int>(40, 90));

  // The vertical splitter's size is a width and takes ResizeX, 5 x 2; the horizontal one's takes
  // ResizeY, 5 x 3. Label space and window border stay unscaled.
  EXPECT_EQ(style->GetMetrics(MStyleMetrics::VSplitterSize), 10);
  EXPECT_EQ(style->GetMetrics(MStyleMetrics::HSplitterSize), 15);
  EXPECT_EQ(style->GetMetrics(MStyleMetrics::LabelSpace), 5);
  EXPECT_EQ(style->GetMetrics(MStyleMetrics::WindowBorderSizeY), 5);

  MControl button(nullptr, "b");
  button.ControlType = MControlType::Button;
  // Only the low eight bits of the alpha remain: 310 - 256 = 54. The edit control below, for which
  // this test adds no entry, gets 100.
  EXPECT_EQ(style->GetTextShadowAlpha(button), 310 & 0xff);
  button.ControlType = MControlType::Edit;
  EXPECT_EQ(style->GetTextShadowAlpha(button), 100);
}

// The scales come from a file the user can write: only finite factors from 0.5 to 4 are taken.
TEST_F(BaseStyleInitializeTest, ScaleFactorsOutsideTheSaneRangeReadAsOne) {
  struct Case {
    char const* text;
    double expected;
  };
  // Both limits are accepted themselves. NaN fails every ordered comparison, so a check that only
  // rejects values below 0.5 or above 4 would let it pass.
  for (Case const& c : {Case{"0", 1.0}, Case{"-2", 1.0}, Case{"0.49", 1.0}, Case{"0.5", 0.5}, Case{"4", 4.0},
                        Case{"4.01", 1.0}, Case{"1e300", 1.0}, Case{"nan", 1.0}, Case{"inf", 1.0}}) {
    StyleFile file;
    file.root.SetAttribute(S("ResizeX"), S(c.text));
    file.root.SetAttribute(S("ResizeY"), S(c.text));
    file.Add("bitmapyes", Tga(4, 4));
    auto style = Initialized(file);
    EXPECT_EQ(style->resizeX, c.expected) << c.text;
    EXPECT_EQ(style->resizeY, c.expected) << c.text;
    int const side = c.expected == 1.0 ? 4 : int(4 * c.expected);
    EXPECT_EQ(style->bitmaps[MStdBitmap::Yes].GetSize(), MVector2DT<int>(side, side)) << c.text;
  }
}

TEST_F(BaseStyleInitializeTest, CursorsCarryTheirPictureHotSpotThresholdAndNumber) {
  StyleFile file;
  auto& wait = file.Add("cursorwait", Tga(3, 4));
  wait["hotx"] = "1";
  wait["hoty"] = "2";
  wait["minalpha"] = "90";
  auto style = Initialized(file);
  MCursor& cursor = *style->GetCursor(MStdCursor::Wait, nullptr, 0);
  ASSERT_NE(cursor.Bitmap, nullptr);
  EXPECT_EQ(cursor.Bitmap->GetSize(), MVector2DT<int>(3, 4));
  EXPECT_EQ(cursor.HotSpotX, 1);
  EXPECT_EQ(cursor.HotSpotY, 2);
  EXPECT_EQ(cursor.AlphaThreshold, 90);
  // The attachment holds the cursor's number in a pointer-sized value, not an address, so it is
  // cast back and must not be dereferenced.
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(cursor.Attachments.Get(0x69726353)), MStdCursor::Wait);
  MCursor& arrow = style->cursors[MStdCursor::Arrow];
  EXPECT_EQ(arrow.AlphaThreshold, 50);
  EXPECT_EQ(arrow.HotSpotX, 0);

  file.Remove("cursorarrow");
  EXPECT_EQ(ErrorOf([&] { Initialized(file); }), "Cannot find requested resource (cursorarrow).");
}

TEST_F(BaseStyleInitializeTest, FontsFollowTheControlsCapitalsAndTheBitmapsCanBeInverted) {
  StyleFile file;
  file.root.SetAttribute(S("invertbitmaps"), S("1"));
  file.Add("bitmapno", Tga(1, 1, MColor(10, 20, 30, 255)));
  auto style = Initialized(file);
  EXPECT_EQ(style->bitmaps[MStdBitmap::No].GetPixels()[0], MColor(245, 235, 225, 255));
  MControl control(nullptr, "c");
  control.Flags.UpperCaseText = true;
  EXPECT_EQ(style->GetFont(MStdFont::Small, &control, 0)->upperCase, 1);
  control.Flags.UpperCaseText = false;
  // The flag sits in the font that GetFont returns, so it has to be written at each request: a
  // font once asked for in capitals must come back without them for another control state or for
  // no control.
  EXPECT_EQ(style->GetFont(MStdFont::Small, &control, 0)->upperCase, 0);
  control.Flags.UpperCaseText = true;
  EXPECT_EQ(style->GetFont(MStdFont::Small, nullptr, 0)->upperCase, 0);
}

}  // namespace
