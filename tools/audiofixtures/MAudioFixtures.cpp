/*
 * Builds complete audio files in memory as byte strings. The chunked formats are put together from
 * the inside out, so the outer length counts the bytes really present, while inner lengths can be
 * overridden to disagree with their data. FLAC goes through libFLAC instead, whose callbacks write
 * into a growable buffer with a movable position. The integer helpers fix the byte order whatever
 * the host's is.
 */
#include "tools/audiofixtures/MAudioFixtures.h"

#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace audiofixtures {

// Keeps the low 16 bits, low byte first: 0x1234 becomes 34 12, and -1 becomes FF FF.
std::string Le16(int value) {
  std::string s(2, '\0');
  s[0] = static_cast<char>(value & 0xFF);
  s[1] = static_cast<char>((value >> 8) & 0xFF);
  return s;
}

std::string Le32(std::uint32_t value) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return s;
}

std::string Be16(int value) {
  std::string s = Le16(value);
  std::swap(s[0], s[1]);
  return s;
}

std::string Be32(std::uint32_t value) {
  std::string s = Le32(value);
  std::reverse(s.begin(), s.end());
  return s;
}

// An x87 value occupies the first 10 bytes of a long double, lowest byte first, and the rest is
// padding. Reversing those 10 puts sign and exponent in front: 44100 becomes 40 0E AC 44 followed
// by six zero bytes.
std::string Extended(long double value) {
  static_assert(sizeof(long double) >= 10, "x87 extended precision expected");
  char raw[sizeof(long double)] = {};
  std::memcpy(raw, &value, sizeof value);
  std::string s(raw, raw + 10);
  std::reverse(s.begin(), s.end());
  return s;
}

std::string MakeWAV(Wav const& shape) {
  // An explicit length changes only the number written, never the bytes that follow. With the
  // default, two extra bytes give 18.
  long long const fmtLength =
      shape.fmtLength >= 0 ? shape.fmtLength : 16 + static_cast<long long>(shape.fmtExtra.size());
  // Bytes per frame over all channels: 16-bit stereo gives 2 * 2 = 4, which also scales the byte
  // rate below.
  int const blockAlign = shape.channels * (shape.bits / 8);
  std::string fmt = "fmt " + Le32(static_cast<std::uint32_t>(fmtLength)) + Le16(shape.tag) + Le16(shape.channels) +
                    Le32(static_cast<std::uint32_t>(shape.rate)) +
                    Le32(static_cast<std::uint32_t>(shape.rate * blockAlign)) + Le16(blockAlign) + Le16(shape.bits) +
                    shape.fmtExtra;
  long long const dataLength = shape.dataLength >= 0 ? shape.dataLength : static_cast<long long>(shape.data.size());
  std::string data = "data" + Le32(static_cast<std::uint32_t>(dataLength)) + shape.data;
  // With the data first, the extra chunks still lead the file and "fmt " comes last.
  std::string body = shape.formatFirst ? fmt + shape.before + data : shape.before + data + fmt;
  // The RIFF length covers the "WAVE" tag and the chunks, but not its own 8-byte header.
  return "RIFF" + Le32(static_cast<std::uint32_t>(body.size() + 4)) + "WAVE" + body;
}

// Four bytes of id are read without regard to a terminator, so it must have at least that many.
// The pad byte is not counted: 3 data bytes give the length 3 and a chunk of 12 bytes.
std::string AiffChunk(char const* id, std::string const& data) {
  std::string chunk = std::string(id, 4) + Be32(static_cast<std::uint32_t>(data.size())) + data;
  if (data.size() % 2) chunk.push_back('\0');
  return chunk;
}

std::string MakeAIFF(Aiff const& shape) {
  // 2 + 4 + 2 + 10 = 18 bytes; the frame count in the second field is written as 0.
  std::string common = Be16(shape.channels) + Be32(0) + Be16(shape.bits) + Extended(shape.rate);
  // A length below 18 lowers only the declared number; the 18 bytes stay.
  if (shape.commLength > 18) common.resize(static_cast<std::size_t>(shape.commLength), '\0');
  std::string comm = "COMM" + Be32(static_cast<std::uint32_t>(shape.commLength)) + common;
  if (shape.commLength % 2) comm.push_back('\0');
  // The 8 covers the offset and block size fields: offset 4 with 10 data bytes gives 22.
  long long const ssndLength =
      shape.ssndLength >= 0 ? shape.ssndLength
                            : 8 + static_cast<long long>(shape.offset) + static_cast<long long>(shape.data.size());
  // From 65536 on, the offset is only declared and no filler is written, so a huge value does not
  // allocate a huge string.
  std::string ssnd = "SSND" + Be32(static_cast<std::uint32_t>(ssndLength)) + Be32(shape.offset) + Be32(0) +
                     std::string(shape.offset < 65536 ? shape.offset : 0, '\x55') + shape.data;
  // Without commonFirst the "COMM" chunk is dropped altogether, not moved behind "SSND".
  std::string body = shape.before + (shape.commonFirst ? comm : std::string()) + shape.between + ssnd;
  return "FORM" + Be32(static_cast<std::uint32_t>(body.size() + 4)) + shape.formType + body;
}

