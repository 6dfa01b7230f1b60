#include "tools/mpegwriter/Layer3Writer.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "audio/mpadec/mpegaudiodecoder.h"

using mpadec::mpegaudiodecoder;

namespace mpegwriter {

namespace {

int const kRates[2][16] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
                           {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
int const kFreqs[3] = {44100, 48000, 32000};

// Scale-factor lengths, the writer's own transcription: slen1/slen2 of ISO/IEC 11172-3 2.4.2.7 and
// nr_of_sfb_block of ISO/IEC 13818-3.
int const kSlen[2][16] = {{0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
                          {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3}};
int const kNrOfSfb[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},       {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}, {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},     {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};

struct Group {
  int count;  // scale factors in the group
  int slen;   // bits each
  bool kept;  // MPEG-1 granule 1: taken over from granule 0 (scfsi)
};

bool IntensityRight(Layer3Frame const& f, int ch) {
  return f.version != 0 && f.mode == 1 && (f.modeExt & 1) && ch == 1;
}

// The four scale-factor groups of a granule, in reading order.
void Groups(Layer3Frame const& f, Layer3Granule const& g, int gr, int ch, Group out[4]) {
  int const kind = !g.windowSwitching || g.blockType != 2 ? 0 : g.mixed ? 2 : 1;
  if (f.version == 0) {
    int const s1 = kSlen[0][g.scalefacCompress & 15], s2 = kSlen[1][g.scalefacCompress & 15];
    int const counts[3][4] = {{6, 5, 5, 5}, {9, 9, 9, 9}, {8, 9, 9, 9}};
    for (int i = 0; i < 4; ++i)
      out[i] = {counts[kind][i], i < 2 ? s1 : s2, kind == 0 && gr == 1 && f.scfsi[ch][i] != 0};
    return;
  }
  int const sfc = g.scalefacCompress;
  int slen[4] = {};
  int set = 0;
  if (IntensityRight(f, ch)) {
    int const isc = sfc >> 1;
    if (isc < 180) {
      slen[0] = isc / 36, slen[1] = isc % 36 / 6, slen[2] = isc % 36 % 6, set = 3;
    } else if (isc < 244) {
      slen[0] = (isc - 180) % 64 >> 4, slen[1] = (isc - 180) % 16 >> 2, slen[2] = (isc - 180) % 4, set = 4;
    } else {
      slen[0] = (isc - 244) / 3, slen[1] = (isc - 244) % 3, set = 5;
    }
  } else if (sfc < 400) {
    slen[0] = (sfc >> 4) / 5, slen[1] = (sfc >> 4) % 5, slen[2] = (sfc % 16) >> 2, slen[3] = sfc % 4, set = 0;
  } else if (sfc < 500) {
    slen[0] = ((sfc - 400) >> 2) / 5, slen[1] = ((sfc - 400) >> 2) % 5, slen[2] = (sfc - 400) % 4, set = 1;
  } else {
    slen[0] = (sfc - 500) / 3, slen[1] = (sfc - 500) % 3, set = 2;
  }
  for (int i = 0; i < 4; ++i) out[i] = {kNrOfSfb[set][kind][i], slen[i], false};
}

// Bit buffer whose writes overwrite: a granule that declares fewer bits than it holds is followed
// by the next granule at the declared end.
class Bits {
public:
  void Put(unsigned v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      size_t const byte = static_cast<size_t>(pos_ >> 3);
      if (byte >= data_.size()) data_.resize(byte + 1, 0);
      uint8_t const mask = static_cast<uint8_t>(0x80 >> (pos_ & 7));
      if ((v >> i) & 1)
        data_[byte] |= mask;
      else
        data_[byte] &= static_cast<uint8_t>(~mask);
      ++pos_;
      end_ = std::max(end_, pos_);
    }
  }
  long pos() const { return pos_; }
  void seek(long p) { pos_ = p; }
  long end() const { return end_; }
  std::vector<uint8_t>& data() { return data_; }

private:
  std::vector<uint8_t> data_;
  long pos_ = 0;
  long end_ = 0;
};

class Reader {
public:
  Reader(uint8_t const* p, size_t n, long bit = 0) : p_(p), n_(n), pos_(bit) {}
  unsigned Get(int n) {
    unsigned v = 0;
    for (int i = 0; i < n; ++i, ++pos_) {
      size_t const byte = static_cast<size_t>(pos_ >> 3);
      int const bit = byte < n_ ? (p_[byte] >> (7 - (pos_ & 7))) & 1 : 0;
      v = (v << 1) | static_cast<unsigned>(bit);
    }
    return v;
  }
  long pos() const { return pos_; }

private:
  uint8_t const* p_;
  size_t n_;
  long pos_;
};

// Code and length of each leaf of a decoder tree, found by walking it.
using CodeMap = std::map<int, std::pair<uint32_t, int>>;
void Walk(int16_t const* t, int at, uint32_t code, int len, CodeMap& m) {
  if (t[at] >= 0) {
    m[t[at]] = {code, len};
    return;
  }
  Walk(t, at + 1, code << 1, len + 1, m);
  Walk(t, at + 1 - t[at], (code << 1) | 1, len + 1, m);
}
CodeMap const& Codes(int table) {
  static std::map<int16_t const*, CodeMap> cache;
  int16_t const* t = mpegaudiodecoder::htabs[table];
  auto it = cache.find(t);
  if (it == cache.end()) {
    CodeMap m;
    Walk(t, 0, 0, 0, m);
    it = cache.emplace(t, std::move(m)).first;
  }
  return it->second;
}

void PutCode(Bits& b, int table, int leaf) {
  CodeMap const& m = Codes(table);
  auto it = m.find(leaf);
  if (it == m.end())
    throw std::logic_error("Huffman table " + std::to_string(table) + " has no code for " + std::to_string(leaf));
  b.Put(it->second.first, it->second.second);
}

int ReadCode(Reader& r, int table) {
  int16_t const* t = mpegaudiodecoder::htabs[table];
  int at = 0;
  while (t[at] < 0) at = r.Get(1) != 0 ? at + 1 - t[at] : at + 1;
  return t[at];
}

bool EmptyTable(int table) { return mpegaudiodecoder::htabs[table][0] >= 0; }

int SideInfoBytes(Layer3Frame const& f) {
  bool const mono = f.mode == 3;
  return f.version == 0 ? (mono ? 17 : 32) : (mono ? 9 : 17);
}

}  // namespace

int Layer3FrameBytes(Layer3Frame const& f) {
  int const kbps = kRates[f.version == 0 ? 0 : 1][f.bitrateIndex];
  int const freq = kFreqs[f.freqIndex] >> f.version;
  return (f.version == 0 ? 144000 : 72000) * kbps / freq + f.padding;
}

int Layer3MainDataBytes(Layer3Frame const& f) { return Layer3FrameBytes(f) - 4 - (f.crc ? 2 : 0) - SideInfoBytes(f); }

int Layer3ScalefacBits(Layer3Frame const& f, int gr, int ch, int k) {
  Group groups[4];
  Groups(f, f.gr[gr][ch], gr, ch, groups);
  for (Group const& g : groups) {
    if (k < g.count) return g.kept ? 0 : g.slen;
    k -= g.count;
  }
  return 0;
}

void Layer3Regions(Layer3Frame const& f, Layer3Granule const& g, int& region1, int& region2) {
  int const v = f.version, q = f.freqIndex;
  if (g.windowSwitching) {
    region1 = g.blockType == 2 ? mpegaudiodecoder::sfbands[v][q][3] : mpegaudiodecoder::sfbandl[v][q][8];
    region2 = 576;
  } else {
    region1 = mpegaudiodecoder::sfbandl[v][q][std::min(g.region0Count + 1, 22)];
    region2 = mpegaudiodecoder::sfbandl[v][q][std::min(g.region0Count + g.region1Count + 2, 22)];
  }
  region1 = std::min(region1, 2 * g.bigValues);
  region2 = std::min(region2, 2 * g.bigValues);
}

void Layer3Writer::Write(Layer3Frame const& f) {
  int const nch = f.mode == 3 ? 1 : 2;
  int const ngr = f.version == 0 ? 2 : 1;
  // Main data: scale factors and Huffman data of each granule at its declared offset.
  Bits md;
  long start = 0;
  for (int gr = 0; gr < ngr; ++gr)
    for (int ch = 0; ch < nch; ++ch) {
      Layer3Granule const& g = f.gr[gr][ch];
      md.seek(start);
      Group groups[4];
      Groups(f, g, gr, ch, groups);
      int k = 0;
      for (Group const& grp : groups) {
        for (int i = 0; i < grp.count; ++i, ++k)
          if (!grp.kept) md.Put(static_cast<unsigned>(g.scalefac[k]), grp.slen);
      }
      size_t const lines = static_cast<size_t>(2 * g.bigValues + g.count1Lines);
      if (g.values.size() < lines || g.count1Lines % 4 != 0) throw std::logic_error("granule values missing");
      int region1 = 0, region2 = 0;
      Layer3Regions(f, g, region1, region2);
      for (int i = 0; i < 2 * g.bigValues; i += 2) {
        int const table = g.tableSelect[i < region1 ? 0 : i < region2 ? 1 : 2];
        int const a = g.values[static_cast<size_t>(i)], b = g.values[static_cast<size_t>(i) + 1];
        if (EmptyTable(table)) {
          if (a != 0 || b != 0) throw std::logic_error("values in a region of an empty table");
          continue;
        }
        int const lin = mpegaudiodecoder::htablinbits[table];
        int const x = std::abs(a), y = std::abs(b);
        int const xc = lin != 0 && x >= 15 ? 15 : x, yc = lin != 0 && y >= 15 ? 15 : y;
        if ((lin != 0 && (x - 15 >= (1 << lin) || y - 15 >= (1 << lin))) || (lin == 0 && (x > 15 || y > 15)))
          throw std::logic_error("value out of the table's range");
        PutCode(md, table, 16 * xc + yc);
        if (xc == 15 && lin != 0) md.Put(static_cast<unsigned>(x - 15), lin);
        if (x != 0) md.Put(a < 0 ? 1 : 0, 1);
        if (yc == 15 && lin != 0) md.Put(static_cast<unsigned>(y - 15), lin);
        if (y != 0) md.Put(b < 0 ? 1 : 0, 1);
      }
      for (size_t i = static_cast<size_t>(2 * g.bigValues); i < lines; i += 4) {
        int leaf = 0;
        for (size_t j = 0; j < 4; ++j) {
          if (std::abs(g.values[i + j]) > 1) throw std::logic_error("count1 value out of range");
          leaf = (leaf << 1) | (g.values[i + j] != 0 ? 1 : 0);
        }
        PutCode(md, 32 + g.count1Table, leaf);
        for (size_t j = 0; j < 4; ++j)
          if (g.values[i + j] != 0) md.Put(g.values[i + j] < 0 ? 1 : 0, 1);
      }
      long const declared = md.pos() - start + g.part23Delta;
      if (declared < 0 || declared > 4095) throw std::logic_error("part2_3_length out of range");
      part23_[gr][ch] = static_cast<int>(declared);
      start += declared;
    }
  long const mdBytes = (std::max(start, md.end()) + 7) / 8;
  md.data().resize(static_cast<size_t>(mdBytes), 0);

  // Header and side information.
  size_t const frameStart = out_.size();
  std::vector<uint8_t> head;
  {
    Bits h;
    h.Put(0x7FF, 11);
    h.Put(f.version == 0 ? 3 : f.version == 1 ? 2 : 0, 2);
    h.Put(1, 2);  // Layer III
    h.Put(f.crc ? 0 : 1, 1);
    h.Put(static_cast<unsigned>(f.bitrateIndex), 4);
    h.Put(static_cast<unsigned>(f.freqIndex), 2);
    h.Put(static_cast<unsigned>(f.padding), 1);
    h.Put(0, 1);
    h.Put(static_cast<unsigned>(f.mode), 2);
    h.Put(static_cast<unsigned>(f.modeExt), 2);
    h.Put(0, 4);
    if (f.crc) h.Put(0xBEEF, 16);
    if (f.version == 0) {
      h.Put(static_cast<unsigned>(f.mainDataBegin), 9);
      h.Put(0, nch == 1 ? 5 : 3);
      for (int ch = 0; ch < nch; ++ch)
        for (int i = 0; i < 4; ++i) h.Put(f.scfsi[ch][i] != 0 ? 1 : 0, 1);
    } else {
      h.Put(static_cast<unsigned>(f.mainDataBegin), 8);
      h.Put(0, nch == 1 ? 1 : 2);
    }
    for (int gr = 0; gr < ngr; ++gr)
      for (int ch = 0; ch < nch; ++ch) {
        Layer3Granule const& g = f.gr[gr][ch];
        h.Put(static_cast<unsigned>(part23_[gr][ch]), 12);
        h.Put(static_cast<unsigned>(g.bigValues), 9);
        h.Put(static_cast<unsigned>(g.globalGain), 8);
        h.Put(static_cast<unsigned>(g.scalefacCompress), f.version == 0 ? 4 : 9);
        h.Put(g.windowSwitching ? 1 : 0, 1);
        if (g.windowSwitching) {
          h.Put(static_cast<unsigned>(g.blockType), 2);
          h.Put(g.mixed ? 1 : 0, 1);
          for (int r = 0; r < 2; ++r) h.Put(static_cast<unsigned>(g.tableSelect[r]), 5);
          for (int w = 0; w < 3; ++w) h.Put(static_cast<unsigned>(g.subblockGain[w]), 3);
        } else {
          for (int r = 0; r < 3; ++r) h.Put(static_cast<unsigned>(g.tableSelect[r]), 5);
          h.Put(static_cast<unsigned>(g.region0Count), 4);
          h.Put(static_cast<unsigned>(g.region1Count), 3);
        }
        if (f.version == 0) h.Put(static_cast<unsigned>(g.preflag), 1);
        h.Put(static_cast<unsigned>(g.scalefacScale), 1);
        h.Put(static_cast<unsigned>(g.count1Table), 1);
      }
    head = h.data();
  }
  int const area = Layer3MainDataBytes(f);
  if (static_cast<int>(head.size()) != Layer3FrameBytes(f) - area) throw std::logic_error("side information size");
  long const areaStart = static_cast<long>(areas_.size());
  long const mdStart = areaStart - f.mainDataBegin;
  if (mdStart >= 0 && mdStart < mdEnd_) throw std::logic_error("main data overlaps the previous frame's");
  if (mdStart + mdBytes > areaStart + area) throw std::logic_error("main data exceeds the frame");
  out_.insert(out_.end(), head.begin(), head.end());
  for (int i = 0; i < area; ++i) areas_.push_back(out_.size() + static_cast<size_t>(i));
  out_.resize(frameStart + static_cast<size_t>(Layer3FrameBytes(f)), 0);
  for (long i = 0; i < mdBytes; ++i)
    if (mdStart + i >= 0) out_[areas_[static_cast<size_t>(mdStart + i)]] = md.data()[static_cast<size_t>(i)];
  mdEnd_ = std::max(mdEnd_, mdStart + mdBytes);
}

std::vector<Layer3Frame> Layer3Read(std::vector<uint8_t> const& s) {
  std::vector<Layer3Frame> frames;
  std::vector<uint8_t> reservoir;
  size_t p = 0;
  while (p + 4 <= s.size()) {
    Reader h(s.data() + p, s.size() - p);
    if (h.Get(11) != 0x7FF) break;
    Layer3Frame f;
    unsigned const vb = h.Get(2);
    if (vb == 1 || h.Get(2) != 1) break;
    f.version = vb == 3 ? 0 : vb == 2 ? 1 : 2;
    f.crc = h.Get(1) == 0;
    f.bitrateIndex = static_cast<int>(h.Get(4));
    f.freqIndex = static_cast<int>(h.Get(2));
    f.padding = static_cast<int>(h.Get(1));
    h.Get(1);
    f.mode = static_cast<int>(h.Get(2));
    f.modeExt = static_cast<int>(h.Get(2));
    h.Get(4);
    if (f.crc) h.Get(16);
    int const nch = f.mode == 3 ? 1 : 2, ngr = f.version == 0 ? 2 : 1;
    int part23[2][2] = {};
    if (f.version == 0) {
      f.mainDataBegin = static_cast<int>(h.Get(9));
      h.Get(nch == 1 ? 5 : 3);
      for (int ch = 0; ch < nch; ++ch)
        for (int i = 0; i < 4; ++i) f.scfsi[ch][i] = static_cast<int>(h.Get(1));
    } else {
      f.mainDataBegin = static_cast<int>(h.Get(8));
      h.Get(nch == 1 ? 1 : 2);
    }
    for (int gr = 0; gr < ngr; ++gr)
      for (int ch = 0; ch < nch; ++ch) {
        Layer3Granule& g = f.gr[gr][ch];
        part23[gr][ch] = static_cast<int>(h.Get(12));
        g.bigValues = static_cast<int>(h.Get(9));
        g.globalGain = static_cast<int>(h.Get(8));
        g.scalefacCompress = static_cast<int>(h.Get(f.version == 0 ? 4 : 9));
        g.windowSwitching = h.Get(1) != 0;
        if (g.windowSwitching) {
          g.blockType = static_cast<int>(h.Get(2));
          g.mixed = h.Get(1) != 0;
          for (int r = 0; r < 2; ++r) g.tableSelect[r] = static_cast<int>(h.Get(5));
          for (int w = 0; w < 3; ++w) g.subblockGain[w] = static_cast<int>(h.Get(3));
        } else {
          for (int r = 0; r < 3; ++r) g.tableSelect[r] = static_cast<int>(h.Get(5));
          g.region0Count = static_cast<int>(h.Get(4));
          g.region1Count = static_cast<int>(h.Get(3));
        }
        if (f.version == 0) g.preflag = static_cast<int>(h.Get(1));
        g.scalefacScale = static_cast<int>(h.Get(1));
        g.count1Table = static_cast<int>(h.Get(1));
      }
    size_t const size = static_cast<size_t>(Layer3FrameBytes(f));
    if (p + size > s.size()) break;
    size_t const areaStart = p + size - static_cast<size_t>(Layer3MainDataBytes(f));
    if (static_cast<size_t>(f.mainDataBegin) > reservoir.size())
      reservoir.insert(reservoir.begin(), static_cast<size_t>(f.mainDataBegin) - reservoir.size(), 0);
    long bit = static_cast<long>(reservoir.size() - static_cast<size_t>(f.mainDataBegin)) * 8;
    reservoir.insert(reservoir.end(), s.begin() + static_cast<long>(areaStart),
                     s.begin() + static_cast<long>(p + size));
    for (int gr = 0; gr < ngr; ++gr)
      for (int ch = 0; ch < nch; ++ch) {
        Layer3Granule& g = f.gr[gr][ch];
        long const end = bit + part23[gr][ch];
        Reader r(reservoir.data(), reservoir.size(), bit);
        Group groups[4];
        Groups(f, g, gr, ch, groups);
        int k = 0;
        for (Group const& grp : groups)
          for (int i = 0; i < grp.count; ++i, ++k)
            g.scalefac[k] = grp.kept ? f.gr[0][ch].scalefac[k] : static_cast<int>(r.Get(grp.slen));
        int region1 = 0, region2 = 0;
        Layer3Regions(f, g, region1, region2);
        for (int i = 0; i < 2 * g.bigValues; i += 2) {
          int const table = g.tableSelect[i < region1 ? 0 : i < region2 ? 1 : 2];
          int const leaf = ReadCode(r, table);
          int const lin = mpegaudiodecoder::htablinbits[table];
          int v[2] = {leaf >> 4, leaf & 15};
          for (int& x : v) {
            if (x == 15 && lin != 0) x += static_cast<int>(r.Get(lin));
            if (x != 0 && r.Get(1) != 0) x = -x;
          }
          g.values.push_back(v[0]);
          g.values.push_back(v[1]);
        }
        g.count1Lines = 0;
        long last = r.pos();
        while (r.pos() < end && 2 * g.bigValues + g.count1Lines + 3 <= 575) {
          int const leaf = ReadCode(r, 32 + g.count1Table);
          int q[4];
          for (int j = 0; j < 4; ++j) {
            q[j] = (leaf >> (3 - j)) & 1;
            if (q[j] != 0 && r.Get(1) != 0) q[j] = -1;
          }
          if (r.pos() > end) break;
          g.values.insert(g.values.end(), q, q + 4);
          g.count1Lines += 4;
          last = r.pos();
        }
        g.part23Delta = static_cast<int>(last - end);
        bit = end;
      }
    frames.push_back(f);
    p += size;
  }
  return frames;
}

}  // namespace mpegwriter
