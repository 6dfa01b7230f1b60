/*
 * Runs stored fuzz inputs through loading, measuring and painting to check that each one gets to
 * the end. Every file of a directory is read as raw bytes, parsed into a document and painted into
 * a small bitmap with the fixture's font and icon. The output is not compared with anything.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/MException.h"
#include "draw/MBitmap.h"
#include "draw/MDrawerToMBitmap.h"
#include "tests/richtext/RichTextTestSupport.h"

namespace {

// A bitmap drawer with the fixture font and icons, as the fuzz target paints.
class StyledBitmapDrawer : public MDrawerToMBitmap {
public:
  // The font and the icon are held by reference, so they must outlive the drawer.
  StyledBitmapDrawer(MBitmap* target, MFont& font, MAlphaMask& icon) : MDrawerToMBitmap(target), font_(font), icon_(icon) {}
  MFont* GetFont(MStdFont::Enum) override { return &font_; }
  MAlphaMask* GetIcon(MStdIcon::Enum) override { return &icon_; }
  MColor GetColor(MStdColor::Enum color) override { return color == MStdColor::Text ? MColor(0, 0, 0) : MColor(9, 9, 99); }

private:
  MFont& font_;
  MAlphaMask& icon_;
};

TEST(STMLFuzzRegressions, InputsThatOnceFailedMeasureAndPaint) {
  MFontLibrary::Start();
  MFont font;
  mdtest::LoadFixtureFont(font, 11);
  MAlphaMask icon;
  icon.Create({9, 7});
  icon.Fill(200);
  MBitmap bitmap(MVector2DT<int>(120, 80));
  StyledBitmapDrawer drawer(&bitmap, font, icon);
  int files = 0;
  for (auto const& entry : std::filesystem::directory_iterator(M_RICHTEXT_FUZZ_DIR)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::string const bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MString text;
    text.SetUTF8(bytes.c_str());
    MSTML doc;
    // A parse error is an accepted result. The document lives outside the try block, so whatever
    // was built before the exception is still measured and painted.
    try {
      doc.Load(text);
    } catch (MException const&) {
    }
    for (int width : {0, 1, 37, 120, 5000}) doc.GetHeight(drawer, width, nullptr, MStdFont::Normal);
    doc.GetWidth(drawer, 40, MStdFont::Normal);
    doc.Paint(drawer, MRectT<int>(0, 0, 119, 79), 0, MStdFont::Normal, MColor());
    // This rectangle reaches past the left, top and bottom of the 120 by 80 bitmap, so painting
    // has to clip.
    doc.Paint(drawer, MRectT<int>(-20, -7, 99, 200), 1, MStdFont::Large2, MColor(10, 200, 30, 128));
    ++files;
  }
  // Without this an empty directory would pass.
  EXPECT_GT(files, 0);
}

}  // namespace
