#pragma once
// Cosines of the small transforms: the float nearest to cos(2*pi*k/32), k = 0 .. 31. Every
// sine and every cosine of the 2-, 4-, 8-, 16- and 32-point kernels is one of these (sin x is
// cos(x - pi/2), and the nearest float of a value negated is the negated nearest float).

namespace {
namespace fft {

inline constexpr float kCosQuarter32[9] = {
    1.0f,           0x1.f6297cp-1f, 0x1.d906bcp-1f, 0x1.a9b662p-1f, 0x1.6a09e6p-1f,
    0x1.1c73b4p-1f, 0x1.87de2ap-2f, 0x1.8f8b84p-3f, 0.0f,
};

// cos(2*pi*k/32) for any integer k, with +0 where it is zero.
constexpr float Cos32(int k) {
  k &= 31;
  if (k <= 8) return kCosQuarter32[k];
  if (k < 16) return -kCosQuarter32[16 - k];
  if (k <= 24) return k == 24 ? 0.0f : -kCosQuarter32[k - 16];
  return kCosQuarter32[32 - k];
}
// sin(2*pi*k/32).
constexpr float Sin32(int k) { return Cos32(k - 8); }

// The real kernels' named constants: C_k_M = cos(2*pi*k/M), S_k_M = -sin(2*pi*k/M).
inline constexpr float C_1_8 = Cos32(4), S_1_8 = -Sin32(4);
inline constexpr float C_1_16 = Cos32(2), S_1_16 = -Sin32(2);
inline constexpr float C_3_16 = Cos32(6), S_3_16 = -Sin32(6);
inline constexpr float C_1_32 = Cos32(1), S_1_32 = -Sin32(1);
inline constexpr float C_3_32 = Cos32(3), S_3_32 = -Sin32(3);
inline constexpr float C_5_32 = Cos32(5), S_5_32 = -Sin32(5);
inline constexpr float C_7_32 = Cos32(7), S_7_32 = -Sin32(7);
inline constexpr float R2 = C_1_8 + C_1_8;  // sqrt(2), exactly twice C_1_8

}  // namespace fft
}  // namespace
