#pragma once

#include <cstddef>
#include <cstdint>

#include "io/MMemoryStream.h"

class MAudioBuffer;
class MStream;

// The state of one FLAC load: the source stream, one growing memory stream of 32-bit samples per
// channel, and the stream information. It lives on the stack of MAudioBuffer::LoadFLAC, whose
// libFLAC callbacks forward to the members below; it holds no libFLAC types, so tests drive the
// collection and the conversion without a decoder.
//
// Untrusted frames are handled defensively: a frame contributes only the channels it has (at most
// eight), and the conversion stops every channel at the shortest stream, zero-filling the rest.
// No member lets an exception out (the callers are C callbacks): a failure becomes an abort.
struct MFLACContext {
  static constexpr int MaxChannels = 8;

  MStream* source = nullptr;
  MMemoryStream channels[MaxChannels];
  int totalSamples = 0;
  unsigned sampleRate = 0;
  unsigned channelCount = 0;
  unsigned bitsPerSample = 0;
  int multiplier = 0;

  // The read callback's work: returns libFLAC's read status (0 continue, 1 end of stream,
  // 2 abort). A request of 0 bytes aborts.
  int Read(unsigned char* buffer, std::size_t* bytes);
  // The stream information block: the low 32 bits of the total, rate, channels, bits and the
  // multiplier that brings a sample of that depth to the 32-bit range.
  void SetStreamInfo(std::uint64_t total, unsigned rate, unsigned channels, unsigned bits);
  // Appends a frame: frameChannels arrays of blockSize samples. False asks libFLAC to abort.
  bool Collect(unsigned blockSize, unsigned frameChannels, std::int32_t const* const* samples);
  // Whether the stream information passes the checks (bits 8..64, total above 0, rate
  // 11000..9999999, channels 1..8).
  bool IsValid() const;
  // Creates the buffer (length = the samples collected for channel 0, no zero filling) and
  // converts every channel into it.
  void Deliver(MAudioBuffer& buffer) const;
};
