#pragma once
// Whole-stream decoding from memory and the tone measure the end-to-end decoder tests share.

#include <cmath>
#include <cstdint>
#include <vector>

#include "MemoryByteStream.h"
#include "audio/mpadec/mpegaudiodecoder.h"

// Every sample of a stream (format 1: int16_t, 0: float), or nothing when it does not open.
template <typename T>
std::vector<T> DecodeAll(std::vector<uint8_t> const& data, int& frequency, int& channels, int format = 1,
                         int downsampling = 0) {
  MemoryByteStream src(data);
  mpadec::mpegaudiodecoder d;
  int stereo = 0;
  if (d.open(src, frequency, stereo, format, downsampling, 0) != 0) return {};
  channels = stereo ? 2 : 1;
  std::vector<T> out;
  T buf[4096];
  for (int guard = 0; guard < 100000; ++guard) {
    int const c = d.read(buf, sizeof buf);
    out.insert(out.end(), buf, buf + c / static_cast<int>(sizeof(T)));
    if (c < static_cast<int>(sizeof buf)) break;
  }
  return out;
}

// Frequency from interpolated upward zero crossings, level as RMS in dB relative to full scale.
inline void Measure(std::vector<double> const& x, int rate, double& hz, double& db) {
  double first = -1, last = -1;
  int crossings = 0;
  double sum = 0;
  for (size_t i = 1; i < x.size(); ++i) {
    sum += x[i] * x[i];
    if (x[i - 1] < 0 && x[i] >= 0) {
      double const t = (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  hz = crossings > 1 ? (crossings - 1) * rate / (last - first) : 0;
  db = 10 * std::log10(sum / (x.size() - 1) / (32768.0 * 32768.0));
}
