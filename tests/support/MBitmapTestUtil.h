#pragma once

// Helpers of the drawing and raster tests: readable colours in failure messages, small images
// built from pixel lists, and whole-image comparisons.
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <vector>

#include "draw/MBitmap.h"
#include "draw/MColor.h"

inline void PrintTo(MColor const& c, std::ostream* os) {
  *os << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ", " << int(c.alpha) << ")";
}

inline std::ostream& operator<<(std::ostream& os, MColor const& c) {
  PrintTo(c, &os);
  return os;
}

namespace mdtest {

// A w x h true-colour image whose pixels are given row by row.
inline MBitmap MakeBitmap(int w, int h, std::initializer_list<MColor> pixels) {
  MBitmap b({w, h});
  int i = 0;
  for (MColor const& c : pixels) {
    b.GetItem(i % w, i / w) = c;
    ++i;
  }
  return b;
}

// A w x h image where every pixel differs: (x, y, x + y, 200 + x).
inline MBitmap NumberedBitmap(int w, int h) {
  MBitmap b({w, h});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.GetItem(x, y) = MColor(static_cast<unsigned char>(x), static_cast<unsigned char>(y),
                               static_cast<unsigned char>(x + y), static_cast<unsigned char>(200 + x));
  return b;
}

inline std::vector<MColor> Pixels(MBitmap const& b) {
  std::vector<MColor> out;
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x) out.push_back(b.GetItem(x, y));
  return out;
}

// Pixel-by-pixel comparison; reports the first difference with its position.
inline ::testing::AssertionResult SamePixels(MBitmap const& a, MBitmap const& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
    return ::testing::AssertionFailure() << "sizes " << a.GetWidth() << "x" << a.GetHeight() << " and " << b.GetWidth()
                                         << "x" << b.GetHeight();
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x)
      if (!(a.GetItem(x, y) == b.GetItem(x, y)))
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << "): " << a.GetItem(x, y) << " vs " << b.GetItem(x, y);
  return ::testing::AssertionSuccess();
}

}  // namespace mdtest
