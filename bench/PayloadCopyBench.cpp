// An elevated run copies a data file that its user may still write into a nameless root-only
// file, hashing it on the way (MCopyPayloadPrivately, under its progress window on the headless
// window system): 1 GiB, against cp of the same file, and against cp followed by the hash that the
// integrity check makes of the data file anyway; "hash" is that check alone, the road without a
// copy. Real times (page cache and disk), files below
// $TMPDIR (or /tmp). After the runs the ratios baseline time / contender time are printed
// (median of the repetitions, with their spread): 1.0 means the private copy costs what the
// baseline does.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/InstallerBenchSupport.h"
#include "installer/MPrivateCopy.h"
#include "io/MFileStream.h"
#include "io/MMD5Stream.h"

namespace {

constexpr std::size_t kPayloadBytes = std::size_t(1) << 30;

std::string folder;
std::string source;

MString Path(std::string const& path) {
  MString text;
  text.SetUTF8(path.c_str());
  return text;
}

void Cp(benchmark::State& s) {
  std::string const target = folder + "/cp.dat";
  for (auto _ : s) {
    installerbench::Run("cp '" + source + "' '" + target + "'");
    s.PauseTiming();
    std::filesystem::remove(target);
    s.ResumeTiming();
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * int64_t(kPayloadBytes));
}

void CpThenHash(benchmark::State& s) {
  std::string const target = folder + "/cp.dat";
  for (auto _ : s) {
    installerbench::Run("cp '" + source + "' '" + target + "'");
    MFileStream copy(Path(target), OpenRead);
    MMD5Stream md5;
    copy.CopyToLarge(md5);
    md5.Finalize();
    benchmark::DoNotOptimize(md5.GetHash());
    s.PauseTiming();
    copy.Close();
    std::filesystem::remove(target);
    s.ResumeTiming();
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * int64_t(kPayloadBytes));
}

// The road without the copy: the integrity check's hash of the data file alone.
void HashOnly(benchmark::State& s) {
  std::vector<char> block(1 << 20);
  for (auto _ : s) {
    MFileStream data(Path(source), OpenRead);
    MMD5Stream md5;
    for (;;) {
      int const n = data.Read(block.data(), static_cast<int>(block.size()));
      if (n <= 0) break;
      md5.Write(block.data(), n);
    }
    md5.Finalize();
    benchmark::DoNotOptimize(md5.GetHash());
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * int64_t(kPayloadBytes));
}

void Private(benchmark::State& s) {
  installerbench::SteadyMachine machine;
  for (auto _ : s) {
    MFileStream data(Path(source), MSet<unsigned char>(OpenRead | OpenNoLink));
    MFileStream copy;
    copy.OpenTemporary(Path(folder));
    benchmark::DoNotOptimize(MCopyPayloadPrivately(data, copy, "Checking installer integrity..."));
    if (copy.GetSize() != static_cast<long long>(kPayloadBytes)) s.SkipWithError("the copy is not whole");
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * int64_t(kPayloadBytes));
}

}  // namespace

int main(int argc, char** argv) {
  folder = installerbench::MakeTempFolder("payload_copy_bench_");
  source = folder + "/setup.dat";
  {
    std::vector<char> block(1 << 20);
    uint32_t x = 12345;
    FILE* out = std::fopen(source.c_str(), "wb");
    for (std::size_t at = 0; at < kPayloadBytes; at += block.size()) {
      for (auto& b : block) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<char>(x >> 24);
      }
      std::fwrite(block.data(), 1, block.size(), out);
    }
    std::fclose(out);
  }
  using Body = void (*)(benchmark::State&);
  std::pair<char const*, Body> const runs[] = {
      {"copy/cp", Cp}, {"copy/cp+hash", CpThenHash}, {"copy/hash", HashOnly}, {"copy/private", Private}};
  for (auto const& [name, body] : runs)
    benchmark::RegisterBenchmark(name, body)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchratio::Reporter reporter(std::vector<std::string>{"cp", "cp+hash"});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder);
  return 0;
}
