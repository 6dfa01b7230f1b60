#pragma once

// Byte builders of small audio files for the tests, the fuzz seeds and the benchmark: WAV, AIFF
// and MAF1 written field by field, FLAC through libFLAC's encoder. Every builder returns the
// file's bytes; fields the caller does not set take the values of a plain, valid file.
#include <cstdint>
#include <string>
#include <vector>

namespace audiofixtures {

std::string Le16(int value);
std::string Le32(std::uint32_t value);
std::string Be16(int value);
std::string Be32(std::uint32_t value);
// The 80-bit big-endian extended-precision form of a value (finite, not negative).
std::string Extended(long double value);

struct Wav {
  int tag = 1;
  int channels = 1;
  int rate = 44100;
  int bits = 16;
  std::string fmtExtra;       // bytes after the 16 standard ones (the chunk length counts them)
  long long fmtLength = -1;   // -1: 16 + fmtExtra.size()
  std::string before;         // whole chunks between "fmt " and "data"
  std::string data;           // sample bytes
  long long dataLength = -1;  // -1: data.size()
  bool formatFirst = true;    // false: "data" precedes "fmt "
};
std::string MakeWAV(Wav const& shape);

struct Aiff {
  std::string formType = "AIFF";
  int channels = 1;
  int bits = 16;
  long double rate = 44100;
  long long commLength = 18;  // the standard 18 bytes, padded when longer
  std::string before;         // whole chunks before "COMM"
  std::string between;        // whole chunks between "COMM" and "SSND"
  bool commonFirst = true;    // false: no "COMM" before "SSND"
  std::uint32_t offset = 0;
  std::string data;           // big-endian sample bytes (offset filler bytes come first when
                              // the offset is below 65536)
  long long ssndLength = -1;  // -1: 8 + offset + data.size()
};
std::string MakeAIFF(Aiff const& shape);
// A chunk with its identifier, big-endian length and data, plus the pad byte of an odd length.
std::string AiffChunk(char const* id, std::string const& data);

struct Maf {
  std::string magic = "MAF1";
  int rate = 44100;
  int channels = 1;
  int length = 0;
  float scale = 1.0f;
  std::vector<std::int32_t> samples;  // channel after channel
};
std::string MakeMAF(Maf const& shape);

struct Flac {
  int channels = 2;
  int bits = 16;
  int rate = 44100;
  std::vector<std::int32_t> interleaved;
  bool zeroTotal = false;  // patch the stream information's total sample count to 0
};
// Encoded with libFLAC (seekable output, so the stream information holds the count and the MD5).
std::string MakeFLAC(Flac const& shape);

// Interleaved test signals: a sine per channel (different frequencies) at the given peak.
std::vector<std::int32_t> Sine(int channels, int frames, double peak, int rate);

}  // namespace audiofixtures
