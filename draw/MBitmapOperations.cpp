// MBitmap: whole-image operations (mirror, rotate, recolour, blur) and the bilinear sample.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/MAssert.h"
#include "draw/MBitmap.h"
#include "raster/MBilinear.h"

namespace {

// The weights add up to 255 but the shift divides by 256, so mixing two equal non-zero bytes gives
// one less: 200 with 200 is 51000 >> 8 = 199.
unsigned char Mix(unsigned a, unsigned b, unsigned w) {
  return static_cast<unsigned char>((a * (255u - w) + b * w) >> 8);
}

MColor Mix(MColor const& a, MColor const& b, unsigned w) {
  return MColor(Mix(a.red, b.red, w), Mix(a.green, b.green, w), Mix(a.blue, b.blue, w), Mix(a.alpha, b.alpha, w));
}

// A per-pixel recolouring that depends on the pixel's own value only, done once per colour met
// recently: images hold flat runs and few distinct colours (anti-aliased shapes over a flat fill),
// and the colour-space round trip is the costly part. Results are remembered by a hash of the
// colour.
template <class Op>
auto RememberedColors(Op op) {
  // The used flag is needed because a default before is transparent black, which is also a valid
  // pixel colour.
  struct Slot {
    MColor before, after;
    bool used = false;
  };
  // The table lives inside the returned closure, so each recolouring pass starts with it empty and
  // results for another target cannot leak in.
  return [op, slots = std::array<Slot, 256>()](MColor& c) mutable {
    unsigned const key = c.red | (c.green << 8) | (c.blue << 16) | (static_cast<unsigned>(c.alpha) << 24);
    // The product wraps modulo 2^32 and its top eight bits give an index from 0 to 255: key 1
    // lands in slot 158, key 2 in slot 60.
    Slot& slot = slots[(key * 2654435761u) >> 24];
    // Different colours can share a slot, so the whole colour is compared; on a mismatch the newer
    // colour replaces the older.
    if (slot.used && slot.before == c) {
      c = slot.after;
      return;
    }
    // This must be stored before op runs, since op overwrites c in place.
    slot.before = c;
    op(c);
    slot.after = c;
    slot.used = true;
  };
}

}  // namespace

// A palettised block begins with its 256 palette entries, so op changes those and leaves the
// indices alone. That is only equivalent to a per-pixel pass while op depends on the colour and
// not on the position.
template <class Op>
void MBitmap::ForEachColor(Op op) {
  if (!block_) return;
  MColor* c = reinterpret_cast<MColor*>(block_);
  const std::size_t n = palletized_ ? 256 : std::size_t(width_) * std::size_t(height_);
  for (std::size_t i = 0; i < n; ++i) op(c[i]);
}

void MBitmap::MirrorY() {
  if (height_ >= 2) {
    // Dividing the element bytes by the height gives the row length for one-byte indices and
    // four-byte pixels alike; the check above keeps the divisor from being zero.
    const std::size_t row = ElementBytes() / std::size_t(height_);
    unsigned char* e = Elements();
    // With an odd height the middle row stays: for 5 rows, 0 swaps with 4 and 1 with 3.
    for (int y = 0; y < height_ / 2; ++y)
      std::swap_ranges(e + std::size_t(y) * row, e + std::size_t(y + 1) * row, e + std::size_t(height_ - 1 - y) * row);
  }
  changed_ = true;
}

// Gives the same picture as MirrorY, but moves each row pair through a small fixed buffer.
void MBitmap::FlipVertically() {
  if (height_ >= 2) {
    const std::size_t row = ElementBytes() / std::size_t(height_);
    unsigned char* e = Elements();
    unsigned char buffer[256];
    // Row pairs from the middle outward.
    for (int top = height_ / 2 - 1; top >= 0; --top) {
      unsigned char* a = e + std::size_t(top) * row;
      unsigned char* b = e + std::size_t(height_ - 1 - top) * row;
      for (std::size_t done = 0; done < row; done += sizeof buffer) {
        // The last piece may be shorter: a row of 600 bytes is moved as 256, 256 and 88.
        const std::size_t n = std::min(sizeof buffer, row - done);
        std::memcpy(buffer, a + done, n);
        std::memcpy(a + done, b + done, n);
        std::memcpy(b + done, buffer, n);
      }
    }
  }
  changed_ = true;
}

