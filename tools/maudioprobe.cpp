// Test probe of the audio readers: loads a file as MAudioBuffer::Load does and prints the reader
// that took it, the format, the length, the peak and an FNV-1a checksum of the float samples (bit
// patterns, channel after channel). Errors print the exception's message and code; exit status 1.
//   maudioprobe <file>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/MAudioBuffer.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "io/MPathFormat.h"

namespace {

std::string Utf8(MString const& text) {
  MCHARBuffer const bytes = text.GetUTF8(false);
  return std::string(bytes.GetPointer() ? bytes.GetPointer() : "", static_cast<std::size_t>(bytes.GetSize()));
}

using Reader = void (MAudioBuffer::*)(MString const&);

struct Candidate {
  char const* name;
  Reader reader;
};

Candidate const Readers[] = {
    {"wav", static_cast<Reader>(&MAudioBuffer::LoadWAV)},  {"aiff", static_cast<Reader>(&MAudioBuffer::LoadAIFF)},
    {"maf", static_cast<Reader>(&MAudioBuffer::LoadMAF)},  {"flac", static_cast<Reader>(&MAudioBuffer::LoadFLAC)},
    {"mpeg", static_cast<Reader>(&MAudioBuffer::LoadMP3)},
};

// The reader Load picks: by extension, else the first of the trial order that accepts the file.
char const* ChosenReader(MString const& path) {
  MString const extension = MPathFormat<0>::ExtractExtension(path);
  auto is = [&extension](char const* name) { return MLocale::CompareStringsNoCS(extension, MString(name)) == 0; };
  if (is("mp3")) return "mpeg";
  if (is("flac")) return "flac";
  if (is("wav")) return "wav";
  if (MLocale::CompareStringsNoCS(extension, 0, MString("aif"), 0, 3) == 0) return "aiff";
  if (is("maf")) return "maf";
  int const tried = is("mpg") || is("mpeg") ? 5 : 4;
  for (int i = 0; i < tried; ++i) {
    MAudioBuffer scratch;
    try {
      (scratch.*Readers[i].reader)(path);
      return Readers[i].name;
    } catch (MException const&) {}
  }
  return "none";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: maudioprobe <file>\n");
    return 2;
  }
  MString path;
  path.SetUTF8(argv[1]);
  MAudioBuffer buffer;
  try {
    buffer.Load(path);
  } catch (MException const& e) {
    std::printf("error: %s (code %d)\n", Utf8(e.message).c_str(), e.code);
    return 1;
  }
  double peak = 0.0;
  std::uint64_t hash = 14695981039346656037ull;
  for (int c = 0; c < buffer.GetChannelCount(); ++c) {
    float const* samples = buffer.GetChannel(c);
    for (int i = 0; i < buffer.GetLength(); ++i) {
      peak = std::fmax(peak, std::fabs(static_cast<double>(samples[i])));
      std::uint32_t bits;
      std::memcpy(&bits, samples + i, 4);
      for (int b = 0; b < 4; ++b) {
        hash ^= (bits >> (8 * b)) & 0xFF;
        hash *= 1099511628211ull;
      }
    }
  }
  std::printf(
      "reader: %s\nchannels: %d\nsample rate: %.17g\nbit depth: %d\nlength: %d\npeak: %.9g\nchecksum: %016llx\n",
      ChosenReader(path), buffer.GetChannelCount(), buffer.GetSampleRate(), buffer.GetBitDepth(), buffer.GetLength(),
      peak, static_cast<unsigned long long>(hash));
  return 0;
}
