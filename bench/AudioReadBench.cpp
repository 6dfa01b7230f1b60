// Loading 60 s of stereo audio into float samples: MAudioBuffer's readers against libsndfile's
// sf_readf_float on the same files (16-bit and 24-bit WAV, 24-bit AIFF, 16-bit FLAC; FLAC is
// decoded by libFLAC on both sides). The files are written once to a temporary folder and stay in
// the page cache. After the runs the ratio libsndfile time / our time is printed per format
// (above 1: our reader is faster).
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/MAudioBuffer.h"
#include "bench/BenchRatio.h"
#include "tools/audiofixtures/MAudioFixtures.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = 60 * kRate;

// A sine with some noise, so FLAC has realistic residuals to decode.
std::vector<std::int32_t> Signal(int bits) {
  std::vector<std::int32_t> s = audiofixtures::Sine(2, kFrames, std::ldexp(0.5, bits - 1), kRate);
  std::uint32_t x = 12345;
  std::int32_t const noise = 1 << (bits - 6);
  for (auto& v : s) {
    x = x * 1664525u + 1013904223u;
    v += static_cast<std::int32_t>(x >> 8) % noise;
  }
  return s;
}

std::string Packed(std::vector<std::int32_t> const& samples, int bytes, bool bigEndian) {
  std::string out;
  out.reserve(samples.size() * static_cast<std::size_t>(bytes));
  for (std::int32_t v : samples) {
    for (int b = 0; b < bytes; ++b) {
      int const shift = bigEndian ? 8 * (bytes - 1 - b) : 8 * b;
      out.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> shift) & 0xFF));
    }
  }
  return out;
}

struct Files {
  std::string folder, wav16, wav24, aiff24, flac16;
  Files() {
    char pattern[] = "/tmp/maudiobench-XXXXXX";
    folder = mkdtemp(pattern);
    auto write = [this](char const* name, std::string const& bytes) {
      std::string const path = folder + "/" + name;
      std::ofstream(path, std::ios::binary) << bytes;
      return path;
    };
    std::vector<std::int32_t> const s16 = Signal(16), s24 = Signal(24);
    audiofixtures::Wav wav;
    wav.channels = 2;
    wav.data = Packed(s16, 2, false);
    wav16 = write("a16.wav", audiofixtures::MakeWAV(wav));
    wav.bits = 24;
    wav.data = Packed(s24, 3, false);
    wav24 = write("a24.wav", audiofixtures::MakeWAV(wav));
    audiofixtures::Aiff aiff;
    aiff.channels = 2;
    aiff.bits = 24;
    aiff.data = Packed(s24, 3, true);
    aiff24 = write("a24.aiff", audiofixtures::MakeAIFF(aiff));
    audiofixtures::Flac flac;
    flac.interleaved = s16;
    flac16 = write("a16.flac", audiofixtures::MakeFLAC(flac));
  }
  ~Files() {
    for (std::string const* p : {&wav16, &wav24, &aiff24, &flac16}) std::remove(p->c_str());
    rmdir(folder.c_str());
  }
};

Files& TheFiles() {
  static Files files;
  return files;
}

MString M(std::string const& path) {
  MString s;
  s.SetUTF8(path.c_str());
  return s;
}

void Ours(benchmark::State& state, std::string const& path) {
  MString const file = M(path);
  for (auto _ : state) {
    MAudioBuffer buffer;
    buffer.Load(file);
    benchmark::DoNotOptimize(buffer.GetChannel(1)[kFrames - 1]);
  }
}

// Like our loader, each run allocates the memory the samples land in (left uninitialised).
void Sndfile(benchmark::State& state, std::string const& path) {
  for (auto _ : state) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    std::unique_ptr<float[]> samples(new float[2 * static_cast<std::size_t>(kFrames)]);
    if (!f || sf_readf_float(f, samples.get(), kFrames) != kFrames) state.SkipWithError("libsndfile failed");
    if (f) sf_close(f);
    benchmark::DoNotOptimize(samples[2 * static_cast<std::size_t>(kFrames) - 1]);
  }
}

BENCHMARK_CAPTURE(Ours, "wav16/ours/60s", TheFiles().wav16)->Unit(benchmark::kMillisecond)->Name("wav16/ours/60s");
BENCHMARK_CAPTURE(Sndfile, "wav16/sndfile/60s", TheFiles().wav16)
    ->Unit(benchmark::kMillisecond)
    ->Name("wav16/sndfile/60s");
BENCHMARK_CAPTURE(Ours, "wav24/ours/60s", TheFiles().wav24)->Unit(benchmark::kMillisecond)->Name("wav24/ours/60s");
BENCHMARK_CAPTURE(Sndfile, "wav24/sndfile/60s", TheFiles().wav24)
    ->Unit(benchmark::kMillisecond)
    ->Name("wav24/sndfile/60s");
BENCHMARK_CAPTURE(Ours, "aiff24/ours/60s", TheFiles().aiff24)->Unit(benchmark::kMillisecond)->Name("aiff24/ours/60s");
BENCHMARK_CAPTURE(Sndfile, "aiff24/sndfile/60s", TheFiles().aiff24)
    ->Unit(benchmark::kMillisecond)
    ->Name("aiff24/sndfile/60s");
BENCHMARK_CAPTURE(Ours, "flac16/ours/60s", TheFiles().flac16)->Unit(benchmark::kMillisecond)->Name("flac16/ours/60s");
BENCHMARK_CAPTURE(Sndfile, "flac16/sndfile/60s", TheFiles().flac16)
    ->Unit(benchmark::kMillisecond)
    ->Name("flac16/sndfile/60s");

}  // namespace

int main(int argc, char** argv) { return benchratio::Main(argc, argv, "sndfile"); }
