#pragma once
// The small complex transforms of 1 to 32 points, forward and inverse, unscaled and scaled,
// written once for every form with SSE2 vectors of two complex values.
//
// Terms: the quarter turn rho is -i*z forward and +i*z inverse (moves and a sign flip, exact);
// the radix-4 butterfly of (y0, y1, y2, y3) is a = y0 + y2, b = y0 - y2, c = y1 + y3,
// d = rho(y1 - y3), giving a + c, b + d, a - c, b - d. Every product, sum and difference is
// rounded by itself. The 16- and 32-point kernels run 4 x 4 and 4 x 8: butterflies of the
// strided groups (two groups side by side in a vector), twiddle products with the nearest-float
// cosines and sines, then the combination across groups (two outputs side by side). Values
// whose exponent is 0 are not multiplied at all. Every kernel reads its whole input before its
// first store, so source may equal destination.

#include <emmintrin.h>

#include <cstdint>

#include "kernels/MKernelTypes.h"
#include "kernels/fft/FFTConstants.h"
#include "kernels/simd/Sse2.h"

namespace {
namespace fft::cplx {

using V = __m128;

[[gnu::always_inline]] inline V SignMask(bool l0, bool l1, bool l2, bool l3) {
  float const z = -0.0f;
  return _mm_setr_ps(l0 ? z : 0.0f, l1 ? z : 0.0f, l2 ? z : 0.0f, l3 ? z : 0.0f);
}
[[gnu::always_inline]] inline V Swap(V v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)); }

// rho on both complex values of a vector.
template <bool Inv>
[[gnu::always_inline]] inline V Rho(V v) {
  // forward (im, -re), inverse (-im, re)
  return _mm_xor_ps(Swap(v), Inv ? SignMask(true, false, true, false) : SignMask(false, true, false, true));
}

// Lanes 0-1 of lo, lanes 2-3 of hi.
[[gnu::always_inline]] inline V LowHigh(V lo, V hi) { return _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 2, 1, 0)); }

template <bool Aligned>
[[gnu::always_inline]] inline V Load(float const* p) {
  return Aligned ? _mm_load_ps(p) : mksimd::loadu(p);
}
[[gnu::always_inline]] inline bool Aligned16(void const* a, void const* b) {
  return mksimd::aligned16(a) && mksimd::aligned16(b);
}

// Twiddle product of two complex values by (cos p, sin p) and (cos q, sin q): forward
// z * exp(-i angle) = (re c + im s, im c - re s), inverse (re c - im s, im c + re s).
struct Twiddle {
  V re;  // c_p, c_p, c_q, c_q
  V im;  // s_p, -s_p, s_q, -s_q
};
// Exponents in 32nds of a turn.
[[gnu::always_inline]] inline Twiddle TwiddleOf(int p, int q) {
  return {_mm_setr_ps(Cos32(p), Cos32(p), Cos32(q), Cos32(q)),
          _mm_setr_ps(Sin32(p), 0.0f - Sin32(p), Sin32(q), 0.0f - Sin32(q))};
}
template <bool Inv>
[[gnu::always_inline]] inline V Rotate(V z, Twiddle const& w) {
  const V a = _mm_mul_ps(z, w.re), b = _mm_mul_ps(Swap(z), w.im);
  return Inv ? _mm_sub_ps(a, b) : _mm_add_ps(a, b);
}

// Lane-wise butterfly: y0 .. y3 each hold two independent values.
template <bool Inv>
[[gnu::always_inline]] inline void Butterfly(V y0, V y1, V y2, V y3, V& o0, V& o1, V& o2, V& o3) {
  const V a = _mm_add_ps(y0, y2), b = _mm_sub_ps(y0, y2);
  const V c = _mm_add_ps(y1, y3), d = Rho<Inv>(_mm_sub_ps(y1, y3));
  o0 = _mm_add_ps(a, c);
  o1 = _mm_add_ps(b, d);
  o2 = _mm_sub_ps(a, c);
  o3 = _mm_sub_ps(b, d);
}
// The same with a, b, c and d multiplied by s before the final sums.
template <bool Inv>
[[gnu::always_inline]] inline void ButterflyScaled(V y0, V y1, V y2, V y3, V s, V& o0, V& o1, V& o2, V& o3) {
  const V a = _mm_mul_ps(_mm_add_ps(y0, y2), s), b = _mm_mul_ps(_mm_sub_ps(y0, y2), s);
  const V c = _mm_mul_ps(_mm_add_ps(y1, y3), s), d = _mm_mul_ps(Rho<Inv>(_mm_sub_ps(y1, y3)), s);
  o0 = _mm_add_ps(a, c);
  o1 = _mm_add_ps(b, d);
  o2 = _mm_sub_ps(a, c);
  o3 = _mm_sub_ps(b, d);
}

