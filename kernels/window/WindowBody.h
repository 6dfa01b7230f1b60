#pragma once
// Window kernels and their checked entries, one body for every form: `Body<Isa>` is instantiated
// by WindowSse2.cpp, WindowSsse3.cpp and WindowSse41.cpp, which include this before their target
// pragma (the three forms are the same computation). `long double` is the x87 80-bit extended
// format: an element times an extended weight is formed in extended and rounded once to single
// on the store.
//
// The weights of a window depend only on the index, so each kernel computes them once and hands
// them to a placement (`Span`) that knows where the elements are: in place or from a source to a
// destination, one float per element or a complex pair of floats both scaled by the same weight.
// Every element is multiplied exactly once, so the placements give the same bits per element.

#include <emmintrin.h>

#include <cmath>
#include <cstring>

#include "kernels/MKernelTypes.h"
#include "kernels/simd/Sse2.h"

namespace {
namespace win {

using namespace mksimd;

constexpr double kTwoPi = 6.283185307179586;
constexpr double kFourPi = 12.566370614359172;

[[gnu::always_inline]] inline __m128 Reverse(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }

// Elements k and n-1-k of a window of n elements: `first`/`last` point at elements 0 and n-1 of
// the source (s) and the destination (d). Parts is 1 for floats, 2 for complex elements.
template <int Parts>
struct Span {
  mk32f const* sFirst;
  mk32f const* sLast;  // first float of the last element
  mk32f* dFirst;
  mk32f* dLast;

  // Pairs k and the mirrored one times an extended weight.
  [[gnu::always_inline]] void Ext(int k, long double w) const {
    for (int p = 0; p < Parts; ++p) {
      st(dFirst + Parts * k + p, static_cast<mk32f>(ld(sFirst + Parts * k + p) * w));
      st(dLast - Parts * k + p, static_cast<mk32f>(ld(sLast - Parts * k + p) * w));
    }
  }
  // Pair k and the mirrored one times a single weight, in single.
  [[gnu::always_inline]] void Single(int k, mk32f w) const {
    for (int p = 0; p < Parts; ++p) {
      st(dFirst + Parts * k + p, ld(sFirst + Parts * k + p) * w);
      st(dLast - Parts * k + p, ld(sLast - Parts * k + p) * w);
    }
  }
  // Four weights for pairs k..k+3: the left four elements take them in order, the right four
  // (last-k-3 .. last-k) in reverse order.
  [[gnu::always_inline]] void Block(int k, __m128 w) const {
    if constexpr (Parts == 1) {
      _mm_storeu_ps(dFirst + k, _mm_mul_ps(_mm_loadu_ps(sFirst + k), w));
      _mm_storeu_ps(dLast - k - 3, _mm_mul_ps(_mm_loadu_ps(sLast - k - 3), Reverse(w)));
    } else {
      alignas(16) mk32f ws[4];
      _mm_store_ps(ws, w);
      for (int j = 0; j < 4; ++j) Single(k + j, ws[j]);
    }
  }
  // The middle element of an odd length (weight 1): copied when out of place.
  [[gnu::always_inline]] void Middle(int h) const {
    if (dFirst == sFirst) return;
    for (int p = 0; p < Parts; ++p) st(dFirst + Parts * h + p, ld(sFirst + Parts * h + p));
  }
  // Elements 0 and n-1 set to +0.0.
  [[gnu::always_inline]] void ZeroEnds() const {
    for (int p = 0; p < Parts; ++p) {
      st(dFirst + p, 0.0f);
      st(dLast + p, 0.0f);
    }
  }
};

template <class T>
[[gnu::always_inline]] inline mk32f const* floats(const T* p) {
  return reinterpret_cast<mk32f const*>(p);
}
template <class T>
[[gnu::always_inline]] inline mk32f* floats(T* p) {
  return reinterpret_cast<mk32f*>(p);
}

// In place: source and destination are the same elements.
template <int Parts, class T>
[[gnu::always_inline]] inline Span<Parts> inPlace(T* first, T* last) {
  return {floats(first), floats(last), floats(first), floats(last)};
}
template <int Parts, class T>
[[gnu::always_inline]] inline Span<Parts> outOfPlace(const T* sFirst, const T* sLast, T* dFirst, T* dLast) {
  return {floats(sFirst), floats(sLast), floats(dFirst), floats(dLast)};
}

template <class Isa>
struct Body {
  // Bartlett: w(k) = k * s. Long windows (h > 640) run the weight as an exact extended sum;
  // shorter ones keep four single-precision weights stepped by 4s, and the last h mod 4 pairs
  // continue in extended from the weight the next block would have used.
  template <int Parts>
  [[gnu::always_inline]] static void Bartlett(Span<Parts> const& at, int h, mk32f s) {
    int k = 0;
    mk32f next = 0.0f;
    if (h <= 640 && h >= 4) {
      __m128 w = _mm_setr_ps(0.0f * s, 1.0f * s, 2.0f * s, 3.0f * s);
      const __m128 step = _mm_set1_ps(4.0f * s);
      for (; h - k >= 4; k += 4) {
        at.Block(k, w);
        w = _mm_add_ps(w, step);
      }
      next = _mm_cvtss_f32(w);
    }
    long double w = next;
    for (; k < h; ++k) {
      at.Ext(k, w);
      w += s;
    }
  }

