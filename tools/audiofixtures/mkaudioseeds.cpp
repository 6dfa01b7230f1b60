// Writes seed files for the audio reader fuzz target into a folder: small valid WAV, AIFF, MAF1
// and FLAC files of several depths and channel counts, built like the tests' fixtures.
//   mkaudioseeds <folder>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/audiofixtures/MAudioFixtures.h"

using namespace audiofixtures;

namespace {

std::string Samples(int bytesPerSample, int count, int step) {
  std::string s;
  for (int i = 0; i < count * bytesPerSample; ++i) s.push_back(static_cast<char>(i * step));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkaudioseeds <folder>\n");
    return 2;
  }
  std::vector<std::pair<std::string, std::string>> seeds;
  for (int bits : {8, 16, 24, 32, 64}) {
    for (int channels : {1, 2, 10}) {
      Wav wav;
      wav.bits = bits;
      wav.channels = channels;
      wav.data = Samples(bits / 8, channels * 6, 37);
      seeds.emplace_back("wav-" + std::to_string(bits) + "-" + std::to_string(channels) + ".wav", MakeWAV(wav));
      Aiff aiff;
      aiff.bits = bits;
      aiff.channels = channels;
      aiff.data = wav.data;
      seeds.emplace_back("aiff-" + std::to_string(bits) + "-" + std::to_string(channels) + ".aiff", MakeAIFF(aiff));
    }
  }
  Wav floating;
  floating.tag = 3;
  floating.bits = 32;
  floating.channels = 2;
  floating.fmtExtra = Le16(0);
  floating.before = "LIST" + Le32(5) + "abcde" + std::string(1, '\0');
  floating.data = Samples(4, 8, 11);
  seeds.emplace_back("wav-float.wav", MakeWAV(floating));
  Aiff named;
  named.before = AiffChunk("NAME", "odd");
  named.offset = 4;
  named.rate = 22050.5L;
  named.data = Samples(2, 8, 29);
  seeds.emplace_back("aiff-named.aiff", MakeAIFF(named));
  for (int channels : {1, 3, 10}) {
    Maf maf;
    maf.channels = channels;
    maf.length = 5;
    maf.samples.assign(static_cast<std::size_t>(channels) * 5, 123456789);
    seeds.emplace_back("maf-" + std::to_string(channels) + ".maf", MakeMAF(maf));
  }
  for (int bits : {8, 16, 24}) {
    for (int channels : {1, 2}) {
      Flac flac;
      flac.bits = bits;
      flac.channels = channels;
      flac.interleaved = Sine(channels, 300, (1 << (bits - 1)) * 0.5, 44100);
      seeds.emplace_back("flac-" + std::to_string(bits) + "-" + std::to_string(channels) + ".flac", MakeFLAC(flac));
    }
  }
  for (auto const& [name, bytes] : seeds) {
    std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary);
    out << bytes;
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", name.c_str());
      return 1;
    }
  }
  return 0;
}
