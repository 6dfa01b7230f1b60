/*
 * Covers how a style gets, keeps, replaces and saves its resource library, and the bitmaps, masks
 * and list of styles it reads. A StyleFile builds the library; SetResourceLibrary takes it over as
 * a released pointer, Load reads one from a stream, and Initialize on a style without one turns to
 * the built-in library in the module's resources. A stream just written has to be rewound before
 * it is loaded.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "StyleTestSupport.h"
#include "core/MError.h"
#include "draw/MBitmap.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/MJpegTestUtil.h"

namespace {

using namespace styletest;

class BaseStyleLibraryTest : public StyleTest {};

// A stream that gives `good` bytes of a library and then fails.
class FailingStream : public MMemoryStream {
public:
  FailingStream(Bytes const& bytes, int good) : good_(good) {
    Write(bytes.data(), int(bytes.size()));
    Seek(0, MStream::Begin);
  }
  // A read that would cross the limit throws before copying anything. The size asked for counts,
  // not the bytes left, so a reader asking for more than remains also fails.
  int Read(void* data, int size) override {
    if (GetPosition() + size > good_) MThrow(0, "Disk went away.");
    return MMemoryStream::Read(data, size);
  }

private:
  int good_;
};

TEST_F(BaseStyleLibraryTest, EveryReaderOfTheDefinitionNeedsALibrary) {
  TestBaseStyle style;
  std::string const expected = "Style resources have not been loaded.";
  MMemoryStream out;
  MXmlItem settings;
  MAlphaMask mask;
  EXPECT_EQ(ErrorOf([&] { style.GetResources(); }), expected);
  EXPECT_EQ(ErrorOf([&] { style.Save(out); }), expected);
  EXPECT_EQ(ErrorOf([&] { style.LoadConfiguration(settings); }), expected);
  EXPECT_EQ(ErrorOf([&] { style.SaveConfiguration(settings); }), expected);
  EXPECT_EQ(ErrorOf([&] { style.LoadStyleAlphaMask(mask, S("x"), 0); }), expected);
  // Initialize looks for the built-in style first; the module has none.
  EXPECT_EQ(ErrorOf([&] { style.Initialize(windows_); }), expected);
  // The window manager is stored although the call threw.
  EXPECT_EQ(style.windows, &windows_);
}

TEST_F(BaseStyleLibraryTest, ALoadThatFailsKeepsThePreviousLibraryAndPassesTheErrorOn) {
  TestBaseStyle style;
  style.SetResourceLibrary(*StyleFile().Library().release());
  MResourceLibrary* const before = style.library;
  StyleFile other;
  other.root.SetAttribute(S("marker"), S("other"));
  Bytes const bytes = other.Build();
  // Ten bytes short, so the failure comes after part of the library has been read; the unfinished
  // one must not replace the old.
  FailingStream broken(bytes, int(bytes.size()) - 10);
  EXPECT_EQ(ErrorOf([&] { style.Load(broken); }), "Disk went away.");
  EXPECT_EQ(style.library, before);
  EXPECT_FALSE(style.GetResources().header.HasAttribute(S("marker")));

  // The same bytes load without the early stop, which shows that the stream and not the data
  // caused the failure.
  FailingStream whole(bytes, int(bytes.size()));
  style.Load(whole);
  EXPECT_TRUE(style.GetResources().header.HasAttribute(S("marker")));
}

// The style owns every library it is given; the sanitizer build checks that each is freed once.
TEST_F(BaseStyleLibraryTest, AReplacedLibraryIsFreedOnceAndTheSameOneStays) {
  TestBaseStyle style;
  MResourceLibrary* first = StyleFile().Library().release();
  style.SetResourceLibrary(*first);
  // Handing over the library already held must not free it, or the style would keep a dangling
  // pointer.
  style.SetResourceLibrary(*first);
  EXPECT_EQ(style.library, first);
  MResourceLibrary* second = StyleFile().Library().release();
  style.SetResourceLibrary(*second);
  EXPECT_EQ(style.library, second);
  MMemoryStream file;
  style.Save(file);
  file.Seek(0, MStream::Begin);
  style.Load(file);
  // Only null is ruled out: the allocator may reuse the address of a freed library, so a
  // comparison with second could mislead.
  EXPECT_NE(style.library, nullptr);
}

// The window manager hands the built-in library over and keeps no copy of its own.
TEST_F(BaseStyleLibraryTest, TheDefaultStyleOwnsTheLibraryTheWindowManagerLoads) {
  StyleFile style;
  style.root.SetAttribute(S("marker"), S("built-in"));
  LibraryFile program;
  program.Add("mstyle", style.Build());
  program.LoadInto(module_->resources);
  auto const saved = MWindows::DefaultStyleFactory;
  // The factory is static state that outlives this test, so it is put back after the block; the
  // window manager made here is gone by then.
  MWindows::DefaultStyleFactory = []() -> MStyle* { return new TestBaseStyle(); };
  {
    MWindows windows;
    windows.CreateDefaultStyle(nullptr, nullptr);
    auto* made = dynamic_cast<TestBaseStyle*>(windows.DefaultStyle);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->GetResources().header.HasAttribute(S("marker")));
  }
  MWindows::DefaultStyleFactory = saved;

  // A style without a library takes the same built-in one itself.
  TestBaseStyle own;
  own.Initialize(windows_);
  EXPECT_TRUE(own.GetResources().header.HasAttribute(S("marker")));
}

TEST_F(BaseStyleLibraryTest, SaveThenLoadKeepsTheSettingsWrittenIntoTheDefinition) {
  auto style = Initialized(StyleFile());
  MXmlItem settings;
  settings.SetAttribute(S("ResizeX"), S("1.25"));
  settings.SetAttribute(S("InvertColors"), S("1"));
  settings.SetAttribute(S("MainColor1"), S("11223344"));
  settings.SetAttribute(S("ColorScheme"), S("3"));
  style->LoadConfiguration(settings);
  style->Initialize(windows_);
  MMemoryStream file;
  style->Save(file);
  file.Seek(0, MStream::Begin);

  TestBaseStyle again;
  again.Load(file);
  again.Initialize(windows_);
  EXPECT_DOUBLE_EQ(again.resizeX, 1.25);
  EXPECT_EQ(again.inverted, 1);
  EXPECT_EQ(again.originalMainColors[1], MColor(0x11, 0x22, 0x33, 0x44));
  MXmlItem before, after;
  // The name is part of the saved text, so both items need the same one for the byte comparison.
  before.SetName(S("StyleConfiguration"));
  after.SetName(S("StyleConfiguration"));
  style->SaveConfiguration(before);
  again.SaveConfiguration(after);
  // The scheme number lives in the style, not in the file.
  before.DeleteAttribute(S("ColorScheme"));
  MMemoryStream a, b;
  before.Save(a, 1, S("utf-8"));
  after.Save(b, 1, S("utf-8"));
  EXPECT_EQ(std::string(a.GetBuffer().GetBytes(), a.GetSize()), std::string(b.GetBuffer().GetBytes(), b.GetSize()));
}

TEST_F(BaseStyleLibraryTest, TheResourceListHasTheStyleFilesOfTheFolderInTheOrderOfTheirPaths) {
  for (char const* name : {"Dark.mstyle", "a.mstyle", "b.txt", "sub/c.mstyle"})
    WriteFile(std::string("styles/") + name, "x");
  // A folder with the extension is no style file. Files with another extension and those in
  // subfolders are left out too, and the entry already in the list stays in front.
  std::filesystem::create_directories(At("styles/folder.mstyle"));
  TestBaseStyle style;
  style.resourcePath = M("styles");
  MStringList list;
  list.Add(S("kept"));
  style.GetResourceList(list);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(Text(list[0]), "kept");
  // Capitals sort first by character code: D is 68, a is 97.
  EXPECT_EQ(Text(list[1]), "Dark");
  EXPECT_EQ(Text(list[2]), "a");
}

TEST_F(BaseStyleLibraryTest, WithoutAPathTheTexturedStylesFolderIsWhereStylesLie) {
  TestBaseStyle style;
  EXPECT_EQ(Text(style.GetResourcePath()), At(std::string(GlobalData) + "/MTexturedStyles"));
}

// A 10 by 8 picture at several scales: kept between 1.0 and 1.5, else converted and truncated.
TEST_F(BaseStyleLibraryTest, StyleBitmapsFollowTheScaleOutsideTheBandThatKeepsThem) {
  StyleFile file;
  file.Add("picture", Tga(10, 8));
  file.Add("photo", mdtest::MakeJpeg(10, 8, true));
  TestBaseStyle style;
  style.SetResourceLibrary(*file.Library().release());
  struct Case {
    double x, y;
    char scale;
    MVector2DT<int> size;
  };
  // 1.5 already lies outside the band: 10 x 1.5 = 15. Below 1.0 the size is truncated, 10 x 0.75 =
  // 7.5 to 7. With the scale argument 0 the picture keeps its 10 x 8 even at 2.0.
  for (Case const& c : {Case{1.2, 1.2, 1, {10, 8}}, Case{1.5, 1.0, 1, {15, 8}}, Case{0.8, 1.0, 1, {8, 8}},
                        Case{0.75, 1.0, 1, {7, 8}}, Case{2.0, 2.0, 0, {10, 8}}}) {
    style.resizeX = c.x;
    style.resizeY = c.y;
    for (char const* id : {"picture", "photo"}) {
      MBitmap bitmap;
      style.LoadStyleBitmap(bitmap, S(id), c.scale);
      EXPECT_EQ(bitmap.GetSize(), c.size) << id << " at " << c.x << " x " << c.y;
    }
  }
  MBitmap missing;
  style.LoadStyleBitmap(missing, S("none"), 0);
  // An unknown id gives one transparent pixel, not an empty bitmap. The size is asserted first
  // because the next line reads pixel 0.
  ASSERT_EQ(missing.GetSize(), MVector2DT<int>(1, 1));
  EXPECT_EQ(missing.GetPixels()[0], MColor(0, 0, 0, 0));
}

TEST_F(BaseStyleLibraryTest, AStyleMaskIsLoadedOrEmptiedAndADamagedOneDoesNotStopTheStyle) {
  StyleFile file;
  file.Add("mask", Mask(3, 2));
  file.Add("broken", Bytes{'X', 'X', 'X', 'X'});
  TestBaseStyle style;
  style.SetResourceLibrary(*file.Library().release());
  MAlphaMask mask;
  // The id is stored in lower case and asked for in capitals, so the lookup has to ignore case.
  style.LoadStyleAlphaMask(mask, S("MASK"), 0);
  EXPECT_EQ(mask.GetSize(), MVector2DT<int>(3, 2));
  style.LoadStyleAlphaMask(mask, S("broken"), 0);
  style.LoadStyleAlphaMask(mask, S("none"), 0);
  EXPECT_EQ(mask.GetSize(), MVector2DT<int>(0, 0));
}

}  // namespace