namespace {

// dest(toX(x, y), toY(x, y)) = src(x, y) for elements of E bytes.
template <std::size_t E, class Map>
void Rotate(unsigned char const* src, int w, int h, unsigned char* dst, int destWidth, Map map) {
  // Nothing is bounds-checked here: map must send every source position to a distinct one inside
  // the destination.
  for (int y = 0; y < h; ++y) {
    unsigned char const* s = src + std::size_t(y) * std::size_t(w) * E;
    for (int x = 0; x < w; ++x, s += E) {
      auto const [dx, dy] = map(x, y);
      std::memcpy(dst + (std::size_t(dy) * std::size_t(destWidth) + std::size_t(dx)) * E, s, E);
    }
  }
}

}  // namespace

template <class Map>
void MBitmap::RotateInto(MBitmap& dest, Map map) const {
  // dest is resized before the source elements are read, so the two must be different objects.
  M_ASSERT(&dest != this, "an image cannot be rotated into itself");
  int const w = width_, h = height_;
  if (palletized_) {
    MPalette const& palette = *reinterpret_cast<MPalette const*>(block_);
    dest.CreatePalletized({h, w}, palette);
    // An image that already had the size keeps its own palette in CreatePalletized.
    std::memcpy(dest.GetPalette(), palette.entries, sizeof palette.entries);
    Rotate<1>(GetIndices(), w, h, dest.GetIndices(), h, map);
  } else {
    dest.Create({h, w});
    // An empty source still gives dest the swapped size, but there are no pixels to copy.
    if (block_) Rotate<4>(block_, w, h, reinterpret_cast<unsigned char*>(dest.GetPixels()), h, map);
  }
}

void MBitmap::GetRotatedR(MBitmap& dest) const {
  // A quarter turn clockwise: in a 3 by 2 image the top left pixel (0, 0) goes to (1, 0), the top
  // right of the 2 by 3 result.
  RotateInto(dest, [h = height_](int x, int y) { return std::pair<int, int>(h - 1 - y, x); });
}

void MBitmap::GetRotatedL(MBitmap& dest) const {
  // A quarter turn anticlockwise: in a 3 by 2 image the top right pixel (2, 0) goes to (0, 0).
  RotateInto(dest, [w = width_](int x, int y) { return std::pair<int, int>(y, w - 1 - x); });
}

void MBitmap::Invert() {
  ForEachColor([](MColor& c) {
    c.red = static_cast<unsigned char>(255 - c.red);
    c.green = static_cast<unsigned char>(255 - c.green);
    c.blue = static_cast<unsigned char>(255 - c.blue);
  });
  changed_ = true;
}

void MBitmap::SetAlpha(unsigned char alpha) {
  ForEachColor([alpha](MColor& c) { c.alpha = alpha; });
  changed_ = true;
}

// In a palettised image all 256 entries become this colour, so every index shows it while the
// indices themselves survive.
void MBitmap::Fill(MColor color) {
  ForEachColor([color](MColor& c) { c = color; });
  changed_ = true;
}

void MBitmap::Colorize(MColor color, bool withSaturation, bool withBrightness) {
  unsigned char hT, sT, vT;
  color.GetHSV(hT, sT, vT);
  if (withSaturation || withBrightness) {
    // Remembering results is valid because the target and both flags stay fixed for the pass,
    // leaving the pixel's colour as the only input.
    ForEachColor(RememberedColors([&](MColor& c) { c.Colorize(color, hT, sT, vT, withSaturation, withBrightness); }));
  } else {
    // Unlike MColor::Colorize, the target's saturation is the one incremented here.
    unsigned const a = color.alpha;
    ForEachColor(RememberedColors([&](MColor& c) {
      unsigned char h, s, v;
      c.GetHSV(h, s, v);
      MColor n = color;
      // With sT 127 a saturation of 200 becomes 128 * 200 >> 8 = 100, where MColor::Colorize would
      // give 201 * 127 >> 8 = 99.
      n.SetHSV(hT, static_cast<unsigned char>(((sT + 1u) * s) >> 8), v);
      c.red = static_cast<unsigned char>((c.red * (255u - a) + n.red * a) >> 8);
      c.green = static_cast<unsigned char>((c.green * (255u - a) + n.green * a) >> 8);
      c.blue = static_cast<unsigned char>((c.blue * (255u - a) + n.blue * a) >> 8);
    }));
  }
  changed_ = true;
}

