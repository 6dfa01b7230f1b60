/*
 * Computes IIR filter outputs in scalar loops, as biquad sections or at a general order N, for
 * float, double and integer samples. Table builders expand the coefficients so that four outputs
 * follow from the outputs before the group. The x kernels write feed-forward sums to a work array
 * w; the y kernels add the feedback, with past outputs at the front of y, and may hand each value
 * to a converting store. The single-sample functions keep their history in the state's delay line
 * instead. Floating-point addition is not associative, so the bracketing of each sum is part of
 * the result.
 */
#include "kernels/iir/IIRRef.h"

#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Conversions round with cvtss2si / cvtsd2si, which follow the caller's MXCSR.
int roundF(mk32f z) { return _mm_cvtss_si32(_mm_set_ss(z)); }
int roundD(mk64f z) { return _mm_cvtsd_si32(_mm_set_sd(z)); }

mk32f scaleF(int sf) {
  // Builds 2^-sf by lowering the exponent field: sf = 1 gives 0x3F000000, which is 0.5, and sf =
  // -1 wraps in unsigned arithmetic to 0x40000000, which is 2.0. The result is a normal number
  // only for sf from -127 to 126.
  const std::uint32_t bits = 0x3F800000u - (std::uint32_t(sf) << 23);
  mk32f f;
  std::memcpy(&f, &bits, 4);
  return f;
}
mk64f scaleD(int sf, int reserved = 0) {
  // The exponent field is 1023 - sf, so sf = 3 gives 1020 and a factor of 0.125. reserved fills
  // the low 32 mantissa bits. Being zero-extended it cannot reach the exponent, but a nonzero
  // value makes the factor slightly larger than the power of two.
  const std::uint64_t bits = (std::uint64_t(std::uint32_t(1023 - sf)) << 52) | std::uint32_t(reserved);
  mk64f d;
  std::memcpy(&d, &bits, 8);
  return d;
}

