// The polyphase synthesis filter bank and the output options (channels, down-sampling, volume,
// equaliser, stereo matrix, sample format).
#include <cmath>
#include <cstring>
#include <numbers>

#include "audio/mpadec/mpegaudiodecoder.h"

namespace mpadec {

namespace {

// X[m] = sum_k x[k] cos(m (2k + 1) pi / (2N)) by the even/odd split: the even outputs are the
// half-size transform of x[k] + x[N-1-k], the odd ones sums of neighbours of the half-size
// transform of (x[k] - x[N-1-k]) / (2 cos((2k + 1) pi / (2N))).
template <int N>
inline void fdct(float const* x, float* out, float const* sec) {
  if constexpr (N == 1) {
    out[0] = x[0];
  } else {
    float a[N / 2], b[N / 2], ya[N / 2], yb[N / 2];
    for (int k = 0; k < N / 2; ++k) {
      a[k] = x[k] + x[N - 1 - k];
      b[k] = (x[k] - x[N - 1 - k]) * sec[N / 2 + k];
    }
    fdct<N / 2>(a, ya, sec);
    fdct<N / 2>(b, yb, sec);
    for (int p = 0; p < N / 2; ++p) {
      out[2 * p] = ya[p];
      out[2 * p + 1] = yb[p] + (p + 1 < N / 2 ? yb[p + 1] : 0.0f);
    }
  }
}

}  // namespace

float mpegaudiodecoder::wintab[3][16][32];
float mpegaudiodecoder::dwin[1024];
float mpegaudiodecoder::dwin2[512];
float mpegaudiodecoder::dwin4[256];
float mpegaudiodecoder::sectab[32];

void mpegaudiodecoder::initsynth() {
  // The window comes from eight cosine coefficients of the prototype filter rather than a
  // 512-entry table; its scale turns full-scale subband samples into 16-bit units.
  static float const c[8] = {0.5f,         -0.99996388f,  0.996240497f,  -0.939804673f,
                             0.707106769f, -0.341712207f, 0.0866307542f, -0.00849729031f};
  double const pi = std::numbers::pi;
  for (int i = 0; i < 1024; ++i) {
    double const x = (32.0 * i + i / 32) * pi / 256.0;
    double s = 0;
    for (int k = 0; k < 8; ++k) s += static_cast<double>(c[k]) * std::cos(k * x);
    s *= 8192.0;
    dwin[i] = static_cast<float>((i & 2) ? -s : s);
  }
  for (int i = 0; i < 512; ++i) dwin2[i] = dwin[(i % 32) + 64 * (i / 32)];
  for (int i = 0; i < 256; ++i) dwin4[i] = dwin[(i % 32) + 128 * (i / 32)];
  for (int a = 0; a <= 4; ++a)
    for (int i = 0; i < (1 << a); ++i)
      sectab[(1 << a) + i] = static_cast<float>(0.5 / std::cos((2 * i + 1) * pi / (4 << a)));
  // w(t), the window of tap t (0..511), with the sign of the standard's synthesis window (positive
  // at its centre tap 256); the opposite sign would invert the output's polarity.
  auto w = [](int t) { return dwin[32 * (t % 32) + t / 32]; };
  for (int ds = 0; ds < 3; ++ds) {
    int const n = 32 >> ds, f = 1 << ds;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < 8; ++i) {
        wintab[ds][2 * i][j] = w(f * (j + 2 * n * i));
        wintab[ds][2 * i + 1][j] = w(f * (j + 2 * n * i + n));
      }
  }
}

void mpegaudiodecoder::clearsynth() {
  ringpos_ = 0;
  std::memset(ring_, 0, sizeof ring_);
}

void mpegaudiodecoder::opensynth() {
  clearsynth();
  int const s = streamchannels_;
  downmix_ = duplicate_ = 0;
  switch (requestchannels_) {
    case 1:
      outchannels_ = 1;
      downmix_ = s == 2;
      break;
    case 2:
      outchannels_ = 2;
      duplicate_ = s == 1;
      break;
    case -2:
      outchannels_ = 2;
      downmix_ = s == 2;
      duplicate_ = 1;
      break;
    default:
      outchannels_ = s;
      break;
  }
  synthchannels_ = (s == 2 && !downmix_) ? 2 : 1;
  matrixon_ = 0;
  equalon_ = 0;
  volume_ = 1.0f;
}

void mpegaudiodecoder::setequal(float const* factors) {
  bool neutral = factors == nullptr;
  if (!neutral) {
    neutral = true;
    for (int i = 0; i < 32; ++i) neutral = neutral && factors[i] == 1.0f;
  }
  if (neutral) {
    equalon_ = 0;
    return;
  }
  int const group = 1 << downsampling_;
  for (int b = 0; b < (32 >> downsampling_); ++b) {
    float s = 0;
    for (int i = 0; i < group; ++i) s += factors[b * group + i];
    equal_[b] = s / static_cast<float>(group);
  }
  equalon_ = 1;
}

void mpegaudiodecoder::setstereo(float const* m) {
  static float const neutral[9] = {1, 0, 1, 0, 1, 1, 0.5f, 0.5f, 1};
  bool same = m == nullptr;
  if (!same) {
    same = true;
    for (int i = 0; i < 9; ++i) same = same && m[i] == neutral[i];
  }
  if (same) {
    matrixon_ = 0;
    return;
  }
  std::memcpy(matrix_, m, sizeof matrix_);
  matrixon_ = 1;
}

