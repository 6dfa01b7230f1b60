// MAudioBuffer's AIFF and "MAF1" readers.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "audio/MAudioBuffer.h"
#include "core/MMemory.h"
#include "io/MStream.h"

namespace {

std::uint32_t Big32(unsigned char const* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

std::int16_t Big16(unsigned char const* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] << 8 | p[1]));
}

std::int32_t Little32(unsigned char const* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

bool Is(unsigned char const* p, char const* id) { return std::memcmp(p, id, 4) == 0; }

long long BytesLeft(MStream& stream) { return stream.GetSize() - stream.GetPosition(); }

[[noreturn]] void ThrowNotAIFF() { MThrowInvalidContents("The stream is not an AIFF standard file."); }
[[noreturn]] void ThrowAIFFSamples() { MThrowInvalidContents("Could not load AIFF samples."); }

}  // namespace

double ConvertFromIeeeExtended(unsigned char const* bytes) {
  bool const negative = (bytes[0] & 0x80) != 0;
  int const exponent = (bytes[0] & 0x7F) << 8 | bytes[1];
  std::uint32_t const hi = Big32(bytes + 2);
  std::uint32_t const lo = Big32(bytes + 6);
  double value;
  if (exponent == 0 && hi == 0 && lo == 0) {
    value = 0.0;
  } else if (exponent == 0x7FFF) {
    value = std::numeric_limits<double>::infinity();
  } else {
    value =
        std::ldexp(static_cast<double>(hi), exponent - 16414) + std::ldexp(static_cast<double>(lo), exponent - 16446);
  }
  return negative ? -value : value;
}

void MAudioBuffer::LoadMAF(MStream& stream) {
  Clear();
  unsigned char header[60];
  if (stream.Read(header, 60) < 60) MThrowInvalidContents("No MAF header found.");
  std::int32_t const rate = Little32(header + 36);
  std::int32_t const channels = Little32(header + 40);
  std::int32_t const length = Little32(header + 44);
  float scale;
  std::memcpy(&scale, header + 48, 4);
  if (!Is(header, "MAF1") || channels <= 0 || length <= 0 || rate <= 0) MThrowInvalidContents("Invalid MAF header.");
  // The header sizes the allocation: it must not promise more samples than the stream holds.
  long long const kept = channels < MaxChannels ? channels : MaxChannels;
  if (kept * length * 4 > BytesLeft(stream)) MThrowInvalidContents("Could not load samples.");
  sampleRate_ = rate;
  scale_ = scale;
  bitDepth_ = 32;
  Allocate(channels, length);
  double const factor = static_cast<double>(scale) / 2147483647.0;
  std::int32_t piece[1024];
  for (int c = 0; c < channelCount_; ++c) {
    float* out = channels_[c];
    for (int done = 0; done < length_;) {
      int const count = length_ - done < 1024 ? length_ - done : 1024;
      if (stream.Read(piece, count * 4) < count * 4) MThrowInvalidContents("Could not load samples.");
      for (int i = 0; i < count; ++i) out[done + i] = static_cast<float>(piece[i] * factor);
      done += count;
    }
  }
}

void MAudioBuffer::LoadAIFF(MStream& stream) {
  Clear();
  unsigned char form[8];
  MReadExactly(stream, form, 4);
  if (!Is(form, "FORM")) ThrowNotAIFF();
  MReadExactly(stream, form, 8);
  if (!Is(form + 4, "AIFF")) ThrowNotAIFF();
  int fileChannels = 0;
  for (;;) {
    unsigned char chunk[8];
    MReadExactly(stream, chunk, 8);
    auto const length = static_cast<std::int32_t>(Big32(chunk + 4));
    // A negative length would seek backwards and could loop for ever.
    if (length < 0) ThrowNotAIFF();
    if (Is(chunk, "COMM")) {
      if (length < 18) ThrowNotAIFF();
      unsigned char common[18];
      MReadExactly(stream, common, 18);
      fileChannels = Big16(common);
      if (fileChannels <= 0) MThrowInvalidContents("Invalid AIFF channel count.");
      channelCount_ = fileChannels < MaxChannels ? fileChannels : MaxChannels;
      bitDepth_ = Big16(common + 6);
      floatingPointSource_ = 0;
      // Rounded half up; kept in double so that no rate, however large, overflows a conversion.
      double const rate = ConvertFromIeeeExtended(common + 8);
      double const whole = std::floor(rate);
      sampleRate_ = rate - whole >= 0.5 ? whole + 1.0 : whole;
      // Rates that round to 0 or below, infinities and NaNs would reach every caller that divides by them.
      if (!(sampleRate_ > 0.0) || std::isinf(sampleRate_)) MThrowInvalidContents("Invalid AIFF sample rate.");
      stream.Seek(static_cast<long long>(length) - 18, MStream::Current);
    } else if (Is(chunk, "SSND")) {
      unsigned char position[8];
      MReadExactly(stream, position, 8);
      if (fileChannels <= 0) MThrowInvalidContents("No AIFF format chunk found.");
      auto const offset = static_cast<std::int32_t>(Big32(position));
      if (offset < 0) ThrowAIFFSamples();
      stream.Seek(offset, MStream::Current);
      long long const dataLength = static_cast<long long>(length) - offset - 8;
      // Checked before the byte list is allocated from it.
      if (dataLength < 0 || dataLength > BytesLeft(stream)) ThrowAIFFSamples();
      int const size = static_cast<int>(dataLength);
      std::unique_ptr<unsigned char, decltype(&std::free)> data(
          static_cast<unsigned char*>(MAllocateOrThrow(static_cast<std::size_t>(size))), &std::free);
      if (stream.Read(data.get(), size) < size) ThrowAIFFSamples();
      int const kept = fileChannels < MaxChannels ? fileChannels : MaxChannels;
      if (bitDepth_ == 8) {
        // Signed bytes map s -> s/128, so -128 gives -1.0 (the shared 8-bit conversion reads
        // unsigned bytes with 127 as zero, which is the WAV convention).
        int const frames = size / fileChannels;
        Allocate(kept, frames);
        for (int c = 0; c < channelCount_; ++c) {
          float* out = channels_[c];
          for (int i = 0; i < frames; ++i) {
            out[i] =
                static_cast<float>(static_cast<std::int8_t>(data.get()[static_cast<long long>(i) * fileChannels + c])) /
                128.0f;
          }
        }
        return;
      }
      // The samples are read most significant byte first, which is the little-endian conversion
      // after reversing each sample; 64-bit samples are reversed too (left as they are they would
      // read as noise).
      ConvertSamples(data.get(), size, bitDepth_, kept, 0, fileChannels - kept, true);
      return;
    } else {
      stream.Seek(static_cast<long long>(length) + (length & 1), MStream::Current);
    }
  }
}
