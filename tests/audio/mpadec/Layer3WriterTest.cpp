// The test-only Layer III writer: what it packs walks back to the same fields, scale factors and
// values, through the reservoir; and it refuses main data that cannot fit.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

#include "tools/mpegwriter/Layer3Writer.h"

using mpegwriter::Layer3Frame;
using mpegwriter::Layer3Granule;
using mpegwriter::Layer3Read;
using mpegwriter::Layer3Writer;

namespace {

int const kRange[32] = {0,  2,  3,  3,  0,  4,   4,    6,    6,  6,  8,  8,   8,   16,  0,    16,
                        16, 18, 22, 30, 78, 270, 1038, 8206, 30, 46, 78, 142, 270, 526, 2062, 8206};

// Fills a granule with random values that its regions' tables can code, and random scale factors.
void Fill(Layer3Frame const& f, Layer3Granule& g, std::mt19937& rng) {
  int region1 = 0, region2 = 0;
  mpegwriter::Layer3Regions(f, g, region1, region2);
  g.values.assign(static_cast<size_t>(2 * g.bigValues + g.count1Lines), 0);
  for (int i = 0; i < 2 * g.bigValues; ++i) {
    int const range = kRange[g.tableSelect[i < region1 ? 0 : i < region2 ? 1 : 2]];
    if (range == 0) continue;
    int const v = static_cast<int>(rng() % static_cast<unsigned>(range));
    g.values[static_cast<size_t>(i)] = rng() % 2 ? -v : v;
  }
  for (size_t i = static_cast<size_t>(2 * g.bigValues); i < g.values.size(); ++i)
    g.values[i] = static_cast<int>(rng() % 3) - 1;
}

// Random scale factors of the lengths the granule sends (the rest stay 0).
void FillScalefactors(Layer3Frame& f, int gr, int ch, std::mt19937& rng) {
  for (int k = 0; k < 39; ++k) {
    int const bits = mpegwriter::Layer3ScalefacBits(f, gr, ch, k);
    f.gr[gr][ch].scalefac[k] = bits == 0 ? 0 : static_cast<int>(rng() % (1u << bits));
  }
}

Layer3Frame Frame(int version, int mode, int modeExt) {
  Layer3Frame f;
  f.version = version;
  f.mode = mode;
  f.modeExt = modeExt;
  f.bitrateIndex = 14;  // 320 or 160 kbit/s
  return f;
}

void ExpectSame(Layer3Granule const& want, Layer3Granule const& got, int slots) {
  EXPECT_EQ(got.bigValues, want.bigValues);
  EXPECT_EQ(got.count1Lines, want.count1Lines);
  EXPECT_EQ(got.part23Delta, 0);
  EXPECT_EQ(got.globalGain, want.globalGain);
  EXPECT_EQ(got.scalefacCompress, want.scalefacCompress);
  EXPECT_EQ(got.windowSwitching, want.windowSwitching);
  EXPECT_EQ(got.blockType, want.blockType);
  EXPECT_EQ(got.mixed, want.mixed);
  if (!want.windowSwitching) {
    EXPECT_EQ(got.region0Count, want.region0Count);
    EXPECT_EQ(got.region1Count, want.region1Count);
  }
  EXPECT_EQ(got.count1Table, want.count1Table);
  EXPECT_EQ(got.values, want.values);
  for (int k = 0; k < slots; ++k) EXPECT_EQ(got.scalefac[k], want.scalefac[k]) << k;
}

}  // namespace