template <bool Int16>
void mpegaudiodecoder::writeslot(void* out, float const* l, float const* r, int n) {
  // The caller's memory may sit at any byte offset (reads of any size go straight into it).
  auto put = [](void* base, int idx, float v) {
    if constexpr (Int16) {
      int16_t const s = tosample16(v);
      std::memcpy(static_cast<uint8_t*>(base) + 2 * idx, &s, 2);
    } else {
      std::memcpy(static_cast<uint8_t*>(base) + 4 * idx, &v, 4);
    }
  };
  if (outchannels_ == 1) {
    for (int j = 0; j < n; ++j) put(out, j, l[j]);
  } else if (duplicate_) {
    float const gl = matrixon_ ? matrix_[2] : 1.0f, gr = matrixon_ ? matrix_[5] : 1.0f;
    for (int j = 0; j < n; ++j) {
      put(out, 2 * j, l[j] * gl);
      put(out, 2 * j + 1, l[j] * gr);
    }
  } else {
    for (int j = 0; j < n; ++j) {
      put(out, 2 * j, l[j]);
      put(out, 2 * j + 1, r[j]);
    }
  }
}

template <int n>
void mpegaudiodecoder::synthn(void* out) {
  int const ds = n == 32 ? 0 : n == 16 ? 1 : 2;
  bool const monostream = streamchannels_ == 1;
  auto* dst = static_cast<uint8_t*>(out);
  int const slotbytes = outchannels_ * bytespersample_ * n;
  for (int s = 0; s < 36; ++s) {
    float ch[2][32];
    std::memcpy(ch[0], sbs_[0][s], sizeof(float) * n);
    std::memcpy(ch[1], sbs_[1][s], sizeof(float) * n);
    float* l = ch[0];
    float* r = ch[1];
    if (matrixon_) {
      float const* m = matrix_;
      if (downmix_) {
        for (int k = 0; k < n; ++k) l[k] = m[7] * r[k] + m[6] * l[k];
      } else if (!monostream) {
        for (int k = 0; k < n; ++k) {
          float const a = l[k], b = r[k];
          l[k] = m[0] * a + m[1] * b;
          r[k] = m[3] * a + m[4] * b;
        }
      } else {
        for (int k = 0; k < n; ++k) l[k] *= m[8];
      }
    } else if (downmix_) {
      for (int k = 0; k < n; ++k) l[k] = (l[k] + r[k]) * 0.5f;
    }
    bool const both = !downmix_ && !monostream;
    if (volume_ != 1.0f) {
      for (int k = 0; k < n; ++k) l[k] *= volume_;
      if (both)
        for (int k = 0; k < n; ++k) r[k] *= volume_;
    }
    if (equalon_) {
      for (int k = 0; k < n; ++k) l[k] *= equal_[k];
      if (both)
        for (int k = 0; k < n; ++k) r[k] *= equal_[k];
    }
    float y[2][32];
    for (int c = 0; c < synthchannels_; ++c) {
      // Matrixing: X = the n-point cosine transform; the 2n values of the vector follow from its
      // symmetries (X[2n - m] = -X[m], X[n] = 0).
      float x[32];
      float const* in = ch[c];
      fdct<n>(in, x, sectab);
      // V[i] = X[n/2 + i] continued by X[n] = 0, X[2n - m] = -X[m] and X[m + 2n] = -X[m].
      float* v = ring_[c][ringpos_];
      for (int i = 0; i < n / 2; ++i) v[i] = x[n / 2 + i];
      v[n / 2] = 0.0f;
      for (int i = n / 2 + 1; i < 3 * n / 2; ++i) v[i] = -x[3 * n / 2 - i];
      for (int i = 3 * n / 2; i < 2 * n; ++i) v[i] = -x[i - 3 * n / 2];
      if (dst != nullptr) {
        // y[j] = sum over the 16 newest vectors: even ages contribute their first half, odd ages
        // their second half, each against its own row of the window. Eight outputs at a time, so
        // that their sums stay in registers across the 16 ages.
        float const* rows[16];
        for (int i = 0; i < 16; ++i) rows[i] = ring_[c][(ringpos_ + i) & 15] + ((i & 1) ? n : 0);
        for (int j0 = 0; j0 < n; j0 += 8) {
          float acc[8] = {};
          for (int i = 0; i < 16; ++i) {
            float const* vi = rows[i] + j0;
            float const* wt = wintab[ds][i] + j0;
            for (int j = 0; j < 8; ++j) acc[j] += vi[j] * wt[j];
          }
          std::memcpy(y[c] + j0, acc, sizeof acc);
        }
      }
    }
    ringpos_ = (ringpos_ - 1) & 15;
    if (dst != nullptr) {
      if (bytespersample_ == 2) {
        writeslot<true>(dst, y[0], y[1], n);
      } else {
        writeslot<false>(dst, y[0], y[1], n);
      }
      dst += slotbytes;
    }
  }
}

void mpegaudiodecoder::synth(void* out) {
  // One body per band count, so that every inner loop has a fixed length.
  if (downsampling_ == 0) {
    synthn<32>(out);
  } else if (downsampling_ == 1) {
    synthn<16>(out);
  } else {
    synthn<8>(out);
  }
}

}  // namespace mpadec
