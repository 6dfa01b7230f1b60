// MBitmap: resizing by stretching with the Copy operator.
#include <cstddef>

#include "draw/MBitmap.h"
#include "raster/MStretchBlits.h"

void MBitmap::CreateSized(MBitmap const& src, MVector2DT<int> size) {
  if (&src == this) {
    // Clearing first would lose the source.
    MBitmap copy(src);
    CreateSized(copy, size);
    return;
  }
  if (size == GetSize()) {
    Clear();
    Duplicate(src);
  } else if (src.IsPalletized()) {
    // The stretch samples true colours: stretch the image with its palette applied.
    MBitmap colours(src.GetSize());
    MColor const* palette = src.GetPalette();
    unsigned char const* indices = src.GetIndices();
    MColor* pixels = colours.GetPixels();
    for (std::size_t i = 0, n = std::size_t(src.width_) * std::size_t(src.height_); i < n; ++i)
      pixels[i] = palette[indices[i]];
    CreateSized(colours, size);
  } else {
    Create(size);
    StretchBlt({0, 0, width_ - 1, height_ - 1}, src, 0.0f, 0.0f, float(src.width_ - 1), float(src.height_ - 1),
               MColorOpT<MColorOp::Copy>{MColor(255, 255, 255, 255)});
  }
  changed_ = true;
}

void MBitmap::ChangeSize(MVector2DT<int> size) {
  if (size == GetSize()) return;
  MBitmap resized;
  resized.CreateSized(*this, size);
  Clear();
  Attach(resized);
  resized.Init();
  changed_ = true;
}
