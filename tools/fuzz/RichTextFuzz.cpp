// Feeds arbitrary text to the rich-text parser, then measures the document at several widths
// and paints it through the software drawer into a small bitmap (a fixed font and pictures stand
// in for a style's), so every coordinate the layout hands out reaches the raster.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/MException.h"
#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "draw/MDrawerToMBitmap.h"
#include "draw/MFont.h"
#include "io/MFontLibrary.h"
#include "richtext/MSTML.h"

namespace {

class FuzzDrawer : public MDrawerToMBitmap {
public:
  explicit FuzzDrawer(MBitmap& target) : MDrawerToMBitmap(&target) {
    MFontDescriptor descriptor;
    descriptor.filePath = MString(M_FONT_FIXTURE);
    normal_.Load(descriptor);
    normal_.SetSize(-11, 0);
    large_.Load(descriptor);
    large_.SetSize(-19, 0);
    icon_.Create({9, 7});
    icon_.Fill(200);
  }

  MAlphaMask* GetIcon(MStdIcon::Enum icon) override { return icon == MStdIcon::Left ? nullptr : &icon_; }
  MBitmap* GetBitmap(MStdBitmap::Enum) override { return &picture_; }
  MFont* GetFont(MStdFont::Enum font) override { return font >= MStdFont::Large1 ? &large_ : &normal_; }
  MColor GetColor(MStdColor::Enum color) override { return color == MStdColor::Text ? MColor(0, 0, 0) : MColor(90, 90, 200); }
  int GetMetrics(MStyleMetrics::Enum metric) override { return 3 + metric; }

private:
  MFont normal_;
  MFont large_;
  MAlphaMask icon_;
  MBitmap picture_{MVector2DT<int>(5, 4)};
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MFontLibrary::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  // Large enough for rows nested far past the parser's limit.
  if (size > (1 << 20)) return 0;
  static MBitmap bitmap(MVector2DT<int>(120, 80));
  static FuzzDrawer drawer(bitmap);
  drawer.SetClipRect(MRectT<int>(0, 0, 119, 79));
  std::string text(reinterpret_cast<char const*>(data), size);
  MString markup;
  markup.SetUTF8(text.c_str());
  MSTML doc;
  doc.singleLine = size > 0 && (data[0] & 1);
  try {
    doc.Load(markup);
  } catch (MException const&) {
  }
  MBitmap image(MVector2DT<int>(3, 3));
  doc.SetImage(0, &image);
  for (int width : {0, 1, 37, 120, 5000}) doc.GetHeight(drawer, width, nullptr, MStdFont::Normal);
  doc.GetWidth(drawer, 40, MStdFont::Normal);
  doc.GetMinimalHeight(drawer, MStdFont::Bold);
  MSTML copy(doc);
  copy.Paint(drawer, MRectT<int>(0, 0, 119, 79), 0, MStdFont::Normal, MColor());
  doc.Paint(drawer, MRectT<int>(-20, -7, 99, 200), 1, MStdFont::Large2, MColor(10, 200, 30, 128));
  return 0;
}
