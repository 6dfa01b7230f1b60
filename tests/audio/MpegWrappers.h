#pragma once
// What may stand before MPEG audio frames in a file, built around a stream for the loading tests
// and the fuzz seeds: RIFF/WAVE chunks, an ID3v2 tag, an "INFO" block and MPEG-1 system-stream
// packs. Byte strings throughout.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace mpegwrap {

inline std::string Bytes(std::vector<uint8_t> const& v) { return std::string(v.begin(), v.end()); }

inline std::string Be16(int v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
inline std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
inline std::string Le32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

inline std::string Chunk(char const* id, std::string const& data) {
  return std::string(id, 4) + Le32(static_cast<uint32_t>(data.size())) + data;
}
inline std::string Riff(std::string const& chunks) {
  return "RIFF" + Le32(static_cast<uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
}
// A WAV file of MPEG audio: a format chunk of odd size, then the stream in the "data" chunk.
inline std::string RiffMpeg(std::string const& stream) {
  return Riff(Chunk("fmt ", std::string(17, '\x55')) + Chunk("data", stream));
}

// An ID3v2 tag header with the four size bytes as given, then `body`.
inline std::string Id3(uint8_t const (&size)[4], std::string const& body) {
  return std::string("ID3\3\0\0", 6) + std::string(size, size + 4) + body;
}
inline std::string Info(std::string const& block) { return "INFO" + Be32(static_cast<uint32_t>(block.size())) + block; }

// MPEG-1 system-stream pieces.
inline std::string Pack() { return std::string("\0\0\1\xBA\x21\0\1\0\1\x80\0\1", 12); }
inline std::string SystemHeader(std::initializer_list<int> streams) {
  std::string s = std::string("\0\0\1\xBB", 4) + Be16(6 + 3 * static_cast<int>(streams.size())) +
                  std::string("\x80\0\1\x04\xE1\xFF", 6);
  for (int id : streams) s += std::string{static_cast<char>(id), '\xE0', '\x20'};
  return s;
}
// A packet without time stamps (the 0x0F byte).
inline std::string Packet(int id, std::string const& payload) {
  return std::string("\0\0\1", 3) + static_cast<char>(id) + Be16(static_cast<int>(payload.size()) + 1) + '\x0F' +
         payload;
}
// The stream in audio packets (id 0xC0) of `piece` bytes, after each a video packet whose content
// looks like an audio packet header; a pack header before each, one system header listing
// `listed` at the start, the end code last.
inline std::string SystemStream(std::string const& audio, std::initializer_list<int> listed, size_t piece = 1000) {
  std::string s = Pack() + SystemHeader(listed);
  std::string const video = std::string(40, '\0') + std::string("\0\0\1\xC0\0\x10", 6) + std::string(40, '\xFF');
  for (size_t at = 0; at < audio.size(); at += piece) {
    s += Pack() + Packet(0xC0, audio.substr(at, piece)) + Packet(0xE0, video);
  }
  return s + std::string("\0\0\1\xB9", 4);
}

}  // namespace mpegwrap
