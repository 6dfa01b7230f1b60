#include <gtest/gtest.h>

#include <vector>

#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "raster/MBlits.h"
#include "tests/support/MBitmapTestUtil.h"

using mdtest::NumberedBitmap;

namespace {

using E = MColorOp;
MColorOpT<E::Copy> const kCopy{MColor(255, 255, 255, 255)};

// Source pixels carry their position: (x, y, ...), see NumberedBitmap; alpha 200 + x.
MVector2DT<int> SourceOf(MColor c) { return {c.red, c.green}; }

// A mask whose coverage is given row by row.
void MakeMask(MAlphaMask& m, int w, int h, std::vector<unsigned char> const& coverage, bool spans) {
  m.Create({w, h});
  for (int i = 0; i < w * h; ++i) m.GetCoverage()[i] = coverage[i];
  if (spans) m.DetectLineList();
}

}  // namespace

TEST(MBlitsTest, BitBltClipsToSourceAndDestination) {
  MBitmap const src = NumberedBitmap(20, 20);
  MBitmap d({30, 30});
  d.BitBlt({10, 10, 19, 19}, src, {-2, 0}, kCopy);
  for (int x = 0; x < 30; ++x) {
    const MColor c = d.GetItem(x, 15);
    if (x >= 12 && x <= 19)
      EXPECT_EQ(SourceOf(c), MVector2DT<int>(x - 12, 5)) << x;
    else
      EXPECT_EQ(c, MColor(255, 255, 255, 255)) << x;
  }
  // Copy at full opacity writes the source alpha as weight: ((a + 1) * 255) >> 8 = a.
  EXPECT_EQ(d.GetItem(12, 10).alpha, 200);

  // A source pixel of alpha 0: AlphaBlend lowers d one step, Copy writes it with alpha 0.
  MBitmap const clear = mdtest::MakeBitmap(1, 1, {MColor(9, 8, 7, 0)});
  MBitmap blend = mdtest::MakeBitmap(1, 1, {MColor(100, 0, 255, 50)});
  blend.BitBlt({0, 0, 0, 0}, clear, {0, 0}, MColorOpT<E::AlphaBlend>{MColor(255, 255, 255, 255)});
  EXPECT_EQ(blend.GetItem(0, 0), MColor(99, 0, 254, 50));
  blend.BitBlt({0, 0, 0, 0}, clear, {0, 0}, kCopy);
  EXPECT_EQ(blend.GetItem(0, 0), MColor(9, 8, 7, 0));
  EXPECT_FALSE(blend.IsChanged());
}

TEST(MBlitsTest, PatternPhaseComesFromTheOrigin) {
  MBitmap const src = NumberedBitmap(10, 10);
  MBitmap full({16, 6}), clipped({16, 6});
  full.PatBltFromRect({9, 0, 14, 3}, src, {5, 5, 7, 6}, kCopy, 10, 0);
  int const columns[] = {7, 5, 6, 7, 5, 6}, rows[] = {5, 6, 5, 6};
  for (int y = 0; y < 4; ++y)
    for (int x = 9; x <= 14; ++x) EXPECT_EQ(SourceOf(full.GetItem(x, y)), MVector2DT<int>(columns[x - 9], rows[y]));
  EXPECT_EQ(full.GetItem(8, 0), MColor(255, 255, 255, 255));
  EXPECT_EQ(full.GetItem(9, 4), MColor(255, 255, 255, 255));

  clipped.SetClipRect({13, 0, 15, 5});  // four columns of dest clipped away on the left
  clipped.PatBltFromRect({9, 0, 14, 3}, src, {5, 5, 7, 6}, kCopy, 10, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 13; x <= 14; ++x) EXPECT_EQ(clipped.GetItem(x, y), full.GetItem(x, y));
  EXPECT_EQ(clipped.GetItem(12, 0), MColor(255, 255, 255, 255));

  // Origins far on either side keep the phase: (x - origin) mod 3 with negative differences.
  MBitmap far({16, 6});
  far.PatBltFromRect({9, 0, 14, 3}, src, {5, 5, 7, 6}, kCopy, 10 - 3000, 0 + 2000);
  EXPECT_TRUE(mdtest::SamePixels(far, full));
}

