/*
 * Computes expected threshold results one element at a time in scalar code. The real-valued
 * overloads forward to four file-local templates, split by float or integer arithmetic because
 * NaN, signed zero and integer negation need different care. The complex functions compare squared
 * magnitudes, so a square root is taken only for elements that must be rescaled. Each loop reads
 * element i before writing element i, so src and dst may be the same array.
 */
#include "kernels/threshold/ThresholdRef.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

template <class F>
void ltAbsFloat(const F* src, F* dst, int len, F level) {
  // The test is written as >= so that NaN fails it and reaches copysign. With level 2, -1.5 and
  // -0.0 both give -2.
  for (int i = 0; i < len; ++i) dst[i] = std::fabs(src[i]) >= level ? src[i] : std::copysign(level, src[i]);
}

template <class F>
void gtAbsFloat(const F* src, F* dst, int len, F level) {
  for (int i = 0; i < len; ++i) {
    F y = src[i] < level ? src[i] : level;
    dst[i] = y > -level ? y : -level;
  }
}

template <class I>
void ltAbsInt(const I* src, I* dst, int len, I level) {
  // Negating in 64 bits avoids overflow for the lowest value of I, which the cast wraps back to
  // itself; the range tested below is then empty and all elements are copied.
  const I negLevel = static_cast<I>(-static_cast<std::int64_t>(level));
  for (int i = 0; i < len; ++i) {
    I x = src[i];
    // Both bounds are strict and no absolute value is taken, since the lowest integer has none.
    // With level 5, -3 gives -5, 0 gives 5 and -5 stays.
    dst[i] = x > negLevel && x < level ? (x < 0 ? negLevel : level) : x;
  }
}

template <class I>
void gtAbsInt(const I* src, I* dst, int len, I level) {
  const I negLevel = static_cast<I>(-static_cast<std::int64_t>(level));
  for (int i = 0; i < len; ++i) {
    I y = src[i] < level ? src[i] : level;
    dst[i] = y > negLevel ? y : negLevel;
  }
}

}  // namespace

void ref_mksThresholdLTAbs(mk32f const* s, mk32f* d, int n, mk32f l) { ltAbsFloat(s, d, n, l); }
void ref_mksThresholdLTAbs(mk64f const* s, mk64f* d, int n, mk64f l) { ltAbsFloat(s, d, n, l); }
void ref_mksThresholdLTAbs(mk16s const* s, mk16s* d, int n, mk16s l) { ltAbsInt(s, d, n, l); }
void ref_mksThresholdLTAbs(mk32s const* s, mk32s* d, int n, mk32s l) { ltAbsInt(s, d, n, l); }
void ref_mksThresholdGTAbs(mk32f const* s, mk32f* d, int n, mk32f l) { gtAbsFloat(s, d, n, l); }
void ref_mksThresholdGTAbs(mk64f const* s, mk64f* d, int n, mk64f l) { gtAbsFloat(s, d, n, l); }
void ref_mksThresholdGTAbs(mk16s const* s, mk16s* d, int n, mk16s l) { gtAbsInt(s, d, n, l); }
void ref_mksThresholdGTAbs(mk32s const* s, mk32s* d, int n, mk32s l) { gtAbsInt(s, d, n, l); }

void ref_mksThresh_64fc(mk64f level, mk64fc const* src, mk64fc* dst, int len, int gtFlag) {
  double const l2 = level * level;
  for (int i = 0; i < len; ++i) {
    mk64fc x = src[i];
    double s = x.re * x.re + x.im * x.im;
    // NaN fails both comparisons, so such an element is copied unchanged.
    if (gtFlag != 0 ? s > l2 : s < l2) {
      // Zero has no direction to scale along and would divide by zero, so it becomes level on the
      // real axis.
      if (x.re == 0.0 && x.im == 0.0) {
        x = {level, 0.0};
      } else {
        // Rescaled by a power of two when re² + im² leaves the normal range.
        if (s < std::numeric_limits<double>::min() || std::isinf(s)) {
          // The factor brings the squares back into range: a component of 1e200 becomes about
          // 2.4e19. It needs no undoing, because s is recomputed from the scaled parts and f then
          // brings them to the level.
          double const k = std::isinf(s) ? std::ldexp(1.0, -600) : std::ldexp(1.0, 600);
          x.re *= k;
          x.im *= k;
          s = x.re * x.re + x.im * x.im;
        }
        // For level 10 and (3, 4), s is 25 and f is sqrt(100 / 25) = 2, giving (6, 8).
        double const f = std::sqrt(l2 / s);
        x.re *= f;
        x.im *= f;
      }
    }
    dst[i] = x;
  }
}