// Going through memcpy allows a read from any address, where a plain dereference would require
// alignment.
template <class T>
T ld(const T* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

bool onBoundary16(void const* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0; }

// One direct-form-1 output from the first column of the table; h = x[n-2], x[n-1], y[n-2], y[n-1].
mk32f df1Single(mk32f x, mk32f const* t, mk32f* h) {
  // The terms are added in another order than in df1Group, so the last bits of an output can
  // depend on which of the two computes it.
  const mk32f y = (((t[4] * h[1] + t[0] * h[0]) + t[24] * h[2]) + t[28] * h[3]) + t[8] * x;
  h[0] = h[1];
  h[1] = x;
  h[2] = h[3];
  h[3] = y;
  return y;
}

// Computes four outputs from the history and four inputs alone, because column l of the table
// already contains the effect of the l outputs before it. For l = 1, the weight of y[n-1] is t[29]
// = c0 * c0 + c1: output 0 has been substituted into the recurrence.
void df1Group(mk32f const* x, mk32f* y, mk32f const* t, mk32f* h) {
  mk32f out[4];
  for (int l = 0; l < 4; ++l) {
    const mk32f a = (((h[0] * t[l] + h[1] * t[4 + l]) + h[2] * t[24 + l]) + h[3] * t[28 + l]);
    out[l] = (a + (x[0] * t[8 + l] + x[1] * t[12 + l])) + (x[2] * t[16 + l] + x[3] * t[20 + l]);
  }
  h[0] = x[2];
  h[1] = x[3];
  h[2] = out[2];
  h[3] = out[3];
  for (int l = 0; l < 4; ++l) y[l] = out[l];
}

// Counts the single steps before pDst reaches a 16-byte boundary: a pointer 4 bytes past one gives
// 3. An address that is not a multiple of 4 never reaches one, so head ends at len and the whole
// run uses singles.
int df1Head(mk32f const* pDst, int len) {
  int head = 0;
  while (head < len && !onBoundary16(pDst + head)) ++head;
  return head;
}

// Runs head singles, then groups of four, then at most three singles. With len = 10 and head = 3,
// samples 0 to 2 are singles, 3 to 6 form one group and 7 to 9 are singles again. Moving these
// borders changes rounding, not the filter.
void df1Run(mk32f const* pSrc, mk32f* pDst, int len, int head, mk32f const* t, mk32f* hist) {
  mk32f h[4] = {hist[0], hist[1], hist[2], hist[3]};
  int i = 0;
  auto single = [&](int k) {
    const mk32f y = df1Single(ld(pSrc + k), t, h);
    std::memcpy(pDst + k, &y, sizeof y);
  };
  for (; i < head; ++i) single(i);
  for (; i + 4 <= len; i += 4) {
    // All four inputs are copied before df1Group stores an output, so pDst may equal pSrc.
    mk32f x[4] = {pSrc[i], pSrc[i + 1], pSrc[i + 2], pSrc[i + 3]};
    df1Group(x, pDst + i, t, h);
  }
  for (; i < len; ++i) single(i);
  for (int k = 0; k < 4; ++k) hist[k] = h[k];
}

// Biquad x kernels: (b'2·x[k] + b'1·x[k+1]) + b'0·x[k+2].
template <class T, class In>
void xBQ(In const* x, T* w, int len, const T* taps, int stride) {
  // x starts two samples before the one that belongs to w[0], so len + 2 samples are read. stride
  // is the distance between coefficients in taps; the float callers pass 4 and the double callers
  // 2.
  const T b0 = taps[0], b1 = taps[stride], b2 = taps[2 * stride];
  for (int k = 0; k < len; ++k) w[k] = (b2 * T(ld(x + k)) + b1 * T(ld(x + k + 1))) + b0 * T(ld(x + k + 2));
}

// Float y kernel of the biquads; the outputs go through `put` (index, value).
template <class Put>
void yBQ32(mk32f const* w, mk32f* y, int len, mk32f const* t, int ownWork, Put put) {
  // y[0] and y[1] must hold the two previous outputs, so output k lands at y[k + 2]. put receives
  // that same index, which means a converted output array is also filled from element 2 on.
  int k = 0;
  for (; k + 4 <= len; k += 4) {
    const mk32f p2 = y[k], p1 = y[k + 1];
    for (int l = 0; l < 4; ++l) {
      // With ownWork set, each lane adds its own w[k + l] here, so the table must be built with d
      // = 0. Without it, the diagonal d = 1 supplies that term for lanes 0 to 2. A mismatch would
      // count the input twice or drop it.
      const mk32f last = ownWork ? w[k + l] : (l == 3 ? w[k + 3] : 0.0f);
      const mk32f v =
          (p2 * t[4 + l] + p1 * t[l]) + ((w[k] * t[8 + l] + w[k + 1] * t[12 + l]) + (w[k + 2] * t[16 + l] + last));
      // Lanes are stored while w[k] to w[k + 2] are still being read, so w must not overlap the
      // slots from y[k + 2] on.
      y[k + 2 + l] = v;
    }
    for (int l = 0; l < 4; ++l) put(k + 2 + l, y[k + 2 + l]);
  }
  const mk32f c0 = t[0], c1 = t[4];
  for (; k < len; ++k) {
    y[k + 2] = (w[k] + c1 * y[k]) + c0 * y[k + 1];
    put(k + 2, y[k + 2]);
  }
}

// Four outputs of the double feedback kernels at order N from y (the N outputs before them at
// y[0 .. N-1] relative to yb) and w[0..3].
void yARBlock(mk64f const* w, mk64f* yb, mk64f const* t, int N) {
  // The N rows of feedback weights are followed by the tail. Its first row is enough here: D
  // weights an input in its own lane, and h1 to h3 weight it one to three outputs later. N must be
  // at least 1.
  mk64f const* T1 = t + 4 * N;
  const mk64f D = T1[0], h1 = T1[1], h2 = T1[2], h3 = T1[3];
  mk64f out[4];
  for (int l = 0; l < 4; ++l) {
    auto q = [&](int i) { return yb[N - 1 - i] * t[4 * i + l]; };
    mk64f H;
    if (N == 1) {
      H = q(0);
    } else if (N == 2) {
      H = q(1) + q(0);
    } else if (N == 3) {
      H = q(1) + (q(2) + q(0));
    } else if (N == 4) {
      H = (q(3) + q(2)) + (q(1) + q(0));
    } else {
      mk64f S = 0.0;
      int k = N - 1;
      // Takes four terms at a time from the oldest output down and stops with one to four left, so
      // the switch has no empty case. N = 6 sums q(5) to q(2) here and leaves q(1) and q(0); N = 8
      // leaves four.
      for (; k + 1 > 4; k -= 4) S = (S + (q(k) + q(k - 1))) + (q(k - 2) + q(k - 3));
      switch (k + 1) {
        case 1:
          H = S + q(0);
          break;
        case 2:
          H = S + (q(1) + q(0));
          break;
        case 3:
          H = S + ((q(1) + q(0)) + q(2));
          break;
        default:
          H = (S + ((q(2) + q(1)) + q(3))) + q(0);
          break;
      }
    }
    mk64f ff;
    switch (l) {
      case 0:
        // Adding 0.0 is not a no-op: in the default rounding mode it turns a product of -0.0 into
        // +0.0.
        ff = w[0] * D + 0.0;
        break;
      case 1:
        ff = w[0] * h1 + w[1];
        break;
      case 2:
        ff = (w[1] * h1 + w[0] * h2) + (w[2] * D + 0.0);
        break;
      default:
        ff = (w[1] * h2 + w[0] * h3) + (w[2] * h1 + w[3]);
        break;
    }
    out[l] = H + ff;
  }
  for (int l = 0; l < 4; ++l) yb[N + l] = out[l];
}

// Uses column 0 of the table, t[4 * i], which holds the unexpanded coefficients. The position of w
// in the sum differs with N, and above order 4 the terms are added one by one from the oldest
// output.
mk64f yARSingle(mk64f w, mk64f const* yb, mk64f const* t, int N) {
  auto y = [&](int k) { return yb[N - k]; };
  auto c = [&](int i) { return t[4 * i]; };
  switch (N) {
    case 1:
      return y(1) * c(0) + w;
    case 2:
      return (y(1) * c(0) + w) + y(2) * c(1);
    case 3:
      return (y(1) * c(0) + y(2) * c(1)) + (w + y(3) * c(2));
    case 4:
      return (y(1) * c(0) + y(2) * c(1)) + ((y(3) * c(2) + y(4) * c(3)) + w);
    default: {
      mk64f S = 0.0;
      for (int k = N; k >= 1; --k) S = S + y(k) * c(k - 1);
      return S + w;
    }
  }
}

template <class Put>
void yAR(mk64f const* w, mk64f* y, int count, mk64f const* t, int N, Put put) {
  // The caller fills y[0] to y[N - 1] with past outputs, and y needs N + count elements. Each
  // block reads what the previous one stored, so the order must stay ascending.
  int m = 0;
  for (; m + 4 <= count; m += 4) {
    yARBlock(w + m, y + m, t, N);
    for (int l = 0; l < 4; ++l) put(N + m + l, y[N + m + l]);
  }
  for (; m < count; ++m) {
    y[N + m] = yARSingle(w[m], y + m, t, N);
    put(N + m, y[N + m]);
  }
}

// Double y kernel of the biquads: blocks as the order-2 feedback kernel, singles as the float one.
template <class Put>
void yBQ64(mk64f const* w, mk64f* y, int len, mk64f const* t, Put put) {
  int k = 0;
  for (; k + 4 <= len; k += 4) {
    yARBlock(w + k, y + k, t, 2);
    for (int l = 0; l < 4; ++l) put(k + 2 + l, y[k + 2 + l]);
  }
  const mk64f c0 = t[0], c1 = t[4];
  for (; k < len; ++k) {
    y[k + 2] = (w[k] + c1 * y[k]) + c0 * y[k + 1];
    put(k + 2, y[k + 2]);
  }
}

template <class In>
void xAR64(In const* x, mk64f* w, int count, mk64f const* b, int N, int addrClass) {
  // Tap k multiplies the sample k steps back. Since the current sample is x[m + N], x must start N
  // samples before the first output. The double tap arrays are stored with a stride of 2.
  auto p = [&](int m, int k) { return b[2 * k] * mk64f(ld(x + m + N - k)); };
  if (N == 0) {
    for (int m = 0; m < count; ++m) w[m] = p(m, 0);
    return;
  }
  if (N == 1) {
    for (int m = 0; m < count; ++m) w[m] = p(m, 1) + p(m, 0);
    return;
  }
  if (N == 2) {
    // For order 2 and address class 0, whole groups of eight use one bracketing and the rest
    // another. count = 21 gives eights = 16, so outputs 16 to 20 use the second form.
    int const eights = addrClass == 0 ? count / 8 * 8 : 0;
    for (int m = 0; m < count; ++m) w[m] = m < eights ? p(m, 2) + (p(m, 1) + p(m, 0)) : (p(m, 2) + p(m, 1)) + p(m, 0);
    return;
  }
  if (N == 3) {
    for (int m = 0; m < count; ++m) w[m] = (p(m, 3) + p(m, 2)) + (p(m, 1) + p(m, 0));
    return;
  }
  int m = 0;
  for (; m + 4 <= count; m += 4) {
    for (int l = 0; l < 4; ++l) {
      int const o = m + l;
      mk64f S = 0.0;
      int k = N;
      // Consumes four taps per round from the highest down. For N = 5 that is taps 5 to 2, leaving
      // k = 1 and the two-tap case below. The lane within the block and addrClass select only the
      // bracketing, never which taps are used.
      for (; k >= 3; k -= 4) {
        if (l >= 2)
          S = S + ((p(o, k - 2) + p(o, k - 3)) + (p(o, k) + p(o, k - 1)));
        else if (addrClass == 1)
          S = (S + (p(o, k) + p(o, k - 1))) + (p(o, k - 2) + p(o, k - 3));
        else
          S = ((S + p(o, k)) + p(o, k - 1)) + (p(o, k - 2) + p(o, k - 3));
      }
      switch (k + 1) {
        case 0:
          break;
        case 1:
          S = S + p(o, 0);
          break;
        case 2:
          S = S + (p(o, 1) + p(o, 0));
          break;
        default:
          S = S + ((p(o, 2) + p(o, 1)) + p(o, 0));
          break;
      }
      w[o] = S;
    }
  }
  for (; m < count; ++m) {
    mk64f S = 0.0;
    for (int k = N; k >= 0; --k) S = S + p(m, k);
    w[m] = S;
  }
}

}  // namespace

