// A font request by family answered from "SystemFonts.cache" (GetSystemFontDescriptor with the
// cache file holding the answer, so no scan runs) against fontconfig's match for the same family
// (FcNameParse, the configuration and default substitutions, FcFontMatch and the file name). The
// program's data folders lie under a temporary HOME made for the run. The ratio table prints
// fontconfig time / our time.

#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchRatio.h"
#include "draw/MFont.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"

namespace {

constexpr char const* kFamily = "DejaVu Sans";
constexpr char const* kFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void LookupOurs(benchmark::State& s) {
  char home[] = "/tmp/mfontbench-XXXXXX";
  if (!mkdtemp(home)) {
    s.SkipWithError("no temporary folder");
    return;
  }
  setenv("HOME", home, 1);
  std::string const folder = std::string(home) + "/Library/Application Support/Quorvant";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/SystemFonts.cache")
      << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MSystemFontCache DejaVuSans00=\"" << kFile << "\"/>\n";
  {
    MModule module;
    MModuleInstance = &module;
    MFontDescriptor d;
    MFont::GetSystemFontDescriptor(MString(kFamily), 0, 0, 1, d);
    if (MFont::SystemFontsScanned || d.filePath.GetLength() != int(std::string(kFile).size())) {
      s.SkipWithError("the cache did not answer");
    } else {
      for (auto _ : s) {
        MFont::GetSystemFontDescriptor(MString(kFamily), 0, 0, 1, d);
        benchmark::DoNotOptimize(d.filePath);
      }
    }
    MModuleInstance = nullptr;
  }
  std::filesystem::remove_all(home);
}

void LookupFontconfig(benchmark::State& s) {
  FcInit();
  std::string file;
  for (auto _ : s) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<FcChar8 const*>(kFamily));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* path = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) file = reinterpret_cast<char*>(path);
    benchmark::DoNotOptimize(file);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
  }
  if (file != kFile) s.SkipWithError(("fontconfig answered " + file).c_str());
}

BENCHMARK(LookupOurs)->Name("lookup/ours/1")->Unit(benchmark::kMicrosecond);
BENCHMARK(LookupFontconfig)->Name("lookup/fontconfig/1")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return benchratio::Main(argc, argv, "fontconfig"); }
