#pragma once
// Walks the frame headers of an MPEG audio stream (Layers I to III, MPEG-1, 2 and 2.5) from a given
// offset, frame after frame, as test code counts a fixture's frames.

#include <cstddef>
#include <cstdint>
#include <vector>

struct MpegFrameHeader {
  int version = 0;  // the header's two bits: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  int layer = 0;    // 1..3
  int rate = 0, mode = 0, kbps = 0;
  int size = 0;  // bytes, 0 when there is no valid header
};

inline MpegFrameHeader ParseMpegHeader(uint8_t const* d, size_t available) {
  static int const rates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
  static int const kbps[2][3][16] = {{{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
                                      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
                                      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
                                     {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
                                      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
                                      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};
  MpegFrameHeader f;
  if (available < 4 || d[0] != 0xFF || (d[1] & 0xE0) != 0xE0) return f;
  f.version = (d[1] >> 3) & 3;
  f.layer = 4 - ((d[1] >> 1) & 3);
  int const rateIndex = (d[2] >> 2) & 3;
  if (f.version == 1 || f.layer == 4 || rateIndex == 3) return f;
  f.rate = rates[f.version][rateIndex];
  f.kbps = kbps[f.version != 3][f.layer - 1][d[2] >> 4];
  f.mode = d[3] >> 6;
  if (f.kbps == 0) return f;
  int const padding = (d[2] >> 1) & 1;
  if (f.layer == 1) {
    f.size = (12000 * f.kbps / f.rate + padding) * 4;
  } else {
    f.size = (f.layer == 3 && f.version != 3 ? 72000 : 144000) * f.kbps / f.rate + padding;
  }
  return f;
}

// The offsets of the frames that follow each other from `from` on, up to the first place that
// holds no valid header.
inline std::vector<size_t> MpegFrameStarts(std::vector<uint8_t> const& d, size_t from = 0) {
  std::vector<size_t> starts;
  while (from < d.size()) {
    MpegFrameHeader const f = ParseMpegHeader(d.data() + from, d.size() - from);
    if (f.size == 0) break;
    starts.push_back(from);
    from += static_cast<size_t>(f.size);
  }
  return starts;
}
