// MAudioBuffer::Convert: interleaved integer or floating-point samples into the float channels.
#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "audio/MAudioBuffer.h"
#include "core/MError.h"
#include "kernels/mksArith.h"
#include "kernels/mksConvert.h"
#include "kernels/mksCopy.h"

namespace {

// The scales are fixed by bit pattern: stored files and callers compare against these exact floats.
float const Scale8 = std::bit_cast<float>(0x3C010204u);   // about 1/127
// Full scale is the positive maximum, so 32767 becomes about 1.0 while -32768 lands slightly below
// -1.0. Nothing clamps the result afterwards.
float const Scale16 = std::bit_cast<float>(0x38000100u);  // about 1/32767
float const Scale24 = std::bit_cast<float>(0x34000001u);  // about 1/8388607
// Used only by the mono kernel path of ConvertInto, which multiplies in float. ConvertSample uses
// the double constant below.
float const Scale32 = std::bit_cast<float>(0x30000001u);  // about 1/2147483647
double const Scale32Double = 4.6566131506331653e-10;
double const Scale64 = 1.0842021724855044e-19;  // 2^-63

template <class T>
T LoadLE(unsigned char const* p) {
  T value;
  // Copying bytes makes any address valid, which packed frames need because their samples may
  // start at odd offsets.
  std::memcpy(&value, p, sizeof value);
  return value;
}

// A sample of `Bytes` bytes in the given byte order as an integer of the same width (for 24
// bits: sign-extended from the top byte). Wide lets a 24-bit load read the byte after the sample,
// which must then exist.
template <int Bytes, bool BigEndian, bool Wide = false>
auto LoadInteger(unsigned char const* p) {
  if constexpr (Bytes == 1) {
    // Stays unsigned, 0 to 255; ConvertSample moves the zero point.
    return p[0];
  } else if constexpr (Bytes == 3 && Wide) {
    std::uint32_t word = LoadLE<std::uint32_t>(p);
    // Either order leaves the sample in the top three bytes and the extra byte out of the result:
    // little-endian shifts it out at the top, big-endian leaves it in the low byte for the next
    // shift to drop.
    word = BigEndian ? __builtin_bswap32(word) : word << 8;
    return static_cast<std::int32_t>(word) >> 8;
  } else if constexpr (Bytes == 3) {
    std::uint32_t const word = BigEndian
                                   ? (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8)
                                   : (std::uint32_t{p[2]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[0]} << 8);
    // The arithmetic shift copies the sign bit down: little-endian bytes 00 00 80 form 0x80000000
    // and give -8388608.
    return static_cast<std::int32_t>(word) >> 8;
  } else {
    using U =
        std::conditional_t<Bytes == 2, std::uint16_t, std::conditional_t<Bytes == 4, std::uint32_t, std::uint64_t>>;
    using S = std::make_signed_t<U>;
    U value = LoadLE<U>(p);
    if constexpr (BigEndian) {
      if constexpr (Bytes == 2) {
        value = __builtin_bswap16(value);
      } else if constexpr (Bytes == 4) {
        value = __builtin_bswap32(value);
      } else {
        value = __builtin_bswap64(value);
      }
    }
    // The swap works on the unsigned type and the sign appears only here, so the 16-bit pattern
    // 0xFFFE gives -2.
    return static_cast<S>(value);
  }
}

// One sample at p as the buffer stores it.
template <int Bits, bool FloatingPoint, bool BigEndian, bool Wide = false>
float ConvertSample(unsigned char const* p) {
  auto const v = LoadInteger<Bits / 8, BigEndian, Wide>(p);
  if constexpr (Bits == 8) {
    // Byte 127 is silence: 0 gives about -1.0 and 254 about 1.0.
    return static_cast<float>(static_cast<int>(v) - 127) * Scale8;
  } else if constexpr (Bits == 16) {
    return static_cast<float>(v) * Scale16;
  } else if constexpr (Bits == 24) {
    return static_cast<float>(v) * Scale24;
  } else if constexpr (Bits == 32 && FloatingPoint) {
    // The bits pass through unscaled and unclamped, so values beyond 1.0 and NaN reach the buffer
    // as they are.
    return std::bit_cast<float>(v);
  } else if constexpr (Bits == 32) {
    // A double holds every 32-bit integer exactly, whereas a float would already round above 2^24
    // before the scaling.
    return static_cast<float>(static_cast<double>(v) * Scale32Double);
  } else if constexpr (FloatingPoint) {
    return static_cast<float>(std::bit_cast<double>(v));
  } else {
    return static_cast<float>(static_cast<double>(v) * Scale64);
  }
}

// Frame by frame into `filled` channels; Channels is that count when fixed, 0 when not.
template <int Bits, bool FloatingPoint, bool BigEndian, int Channels, bool Wide>
void ConvertFrames(unsigned char const* p, long long frameBytes, float* const* out, int filled, int first, int end) {
  constexpr int Bytes = Bits / 8;
  // The product is computed in 64 bits because frameBytes is long long, so large sources do not
  // overflow an int offset.
  p += first * frameBytes;
  if constexpr (Channels == 1) {
    float* o = out[0];
    for (int i = first; i < end; ++i, p += frameBytes) o[i] = ConvertSample<Bits, FloatingPoint, BigEndian, Wide>(p);
  } else if constexpr (Channels == 2) {
    float* l = out[0];
    float* r = out[1];
    for (int i = first; i < end; ++i, p += frameBytes) {
      l[i] = ConvertSample<Bits, FloatingPoint, BigEndian, Wide>(p);
      r[i] = ConvertSample<Bits, FloatingPoint, BigEndian, Wide>(p + Bytes);
    }
  } else {
    for (int i = first; i < end; ++i, p += frameBytes) {
      // Only the first `filled` samples of a frame are read; the stride frameBytes steps over the
      // rest.
      for (int c = 0; c < filled; ++c) out[c][i] = ConvertSample<Bits, FloatingPoint, BigEndian, Wide>(p + c * Bytes);
    }
  }
}

template <int Bits, bool FloatingPoint, bool BigEndian, int Channels>
void ConvertFrames(unsigned char const* p, long long frameBytes, float* const* out, int filled, int frames) {
  if constexpr (Bits == 24) {
    // Four-byte loads for every frame but the last: a next frame follows, so the extra byte exists.
    ConvertFrames<Bits, FloatingPoint, BigEndian, Channels, true>(p, frameBytes, out, filled, 0, frames - 1);
    // The last frame is read byte by byte, since its final sample may end the source. At least one
    // frame is required: with zero, this call would start at index -1. With one, the wide call
    // above does nothing.
    ConvertFrames<Bits, FloatingPoint, BigEndian, Channels, false>(p, frameBytes, out, filled, frames - 1, frames);
  } else {
    ConvertFrames<Bits, FloatingPoint, BigEndian, Channels, false>(p, frameBytes, out, filled, 0, frames);
  }
}

template <int Bits, bool FloatingPoint, bool BigEndian>
void ConvertFrames(unsigned char const* p, long long frameBytes, float* const* out, int filled, int frames) {
  // Turns the run-time channel count into a template argument, so mono and stereo run without an
  // inner channel loop. Other counts pass 0 and loop over `filled`.
  switch (filled) {
    case 1:
      return ConvertFrames<Bits, FloatingPoint, BigEndian, 1>(p, frameBytes, out, filled, frames);
    case 2:
      return ConvertFrames<Bits, FloatingPoint, BigEndian, 2>(p, frameBytes, out, filled, frames);
    default:
      return ConvertFrames<Bits, FloatingPoint, BigEndian, 0>(p, frameBytes, out, filled, frames);
  }
}

// 16-bit little-endian stereo, the commonest form (decoded MPEG audio, most WAV files), four
// frames at a time: a 32-bit lane holds one frame, left in its low half, so shifts split and
// sign-extend the channels. The products are the scalar path's exactly.
void ConvertStereo16(unsigned char const* p, int frames, float* left, float* right) {
  __m128 const scale = _mm_set1_ps(Scale16);
  int i = 0;
  for (; i + 4 <= frames; i += 4) {
    // The load accepts unaligned sources, and the size_t offset keeps 4 * i from overflowing an
    // int.
    __m128i const x = _mm_loadu_si128(reinterpret_cast<__m128i const*>(p + 4 * static_cast<std::size_t>(i)));
    // Shifting left first discards the right sample. Bytes FF FF 01 00 form the lane 0x0001FFFF,
    // which gives left -1 here and right 1 below.
    __m128i const l = _mm_srai_epi32(_mm_slli_epi32(x, 16), 16);
    __m128i const r = _mm_srai_epi32(x, 16);
    _mm_storeu_ps(left + i, _mm_mul_ps(_mm_cvtepi32_ps(l), scale));
    _mm_storeu_ps(right + i, _mm_mul_ps(_mm_cvtepi32_ps(r), scale));
  }
  float* const out[2] = {left, right};
  // Finishes the zero to three remaining frames. The pointer stays at the start of the source
  // because the callee advances it by i frames itself.
  ConvertFrames<16, false, false, 2, false>(p, 4, out, 2, i, frames);
}

template <bool BigEndian>
void ConvertFrames(int bits, bool fp, unsigned char const* p, long long frameBytes, float* const* out, int filled,
                   int frames) {
  // The floating-point flag matters only for 32 and 64 bits; narrower samples are always read as
  // integers. Every width not listed is treated as 64, so callers must have checked it.
  switch (bits) {
    case 8:
      return ConvertFrames<8, false, BigEndian>(p, frameBytes, out, filled, frames);
    case 16:
      return ConvertFrames<16, false, BigEndian>(p, frameBytes, out, filled, frames);
    case 24:
      return ConvertFrames<24, false, BigEndian>(p, frameBytes, out, filled, frames);
    case 32:
      return fp ? ConvertFrames<32, true, BigEndian>(p, frameBytes, out, filled, frames)
                : ConvertFrames<32, false, BigEndian>(p, frameBytes, out, filled, frames);
    default:
      return fp ? ConvertFrames<64, true, BigEndian>(p, frameBytes, out, filled, frames)
                : ConvertFrames<64, false, BigEndian>(p, frameBytes, out, filled, frames);
  }
}

}  // namespace