// Fills 32 entries, four lanes for each of x[n-2], x[n-1], the four new inputs, y[n-2] and y[n-1].
// c0 and c1 are added in the recurrence, so they are the negated denominator coefficients of the
// usual form. Later entries reuse r[1] and r[2], so the assignment order matters.
void ref_iirDf1Table(mk32f b0, mk32f b1, mk32f b2, mk32f c0, mk32f c1, mk32f* t) {
  mk32f* r = t;
  r[0] = b2;
  r[1] = b2 * c0;
  r[2] = c0 * (b2 * c0) + b2 * c1;
  r[3] = (b2 * c0) * c1 + c0 * r[2];
  r = t + 4;
  r[0] = b1;
  r[1] = b1 * c0 + b2;
  r[2] = b1 * c1 + c0 * r[1];
  r[3] = r[1] * c1 + r[2] * c0;
  const mk32f m = b0 * c0 + b1;
  const mk32f tt = (b2 + b0 * c1) + c0 * m;
  // Row i holds the weights of new input i; the zeros keep an input from affecting earlier
  // outputs. With b0 = 1, c0 = 0.5 and the other coefficients 0, the first row is 1, 0.5, 0.25,
  // 0.125.
  const mk32f rows[4][4] = {{b0, m, tt, c1 * m + c0 * tt}, {0, b0, m, tt}, {0, 0, b0, m}, {0, 0, 0, b0}};
  for (int i = 0; i < 4; ++i)
    for (int l = 0; l < 4; ++l) t[8 + 4 * i + l] = rows[i][l];
  r = t + 24;
  r[0] = c1;
  r[1] = c0 * c1;
  r[2] = c1 * c1 + c0 * (c0 * c1);
  r[3] = (c0 * c1) * c1 + r[2] * c0;
  r = t + 28;
  r[0] = c0;
  r[1] = c0 * c0 + c1;
  r[2] = (c1 + r[1]) * c0;
  r[3] = c1 * r[1] + c0 * r[2];
}

