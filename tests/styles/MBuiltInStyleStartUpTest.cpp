// The base style's start-up from the program's built-in library: the module's resources come from
// the built-in bytes, LoadDefaults finds "mstyle" there, and Initialize builds every table from it
// on a machine without any system font (the fonts come from the embedded face).
#include <ft2build.h>
#include FT_FREETYPE_H

#include "styles/MBuiltInResources.h"
#include "tests/styles/StyleTestSupport.h"

namespace {

using namespace styletest;

class BuiltInStyleStartUp : public StyleTest {
protected:
  void SetUp() override {
    StyleTest::SetUp();
    MBuiltInBytes const block = MBuiltInResources();
    stream_.Attach(const_cast<char*>(block.bytes), block.size);
    module_->resources.Load(stream_);
  }
  MMemoryStream stream_;
};

TEST_F(BuiltInStyleStartUp, BaseStyleInitializesFromTheBuiltInLibrary) {
  TestBaseStyle style;
  style.LoadDefaults();
  EXPECT_EQ(Text(style.GetResources().header.GetName()), "mstyle");
  EXPECT_TRUE(style.GetResources().IsInPlace()) << "the built-in style is read where it lies, not copied";
  ASSERT_EQ(ErrorOf([&] { style.Initialize(windows_); }), "no error");

  // Metrics at scale 1 are the file's design units.
  EXPECT_EQ(style.GetMetrics(MStyleMetrics::DefGridLayoutSpace), 8);
  EXPECT_EQ(style.GetMetrics(MStyleMetrics::ScrollerLayoutSpace), 1);
  EXPECT_EQ(style.GetMetrics(MStyleMetrics::WindowBorderSizeX), 3);
  EXPECT_EQ(style.GetMetrics(MStyleMetrics::MaxStdBitmapSizeX), 48);

  // Icons of size 10, every cursor with its picture and hot spot, every message picture.
  for (MAlphaMask const& icon : style.icons) {
    EXPECT_EQ(icon.GetWidth(), 10);
    EXPECT_EQ(icon.GetHeight(), 10);
  }
  for (MCursor const& cursor : style.cursors) {
    ASSERT_NE(cursor.Bitmap, nullptr);
    EXPECT_EQ(cursor.Bitmap->GetWidth(), 32);
    EXPECT_TRUE(cursor.HotSpotX >= 0 && cursor.HotSpotX < 32 && cursor.HotSpotY >= 0 && cursor.HotSpotY < 32);
  }
  EXPECT_EQ(style.cursors[MStdCursor::Pen].HotSpotY, 29);
  for (MBitmap const& bitmap : style.bitmaps) EXPECT_EQ(bitmap.GetWidth(), 48);

  // No system font answers "Arial" here: each standard font is the embedded face, and it draws text.
  for (MFont& font : style.fonts) {
    ASSERT_NE(font.GetFace(), nullptr);
    EXPECT_STREQ(font.GetFace()->family_name, "Liberation Sans");
    EXPECT_GT(font.GetTextWidth(MString("Setup")), 0);
  }
  EXPECT_GT(style.fonts[MStdFont::Large4].GetLineHeight(), style.fonts[MStdFont::Normal].GetLineHeight());
}

}  // namespace
