#pragma once
// Window kernels shared by the form files (included before their target pragma). `long double`
// is the x87 80-bit extended format: an element times an extended weight is formed in extended
// and rounded once to single on the store.

#include <emmintrin.h>

#include <cmath>
#include <cstring>

#include "kernels/MKernelTypes.h"

namespace {
namespace win {

[[gnu::always_inline]] inline mk32f Ld(const mk32f* p) {
  mk32f v;
  std::memcpy(&v, p, 4);
  return v;
}
[[gnu::always_inline]] inline void St(mk32f* p, mk32f v) { std::memcpy(p, &v, 4); }
[[gnu::always_inline]] inline void ScaleExt(mk32f* p, long double w) {
  St(p, static_cast<mk32f>(Ld(p) * w));
}
[[gnu::always_inline]] inline __m128 Reverse(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }

// Four weights for indices k..k+3: the left four elements take them in order, the right four
// (last-k-3 .. last-k) in reverse order.
[[gnu::always_inline]] inline void ApplyBlock(mk32f* first, mk32f* last, int k, __m128 w) {
  _mm_storeu_ps(first + k, _mm_mul_ps(_mm_loadu_ps(first + k), w));
  _mm_storeu_ps(last - k - 3, _mm_mul_ps(_mm_loadu_ps(last - k - 3), Reverse(w)));
}

constexpr double kTwoPi = 6.283185307179586;
constexpr double kFourPi = 12.566370614359172;

// Bartlett: w(k) = k * s. Long windows (h > 640) run the weight as an exact extended sum; shorter
// ones keep four single-precision weights stepped by 4s, and the last h mod 4 pairs continue in
// extended from the weight the next block would have used.
[[gnu::always_inline]] inline void Bartlett(mk32f* first, mk32f* last, int h, mk32f s) {
  int k = 0;
  mk32f next = 0.0f;
  if (h <= 640 && h >= 4) {
    __m128 w = _mm_setr_ps(0.0f * s, 1.0f * s, 2.0f * s, 3.0f * s);
    const __m128 step = _mm_set1_ps(4.0f * s);
    for (; h - k >= 4; k += 4) {
      ApplyBlock(first, last, k, w);
      w = _mm_add_ps(w, step);
    }
    next = _mm_cvtss_f32(w);
  }
  long double w = next;
  for (; k < h; ++k) {
    ScaleExt(first + k, w);
    ScaleExt(last - k, w);
    w += s;
  }
}

// Hann: c(k) = 0.5 cos(k theta); c(0..3) formed in extended and kept as doubles, then
// c(k+4) = u * c(k+2) - c(k) in double for the even and odd sequences together;
// w(k) = single(0.5 - c(k)), applied in single.
[[gnu::always_inline]] inline void Hann(const mk32f* srcFirst, const mk32f* srcLast, mk32f* dstFirst,
                                        mk32f* dstLast, int len, double b, double t, double u) {
  const int h = len / 2;
  const long double c1 = 0.5L * t - b;
  const long double c2 = c1 * t - 0.5L;
  const long double c3 = t * c2 - c1;
  __m128d cur = _mm_setr_pd(0.5, static_cast<double>(c1));
  __m128d nxt = _mm_setr_pd(static_cast<double>(c2), static_cast<double>(c3));
  const __m128d uu = _mm_set1_pd(u), half = _mm_set1_pd(0.5);
  int k = 0;
  for (; h - k >= 2; k += 2) {
    const __m128 w = _mm_cvtpd_ps(_mm_sub_pd(half, cur));
    const mk32f w0 = _mm_cvtss_f32(w), w1 = _mm_cvtss_f32(_mm_shuffle_ps(w, w, 1));
    St(dstFirst + k, Ld(srcFirst + k) * w0);
    St(dstFirst + k + 1, Ld(srcFirst + k + 1) * w1);
    St(dstLast - k, Ld(srcLast - k) * w0);
    St(dstLast - k - 1, Ld(srcLast - k - 1) * w1);
    const __m128d after = _mm_sub_pd(_mm_mul_pd(nxt, uu), cur);
    cur = nxt;
    nxt = after;
  }
  if (k < h) {
    const mk32f w0 = static_cast<mk32f>(0.5 - _mm_cvtsd_f64(cur));
    St(dstFirst + k, Ld(srcFirst + k) * w0);
    St(dstLast - k, Ld(srcLast - k) * w0);
  }
  if ((len & 1) != 0) St(dstFirst + h, Ld(srcFirst + h));
}

// Blackman: y(k) = 0.5 cos(k theta) by y(k+1) = t * y(k) - y(k-1) in extended, y(-1) = b,
// y(0) = 0.5; w = (K - y) - 4 alpha y^2 with K = alpha + 0.5. Long windows (h > 512) stay in
// extended; shorter ones round y to single and form four weights at a time in single, and the
// last h mod 4 pairs use the single y in the extended formula. The ends become +0.0.
[[gnu::always_inline]] inline void Blackman(mk32f* first, mk32f* last, mk32f alpha, int h, double b, double t) {
  long double prev = b, y = 0.5L;
  const long double kExt = static_cast<long double>(alpha) + 0.5L;
  const long double m4Ext = static_cast<long double>(alpha) * 4.0L;
  int k = 0;
  if (h > 512) {
    for (; k < h; ++k) {
      const long double w = (kExt - y) - ((y * y) * m4Ext);
      ScaleExt(first + k, w);
      ScaleExt(last - k, w);
      const long double nx = t * y - prev;
      prev = y;
      y = nx;
    }
  } else {
    const __m128 kS = _mm_set1_ps(alpha + 0.5f);
    const __m128 mS = _mm_set1_ps(-(alpha * 4.0f));
    for (; h - k >= 4; k += 4) {
      alignas(16) mk32f ys[4];
      for (mk32f& v : ys) {
        v = static_cast<mk32f>(y);
        const long double nx = t * y - prev;
        prev = y;
        y = nx;
      }
      const __m128 yv = _mm_load_ps(ys);
      ApplyBlock(first, last, k, _mm_add_ps(_mm_mul_ps(mS, _mm_mul_ps(yv, yv)), _mm_sub_ps(kS, yv)));
    }
    for (; k < h; ++k) {
      const long double ys = static_cast<mk32f>(y);
      const long double w = (kExt - ys) - ((ys * ys) * m4Ext);
      ScaleExt(first + k, w);
      ScaleExt(last - k, w);
      const long double nx = t * y - prev;
      prev = y;
      y = nx;
    }
  }
  St(first, 0.0f);
  St(last, 0.0f);
}

// Null array -8, fewer than 3 elements -6; three elements: +0.0 at both ends. Returns 1 when
// the kernel is still to run.
[[gnu::always_inline]] inline int Check(mk32f* p, int len, int* status) {
  if (p == nullptr) {
    *status = mkStsNullPtrErr;
    return 0;
  }
  if (len < 3) {
    *status = mkStsSizeErr;
    return 0;
  }
  *status = mkStsNoErr;
  if (len == 3) {
    St(p, 0.0f);
    St(p + 2, 0.0f);
    return 0;
  }
  return 1;
}

}  // namespace win
}  // namespace
