// Scalar reference of the small real and complex transforms, for the tests. The complex kernels
// follow each size's grouping of operations literally, one complex value at a time; the real
// kernels are the shared scalar flow over these complex kernels.
#include "kernels/fft/FFTConstants.h"
#include "kernels/fft/FFTKernels.h"
#include "kernels/fft/FFTSmallReal.h"

namespace {

struct C {
  float re, im;
};
C operator+(C a, C b) { return {a.re + b.re, a.im + b.im}; }
C operator-(C a, C b) { return {a.re - b.re, a.im - b.im}; }
C Mul(C a, float s) { return {a.re * s, a.im * s}; }
C Rho(C z, bool inv) { return inv ? C{-z.im, z.re} : C{z.im, -z.re}; }

// z * exp(-+2*pi*i*q/32); sin and cos as the nearest floats.
C Twiddle(C z, int q, bool inv) {
  const float c = fft::Cos32(q), s = fft::Sin32(q);
  if (inv) return {z.re * c - z.im * s, z.im * c + z.re * s};
  return {z.re * c + z.im * s, z.im * c - z.re * s};
}

struct Out4 {
  C o[4];
};
Out4 Butterfly(C y0, C y1, C y2, C y3, bool inv) {
  const C a = y0 + y2, b = y0 - y2, c = y1 + y3, d = Rho(y1 - y3, inv);
  return {{a + c, b + d, a - c, b - d}};
}

void Read(const mk32fc* x, C* v, int n) {
  for (int i = 0; i < n; ++i) v[i] = {x[i].re, x[i].im};
}
void Write(mk32fc* y, const C* v, int n, const float* s) {
  for (int i = 0; i < n; ++i) {
    const C w = s ? Mul(v[i], *s) : v[i];
    y[i] = {w.re, w.im};
  }
}

void Ref1(const mk32fc* x, mk32fc* y, const float* s) {
  C v[1];
  Read(x, v, 1);
  Write(y, v, 1, s);
}
void Ref2(const mk32fc* x, mk32fc* y, const float* s) {
  C v[2];
  Read(x, v, 2);
  const C r[2] = {v[0] + v[1], v[0] - v[1]};
  Write(y, r, 2, s);
}
void Ref4(const mk32fc* x, mk32fc* y, bool inv, const float* s) {
  C v[4];
  Read(x, v, 4);
  const Out4 r = Butterfly(v[0], v[1], v[2], v[3], inv);
  Write(y, r.o, 4, s);
}
void Ref8(const mk32fc* x, mk32fc* y, bool inv, const float* s) {
  C v[8];
  Read(x, v, 8);
  const Out4 E = Butterfly(v[0], v[2], v[4], v[6], inv);
  const Out4 O = Butterfly(v[1], v[3], v[5], v[7], inv);
  const float c8 = fft::C_1_8;
  const C o1 = O.o[1], o3 = O.o[3];
  C T[4];
  T[0] = O.o[0];
  T[2] = Rho(O.o[2], inv);
  if (!inv) {
    T[1] = {(o1.re + o1.im) * c8, (o1.im - o1.re) * c8};
    T[3] = {(o3.im - o3.re) * c8, -(o3.re + o3.im) * c8};
  } else {
    T[1] = {(o1.re - o1.im) * c8, (o1.im + o1.re) * c8};
    T[3] = {-(o3.re + o3.im) * c8, (o3.re - o3.im) * c8};
  }
  C r[8];
  for (int k = 0; k < 4; ++k) {
    r[k] = E.o[k] + T[k];
    r[k + 4] = E.o[k] - T[k];
  }
  Write(y, r, 8, s);
}
void Ref16(const mk32fc* x, mk32fc* y, bool inv, const float* s) {
  C v[16];
  Read(x, v, 16);
  C Z[4][4];
  for (int m = 0; m < 4; ++m) {
    const Out4 Y = Butterfly(v[m], v[m + 4], v[m + 8], v[m + 12], inv);
    for (int j = 0; j < 4; ++j) Z[m][j] = (m == 0 || j == 0) ? Y.o[j] : Twiddle(Y.o[j], 2 * m * j, inv);
  }
  C r[16];
  for (int j = 0; j < 4; ++j) {
    C a = Z[0][j] + Z[2][j], b = Z[0][j] - Z[2][j], c = Z[1][j] + Z[3][j], d = Rho(Z[1][j] - Z[3][j], inv);
    if (s) a = Mul(a, *s), b = Mul(b, *s), c = Mul(c, *s), d = Mul(d, *s);
    r[j] = a + c;
    r[j + 4] = b + d;
    r[j + 8] = a - c;
    r[j + 12] = b - d;
  }
  Write(y, r, 16, nullptr);
}
void Ref32(const mk32fc* x, mk32fc* y, bool inv, const float* s) {
  C v[32];
  Read(x, v, 32);
  C Z[8][4];
  for (int m = 0; m < 8; ++m) {
    const Out4 Y = Butterfly(v[m], v[m + 8], v[m + 16], v[m + 24], inv);
    for (int j = 0; j < 4; ++j) Z[m][j] = (m == 0 || j == 0) ? Y.o[j] : Twiddle(Y.o[j], m * j, inv);
  }
  const float c8 = fft::C_1_8;
  C r[32];
  for (int j = 0; j < 4; ++j) {
    C w[4], u[4];
    for (int q = 0; q < 4; ++q) {
      w[q] = Z[q][j] + Z[q + 4][j];
      u[q] = Z[q][j] - Z[q + 4][j];
    }
    const Out4 X = Butterfly(w[0], w[1], w[2], w[3], inv);
    for (int q = 0; q < 4; ++q) r[j + 8 * q] = X.o[q];
    const C p1 = Mul(u[1], c8), p3 = Mul(u[3], c8);
    const C e = p1 - p3, f = p1 + p3;
    const C g1 = u[0] + e, g2 = u[0] - e, h1 = u[2] + f, h2 = u[2] - f;
    r[j + 4] = g1 + Rho(h1, inv);
    r[j + 28] = g1 - Rho(h1, inv);
    r[j + 20] = g2 + Rho(h2, inv);
    r[j + 12] = g2 - Rho(h2, inv);
  }
  Write(y, r, 32, s);
}

struct RefSmall {
  static void CFwd16(const mk32fc* s, mk32fc* d) { ref_mks_cFFTfwd_16_32fc(s, d); }
  static void CInv16(const mk32fc* s, mk32fc* d) { ref_mks_cFFTinv_16_32fc(s, d); }
};

using fft::real::Scaled;
using fft::real::Unscaled;

}  // namespace

