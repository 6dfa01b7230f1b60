#include "tools/mpegwriter/MpegFrameWriter.h"

#include <cassert>
#include <stdexcept>

namespace mpegwriter {

namespace {

class BitWriter {
public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void Put(unsigned v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (bit_ == 0) out_.push_back(0);
      if ((v >> i) & 1) out_.back() |= static_cast<uint8_t>(0x80 >> bit_);
      bit_ = (bit_ + 1) & 7;
    }
  }

private:
  std::vector<uint8_t>& out_;
  int bit_ = 0;
};

int const kRates[2][2][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};
int const kFreqs[3] = {44100, 48000, 32000};

// Quantisation levels per allocation value (ISO/IEC 11172-3 B.2a-B.2d, ISO/IEC 13818-3 B.1).
int const kHigh16[16] = {0, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767, 65535};
int const kMid16[16] = {0, 3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 65535};
int const kMid8[8] = {0, 3, 5, 7, 9, 15, 31, 65535};
int const kLow4[4] = {0, 3, 5, 65535};
int const kCD16[16] = {0, 3, 5, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767};
int const kCD8[8] = {0, 3, 5, 9, 15, 31, 63, 127};
int const kLsf16[16] = {0, 3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383};

int Bits(int levels) {
  int b = 0;
  while ((1 << b) - 1 < levels) ++b;
  return b;
}

}  // namespace

int Layer2Subbands(int table) {
  static int const n[5] = {27, 30, 8, 12, 30};
  return n[table];
}

int Layer2AllocBits(int table, int sb) {
  if (sb >= Layer2Subbands(table)) return 0;
  if (table < 2) return sb < 11 ? 4 : sb < 23 ? 3 : 2;
  if (table < 4) return sb < 2 ? 4 : 3;
  return sb < 4 ? 4 : sb < 11 ? 3 : 2;
}

int Layer2Levels(int table, int sb, int a) {
  if (sb >= Layer2Subbands(table)) return 0;
  if (table < 2) return sb < 3 ? kHigh16[a] : sb < 11 ? kMid16[a] : sb < 23 ? kMid8[a] : kLow4[a];
  if (table < 4) return sb < 2 ? kCD16[a] : kCD8[a];
  return sb < 4 ? kLsf16[a] : kCD8[a];
}

int FrameBytes(Layer12Frame const& f) {
  int const kbps = kRates[f.version][f.layer == 1 ? 0 : 1][f.bitrateIndex];
  int const freq = kFreqs[f.freqIndex] >> f.version;
  if (f.layer == 1) return 4 * (12000 * kbps / freq + f.padding);
  return 144000 * kbps / freq + f.padding;
}

static void WriteHeader(Layer12Frame const& f, BitWriter& w) {
  w.Put(0x7FF, 11);
  w.Put(f.version == 0 ? 3 : 2, 2);
  w.Put(4 - f.layer, 2);
  w.Put(f.crc ? 0 : 1, 1);
  w.Put(f.bitrateIndex, 4);
  w.Put(f.freqIndex, 2);
  w.Put(f.padding, 1);
  w.Put(0, 1);
  w.Put(f.mode, 2);
  w.Put(f.modeExt, 2);
  w.Put(0, 4);
  if (f.crc) w.Put(0xBEEF, 16);
}

static void Finish(Layer12Frame const& f, size_t start, std::vector<uint8_t>& out, BitWriter& w) {
  for (uint8_t b : f.ancillary) w.Put(b, 8);
  size_t const size = static_cast<size_t>(FrameBytes(f));
  if (out.size() - start > size) throw std::logic_error("frame contents exceed the frame size");
  out.resize(start + size, 0);
}

void WriteLayer1(Layer12Frame const& f, std::vector<uint8_t>& out) {
  size_t const start = out.size();
  BitWriter w(out);
  WriteHeader(f, w);
  bool const mono = f.mode == 3;
  int const bound = f.mode == 1 ? 4 * (f.modeExt + 1) : mono ? 0 : 32;
  int const nch = mono ? 1 : 2;
  for (int sb = 0; sb < 32; ++sb)
    for (int ch = 0; ch < (sb < bound ? 2 : 1); ++ch) w.Put(f.alloc[ch][sb], 4);
  auto alloc = [&](int ch, int sb) { return sb < bound ? f.alloc[ch][sb] : f.alloc[0][sb]; };
  for (int sb = 0; sb < 32; ++sb)
    for (int ch = 0; ch < nch; ++ch)
      if (alloc(ch, sb)) w.Put(f.scalefactor[ch][sb][0], 6);
  for (int s = 0; s < 12; ++s)
    for (int sb = 0; sb < 32; ++sb)
      for (int ch = 0; ch < (sb < bound ? 2 : 1); ++ch)
        if (alloc(ch, sb)) w.Put(f.sample[ch][s][sb], alloc(ch, sb) + 1);
  Finish(f, start, out, w);
}

void WriteLayer2(Layer12Frame const& f, int table, std::vector<uint8_t>& out) {
  size_t const start = out.size();
  BitWriter w(out);
  WriteHeader(f, w);
  bool const mono = f.mode == 3;
  int const sblimit = Layer2Subbands(table);
  int const bound = f.mode == 1 ? 4 * (f.modeExt + 1) : mono ? 0 : sblimit;
  int const nch = mono ? 1 : 2;
  auto alloc = [&](int ch, int sb) { return sb < bound ? f.alloc[ch][sb] : f.alloc[0][sb]; };
  for (int sb = 0; sb < sblimit; ++sb)
    for (int ch = 0; ch < (sb < bound ? 2 : 1); ++ch) w.Put(f.alloc[ch][sb], Layer2AllocBits(table, sb));
  for (int sb = 0; sb < sblimit; ++sb)
    for (int ch = 0; ch < nch; ++ch)
      if (alloc(ch, sb)) w.Put(f.scfsi[ch][sb], 2);
  for (int sb = 0; sb < sblimit; ++sb)
    for (int ch = 0; ch < nch; ++ch) {
      if (!alloc(ch, sb)) continue;
      int const sel = f.scfsi[ch][sb];
      int const count = sel == 0 ? 3 : sel == 2 ? 1 : 2;
      for (int i = 0; i < count; ++i) w.Put(f.scalefactor[ch][sb][i], 6);
    }
  for (int gr = 0; gr < 12; ++gr)
    for (int sb = 0; sb < sblimit; ++sb)
      for (int ch = 0; ch < (sb < bound ? 2 : 1); ++ch) {
        int const a = alloc(ch, sb);
        if (!a) continue;
        int const levels = Layer2Levels(table, sb, a);
        int const* v = &f.sample[ch][3 * gr][sb];
        int const v0 = v[0], v1 = v[32], v2 = v[64];
        if (levels == 3 || levels == 5 || levels == 9) {
          w.Put(v0 + levels * (v1 + levels * v2), levels == 3 ? 5 : levels == 5 ? 7 : 10);
        } else {
          int const b = Bits(levels);
          w.Put(v0, b);
          w.Put(v1, b);
          w.Put(v2, b);
        }
      }
  Finish(f, start, out, w);
}

}  // namespace mpegwriter
