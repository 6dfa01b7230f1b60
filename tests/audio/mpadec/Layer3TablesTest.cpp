// Self-checks over the Layer III constant tables: band rows, scale-factor groups and Huffman trees.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "audio/mpadec/layer3HuffmanRows.h"
#include "audio/mpadec/mpegaudiodecoder.h"
#include "tests/audio/LameFixture.h"
#include "tools/mpegwriter/Layer3Writer.h"

using mpadec::mpegaudiodecoder;
using mpegwriter::Layer3Frame;
using mpegwriter::Layer3Granule;
using mpegwriter::Layer3Read;
namespace huffrows = mpadec::huffrows;

namespace {

// Value range of each big-value table (x and y run from 0 to size - 1); 0 = codes nothing.
int const kTableSize[32] = {0,  2,  3,  3,  0,  4,  4,  6,  6,  6,  8,  8,  8,  16, 0,  16,
                            16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};

struct Leaf {
  int value;
  int hlen;
  uint32_t hcod;
};

// Walks a tree, checking that every branch lies inside it and ends in leaves; fails the test and
// returns false on the first fault. Collects each leaf with the code that reaches it.
bool WalkTree(int16_t const* t, int size, int at, int depth, uint32_t code, std::vector<Leaf>& leaves, int& end) {
  if (at >= size) {
    ADD_FAILURE() << "entry " << at << " lies outside the tree of " << size;
    return false;
  }
  if (depth > 19) {
    ADD_FAILURE() << "a code longer than 19 bits";
    return false;
  }
  if (t[at] >= 0) {
    leaves.push_back({t[at], depth, code});
    end = at + 1;
    return true;
  }
  int const one = at + 1 - t[at];
  int zeroEnd = 0;
  if (!WalkTree(t, size, at + 1, depth + 1, code << 1, leaves, zeroEnd)) return false;
  // The 1 side starts right after the 0 side: the tree is one preorder array without holes.
  EXPECT_EQ(one, zeroEnd) << "branch at " << at;
  return WalkTree(t, size, one, depth + 1, (code << 1) | 1, leaves, end);
}

// Decodes one code from the bits of hcod (hlen of them, the first one the most significant).
int Decode(int16_t const* t, uint32_t hcod, int hlen, int& used) {
  int at = 0;
  used = 0;
  while (t[at] < 0) {
    if (used == hlen) return -1;
    int const bit = (hcod >> (hlen - 1 - used)) & 1;
    ++used;
    at = bit != 0 ? at + 1 - t[at] : at + 1;
  }
  return t[at];
}

template <std::size_t N>
std::vector<huffrows::hrow> Rows(huffrows::hrow const (&r)[N]) {
  return {r, r + N};
}

std::vector<huffrows::hrow> RowsOf(int t) {
  switch (t) {
    case 1:
      return Rows(huffrows::h01rows);
    case 2:
      return Rows(huffrows::h02rows);
    case 3:
      return Rows(huffrows::h03rows);
    case 5:
      return Rows(huffrows::h05rows);
    case 6:
      return Rows(huffrows::h06rows);
    case 7:
      return Rows(huffrows::h07rows);
    case 8:
      return Rows(huffrows::h08rows);
    case 9:
      return Rows(huffrows::h09rows);
    case 10:
      return Rows(huffrows::h10rows);
    case 11:
      return Rows(huffrows::h11rows);
    case 12:
      return Rows(huffrows::h12rows);
    case 13:
      return Rows(huffrows::h13rows);
    case 15:
      return Rows(huffrows::h15rows);
    case 32:
      return Rows(huffrows::harows);
    case 33:
      return Rows(huffrows::hbrows);
    default:
      return t >= 24 && t < 32 ? Rows(huffrows::h24rows)
             : t >= 16         ? Rows(huffrows::h16rows)
                               : std::vector<huffrows::hrow>{};
  }
}

}  // namespace

TEST(Layer3TablesTest, BandRowsEndAtTheLastLine) {
  for (int v = 0; v < 3; ++v)
    for (int f = 0; f < 3; ++f) {
      int16_t const* l = mpegaudiodecoder::sfbandl[v][f];
      int16_t const* s = mpegaudiodecoder::sfbands[v][f];
      EXPECT_EQ(l[0], 0);
      EXPECT_EQ(l[22], 576) << v << " " << f;
      for (int b = 1; b < 23; ++b) EXPECT_LT(l[b - 1], l[b]) << v << " " << f << " " << b;
      // Short bands count lines of the window-interleaved layout: three windows per line.
      EXPECT_EQ(s[0], 0);
      EXPECT_EQ(s[13], 576) << v << " " << f;
      for (int b = 1; b < 14; ++b) {
        EXPECT_LT(s[b - 1], s[b]) << v << " " << f << " " << b;
        EXPECT_EQ(s[b] % 3, 0) << v << " " << f << " " << b;
      }
      // The long part of a mixed block (MPEG-1: 8 long bands, else 6) ends where short band 3
      // starts; outside MPEG-2.5 at 8 kHz that is line 36.
      EXPECT_EQ(s[3], v == 0 ? l[8] : l[6]) << v << " " << f;
      if (!(v == 2 && f == 2)) {
        EXPECT_EQ(s[3], 36) << v << " " << f;
      }
    }
}

