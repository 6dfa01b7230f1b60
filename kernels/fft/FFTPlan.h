#pragma once
// The plan of the blocked complex transform and its tables, written once for every form.
//
// A level of complex order n splits its 2^n points into 2^k rows (k = F::kBlkOrder[n - 9]) of
// 2^c columns (c = n - k): the row transforms, then k/2 radix-4 passes over strips of
// s = 2^(buf - k) columns (buf = F::kBufOrder[n - 9]). A row transform of c >= F::kLevelMinC
// points is itself a level; otherwise it is a radix-4 transform with its radix-4 twiddle table.
//
// Placement behind the bit-reversal table: the innermost radix-4 table (twdTab) at the next
// 32-byte boundary, then the level tables innermost first, 4 * 2^n bytes each (stepTwdTab[depth],
// depth 0 outermost). A level table holds, strip after strip, for each pass j = 1 .. k/2 and
// u = 0 .. 4^(j-1) - 1 (half of them in the last pass), for each group of four columns, the
// twiddles of P, 2P and 3P (only P and 2P in the last pass), P = u * 2^c + column, over
// L_j = 2^(c + 2j): four cosines, then four negated sines.

#include <algorithm>
#include <cstdint>

#include "kernels/fft/FFTBitRev.h"
#include "kernels/fft/FFTTwiddle.h"
#include "kernels/fft/mksFFT.h"

namespace {
namespace fft::plan {

inline constexpr int kFirstPlanOrder = 9;
inline constexpr int kTileExponent = 6;           // 64 x 64 tiles of the blocked bit reversal
inline constexpr std::int64_t kTileWork = 65536;  // two tiles of complex values

template <class F>
int RowOrder(int n) {
  return F::kBlkOrder[n - kFirstPlanOrder];
}
template <class F>
int BufOrder(int n) {
  return F::kBufOrder[n - kFirstPlanOrder];
}
// The blocked bit-reversal table serves orders from here on.
template <class F>
bool BlockedBitRev(int d) {
  return d >= F::kLevelMinC + 1;
}

template <class T>
[[gnu::always_inline]] inline mk32u OffsetIn(FFTSpec_R_32f const* spec, const T* p) {
  return static_cast<mk32u>(reinterpret_cast<char const*>(p) - reinterpret_cast<char const*>(spec));
}

// One level table for order n with row order k, strip exponent buf; returns its reserved end.
inline float* LevelTable(int n, int k, int buf, float const* base, int baseOrder, float* t) {
  float* const end = t + (std::int64_t(1) << n);
  int const c = n - k;
  const std::int64_t cols = std::int64_t(1) << c, s = std::int64_t(1) << (buf - k);
  for (std::int64_t g = 0; g < cols; g += s) {
    for (int j = 1; j <= k / 2; ++j) {
      bool const last = j == k / 2;
      const std::int64_t us = (std::int64_t(1) << (2 * (j - 1))) / (last ? 2 : 1);
      int const shift = baseOrder - c - 2 * j;
      for (std::int64_t u = 0; u < us; ++u) {
        for (std::int64_t q = 0; q < s / 4; ++q) {
          for (int m = 1; m <= (last ? 2 : 3); ++m, t += 8) {
            for (int i = 0; i < 4; ++i) {
              const std::int64_t P = u * cols + g + 4 * q + i;
              const twiddle::Twiddle w = twiddle::Lookup(base, baseOrder, (m * P) << shift);
              t[i] = w.re;
              t[4 + i] = w.im;
            }
          }
        }
      }
    }
  }
  return end;
}

// Builds the level of order n at `depth` and what it nests, from t; returns the end of its
// level table.
template <class F>
float* Step(FFTSpec_R_32f* spec, int n, float const* base, int baseOrder, int depth, float* t) {
  int const k = RowOrder<F>(n), c = n - k, buf = BufOrder<F>(n);
  if (c < F::kLevelMinC) {
    spec->twdTab = OffsetIn(spec, t);
    t = twiddle::InitRadix4Table<F>(c, base, baseOrder, t);
    spec->workBufSize = static_cast<mk32s>(8 * (std::int64_t(1) << c));
  } else {
    t = Step<F>(spec, c, base, baseOrder, depth + 1, t);
  }
  spec->stepTwdTab[depth] = OffsetIn(spec, t);
  float* end = LevelTable(n, k, buf, base, baseOrder, t);
  spec->workBufSize = static_cast<mk32s>(std::max<std::int64_t>(spec->workBufSize, 8 * (std::int64_t(1) << buf)));
  return end;
}

// The bit-reversal table, then the plan's tables, from t (the first byte after the header).
template <class F>
float* InitLarge(FFTSpec_R_32f* spec, int d, float const* base, int baseOrder, int* t) {
  int* next = BlockedBitRev<F>(d) ? bitrev::InitLarge(d, kTileExponent, t) : bitrev::InitNorm(d, t);
  float* end = Step<F>(spec, d, base, baseOrder, 0, reinterpret_cast<float*>(next));
  if (BlockedBitRev<F>(d)) spec->workBufSize = static_cast<mk32s>(std::max<std::int64_t>(spec->workBufSize, kTileWork));
  return end;
}

struct Sizes {
  std::int64_t spec = 0, init = 0, work = 0;
};

template <class F>
Sizes StepSizes(int n) {
  int const k = RowOrder<F>(n), c = n - k, buf = BufOrder<F>(n);
  Sizes s;
  if (c < F::kLevelMinC) {
    const std::int64_t row = 8 * (std::int64_t(1) << c);
    s.spec = (row + 39) & ~std::int64_t(31);
    s.work = (row + 31) & ~std::int64_t(31);
  } else {
    s = StepSizes<F>(c);
  }
  s.spec += 8 * (std::int64_t(1) << (n - 1));
  s.work = std::max<std::int64_t>(s.work, 8 * (std::int64_t(1) << buf));
  return s;
}

template <class F>
Sizes LargeSizes(int d) {
  Sizes s = StepSizes<F>(d);
  if (!BlockedBitRev<F>(d)) {
    s.spec += (4 * ((std::int64_t(1) << d) / 4) + 35) & ~std::int64_t(31);
  } else {
    s.spec += 4 * (std::int64_t(1) << (d - 12)) + 4128;
    s.work = std::max(s.work, kTileWork);
  }
  return s;
}

}  // namespace fft::plan
}  // namespace