  // Hann: c(k) = 0.5 cos(k theta); c(0..3) formed in extended and kept as doubles, then
  // c(k+4) = u * c(k+2) - c(k) in double for the even and odd sequences together;
  // w(k) = single(0.5 - c(k)), applied in single.
  template <int Parts>
  [[gnu::always_inline]] static void Hann(Span<Parts> const& at, int len, double b, double t, double u) {
    int const h = len / 2;
    long double const c1 = 0.5L * t - b;
    long double const c2 = c1 * t - 0.5L;
    long double const c3 = t * c2 - c1;
    __m128d cur = _mm_setr_pd(0.5, static_cast<double>(c1));
    __m128d nxt = _mm_setr_pd(static_cast<double>(c2), static_cast<double>(c3));
    const __m128d uu = _mm_set1_pd(u), half = _mm_set1_pd(0.5);
    int k = 0;
    for (; h - k >= 2; k += 2) {
      const __m128 w = _mm_cvtpd_ps(_mm_sub_pd(half, cur));
      const mk32f w0 = _mm_cvtss_f32(w), w1 = _mm_cvtss_f32(_mm_shuffle_ps(w, w, 1));
      at.Single(k, w0);
      at.Single(k + 1, w1);
      const __m128d after = _mm_sub_pd(_mm_mul_pd(nxt, uu), cur);
      cur = nxt;
      nxt = after;
    }
    if (k < h) at.Single(k, static_cast<mk32f>(0.5 - _mm_cvtsd_f64(cur)));
    if ((len & 1) != 0) at.Middle(h);
  }

  // Blackman: y(k) = 0.5 cos(k theta) by y(k+1) = t * y(k) - y(k-1) in extended, y(-1) = b,
  // y(0) = 0.5; w = (K - y) - 4 alpha y^2 with K = alpha + 0.5. Long windows (h > 512) stay in
  // extended; shorter ones round y to single and form four weights at a time in single, and the
  // last h mod 4 pairs use the single y in the extended formula. The ends become +0.0.
  template <int Parts>
  [[gnu::always_inline]] static void Blackman(Span<Parts> const& at, mk32f alpha, int h, double b, double t) {
    long double prev = b, y = 0.5L;
    long double const kExt = static_cast<long double>(alpha) + 0.5L;
    long double const m4Ext = static_cast<long double>(alpha) * 4.0L;
    int k = 0;
    if (h > 512) {
      for (; k < h; ++k) {
        long double const w = (kExt - y) - ((y * y) * m4Ext);
        at.Ext(k, w);
        long double const nx = t * y - prev;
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
          long double const nx = t * y - prev;
          prev = y;
          y = nx;
        }
        const __m128 yv = _mm_load_ps(ys);
        at.Block(k, _mm_add_ps(_mm_mul_ps(mS, _mm_mul_ps(yv, yv)), _mm_sub_ps(kS, yv)));
      }
      for (; k < h; ++k) {
        long double const ys = static_cast<mk32f>(y);
        long double const w = (kExt - ys) - ((ys * ys) * m4Ext);
        at.Ext(k, w);
        long double const nx = t * y - prev;
        prev = y;
        y = nx;
      }
    }
    at.ZeroEnds();
  }