// The header takes 4 + 32 + 12 + 4 + 8 = 60 bytes and the samples follow at once. The length field
// is written as given and is not compared with the number of samples.
std::string MakeMAF(Maf const& shape) {
  std::string header = shape.magic;
  // Pads or cuts the magic to 4 bytes so that the later fields keep their offsets.
  header.resize(4, '\0');
  header += std::string(32, '\0');
  header += Le32(static_cast<std::uint32_t>(shape.rate)) + Le32(static_cast<std::uint32_t>(shape.channels)) +
            Le32(static_cast<std::uint32_t>(shape.length));
  char scale[4];
  // Copies the float's bits; a numeric conversion would lose the fraction.
  std::memcpy(scale, &shape.scale, 4);
  header.append(scale, 4);
  header += std::string(8, '\0');
  for (std::int32_t v : shape.samples) header += Le32(static_cast<std::uint32_t>(v));
  return header;
}

namespace {

// The position is kept apart from the size because the encoder returns to the start to complete
// its header.
struct Output {
  std::string bytes;
  std::size_t position = 0;
};

FLAC__StreamEncoderWriteStatus Write(FLAC__StreamEncoder const*, FLAC__byte const buffer[], std::size_t bytes, uint32_t,
                                     uint32_t, void* clientData) {
  auto& out = *static_cast<Output*>(clientData);
  // Grows only when the write passes the end, so rewriting the header neither cuts off nor shifts
  // the audio behind it.
  if (out.bytes.size() < out.position + bytes) out.bytes.resize(out.position + bytes);
  std::memcpy(out.bytes.data() + out.position, buffer, bytes);
  out.position += bytes;
  return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FLAC__StreamEncoderSeekStatus Seek(FLAC__StreamEncoder const*, FLAC__uint64 offset, void* clientData) {
  static_cast<Output*>(clientData)->position = static_cast<std::size_t>(offset);
  return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus Tell(FLAC__StreamEncoder const*, FLAC__uint64* offset, void* clientData) {
  *offset = static_cast<FLAC__uint64>(static_cast<Output*>(clientData)->position);
  return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

}  // namespace

// The settings must precede the stream's initialisation, since libFLAC refuses them afterwards.
// Each failure throws only after the encoder is deleted.
std::string MakeFLAC(Flac const& shape) {
  FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
  if (!encoder) throw std::runtime_error("no FLAC encoder");
  FLAC__stream_encoder_set_channels(encoder, static_cast<uint32_t>(shape.channels));
  FLAC__stream_encoder_set_bits_per_sample(encoder, static_cast<uint32_t>(shape.bits));
  FLAC__stream_encoder_set_sample_rate(encoder, static_cast<uint32_t>(shape.rate));
  FLAC__stream_encoder_set_compression_level(encoder, 5);
  // Rates such as 8000 Hz with large blocks leave the streamable subset; the decoder does not care.
  FLAC__stream_encoder_set_streamable_subset(encoder, false);
  Output out;
  if (FLAC__stream_encoder_init_stream(encoder, Write, Seek, Tell, nullptr, &out) !=
      FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
    FLAC__stream_encoder_delete(encoder);
    throw std::runtime_error("FLAC encoder refused the format");
  }
  // An incomplete last frame is dropped: 5 samples in stereo give 2 frames. Initialisation has
  // already rejected zero channels, so the division is defined.
  auto const frames = static_cast<uint32_t>(shape.interleaved.size() / static_cast<std::size_t>(shape.channels));
  // Empty input skips the encoding call but still gets a finished stream header.
  bool ok = frames == 0 || FLAC__stream_encoder_process_interleaved(encoder, shape.interleaved.data(), frames);
  // The finish call stands first so that it runs even after a failed encode. It flushes the last
  // block and goes back to fill in the stream information.
  ok = FLAC__stream_encoder_finish(encoder) && ok;
  FLAC__stream_encoder_delete(encoder);
  if (!ok) throw std::runtime_error("FLAC encoding failed");
  if (shape.zeroTotal) {
    // "fLaC", the block header, then STREAMINFO: the total is the low 36 bits of bytes 18..25.
    out.bytes[21] = static_cast<char>(out.bytes[21] & 0xF0);
    for (int i = 22; i < 26; ++i) out.bytes[i] = '\0';
  }
  return out.bytes;
}

// Samples are stored frame by frame: channel 1 of stereo frame 3 has the index 3 * 2 + 1 = 7. The
// peak is in sample units and must fit the bit depth the caller encodes with.
std::vector<std::int32_t> Sine(int channels, int frames, double peak, int rate) {
  std::vector<std::int32_t> out(static_cast<std::size_t>(channels) * static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      // Channel 0 gets 220 Hz, channel 1 gets 440 Hz and so on, so swapped channels can be told
      // apart.
      double const f = 220.0 * (c + 1);
      out[static_cast<std::size_t>(i) * channels + c] =
          static_cast<std::int32_t>(std::lround(peak * std::sin(2.0 * 3.14159265358979323846 * f * i / rate)));
    }
  }
  return out;
}

}  // namespace audiofixtures