// Writes 4 * N + 12 entries. Row i gives the weight of y[n-1-i] in each of the next four outputs,
// found by putting the earlier lanes into the recurrence. For N = 1 and c[0] = 0.5 the row is 0.5,
// 0.25, 0.125, 0.0625. Coefficients past the order count as zero.
template <class T>
static void feedbackTable(const T* c, int N, T d, T* y) {
  auto cc = [&](int i) { return i < N ? c[i] : T(0); };
  for (int i = 0; i < N; ++i) {
    T* r = y + 4 * i;
    r[0] = cc(i);
    r[1] = cc(0) * r[0] + cc(i + 1);
    r[2] = (cc(0) * r[1] + cc(1) * r[0]) + cc(i + 2);
    r[3] = ((cc(0) * r[2] + cc(1) * r[1]) + cc(2) * r[0]) + cc(i + 3);
  }
  // Row 0 is also the response to a unit input one, two and three steps later, so it supplies the
  // tail weights. The fourth input of a block needs no row, as the kernels add it directly.
  const T h1 = y[0], h2 = y[1], h3 = y[2];
  T* tail = y + 4 * N;
  const T rows[12] = {d, h1, h2, h3, 0, d, h1, h2, 0, 0, d, h1};
  for (int i = 0; i < 12; ++i) tail[i] = rows[i];
}

void ref_iirFeedbackTable_32f(mk32f const* c, int order, mk32f d, mk32f* yTaps) { feedbackTable(c, order, d, yTaps); }
void ref_iirFeedbackTable_64f(mk64f const* c, int order, mk64f* yTaps) { feedbackTable(c, order, 1.0, yTaps); }

mk16s ref_iirSat16_32f(mk32f y, int sf) {
  const mk32f z = y * scaleF(sf);
  // NaN fails both comparisons below and would reach the conversion, which returns 0x80000000; cut
  // to 16 bits that would be 0. Clamping comes before the conversion so that large values saturate
  // instead of wrapping.
  if (std::isnan(z)) return -32768;
  return mk16s(roundF(z > 32767.0f ? 32767.0f : z < -32768.0f ? -32768.0f : z));
}
mk16s ref_iirSat16_64f(mk64f y, int sf) {
  const mk64f z = y * scaleD(sf);
  if (std::isnan(z)) return -32768;
  return mk16s(roundD(z > 32767.0 ? 32767.0 : z < -32768.0 ? -32768.0 : z));
}
// Differs from ref_iirSat16_64f only for NaN, which maps to the upper limit. The general-order
// 16-bit output uses this one and the biquad outputs use the other, so they are not
// interchangeable.
mk16s ref_iirSat16Upper_64f(mk64f y, int sf) {
  const mk64f z = y * scaleD(sf);
  if (std::isnan(z)) return 32767;
  return mk16s(roundD(z > 32767.0 ? 32767.0 : z < -32768.0 ? -32768.0 : z));
}
mk32s ref_iirSat32_64f(mk64f y, int sf) {
  // Both 32-bit limits are exactly representable in double, so the clamp is exact. With sf = 1 an
  // input of 5 becomes 2.5, which rounds to 2 under the default round-to-even mode.
  const mk64f z = y * scaleD(sf);
  if (std::isnan(z)) return INT_MAX;
  return roundD(z > 2147483647.0 ? 2147483647.0 : z < -2147483648.0 ? -2147483648.0 : z);
}