TEST(MBlitsTest, PatternSourceIsLimitedToTheSourceImage) {
  MBitmap const src = NumberedBitmap(4, 4);
  MBitmap d({6, 2});
  // Columns 2..9 of a 4-wide source: only 2 and 3 exist, and they form the pattern.
  d.PatBltFromRect({0, 0, 5, 0}, src, {2, 1, 9, 1}, kCopy, 0, 0);
  int const columns[] = {2, 3, 2, 3, 2, 3};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(SourceOf(d.GetItem(x, 0)), MVector2DT<int>(columns[x], 1));
  MBitmap untouched({6, 2});
  untouched.PatBltFromRect({0, 0, 5, 1}, src, {5, 0, 9, 3}, kCopy, 0, 0);  // wholly outside
  untouched.PatBltFromRect({0, 0, 5, 1}, src, {3, 0, 2, 3}, kCopy, 0, 0);  // inverted
  EXPECT_EQ(mdtest::Pixels(untouched), std::vector<MColor>(12, MColor(255, 255, 255, 255)));
}

TEST(MBlitsTest, MasksWithAndWithoutSpans) {
  const std::vector<unsigned char> coverage = {0, 255, 0, 128, 0, 0, 0, 0, 255};
  const MColor base(100, 100, 100, 100), pen(10, 20, 30, 255);
  for (bool spans : {true, false}) {
    SCOPED_TRACE(spans);
    MAlphaMask m;
    MakeMask(m, 3, 3, coverage, spans);
    MBitmap copy({5, 5}), blend({5, 5});
    copy.Fill(base);
    blend.Fill(base);
    copy.AlphaMask({1, 1, 3, 3}, m, {0, 0}, MColorOpT<E::Copy>{pen}, 0);
    blend.AlphaMask({1, 1, 3, 3}, m, {0, 0}, MColorOpT<E::AlphaBlend>{pen}, 0);
    EXPECT_EQ(copy.GetItem(2, 1), MColor(10, 20, 30, 255));
    EXPECT_EQ(copy.GetItem(1, 2), MColor(10, 20, 30, 128));
    EXPECT_EQ(copy.GetItem(0, 0), base);  // outside the rectangle
    // Zero coverage: untouched with spans; weight 0 without.
    EXPECT_EQ(copy.GetItem(1, 1), spans ? base : MColor(10, 20, 30, 0));
    EXPECT_EQ(blend.GetItem(1, 1), spans ? base : MColor(99, 99, 99, 100));
  }
  // Inverted: a full byte gives weight 0, an empty one full weight.
  MAlphaMask m;
  MakeMask(m, 3, 3, coverage, true);
  MBitmap inv({3, 3});
  inv.Fill(base);
  inv.AlphaMask({0, 0, 2, 2}, m, {0, 0}, MColorOpT<E::Copy>{pen}, 1);
  EXPECT_EQ(inv.GetItem(1, 0), MColor(10, 20, 30, 0));
  EXPECT_EQ(inv.GetItem(0, 0), MColor(10, 20, 30, 255));
  EXPECT_EQ(inv.GetItem(0, 1), MColor(10, 20, 30, 127));

  // AddAndOverflow without spans adds the pen everywhere in the rectangle.
  MAlphaMask plain;
  MakeMask(plain, 3, 3, coverage, false);
  MBitmap add({3, 3});
  add.Fill(MColor(250, 0, 0, 9));
  add.AlphaMask({0, 0, 2, 2}, plain, {0, 0}, MColorOpT<E::AddAndOverflow>{MColor(10, 1, 2, 0)}, 0);
  EXPECT_EQ(mdtest::Pixels(add), std::vector<MColor>(9, MColor(4, 1, 2, 9)));

  // A mask position inside, a part of the mask, and positions beyond it.
  MBitmap part({5, 5});
  part.Fill(base);
  part.AlphaMask({0, 0, 4, 4}, m, {1, 1}, MColorOpT<E::Copy>{pen}, 0);
  EXPECT_EQ(part.GetItem(0, 0), base);                     // mask (1, 1): 0, not in a span
  EXPECT_EQ(part.GetItem(1, 1), MColor(10, 20, 30, 255));  // mask (2, 2)
  EXPECT_EQ(part.GetItem(2, 2), base);                     // beyond the mask
  MBitmap beyond({5, 5});
  beyond.Fill(base);
  beyond.AlphaMask({0, 0, 4, 4}, m, {3, 0}, MColorOpT<E::Copy>{pen}, 1);
  beyond.AlphaMask({0, 0, 4, 4}, m, {0, 3}, MColorOpT<E::Copy>{pen}, 0);
  EXPECT_EQ(mdtest::Pixels(beyond), std::vector<MColor>(25, base));
}