void ref_mks_rFFT_1_32f(const mk32f* s, mk32f* d) { fft::real::One(s, d, Unscaled{}); }
void ref_mks_rFFT_1_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::One(s, d, Scaled{f}); }
void ref_mks_rFFT_2_32f(const mk32f* s, mk32f* d) { fft::real::Two(s, d, Unscaled{}); }
void ref_mks_rFFT_2_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Two(s, d, Scaled{f}); }
void ref_mks_rFFTfwd_4_32f(const mk32f* s, mk32f* d) { fft::real::Fwd4(s, d, Unscaled{}); }
void ref_mks_rFFTfwd_4_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Fwd4(s, d, Scaled{f}); }
void ref_mks_rFFTinv_4_32f(const mk32f* s, mk32f* d) { fft::real::Inv4(s, d, Unscaled{}); }
void ref_mks_rFFTinv_4_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Inv4(s, d, Scaled{f}); }
void ref_mks_rFFTfwd_8_32f(const mk32f* s, mk32f* d) { fft::real::Fwd8(s, d, Unscaled{}); }
void ref_mks_rFFTfwd_8_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Fwd8(s, d, Scaled{f}); }
void ref_mks_rFFTinv_8_32f(const mk32f* s, mk32f* d) { fft::real::Inv8(s, d, Unscaled{}); }
void ref_mks_rFFTinv_8_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Inv8(s, d, Scaled{f}); }
void ref_mks_rFFTfwd_16_32f(const mk32f* s, mk32f* d) { fft::real::Fwd16(s, d, Unscaled{}); }
void ref_mks_rFFTfwd_16_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Fwd16(s, d, Scaled{f}); }
void ref_mks_rFFTinv_16_32f(const mk32f* s, mk32f* d) { fft::real::Inv16(s, d, Unscaled{}); }
void ref_mks_rFFTinv_16_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Inv16(s, d, Scaled{f}); }
void ref_mks_rFFTfwd_32_32f(const mk32f* s, mk32f* d) { fft::real::Fwd32<RefSmall>(s, d, Unscaled{}); }
void ref_mks_rFFTfwd_32_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Fwd32<RefSmall>(s, d, Scaled{f}); }
void ref_mks_rFFTinv_32_32f(const mk32f* s, mk32f* d) { fft::real::Inv32<RefSmall>(s, d, Unscaled{}); }
void ref_mks_rFFTinv_32_scale_32f(const mk32f* s, mk32f* d, mk32f f) { fft::real::Inv32<RefSmall>(s, d, Scaled{f}); }
void ref_mks_cFFT_1_32fc(const mk32fc* s, mk32fc* d) { Ref1(s, d, nullptr); }
void ref_mks_cFFT_1_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { Ref1(s, d, &f); }
void ref_mks_cFFT_2_32fc(const mk32fc* s, mk32fc* d) { Ref2(s, d, nullptr); }
void ref_mks_cFFT_2_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { Ref2(s, d, &f); }
void ref_mks_cFFTfwd_4_32fc(const mk32fc* s, mk32fc* d) { Ref4(s, d, false, nullptr); }
void ref_mks_cFFTfwd_4_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { Ref4(s, d, false, &f); }
void ref_mks_cFFTinv_4_32fc(const mk32fc* s, mk32fc* d) { Ref4(s, d, true, nullptr); }
void ref_mks_cFFTinv_4_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { Ref4(s, d, true, &f); }
void ref_mks_cFFTfwd_8_32fc(const mk32fc* s, mk32fc* d) { Ref8(s, d, false, nullptr); }
void ref_mks_cFFTfwd_8_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { Ref8(s, d, false, &f); }
void ref_mks_cFFTinv_8_32fc(const mk32fc* s, mk32fc* d) { Ref8(s, d, true, nullptr); }
void ref_mks_cFFTinv_8_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { Ref8(s, d, true, &f); }
void ref_mks_cFFTfwd_16_32fc(const mk32fc* s, mk32fc* d) { Ref16(s, d, false, nullptr); }
void ref_mks_cFFTfwd_16_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { Ref16(s, d, false, &f); }
void ref_mks_cFFTinv_16_32fc(const mk32fc* s, mk32fc* d) { Ref16(s, d, true, nullptr); }
void ref_mks_cFFTinv_16_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { Ref16(s, d, true, &f); }
void ref_mks_cFFTfwd_32_32fc(const mk32fc* s, mk32fc* d) { Ref32(s, d, false, nullptr); }
void ref_mks_cFFTfwd_32_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { Ref32(s, d, false, &f); }
void ref_mks_cFFTinv_32_32fc(const mk32fc* s, mk32fc* d) { Ref32(s, d, true, nullptr); }
void ref_mks_cFFTinv_32_scale_32fc(const mk32fc* s, mk32fc* d, mk32f f) { Ref32(s, d, true, &f); }
const MksRealSmallFn ref_tbl_rFFTfwd_small[6] = {ref_mks_rFFT_1_32f, ref_mks_rFFT_2_32f, ref_mks_rFFTfwd_4_32f, ref_mks_rFFTfwd_8_32f, ref_mks_rFFTfwd_16_32f, ref_mks_rFFTfwd_32_32f};
const MksRealSmallScaleFn ref_tbl_rFFTfwd_small_scale[6] = {ref_mks_rFFT_1_scale_32f, ref_mks_rFFT_2_scale_32f, ref_mks_rFFTfwd_4_scale_32f, ref_mks_rFFTfwd_8_scale_32f, ref_mks_rFFTfwd_16_scale_32f, ref_mks_rFFTfwd_32_scale_32f};
const MksRealSmallFn ref_tbl_rFFTinv_small[6] = {ref_mks_rFFT_1_32f, ref_mks_rFFT_2_32f, ref_mks_rFFTinv_4_32f, ref_mks_rFFTinv_8_32f, ref_mks_rFFTinv_16_32f, ref_mks_rFFTinv_32_32f};
const MksRealSmallScaleFn ref_tbl_rFFTinv_small_scale[6] = {ref_mks_rFFT_1_scale_32f, ref_mks_rFFT_2_scale_32f, ref_mks_rFFTinv_4_scale_32f, ref_mks_rFFTinv_8_scale_32f, ref_mks_rFFTinv_16_scale_32f, ref_mks_rFFTinv_32_scale_32f};
const MksCplxSmallFn ref_tbl_cFFTfwd_small[6] = {ref_mks_cFFT_1_32fc, ref_mks_cFFT_2_32fc, ref_mks_cFFTfwd_4_32fc, ref_mks_cFFTfwd_8_32fc, ref_mks_cFFTfwd_16_32fc, ref_mks_cFFTfwd_32_32fc};
const MksCplxSmallScaleFn ref_tbl_cFFTfwd_small_scale[6] = {ref_mks_cFFT_1_scale_32fc, ref_mks_cFFT_2_scale_32fc, ref_mks_cFFTfwd_4_scale_32fc, ref_mks_cFFTfwd_8_scale_32fc, ref_mks_cFFTfwd_16_scale_32fc, ref_mks_cFFTfwd_32_scale_32fc};
const MksCplxSmallFn ref_tbl_cFFTinv_small[6] = {ref_mks_cFFT_1_32fc, ref_mks_cFFT_2_32fc, ref_mks_cFFTinv_4_32fc, ref_mks_cFFTinv_8_32fc, ref_mks_cFFTinv_16_32fc, ref_mks_cFFTinv_32_32fc};
const MksCplxSmallScaleFn ref_tbl_cFFTinv_small_scale[6] = {ref_mks_cFFT_1_scale_32fc, ref_mks_cFFT_2_scale_32fc, ref_mks_cFFTinv_4_scale_32fc, ref_mks_cFFTinv_8_scale_32fc, ref_mks_cFFTinv_16_scale_32fc, ref_mks_cFFTinv_32_scale_32fc};