void ref_onwsIIRBQDF1_32f(mk32f const* pSrc, mk32f* pDst, int len, mk32f const* pTable, mk32f* pHist) {
  df1Run(pSrc, pDst, len, df1Head(pDst, len), pTable, pHist);
}

void ref_onwsIIRBQDF1_ch2_32f(mk32f const* pSrc1, mk32f const* pSrc2, mk32f* pDst1, mk32f* pDst2, int len,
                              mk32f const* pTable1, mk32f const* pTable2, mk32f* pHist1, mk32f* pHist2) {
  // The head comes from pDst1 alone and splits both channels, so channel 2 can round differently
  // here than in a separate call when pDst2 has another alignment.
  int const head = df1Head(pDst1, len);
  df1Run(pSrc1, pDst1, len, head, pTable1, pHist1);
  df1Run(pSrc2, pDst2, len, head, pTable2, pHist2);
}

void ref_ownsIIRxBQ_32f(mk32f const* s, mk32f* w, int len, mk32f const* t) { xBQ(s, w, len, t, 4); }
void ref_ownsIIRxBQ_32f_16s(mk16s const* s, mk32f* w, int len, mk32f const* t) { xBQ(s, w, len, t, 4); }
void ref_ownsIIRxBQ_64f(mk64f const* s, mk64f* w, int len, mk64f const* t) { xBQ(s, w, len, t, 2); }
void ref_ownsIIRxBQ64f_32f(mk32f const* s, mk64f* w, int len, mk64f const* t) { xBQ(s, w, len, t, 2); }
void ref_ownsIIRxBQ64f_32s(mk32s const* s, mk64f* w, int len, mk64f const* t) { xBQ(s, w, len, t, 2); }
void ref_ownsIIRxBQ64f_16s(mk16s const* s, mk64f* w, int len, mk64f const* t) { xBQ(s, w, len, t, 2); }

void ref_ownsIIRyBQ_32f(mk32f const* w, mk32f* y, int len, mk32f const* t, int ownWork) {
  yBQ32(w, y, len, t, ownWork, [](int, mk32f) {});
}
void ref_ownsIIRyBQ_32f_16s(mk32f const* w, mk32f* h, int len, mk32f const* t, mk16s* d, int sf, int ownWork) {
  yBQ32(w, h, len, t, ownWork, [&](int i, mk32f v) { d[i] = ref_iirSat16_32f(v, sf); });
}
void ref_ownsIIRyBQ_64f(mk64f const* w, mk64f* y, int len, mk64f const* t) {
  yBQ64(w, y, len, t, [](int, mk64f) {});
}
void ref_ownsIIRyBQ64f_32f(mk64f const* w, mk64f* h, int len, mk64f const* t, mk32f* d) {
  yBQ64(w, h, len, t, [&](int i, mk64f v) { d[i] = mk32f(v); });
}
void ref_ownsIIRyBQ64f_32s(mk64f const* w, mk64f* h, int len, mk64f const* t, mk32s* d, int sf) {
  yBQ64(w, h, len, t, [&](int i, mk64f v) { d[i] = ref_iirSat32_64f(v, sf); });
}
void ref_ownsIIRyBQ64f_16s(mk64f const* w, mk64f* h, int len, mk64f const* t, mk16s* d, int sf) {
  yBQ64(w, h, len, t, [&](int i, mk64f v) { d[i] = ref_iirSat16_64f(v, sf); });
}

// Runs one sample through the cascade in transposed direct form 2, each section's output being the
// next one's input. Sections take 8 taps and 2 delay values. The feedback taps t[4] and t[5] are
// added, so they carry the negated sign.
static mk32f bqOne32(mk32f x, IIRState_32f* s) {
  for (int j = 0; j < s->numBq; ++j) {
    mk32f const* t = s->oneTaps + 8 * j;
    mk32f* d = s->dlyLine + 2 * j;
    const mk32f y = t[0] * x + d[0];
    // d[0] must be updated first, because it needs the old d[1].
    d[0] = (t[1] * x + d[1]) + t[4] * y;
    d[1] = t[2] * x + t[5] * y;
    x = y;
  }
  return x;
}
// Same recurrence as bqOne32, but with 6 taps per section, feed-forward taps at 0, 2 and 3, and
// another bracketing.
static mk64f bqOne64(mk64f x, IIRState64f_32f* s) {
  for (int j = 0; j < s->order / 2; ++j) {
    mk64f const* t = s->oneTaps + 6 * j;
    mk64f* d = s->dlyLine + 2 * j;
    const mk64f y = t[0] * x + d[0];
    d[0] = t[2] * x + (t[4] * y + d[1]);
    d[1] = t[3] * x + t[5] * y;
    x = y;
  }
  return x;
}

