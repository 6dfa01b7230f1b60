/*
 * Limits the bitmap's clip to its bounds, then rewrites the remaining pixels in place.
 */
#include "draw/MContrastBrightness.h"

#include <algorithm>

#include "draw/MBitmap.h"

void MContrastBrightness::Process(MBitmap& bitmap) const {
  if (bitmap.IsEmpty() || bitmap.IsPalletized()) return;
  MRectT<int> const& clip = bitmap.GetClipRect();
  int const left = std::max(clip.left, 0);
  int const top = std::max(clip.top, 0);
  int const right = std::min(clip.right, bitmap.GetWidth() - 1);
  int const bottom = std::min(clip.bottom, bitmap.GetHeight() - 1);
  // 64-bit products: contrast comes from a style file and may be any int.
  auto channel = [this](unsigned char v) {
    // With contrast 510 and brightness 10, a channel of 200 gives 146 + 10 + 127 = 283, clamped to
    // 255.
    long long const value = (static_cast<long long>(v) - 127) * contrast / 255 + brightness + 127;
    return static_cast<unsigned char>(std::clamp<long long>(value, 0, 255));
  };
  // The bounds are inclusive; a clip wholly outside the image leaves an end below its start and
  // nothing is drawn.
  for (int y = top; y <= bottom; ++y) {
    MColor* row = bitmap.GetRow(y);
    for (int x = left; x <= right; ++x) {
      row[x].red = channel(row[x].red);
      row[x].green = channel(row[x].green);
      row[x].blue = channel(row[x].blue);
    }
  }
}