TEST(MBlitsTest, WholeRowsMatchThePixelStep) {
  // Rows long enough for the four-pixel blends, with every alpha and coverage value.
  unsigned x = 7;
  auto next = [&x] { return (x = x * 1103515245u + 12345u) >> 16 & 255; };
  MBitmap src({37, 7}), base({37, 7});
  for (int y = 0; y < 7; ++y)
    for (int i = 0; i < 37; ++i) {
      src.GetItem(i, y) = MColor(next(), next(), next(), (y * 37 + i) & 255);
      base.GetItem(i, y) = MColor(next(), next(), next(), next());
    }
  for (int opacity : {255, 128, 1, 0}) {
    MColorOpT<E::AlphaBlend> const op{MColor(255, 255, 255, opacity)};
    MBitmap got = base;
    got.BitBlt({0, 0, 36, 6}, src, {0, 0}, op);
    for (int y = 0; y < 7; ++y)
      for (int i = 0; i < 37; ++i) {
        MColor want = base.GetItem(i, y);
        mraster::ProcessBlit(want, src.GetItem(i, y), op);
        ASSERT_EQ(got.GetItem(i, y), want) << opacity << " " << i << "," << y;
      }
  }
  MAlphaMask m;
  m.Create({37, 7});
  for (int i = 0; i < 37 * 7; ++i) m.GetCoverage()[i] = static_cast<unsigned char>(i % 3 == 0 ? 0 : i & 255);
  for (int inverted : {0, 1}) {
    for (bool spans : {false, true}) {
      if (spans) m.DetectLineList();
      MColorOpT<E::AlphaBlend> const op{MColor(10, 200, 30, 180)};
      MBitmap got = base;
      got.AlphaMask({0, 0, 36, 6}, m, {0, 0}, op, inverted);
      for (int y = 0; y < 7; ++y)
        for (int i = 0; i < 37; ++i) {
          MColor want = base.GetItem(i, y);
          unsigned const k = m.GetItem(i, y);
          if (inverted || !spans || k) mraster::ProcessShape(want, op, inverted ? 255 - k : k);
          ASSERT_EQ(got.GetItem(i, y), want) << inverted << spans << " " << i << "," << y;
        }
    }
  }
}