void ref_ownsIIRBQOne_32f(mk32f x, mk32f* pDst, IIRState_32f* s) { *pDst = bqOne32(x, s); }
void ref_ownsIIRBQOne32f_16s(mk16s x, mk16s* pDst, IIRState_32f* s, int sf) {
  *pDst = ref_iirSat16_32f(bqOne32(mk32f(x), s), sf);
}
void ref_ownsIIRBQOne_64f(mk64f x, mk64f* pDst, IIRState64f_32f* s) { *pDst = bqOne64(x, s); }
void ref_ownsIIRBQOne64f_32f(mk32f x, mk32f* pDst, IIRState64f_32f* s) { *pDst = mk32f(bqOne64(x, s)); }
void ref_ownsIIRBQOne64f_32s(mk32s x, mk32s* pDst, IIRState64f_32f* s, int reserved, int sf) {
  // The scaling, including the reserved bits, is done here, so the saturation is called with a
  // shift of 0, whose factor is exactly 1.
  const mk64f z = bqOne64(x, s) * scaleD(sf, reserved);
  *pDst = ref_iirSat32_64f(z, 0);
}
void ref_ownsIIRBQOne64f_16s(mk16s x, mk16s* pDst, IIRState64f_32f* s, int reserved, int sf) {
  const mk64f z = bqOne64(x, s) * scaleD(sf, reserved);
  *pDst = ref_iirSat16_64f(z, 0);
}

// Gives two outputs of section j without advancing its delay line; the state is const, so updating
// it is left to the caller. The second output expands the recurrence using y0. Taps are packed
// five per section here and the feedback tap t[3] is subtracted, unlike in bqOne64.
void ref_ownsIIRBQTwo_64f(mk64f const* pSrc, mk64f* pDst, int j, IIRState64f_32f const* s) {
  mk64f const* t = s->taps + 5 * j;
  mk64f const* d = s->dlyLine + 2 * j;
  // Both inputs are read before the first store, so pDst may equal pSrc.
  const mk64f x0 = pSrc[0], x1 = pSrc[1];
  const mk64f y0 = t[0] * x0 + d[0];
  pDst[0] = y0;
  pDst[1] = ((t[1] * x0 + t[0] * x1) + d[1]) - t[3] * y0;
}
void ref_ownsIIRBQTwo64f_32f(mk32f const* pSrc, mk64f* pDst, IIRState64f_32f const* s) {
  const mk64f x[2] = {pSrc[0], pSrc[1]};
  ref_ownsIIRBQTwo_64f(x, pDst, 0, s);
}

void ref_ownsIIRxAR_64f(mk64f const* s, mk64f* w, int count, mk64f const* t, int N, int addrClass) {
  xAR64(s, w, count, t, N, addrClass);
}
void ref_ownsIIRxAR64f_32f(mk32f const* s, mk64f* w, int count, mk64f const* t, int N) { xAR64(s, w, count, t, N, 0); }
void ref_ownsIIRyAR_64f(mk64f const* w, mk64f* y, int count, mk64f const* t, int N) {
  yAR(w, y, count, t, N, [](int, mk64f) {});
}
void ref_ownsIIRyAR64f_32f(mk64f const* w, mk64f* y, int count, mk64f const* t, int N, mk32f* d) {
  yAR(w, y, count, t, N, [&](int i, mk64f v) { d[i] = mk32f(v); });
}

void ref_ownsIIRxAR64f_32s(mk32s const* s, mk64f* w, int count, mk64f const* t, int N) { xAR64(s, w, count, t, N, 0); }
void ref_ownsIIRxAR64f_16s(mk16s const* s, mk64f* w, int count, mk64f const* t, int N) { xAR64(s, w, count, t, N, 0); }
void ref_ownsIIRyAR64f_32s(mk64f const* w, mk64f* y, int count, mk64f const* t, int N, mk32s* d, int sf) {
  yAR(w, y, count, t, N, [&](int i, mk64f v) { d[i] = ref_iirSat32_64f(v, sf); });
}
void ref_ownsIIRyAR64f_16s(mk64f const* w, mk64f* y, int count, mk64f const* t, int N, mk16s* d, int sf) {
  yAR(w, y, count, t, N, [&](int i, mk64f v) { d[i] = ref_iirSat16Upper_64f(v, sf); });
}

// One step at any order in transposed direct form 2. taps holds b[0] to b[N], then the N feedback
// coefficients: for N = 2 these are taps[3] and taps[4]. They are subtracted, whereas the feedback
// tables expect added ones, so the signs are opposite for the same filter.
template <class T, class S>
static T arOne(T x, S* s) {
  int const N = s->order;
  const T* b = s->taps;
  const T* a = s->taps + N;  // a[k] = a'k
  T* d = s->dlyLine;
  if (N == 0) return x * b[0];
  const T y = b[0] * x + d[0];
  // Ascending order matters, as each d[i] needs the old d[i + 1]. The last step reads d[N], so the
  // delay line needs N + 1 elements; d[N] is not written here and must be zero for a plain order-N
  // filter.
  for (int i = 0; i < N; ++i) {
    const T p = b[i + 1] * x, q = a[i + 1] * y;
    d[i] = (p - q) + d[i + 1];
  }
  return y;
}
mk64f ref_iirAROne_64f(mk64f x, IIRState64f_32f* s) { return arOne(x, s); }
mk32f ref_iirAROne_32f(mk32f x, IIRState_32f* s) { return arOne(x, s); }