// ---- 1 and 2 points ---------------------------------------------------------------------------

// One complex value at any address (the 64-bit intrinsics would assume 8-byte alignment).
[[gnu::always_inline]] inline V Load1(mk32fc const* p) {
  return _mm_castpd_ps(_mm_set_sd(mksimd::ld(reinterpret_cast<double const*>(p))));
}
[[gnu::always_inline]] inline void Store1(mk32fc* p, V v) {
  mksimd::st(reinterpret_cast<double*>(p), _mm_cvtsd_f64(_mm_castps_pd(v)));
}

inline void C1(mk32fc const* x, mk32fc* y) { Store1(y, Load1(x)); }
inline void C1Scaled(mk32fc const* x, mk32fc* y, float s) { Store1(y, _mm_mul_ps(Load1(x), _mm_set1_ps(s))); }

[[gnu::always_inline]] inline V C2Body(mk32fc const* x) {
  const V v = mksimd::loadu(reinterpret_cast<float const*>(x));
  const V w = _mm_movehl_ps(v, v);  // x1 in the low half
  return _mm_movelh_ps(_mm_add_ps(v, w), _mm_sub_ps(v, w));
}
inline void C2(mk32fc const* x, mk32fc* y) { mksimd::storev<false>(reinterpret_cast<float*>(y), C2Body(x)); }
inline void C2Scaled(mk32fc const* x, mk32fc* y, float s) {
  mksimd::storev<false>(reinterpret_cast<float*>(y), _mm_mul_ps(C2Body(x), _mm_set1_ps(s)));
}

// ---- 4 points ---------------------------------------------------------------------------------

template <bool Inv>
[[gnu::always_inline]] inline void C4Body(mk32fc const* x, V& x01, V& x23) {
  float const* p = reinterpret_cast<float const*>(x);
  const V v0 = mksimd::loadu(p), v1 = mksimd::loadu(p + 4);
  const V s = _mm_add_ps(v0, v1), t = _mm_sub_ps(v0, v1);  // (a, c), (b, y1 - y3)
  const V lo = _mm_movelh_ps(s, t);                        // (a, b)
  const V hi0 = _mm_movehl_ps(t, s);                       // (c, y1 - y3)
  const V hi = LowHigh(hi0, Rho<Inv>(hi0));                // (c, d)
  x01 = _mm_add_ps(lo, hi);
  x23 = _mm_sub_ps(lo, hi);
}
template <bool Inv>
inline void C4(mk32fc const* x, mk32fc* y) {
  V a, b;
  C4Body<Inv>(x, a, b);
  float* q = reinterpret_cast<float*>(y);
  mksimd::storev<false>(q, a);
  mksimd::storev<false>(q + 4, b);
}
template <bool Inv>
inline void C4Scaled(mk32fc const* x, mk32fc* y, float s) {
  V a, b;
  C4Body<Inv>(x, a, b);
  const V sv = _mm_set1_ps(s);
  float* q = reinterpret_cast<float*>(y);
  mksimd::storev<false>(q, _mm_mul_ps(a, sv));
  mksimd::storev<false>(q + 4, _mm_mul_ps(b, sv));
}

// ---- 8 points ---------------------------------------------------------------------------------

