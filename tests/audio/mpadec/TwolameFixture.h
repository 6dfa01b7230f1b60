#pragma once
// Layer II streams of a sine tone made by twolame at test time.

#include <twolame.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

inline std::vector<uint8_t> TwolameTone(int rate, int channels, bool joint, int kbps, double hz, double amplitude,
                                        double seconds, double panRight = 1.0) {
  twolame_options* o = twolame_init();
  twolame_set_num_channels(o, channels);
  twolame_set_in_samplerate(o, rate);
  twolame_set_out_samplerate(o, rate);
  twolame_set_mode(o, channels == 1 ? TWOLAME_MONO : joint ? TWOLAME_JOINT_STEREO : TWOLAME_STEREO);
  twolame_set_version(o, rate < 32000 ? TWOLAME_MPEG2 : TWOLAME_MPEG1);
  twolame_set_bitrate(o, kbps);
  if (twolame_init_params(o) != 0) return {};
  int const n = static_cast<int>(rate * seconds);
  std::vector<short> pcm(static_cast<size_t>(n) * channels);
  for (int i = 0; i < n; ++i) {
    double const v = amplitude * std::sin(2 * std::numbers::pi * hz * i / rate);
    pcm[static_cast<size_t>(i) * channels] = static_cast<short>(std::lround(v));
    if (channels == 2) pcm[static_cast<size_t>(i) * 2 + 1] = static_cast<short>(std::lround(v * panRight));
  }
  std::vector<uint8_t> out(static_cast<size_t>(n) * 2 + 16384);
  int size = 0;
  for (int at = 0; at < n; at += 1152) {
    int const count = std::min(1152, n - at);
    size += twolame_encode_buffer_interleaved(o, pcm.data() + static_cast<size_t>(at) * channels, count,
                                              out.data() + size, static_cast<int>(out.size()) - size);
  }
  size += twolame_encode_flush(o, out.data() + size, static_cast<int>(out.size()) - size);
  twolame_close(&o);
  out.resize(size);
  return out;
}