namespace {

// Feed-forward sums of the SSE2 arrangement.
template <class In>
void xAR32(In const* x, mk32f* v, int count, mk32f const* b, int N) {
  auto p = [&](int m, int k) { return b[4 * k] * mk32f(x[m + N - k]); };
  // Below order 4 the bracketing is the same for every output. From order 4 on, whole groups of
  // four use blocked sums and the remainder a running sum: count = 10 gives 8 blocked outputs and
  // 2 running ones.
  int const groups = N >= 4 ? count / 4 * 4 : 0;
  for (int m = 0; m < count; ++m) {
    mk32f r;
    if (N == 0) {
      r = p(m, 0);
    } else if (N == 1) {
      r = p(m, 1) + p(m, 0);
    } else if (N == 2) {
      r = (p(m, 2) + p(m, 1)) + p(m, 0);
    } else if (N == 3) {
      r = (p(m, 3) + p(m, 2)) + (p(m, 1) + p(m, 0));
    } else if (m < groups) {
      mk32f S = 0.0f;
      int k = N;
      while (k + 1 >= 4) {
        S = S + ((p(m, k) + p(m, k - 1)) + (p(m, k - 2) + p(m, k - 3)));
        k -= 4;
      }
      int const rest = (N + 1) % 4;
      if (rest == 1) S = S + p(m, 0);
      if (rest == 2) S = S + (p(m, 1) + p(m, 0));
      if (rest == 3) S = (S + p(m, 0)) + (p(m, 2) + p(m, 1));
      r = S;
    } else {
      r = 0.0f;
      for (int k = N; k >= 0; --k) r = r + p(m, k);
    }
    v[m] = r;
  }
}

// One output of a pass of the SSSE3/SSE4.1 arrangement. Places: 0 first four of eight, 1 last
// four, 2 step of four, 3 single; 4..7 quarters of sixteen, 8 after them.
mk32f passSum(int taps, bool first, int place, int cls, mk32f S, mk32f const* q) {
  // S is the sum from earlier passes and q[0] the product of the highest tap in this pass. Each
  // branch adds the same terms; place and cls choose only the order.
  if (taps == 1) return S + q[0];
  if (taps == 2) {
    if (place == 4 && cls == 0) return (q[0] + q[1]) + S;
    if (place == 5 && cls == 1) return (q[0] + q[1]) + S;
    if (place == 7 && cls == 1) return (S + q[1]) + q[0];
    return (S + q[0]) + q[1];
  }
  if (taps == 3) return place == 3 ? (S + q[2]) + (q[0] + q[1]) : ((S + q[0]) + q[1]) + q[2];
  // A first pass ignores S, since nothing has been accumulated yet. Only the four-tap case needs
  // this, because the caller uses passes from N = 3 on and so starts with at least four taps.
  const mk32f seq = ((q[0] + q[1]) + q[2]) + q[3];
  const mk32f pairs = (q[0] + q[1]) + (q[2] + q[3]);
  if (first) {
    if (place == 0) return cls < 2 ? seq : pairs;
    if (place == 1) return cls == 0 ? seq : cls == 1 ? (q[0] + q[3]) + (q[1] + q[2]) : pairs;
    return pairs;
  }
  if (place == 0) {
    if (cls == 0) return seq + S;
    if (cls == 1) return (((S + q[0]) + q[1]) + q[2]) + q[3];
    if (cls == 2) return ((q[0] + q[1]) + S) + (q[2] + q[3]);
    return ((S + q[0]) + q[1]) + (q[2] + q[3]);
  }
  if (place == 1) {
    if (cls == 0) return (((S + q[0]) + q[1]) + q[2]) + q[3];
    if (cls == 1) return ((S + q[0]) + q[3]) + (q[1] + q[2]);
    if (cls == 2) return ((S + q[1]) + q[0]) + (q[2] + q[3]);
    return ((S + q[2]) + q[3]) + (q[0] + q[1]);
  }
  return ((S + q[3]) + q[2]) + (q[0] + q[1]);
}

// Applies up to four taps per pass across the whole run and accumulates in v. N = 5 makes two
// passes, taps 5 to 2 and then 1 to 0. Later passes read x again after v has been written, so the
// two must not overlap.
void xAR32Passes(mk32f const* x, mk32f* v, int count, mk32f const* b, int N, int cls) {
  int high = N;
  for (bool first = true; high >= 0; first = false) {
    int const taps = std::min(4, high + 1);
    for (int m = 0; m < count; ++m) {
      int place;
      if (taps >= 3) {
        // For count = 14, outputs 0 to 3 get place 0, 4 to 7 place 1, 8 to 11 place 2, and 12 and
        // 13 place 3. Passes of one or two taps divide the run by sixteen instead.
        int const e8 = count / 8 * 8;
        place = m < e8 ? (m % 8 < 4 ? 0 : 1) : (count - e8 >= 4 && m < e8 + 4) ? 2 : 3;
      } else {
        int const e16 = count / 16 * 16;
        place = m < e16 ? 4 + (m % 16) / 4 : 8;
      }
      mk32f q[4] = {0, 0, 0, 0};
      for (int j = 0; j < taps; ++j) q[j] = b[4 * (high - j)] * x[m + N - (high - j)];
      v[m] = passSum(taps, first, place, cls, first ? 0.0f : v[m], q);
    }
    high -= taps;
  }
}

template <class Put>
void yAR32(mk32f const* v, mk32f* y, int count, mk32f const* t, int N, int ownWork, Put put) {
  // Same layout as in yBQ32, with the three tail rows after N feedback rows. N must be at least 1.
  mk32f const* T1 = t + 4 * N;
  int m = 0;
  for (; m + 4 <= count; m += 4) {
    mk32f out[4];
    for (int l = 0; l < 4; ++l) {
      std::vector<mk32f> u(N);
      for (int i = 0; i < N; ++i) u[i] = y[m + N - 1 - i] * t[4 * i + l];
      const mk32f e1 = v[m] * T1[l], e2 = v[m + 1] * T1[4 + l], e3 = v[m + 2] * T1[8 + l];
      // Follows the ownWork rule of yBQ32: a set flag needs a table built with d = 0, a clear one
      // d = 1.
      const mk32f V = ownWork ? v[m + l] : (l == 3 ? v[m + 3] : 0.0f);
      mk32f r;
      if (N == 1) {
        r = (u[0] + e1) + ((e2 + e3) + V);
      } else if (N == 2) {
        r = (u[1] + u[0]) + ((e1 + e2) + (e3 + V));
      } else if (N == 3) {
        r = ((u[2] + u[1]) + V) + ((u[0] + e1) + (e2 + e3));
      } else if (N == 4) {
        r = ((u[3] + u[2]) + (u[1] + u[0])) + ((e1 + e2) + (e3 + V));
      } else {
        // Using N - 1 leaves one to four terms for the final step, never zero: N = 8 gives G = 1
        // and rr = 4, and N = 9 gives G = 2 and rr = 1.
        int const G = (N - 1) / 4;
        mk32f S = 0.0f;
        for (int g = 0; g < G; ++g) {
          int const k = N - 1 - 4 * g;
          S = S + ((u[k] + u[k - 1]) + (u[k - 2] + u[k - 3]));
        }
        int const rr = N - 4 * G;
        if (rr == 1)
          r = S + (((u[0] + e1) + V) + (e2 + e3));
        else if (rr == 2)
          r = S + ((u[1] + u[0]) + ((e1 + e2) + (e3 + V)));
        else if (rr == 3)
          r = (S + V) + ((e2 + e3) + ((u[2] + u[1]) + (u[0] + e1)));
        else
          r = S + (((u[3] + u[2]) + (u[1] + u[0])) + ((e1 + e2) + (e3 + V)));
      }
      out[l] = r;
    }
    // Stores begin only after all four lanes are done, since each lane reads the same history and
    // inputs.
    for (int l = 0; l < 4; ++l) {
      y[N + m + l] = out[l];
      put(N + m + l, out[l]);
    }
  }
  for (; m < count; ++m) {
    std::vector<mk32f> tt(N);
    for (int i = 0; i < N; ++i) tt[i] = y[m + N - 1 - i] * t[4 * i];
    const mk32f w = v[m];
    mk32f r;
    if (N == 1) {
      r = tt[0] + w;
    } else if (N == 2) {
      r = tt[0] + (w + tt[1]);
    } else if (N == 3) {
      r = (tt[0] + tt[1]) + (w + tt[2]);
    } else if (N == 4) {
      r = (tt[0] + tt[1]) + ((tt[2] + tt[3]) + w);
    } else {
      r = 0.0f;
      for (int i = N - 1; i >= 0; --i) r = r + tt[i];
      r = r + w;
    }
    y[N + m] = r;
    put(N + m, r);
  }
}

}  // namespace

// The pass arrangement applies only from order 3 up; lower orders take the plain sums even when
// passes is set, and cls then has no effect.
void ref_ownsIIRxAR_32f(mk32f const* s, mk32f* w, int count, mk32f const* t, int N, int passes, int cls) {
  if (passes && N >= 3)
    xAR32Passes(s, w, count, t, N, cls);
  else
    xAR32(s, w, count, t, N);
}
void ref_ownsIIRxAR32f_16s(mk16s const* s, mk32f* w, int count, mk32f const* t, int N) { xAR32(s, w, count, t, N); }
void ref_ownsIIRyAR_32f(mk32f const* w, mk32f* y, int count, mk32f const* t, int N, int ownWork) {
  yAR32(w, y, count, t, N, ownWork, [](int, mk32f) {});
}
// y keeps the unrounded floats that feed later outputs, so saturation in d never enters the
// feedback. d is indexed like y and its first written element is d[N].
void ref_ownsIIRyAR32f_16s(mk32f const* w, mk32f* y, int count, mk32f const* t, int N, mk16s* d, int sf, int ownWork) {
  yAR32(w, y, count, t, N, ownWork, [&](int i, mk32f v) { d[i] = ref_iirSat16_32f(v, sf); });
}