template <bool Inv>
[[gnu::always_inline]] inline void C8Body(mk32fc const* x, V out[4]) {
  float const* p = reinterpret_cast<float const*>(x);
  // Lane pair 0 runs E = 4-point of x0, x2, x4, x6; lane pair 1 runs O of x1, x3, x5, x7.
  V o0, o1, o2, o3;
  Butterfly<Inv>(mksimd::loadu(p), mksimd::loadu(p + 4), mksimd::loadu(p + 8), mksimd::loadu(p + 12), o0, o1, o2, o3);
  float const c8 = C_1_8;
  // T1 and T3 from (O1, O3): one product per component after the sums.
  const V o13 = _mm_movehl_ps(o3, o1);
  const V m1 = Inv ? SignMask(false, false, false, true) : SignMask(false, false, true, false);
  const V m2 = Inv ? SignMask(true, false, false, false) : SignMask(false, true, false, false);
  const V m3 = Inv ? SignMask(false, false, true, false) : SignMask(false, false, false, true);
  const V sum = _mm_add_ps(_mm_xor_ps(o13, m1), _mm_xor_ps(Swap(o13), m2));
  const V t13 = _mm_mul_ps(_mm_xor_ps(sum, m3), _mm_set1_ps(c8));
  const V t01 = _mm_movelh_ps(_mm_movehl_ps(o0, o0), t13);                   // (O0, T1)
  const V t23 = _mm_shuffle_ps(Rho<Inv>(o2), t13, _MM_SHUFFLE(3, 2, 3, 2));  // (rho O2, T3)
  const V e01 = _mm_movelh_ps(o0, o1), e23 = _mm_movelh_ps(o2, o3);
  out[0] = _mm_add_ps(e01, t01);
  out[1] = _mm_add_ps(e23, t23);
  out[2] = _mm_sub_ps(e01, t01);
  out[3] = _mm_sub_ps(e23, t23);
}
template <bool Inv>
inline void C8(mk32fc const* x, mk32fc* y) {
  V o[4];
  C8Body<Inv>(x, o);
  float* q = reinterpret_cast<float*>(y);
  for (int i = 0; i < 4; ++i) mksimd::storev<false>(q + 4 * i, o[i]);
}
template <bool Inv>
inline void C8Scaled(mk32fc const* x, mk32fc* y, float s) {
  V o[4];
  C8Body<Inv>(x, o);
  const V sv = _mm_set1_ps(s);
  float* q = reinterpret_cast<float*>(y);
  for (int i = 0; i < 4; ++i) mksimd::storev<false>(q + 4 * i, _mm_mul_ps(o[i], sv));
}

// ---- 16 points --------------------------------------------------------------------------------

template <bool Inv, bool Aligned, bool Scale>
[[gnu::always_inline]] inline void C16Run(mk32fc const* x, mk32fc* y, float s) {
  float const* p = reinterpret_cast<float const*>(x);
  V in[8];
  for (int k = 0; k < 8; ++k) in[k] = Load<Aligned>(p + 4 * k);
  // Y[g][j] = (Y_{2g}[j], Y_{2g+1}[j]); group m takes x[m], x[m+4], x[m+8], x[m+12].
  V Y[2][4];
  for (int g = 0; g < 2; ++g)
    Butterfly<Inv>(in[g], in[g + 2], in[g + 4], in[g + 6], Y[g][0], Y[g][1], Y[g][2], Y[g][3]);
  for (int j = 1; j < 4; ++j) {
    Y[0][j] = LowHigh(Y[0][j], Rotate<Inv>(Y[0][j], TwiddleOf(0, 2 * j)));
    Y[1][j] = Rotate<Inv>(Y[1][j], TwiddleOf(2 * 2 * j, 2 * 3 * j));
  }
  const V sv = _mm_set1_ps(s);
  float* q = reinterpret_cast<float*>(y);
  V out[8];
  for (int jp = 0; jp < 2; ++jp) {
    int const j = 2 * jp;
    // R_m = (Z_m[j], Z_m[j+1])
    const V r0 = _mm_movelh_ps(Y[0][j], Y[0][j + 1]), r1 = _mm_movehl_ps(Y[0][j + 1], Y[0][j]);
    const V r2 = _mm_movelh_ps(Y[1][j], Y[1][j + 1]), r3 = _mm_movehl_ps(Y[1][j + 1], Y[1][j]);
    if constexpr (Scale)
      ButterflyScaled<Inv>(r0, r1, r2, r3, sv, out[jp], out[jp + 2], out[jp + 4], out[jp + 6]);
    else
      Butterfly<Inv>(r0, r1, r2, r3, out[jp], out[jp + 2], out[jp + 4], out[jp + 6]);
  }
  for (int k = 0; k < 8; ++k) mksimd::storev<Aligned>(q + 4 * k, out[k]);
}
template <bool Inv, bool Scale>
inline void C16(mk32fc const* x, mk32fc* y, float s) {
  if (Aligned16(x, y))
    C16Run<Inv, true, Scale>(x, y, s);
  else
    C16Run<Inv, false, Scale>(x, y, s);
}

