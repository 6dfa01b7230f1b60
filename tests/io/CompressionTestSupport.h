#pragma once

#include <cstdint>
#include <vector>

// Test data for the compression streams: `size` bytes whose first half repeats a short phrase
// (compressible) and whose second half is pseudo-random (not compressible), so both the library's
// matching and its literal paths, and output larger than one buffer, are exercised.
inline std::vector<unsigned char> CompressionSample(int size, uint32_t seed = 1) {
  std::vector<unsigned char> data(static_cast<std::size_t>(size));
  static char const phrase[] = "the quick brown fox jumps over the lazy dog; ";
  for (int i = 0; i < size / 2; ++i) data[i] = static_cast<unsigned char>(phrase[i % (sizeof phrase - 1)]);
  uint32_t x = seed;
  for (int i = size / 2; i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    data[i] = static_cast<unsigned char>(x >> 24);
  }
  return data;
}

// Writes data in pieces of `piece` bytes (the whole at once for piece <= 0).
template <class Stream>
void WriteInPieces(Stream& stream, std::vector<unsigned char> const& data, int piece) {
  int n = static_cast<int>(data.size());
  if (piece <= 0) piece = n > 0 ? n : 1;
  for (int at = 0; at < n; at += piece) stream.Write(data.data() + at, n - at < piece ? n - at : piece);
}

// Reads until Read returns 0, in pieces of `piece` bytes.
template <class Stream>
std::vector<unsigned char> ReadInPieces(Stream& stream, int piece) {
  std::vector<unsigned char> out;
  std::vector<unsigned char> buffer(static_cast<std::size_t>(piece));
  for (;;) {
    int got = stream.Read(buffer.data(), piece);
    if (got <= 0) break;
    out.insert(out.end(), buffer.begin(), buffer.begin() + got);
  }
  return out;
}
