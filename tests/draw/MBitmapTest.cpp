/*
 * Checks MBitmap, an image that holds either 32-bit colours or byte indices into a 256-entry
 * palette, through creation, copying, geometry, colour changes, sampling and clipped drawing. The
 * tests build small images whose pixel values reveal their position, run an operation and compare
 * the result with numbers worked out by hand. Rectangles have inclusive right and bottom edges, so
 * a w x h image has the full clip (0, 0, w - 1, h - 1). Many tests also follow the changed flag,
 * which drawing raises only when something is left to draw after clipping. The tests share only
 * constants and builder functions, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/MException.h"
#include "draw/MBitmap.h"
#include "tests/support/MBitmapTestUtil.h"
#include "tests/support/MTestText.h"

using mdtest::MakeBitmap;
using mdtest::NumberedBitmap;
using mdtest::Pixels;
using mdtest::SamePixels;

namespace {

const MColor kWhite(255, 255, 255, 255);
const MColor kBlack(0, 0, 0, 255);
// With inclusive edges, a right edge of -1 and a left edge of 0 give a width of -1 - 0 + 1 = 0,
// which is the clip of an image without pixels.
MRectT<int> const kNoClip(0, 0, -1, -1);

// Alpha runs against the grey level, so entry 7 is (7, 7, 7, 248). A lost or swapped alpha
// therefore shows up in the palette checks.
MPalette GreyPalette() {
  MPalette p;
  for (int i = 0; i < 256; ++i) {
    auto const v = static_cast<unsigned char>(i);
    p.entries[i] = MColor(v, v, v, static_cast<unsigned char>(255 - i));
  }
  return p;
}

// A palettised image whose index at (x, y) is 10 * y + x.
MBitmap NumberedPalettised(int w, int h) {
  MBitmap b;
  b.CreatePalletized({w, h}, GreyPalette());
  // i / w is the row and i % w the column: in a 3 x 2 image, i = 4 gives 10 * 1 + 1 = 11. Indices
  // stay distinct only up to 10 columns, and the byte holds values up to 255, so the images must
  // stay small.
  for (int i = 0; i < w * h; ++i) b.GetIndices()[i] = static_cast<unsigned char>(10 * (i / w) + i % w);
  return b;
}

// The full state of an image without pixels: no size, no clip and no palette mode. Tests for
// failed creation and for handing over a block rely on it too.
void ExpectEmpty(MBitmap const& b) {
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_FALSE(b.IsPalletized());
  EXPECT_EQ(b.GetSize(), MVector2DT<int>(0, 0));
  EXPECT_EQ(b.GetClipRect(), kNoClip);
}

}  // namespace

TEST(MBitmapTest, NewImageIsWhiteOpaqueWithWholeClip) {
  MBitmap b({2, 2});
  EXPECT_EQ(b.GetClipRect(), MRectT<int>(0, 0, 1, 1));
  EXPECT_EQ(Pixels(b), std::vector<MColor>(4, kWhite));
  EXPECT_FALSE(b.IsChanged());
  ExpectEmpty(MBitmap());
}

TEST(MBitmapTest, CreateOfTheCurrentSizeKeepsPixelsClipAndFlag) {
  MBitmap b({3, 2});
  b.GetItem(1, 1) = kBlack;
  b.SetClipRect({1, 0, 1, 1});
  b.SetChanged(true);
  // The black pixel, the narrowed clip and the raised flag are three marks that a rebuilt image
  // would lose, so their survival shows that asking for the same size does nothing.
  b.Create({3, 2});
  EXPECT_EQ(b.GetItem(1, 1), kBlack);
  EXPECT_EQ(b.GetClipRect(), MRectT<int>(1, 0, 1, 1));
  EXPECT_TRUE(b.IsChanged());

  b.Create({2, 3});  // another size: new white pixels
  EXPECT_EQ(Pixels(b), std::vector<MColor>(6, kWhite));
  EXPECT_EQ(b.GetClipRect(), MRectT<int>(0, 0, 1, 2));
}

TEST(MBitmapTest, NonPositiveSizesGiveEmptyImages) {
  for (MVector2DT<int> size : {MVector2DT<int>(0, 5), MVector2DT<int>(-3, 4), MVector2DT<int>(4, 0)}) {
    // Starting from a filled 2 x 2 image proves that the old pixels are dropped, not just that
    // nothing new is made.
    MBitmap b({2, 2});
    b.Create(size);
    ExpectEmpty(b);
    MBitmap p({2, 2});
    p.CreatePalletized(size, GreyPalette());
    ExpectEmpty(p);
  }
}

TEST(MBitmapTest, HugeImagesThrowOutOfMemoryAndLeaveTheImageCleared) {
  // 40000 x 40000 pixels need more than 2^32 bytes: refused without trying to allocate.
  MBitmap b({4, 4});
  try {
    b.Create({40000, 40000});
    // FAIL leaves the test at once, so the check for an empty image below runs only once the
    // exception has been caught.
    FAIL() << "no exception";
  } catch (MException const& e) {
    EXPECT_EQ(Text(e.message), "Out of memory.");
    EXPECT_EQ(e.code, 0);
  }
  ExpectEmpty(b);

  MBitmap p({4, 4});
  // Indices take one byte each, so a larger side is needed here: 70000 * 70000 = 4.9e9 is above
  // 2^32, while 40000 * 40000 = 1.6e9 would not be.
  EXPECT_THROW(p.CreatePalletized({70000, 70000}, GreyPalette()), MException);
  ExpectEmpty(p);
}

TEST(MBitmapTest, CopiesOwnTheirBlocks) {
  auto source = std::make_unique<MBitmap>(NumberedPalettised(3, 2));
  MBitmap copy(*source);
  // Begins as a 1 x 1 colour image, so the assignment has to replace the size, the clip and the
  // kind of image.
  MBitmap assigned({1, 1});
  assigned = *source;
  source.reset();  // the copies must not read the freed block (ASan)
  for (MBitmap const* b : {&copy, &assigned}) {
    // Stops here if the copy is not palettised, before the palette and indices are read.
    ASSERT_TRUE(b->IsPalletized());
    EXPECT_EQ(b->GetSize(), MVector2DT<int>(3, 2));
    EXPECT_EQ(b->GetClipRect(), MRectT<int>(0, 0, 2, 1));
    EXPECT_EQ(b->GetPalette()[7], MColor(7, 7, 7, 248));
    EXPECT_EQ(b->GetIndices()[4], 11);
  }

  MBitmap colour = NumberedBitmap(4, 3);
  colour.SetClipRect({1, 1, 2, 2});
  MBitmap colourCopy = colour;
  EXPECT_TRUE(SamePixels(colourCopy, colour));
  // A copy takes the pixels but not the clip: the source's (1, 1, 2, 2) becomes the whole 4 x 3
  // area.
  EXPECT_EQ(colourCopy.GetClipRect(), MRectT<int>(0, 0, 3, 2));
  colourCopy = colourCopy;  // self-assignment keeps the pixels
  EXPECT_TRUE(SamePixels(colourCopy, colour));
}

TEST(MBitmapTest, AttachAndInitHandTheBlockOver) {
  MBitmap source = NumberedBitmap(3, 2);
  MColor const* block = source.GetPixels();
  MBitmap target;
  target.Attach(source);
  // Init must come after Attach, while the source still has a block to hand over. It makes the
  // source forget the block without releasing it; otherwise target would read freed memory below
  // and both destructors would release the same block.
  source.Init();
  ExpectEmpty(source);
  EXPECT_EQ(target.GetPixels(), block);
  EXPECT_EQ(target.GetSize(), MVector2DT<int>(3, 2));
  EXPECT_EQ(target.GetClipRect(), MRectT<int>(0, 0, 2, 1));
  EXPECT_TRUE(SamePixels(target, NumberedBitmap(3, 2)));
}

TEST(MBitmapTest, MirrorAndFlipAgreeOnOddAndEvenHeights) {
  // Odd heights have a middle row that stays in place, and height 1 moves nothing at all, yet the
  // changed flag is still expected.
  for (int h : {1, 2, 3, 4, 7}) {
    // 80 pixels per row: FlipVertically swaps in several buffer chunks.
    MBitmap mirrored = NumberedBitmap(80, h), flipped = NumberedBitmap(80, h);
    mirrored.MirrorY();
    flipped.FlipVertically();
    EXPECT_TRUE(mirrored.IsChanged());
    EXPECT_TRUE(flipped.IsChanged());
    EXPECT_TRUE(SamePixels(mirrored, flipped)) << h;
    MBitmap const original = NumberedBitmap(80, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 80; x += 13) EXPECT_EQ(mirrored.GetItem(x, y), original.GetItem(x, h - 1 - y));
  }
  MBitmap p = NumberedPalettised(3, 3), q = NumberedPalettised(3, 3);
  p.MirrorY();
  q.FlipVertically();
  EXPECT_EQ(0, std::memcmp(p.GetIndices(), q.GetIndices(), 9));
  // The rows start as 0 1 2, 10 11 12 and 20 21 22; after the flip the first index is 20 and the
  // last is 2.
  EXPECT_EQ(p.GetIndices()[0], 20);
  EXPECT_EQ(p.GetIndices()[8], 2);
}

TEST(MBitmapTest, RotationsTurnAQuarter) {
  // 3 x 2:  a b c
  //         d e f
  const MColor a(1, 0, 0, 1), b(2, 0, 0, 2), c(3, 0, 0, 3), d(4, 0, 0, 4), e(5, 0, 0, 5), f(6, 0, 0, 6);
  MBitmap const src = MakeBitmap(3, 2, {a, b, c, d, e, f});
  MBitmap right, left;
  // Turning right puts source pixel (y, h - 1 - x) at (x, y), so the top left comes from (0, 1),
  // which is d. Turning left takes (w - 1 - y, x), so it comes from (2, 0), which is c.
  src.GetRotatedR(right);
  src.GetRotatedL(left);
  EXPECT_EQ(right.GetSize(), MVector2DT<int>(2, 3));
  EXPECT_EQ(Pixels(right), (std::vector<MColor>{d, a, e, b, f, c}));  // top row: left column upwards
  EXPECT_EQ(Pixels(left), (std::vector<MColor>{c, f, b, e, a, d}));
  EXPECT_FALSE(right.IsChanged());

  // Palettised: indices move, and the destination takes the source's palette even when it
  // already had the rotated size.
  MBitmap const p = NumberedPalettised(3, 2);
  MPalette other;
  MBitmap pr;
  pr.CreatePalletized({2, 3}, other);
  p.GetRotatedR(pr);
  ASSERT_TRUE(pr.IsPalletized());
  EXPECT_EQ(pr.GetPalette()[200], MColor(200, 200, 200, 55));
  unsigned char const expectedR[] = {10, 0, 11, 1, 12, 2};
  EXPECT_EQ(0, std::memcmp(pr.GetIndices(), expectedR, 6));
  MBitmap pl;
  p.GetRotatedL(pl);
  unsigned char const expectedL[] = {2, 12, 1, 11, 0, 10};
  EXPECT_EQ(0, std::memcmp(pl.GetIndices(), expectedL, 6));
}

TEST(MBitmapTest, ColourOperationsChangeEveryPixelOrOnlyThePalette) {
  MBitmap b = MakeBitmap(2, 1, {MColor(100, 50, 0, 7), MColor(10, 20, 30, 40)});
  b.Invert();
  // Each colour channel becomes 255 minus itself, such as 255 - 100 = 155, while alpha keeps its 7
  // and 40.
  EXPECT_EQ(Pixels(b), (std::vector<MColor>{MColor(155, 205, 255, 7), MColor(245, 235, 225, 40)}));
  b.SetAlpha(3);
  EXPECT_EQ(b.GetItem(1, 0), MColor(245, 235, 225, 3));
  b.Fill(MColor(100, 50, 0, 9));
  b.InvertBrightness();
  // The largest channel, 100, becomes 255 - 100 = 155 and the others scale with it: 50 * 155 / 100
  // = 77.5, stored as 77. Hue and alpha stay.
  EXPECT_EQ(Pixels(b), std::vector<MColor>(2, MColor(155, 77, 0, 9)));
  EXPECT_TRUE(b.IsChanged());

  MBitmap p = NumberedPalettised(2, 2);
  // On a palettised image the colour operations rewrite the 256 entries and leave the indices
  // alone, so index 3 is still 11. Entry 255 was (255, 255, 255, 0) and keeps its alpha of 0.
  p.Invert();
  EXPECT_EQ(p.GetPalette()[0], MColor(255, 255, 255, 255));
  EXPECT_EQ(p.GetPalette()[255], MColor(0, 0, 0, 0));
  EXPECT_EQ(p.GetIndices()[3], 11);
  p.Fill(kBlack);
  EXPECT_EQ(p.GetPalette()[77], kBlack);
}

TEST(MBitmapTest, ColorizeAndSaturation) {
  // Both flags clear: the saturation product increments the target's saturation, unlike
  // MColor::Colorize: (200, 100, 50) with target (3, 3, 255, 255) gives (51, 53, 199) here against
  // (50, 52, 199) through MColor::Colorize.
  MBitmap b = MakeBitmap(1, 1, {MColor(200, 100, 50, 33)});
  b.Colorize(MColor(3, 3, 255, 255), false, false);
  // Alpha stays at the pixel's own 33; the target's 255 is not taken over.
  EXPECT_EQ(b.GetItem(0, 0), MColor(51, 53, 199, 33));
  MBitmap c = MakeBitmap(1, 1, {MColor(200, 100, 50, 33)});
  c.Colorize(MColor(0, 0, 100, 255), false, true);
  EXPECT_EQ(c.GetItem(0, 0), MColor(38, 39, 156, 33));

  // (200, 100, 50) has h 14, s 191, v 200.
  struct Case {
    int offset;
    float factor;
    MColor expected;
  } const cases[] = {
      {0, 0.5f, MColor(200, 149, 125, 33)},     // s 95
      {10, 2.0f, MColor(200, 65, 0, 33)},       // clamped to 255
      {-300, 1.0f, MColor(200, 200, 200, 33)},  // clamped to 0: grey
  };
  for (auto const& k : cases) {
    MBitmap s = MakeBitmap(1, 1, {MColor(200, 100, 50, 33)});
    s.ChangeSaturation(k.offset, k.factor);
    EXPECT_EQ(s.GetItem(0, 0), k.expected) << k.offset << " " << k.factor;
  }
}

TEST(MBitmapTest, BlurSoftensInnerPixelsInPlace) {
  MBitmap narrow = NumberedBitmap(2, 10);
  // Two columns leave no pixel with neighbours on both sides, so nothing is softened, but the flag
  // is raised all the same.
  narrow.Blur(1.0f);
  EXPECT_TRUE(narrow.IsChanged());
  EXPECT_TRUE(SamePixels(narrow, NumberedBitmap(2, 10)));

  // 4 x 3 black with a white column 2: e = 127.
  MBitmap b({4, 3});
  b.Fill(kBlack);
  for (int y = 0; y < 3; ++y) b.GetItem(2, y) = kWhite;
  // Lowered after the set-up so that the flag check at the end can only be met by Blur itself.
  b.SetChanged(false);
  b.Blur(0.5f);
  // (1, 1): mean (0 + 255 + 0 + 0) >> 2 = 63; (0 * 128 + 63 * 127) >> 8 = 31; alpha stays 254.
  EXPECT_EQ(b.GetItem(1, 1), MColor(31, 31, 31, 254));
  // (2, 1) sees the softened left neighbour: mean (31 + 0 + 255 + 255) >> 2 = 135;
  // (255 * 128 + 135 * 127) >> 8 = 194; alpha: mean (254 + 3 * 255) >> 2 = 254, then 253.
  EXPECT_EQ(b.GetItem(2, 1), MColor(194, 194, 194, 253));
  // Border pixels are left alone: (2, 0) is in the first row and (3, 1) in the last column,
  // although their neighbours differ from them.
  EXPECT_EQ(b.GetItem(2, 0), kWhite);
  EXPECT_EQ(b.GetItem(3, 1), kBlack);
  EXPECT_TRUE(b.IsChanged());
}

TEST(MBitmapTest, BilinearSampleLosesAStepPerBlend) {
  MBitmap const bw = MakeBitmap(2, 1, {kBlack, kWhite});
  // Weights add up to 255 but the shift divides by 256. Across: (0 * 128 + 255 * 127) >> 8 = 126,
  // then down: 126 * 255 >> 8 = 125. Alpha goes 255, 254, 253 in the same two blends.
  EXPECT_EQ(bw.GetItemf(0.5f, 0.0f), MColor(125, 125, 125, 253));
  MBitmap const white({2, 2});
  EXPECT_EQ(white.GetItemf(0.0f, 0.0f), MColor(253, 253, 253, 253));
  // At the last column the cell is the last pair, with full weight on its right pixel.
  MBitmap const ramp = MakeBitmap(3, 1, {MColor(0, 0, 0, 0), MColor(100, 0, 0, 0), MColor(200, 0, 0, 0)});
  // U = (100 * 0 + 200 * 255) >> 8 = 199; one row: L is the cell's pixel, so 199 * 255 >> 8.
  EXPECT_EQ(ramp.GetItemf(2.0f, 0.0f).red, 198);
  MBitmap const single = MakeBitmap(1, 1, {MColor(255, 255, 255, 255)});
  // A single pixel loses one step, not the two seen in the wider images.
  EXPECT_EQ(single.GetItemf(0.0f, 0.0f), MColor(254, 254, 254, 254));
}

TEST(MBitmapTest, ClipBlockTransferMovesEdgesAndSourcePosition) {
  MBitmap dest({10, 10});
  MBitmap const src({4, 3});
  struct Case {
    MRectT<int> clip, rect;
    MVector2DT<int> pos;
    // The expected return value: true means that no pixel is left to transfer.
    bool empty;
    MRectT<int> rectOut;
    MVector2DT<int> posOut;
  } const cases[] = {
      {{0, 0, 9, 9}, {3, 3, 6, 5}, {-2, 0}, false, {5, 3, 6, 5}, {0, 0}},  // source column 0
      {{4, 4, 9, 9}, {2, 3, 8, 8}, {0, 0}, false, {4, 4, 5, 5}, {2, 1}},   // clip, then source size
      {{0, 0, 9, 9}, {0, 0, 9, 9}, {1, -1}, false, {0, 1, 2, 3}, {1, 0}},
      {{0, 0, 9, 9}, {3, 3, 2, 5}, {0, 0}, true, {3, 3, 2, 5}, {0, 0}},   // empty on entry
      {{0, 0, 9, 9}, {0, 0, 3, 3}, {4, 0}, true, {0, 0, -1, 2}, {4, 0}},  // past the source
      {{0, 0, -1, -1}, {0, 0, 3, 3}, {0, 0}, true, {0, 0, -1, -1}, {0, 0}},
  };
  for (auto const& c : cases) {
    dest.SetClipRect(c.clip);
    MRectT<int> r = c.rect;
    MVector2DT<int> p = c.pos;
    EXPECT_EQ(dest.ClipBlockTransfer(r, p, src), c.empty);
    EXPECT_EQ(r, c.rectOut);
    EXPECT_EQ(p, c.posOut);
  }

  dest.SetClipRect({2, 2, 5, 5});
  MRectT<int> r(0, 3, 9, 4);
  EXPECT_FALSE(dest.ClipRectangle(r));
  EXPECT_EQ(r, MRectT<int>(2, 3, 5, 4));
  // Begins at column 6, one past the clip's inclusive right edge of 5.
  MRectT<int> outside(6, 0, 9, 9);
  EXPECT_TRUE(dest.ClipRectangle(outside));
}

TEST(MBitmapTest, BitBltFastCopiesTheClippedBlockUnchanged) {
  MBitmap const src = NumberedBitmap(5, 4);
  MBitmap dest({8, 6});
  dest.SetClipRect({1, 1, 6, 4});
  // (-2, 1) moves the left edge 2 right; the clip cuts the top row and the right column.
  dest.BitBltFast({0, 0, 7, 5}, src, {-2, 1});
  EXPECT_TRUE(dest.IsChanged());
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      // Clipped: columns 2..6 (source columns 0..4), rows 1..2 (source rows 2..3, the last).
      bool const inside = x >= 2 && x <= 6 && y >= 1 && y <= 2;
      // Destination column 2 shows source column 0. The source row starts at 1 and moves on by one
      // with the clipped top row, so destination row 1 shows source row 2.
      const MColor expected = inside ? src.GetItem(x - 2, y + 1) : kWhite;
      ASSERT_EQ(dest.GetItem(x, y), expected) << x << "," << y;
    }

  // Wholly outside the clip: nothing written, the flag stays as it was.
  MBitmap untouched({8, 6});
  untouched.SetClipRect({0, 0, 3, 3});
  untouched.BitBltFast({4, 0, 7, 3}, src, {0, 0});
  untouched.BitBltFast({0, 0, 3, 3}, src, {5, 0});  // past the source's right edge
  EXPECT_FALSE(untouched.IsChanged());
  EXPECT_EQ(Pixels(untouched), std::vector<MColor>(48, kWhite));
}

TEST(MBitmapTest, FillRectangleFastStoresTheColourUnblended) {
  MBitmap b({6, 5});
  b.SetClipRect({1, 0, 4, 3});
  // Alpha 128 would mix with the white background if the fill blended, so finding exactly this
  // colour shows a plain store.
  const MColor half(10, 20, 30, 128);
  b.FillRectangleFast({-5, 2, 2, 9}, half);
  EXPECT_TRUE(b.IsChanged());
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      // The overlap of (-5, 2, 2, 9) with the clip (1, 0, 4, 3) is (1, 2, 2, 3).
      bool const inside = x >= 1 && x <= 2 && y >= 2 && y <= 3;
      ASSERT_EQ(b.GetItem(x, y), inside ? half : kWhite) << x << "," << y;
    }
  MBitmap c({3, 3});
  // Column 3 is the first one outside a 3-pixel-wide image, so nothing is drawn and the flag stays
  // down.
  c.FillRectangleFast({3, 0, 5, 2}, kBlack);
  EXPECT_FALSE(c.IsChanged());
}