// ---- 32 points --------------------------------------------------------------------------------

template <bool Inv, bool Aligned, bool Scale>
[[gnu::always_inline]] inline void C32Run(mk32fc const* x, mk32fc* y, float s) {
  float const* p = reinterpret_cast<float const*>(x);
  V in[16];
  for (int k = 0; k < 16; ++k) in[k] = Load<Aligned>(p + 4 * k);
  V Y[4][4];  // (Y_{2g}[j], Y_{2g+1}[j]); group m takes x[m], x[m+8], x[m+16], x[m+24]
  for (int g = 0; g < 4; ++g)
    Butterfly<Inv>(in[g], in[g + 4], in[g + 8], in[g + 12], Y[g][0], Y[g][1], Y[g][2], Y[g][3]);
  for (int j = 1; j < 4; ++j) {
    Y[0][j] = LowHigh(Y[0][j], Rotate<Inv>(Y[0][j], TwiddleOf(0, j)));
    for (int g = 1; g < 4; ++g) Y[g][j] = Rotate<Inv>(Y[g][j], TwiddleOf(2 * g * j, (2 * g + 1) * j));
  }
  const V c8 = _mm_set1_ps(C_1_8);
  V out[16];
  for (int jp = 0; jp < 2; ++jp) {
    int const j = 2 * jp;
    V r[8];
    for (int g = 0; g < 4; ++g) {
      r[2 * g] = _mm_movelh_ps(Y[g][j], Y[g][j + 1]);
      r[2 * g + 1] = _mm_movehl_ps(Y[g][j + 1], Y[g][j]);
    }
    V w[4], u[4];
    for (int k = 0; k < 4; ++k) {
      w[k] = _mm_add_ps(r[k], r[k + 4]);
      u[k] = _mm_sub_ps(r[k], r[k + 4]);
    }
    // X[j], X[j+8], X[j+16], X[j+24]: positions j/2 + 0, 4, 8, 12 in vectors of two values.
    Butterfly<Inv>(w[0], w[1], w[2], w[3], out[jp], out[jp + 4], out[jp + 8], out[jp + 12]);
    const V p1 = _mm_mul_ps(u[1], c8), p3 = _mm_mul_ps(u[3], c8);
    const V e = _mm_sub_ps(p1, p3), f = _mm_add_ps(p1, p3);
    const V g1 = _mm_add_ps(u[0], e), g2 = _mm_sub_ps(u[0], e);
    const V h1 = Rho<Inv>(_mm_add_ps(u[2], f)), h2 = Rho<Inv>(_mm_sub_ps(u[2], f));
    out[jp + 2] = _mm_add_ps(g1, h1);   // X[j+4]
    out[jp + 14] = _mm_sub_ps(g1, h1);  // X[j+28]
    out[jp + 10] = _mm_add_ps(g2, h2);  // X[j+20]
    out[jp + 6] = _mm_sub_ps(g2, h2);   // X[j+12]
  }
  float* q = reinterpret_cast<float*>(y);
  if constexpr (Scale) {
    const V sv = _mm_set1_ps(s);
    for (int k = 0; k < 16; ++k) mksimd::storev<Aligned>(q + 4 * k, _mm_mul_ps(out[k], sv));
  } else {
    for (int k = 0; k < 16; ++k) mksimd::storev<Aligned>(q + 4 * k, out[k]);
  }
}
template <bool Inv, bool Scale>
inline void C32(mk32fc const* x, mk32fc* y, float s) {
  if (Aligned16(x, y))
    C32Run<Inv, true, Scale>(x, y, s);
  else
    C32Run<Inv, false, Scale>(x, y, s);
}

}  // namespace fft::cplx
}  // namespace
