// Layer III: side information, the bit reservoir, scale factors, Huffman decoding straight into
// the reordered spectrum, requantisation, joint stereo, alias reduction and the inverse MDCT into
// the subband samples that the synthesis reads.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "audio/mpadec/mpegaudiodecoder.h"

namespace mpadec {

float mpegaudiodecoder::pow43tab[8207];
float mpegaudiodecoder::ggaintab[256];
float mpegaudiodecoder::pow2tab[65];
float mpegaudiodecoder::ktab[3][32][2];
float mpegaudiodecoder::csatab[8][2];

namespace {

// Constants of the factorised inverse MDCT (built with the other tables, read-only afterwards).
// A DCT-IV of size N is computed as a DCT-II of the inputs scaled by 0.5 / cos((2k + 1) pi / 4N),
// whose neighbouring outputs are then summed; the DCT-II splits into even and odd halves, the
// odd half being a DCT-IV of half the size again.
float sec72[18];    // 0.5 / cos((2k + 1) pi / 72)
float sec36[9];     // 0.5 / cos((2k + 1) pi / 36)
float cos18[9][4];  // cos((2k + 1) p pi / 18), the 9-point DCT-II on symmetric pairs
float sec24[6];     // 0.5 / cos((2k + 1) pi / 24)
float sec12[3];     // 0.5 / cos((2k + 1) pi / 12)
float cos6;         // cos(pi / 6)
// Window and sign of each output, folded into one factor per output: long blocks per block type
// [first half 18, second half 18]; short blocks 12 values.
float winl[4][36];
float wins[12];

// C[p] = sum_{k<9} a[k] cos((2k + 1) p pi / 18), p = 0..8, on the pairs a[k] +- a[8 - k].
inline void dct2_9(float const* a, float* c) {
  float s[4], d[4];
  for (int k = 0; k < 4; ++k) {
    s[k] = a[k] + a[8 - k];
    d[k] = a[k] - a[8 - k];
  }
  c[0] = s[0] + s[1] + s[2] + s[3] + a[4];
  for (int p = 2; p < 9; p += 2) {
    float v = (p & 2) ? -a[4] : a[4];
    for (int k = 0; k < 4; ++k) v += s[k] * cos18[p][k];
    c[p] = v;
  }
  for (int p = 1; p < 9; p += 2) {
    float v = 0;
    for (int k = 0; k < 4; ++k) v += d[k] * cos18[p][k];
    c[p] = v;
  }
}

// Y[m] = sum_{k<18} x[k] cos((2m + 1)(2k + 1) pi / 72), m = 0..17.
inline void fdctd18(float const* x, float* y) {
  float a[18];
  for (int k = 0; k < 18; ++k) a[k] = x[k] * sec72[k];
  float e[9], o[9];
  for (int k = 0; k < 9; ++k) {
    e[k] = a[k] + a[17 - k];
    o[k] = (a[k] - a[17 - k]) * sec36[k];
  }
  float ce[9], co[9];
  dct2_9(e, ce);
  dct2_9(o, co);
  float c[19];
  for (int p = 0; p < 9; ++p) {
    c[2 * p] = ce[p];
    c[2 * p + 1] = co[p] + (p < 8 ? co[p + 1] : 0.0f);
  }
  c[18] = 0.0f;
  for (int m = 0; m < 18; ++m) y[m] = c[m] + c[m + 1];
}

// Y[m] = sum_{k<6} x[3k] cos((2m + 1)(2k + 1) pi / 24), m = 0..5 (coefficients at stride 3).
inline void fdctd6(float const* x, float* y) {
  float a[6];
  for (int k = 0; k < 6; ++k) a[k] = x[3 * k] * sec24[k];
  float e[3], o[3];
  for (int k = 0; k < 3; ++k) {
    e[k] = a[k] + a[5 - k];
    o[k] = (a[k] - a[5 - k]) * sec12[k];
  }
  float const ce0 = e[0] + e[1] + e[2], ce1 = (e[0] - e[2]) * cos6, ce2 = (e[0] + e[2]) * 0.5f - e[1];
  float const co0 = o[0] + o[1] + o[2], co1 = (o[0] - o[2]) * cos6, co2 = (o[0] + o[2]) * 0.5f - o[1];
  float const c[7] = {ce0, co0 + co1, ce1, co1 + co2, ce2, co2, 0.0f};
  for (int m = 0; m < 6; ++m) y[m] = c[m] + c[m + 1];
}

// The bit reader of the Huffman data: a 64-bit cache, most significant bit first.
struct bitcache {
  uint8_t const* base;
  uint8_t const* p;
  uint64_t c;
  int n;
  bitcache(uint8_t const* b, int pos) : base(b), p(b + (pos >> 3)), c(0), n(0) {
    fill();
    c <<= pos & 7;
    n -= pos & 7;
  }
  void fill() {
    // Eight bytes at once (the reservoir keeps zeroed slack behind its data for this).
    uint64_t v;
    std::memcpy(&v, p, 8);
    v = __builtin_bswap64(v);
    c |= v >> n;
    int const take = (63 - n) >> 3;
    p += take;
    n += take * 8;
  }
  unsigned bit() {
    unsigned const b = static_cast<unsigned>(c >> 63);
    c <<= 1;
    --n;
    return b;
  }
  unsigned bits(int k) {  // 1..32
    unsigned const v = static_cast<unsigned>(c >> (64 - k));
    c <<= k;
    n -= k;
    return v;
  }
  int pos() const { return static_cast<int>(p - base) * 8 - n; }
};

// The first 8 bits of every Huffman tree resolved at once: an entry >= 0 is a leaf (value in the
// low 16 bits, code length above them); a negative entry -1 - j continues the walk at entry j of
// the tree after 8 bits.
constexpr int kLutBits = 8;
int32_t hlut[34][1 << kLutBits];

inline int decodetree(int16_t const* t, int32_t const* lut, bitcache& b) {
  int32_t const e = lut[b.c >> (64 - kLutBits)];
  if (e >= 0) {
    int const len = e >> 16;
    b.c <<= len;
    b.n -= len;
    return e & 0xFFFF;
  }
  b.c <<= kLutBits;
  b.n -= kLutBits;
  t += -1 - e;
  int v;
  while ((v = *t) < 0) t += b.bit() ? 1 - v : 1;
  return v;
}

// A value of the big-values region with its sign, the sign bit read only for a non-zero value.
inline float signedvalue(bitcache& b, int v) {
  unsigned const nz = v != 0;
  uint32_t const sign = static_cast<uint32_t>(b.c >> 63) & nz;
  b.c <<= nz;
  b.n -= static_cast<int>(nz);
  uint32_t bits;
  std::memcpy(&bits, &mpegaudiodecoder::pow43tab[v], 4);
  bits |= sign << 31;
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Pairs i..end - 1 of one region; tables without linbits take no test for 15. Returns the line
// reached (end, unless the data ran far past the reservoir).
template <bool Lin>
int bigpairs(bitcache& b, int16_t const* tree, int32_t const* lut, int linbits, float* xr, int16_t const* order,
             int i, int end, uint8_t const* limit) {
  for (; i < end; i += 2) {
    if (b.p > limit) {
      // Far beyond any granule: the rest of the big values is not decoded.
      for (; i < end; i += 2) xr[order[i]] = xr[order[i + 1]] = 0.0f;
      break;
    }
    b.fill();
    int const v = decodetree(tree, lut, b);
    int x = v >> 4, y = v & 15;
    if constexpr (Lin) {
      if (x == 15) x += static_cast<int>(b.bits(linbits));
    }
    float const fx = signedvalue(b, x);
    if constexpr (Lin) {
      if (y == 15) y += static_cast<int>(b.bits(linbits));
    }
    float const fy = signedvalue(b, y);
    xr[order[i]] = fx;
    xr[order[i + 1]] = fy;
  }
  return i;
}

}  // namespace

void mpegaudiodecoder::init3() {
  double const pi = std::numbers::pi;
  for (int j = 0; j < 8207; ++j) pow43tab[j] = static_cast<float>(std::pow(static_cast<double>(j), 4.0 / 3.0));
  for (int g = 0; g < 256; ++g) ggaintab[g] = static_cast<float>(std::pow(2.0, (g - 210) / 4.0));
  for (int n = 0; n < 65; ++n) pow2tab[n] = static_cast<float>(std::pow(2.0, -n / 2.0));
  for (int p = 0; p < 32; ++p) {
    for (int row = 0; row < 2; ++row) {
      double const step = row == 0 ? 4.0 : 8.0;
      if (p % 2 == 0) {
        ktab[row][p][0] = 1.0f;
        ktab[row][p][1] = static_cast<float>(std::pow(2.0, -p / step));
      } else {
        ktab[row][p][0] = static_cast<float>(std::pow(2.0, -(p + 1) / step));
        ktab[row][p][1] = 1.0f;
      }
    }
    double const s = std::sin(p * pi / 12), c = std::cos(p * pi / 12);
    ktab[2][p][0] = static_cast<float>(s / (s + c));
    ktab[2][p][1] = static_cast<float>(c / (s + c));
  }
  for (int i = 0; i < 8; ++i) {
    double const c = citab[i], r = std::sqrt(1.0 + c * c);
    csatab[i][0] = static_cast<float>(1.0 / r);
    csatab[i][1] = static_cast<float>(c / r);
  }
  for (int k = 0; k < 18; ++k) sec72[k] = static_cast<float>(0.5 / std::cos((2 * k + 1) * pi / 72));
  for (int k = 0; k < 9; ++k) sec36[k] = static_cast<float>(0.5 / std::cos((2 * k + 1) * pi / 36));
  for (int p = 0; p < 9; ++p)
    for (int k = 0; k < 4; ++k) cos18[p][k] = static_cast<float>(std::cos((2 * k + 1) * p * pi / 18));
  for (int k = 0; k < 6; ++k) sec24[k] = static_cast<float>(0.5 / std::cos((2 * k + 1) * pi / 24));
  for (int k = 0; k < 3; ++k) sec12[k] = static_cast<float>(0.5 / std::cos((2 * k + 1) * pi / 12));
  cos6 = static_cast<float>(std::cos(pi / 6));
  // The 36 windowed IMDCT outputs z[i] in terms of the DCT-IV values Y: z[i] = w[i] Y[9 + i]
  // (i < 9), -w[i] Y[26 - i] (9..26), -w[i] Y[i - 27] (27..35).
  for (int type = 0; type < 4; ++type)
    for (int i = 0; i < 36; ++i) {
      double w = std::sin((i + 0.5) * pi / 36);
      if (type == 1 && i >= 18) w = i < 24 ? 1.0 : i < 30 ? std::sin((i - 18 + 0.5) * pi / 12) : 0.0;
      if (type == 3 && i < 18) w = i < 6 ? 0.0 : i < 12 ? std::sin((i - 6 + 0.5) * pi / 12) : 1.0;
      if (type == 2) w = 0.0;  // short blocks use wins
      winl[type][i] = static_cast<float>(i < 9 ? w : -w);
    }
  for (int i = 0; i < 12; ++i) wins[i] = static_cast<float>(std::sin((i + 0.5) * pi / 12));
  for (int t = 0; t < 34; ++t)
    for (int prefix = 0; prefix < (1 << kLutBits); ++prefix) {
      int16_t const* tree = htabs[t];
      int j = 0, len = 0;
      while (tree[j] < 0 && len < kLutBits) {
        j += ((prefix >> (kLutBits - 1 - len)) & 1) ? 1 - tree[j] : 1;
        ++len;
      }
      hlut[t][prefix] = tree[j] >= 0 ? (len << 16) | tree[j] : -1 - j;
    }
}

void mpegaudiodecoder::imdct(float* out, float const* in, float* overlap, int type) {
  if (type != 2) {
    float y[18];
    fdctd18(in, y);
    float const* w = winl[type];
    for (int i = 0; i < 9; ++i) out[i] = overlap[i] + w[i] * y[9 + i];
    for (int i = 9; i < 18; ++i) out[i] = overlap[i] + w[i] * y[26 - i];
    for (int i = 18; i < 27; ++i) overlap[i - 18] = w[i] * y[26 - i];
    for (int i = 27; i < 36; ++i) overlap[i - 18] = w[i] * y[i - 27];
    return;
  }
  // Three 12-point transforms; window v covers outputs 6 + 6v .. 17 + 6v of the 36. Each gives
  // x[0..11] = Y3 Y4 Y5 -Y5 -Y4 -Y3 -Y2 -Y1 -Y0 -Y0 -Y1 -Y2.
  float z[36] = {};
  for (int v = 0; v < 3; ++v) {
    float y[6];
    fdctd6(in + v, y);
    float* o = z + 6 + 6 * v;
    float const x[12] = {y[3], y[4], y[5], -y[5], -y[4], -y[3], -y[2], -y[1], -y[0], -y[0], -y[1], -y[2]};
    for (int i = 0; i < 12; ++i) o[i] += wins[i] * x[i];
  }
  for (int i = 0; i < 18; ++i) out[i] = overlap[i] + z[i];
  for (int i = 0; i < 18; ++i) overlap[i] = z[18 + i];
}

// Set-up ----------------------------------------------------------------------------------------

void mpegaudiodecoder::clearoverlap() { std::memset(overlap_, 0, sizeof overlap_); }

void mpegaudiodecoder::openlayer3(int bitrate) {
  if (bitrate != 0) {
    int const f = freqtab[sfreqindex_] >> sversion_;
    unit_ = 1;
    sizefreq_ = f;
    quotient_ = 144 * static_cast<int64_t>(bitrate) / f;
    remainder_ = 144 * static_cast<int64_t>(bitrate) % f;
    int64_t const q = std::max<int64_t>(quotient_ - 38, 1);
    preroll_ = static_cast<int>((sversion_ != 0 ? 254 : 510) / q) + 3;
  }
  // Reorder tables: a short-block value given as line k of window w in a band starting at b (in
  // window-interleaved lines) lands at b + 3k + w.
  int16_t const* bands = sfbands[sversion_][sfreqindex_];
  for (int i = 0; i < 576; ++i) reorder_[0][i] = static_cast<int16_t>(i);
  for (int s = 0; s < 13; ++s) {
    int const b = bands[s], width = (bands[s + 1] - b) / 3;
    for (int w = 0; w < 3; ++w)
      for (int k = 0; k < width; ++k) {
        int const i = b + w * width + k;
        reorder_[1][i] = static_cast<int16_t>(b + 3 * k + w);
        reorder_[2][i] = static_cast<int16_t>(s < 3 ? i : b + 3 * k + w);
      }
  }
  resfill_ = 0;
  respos_ = 0;
  l3equalon_ = 0;
  clearoverlap();
}

void mpegaudiodecoder::setl3equal(float const* factors) {
  bool neutral = factors == nullptr;
  if (!neutral) {
    neutral = true;
    for (int i = 0; i < 576; ++i) neutral = neutral && factors[i] == 1.0f;
  }
  if (neutral) {
    l3equalon_ = 0;
    return;
  }
  int const group = 1 << downsampling_, lines = 576 >> downsampling_;
  for (int j = 0; j < lines; ++j) {
    float s = 0;
    for (int i = 0; i < group; ++i) s += factors[j * group + i];
    l3equal_[j] = s / static_cast<float>(group);
  }
  for (int t = 0; t < lines / 3; ++t)
    l3equal3_[t] = (l3equal_[3 * t] + l3equal_[3 * t + 1] + l3equal_[3 * t + 2]) / 3.0f;
  l3equalon_ = 1;
}

// Side information and the reservoir --------------------------------------------------------------

void mpegaudiodecoder::readsfsi() {
  int const nch = mode_ == 3 ? 1 : 2;
  for (int ch = 0; ch < nch; ++ch) {
    for (int g = 0; g < 4; ++g) {
      grsi_[0][ch].scfsi[g] = 0;
      grsi_[1][ch].scfsi[g] = static_cast<int>(mpgetbits(1));
    }
  }
}

void mpegaudiodecoder::readgrsi(grsistruct& gi, int gr, int ch) {
  gi.gr = gr;
  gi.ch = ch;
  int const length = static_cast<int>(mpgetbits(12));
  gi.mainstart = respos_;
  respos_ += length;
  gi.mainend = respos_;
  gi.bigvalues = std::min(2 * static_cast<int>(mpgetbits(9)), 576);
  gi.globalgain = static_cast<int>(mpgetbits(8));
  bool const lsf = version_ != 0;
  gi.isselector = 2;
  if (lsf && ch == 1 && mode_ == 1 && (modeext_ & 1)) {
    gi.scalefaccompress = static_cast<int>(mpgetbits(8));
    // The intensity scale bit: 0 gives ratios in steps of 2^(-1/4), 1 in steps of 2^(-1/2).
    gi.isselector = mpgetbits(1) ? 0 : 1;
  } else {
    gi.scalefaccompress = static_cast<int>(mpgetbits(lsf ? 9 : 4));
  }
  int16_t const* lbands = sfbandl[version_][freqindex_];
  int16_t const* sbands = sfbands[version_][freqindex_];
  if (mpgetbits(1)) {
    gi.blocktype = static_cast<int>(mpgetbits(2));
    gi.mixed = static_cast<int>(mpgetbits(1));
    gi.table[0] = static_cast<int>(mpgetbits(5));
    gi.table[1] = static_cast<int>(mpgetbits(5));
    gi.table[2] = 0;
    for (int w = 0; w < 3; ++w) gi.subblockgain[w] = 4 * static_cast<int>(mpgetbits(3));
    gi.region1start = gi.blocktype == 2 ? sbands[3] : lbands[8];
    gi.region2start = 576;
  } else {
    gi.blocktype = 0;
    gi.mixed = 0;
    for (int t = 0; t < 3; ++t) gi.table[t] = static_cast<int>(mpgetbits(5));
    gi.subblockgain[0] = gi.subblockgain[1] = gi.subblockgain[2] = 0;
    int const r0 = static_cast<int>(mpgetbits(4));
    int const r1 = static_cast<int>(mpgetbits(3));
    gi.region1start = lbands[r0 + 1];
    // region0_count 15 with region1_count 7 would name band 24 of 23 boundaries: 22 is line 576.
    gi.region2start = lbands[std::min(r0 + r1 + 2, 22)];
  }
  gi.region1start = std::min(gi.region1start, gi.bigvalues);
  gi.region2start = std::min(gi.region2start, gi.bigvalues);
  gi.preflag = lsf ? (gi.scalefaccompress >= 500 ? 1 : 0) : static_cast<int>(mpgetbits(1));
  gi.scalefacscale = static_cast<int>(mpgetbits(1));
  gi.count1table = 32 + static_cast<int>(mpgetbits(1));
  gi.count1limit = 576;
  // Scale-factor sharing holds for every long block, start and stop windows included; only short
  // (and mixed) blocks read all their scale factors.
  if (gi.blocktype == 2)
    for (int& f : gi.scfsi) f = 0;
}

bool mpegaudiodecoder::readmain(bool store) {
  bool const lsf = version_ != 0;
  bool const mono = mode_ == 3;
  int const mainbegin = static_cast<int>(mpgetbits(lsf ? 8 : 9));
  mpgetbits(lsf ? (mono ? 1 : 2) : (mono ? 5 : 3));
  int const sidesize = lsf ? (mono ? 9 : 17) : (mono ? 17 : 32);
  if (store) {
    respos_ = 0;
    if (!lsf) readsfsi();
    int const nch = mono ? 1 : 2;
    for (int gr = 0; gr < (lsf ? 1 : 2); ++gr)
      for (int ch = 0; ch < nch; ++ch) readgrsi(grsi_[gr][ch], gr, ch);
  }
  int const kbps = ratetab[lsf][2][bitrateindex_];
  int const f = freqtab[freqindex_ & 3] >> version_;
  int const framesize = f > 0 ? (lsf ? 72000 : 144000) * kbps / f + padding_ : 0;
  int const start = hdrbyte_ + 4 + (crc_ ? 2 : 0) + sidesize;
  int n = std::max(framesize - 4 - (crc_ ? 2 : 0) - sidesize, 0);
  n = std::clamp(static_cast<int>(sizeof frame_) - start, 0, n);
  n = std::min(n, kReservoir - mainbegin);
  // Bytes the reservoir lacks (a stream entered in the middle) are taken as they lie in its area.
  if (resfill_ < mainbegin) resfill_ = mainbegin;
  std::memmove(reservoir_, reservoir_ + resfill_ - mainbegin, mainbegin);
  std::memcpy(reservoir_ + mainbegin, frame_ + start, n);
  resfill_ = mainbegin + n;
  framepos_ = (start + n) * 8;
  return true;
}

// Main data -------------------------------------------------------------------------------------

void mpegaudiodecoder::readscalefac(grsistruct& gi) {
  respos_ = gi.mainstart;
  int* sf = scalefac_[gi.ch];
  int const kind = gi.blocktype == 2 ? (gi.mixed ? 2 : 1) : 0;
  int slen[4];
  int set;
  if (version_ == 0) {
    set = 6;
    int const c = gi.scalefaccompress & 15;
    slen[0] = slen[1] = slentab[0][c];
    slen[2] = slen[3] = slentab[1][c];
  } else {
    int const c = gi.scalefaccompress;
    if (gi.isselector != 2) {
      if (c < 180) {
        set = 3;
        slen[0] = c / 36;
        slen[1] = (c % 36) / 6;
        slen[2] = c % 6;
        slen[3] = 0;
      } else if (c < 244) {
        set = 4;
        slen[0] = ((c - 180) % 64) >> 4;
        slen[1] = ((c - 180) % 16) >> 2;
        slen[2] = (c - 180) % 4;
        slen[3] = 0;
      } else {
        set = 5;
        slen[0] = (c - 244) / 3;
        slen[1] = (c - 244) % 3;
        slen[2] = slen[3] = 0;
      }
    } else if (c < 400) {
      set = 0;
      slen[0] = (c >> 4) / 5;
      slen[1] = (c >> 4) % 5;
      slen[2] = (c % 16) >> 2;
      slen[3] = c % 4;
    } else if (c < 500) {
      set = 1;
      slen[0] = ((c - 400) >> 2) / 5;
      slen[1] = ((c - 400) >> 2) % 5;
      slen[2] = (c - 400) % 4;
      slen[3] = 0;
    } else {
      set = 2;
      slen[0] = (c - 500) / 3;
      slen[1] = (c - 500) % 3;
      slen[2] = slen[3] = 0;
    }
  }
  uint8_t const* bounds = sfbtab[set][kind];
  for (int g = 0; g < 4; ++g) {
    if (gi.scfsi[g]) continue;
    int const len = slen[g];
    for (int i = bounds[g]; i < bounds[g + 1]; ++i) sf[i] = static_cast<int>(mpgetbits(len));
  }
  int const end = bounds[4];
  for (int i = end; i < end + 3 && i < 39; ++i) sf[i] = 0;
}

void mpegaudiodecoder::readhuffman(grsistruct& gi) {
  float* xr = xr_[gi.ch];
  int const kind = gi.blocktype == 2 ? (gi.mixed ? 2 : 1) : 0;
  int16_t const* order = reorder_[kind];
  if (kind != 0) std::memset(xr, 0, sizeof xr_[0]);
  bitcache b(reservoir_, respos_);
  uint8_t const* const limit = reservoir_ + kReservoir;
  int i = 0;
  int const ends[3] = {gi.region1start, gi.region2start, gi.bigvalues};
  for (int r = 0; r < 3; ++r) {
    int const t = gi.table[r];
    int16_t const* tree = htabs[t];
    int32_t const* lut = hlut[t];
    int const linbits = htablinbits[t];
    int const end = ends[r];
    if (tree[0] == 0) {  // tables 0, 4 and 14: every pair is (0, 0) and reads no bits
      for (; i < end; i += 2) xr[order[i]] = xr[order[i + 1]] = 0.0f;
      continue;
    }
    if (linbits == 0) {
      i = bigpairs<false>(b, tree, lut, 0, xr, order, i, end, limit);
    } else {
      i = bigpairs<true>(b, tree, lut, linbits, xr, order, i, end, limit);
    }
  }
  // Count1 quadruples, while the granule's bits last and the quadruple fits into the spectrum.
  int16_t const* quad = htabs[gi.count1table];
  int32_t const* quadlut = hlut[gi.count1table];
  int const endbit = gi.mainend;
  bool quads = false;
  while (i + 3 <= 575 && b.pos() < endbit && b.p <= limit) {
    b.fill();
    int const v = decodetree(quad, quadlut, b);
    float q[4];
    for (int k = 0; k < 4; ++k) {
      q[k] = 0.0f;
      if (v & (8 >> k)) q[k] = b.bit() ? -1.0f : 1.0f;
    }
    for (int k = 0; k < 4; ++k) xr[order[i + k]] = q[k];
    i += 4;
    quads = true;
  }
  if (quads && b.pos() > endbit) {
    // The last quadruple ran past the granule's data: it is not part of the spectrum.
    i -= 4;
    for (int k = 0; k < 4; ++k) xr[order[i + k]] = 0.0f;
  }
  if (kind == 0) {
    std::memset(xr + i, 0, sizeof(float) * (576 - i));
    nzbound_[gi.ch] = i;
  } else {
    // Values before i land inside the short bands that bitstream index i - 1 belongs to.
    int16_t const* bands = sfbands[version_][freqindex_];
    int bound = 0;
    if (i > 0) {
      int s = 0;
      while (s < 12 && bands[s + 1] <= i - 1) ++s;
      bound = bands[s + 1];
    }
    nzbound_[gi.ch] = bound;
  }
  respos_ = b.pos();
}

void mpegaudiodecoder::doscale(grsistruct const& gi) {
  float* xr = xr_[gi.ch];
  int const* sf = scalefac_[gi.ch];
  float const g = ggaintab[gi.globalgain];
  int const shift = gi.scalefacscale;
  int const bound = nzbound_[gi.ch];
  int16_t const* lbands = sfbandl[version_][freqindex_];
  int16_t const* sbands = sfbands[version_][freqindex_];
  if (gi.blocktype != 2) {
    for (int s = 0; s < 22 && lbands[s] < bound; ++s) {
      float const f = g * pow2tab[(sf[s] + gi.preflag * pretab[s]) << shift];
      for (int j = lbands[s]; j < lbands[s + 1]; ++j) xr[j] *= f;
    }
    return;
  }
  int s0 = 0, base = 0;
  if (gi.mixed) {
    int const nlong = version_ == 0 ? 8 : 6;
    for (int s = 0; s < nlong; ++s) {
      float const f = g * pow2tab[(sf[s] + gi.preflag * pretab[s]) << shift];
      for (int j = lbands[s]; j < lbands[s + 1]; ++j) xr[j] *= f;
    }
    s0 = 3;
    base = nlong;
  }
  float const wg[3] = {g * pow2tab[gi.subblockgain[0]], g * pow2tab[gi.subblockgain[1]],
                       g * pow2tab[gi.subblockgain[2]]};
  for (int s = s0; s < 13 && sbands[s] < bound; ++s) {
    for (int w = 0; w < 3; ++w) {
      float const f = wg[w] * pow2tab[std::min(sf[base + 3 * (s - s0) + w] << shift, 64)];
      for (int j = sbands[s] + w; j < sbands[s + 1]; j += 3) xr[j] *= f;
    }
  }
}

void mpegaudiodecoder::jointstereo(int gr) {
  if (modeext_ == 0) return;
  int const lim = 576 >> downsampling_;
  float* l = xr_[0];
  float* r = xr_[1];
  bool const ms = (modeext_ & 2) != 0;
  float const h = std::numbers::sqrt2_v<float> * 0.5f;
  int const bound = std::min(std::max(nzbound_[0], nzbound_[1]), lim);
  if (!(modeext_ & 1)) {
    for (int i = 0; i < bound; ++i) {
      float const m = l[i], s = r[i];
      l[i] = h * (m + s);
      r[i] = h * (m - s);
    }
    nzbound_[0] = nzbound_[1] = bound;
    return;
  }
  grsistruct const& gi = grsi_[gr][1];
  int const* sf = scalefac_[1];
  int16_t const* lbands = sfbandl[version_][freqindex_];
  int16_t const* sbands = sfbands[version_][freqindex_];
  std::memset(ispos_, 7, sizeof ispos_);
  auto setlong = [&](int from, int to) {
    // Long bands from..to - 1; band 21 carries no scale factor of its own and takes band 20's.
    for (int s = from; s < to; ++s) {
      int const p = sf[s < 21 ? s : 20];
      std::memset(ispos_ + lbands[s], p, lbands[s + 1] - lbands[s]);
    }
  };
  if (gi.blocktype != 2) {
    int last = 575;
    while (last >= 0 && r[last] == 0.0f) --last;
    int s = 0;
    while (s < 22 && lbands[s] <= last) ++s;
    setlong(s, 22);
  } else {
    int const nlong = version_ == 0 ? 8 : 6;
    int const s0 = gi.mixed ? 3 : 0, base = gi.mixed ? nlong : 0;
    int const shortfrom = sbands[s0];
    bool allbelow = true;
    for (int w = 0; w < 3; ++w) {
      int last = -1;
      for (int j = 573 + w; j >= shortfrom; j -= 3)
        if (r[j] != 0.0f) {
          last = j;
          break;
        }
      int s = s0;
      while (s < 13 && sbands[s] <= last) ++s;
      if (s > 3) allbelow = false;
      for (int t = s; t < 13; ++t) {
        int const p = sf[base + 3 * ((t < 12 ? t : 11) - s0) + w];
        for (int j = sbands[t] + w; j < sbands[t + 1]; j += 3) ispos_[j] = static_cast<uint8_t>(p);
      }
    }
    if (gi.mixed && allbelow) {
      int last = shortfrom - 1;
      while (last >= 0 && r[last] == 0.0f) --last;
      int s = 0;
      while (s < nlong && lbands[s] <= last) ++s;
      for (int t = s; t < nlong; ++t) std::memset(ispos_ + lbands[t], sf[t], lbands[t + 1] - lbands[t]);
    }
  }
  float const(*k)[2] = ktab[gi.isselector];
  int const top = std::max(nzbound_[0], nzbound_[1]);
  for (int i = 0; i < lim; ++i) {
    int const p = ispos_[i];
    if (p != 7) {
      float const v = l[i];
      l[i] = v * k[p][0];
      r[i] = v * k[p][1];
    } else if (ms && i < top) {
      float const m = l[i], s = r[i];
      l[i] = h * (m + s);
      r[i] = h * (m - s);
    }
  }
  nzbound_[0] = nzbound_[1] = top;
}

void mpegaudiodecoder::hybrid(grsistruct const& gi, int slot0) {
  int const ch = gi.ch;
  float* xr = xr_[ch];
  int const nsb = 32 >> downsampling_;
  int const lines = 18 * nsb;
  // Subbands that hold (or, through alias reduction, receive) non-zero lines.
  int const bound = std::min(nzbound_[ch], lines);
  int active = std::min((bound + 17) / 18 + 1, nsb);
  int longsb;  // subbands transformed as long blocks
  if (gi.blocktype != 2) {
    longsb = nsb;
  } else if (gi.mixed) {
    longsb = std::min(sfbands[version_][freqindex_][3] / 18, nsb);
  } else {
    longsb = 0;
  }
  int const alias = std::min(gi.blocktype != 2 ? nsb : gi.mixed ? 2 : 0, active);
  for (int sb = 1; sb < alias; ++sb) {
    float* lo = xr + 18 * sb;
    for (int i = 0; i < 8; ++i) {
      float const a = lo[-1 - i], b = lo[i];
      lo[-1 - i] = a * csatab[i][0] - b * csatab[i][1];
      lo[i] = b * csatab[i][0] + a * csatab[i][1];
    }
  }
  if (l3equalon_) {
    int const longlines = std::min(18 * longsb, 18 * active);
    for (int j = 0; j < longlines; ++j) xr[j] *= l3equal3_[j / 3];
    for (int j = longlines; j < 18 * active; ++j) xr[j] *= l3equal_[j];
  }
  float out[18];
  for (int sb = 0; sb < nsb; ++sb) {
    float* ov = overlap_[ch][sb];
    if (sb < active) {
      imdct(out, xr + 18 * sb, ov, sb < longsb ? (gi.blocktype == 2 ? 0 : gi.blocktype) : 2);
    } else {
      // Zero lines: the transform gives nothing, the overlap comes out and is emptied.
      std::memcpy(out, ov, sizeof out);
      std::memset(ov, 0, sizeof out);
    }
    float* dst = &sbs_[ch][slot0][sb];
    if (sb & 1) {
      for (int t = 0; t < 18; t += 2) {
        dst[32 * t] = out[t];
        dst[32 * (t + 1)] = -out[t + 1];
      }
    } else {
      for (int t = 0; t < 18; ++t) dst[32 * t] = out[t];
    }
  }
}

void mpegaudiodecoder::flush3(int slot0) {
  int const nch = smodeclass_ ? 1 : 2;
  for (int ch = 0; ch < nch; ++ch) {
    for (int sb = 0; sb < 32; ++sb) {
      float* ov = overlap_[ch][sb];
      for (int t = 0; t < 18; ++t) sbs_[ch][slot0 + t][sb] = (sb & t & 1) ? -ov[t] : ov[t];
      std::memset(ov, 0, sizeof overlap_[0][0]);
    }
    for (int s = slot0 + 18; s < 36; ++s) std::memset(sbs_[ch][s], 0, sizeof sbs_[0][0]);
  }
}

// Frame ---------------------------------------------------------------------------------------------

void mpegaudiodecoder::decode3() {
  int const frames = sversion_ == 0 ? 1 : 2;
  int const granules = sversion_ == 0 ? 2 : 1;
  int const nch = smodeclass_ ? 1 : 2;
  for (int fr = 0; fr < frames; ++fr) {
    if (fr > 0 && bitrateindex_ != 0) decodehdr(false);
    if (bitrateindex_ == 0) {
      flush3(18 * fr);
      return;
    }
    readmain(true);
    bitbytes_ = reservoir_;
    bitpos_ = &respos_;
    bitlimit_ = kReservoir + 4;
    for (int gr = 0; gr < granules; ++gr) {
      for (int ch = 0; ch < nch; ++ch) {
        grsistruct& gi = grsi_[gr][ch];
        readscalefac(gi);
        readhuffman(gi);
        doscale(gi);
      }
      if (mode_ == 1) jointstereo(gr);
      for (int ch = 0; ch < nch; ++ch) hybrid(grsi_[gr][ch], 18 * (fr + gr));
    }
    bitbytes_ = frame_;
    bitpos_ = &framepos_;
    bitlimit_ = kFrameBuffer + 4;
  }
}

void mpegaudiodecoder::seekinit3(int e) {
  int const p = preroll_;
  bool const f = seeknopreroll_ != 0;
  if (e >= p && !f) clearoverlap();
  resfill_ = 0;
  int const frames = sversion_ == 0 ? 1 : 2;
  for (int step = e; step < p; ++step) {
    if (!decodehdr(false)) return;
    if (step == p - 1 && !f) {
      decode3();
      continue;
    }
    for (int fr = 0; fr < frames; ++fr) {
      if (fr > 0 && !decodehdr(false)) return;
      readmain(false);
    }
  }
}

}  // namespace mpadec