TEST(Layer3TablesTest, ScaleFactorGroupsCoverEveryBand) {
  int const last[7][3] = {{21, 36, 33}, {21, 36, 33}, {21, 36, 33}, {21, 36, 33},
                          {21, 36, 33}, {21, 36, 33}, {21, 36, 35}};
  for (int set = 0; set < 7; ++set)
    for (int kind = 0; kind < 3; ++kind) {
      uint8_t const* g = mpegaudiodecoder::sfbtab[set][kind];
      EXPECT_EQ(g[0], 0);
      for (int i = 1; i < 5; ++i) EXPECT_LE(g[i - 1], g[i]) << set << " " << kind;
      EXPECT_EQ(g[4], last[set][kind]) << set << " " << kind;
      // A short group holds whole bands of three windows each.
      if (kind == 1) {
        for (int i = 0; i < 5; ++i) EXPECT_EQ(g[i] % 3, 0) << set << " " << i;
      }
    }
  for (int c = 0; c < 16; ++c) {
    EXPECT_LE(mpegaudiodecoder::slentab[0][c], 4);
    EXPECT_LE(mpegaudiodecoder::slentab[1][c], 3);
  }
}

TEST(Layer3TablesTest, HuffmanTreesHoldOneLeafPerValue) {
  int const linbits[32] = {0, 0, 0, 0, 0, 0, 0,  0,  0, 0, 0, 0, 0, 0, 0,  0,
                           1, 2, 3, 4, 6, 8, 10, 13, 4, 5, 6, 7, 8, 9, 11, 13};
  for (int t = 0; t < 34; ++t) {
    SCOPED_TRACE(t);
    int16_t const* tree = mpegaudiodecoder::htabs[t];
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(mpegaudiodecoder::htablinbits[t], t < 32 ? linbits[t] : 0);
    int const n = t < 32 ? kTableSize[t] : 0;
    if (t < 32 && n == 0) {
      // Tables 0, 4 and 14: a single leaf 0 that reads no bits.
      EXPECT_EQ(tree[0], 0);
      continue;
    }
    int const leaves = t < 32 ? n * n : 16;
    std::vector<Leaf> found;
    int end = 0;
    ASSERT_TRUE(WalkTree(tree, 2 * leaves - 1, 0, 0, 0, found, end));
    EXPECT_EQ(end, 2 * leaves - 1);
    ASSERT_EQ(static_cast<int>(found.size()), leaves);
    std::set<int> values;
    for (Leaf const& l : found) {
      if (t < 32) {
        EXPECT_LT(l.value >> 4, n);
        EXPECT_LT(l.value & 15, n);
      } else {
        EXPECT_LT(l.value, 16);
      }
      values.insert(l.value);
    }
    EXPECT_EQ(static_cast<int>(values.size()), leaves) << "a value has two leaves";
    // The tree holds exactly the transcribed rows: each row's code decodes to its value.
    std::vector<huffrows::hrow> const rows = RowsOf(t);
    ASSERT_EQ(static_cast<int>(rows.size()), leaves);
    for (int i = 0; i < leaves; ++i) {
      int used = 0;
      int const want = t < 32 ? 16 * (i / n) + i % n : i;
      EXPECT_EQ(Decode(tree, rows[i].hcod, rows[i].hlen, used), want) << "row " << i;
      EXPECT_EQ(used, rows[i].hlen) << "row " << i;
    }
  }
  // Tables 16..23 and 24..31 differ only in their linbits.
  for (int t = 17; t < 24; ++t) EXPECT_EQ(mpegaudiodecoder::htabs[t], mpegaudiodecoder::htabs[16]);
  for (int t = 25; t < 32; ++t) EXPECT_EQ(mpegaudiodecoder::htabs[t], mpegaudiodecoder::htabs[24]);
}

// An independent encoder's streams: every granule of lame's Layer III output, in every version,
// mode and block kind it chooses, walks through the trees to exactly its part2_3_length. A code
// of the wrong length in any table that lame uses throws the walk off.
TEST(Layer3TablesTest, LameStreamsWalkToTheirGranuleEnds) {
  struct Case {
    int rate;
    LameMode mode;
    int kbps;
  };
  Case const cases[] = {
      {44100, LameMode::JointStereo, 320}, {48000, LameMode::Stereo, 192}, {32000, LameMode::JointStereo, 64},
      {22050, LameMode::JointStereo, 160}, {24000, LameMode::Mono, 64},    {16000, LameMode::Stereo, 32},
      {11025, LameMode::JointStereo, 64},  {12000, LameMode::Mono, 32},    {8000, LameMode::JointStereo, 16},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.kbps << " kbit/s");
    LameTone t;
    t.rate = c.rate;
    t.mode = c.mode;
    t.kbps = c.kbps;
    t.seconds = 3;
    // Loud tones near the top of the band need large values and escapes; the second channel's
    // quieter, lower tone keeps the small tables busy.
    t.hz[0] = c.rate * 0.37;
    t.hz[1] = 440;
    t.amplitude[0] = 30000;
    t.amplitude[1] = 3000;
    std::vector<uint8_t> const s = LameEncode(t);
    ASSERT_FALSE(s.empty());
    std::vector<Layer3Frame> const frames = Layer3Read(s);
    ASSERT_GT(frames.size(), 20u);
    int granules = 0;
    std::set<int> tables;
    for (size_t n = 0; n < frames.size(); ++n) {
      Layer3Frame const& f = frames[n];
      for (int gr = 0; gr < (f.version == 0 ? 2 : 1); ++gr)
        for (int ch = 0; ch < (f.mode == 3 ? 1 : 2); ++ch) {
          Layer3Granule const& g = f.gr[gr][ch];
          EXPECT_EQ(g.part23Delta, 0) << "frame " << n << " granule " << gr << " channel " << ch;
          for (int r = 0; r < 3; ++r) tables.insert(g.tableSelect[r]);
          ++granules;
        }
    }
    EXPECT_GT(granules, 40);
    EXPECT_GT(tables.size(), 4u);
  }
}
