#pragma once
// Layer III streams of sine tones made by lame's library at test time, held in memory.
//
// LameTone describes the stream: rate (32/44.1/48 kHz give MPEG-1, 16/22.05/24 kHz MPEG-2,
// 8/11.025/12 kHz MPEG-2.5), channel mode, bit rate, duration and, per channel, the tone's frequency
// and peak amplitude in 16-bit sample units. The stream holds only frames: no ID3 tag, and no
// Xing/Info frame unless infoFrame asks for one (it comes first and decodes to silence). LameEncode
// returns an empty vector when lame refuses the settings.

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <numbers>
#include <vector>

enum class LameMode { Stereo, JointStereo, DualChannel, Mono };

struct LameTone {
  int rate = 44100;
  LameMode mode = LameMode::JointStereo;
  int kbps = 128;  // the mean rate when vbr is set
  double seconds = 1.0;
  double hz[2] = {1000, 1000};
  double amplitude[2] = {10000, 10000};
  bool vbr = false;
  bool infoFrame = false;
};

inline void LameQuiet(char const*, va_list) {}

inline std::vector<uint8_t> LameEncode(LameTone const& t) {
  lame_global_flags* o = lame_init();
  if (!o) return {};
  int const channels = t.mode == LameMode::Mono ? 1 : 2;
  lame_set_errorf(o, LameQuiet);
  lame_set_debugf(o, LameQuiet);
  lame_set_msgf(o, LameQuiet);
  lame_set_num_channels(o, channels);
  lame_set_in_samplerate(o, t.rate);
  lame_set_out_samplerate(o, t.rate);
  MPEG_mode const modes[] = {STEREO, JOINT_STEREO, DUAL_CHANNEL, MONO};
  lame_set_mode(o, modes[static_cast<int>(t.mode)]);
  if (t.vbr) {
    lame_set_VBR(o, vbr_abr);
    lame_set_VBR_mean_bitrate_kbps(o, t.kbps);
  } else {
    lame_set_VBR(o, vbr_off);
    lame_set_brate(o, t.kbps);
  }
  lame_set_bWriteVbrTag(o, t.infoFrame ? 1 : 0);
  lame_set_write_id3tag_automatic(o, 0);
  if (lame_init_params(o) < 0 || lame_get_out_samplerate(o) != t.rate) {
    lame_close(o);
    return {};
  }
  int const n = static_cast<int>(std::lround(t.rate * t.seconds));
  std::vector<uint8_t> out;
  std::vector<uint8_t> chunk(static_cast<size_t>(1.25 * 4608 + 7200) + 16384);
  std::vector<short> left(4608), right(4608);
  for (int at = 0; at < n; at += 4608) {
    int const count = std::min(4608, n - at);
    for (int i = 0; i < count; ++i) {
      double const s = at + i;
      left[i] = static_cast<short>(std::lround(t.amplitude[0] * std::sin(2 * std::numbers::pi * t.hz[0] * s / t.rate)));
      right[i] =
          static_cast<short>(std::lround(t.amplitude[1] * std::sin(2 * std::numbers::pi * t.hz[1] * s / t.rate)));
    }
    int const c = lame_encode_buffer(o, left.data(), right.data(), count, chunk.data(), static_cast<int>(chunk.size()));
    if (c < 0) {
      lame_close(o);
      return {};
    }
    out.insert(out.end(), chunk.begin(), chunk.begin() + c);
  }
  int const c = lame_encode_flush(o, chunk.data(), static_cast<int>(chunk.size()));
  if (c < 0) {
    lame_close(o);
    return {};
  }
  out.insert(out.end(), chunk.begin(), chunk.begin() + c);
  if (t.infoFrame) {
    // lame left room for the Info frame at the start; fill it now that the counts are known.
    size_t const size = lame_get_lametag_frame(o, chunk.data(), chunk.size());
    if (size > 0 && size <= out.size()) std::copy(chunk.begin(), chunk.begin() + static_cast<long>(size), out.begin());
  }
  lame_close(o);
  return out;
}