// Forwards to ConvertSamples with little-endian byte order.
void MAudioBuffer::Convert(void const* source, int byteCount, int bitsPerSample, int channels, char floatingPoint,
                           int skipped) {
  ConvertSamples(source, byteCount, bitsPerSample, channels, floatingPoint, skipped, false);
}

// Derives the frame count from the byte count, sizes the buffer to it and lets ConvertInto fill
// the channels. The width is checked before Allocate, so a bad one is reported before the buffer
// is touched.
void MAudioBuffer::ConvertSamples(void const* source, long long byteCount, int bitsPerSample, int channels,
                                  char floatingPoint, int skipped, bool bigEndian) {
  if (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32 && bitsPerSample != 64) {
    MThrowText(MString("Invalid source bitrate."), 0);
  }
  // Skipped samples follow the stored channels in each frame and only widen the stride; a negative
  // count means none.
  long long const perFrame = static_cast<long long>(channels) + (skipped > 0 ? skipped : 0);
  long long const frameBytes = perFrame * (bitsPerSample / 8);
  // An incomplete last frame is dropped: 1003 bytes of 16-bit stereo give 250 frames and leave 3
  // bytes unread. The first test also prevents a division by zero.
  int const frames =
      frameBytes > 0 && byteCount > 0 ? static_cast<int>(std::min<long long>(byteCount / frameBytes, INT_MAX)) : 0;
  Allocate(channels, frames);
  // Allocate runs even for an empty source, but ConvertInto must not, because its 24-bit path
  // needs at least one frame.
  if (frames == 0 || channelCount_ <= 0) return;
  ConvertInto(source, frames, bitsPerSample, channels, floatingPoint, skipped, bigEndian, channels_, channelCount_);
}

