// Test probe of the signal generator. Given an XML file, loads its root element as a stored
// generator, renders it and prints the mode, the peak, the first samples and an FNV-1a checksum of
// the period (the float bit patterns). Given an audio file, runs the harmonic analysis on it with
// the default settings and prints the analysis report and the first magnitudes. Errors print the
// exception's message and code; exit status 1.
//   msiggenprobe <generator.xml | sample.wav>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/MException.h"
#include "core/MLocale.h"
#include "generators/MSignalGenerator.h"
#include "io/MPathFormat.h"
#include "io/MXmlItem.h"

namespace {

std::string Utf8(MString const& text) {
  MCHARBuffer const bytes = text.GetUTF8(false);
  return std::string(bytes.GetPointer() ? bytes.GetPointer() : "", static_cast<std::size_t>(bytes.GetSize()));
}

void PrintPeriod(MSignalGenerator const& g) {
  int const n = MSignalGenerator::PeriodSize;
  double peak = 0.0;
  std::uint64_t hash = 14695981039346656037ull;
  for (int i = 0; i < n; ++i) {
    peak = std::fmax(peak, std::fabs(static_cast<double>(g.Period[i])));
    std::uint32_t bits;
    std::memcpy(&bits, g.Period + i, 4);
    for (int b = 0; b < 4; ++b) {
      hash ^= (bits >> (8 * b)) & 0xFF;
      hash *= 1099511628211ull;
    }
  }
  std::printf("mode: %s\npeak: %.9g\nfirst samples:", MSignalGeneratorMode::Names[g.Mode], peak);
  for (int i = 0; i < 8; ++i) std::printf(" %.9g", static_cast<double>(g.Period[i * n / 8]));
  std::printf("\nchecksum: %016llx\n", static_cast<unsigned long long>(hash));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: msiggenprobe <generator.xml | sample.wav>\n");
    return 2;
  }
  MString path;
  path.SetUTF8(argv[1]);
  auto g = std::make_unique<MSignalGenerator>();
  try {
    if (MLocale::CompareStringsNoCS(MPathFormat<0>::ExtractExtension(path), MString("xml")) == 0) {
      MXmlItem element;
      element.Load(path);
      g->Load(element);
      PrintPeriod(*g);
      return 0;
    }
    g->Harmonics.Sample.Load(path);
    g->HarmonicGenerator();
    std::printf("%s\nmagnitudes:", Utf8(g->Harmonics.SampleInfo).c_str());
    for (int i = 0; i < 8; ++i) std::printf(" %.6f", static_cast<double>(g->Harmonics.Magnitudes[i]));
    std::printf("\n");
    return 0;
  } catch (MException const& e) {
    std::printf("error: %s (code %d)\n", Utf8(e.message).c_str(), e.code);
    return 1;
  }
}
