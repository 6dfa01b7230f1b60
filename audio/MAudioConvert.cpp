// MAudioBuffer::Convert: interleaved integer or floating-point samples into the float channels.
#include <bit>
#include <cstdint>
#include <cstring>

#include "audio/MAudioBuffer.h"
#include "core/MError.h"
#include "kernels/mksArith.h"
#include "kernels/mksConvert.h"
#include "kernels/mksCopy.h"

namespace {

// The scales are fixed by bit pattern: stored files and callers compare against these exact floats.
float const Scale8 = std::bit_cast<float>(0x3C010204u);   // about 1/127
float const Scale16 = std::bit_cast<float>(0x38000100u);  // about 1/32767
float const Scale24 = std::bit_cast<float>(0x34000001u);  // about 1/8388607
float const Scale32 = std::bit_cast<float>(0x30000001u);  // about 1/2147483647
double const Scale32Double = 4.6566131506331653e-10;
double const Scale64 = 1.0842021724855044e-19;  // 2^-63

template <class T>
T LoadLE(unsigned char const* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

int Load24(unsigned char const* p) {
  auto const word = static_cast<std::uint32_t>(p[2]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
                    static_cast<std::uint32_t>(p[0]) << 8;
  return static_cast<std::int32_t>(word) >> 8;
}

// One sample at p as the buffer stores it.
template <int Bits, bool FloatingPoint>
float ConvertSample(unsigned char const* p) {
  if constexpr (Bits == 8) {
    return static_cast<float>(static_cast<int>(p[0]) - 127) * Scale8;
  } else if constexpr (Bits == 16) {
    return static_cast<float>(LoadLE<std::int16_t>(p)) * Scale16;
  } else if constexpr (Bits == 24) {
    return static_cast<float>(Load24(p)) * Scale24;
  } else if constexpr (Bits == 32 && FloatingPoint) {
    return LoadLE<float>(p);
  } else if constexpr (Bits == 32) {
    return static_cast<float>(static_cast<double>(LoadLE<std::int32_t>(p)) * Scale32Double);
  } else if constexpr (FloatingPoint) {
    return static_cast<float>(LoadLE<double>(p));
  } else {
    return static_cast<float>(static_cast<double>(LoadLE<std::int64_t>(p)) * Scale64);
  }
}

// One channel's samples, every stride bytes from p.
template <int Bits, bool FloatingPoint>
void ConvertColumn(unsigned char const* p, long long stride, float* out, int frames) {
  for (int i = 0; i < frames; ++i, p += stride) out[i] = ConvertSample<Bits, FloatingPoint>(p);
}

void ConvertColumn(int bits, bool fp, unsigned char const* p, long long stride, float* out, int frames) {
  switch (bits) {
    case 8: return ConvertColumn<8, false>(p, stride, out, frames);
    case 16: return ConvertColumn<16, false>(p, stride, out, frames);
    case 24: return ConvertColumn<24, false>(p, stride, out, frames);
    case 32: return fp ? ConvertColumn<32, true>(p, stride, out, frames) : ConvertColumn<32, false>(p, stride, out, frames);
    default: return fp ? ConvertColumn<64, true>(p, stride, out, frames) : ConvertColumn<64, false>(p, stride, out, frames);
  }
}

}  // namespace

void MAudioBuffer::Convert(void const* source, int byteCount, int bitsPerSample, int channels, char floatingPoint,
                           int skipped) {
  if (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32 && bitsPerSample != 64) {
    MThrowText(MString("Invalid source bitrate."), 0);
  }
  int const bytesPerSample = bitsPerSample / 8;
  long long const perFrame = static_cast<long long>(channels) + (skipped > 0 ? skipped : 0);
  long long const frameBytes = perFrame * bytesPerSample;
  int const frames = frameBytes > 0 && byteCount > 0 ? static_cast<int>(byteCount / frameBytes) : 0;
  Allocate(channels, frames);
  if (frames == 0 || channelCount_ <= 0) return;

  auto const* bytes = static_cast<unsigned char const*>(source);
  bool const fp = floatingPoint != 0;
  int const filled = channelCount_;
  bool const plain = perFrame == filled;

  if (plain && filled == 1) {
    switch (bitsPerSample) {
      case 16:
        mksConvert_16s32f(static_cast<mk16s const*>(source), channels_[0], frames);
        mksMulC_32f_I(Scale16, channels_[0], frames);
        return;
      case 32:
        if (fp) {
          mksCopy_32f(static_cast<mk32f const*>(source), channels_[0], frames);
        } else {
          mksConvert_32s32f(static_cast<mk32s const*>(source), channels_[0], frames);
          mksMulC_32f_I(Scale32, channels_[0], frames);
        }
        return;
      default:
        break;
    }
  }
  if (plain && filled == 2 && (bitsPerSample == 16 || (bitsPerSample == 32 && fp))) {
    float* left = channels_[0];
    float* right = channels_[1];
    if (bitsPerSample == 16) {
      for (int i = 0; i < frames; ++i) {
        left[i] = static_cast<float>(LoadLE<std::int16_t>(bytes + 4 * i)) * Scale16;
        right[i] = static_cast<float>(LoadLE<std::int16_t>(bytes + 4 * i + 2)) * Scale16;
      }
    } else {
      for (int i = 0; i < frames; ++i) {
        left[i] = LoadLE<float>(bytes + 8 * i);
        right[i] = LoadLE<float>(bytes + 8 * i + 4);
      }
    }
    return;
  }
  for (int c = 0; c < filled; ++c) {
    float* out = channels_[c];
    unsigned char const* p = bytes + static_cast<long long>(c) * bytesPerSample;
    ConvertColumn(bitsPerSample, fp, p, frameBytes, out, frames);
  }
}
