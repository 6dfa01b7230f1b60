// Feeds arbitrary text to the rich-text parser, then measures the document at several widths
// and paints it into a small bitmap.
//
// The drawer here fills plain rectangles into the bitmap (glyphs and pictures as their boxes),
// so the target needs none of the raster colour operators: every coordinate the layout hands
// out still lands in the bitmap's clipped fills, where AddressSanitizer watches it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/MException.h"
#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "draw/MDrawer.h"
#include "draw/MFont.h"
#include "io/MFontLibrary.h"
#include "richtext/MSTML.h"

namespace {

class BoxDrawer : public MDrawer {
public:
  explicit BoxDrawer(MBitmap& target) : target_(target) {
    MFontDescriptor descriptor;
    descriptor.filePath = MString(M_FONT_FIXTURE);
    normal_.Load(descriptor);
    normal_.SetSize(-11, 0);
    large_.Load(descriptor);
    large_.SetSize(-19, 0);
    icon_.Create({9, 7});
    icon_.Fill(200);
  }

  int GetWidth() override { return target_.GetWidth(); }
  int GetHeight() override { return target_.GetHeight(); }
  MAlphaMask* GetIcon(MStdIcon::Enum icon) override { return icon == MStdIcon::Left ? nullptr : &icon_; }
  MBitmap* GetBitmap(MStdBitmap::Enum) override { return &picture_; }
  MFont* GetFont(MStdFont::Enum font) override { return font >= MStdFont::Large1 ? &large_ : &normal_; }
  MColor GetColor(MStdColor::Enum color) override { return color == MStdColor::Text ? MColor(0, 0, 0) : MColor(90, 90, 200); }
  int GetMetrics(MStyleMetrics::Enum metric) override { return 3 + metric; }
  MRectT<int> GetClipRect() const override { return clip_; }
  void SetClipRect(MRectT<int> const& rect) override { clip_ = rect; }

  void AlphaMask(MRectT<int> dest, MAlphaMask&, MVector2DT<int>, MColor color, int) override { Box(dest, color); }
  void StretchBlt(MRectT<int> dest, MBitmap&, MRectT<int>, unsigned char, int) override { Box(dest, MColor(1, 2, 3)); }
  void BitBlt(MRectT<int> dest, MBitmap&, MVector2DT<int>, unsigned char, int) override { Box(dest, MColor(1, 2, 3)); }
  void Rectangle(MRectT<int> r, MColor color, int) override {
    Box({r.left, r.top, r.right, r.top}, color);
    Box({r.left, r.bottom, r.right, r.bottom}, color);
    Box({r.left, r.top, r.left, r.bottom}, color);
    Box({r.right, r.top, r.right, r.bottom}, color);
  }
  void FillRectangle(MRectT<int> r, MColor color, int) override { Box(r, color); }
  void FillRectangleGradient(MRectT<int> r, MColor from, MColor, MOrientation::Enum, int) override { Box(r, from); }

private:
  void Box(MRectT<int> r, MColor color) {
    r.left = std::max(r.left, clip_.left);
    r.top = std::max(r.top, clip_.top);
    r.right = std::min(r.right, clip_.right);
    r.bottom = std::min(r.bottom, clip_.bottom);
    if (r.left > r.right || r.top > r.bottom) return;
    target_.FillRectangleFast(r, color);
  }

  MBitmap& target_;
  MRectT<int> clip_{0, 0, 119, 79};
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
  if (size > (1 << 16)) return 0;
  static MBitmap bitmap(MVector2DT<int>(120, 80));
  static BoxDrawer drawer(bitmap);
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