void MBitmap::ChangeSaturation(int offset, float factor) {
  ForEachColor([=](MColor& c) {
    unsigned char h, s, v;
    c.GetHSV(h, s, v);
    // The product is truncated before the offset is added: saturation 101 with factor 0.5 and
    // offset 10 gives 60.
    float t = float(offset) + std::trunc(float(s) * factor);
    // Only NaN differs from itself. It has to be caught first, because clamp would let it through
    // and converting it to a byte is undefined.
    t = t != t ? 0.0f : std::clamp(t, 0.0f, 255.0f);
    // Greys report hue 0, so a large enough positive offset tints them red.
    c.SetHSV(h, static_cast<unsigned char>(t), v);
  });
  changed_ = true;
}

void MBitmap::InvertBrightness() {
  ForEachColor([](MColor& c) { c.InvertBrightness(); });
  changed_ = true;
}

void MBitmap::Blur(float amount) {
  // Keeping the low byte holds e within 0 to 255, so 255 - e below cannot wrap. An amount of 0.5
  // gives 127 and 1.0 gives 255.
  unsigned const e = unsigned(mraster::TruncToIntF(amount * 255.0f)) & 255u;
  // Border pixels lack one of the four neighbours and stay as they are, so an image needs at least
  // three rows and columns to have anything to soften.
  if (!palletized_ && width_ >= 3 && height_ >= 3) {
    unsigned char* p = block_;
    // Signed, because the upper neighbour is reached by subtracting it from a small index.
    const std::ptrdiff_t stride = std::ptrdiff_t(width_) * 4;
    // In place: the left and upper neighbours are already softened. The left one is carried in
    // registers: read back from memory, each pixel would wait for the store of the one before.
    for (int y = 1; y < height_ - 1; ++y) {
      unsigned char* row = p + y * stride;
      unsigned left[4] = {row[0], row[1], row[2], row[3]};
      for (int x = 1; x < width_ - 1; ++x) {
        unsigned char* c = row + x * 4;
        for (int k = 0; k < 4; ++k) {
          unsigned const mean = (left[k] + c[k + 4] + c[k - stride] + c[k + stride]) >> 2;
          // With e 127, a channel of 100 and a mean of 200 give (12800 + 25400) >> 8 = 149.
          left[k] = (c[k] * (255u - e) + mean * e) >> 8;
          c[k] = static_cast<unsigned char>(left[k]);
        }
      }
    }
  }
  changed_ = true;
}

MColor MBitmap::GetItemf(float x, float y) const {
  M_ASSERT(block_ && !palletized_, "GetItemf needs a true-colour image");
  int ix, iy;
  unsigned fx, fy;
  // The reads at ix + 1 and iy + 1 below rely on the cell starting at least one short of the last
  // column and row whenever there are two or more.
  mraster::BilinearCell(x, width_, ix, fx);
  mraster::BilinearCell(y, height_, iy, fy);
  MColor const* row = GetRow(iy);
  const MColor p = row[ix];
  const MColor upper = width_ >= 2 ? Mix(p, row[ix + 1], fx) : p;
  MColor lower = p;
  if (height_ >= 2) {
    MColor const* next = GetRow(iy + 1);
    lower = width_ >= 2 ? Mix(next[ix], next[ix + 1], fx) : next[ix];
  }
  // Each of the two mixing steps rounds down, so in an image of at least two by two a uniform 200
  // is sampled as 198.
  return Mix(upper, lower, fy);
}
