// Test probe of the audio readers: loads a file as MAudioBuffer::Load does and prints the reader
// that took it, the format, the length, the peak and an FNV-1a checksum of the float samples (bit
// patterns, channel after channel). For MPEG audio it also describes the first frame: where it
// starts (the first of two frames in a row), version, layer, bit rate and channel mode. Errors
// print the exception's message and code; exit status 1.
//   maudioprobe <file>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

struct MpegHeader {
  int version = 0, layer = 0, kbps = 0, rate = 0, mode = 0, size = 0;
};

// The header at p, size 0 when there is none.
MpegHeader ParseMpegHeader(unsigned char const* p, std::size_t available) {
  static int const rates[4] = {44100, 48000, 32000, 0};
  static int const kbps[2][3][16] = {{{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
                                      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
                                      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
                                     {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
                                      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
                                      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};
  MpegHeader h;
  if (available < 4 || p[0] != 0xFF || p[1] < 0xE0) return h;
  int const versionBits = (p[1] >> 3) & 3;  // 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1
  int const layerBits = (p[1] >> 1) & 3;
  if (versionBits == 1 || layerBits == 0 || (versionBits == 0 && layerBits != 1)) return h;
  h.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
  h.layer = 4 - layerBits;
  h.rate = rates[(p[2] >> 2) & 3] >> (versionBits == 3 ? 0 : versionBits == 2 ? 1 : 2);
  h.kbps = kbps[versionBits != 3][h.layer - 1][p[2] >> 4];
  h.mode = p[3] >> 6;
  if (h.rate == 0 || h.kbps == 0) return h;
  int const padding = (p[2] >> 1) & 1;
  if (h.layer == 1) {
    h.size = (12000 * h.kbps / h.rate + padding) * 4;
  } else {
    h.size = (h.layer == 3 && versionBits != 3 ? 72000 : 144000) * h.kbps / h.rate + padding;
  }
  return h;
}

// Describes the first frame that another frame follows; empty when there is none.
std::string DescribeMpeg(MString const& path) {
  std::ifstream in(Utf8(path), std::ios::binary);
  std::vector<unsigned char> const d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (std::size_t at = 0; at + 4 <= d.size(); ++at) {
    MpegHeader const h = ParseMpegHeader(d.data() + at, d.size() - at);
    if (h.size == 0 || at + h.size > d.size()) continue;
    MpegHeader const next = ParseMpegHeader(d.data() + at + h.size, d.size() - at - h.size);
    if (next.size == 0 || next.version != h.version || next.layer != h.layer || next.rate != h.rate) continue;
    static char const* const modes[4] = {"stereo", "joint stereo", "dual channel", "mono"};
    char line[160];
    std::snprintf(line, sizeof line, "MPEG-%s Layer %s, %d Hz, %d kbit/s, %s, first frame at byte %zu",
                  h.version == 1   ? "1"
                  : h.version == 2 ? "2"
                                   : "2.5",
                  h.layer == 1   ? "I"
                  : h.layer == 2 ? "II"
                                 : "III",
                  h.rate, h.kbps, modes[h.mode], at);
    return line;
  }
  return std::string();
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
  char const* const reader = ChosenReader(path);
  std::printf(
      "reader: %s\nchannels: %d\nsample rate: %.17g\nbit depth: %d\nlength: %d\npeak: %.9g\nchecksum: %016llx\n",
      reader, buffer.GetChannelCount(), buffer.GetSampleRate(), buffer.GetBitDepth(), buffer.GetLength(), peak,
      static_cast<unsigned long long>(hash));
  if (std::strcmp(reader, "mpeg") == 0) {
    std::string const description = DescribeMpeg(path);
    if (!description.empty()) std::printf("mpeg: %s\n", description.c_str());
  }
  return 0;
}