// Chooses the fastest path that fits the layout and falls back to the frame loops. It checks
// nothing itself: the source must hold `frames` whole frames, and outChannels must not exceed the
// samples in one frame.
void MAudioBuffer::ConvertInto(void const* source, int frames, int bitsPerSample, int channels, char floatingPoint,
                               int skipped, bool bigEndian, float* const* out, int outChannels) {
  int const bytesPerSample = bitsPerSample / 8;
  long long const perFrame = static_cast<long long>(channels) + (skipped > 0 ? skipped : 0);
  long long const frameBytes = perFrame * bytesPerSample;
  auto const* bytes = static_cast<unsigned char const*>(source);
  bool const fp = floatingPoint != 0;
  // One sample per frame, skipped ones included, means the source is a contiguous array that
  // whole-array kernels can take. Widths of 8, 24 and 64 bits leave the switch for the general
  // path.
  if (!bigEndian && perFrame == 1 && outChannels == 1) {
    switch (bitsPerSample) {
      case 16:
        mksConvert_16s32f(static_cast<mk16s const*>(source), out[0], frames);
        mksMulC_32f_I(Scale16, out[0], frames);
        return;
      case 32:
        if (fp) {
          mksCopy_32f(static_cast<mk32f const*>(source), out[0], frames);
        } else {
          // Converts to float first and scales in place, so large values round twice, unlike the
          // double product in ConvertSample.
          mksConvert_32s32f(static_cast<mk32s const*>(source), out[0], frames);
          mksMulC_32f_I(Scale32, out[0], frames);
        }
        return;
      default:
        break;
    }
  }
  if (!bigEndian && bitsPerSample == 16 && perFrame == 2 && outChannels == 2) {
    ConvertStereo16(bytes, frames, out[0], out[1]);
    return;
  }
  // Fixes the byte order as a template argument, so no sample tests it at run time.
  if (bigEndian) {
    ConvertFrames<true>(bitsPerSample, fp, bytes, frameBytes, out, outChannels, frames);
  } else {
    ConvertFrames<false>(bitsPerSample, fp, bytes, frameBytes, out, outChannels, frames);
  }
}