void ref_mksThresh_32fc(mk32f level, mk32fc const* src, mk32fc* dst, int len, int gtFlag) {
  float const l2 = level * level;
  for (int i = 0; i < len; ++i) {
    mk32fc x = src[i];
    float const s = x.re * x.re + x.im * x.im;
    // The negated >= sends NaN into the replacement branch when clipping below, unlike the 64fc
    // function.
    if (gtFlag != 0 ? s > l2 : !(s >= l2)) {
      if (x.re == 0.0f && x.im == 0.0f) {
        x = {level, 0.0f};
      } else if (std::isnan(s) || (s >= std::numeric_limits<float>::min() && !std::isinf(s))) {
        float const r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(s)));
        // One Newton-Raphson step refines the approximate r and multiplies by level. With level
        // 10, s 25 and r near 0.2, f is 1 * (3 - 1) = 2.
        float const f = (0.5f * level * r) * (3.0f - s * r * r);
        x.re *= f;
        x.im *= f;
      } else {
        // Squares of finite floats neither overflow nor underflow in double.
        double const dr = x.re, di = x.im;
        double const f = level / std::sqrt(dr * dr + di * di);
        x = {static_cast<float>(dr * f), static_cast<float>(di * f)};
      }
    }
    dst[i] = x;
  }
}

void ref_mksThresh_16sc(mk16s level, mk16sc const* src, mk16sc* dst, int len, int gtFlag) {
  const std::int64_t l2 = std::int64_t{level} * level;
  // Added before truncation, so clipping above drops the fraction and clipping below practically
  // rounds up. At level 5, (6, 6) becomes (3, 3) and (1, 1) becomes (4, 4).
  double const bias = gtFlag != 0 ? 1.25e-11 : 0.9999999999582077;
  auto part = [&](int c, double f) {
    std::int64_t t = static_cast<std::int64_t>(std::fabs(static_cast<double>(c)) * f + bias);
    if (c < 0) t = -t;
    // Saturation matters for level -32768: (1, 0) scales to 32768 and is stored as 32767.
    return static_cast<mk16s>(t > 32767 ? 32767 : t < -32768 ? -32768 : t);
  };
  for (int i = 0; i < len; ++i) {
    mk16sc x = src[i];
    const std::int64_t s = std::int64_t{x.re} * x.re + std::int64_t{x.im} * x.im;
    if (gtFlag != 0 ? s > l2 : s < l2) {
      if (s == 0) {
        x = {level, 0};
      } else {
        double const f = std::sqrt(static_cast<double>(l2) / static_cast<double>(s));
        x = {part(x.re, f), part(x.im, f)};
      }
    }
    dst[i] = x;
  }
}

void ref_mksThreshValue_64fc(mk64fc const* src, mk64fc* dst, int len, mk64f level, mk64fc value, bool above) {
  double const l2 = level * level;
  for (int i = 0; i < len; ++i) {
    double const s = src[i].re * src[i].re + src[i].im * src[i].im;
    // Strict comparisons keep an element exactly at the level, and also one whose s is NaN.
    dst[i] = (above ? s > l2 : s < l2) ? value : src[i];
  }
}

void ref_mksThreshValue_32fc(mk32fc const* src, mk32fc* dst, int len, mk32f level, mk32fc value, bool above) {
  float const l2 = level * level;
  for (int i = 0; i < len; ++i) {
    float const s = src[i].re * src[i].re + src[i].im * src[i].im;
    dst[i] = (above ? s > l2 : s < l2) ? value : src[i];
  }
}

void ref_mksThreshValue_16sc(mk16sc const* src, mk16sc* dst, int len, mk16s level, mk16sc value, bool above) {
  const std::int64_t l2 = std::int64_t{level} * level;
  for (int i = 0; i < len; ++i) {
    // Widening comes before the multiplication because (-32768, -32768) sums to 2^31, one more
    // than a signed 32-bit integer holds.
    const std::int64_t s = std::int64_t{src[i].re} * src[i].re + std::int64_t{src[i].im} * src[i].im;
    dst[i] = (above ? s > l2 : s < l2) ? value : src[i];
  }
}
