// The waveform drawing of an audio buffer.
#include "core/MError.h"
#include "editors/MAudioBufferBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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

// Mixing one colour at one weight into a pixel (Modulate: red, green and blue multiplied by the
// colour) maps each channel value on its own: three tables of what the operator gives, and alpha
// set to 240.
struct WaveInk {
  unsigned char red[256], green[256], blue[256];

  WaveInk(MColor colour, unsigned w) {
    for (int v = 0; v < 256; ++v) {
      MColor p(static_cast<unsigned char>(v), static_cast<unsigned char>(v), static_cast<unsigned char>(v), 0);
      mraster::Apply<MColorOp::Modulate>(p, colour, w);
      red[v] = p.red;
      green[v] = p.green;
      blue[v] = p.blue;
    }
  }
  // The ink of first, then second, at once.
  WaveInk(WaveInk const& first, WaveInk const& second) {
    for (int v = 0; v < 256; ++v) {
      red[v] = second.red[first.red[v]];
      green[v] = second.green[first.green[v]];
      blue[v] = second.blue[first.blue[v]];
    }
  }
  void Mark(MColor& p) const {
    p.red = red[p.red];
    p.green = green[p.green];
    p.blue = blue[p.blue];
    p.alpha = 240;
  }
};

// The span of each line of one channel, from lo to hi along the amplitude axis.
struct WaveSpans {
  std::vector<int> lo, hi;
};

// Marks the pixels lo..hi of one line.
void MarkSpan(MBitmap& bitmap, bool vertical, int line, int lo, int hi, WaveInk const& ink) {
  if (vertical) {
    MColor* row = bitmap.GetRow(line);
    for (int x = lo; x <= hi; ++x) ink.Mark(row[x]);
  } else {
    for (int y = lo; y <= hi; ++y) ink.Mark(bitmap.GetItem(line, y));
  }
}

// Marks the spans of every channel, each pixel channel after channel as the columns were computed.
// The lines go in bands of 16: a band's pixels stay in the cache while each channel walks along
// them, where whole columns of a horizontal image would not. Of two channels, the pixels both
// spans cover take both inks in one step.
void PaintSpans(MBitmap& bitmap, bool vertical, std::vector<WaveSpans> const& spans, std::vector<WaveInk> const& inks,
                int T) {
  MRectT<int> const& clip = bitmap.GetClipRect();
  int const firstLine = std::max(0, vertical ? clip.top : clip.left);
  int const lastLine = std::min(T - 1, vertical ? clip.bottom : clip.right);
  int const low = vertical ? clip.left : clip.top;
  int const high = vertical ? clip.right : clip.bottom;
  if (spans.size() == 2) {
    WaveInk const both(inks[0], inks[1]);
    for (int line = firstLine; line <= lastLine; ++line) {
      int const lo0 = std::max(spans[0].lo[line], low), hi0 = std::min(spans[0].hi[line], high);
      int const lo1 = std::max(spans[1].lo[line], low), hi1 = std::min(spans[1].hi[line], high);
      int const from = std::max(lo0, lo1), to = std::min(hi0, hi1);
      if (from > to) {
        MarkSpan(bitmap, vertical, line, lo0, hi0, inks[0]);
        MarkSpan(bitmap, vertical, line, lo1, hi1, inks[1]);
        continue;
      }
      // Outside the common part each pixel takes one ink.
      MarkSpan(bitmap, vertical, line, lo0, from - 1, inks[0]);
      MarkSpan(bitmap, vertical, line, lo1, from - 1, inks[1]);
      MarkSpan(bitmap, vertical, line, from, to, both);
      MarkSpan(bitmap, vertical, line, to + 1, hi0, inks[0]);
      MarkSpan(bitmap, vertical, line, to + 1, hi1, inks[1]);
    }
    return;
  }
  constexpr int kBand = 16;
  for (int band = firstLine; band <= lastLine; band += kBand) {
    int const bandEnd = std::min(lastLine, band + kBand - 1);
    for (std::size_t c = 0; c < spans.size(); ++c) {
      for (int line = band; line <= bandEnd; ++line) {
        MarkSpan(bitmap, vertical, line, std::max(spans[c].lo[line], low), std::min(spans[c].hi[line], high), inks[c]);
      }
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

// The span of each line of one channel: the samples' lo..hi over the line, as amplitude positions.
void WaveColumns(WaveSpans& spans, bool vertical, float const* s, int count, int T, int A, WaveAmplitude const& a,
                 bool transformed) {
  spans.lo.resize(static_cast<std::size_t>(T));
  spans.hi.resize(static_cast<std::size_t>(T));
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
    int const line = vertical ? T - 1 - k : k;
    spans.lo[static_cast<std::size_t>(line)] = std::min(a0, a1);
    spans.hi[static_cast<std::size_t>(line)] = std::max(a0, a1);
  }
}

}  // namespace

void CreateBitmap(MAudioBuffer const& audio, MBitmap& bitmap, char vertical, int from, int to, float minValue,
                  float maxValue, MColor oddColour, MColor evenColour,
                  MAudioBuffer::BitmapTransformation::Enum transform) {
  if (bitmap.GetHeight() < 1 || bitmap.GetWidth() < 1 || !bitmap.GetPixels())
    MThrow(0, "Bitmap is not initialized.");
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
  std::vector<WaveSpans> spans;
  std::vector<WaveInk> inks;
  for (int c = 0; count != 0 && c < channels; ++c) {
    float const* samples = audio.GetChannel(c) + from;
    MColor colour = channels == 1 ? MColor(0, 0, 0, 240) : (c & 1) ? oddColour : evenColour;
    if (N < T) {
      WaveLines(bitmap, vertical != 0, samples, N, T, A, a, colour);
    } else {
      spans.emplace_back();
      WaveColumns(spans.back(), vertical != 0, samples, count, T, A, a, index != 0);
      inks.emplace_back(colour, (colour.alpha * 255u + 255u) >> 8);
    }
  }
  if (!spans.empty()) PaintSpans(bitmap, vertical != 0, spans, inks, T);
  bitmap.Blur(0.2f);
}