TEST(Layer3WriterTest, WrittenFramesWalkBackToTheirValues) {
  struct Case {
    char const* name;
    int version, mode, modeExt;
    bool switching;
    int blockType;
    bool mixed;
    int sfc[2];  // scalefac_compress per channel
    int slots;   // scale factors in the granule
    int tables[3];
  };
  Case const cases[] = {
      // MPEG-1 joint stereo, long blocks; table 27 codes escapes with 7 linbits.
      {"mpeg1 long", 0, 1, 2, false, 0, false, {15, 7}, 21, {5, 13, 27}},
      {"mpeg1 short", 0, 3, 0, true, 2, false, {11, 0}, 36, {15, 24}},
      {"mpeg1 mixed", 0, 0, 0, true, 2, true, {14, 3}, 35, {9, 31}},
      // MPEG-2 intensity stereo: the right channel's lengths come from the intensity partitions.
      {"mpeg2 intensity", 1, 1, 1, false, 0, false, {450, 401}, 21, {2, 16, 23}},
      {"mpeg2 short", 1, 2, 0, true, 2, false, {510, 120}, 36, {12, 20}},
      {"mpeg2.5 start", 2, 3, 0, true, 1, false, {300, 0}, 21, {7, 11}},
  };
  std::mt19937 rng(5);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> s;
    Layer3Writer w(s);
    std::vector<Layer3Frame> written;
    int spare = 0;  // bytes of the previous frame's area that its main data left free
    for (int n = 0; n < 3; ++n) {
      Layer3Frame f = Frame(c.version, c.mode, c.modeExt);
      f.mainDataBegin = n == 0 ? 0 : spare;
      int const nch = c.mode == 3 ? 1 : 2;
      for (int gr = 0; gr < (c.version == 0 ? 2 : 1); ++gr)
        for (int ch = 0; ch < nch; ++ch) {
          Layer3Granule& g = f.gr[gr][ch];
          g.windowSwitching = c.switching;
          g.blockType = c.blockType;
          g.mixed = c.mixed;
          g.scalefacCompress = c.sfc[ch];
          for (int r = 0; r < 3; ++r) g.tableSelect[r] = c.switching && r == 2 ? 0 : c.tables[r];
          g.region0Count = 5;
          g.region1Count = 3;
          g.bigValues = 20 + 10 * n + 5 * gr;
          g.count1Lines = 8 * n + 4;
          g.count1Table = (n + ch) % 2;
          g.globalGain = 150 + n;
          Fill(f, g, rng);
        }
      // MPEG-1 granule 1 takes two long-block groups over from granule 0.
      if (c.version == 0 && !c.switching) f.scfsi[0][1] = f.scfsi[0][3] = 1;
      for (int gr = 0; gr < (c.version == 0 ? 2 : 1); ++gr)
        for (int ch = 0; ch < nch; ++ch) FillScalefactors(f, gr, ch, rng);
      w.Write(f);
      written.push_back(f);
      int used = 0;
      for (int gr = 0; gr < 2; ++gr)
        for (int ch = 0; ch < 2; ++ch) used += w.part23(gr, ch);
      spare =
          std::min(c.version == 0 ? 511 : 255, mpegwriter::Layer3MainDataBytes(f) + f.mainDataBegin - (used + 7) / 8);
      ASSERT_GT(spare, 0);
    }
    std::vector<Layer3Frame> const read = Layer3Read(s);
    ASSERT_EQ(read.size(), written.size());
    for (size_t n = 0; n < read.size(); ++n) {
      EXPECT_EQ(read[n].mainDataBegin, written[n].mainDataBegin);
      EXPECT_EQ(read[n].modeExt, written[n].modeExt);
      for (int gr = 0; gr < (c.version == 0 ? 2 : 1); ++gr)
        for (int ch = 0; ch < (c.mode == 3 ? 1 : 2); ++ch) {
          SCOPED_TRACE(::testing::Message() << "frame " << n << " granule " << gr << " channel " << ch);
          Layer3Granule want = written[n].gr[gr][ch];
          // Groups taken over by scfsi (bands 6-10 and 16-20) read back as granule 0's values.
          if (gr == 1 && ch == 0 && c.version == 0 && !c.switching)
            for (int k = 6; k < 21; ++k)
              if (k < 11 || k >= 16) want.scalefac[k] = written[n].gr[0][0].scalefac[k];
          ExpectSame(want, read[n].gr[gr][ch], c.slots);
        }
    }
  }
}

TEST(Layer3WriterTest, EdgeCasesOfTheFields) {
  // Count1 data up to line 577, a declared length shorter than the data, region counts past the
  // band table and big_values above 288 are all written as asked.
  std::vector<uint8_t> s;
  Layer3Writer w(s);
  Layer3Frame f = Frame(0, 3, 0);
  Layer3Granule& g = f.gr[0][0];
  g.bigValues = 1;
  g.tableSelect[0] = 1;
  g.count1Lines = 576;
  g.values.assign(578, 1);
  Layer3Granule& h = f.gr[1][0];
  h.bigValues = 300;
  h.region0Count = 15;
  h.region1Count = 7;
  h.tableSelect[0] = h.tableSelect[1] = h.tableSelect[2] = 1;
  h.values.assign(600, 0);
  h.values[599] = -1;
  h.part23Delta = -1;
  w.Write(f);
  std::vector<Layer3Frame> const read = Layer3Read(s);
  ASSERT_EQ(read.size(), 1u);
  // The walk stops before the quadruple that would reach line 577.
  EXPECT_EQ(read[0].gr[0][0].count1Lines, 572);
  EXPECT_LT(read[0].gr[0][0].part23Delta, 0);
  EXPECT_EQ(read[0].gr[1][0].bigValues, 300);
  EXPECT_EQ(read[0].gr[1][0].region0Count, 15);
  EXPECT_EQ(read[0].gr[1][0].region1Count, 7);
  EXPECT_EQ(read[0].gr[1][0].values[599], -1);
  EXPECT_EQ(w.part23(1, 0), 299 + 3 + 1 - 1);  // 299 codes (0, 0), the code of (0, 1) and its sign, less one
}

TEST(Layer3WriterTest, ReservoirLimits) {
  std::vector<uint8_t> s;
  Layer3Writer w(s);
  Layer3Frame f = Frame(0, 3, 0);
  f.gr[0][0].bigValues = 100;
  f.gr[0][0].tableSelect[0] = f.gr[0][0].tableSelect[1] = f.gr[0][0].tableSelect[2] = 1;
  f.gr[0][0].values.assign(200, 1);
  // A first frame may point back before the stream: the bytes there are dropped.
  f.mainDataBegin = 40;
  w.Write(f);
  EXPECT_EQ(s.size(), static_cast<size_t>(mpegwriter::Layer3FrameBytes(f)));
  EXPECT_EQ(Layer3Read(s).at(0).mainDataBegin, 40);
  // The next frame may not reach back into the main data already written.
  Layer3Frame g = Frame(0, 3, 0);
  g.mainDataBegin = mpegwriter::Layer3MainDataBytes(f);
  EXPECT_THROW(w.Write(g), std::logic_error);
  // Nor may a frame hold more main data than its area and the bytes it points back to.
  Layer3Frame big = Frame(0, 3, 0);
  big.bitrateIndex = 1;
  big.gr[0][0].bigValues = 288;
  big.gr[0][0].tableSelect[0] = big.gr[0][0].tableSelect[1] = big.gr[0][0].tableSelect[2] = 1;
  big.gr[0][0].values.assign(576, 1);
  EXPECT_THROW(w.Write(big), std::logic_error);
}
