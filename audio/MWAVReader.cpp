/*
 * Parses a RIFF/WAVE stream and fills an audio buffer with its samples. Initialize walks the
 * chunks, keeps the format fields and stops with the stream at the first sample byte; LoadWAV
 * sizes the buffer from those fields, and Read then copies or converts the bytes. remaining_
 * counts the sample bytes still to be read, and the stream is borrowed, so it has to outlive the
 * reads.
 */
#include "audio/MWAVReader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "audio/MAudioBuffer.h"
#include "core/MMemory.h"
#include "io/MStream.h"

namespace {

// Builds the value from single bytes, so the machine's byte order does not matter. Values of 2^31
// or more come out negative.
std::int32_t Little32(unsigned char const* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

std::int16_t Little16(unsigned char const* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

bool Is(unsigned char const* p, char const* id) { return std::memcmp(p, id, 4) == 0; }

long long BytesLeft(MStream& stream) { return stream.GetSize() - stream.GetPosition(); }

}  // namespace

// Frees the work buffer also when Initialize or Read throws.
MWAVReader::~MWAVReader() { Release(); }

void MWAVReader::Release() {
  std::free(workBuffer_);
  workBuffer_ = nullptr;
  workSize_ = 0;
}

void MWAVReader::Initialize(MStream& stream) {
  Release();
  stream_ = nullptr;
  bool haveFormat = false;
  unsigned char header[12];
  if (stream.Read(header, 12) < 12) MThrowInvalidContents("No WAVe header found.");
  if (!Is(header, "RIFF")) MThrowInvalidContents("The stream is not a RIFF standard file.");
  if (!Is(header + 8, "WAVE")) MThrowInvalidContents("Note a WAVe file.");
  for (;;) {
    unsigned char id[4];
    // A stream that ends without a data chunk leaves the loop here.
    if (stream.Read(id, 4) < 4) MThrowInvalidContents("No chunk identifier found.");
    if (Is(id, "fmt ")) {
      // The chunk's 4-byte length and the first 16 bytes of its contents: tag at offset 4,
      // channels at 6, rate at 8, bits per sample at 18.
      unsigned char format[20];
      if (stream.Read(format, 20) < 20) MThrowInvalidContents("No format chunk found.");
      std::int32_t const length = Little32(format);
      // A shorter chunk would make the skip below move backwards (and loop for ever at -8).
      if (length < 16) MThrowInvalidContents("No format chunk found.");
      int const tag = Little16(format + 4);
      if (tag == 1) {
        floatingPointFormat_ = 0;
      } else if (tag == 3) {
        floatingPointFormat_ = 1;
      } else {
        MThrowInvalidContents("Invalid WAVe file format tag contents.");
      }
      channels_ = Little16(format + 6);
      sampleRate_ = Little32(format + 8);
      bitsPerSample_ = Little16(format + 18);
      floatingPointFlag_ = static_cast<char>(floatingPointFormat_);
      haveFormat = true;
      // Skips what the chunk holds beyond the 16 bytes read, for example 2 bytes for length 18.
      stream.Seek(static_cast<long long>(length) - 16, MStream::Current);
    } else if (Is(id, "data")) {
      unsigned char size[4];
      if (stream.Read(size, 4) < 4) MThrowInvalidContents("No data chunk length found.");
      std::int32_t const length = Little32(size);
      if (length <= 0) MThrowInvalidContents("Invalid data chunk length.");
      // Without a usable format the frame size would be 0 or unknown.
      if (!haveFormat) MThrowInvalidContents("No format chunk found.");
      // A rate of 0 or below would reach every caller that divides by it.
      if (channels_ <= 0 || bitsPerSample_ < 8 || sampleRate_ <= 0) {
        MThrowInvalidContents("Invalid WAVe format chunk contents.");
      }
      // The buffer is sized from this length: it must not promise more than the stream holds.
      if (length > BytesLeft(stream)) MThrowInvalidContents("Could not load WAV samples.");
      dataLength_ = remaining_ = length;
      stream_ = &stream;
      return;
    } else {
      unsigned char size[4];
      if (stream.Read(size, 4) < 4) MThrowInvalidContents("No unknown chunk length found.");
      // The length rounded up to even, wrapping as 32-bit arithmetic does, so that the largest
      // lengths come out negative and are refused.
      long long const even = (static_cast<long long>(Little32(size)) + 1) / 2 * 2;
      auto const skip = static_cast<std::int32_t>(static_cast<std::uint32_t>(even));
      if (skip < 0) MThrowInvalidContents("Invalid unknown chunk length.");
      stream.Seek(skip, MStream::Current);
    }
  }
}

void MWAVReader::Read(MAudioBuffer& buffer) {
  // remaining_ is also 0 before the first Initialize, when stream_ is still null.
  if (remaining_ == 0) {
    buffer.Clear();
    return;
  }
  long long const frameSize = static_cast<long long>(channels_) * (bitsPerSample_ / 8);
  long long const wanted = frameSize * buffer.GetLength();
  // The smaller of the two is at most remaining_, so it fits an int.
  int const size = static_cast<int>(wanted < remaining_ ? wanted : remaining_);
  if (size > 0) {
    // Mono 32-bit float goes straight into the channel, which relies on a little-endian machine.
    if (floatingPointFormat_ == 1 && bitsPerSample_ == 32 && channels_ == 1) {
      if (stream_->Read(buffer.GetChannel(0), size) < size) MThrowInvalidContents("Could not load WAV samples.");
    } else if (floatingPointFormat_ == 1 && bitsPerSample_ == 32 && channels_ == 2 && buffer.GetChannelCount() == 2) {
      // Splits interleaved frames of 8 bytes through a stack block; 1200 frames go as 512, 512 and
      // 176.
      float pairs[512][2];
      float* left = buffer.GetChannel(0);
      float* right = buffer.GetChannel(1);
      for (int done = 0; done < buffer.GetLength();) {
        int const block = buffer.GetLength() - done < 512 ? buffer.GetLength() - done : 512;
        if (stream_->Read(pairs, block * 8) < block * 8) MThrowInvalidContents("Could not load WAV samples.");
        for (int i = 0; i < block; ++i) {
          left[done + i] = pairs[i][0];
          right[done + i] = pairs[i][1];
        }
        done += block;
      }
    } else {
      if (workSize_ < size) {
        // The old contents are not needed, and freeing first leaves workSize_ at 0 if the
        // allocation throws.
        Release();
        workBuffer_ = MAllocateOrThrow(static_cast<std::size_t>(size));
        workSize_ = size;
      }
      if (stream_->Read(workBuffer_, size) < size) MThrowInvalidContents("Could not load WAV samples.");
      int const kept = buffer.GetChannelCount();
      // The last argument is the number of file channels the buffer has no place for: 6 in the
      // file and 2 in the buffer give 4.
      buffer.Convert(workBuffer_, size, bitsPerSample_, kept, floatingPointFormat_ == 1 ? 1 : 0, channels_ - kept);
    }
  }
  remaining_ -= size;
}

void MAudioBuffer::LoadWAV(MStream& stream) {
  Clear();
  MWAVReader reader;
  reader.Initialize(stream);
  bitDepth_ = reader.GetBitsPerSample();
  floatingPointSource_ = reader.IsFloatingPoint() ? 1 : 0;
  // Both factors are checked above 0 by the reader; 64-bit so that no product wraps.
  long long const frameSize = static_cast<long long>(reader.GetChannels()) * (reader.GetBitsPerSample() / 8);
  // The length is in whole frames: 16-bit stereo has 4-byte frames, so 10 data bytes give 2 frames
  // and the last 2 bytes are left over.
  Create(reader.GetChannels(), reader.GetSampleRate(), static_cast<int>(reader.GetDataLength() / frameSize), 0);
  reader.Read(*this);
  reader.Release();
}
