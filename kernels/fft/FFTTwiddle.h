#pragma once
// Twiddle tables of the real FFT, written once for every form. Sines and cosines are evaluated
// only for one quarter wave, the base table of base order a: B[i] = sin(2*pi*i/2^a),
// i = 0 .. 2^a/4. Every other entry is a copy of a base value or its negation formed as 0 - x,
// so no derived table holds -0.0.
//
// Radix-4 twiddle table for 2^d complex points: records in the order the passes read them.
// A radix-4 record of block length L holds, per group of four k (k = 0 .. L/4 - 1), the real
// parts of W^k, their imaginary parts, then the same for W^2k and W^3k, W = exp(-2*pi*i/L).
// A radix-2 record of length L holds, per group of four k (k = 0 .. L/2 - 1), the real then the
// imaginary parts of exp(-2*pi*i*k/L). The form traits F choose the records of an odd d:
// F::kOddRadix2First gives radix-4 records for L = 32, 128, .., D; otherwise radix-4 records for
// L = 16, 64, .., D/2 and a radix-2 record for L = D.

#include <cmath>
#include <cstdint>

#include "kernels/fft/FFTTwiddleTables.h"

namespace {
namespace fft::twiddle {

inline constexpr int kFixBaseOrder = 10;

template <class T>
[[gnu::always_inline]] inline T* NextBoundary(T* p) {
  return reinterpret_cast<T*>((reinterpret_cast<std::uintptr_t>(p) + 31) & ~std::uintptr_t(31));
}

// Base table of order a at t.
inline float* InitBase(int a, float* t) {
  const std::int64_t N = std::int64_t(1) << a, Q = N / 4;
  if (a > kFixBaseOrder) {
    double const step = 6.283185307179586 / double(N);
    // Above the first eighth the cosine of the complementary angle, never sin near pi/2.
    for (std::int64_t i = 0; i <= N / 8; ++i) t[i] = static_cast<float>(std::sin(double(i) * step));
    for (std::int64_t i = N / 8 + 1; i <= Q; ++i) t[i] = static_cast<float>(std::cos(double(Q - i) * step));
  } else {
    int const stride = 1 << (kFixBaseOrder - a);
    for (std::int64_t i = 0; i < Q; ++i) t[i] = ::fft_fix_twiddle_table_32f[i * stride];
    t[Q] = 1.0f;
  }
  return NextBoundary(t + Q + 1);
}

struct Twiddle {
  float re, im;  // cos x, -sin x
};

// The twiddle of angle 2*pi*e/2^a from the base table of order a; e < 3/4 of 2^a.
[[gnu::always_inline]] inline Twiddle Lookup(float const* B, int a, std::int64_t e) {
  const std::int64_t Q = (std::int64_t(1) << a) / 4;
  if (e <= Q) return {B[Q - e], 0.0f - B[e]};
  if (e <= 2 * Q) return {0.0f - B[e - Q], 0.0f - B[2 * Q - e]};
  return {0.0f - B[3 * Q - e], B[e - 2 * Q]};
}

// One radix-4 record of length 2^i; returns its end.
inline float* Radix4Record(int i, float const* base, int baseOrder, float* t) {
  const std::int64_t L = std::int64_t(1) << i;
  int const shift = baseOrder - i;
  for (std::int64_t g = 0; g < L / 16; ++g, t += 24) {
    for (int m = 1; m <= 3; ++m) {
      for (int j = 0; j < 4; ++j) {
        const Twiddle w = Lookup(base, baseOrder, (m * (4 * g + j)) << shift);
        t[8 * (m - 1) + j] = w.re;
        t[8 * (m - 1) + 4 + j] = w.im;
      }
    }
  }
  return t;
}

// One radix-2 record of length 2^i; returns its end.
inline float* Radix2Record(int i, float const* base, int baseOrder, float* t) {
  const std::int64_t L = std::int64_t(1) << i;
  int const shift = baseOrder - i;
  for (std::int64_t g = 0; g < L / 8; ++g, t += 8) {
    for (int j = 0; j < 4; ++j) {
      const Twiddle w = Lookup(base, baseOrder, (4 * g + j) << shift);
      t[j] = w.re;
      t[4 + j] = w.im;
    }
  }
  return t;
}

// Radix-4 twiddle table for 2^d complex points (baseOrder >= d + 1); returns t + 2 * 2^d floats,
// the table region, of which the records fill all but 32 bytes (64 for odd d with the radix-2
// step first).
template <class F>
float* InitRadix4Table(int d, float const* base, int baseOrder, float* t) {
  if (d <= 3) return t;
  float* const end = t + 2 * (std::int64_t(1) << d);
  if (d % 2 == 0) {
    for (int i = 4; i <= d; i += 2) t = Radix4Record(i, base, baseOrder, t);
  } else if (F::kOddRadix2First) {
    for (int i = 5; i <= d; i += 2) t = Radix4Record(i, base, baseOrder, t);
  } else {
    for (int i = 4; i < d; i += 2) t = Radix4Record(i, base, baseOrder, t);
    Radix2Record(d, base, baseOrder, t);
  }
  return end;
}

}  // namespace fft::twiddle
}  // namespace
