// Layers I and II: allocation, scale factors and requantisation into the subband samples.
#include <cmath>
#include <cstring>

#include "audio/mpadec/mpegaudiodecoder.h"

namespace mpadec {

float mpegaudiodecoder::multiple[64];
float mpegaudiodecoder::rangefac[16];
mpegaudiodecoder::allocclass mpegaudiodecoder::alloc[17];

void mpegaudiodecoder::init12() {
  for (int i = 0; i < 63; ++i) multiple[i] = static_cast<float>(std::pow(2.0, (3.0 - i) / 3.0));
  multiple[63] = 0.0f;
  for (int a = 0; a < 16; ++a) rangefac[a] = static_cast<float>(2.0 / (std::ldexp(1.0, a + 1) - 1.0));
  static int const grouped[3][3] = {{3, 5, 1}, {5, 7, 2}, {9, 10, 4}};
  for (int i = 0; i < 3; ++i)
    alloc[i] = {grouped[i][0], grouped[i][1], grouped[i][2], static_cast<float>(2.0 / grouped[i][0])};
  for (int i = 3; i <= 16; ++i)
    alloc[i] = {0, i, (1 << (i - 1)) - 1, static_cast<float>(2.0 / (std::ldexp(1.0, i) - 1.0))};
}

void mpegaudiodecoder::decode1() {
  decode1frame(0);
  for (int f = 1; f < 3; ++f) {
    // The second and third frames of an output frame bring their own headers.
    if (bitrateindex_ != 0 && !decodehdr(false)) bitrateindex_ = 0;
    decode1frame(12 * f);
  }
}

void mpegaudiodecoder::decode1frame(int slot0) {
  if (bitrateindex_ == 0) {
    for (auto& ch : sbs_)
      for (int s = slot0; s < slot0 + 12; ++s) std::memset(ch[s], 0, sizeof ch[s]);
    return;
  }
  bool const mono = mode_ == 3;
  int const bound = mode_ == 1 ? 4 * (modeext_ + 1) : mono ? 0 : 32;
  int const nch = mono ? 1 : 2;
  for (int sb = 0; sb < 32; ++sb) {
    if (sb < bound) {
      alloc1_[0][sb] = static_cast<int>(mpgetbits(4));
      alloc1_[1][sb] = static_cast<int>(mpgetbits(4));
    } else {
      alloc1_[0][sb] = alloc1_[1][sb] = static_cast<int>(mpgetbits(4));
    }
  }
  for (int sb = 0; sb < 32; ++sb)
    for (int ch = 0; ch < nch; ++ch) {
      int const a = alloc1_[ch][sb];
      factor1_[ch][sb] = a != 0 ? multiple[mpgetbits(6)] * rangefac[a] : 0.0f;
    }
  for (int s = slot0; s < slot0 + 12; ++s) {
    for (int sb = 0; sb < 32; ++sb) {
      if (sb < bound) {
        for (int ch = 0; ch < 2; ++ch) {
          int const a = alloc1_[ch][sb];
          sbs_[ch][s][sb] = a != 0 ? factor1_[ch][sb] * (static_cast<int>(mpgetbits(a + 1)) - (1 << a) + 1) : 0.0f;
        }
      } else {
        int const a = alloc1_[0][sb];
        int const v = a != 0 ? static_cast<int>(mpgetbits(a + 1)) - (1 << a) + 1 : 0;
        sbs_[0][s][sb] = a != 0 ? factor1_[0][sb] * v : 0.0f;
        sbs_[1][s][sb] = a != 0 && !mono ? factor1_[1][sb] * v : 0.0f;
      }
    }
  }
  skiptoframeend();
}

void mpegaudiodecoder::decode2() {
  if (bitrateindex_ == 0) {
    std::memset(sbs_, 0, sizeof sbs_);
    return;
  }
  bool const mono = mode_ == 3;
  int const nch = mono ? 1 : 2;
  int table;
  int const f = freqtab[freqindex_];
  if (version_ != 0) {
    table = 4;
  } else {
    int const r = ratetab[0][1][bitrateindex_] / nch;
    if (f == 48000 && r > 55) {
      table = 0;
    } else if (r >= 56 && r <= 80) {
      table = 0;
    } else if (f != 48000 && r > 95) {
      table = 1;
    } else if (r < 49 && f != 32000) {
      table = 2;
    } else {
      table = 3;
    }
  }
  int const sblimit = alloctablens[table];
  uint8_t const* bits = alloctabbits[table < 2 ? 0 : table < 4 ? 1 : 2];
  uint8_t const* const* classes = alloctabs[table];
  int const bound = mode_ == 1 ? 4 * (modeext_ + 1) : mono ? 0 : sblimit;
  for (int sb = 0; sb < sblimit; ++sb) {
    if (sb < bound) {
      for (int ch = 0; ch < 2; ++ch) {
        int const v = classes[sb][mpgetbits(bits[sb])];
        alloc2_[ch][sb] = v != 0 ? &alloc[v - 1] : nullptr;
      }
    } else {
      int const v = classes[sb][mpgetbits(bits[sb])];
      alloc2_[0][sb] = alloc2_[1][sb] = v != 0 ? &alloc[v - 1] : nullptr;
    }
  }
  for (int sb = 0; sb < sblimit; ++sb)
    for (int ch = 0; ch < nch; ++ch)
      if (alloc2_[ch][sb] != nullptr) scfsi_[ch][sb] = static_cast<int>(mpgetbits(2));
  for (int sb = 0; sb < sblimit; ++sb)
    for (int ch = 0; ch < nch; ++ch) {
      float* sf = factor2_[ch][sb];
      if (alloc2_[ch][sb] == nullptr) {
        sf[0] = sf[1] = sf[2] = 0.0f;
        continue;
      }
      float const scale = alloc2_[ch][sb]->scale;
      switch (scfsi_[ch][sb]) {
        case 0:
          sf[0] = multiple[mpgetbits(6)] * scale;
          sf[1] = multiple[mpgetbits(6)] * scale;
          sf[2] = multiple[mpgetbits(6)] * scale;
          break;
        case 1:
          sf[0] = sf[1] = multiple[mpgetbits(6)] * scale;
          sf[2] = multiple[mpgetbits(6)] * scale;
          break;
        case 2:
          sf[0] = sf[1] = sf[2] = multiple[mpgetbits(6)] * scale;
          break;
        default:
          sf[0] = multiple[mpgetbits(6)] * scale;
          sf[1] = sf[2] = multiple[mpgetbits(6)] * scale;
          break;
      }
    }
  int v[3];
  auto readvalues = [&](allocclass const* c) {
    if (c->levels != 0) {
      int code = static_cast<int>(mpgetbits(c->bits));
      for (int k = 0; k < 3; ++k) {
        v[k] = code % c->levels - c->offset;
        code /= c->levels;
      }
    } else {
      for (int k = 0; k < 3; ++k) v[k] = static_cast<int>(mpgetbits(c->bits)) - c->offset;
    }
  };
  for (int gr = 0; gr < 12; ++gr) {
    int const part = gr / 4;
    for (int sb = 0; sb < sblimit; ++sb) {
      if (sb < bound) {
        for (int ch = 0; ch < 2; ++ch) {
          if (alloc2_[ch][sb] == nullptr) {
            for (int k = 0; k < 3; ++k) sbs_[ch][3 * gr + k][sb] = 0.0f;
            continue;
          }
          readvalues(alloc2_[ch][sb]);
          float const s = factor2_[ch][sb][part];
          for (int k = 0; k < 3; ++k) sbs_[ch][3 * gr + k][sb] = s * v[k];
        }
      } else if (alloc2_[0][sb] == nullptr) {
        for (int k = 0; k < 3; ++k) sbs_[0][3 * gr + k][sb] = sbs_[1][3 * gr + k][sb] = 0.0f;
      } else {
        readvalues(alloc2_[0][sb]);
        float const s0 = factor2_[0][sb][part];
        float const s1 = mono ? 0.0f : factor2_[1][sb][part];
        for (int k = 0; k < 3; ++k) {
          sbs_[0][3 * gr + k][sb] = s0 * v[k];
          sbs_[1][3 * gr + k][sb] = s1 * v[k];
        }
      }
    }
    for (int sb = sblimit; sb < 32; ++sb)
      for (int k = 0; k < 3; ++k) sbs_[0][3 * gr + k][sb] = sbs_[1][3 * gr + k][sb] = 0.0f;
  }
  skiptoframeend();
}

}  // namespace mpadec
