// The waveform drawing of an audio buffer.
#include "editors/MAudioBufferBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/MException.h"
#include "draw/MBitmap.h"
#include "kernels/mksMinMax.h"
#include "raster/MLines.h"

namespace {

// Amplitude positions: a(v) = trunc((maxValue - f(v)) * A / (maxValue - minValue)).
struct WaveAmplitude {
  MAudioBuffer::TransformFunction f;
  double maxValue;
  double scale;
  double limit;  // positions are limited to +-limit before the conversion

  int operator()(double v) const {
    if (std::isnan(v)) v = 0;
    double p = (maxValue - f(v)) * scale;
    if (std::isnan(p)) p = 0;
    return static_cast<int>(std::clamp(p, -limit, limit));
  }
};

// The lo..hi of samples with NaNs taken as 0, when the kernel's result shows one.
void WaveMinMaxWithNaN(float const* s, int n, float& lo, float& hi) {
  lo = hi = std::isnan(s[0]) ? 0.0f : s[0];
  for (int i = 1; i < n; ++i) {
    float const v = std::isnan(s[i]) ? 0.0f : s[i];
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
}

// Mixes the colour into the pixels of one span: red, green and blue multiplied by the colour at
// weight w, alpha set to 240.
void WaveSpan(MBitmap& bitmap, bool vertical, int line, int a0, int a1, MColor colour, unsigned w) {
  MRectT<int> const& clip = bitmap.GetClipRect();
  int lo = std::min(a0, a1), hi = std::max(a0, a1);
  if (vertical) {
    if (line < clip.top || line > clip.bottom) return;
    lo = std::max(lo, clip.left);
    hi = std::min(hi, clip.right);
    MColor* row = bitmap.GetRow(line);
    for (int x = lo; x <= hi; ++x) {
      mraster::Apply<MColorOp::Modulate>(row[x], colour, w);
      row[x].alpha = 240;
    }
  } else {
    if (line < clip.left || line > clip.right) return;
    lo = std::max(lo, clip.top);
    hi = std::min(hi, clip.bottom);
    for (int y = lo; y <= hi; ++y) {
      MColor& p = bitmap.GetItem(line, y);
      mraster::Apply<MColorOp::Modulate>(p, colour, w);
      p.alpha = 240;
    }
  }
}

void WaveLines(MBitmap& bitmap, bool vertical, float const* s, int N, int T, int A, WaveAmplitude const& a,
               MColor colour) {
  MCompoundProcessor<MColorOp::Copy, MAlphaOp::Set> const pen{MColorOpT<MColorOp::Copy>{colour}, 240};
  if (N == 0) {
    int const level = a(s[0]);
    if (vertical)
      bitmap.Line(MVector2DT<int>(level, 0), MVector2DT<int>(level, T), pen);
    else
      bitmap.Line(MVector2DT<int>(0, level), MVector2DT<int>(T, level), pen);
    return;
  }
  bitmap.pen = vertical ? MVector2DT<int>(A / 2, T - 1) : MVector2DT<int>(0, A / 2);
  if (N < 0) return;
  double const step = double(T) / N;
  double i = 0;
  for (int k = 0; k <= N; ++k, i += 1.0) {
    int const amplitude = a(s[k]);
    if (vertical)
      bitmap.LineTo(MVector2DT<int>(amplitude, static_cast<int>((N - i) * step)), pen);
    else
      bitmap.LineTo(MVector2DT<int>(static_cast<int>(i * step), amplitude), pen);
  }
}

void WaveColumns(MBitmap& bitmap, bool vertical, float const* s, int count, int T, int A, WaveAmplitude const& a,
                 bool transformed, MColor colour) {
  unsigned const w = (colour.alpha * 255u + 255u) >> 8;
  float prevLo = 0, prevHi = 0;
  std::int64_t begin = 0;
  for (int k = 0; k < T; ++k) {
    std::int64_t const end = (std::int64_t(k + 1) * count) / T;
    int const n = static_cast<int>(end - begin);
    float lo = 0, hi = 0;
    mksMinMax_32f(s + begin, n, &lo, &hi);
    if (std::isnan(lo) || std::isnan(hi)) WaveMinMaxWithNaN(s + begin, n, lo, hi);
    begin = end;
    lo = std::max(lo, -1.0f);
    hi = std::min(hi, 1.0f);
    // Neighbouring spans overlap, and a channel's first span reaches the 0 level.
    lo = std::min(lo, prevHi);
    hi = std::max(hi, prevLo);
    prevLo = lo;
    prevHi = hi;
    int a0, a1;
    if (transformed && lo < 0 && 0 < hi) {
      a0 = a(std::max(-lo, hi));
      a1 = A - 1;
    } else {
      a0 = a(hi);
      a1 = a(lo);
    }
    WaveSpan(bitmap, vertical, vertical ? T - 1 - k : k, a0, a1, colour, w);
  }
}

}  // namespace

void CreateBitmap(MAudioBuffer const& audio, MBitmap& bitmap, char vertical, int from, int to, float minValue,
                  float maxValue, MColor oddColour, MColor evenColour,
                  MAudioBuffer::BitmapTransformation::Enum transform) {
  if (bitmap.GetHeight() < 1 || bitmap.GetWidth() < 1 || !bitmap.GetPixels())
    throw MException(MString(), MString("Bitmap is not initialized."), 0);
  if (audio.GetLength() < 1) return;
  int const T = vertical ? bitmap.GetHeight() : bitmap.GetWidth();
  int const A = vertical ? bitmap.GetWidth() : bitmap.GetHeight();
  int const index = transform >= 0 && transform <= 4 ? transform : 0;
  float const range = maxValue - minValue;
  WaveAmplitude const a{MAudioBuffer::TransformFunctions[index], double(maxValue), A / double(range),
                        4.0 * (A + 16)};
  int const N = to - from;
  int const count = N + 1;
  int const channels = audio.GetChannelCount();
  for (int c = 0; count != 0 && c < channels; ++c) {
    float const* samples = audio.GetChannel(c) + from;
    MColor colour = channels == 1 ? MColor(0, 0, 0, 240) : (c & 1) ? oddColour : evenColour;
    if (N < T) {
      WaveLines(bitmap, vertical != 0, samples, N, T, A, a, colour);
    } else {
      WaveColumns(bitmap, vertical != 0, samples, count, T, A, a, index != 0, colour);
    }
  }
  bitmap.Blur(0.2f);
}
