// Decoding 60 s of 44.1 kHz stereo Layer II at 192 kbit/s (made by twolame) to 16-bit PCM: the
// mpadec decoder against libmpg123 fed the same bytes from memory. Prints the ratio libmpg123 time /
// our time and, as a sanity line, the largest sample difference between the two outputs.

#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "MemoryByteStream.h"
#include "TwolameFixture.h"
#include "audio/mpadec/mpegaudiodecoder.h"
#include "bench/BenchRatio.h"

namespace {

constexpr int kSeconds = 60;

std::vector<uint8_t> const& Stream() {
  static std::vector<uint8_t> data = [] {
    // A chord with a slow pan keeps every band busy enough to look like music to the encoder.
    twolame_options* o = twolame_init();
    twolame_set_num_channels(o, 2);
    twolame_set_in_samplerate(o, 44100);
    twolame_set_out_samplerate(o, 44100);
    twolame_set_mode(o, TWOLAME_JOINT_STEREO);
    twolame_set_bitrate(o, 192);
    twolame_init_params(o);
    int const n = 44100 * kSeconds;
    std::vector<short> pcm(static_cast<size_t>(n) * 2);
    uint32_t noise = 1;
    for (int i = 0; i < n; ++i) {
      double const t = i / 44100.0;
      double v = 0;
      for (double hz : {220.0, 277.2, 329.6, 1760.0, 5274.0}) v += 3000 * std::sin(2 * M_PI * hz * t);
      noise = noise * 1664525u + 1013904223u;
      v += static_cast<int>(noise >> 20) - 2048;
      double const pan = 0.5 + 0.5 * std::sin(2 * M_PI * 0.1 * t);
      pcm[2 * static_cast<size_t>(i)] = static_cast<short>(v * pan);
      pcm[2 * static_cast<size_t>(i) + 1] = static_cast<short>(v * (1 - pan));
    }
    std::vector<uint8_t> out(static_cast<size_t>(n) + 65536);
    int size = 0;
    for (int at = 0; at < n; at += 1152)
      size += twolame_encode_buffer_interleaved(o, pcm.data() + 2 * static_cast<size_t>(at), std::min(1152, n - at),
                                                out.data() + size, static_cast<int>(out.size()) - size);
    size += twolame_encode_flush(o, out.data() + size, static_cast<int>(out.size()) - size);
    twolame_close(&o);
    out.resize(size);
    return out;
  }();
  return data;
}

std::vector<int16_t> DecodeOurs() {
  MemoryByteStream src(Stream());
  mpadec::mpegaudiodecoder d;
  int f, st;
  if (d.open(src, f, st, 1, 0, 0) != 0) return {};
  std::vector<int16_t> out(static_cast<size_t>(44100) * (kSeconds + 2) * 2);
  int const c = d.read(out.data(), static_cast<int>(out.size() * 2));
  out.resize(c / 2);
  return out;
}

std::vector<int16_t> DecodeMpg123() {
  mpg123_handle* h = mpg123_new(nullptr, nullptr);
  mpg123_format_none(h);
  mpg123_format(h, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  mpg123_open_feed(h);
  std::vector<int16_t> out(static_cast<size_t>(44100) * (kSeconds + 2) * 2);
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  size_t const cap = out.size() * 2;
  size_t at = 0, done = 0;
  int r = mpg123_decode(h, Stream().data(), Stream().size(), o, cap, &done);
  at += done;
  while (r != MPG123_NEED_MORE && r != MPG123_ERR && at < cap) {
    r = mpg123_decode(h, nullptr, 0, o + at, cap - at, &done);
    at += done;
  }
  mpg123_delete(h);
  out.resize(at / 2);
  return out;
}

void Ours(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(DecodeOurs().data());
}

void Mpg123(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(DecodeMpg123().data());
}

}  // namespace

int main(int argc, char** argv) {
  mpg123_init();
  auto const ours = DecodeOurs();
  auto const theirs = DecodeMpg123();
  size_t const n = std::min(ours.size(), theirs.size());
  int diff = 0;
  for (size_t i = 0; i < n; ++i) diff = std::max(diff, std::abs(ours[i] - theirs[i]));
  std::printf("stream %zu bytes; samples ours %zu, libmpg123 %zu; largest difference %d\n", Stream().size(),
              ours.size(), theirs.size(), diff);
  // Repeated runs on a shared machine: the ratio compares the medians (CPU time) and shows the spread.
  benchmark::RegisterBenchmark("layer2/mpadec/60s", Ours)->Unit(benchmark::kMillisecond)->Repetitions(9);
  benchmark::RegisterBenchmark("layer2/mpg123/60s", Mpg123)->Unit(benchmark::kMillisecond)->Repetitions(9);
  return benchratio::Main(argc, argv, {"mpg123"});
}