  // ---- kernels ---------------------------------------------------------------------------------
  // In place: first and last element, h = n/2, the window's parameters. Out of place (`_2`):
  // source first and last, destination first and last, the full length n, the parameters; the
  // middle element of an odd length is copied. Complex (`fc`): both parts of an element take the
  // weight of its index. Lengths of 4 or more; nothing is checked.
  static void Bartlett32f(mk32f* first, mk32f* last, int h, mk32f slope) {
    Bartlett(inPlace<1>(first, last), h, slope);
  }
  static void Bartlett32f_2(mk32f const* sFirst, mk32f const* sLast, mk32f* dFirst, mk32f* dLast, int len,
                            mk32f slope) {
    Span<1> const at = outOfPlace<1>(sFirst, sLast, dFirst, dLast);
    Bartlett(at, len / 2, slope);
    if ((len & 1) != 0) at.Middle(len / 2);
  }
  static void Bartlett32fc(mk32fc* first, mk32fc* last, int h, mk32f slope) {
    Bartlett(inPlace<2>(first, last), h, slope);
  }
  static void Bartlett32fc_2(mk32fc const* sFirst, mk32fc const* sLast, mk32fc* dFirst, mk32fc* dLast, int len,
                             mk32f slope) {
    Span<2> const at = outOfPlace<2>(sFirst, sLast, dFirst, dLast);
    Bartlett(at, len / 2, slope);
    if ((len & 1) != 0) at.Middle(len / 2);
  }

  static void Hann32f(mk32f const* sFirst, mk32f const* sLast, mk32f* dFirst, mk32f* dLast, int len, double b, double t,
                      double u) {
    Hann(Span<1>{sFirst, sLast, dFirst, dLast}, len, b, t, u);
  }
  static void Hann32fc(mk32fc const* sFirst, mk32fc const* sLast, mk32fc* dFirst, mk32fc* dLast, int len, double b,
                       double t, double u) {
    Hann(outOfPlace<2>(sFirst, sLast, dFirst, dLast), len, b, t, u);
  }

  static void Blackman32f(mk32f* first, mk32f* last, mk32f alpha, int h, double b, double t) {
    Blackman(inPlace<1>(first, last), alpha, h, b, t);
  }
  static void Blackman32f_2(mk32f const* sFirst, mk32f const* sLast, mk32f* dFirst, mk32f* dLast, mk32f alpha, int len,
                            double b, double t) {
    Span<1> const at = outOfPlace<1>(sFirst, sLast, dFirst, dLast);
    Blackman(at, alpha, len / 2, b, t);
    if ((len & 1) != 0) at.Middle(len / 2);
  }
  static void Blackman32fc(mk32fc* first, mk32fc* last, mk32f alpha, int h, double b, double t) {
    Blackman(inPlace<2>(first, last), alpha, h, b, t);
  }
  static void Blackman32fc_2(mk32fc const* sFirst, mk32fc const* sLast, mk32fc* dFirst, mk32fc* dLast, mk32f alpha,
                             int len, double b, double t) {
    Span<2> const at = outOfPlace<2>(sFirst, sLast, dFirst, dLast);
    Blackman(at, alpha, len / 2, b, t);
    if ((len & 1) != 0) at.Middle(len / 2);
  }

  // ---- checked entries -------------------------------------------------------------------------
  // Null array -8, fewer than 3 elements -6; three elements: +0.0 at both ends. Returns 1 when
  // the kernel is still to run.
  static int Check(mk32f* p, int len, int* status) {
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
      st(p, 0.0f);
      st(p + 2, 0.0f);
      return 0;
    }
    return 1;
  }

  static int WinBartlett_32f_I(mk32f* srcDst, int len) {
    int status;
    if (!Check(srcDst, len, &status)) return status;
    const mk32f slope = static_cast<mk32f>(2.0 / static_cast<double>(len - 1));
    Bartlett32f(srcDst, srcDst + len - 1, len / 2, slope);
    return mkStsNoErr;
  }
  static int WinHann_32f_I(mk32f* srcDst, int len) {
    int status;
    if (!Check(srcDst, len, &status)) return status;
    double const c1 = std::cos(kTwoPi / static_cast<double>(len - 1));
    double const c2 = std::cos(kFourPi / static_cast<double>(len - 1));
    Hann32f(srcDst, srcDst + len - 1, srcDst, srcDst + len - 1, len, 0.5 * c1, c1 + c1, c2 + c2);
    return mkStsNoErr;
  }
  static int WinBlackman_32f_I(mk32f* srcDst, int len, mk32f alpha) {
    int status;
    if (!Check(srcDst, len, &status)) return status;
    double const c1 = std::cos(kTwoPi / static_cast<double>(len - 1));
    Blackman32f(srcDst, srcDst + len - 1, alpha, len / 2, 0.5 * c1, c1 + c1);
    return mkStsNoErr;
  }
};

}  // namespace win
}  // namespace
