// Decoding 60 s of 44.1 kHz stereo MPEG audio to 16-bit PCM against libmpg123 fed the same bytes
// from memory: Layer II at 192 kbit/s made by twolame (the mpadec decoder alone), and Layer III at
// 192 kbit/s made by lame, both by the decoder alone and loaded into an MAudioBuffer by LoadMP3
// (which also converts to float channels). Prints the ratios libmpg123 time / our time and, as a
// sanity line per layer, the largest sample difference between the two decoders' outputs.
//
// Memory: the Layer III load runs once more in a child process of its own (this program run again
// with --peak), which resets its peak resident size just before LoadMP3 (after the fixture is built
// and the heap trimmed) and prints how far the peak rose during the load, against the bytes of the
// float channels the load returns.

#include <benchmark/benchmark.h>
#include <lame/lame.h>
#include <mpg123.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "MemoryByteStream.h"
#include "TwolameFixture.h"
#include "audio/MAudioBuffer.h"
#include "audio/mpadec/mpegaudiodecoder.h"
#include "bench/BenchRatio.h"
#include "io/MMemoryStream.h"
#include "tests/support/MChildProcess.h"

namespace {

constexpr int kSeconds = 60;

// A chord with noise and a slow pan keeps every band busy enough to look like music to the encoders.
std::vector<short> const& Signal() {
  static std::vector<short> const pcm = [] {
    int const n = 44100 * kSeconds;
    std::vector<short> v(static_cast<size_t>(n) * 2);
    uint32_t noise = 1;
    for (int i = 0; i < n; ++i) {
      double const t = i / 44100.0;
      double x = 0;
      for (double hz : {220.0, 277.2, 329.6, 1760.0, 5274.0}) x += 3000 * std::sin(2 * M_PI * hz * t);
      noise = noise * 1664525u + 1013904223u;
      x += static_cast<int>(noise >> 20) - 2048;
      double const pan = 0.5 + 0.5 * std::sin(2 * M_PI * 0.1 * t);
      v[2 * static_cast<size_t>(i)] = static_cast<short>(x * pan);
      v[2 * static_cast<size_t>(i) + 1] = static_cast<short>(x * (1 - pan));
    }
    return v;
  }();
  return pcm;
}

std::vector<uint8_t> const& Layer2() {
  static std::vector<uint8_t> const data = [] {
    twolame_options* o = twolame_init();
    twolame_set_num_channels(o, 2);
    twolame_set_in_samplerate(o, 44100);
    twolame_set_out_samplerate(o, 44100);
    twolame_set_mode(o, TWOLAME_JOINT_STEREO);
    twolame_set_bitrate(o, 192);
    twolame_init_params(o);
    int const n = 44100 * kSeconds;
    std::vector<uint8_t> out(static_cast<size_t>(n) + 65536);
    int size = 0;
    for (int at = 0; at < n; at += 1152)
      size +=
          twolame_encode_buffer_interleaved(o, Signal().data() + 2 * static_cast<size_t>(at), std::min(1152, n - at),
                                            out.data() + size, static_cast<int>(out.size()) - size);
    size += twolame_encode_flush(o, out.data() + size, static_cast<int>(out.size()) - size);
    twolame_close(&o);
    out.resize(size);
    return out;
  }();
  return data;
}

std::vector<uint8_t> const& Layer3() {
  static std::vector<uint8_t> const data = [] {
    lame_global_flags* o = lame_init();
    lame_set_num_channels(o, 2);
    lame_set_in_samplerate(o, 44100);
    lame_set_out_samplerate(o, 44100);
    lame_set_mode(o, JOINT_STEREO);
    lame_set_brate(o, 192);
    lame_set_bWriteVbrTag(o, 0);
    lame_set_write_id3tag_automatic(o, 0);
    lame_init_params(o);
    int const n = 44100 * kSeconds;
    std::vector<uint8_t> out(static_cast<size_t>(n) + 65536);
    int size = 0;
    for (int at = 0; at < n; at += 4608)
      size += lame_encode_buffer_interleaved(o, const_cast<short*>(Signal().data()) + 2 * static_cast<size_t>(at),
                                             std::min(4608, n - at), out.data() + size,
                                             static_cast<int>(out.size()) - size);
    size += lame_encode_flush(o, out.data() + size, static_cast<int>(out.size()) - size);
    lame_close(o);
    out.resize(size);
    return out;
  }();
  return data;
}

std::vector<int16_t> DecodeOurs(std::vector<uint8_t> const& stream) {
  MemoryByteStream src(stream);
  mpadec::mpegaudiodecoder d;
  int f, st;
  if (d.open(src, f, st, 1, 0, 0) != 0) return {};
  std::vector<int16_t> out(static_cast<size_t>(44100) * (kSeconds + 2) * 2);
  int const c = d.read(out.data(), static_cast<int>(out.size() * 2));
  out.resize(c / 2);
  return out;
}

// The whole load: the adapter over a memory stream, decoding, conversion to float channels.
int LoadOurs(std::vector<uint8_t> const& stream) {
  MMemoryStream memory;
  memory.Attach(const_cast<uint8_t*>(stream.data()), static_cast<int>(stream.size()));
  MAudioBuffer buffer;
  buffer.LoadMP3(memory);
  return buffer.GetLength();
}

std::vector<int16_t> DecodeMpg123(std::vector<uint8_t> const& stream) {
  mpg123_handle* h = mpg123_new(nullptr, nullptr);
  mpg123_format_none(h);
  mpg123_format(h, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  mpg123_open_feed(h);
  std::vector<int16_t> out(static_cast<size_t>(44100) * (kSeconds + 2) * 2);
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  size_t const cap = out.size() * 2;
  size_t at = 0, done = 0;
  int r = mpg123_decode(h, stream.data(), stream.size(), o, cap, &done);
  at += done;
  while (r != MPG123_NEED_MORE && r != MPG123_ERR && at < cap) {
    r = mpg123_decode(h, nullptr, 0, o + at, cap - at, &done);
    at += done;
  }
  mpg123_delete(h);
  out.resize(at / 2);
  return out;
}

void Compare(char const* layer, std::vector<uint8_t> const& stream) {
  auto const ours = DecodeOurs(stream);
  auto const theirs = DecodeMpg123(stream);
  size_t const n = std::min(ours.size(), theirs.size());
  int diff = 0;
  for (size_t i = 0; i < n; ++i) diff = std::max(diff, std::abs(ours[i] - theirs[i]));
  std::printf("%s: stream %zu bytes; samples ours %zu, libmpg123 %zu; largest difference %d\n", layer, stream.size(),
              ours.size(), theirs.size(), diff);
}

void Ours2(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(DecodeOurs(Layer2()).data());
}
void Mpg123Layer2(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(DecodeMpg123(Layer2()).data());
}
void Ours3(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(DecodeOurs(Layer3()).data());
}
void Load3(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(LoadOurs(Layer3()));
}
void Mpg123Layer3(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(DecodeMpg123(Layer3()).data());
}

// Child side of the memory measurement: prints the resident KiB before the load, the peak during
// it and the bytes of the channels it returned.
int MeasurePeak() {
  std::vector<uint8_t> const& stream = Layer3();
  malloc_trim(0);
  if (!MResetPeakResident()) return 1;
  auto const kib = [](char const* field) { return static_cast<long>(std::max(-1LL, MStatusBytes(field) / 1024)); };
  long const before = kib("VmRSS:");
  MMemoryStream memory;
  memory.Attach(const_cast<uint8_t*>(stream.data()), static_cast<int>(stream.size()));
  MAudioBuffer buffer;
  buffer.LoadMP3(memory);
  long const peak = kib("VmHWM:");
  double const channels = buffer.GetChannelCount() * (4.0 * buffer.GetLength() + 8);
  std::printf("%ld %ld %.0f\n", before, peak, channels);
  return 0;
}

void PrintPeak() {
  char exe[4096] = {};
  if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) return;
  char command[4200];
  std::snprintf(command, sizeof command, "'%s' --peak", exe);
  FILE* p = popen(command, "r");
  if (!p) return;
  long before = 0, peak = 0;
  double channels = 0;
  bool const read = std::fscanf(p, "%ld %ld %lf", &before, &peak, &channels) == 3;
  pclose(p);
  if (!read || channels <= 0) return;
  double const rise = (peak - before) * 1024.0;
  std::printf(
      "\nLoadMP3 of the Layer III stream in a child process: channels %.1f MiB, resident memory rose by "
      "%.1f MiB during the load = %.3f x the channels\n",
      channels / 1048576.0, rise / 1048576.0, rise / channels);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--peak") == 0) return MeasurePeak();
  mpg123_init();
  Compare("layer2", Layer2());
  Compare("layer3", Layer3());
  // Repeated runs on a shared machine: the ratio compares the medians (CPU time) and shows the spread.
  benchmark::RegisterBenchmark("layer2/mpadec/60s", Ours2)->Unit(benchmark::kMillisecond)->Repetitions(9);
  benchmark::RegisterBenchmark("layer2/mpg123/60s", Mpg123Layer2)->Unit(benchmark::kMillisecond)->Repetitions(9);
  benchmark::RegisterBenchmark("layer3/mpadec/60s", Ours3)->Unit(benchmark::kMillisecond)->Repetitions(9);
  benchmark::RegisterBenchmark("layer3/LoadMP3/60s", Load3)->Unit(benchmark::kMillisecond)->Repetitions(9);
  benchmark::RegisterBenchmark("layer3/mpg123/60s", Mpg123Layer3)->Unit(benchmark::kMillisecond)->Repetitions(9);
  int const result = benchratio::Main(argc, argv, {"mpg123"});
  PrintPeak();
  return result;
}
