#pragma once
// The small real transforms of 1 to 32 points, forward and inverse, unscaled and scaled, written
// once for every form. Straight-line float code: every sum, difference and product is rounded by
// itself (the build never fuses), in the grouping each kernel states. A scaled twin multiplies
// its level-1 values by the factor before anything else uses them (a doubled level-1 value is
// scaled, then doubled). Every kernel reads all the input it needs before its first store, so
// src may equal dst.
//
// The 32-point kernels split into an even half, taken by the 16-point real kernel, and an odd
// half, taken by the form's 16-point complex kernel after a rotation; the form traits F give
// that kernel (F::CFwd16, F::CInv16 on interleaved complex values).

#include <cstring>

#include "kernels/MKernelTypes.h"
#include "kernels/fft/FFTConstants.h"

namespace {
namespace fft::real {

// Level-1 scaling policies.
struct Unscaled {
  [[gnu::always_inline]] float operator()(float v) const { return v; }
};
struct Scaled {
  float s;
  [[gnu::always_inline]] float operator()(float v) const { return v * s; }
};

template <class L>
[[gnu::always_inline]] inline void One(mk32f const* x, mk32f* y, L l) {
  y[0] = l(x[0]);
}

template <class L>
[[gnu::always_inline]] inline void Two(mk32f const* x, mk32f* y, L l) {
  float const s = l(x[0] + x[1]), d = l(x[0] - x[1]);
  y[0] = s;
  y[1] = d;
}

template <class L>
[[gnu::always_inline]] inline void Fwd4(mk32f const* x, mk32f* y, L l) {
  float const a = l(x[0] + x[2]), b = l(x[3] + x[1]);
  float const c = l(x[0] - x[2]), d = l(x[3] - x[1]);
  y[0] = a + b;
  y[1] = a - b;
  y[2] = c;
  y[3] = d;
}

template <class L>
[[gnu::always_inline]] inline void Fwd8(mk32f const* x, mk32f* y, L l) {
  float a[4], d[4];
  for (int n = 0; n < 4; ++n) {
    a[n] = l(x[n] + x[n + 4]);
    d[n] = l(x[n] - x[n + 4]);
  }
  float const s02 = a[0] + a[2], s13 = a[1] + a[3];
  float const g = (d[1] - d[3]) * C_1_8;
  float const h = (d[1] + d[3]) * S_1_8;
  y[0] = s02 + s13;
  y[1] = s02 - s13;
  y[4] = a[0] - a[2];
  y[5] = 0.0f - (a[1] - a[3]);  // from +0: a zero result is +0
  y[2] = d[0] + g;
  y[6] = d[0] - g;
  y[3] = h - d[2];
  y[7] = d[2] + h;
}

template <class L>
[[gnu::always_inline]] inline void Fwd16(mk32f const* x, mk32f* y, L l) {
  float a[8], d[8];
  for (int n = 0; n < 8; ++n) a[n] = l(x[n] + x[n + 8]);
  for (int n = 0; n < 4; ++n) d[n] = l(x[n] - x[n + 8]);
  for (int n = 4; n < 8; ++n) d[n] = l(x[n + 8] - x[n]);

  float const p = a[0] + a[4], q = a[2] + a[6], r = a[1] + a[5], t = a[3] + a[7];
  float const u = (a[1] - a[5]) * C_1_8, v = (a[3] - a[7]) * S_1_8;
  float const d04 = a[0] - a[4], d26 = a[2] - a[6];
  float const g = (d[2] + d[6]) * C_1_8, h = (d[6] - d[2]) * C_1_8;
  float const H = C_1_16 * d[1] - S_1_16 * d[5];
  float const I = C_3_16 * d[3] - S_3_16 * d[7];
  float const J = S_1_16 * d[1] + C_1_16 * d[5];
  float const K = S_3_16 * d[3] + C_3_16 * d[7];

  y[0] = (p + q) + (r + t);
  y[1] = (p + q) - (r + t);
  y[8] = p - q;
  y[9] = t - r;
  y[4] = (u + v) + d04;
  y[12] = d04 - (u + v);
  y[5] = (v - u) - d26;
  y[13] = (v - u) + d26;
  y[2] = (d[0] + g) + (H + I);
  y[14] = (d[0] + g) - (H + I);
  y[10] = (d[0] - g) + (J - K);
  y[6] = (d[0] - g) - (J - K);
  y[3] = (d[4] + h) + (J + K);
  y[15] = (J + K) - (d[4] + h);
  y[11] = (I - H) + (d[4] - h);
  y[7] = (I - H) - (d[4] - h);
}

template <class L>
[[gnu::always_inline]] inline void Inv4(mk32f const* P, mk32f* y, L l) {
  float const e0 = l(P[0] + P[1]), e1 = l(P[0] - P[1]);
  float const p2 = l(P[2]), p3 = l(P[3]);
  float const f = p2 + p2, g = p3 + p3;
  y[0] = e0 + f;
  y[2] = e0 - f;
  y[1] = e1 - g;
  y[3] = e1 + g;
}

template <class L>
[[gnu::always_inline]] inline void Inv8(mk32f const* P, mk32f* y, L l) {
  float const e0 = l(P[0] + P[1]), e1 = l(P[0] - P[1]);
  float const p4 = l(P[4]), p5 = l(P[5]);
  float const f = p4 + p4, g = p5 + p5;
  float const ra = l(P[2] + P[6]), rb = l(P[2] - P[6]), ia = l(P[3] + P[7]), ib = l(P[3] - P[7]);

  float const ef = e0 + f, emf = e0 - f, ra2 = ra + ra, ib2 = ib + ib;
  float const eg = e1 - g, epg = e1 + g;
  float const m = (rb - ia) * R2, n = (rb + ia) * -R2;
  y[0] = ef + ra2;
  y[4] = ef - ra2;
  y[2] = emf - ib2;
  y[6] = emf + ib2;
  y[1] = eg + m;
  y[5] = eg - m;
  y[3] = epg + n;
  y[7] = epg - n;
}

template <class L>
[[gnu::always_inline]] inline void Inv16(mk32f const* P, mk32f* y, L l) {
  float const e0 = l(P[0] + P[1]), e1 = l(P[0] - P[1]);
  float const p8 = l(P[8]), p9 = l(P[9]);
  float const F = p8 + p8, G = p9 + p9;
  float const A1 = l(P[2] + P[14]), B1 = l(P[2] - P[14]), C1 = l(P[3] + P[15]), D1 = l(P[3] - P[15]);
  float const A2 = l(P[4] + P[12]), B2 = l(P[4] - P[12]), C2 = l(P[5] + P[13]), D2 = l(P[5] - P[13]);
  float const A3 = l(P[10] + P[6]), B3 = l(P[10] - P[6]), C3 = l(P[11] + P[7]), D3 = l(P[11] - P[7]);

  float const eF = (e0 + F) + (A2 + A2), eFm = (e0 + F) - (A2 + A2);
  float const s13 = (A1 + A3) + (A1 + A3), t13 = (D1 + D3) + (D1 + D3);
  y[0] = eF + s13;
  y[8] = eF - s13;
  y[4] = eFm - t13;
  y[12] = eFm + t13;

  float const Q = ((A1 - A3) - (D1 - D3)) * C_1_8;
  float const Qp = ((A1 - A3) + (D1 - D3)) * C_1_8;
  float const f0 = (e0 - F) - (D2 + D2), f1 = (e0 - F) + (D2 + D2);
  y[2] = f0 + (Q + Q);
  y[10] = f0 - (Q + Q);
  y[6] = f1 - (Qp + Qp);
  y[14] = f1 + (Qp + Qp);

  float const T = C_1_16 * (B1 - C3) + S_1_16 * (C1 + B3);
  float const U = C_1_16 * (C1 + B3) - S_1_16 * (B1 - C3);
  float const V = C_3_16 * (B1 + C3) + S_3_16 * (C1 - B3);
  float const W = C_3_16 * (C1 - B3) - S_3_16 * (B1 + C3);
  float const m = (B2 - C2) * R2, n = (B2 + C2) * -R2;
  float const g0 = (e1 - G) + m, g1 = (e1 - G) - m, g2 = (e1 + G) + n, g3 = (e1 + G) - n;
  y[1] = g0 + (T + T);
  y[9] = g0 - (T + T);
  y[5] = g1 - (U + U);
  y[13] = g1 + (U + U);
  y[3] = g2 + (V + V);
  y[11] = g2 - (V + V);
  y[7] = g3 - (W + W);
  y[15] = g3 + (W + W);
}

// 32 points forward: a_n = x[n] + x[n+16] give the even bins through the 16-point real flow;
// d_n = x[n] - x[n+16], rotated by exp(-2*pi*i*n/32), give the odd bins X[2k+1] = D[k] of a
// 16-point complex transform D.
template <class F, class L>
[[gnu::always_inline]] inline void Fwd32(mk32f const* x, mk32f* y, L l) {
  float a[16];
  alignas(16) float b[32];
  for (int n = 0; n < 16; ++n) {
    a[n] = l(x[n] + x[n + 16]);
    float const d = l(x[n] - x[n + 16]);
    b[2 * n] = d * Cos32(n);
    b[2 * n + 1] = d * -Sin32(n);
  }
  float e[16];
  Fwd16(a, e, Unscaled{});
  alignas(16) float D[32];
  F::CFwd16(reinterpret_cast<mk32fc const*>(b), reinterpret_cast<mk32fc*>(D));
  y[0] = e[0];
  y[1] = e[1];
  for (int k = 1; k < 8; ++k) {
    y[4 * k] = e[2 * k];
    y[4 * k + 1] = e[2 * k + 1];
  }
  for (int k = 0; k < 8; ++k) {
    y[4 * k + 2] = D[2 * k];
    y[4 * k + 3] = D[2 * k + 1];
  }
}

// 32 points inverse: the even outputs are the 16-point real inverse of X[k] + conj X[16-k];
// the odd ones the real parts of the 16-point complex inverse of
// (X[k] - conj X[16-k]) * exp(+2*pi*i*k/32). Level 1 are the pair values of bins k and 16 - k.
template <class F, class L>
[[gnu::always_inline]] inline void Inv32(mk32f const* P, mk32f* y, L l) {
  float E[16];
  alignas(16) float Fr[32];
  E[0] = l(P[0] + P[1]);
  float const p16 = l(P[16]), p17 = l(P[17]);
  E[1] = p16 + p16;
  Fr[0] = l(P[0] - P[1]);
  Fr[1] = 0.0f;
  for (int k = 1; k < 16; ++k) {
    int const j = 16 - k;
    float dr, di;
    if (k == 8) {
      dr = l(P[16] - P[16]);
      di = p17 + p17;
    } else {
      if (k < 8) {
        E[2 * k] = l(P[2 * k] + P[2 * j]);
        E[2 * k + 1] = l(P[2 * k + 1] - P[2 * j + 1]);
      }
      dr = l(P[2 * k] - P[2 * j]);
      di = l(P[2 * k + 1] + P[2 * j + 1]);
    }
    float const c = Cos32(k), s = Sin32(k);
    Fr[2 * k] = dr * c - di * s;
    Fr[2 * k + 1] = di * c + dr * s;
  }
  float even[16];
  Inv16(E, even, Unscaled{});
  alignas(16) float odd[32];
  F::CInv16(reinterpret_cast<mk32fc const*>(Fr), reinterpret_cast<mk32fc*>(odd));
  for (int m = 0; m < 16; ++m) {
    y[2 * m] = even[m];
    y[2 * m + 1] = odd[2 * m];
  }
}

}  // namespace fft::real
}  // namespace