TEST(MBlitsTest, AlphaBlendRunsOfClearAndOpaqueMatchThePixelStep) {
  // Full weight gives the source one less per channel, zero weight the destination one less (0
  // stays 0), the destination alpha kept: what the skipped multiplies must reproduce.
  for (int opacity : {255, 100}) {
    MBitmap d = mdtest::MakeBitmap(
        4, 1, {MColor(0, 1, 200, 7), MColor(0, 1, 200, 7), MColor(9, 0, 255, 8), MColor(9, 0, 255, 8)});
    MBitmap const clear = mdtest::MakeBitmap(
        4, 1, {MColor(50, 0, 1, 0), MColor(50, 0, 1, 0), MColor(255, 255, 255, 0), MColor(0, 0, 0, 0)});
    d.BitBlt({0, 0, 3, 0}, clear, {0, 0}, MColorOpT<E::AlphaBlend>{MColor(255, 255, 255, opacity)});
    EXPECT_EQ(mdtest::Pixels(d), (std::vector<MColor>{MColor(0, 0, 199, 7), MColor(0, 0, 199, 7), MColor(8, 0, 254, 8),
                                                      MColor(8, 0, 254, 8)}));
  }
  MBitmap d =
      mdtest::MakeBitmap(4, 1, {MColor(1, 2, 3, 7), MColor(1, 2, 3, 0), MColor(1, 2, 3, 255), MColor(1, 2, 3, 4)});
  MBitmap opaque({4, 1});
  for (int x = 0; x < 4; ++x) opaque.GetItem(x, 0) = MColor(0, 1, static_cast<unsigned char>(128 + x), 255);
  d.BitBlt({0, 0, 3, 0}, opaque, {0, 0}, MColorOpT<E::AlphaBlend>{MColor(255, 255, 255, 255)});
  EXPECT_EQ(mdtest::Pixels(d), (std::vector<MColor>{MColor(0, 0, 127, 7), MColor(0, 0, 128, 0), MColor(0, 0, 129, 255),
                                                    MColor(0, 0, 130, 4)}));

  // Sources of random alpha and of artwork-like runs (alpha 0, 255 and edges between), every
  // source and destination misalignment, widths from 1, several opacities.
  unsigned x = 99;
  auto next = [&x] { return (x = x * 1103515245u + 12345u) >> 16 & 255; };
  constexpr int kW = 64, kH = 4;
  MBitmap random({kW, kH}), artwork({kW, kH}), base({kW, kH});
  for (int y = 0; y < kH; ++y) {
    int run = 0, alpha = 0;
    for (int i = 0; i < kW; ++i) {
      if (run-- == 0) {
        run = int(next() % 13);
        unsigned const kind = next() % 5;  // mostly clear or opaque runs, some edges
        alpha = kind < 2 ? 0 : kind < 4 ? 255 : -1;
      }
      random.GetItem(i, y) = MColor(next(), next(), next(), next());
      artwork.GetItem(i, y) = MColor(next(), next() & 1, next(), alpha < 0 ? next() : alpha);
      base.GetItem(i, y) = MColor(next() & 3, next(), next(), next());
    }
  }
  for (MBitmap const* src : {&random, &artwork})
    for (int opacity : {255, 254, 128, 0}) {
      MColorOpT<E::AlphaBlend> const op{MColor(255, 255, 255, opacity)};
      for (int sx = 0; sx < 4; ++sx)
        for (int dx = 0; dx < 4; ++dx)
          for (int w = 1; w <= kW - 4; w += w < 12 ? 1 : 7) {
            MBitmap got = base;
            got.BitBlt({dx, 0, dx + w - 1, kH - 1}, *src, {sx, 0}, op);
            for (int y = 0; y < kH; ++y)
              for (int i = 0; i < kW; ++i) {
                MColor want = base.GetItem(i, y);
                if (i >= dx && i < dx + w) mraster::ProcessBlit(want, src->GetItem(i - dx + sx, y), op);
                ASSERT_EQ(got.GetItem(i, y), want) << (src == &random ? "random " : "artwork ") << opacity << " sx "
                                                   << sx << " dx " << dx << " w " << w << " at " << i << "," << y;
              }
          }
    }
}

TEST(MBlitsTest, AlphaBlendMatchesThePixelStepForEveryValueAndWeight) {
  // Every destination value d against every source value s at every weight: at opacity 255 the
  // weight is the source alpha, here (x + y) & 255, so neighbours differ and the four-pixel blend
  // (not the runs of clear or opaque) takes nearly all of them.
  MBitmap src({256, 256});
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      src.GetItem(x, y) = MColor(x, 255 - x, x ^ 0x5A, (x + y) & 255);
  MColorOpT<E::AlphaBlend> const op{MColor(255, 255, 255, 255)};
  for (int d = 0; d < 256; ++d) {
    MColor const base(d, 255 - d, d ^ 0xA5, d);
    MBitmap got({256, 256});
    got.Fill(base);
    got.BitBlt({0, 0, 255, 255}, src, {0, 0}, op);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        MColor want = base;
        mraster::ProcessBlit(want, src.GetItem(x, y), op);
        if (got.GetItem(x, y) != want) {
          ADD_FAILURE() << "d " << d << " at " << x << "," << y;
          return;
        }
      }
  }
}

TEST(MBlitsTest, CopyRowsMatchThePixelStep) {
  MBitmap src({9, 2});
  for (int i = 0; i < 18; ++i) src.GetItem(i % 9, i / 9) = MColor(i, 2 * i, 3 * i, (i * 37) & 255);
  for (int opacity : {255, 100, 0}) {
    MColorOpT<E::Copy> const op{MColor(255, 255, 255, opacity)};
    MBitmap got({9, 2});
    got.BitBlt({0, 0, 8, 1}, src, {0, 0}, op);
    for (int i = 0; i < 18; ++i) {
      MColor want(255, 255, 255, 255);
      mraster::ProcessBlit(want, src.GetItem(i % 9, i / 9), op);
      ASSERT_EQ(got.GetItem(i % 9, i / 9), want) << opacity << " " << i;
    }
  }
}
