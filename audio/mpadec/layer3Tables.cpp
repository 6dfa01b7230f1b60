// Constant tables of Layer III. Sources: ISO/IEC 11172-3, Annex B (Table B.7 Huffman codes, through
// layer3HuffmanRows.h; Table B.8 scale-factor bands; Table B.6 pretab; Table B.9 alias-reduction
// coefficients) and 2.4.2.7 (scalefac_compress); ISO/IEC 13818-3 (scale-factor bands of the lower
// sampling frequencies; nr_of_sfb_block). The MPEG-2.5 rows belong to neither standard: see sfbandl.
#include <array>
#include <cstddef>

#include "audio/mpadec/layer3HuffmanRows.h"
#include "audio/mpadec/mpegaudiodecoder.h"

namespace mpadec {

// Long-block band boundaries in lines. MPEG-1: Table B.8 of ISO/IEC 11172-3. MPEG-2: the table of
// scale-factor bands of ISO/IEC 13818-3. MPEG-2.5 (an extension outside both standards): 11.025 and
// 12 kHz share the 22.05 kHz bands, 8 kHz has bands of its own.
int16_t const mpegaudiodecoder::sfbandl[3][3][23] = {
    {{0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576},
     {0, 4, 8, 12, 16, 20, 24, 30, 36, 42, 50, 60, 72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576},
     {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 54, 66, 82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 114, 136, 162, 194, 232, 278, 332, 394, 464, 540, 576},
     {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 12, 24, 36, 48, 60, 72, 88, 108, 132, 160, 192, 232, 280, 336, 400, 476, 566, 568, 570, 572, 574, 576}},
};

// Short-block band boundaries of the same sources, in lines of the window-interleaved layout: the
// standard's boundary within one window times 3. The standard's rows (0..192):
//   MPEG-1 44.1 kHz: 0 4 8 12 16 22 30 40 52 66 84 106 136 192
//   MPEG-1 48 kHz:   0 4 8 12 16 22 28 38 50 64 80 100 126 192
//   MPEG-1 32 kHz:   0 4 8 12 16 22 30 42 58 78 104 138 180 192
//   MPEG-2 22.05:    0 4 8 12 18 24 32 42 56 74 100 132 174 192
//   MPEG-2 24 kHz:   0 4 8 12 18 26 36 48 62 80 104 136 180 192
//   MPEG-2 16 kHz:   0 4 8 12 18 26 36 48 62 80 104 134 174 192 (MPEG-2.5 11.025 and 12 kHz too)
//   MPEG-2.5 8 kHz:  0 8 16 24 36 52 72 96 124 160 162 164 166 192
int16_t const mpegaudiodecoder::sfbands[3][3][14] = {
    {{0, 12, 24, 36, 48, 66, 90, 120, 156, 198, 252, 318, 408, 576},
     {0, 12, 24, 36, 48, 66, 84, 114, 150, 192, 240, 300, 378, 576},
     {0, 12, 24, 36, 48, 66, 90, 126, 174, 234, 312, 414, 540, 576}},
    {{0, 12, 24, 36, 54, 72, 96, 126, 168, 222, 300, 396, 522, 576},
     {0, 12, 24, 36, 54, 78, 108, 144, 186, 240, 312, 408, 540, 576},
     {0, 12, 24, 36, 54, 78, 108, 144, 186, 240, 312, 402, 522, 576}},
    {{0, 12, 24, 36, 54, 78, 108, 144, 186, 240, 312, 402, 522, 576},
     {0, 12, 24, 36, 54, 78, 108, 144, 186, 240, 312, 402, 522, 576},
     {0, 24, 48, 72, 108, 156, 216, 288, 372, 480, 486, 492, 498, 576}},
};

// pretab of Table B.6 (bands 0..20); band 21 has no scale factor and adds nothing.
uint8_t const mpegaudiodecoder::pretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};

// Coefficients ci of the alias-reduction butterflies, Table B.9.
float const mpegaudiodecoder::citab[8] = {-0.6f, -0.535f, -0.33f, -0.185f, -0.095f, -0.041f, -0.0142f, -0.0037f};

// slen1 and slen2 by scalefac_compress, 2.4.2.7 of ISO/IEC 11172-3.
uint8_t const mpegaudiodecoder::slentab[2][16] = {
    {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
    {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3},
};

// Cumulative group boundaries. Sets 0..5: nr_of_sfb_block of ISO/IEC 13818-3 for long, short and
// mixed blocks (set 0: (6 5 5 5) (9 9 9 9) (6 9 9 9); 1: (6 5 7 3) (9 9 12 6) (6 9 12 6); 2: (11 10)
// (18 18) (15 18); 3: (7 7 7) (12 12 12) (6 15 12); 4: (6 6 6 3) (12 9 9 6) (6 12 9 6); 5: (8 8 5)
// (15 12 9) (6 18 9)). Set 6: the MPEG-1 grouping of 2.4.2.7: long bands 0-5, 6-10, 11-15, 16-20;
// short bands 0-2, 3-5, 6-8, 9-11 times three windows; mixed: long bands 0-7, then short 3-5, 6-8,
// 9-11.
uint8_t const mpegaudiodecoder::sfbtab[7][3][5] = {
    {{0, 6, 11, 16, 21}, {0, 9, 18, 27, 36}, {0, 6, 15, 24, 33}},
    {{0, 6, 11, 18, 21}, {0, 9, 18, 30, 36}, {0, 6, 15, 27, 33}},
    {{0, 11, 21, 21, 21}, {0, 18, 36, 36, 36}, {0, 15, 33, 33, 33}},
    {{0, 7, 14, 21, 21}, {0, 12, 24, 36, 36}, {0, 6, 21, 33, 33}},
    {{0, 6, 12, 18, 21}, {0, 12, 21, 30, 36}, {0, 6, 18, 27, 33}},
    {{0, 8, 16, 21, 21}, {0, 15, 27, 36, 36}, {0, 6, 24, 33, 33}},
    {{0, 6, 11, 16, 21}, {0, 9, 18, 27, 36}, {0, 8, 17, 26, 35}},
};

namespace {

using huffrows::hrow;

// Builds the decoding tree of a complete prefix code at compile time: a negative entry -d is a
// branch (bit 0: the next entry, bit 1: d + 1 entries on), any other entry a leaf. Row i becomes
// leaf 16 x + y with x = i / xsize, y = i % xsize (xsize 0: the leaf is i, the count1 tables' v w x
// y). A code that is not prefix-free or leaves a branch half empty stops the compilation.
template <std::size_t R>
constexpr std::array<int16_t, 2 * R - 1> buildtree(hrow const (&rows)[R], int xsize) {
  constexpr int nodes = 2 * R - 1;
  int child[nodes][2] = {};  // 0 = none (the root is never a child)
  int leaf[nodes] = {};
  bool isleaf[nodes] = {};
  int used = 1;
  for (std::size_t i = 0; i < R; ++i) {
    int n = 0;
    for (int b = rows[i].hlen - 1; b >= 0; --b) {
      if (isleaf[n]) throw "a code is the prefix of another";
      int const bit = (rows[i].hcod >> b) & 1;
      if (child[n][bit] == 0) {
        if (used == nodes) throw "more branches than a complete code has";
        child[n][bit] = used++;
      }
      n = child[n][bit];
    }
    if (isleaf[n] || child[n][0] != 0 || child[n][1] != 0) throw "a code is the prefix of another";
    isleaf[n] = true;
    leaf[n] = xsize != 0 ? 16 * (static_cast<int>(i) / xsize) + static_cast<int>(i) % xsize : static_cast<int>(i);
  }
  std::array<int16_t, nodes> out{};
  int pos = 0;
  // Preorder with an explicit stack: a branch is written, then its 0 side, then its 1 side, whose
  // start patches the branch's distance.
  int stack[2 * nodes][2] = {};  // node, the branch entry to patch (-1: none)
  int top = 0;
  stack[top][0] = 0;
  stack[top++][1] = -1;
  while (top > 0) {
    --top;
    int const n = stack[top][0];
    int const patch = stack[top][1];
    if (patch >= 0) out[patch] = static_cast<int16_t>(-(pos - patch - 1));
    if (isleaf[n]) {
      out[pos++] = static_cast<int16_t>(leaf[n]);
      continue;
    }
    if (child[n][0] == 0 || child[n][1] == 0) throw "an incomplete code";
    int const self = pos++;
    stack[top][0] = child[n][1];
    stack[top++][1] = self;
    stack[top][0] = child[n][0];
    stack[top++][1] = -1;
  }
  if (pos != nodes) throw "an incomplete code";
  return out;
}

// Tables 0, 4 and 14 code nothing: a single leaf 0 that reads no bits.
constexpr int16_t htab00[1] = {0};
constexpr auto htab01 = buildtree(huffrows::h01rows, 2);
constexpr auto htab02 = buildtree(huffrows::h02rows, 3);
constexpr auto htab03 = buildtree(huffrows::h03rows, 3);
constexpr auto htab05 = buildtree(huffrows::h05rows, 4);
constexpr auto htab06 = buildtree(huffrows::h06rows, 4);
constexpr auto htab07 = buildtree(huffrows::h07rows, 6);
constexpr auto htab08 = buildtree(huffrows::h08rows, 6);
constexpr auto htab09 = buildtree(huffrows::h09rows, 6);
constexpr auto htab10 = buildtree(huffrows::h10rows, 8);
constexpr auto htab11 = buildtree(huffrows::h11rows, 8);
constexpr auto htab12 = buildtree(huffrows::h12rows, 8);
constexpr auto htab13 = buildtree(huffrows::h13rows, 16);
constexpr auto htab15 = buildtree(huffrows::h15rows, 16);
constexpr auto htab16 = buildtree(huffrows::h16rows, 16);
constexpr auto htab24 = buildtree(huffrows::h24rows, 16);
constexpr auto htaba = buildtree(huffrows::harows, 0);
constexpr auto htabb = buildtree(huffrows::hbrows, 0);

}  // namespace

int16_t const* const mpegaudiodecoder::htabs[34] = {
    htab00,        htab01.data(), htab02.data(), htab03.data(), htab00,        htab05.data(), htab06.data(),
    htab07.data(), htab08.data(), htab09.data(), htab10.data(), htab11.data(), htab12.data(), htab13.data(),
    htab00,        htab15.data(), htab16.data(), htab16.data(), htab16.data(), htab16.data(), htab16.data(),
    htab16.data(), htab16.data(), htab16.data(), htab24.data(), htab24.data(), htab24.data(), htab24.data(),
    htab24.data(), htab24.data(), htab24.data(), htab24.data(), htaba.data(),  htabb.data(),
};

// The linbits column of Table B.7; the count1 tables have none.
uint8_t const mpegaudiodecoder::htablinbits[34] = {0, 0, 0, 0, 0, 0,  0,  0, 0, 0, 0, 0, 0, 0,  0,  0, 1,
                                                   2, 3, 4, 6, 8, 10, 13, 4, 5, 6, 7, 8, 9, 11, 13, 0, 0};

}  // namespace mpadec
