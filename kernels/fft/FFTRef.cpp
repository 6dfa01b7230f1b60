// Scalar reference of the small real and complex transforms, for the tests. The complex kernels
// follow each size's grouping of operations literally, one complex value at a time; the real
// kernels are the shared scalar flow over these complex kernels.
#include "kernels/fft/FFTConstants.h"
#include "kernels/fft/FFTKernels.h"
#include "kernels/fft/FFTSmallReal.h"

namespace {

// Computes Fourier transforms in plain float arithmetic, as a yardstick for the vector kernels.
// For 1 to 32 complex points a RefN body loads its input, combines it and stores through Write,
// and thin exported functions fix its direction and scale and are listed by size in tables. For
// longer transforms, ref_mks_cRadix4Norm_32fc bit-reverses its input and hands it to
// ref_mks_cRadix4_32fc, while the two recombine functions walk the pairs k and M - k through Block
// with factors from TwiddleOfPair. The table and the RefFFTShape passed in must match, because the
// shape decides where an entry is found.
struct C {
  float re, im;
};
C operator+(C a, C b) { return {a.re + b.re, a.im + b.im}; }
C operator-(C a, C b) { return {a.re - b.re, a.im - b.im}; }
C Mul(C a, float s) { return {a.re * s, a.im * s}; }
// Quarter turn, -i*z forward and +i*z inverse. It only swaps the components and flips a sign, so
// it adds no rounding: 1 + 2i becomes 2 - i forward.
C Rho(C z, bool inv) { return inv ? C{-z.im, z.re} : C{z.im, -z.re}; }

// z * exp(-+2*pi*i*q/32); sin and cos as the nearest floats.
C Twiddle(C z, int q, bool inv) {
  float const c = fft::Cos32(q), s = fft::Sin32(q);
  // The inverse uses the conjugate factor, so only the signs of the sine terms change.
  if (inv) return {z.re * c - z.im * s, z.im * c + z.re * s};
  return {z.re * c + z.im * s, z.im * c - z.re * s};
}

struct Out4 {
  C o[4];
};
// Four-point transform of inputs in natural order, with outputs in natural order. Forward on 1, 2,
// 3, 4: a = 4, b = -2, c = 6, d = 2i, giving 10, -2+2i, -2, -2-2i.
Out4 Butterfly(C y0, C y1, C y2, C y3, bool inv) {
  const C a = y0 + y2, b = y0 - y2, c = y1 + y3, d = Rho(y1 - y3, inv);
  return {{a + c, b + d, a - c, b - d}};
}

// The bodies copy their whole input before they store anything, which lets x and y be the same
// array.
void Read(mk32fc const* x, C* v, int n) {
  for (int i = 0; i < n; ++i) v[i] = {x[i].re, x[i].im};
}
// A null s stores the values without any multiplication; otherwise each component gets one
// product, as the last operation.
void Write(mk32fc* y, const C* v, int n, float const* s) {
  for (int i = 0; i < n; ++i) {
    const C w = s ? Mul(v[i], *s) : v[i];
    y[i] = {w.re, w.im};
  }
}

void Ref1(mk32fc const* x, mk32fc* y, float const* s) {
  C v[1];
  Read(x, v, 1);
  Write(y, v, 1, s);
}
// The only factor at two points is -1, which is its own conjugate, so there is no direction flag.
void Ref2(mk32fc const* x, mk32fc* y, float const* s) {
  C v[2];
  Read(x, v, 2);
  const C r[2] = {v[0] + v[1], v[0] - v[1]};
  Write(y, r, 2, s);
}
void Ref4(mk32fc const* x, mk32fc* y, bool inv, float const* s) {
  C v[4];
  Read(x, v, 4);
  const Out4 r = Butterfly(v[0], v[1], v[2], v[3], inv);
  Write(y, r.o, 4, s);
}
void Ref8(mk32fc const* x, mk32fc* y, bool inv, float const* s) {
  C v[8];
  Read(x, v, 8);
  // E transforms the even-indexed inputs and O the odd-indexed ones; output k is E[k] plus O[k]
  // turned by k eighths, and output k + 4 is the difference.
  const Out4 E = Butterfly(v[0], v[2], v[4], v[6], inv);
  const Out4 O = Butterfly(v[1], v[3], v[5], v[7], inv);
  float const c8 = fft::C_1_8;
  const C o1 = O.o[1], o3 = O.o[3];
  C T[4];
  T[0] = O.o[0];
  T[2] = Rho(O.o[2], inv);
  // Turns by one and three eighths have cosine and sine of equal size, so the sum is taken first
  // and multiplied once by c8. Going through Twiddle would take two products per component and
  // round differently.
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
void Ref16(mk32fc const* x, mk32fc* y, bool inv, float const* s) {
  C v[16];
  Read(x, v, 16);
  // Z[m][j] is output j of the four-point transform over inputs m, m + 4, m + 8, m + 12, after its
  // twiddle.
  C Z[4][4];
  for (int m = 0; m < 4; ++m) {
    const Out4 Y = Butterfly(v[m], v[m + 4], v[m + 8], v[m + 12], inv);
    // Exponents are in 32nds of a turn, hence the 2 for 16 points: m = 3, j = 3 gives 18, which is
    // 9/16 of a turn. Row 0 and column 0 have exponent 0 and skip the product.
    for (int j = 0; j < 4; ++j) Z[m][j] = (m == 0 || j == 0) ? Y.o[j] : Twiddle(Y.o[j], 2 * m * j, inv);
  }
  C r[16];
  for (int j = 0; j < 4; ++j) {
    C a = Z[0][j] + Z[2][j], b = Z[0][j] - Z[2][j], c = Z[1][j] + Z[3][j], d = Rho(Z[1][j] - Z[3][j], inv);
    // At this size the scale goes onto a, b, c and d before the final sums, as in ButterflyScaled.
    // Scaling the sums instead would round differently.
    if (s) a = Mul(a, *s), b = Mul(b, *s), c = Mul(c, *s), d = Mul(d, *s);
    r[j] = a + c;
    r[j + 4] = b + d;
    r[j + 8] = a - c;
    r[j + 12] = b - d;
  }
  // The null pointer keeps Write from applying the scale a second time.
  Write(y, r, 16, nullptr);
}
void Ref32(mk32fc const* x, mk32fc* y, bool inv, float const* s) {
  C v[32];
  Read(x, v, 32);
  C Z[8][4];
  for (int m = 0; m < 8; ++m) {
    const Out4 Y = Butterfly(v[m], v[m + 8], v[m + 16], v[m + 24], inv);
    // Here m * j is already in 32nds of a turn, at most 7 * 3 = 21.
    for (int j = 0; j < 4; ++j) Z[m][j] = (m == 0 || j == 0) ? Y.o[j] : Twiddle(Y.o[j], m * j, inv);
  }
  float const c8 = fft::C_1_8;
  C r[32];
  for (int j = 0; j < 4; ++j) {
    C w[4], u[4];
    for (int q = 0; q < 4; ++q) {
      // First step of an eight-point transform across the groups: the sums w lead to outputs j +
      // 8q, the differences u to the outputs j + 4, 12, 20 and 28.
      w[q] = Z[q][j] + Z[q + 4][j];
      u[q] = Z[q][j] - Z[q + 4][j];
    }
    const Out4 X = Butterfly(w[0], w[1], w[2], w[3], inv);
    for (int q = 0; q < 4; ++q) r[j + 8 * q] = X.o[q];
    // The eighth turns of u[1] and u[3] are folded together: c8*(1 - i)*u1 + c8*(-1 - i)*u3 equals
    // e - i*f in the forward case. Two real scalings therefore serve all four odd outputs, and Rho
    // supplies the direction.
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

// Template argument that supplies Fwd32 and Inv32 with the unscaled 16-point complex transforms of
// this file.
struct RefSmall {
  static void CFwd16(mk32fc const* s, mk32fc* d) { ref_mks_cFFTfwd_16_32fc(s, d); }
  static void CInv16(mk32fc const* s, mk32fc* d) { ref_mks_cFFTinv_16_32fc(s, d); }
};

using fft::real::Scaled;
using fft::real::Unscaled;

}  // namespace

// Sizes 1 and 2 have a single function for both directions, which the forward and inverse tables
// share.
void ref_mks_rFFT_1_32f(mk32f const* s, mk32f* d) { fft::real::One(s, d, Unscaled{}); }
void ref_mks_rFFT_1_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::One(s, d, Scaled{f}); }
void ref_mks_rFFT_2_32f(mk32f const* s, mk32f* d) { fft::real::Two(s, d, Unscaled{}); }
void ref_mks_rFFT_2_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Two(s, d, Scaled{f}); }
void ref_mks_rFFTfwd_4_32f(mk32f const* s, mk32f* d) { fft::real::Fwd4(s, d, Unscaled{}); }
void ref_mks_rFFTfwd_4_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Fwd4(s, d, Scaled{f}); }
void ref_mks_rFFTinv_4_32f(mk32f const* s, mk32f* d) { fft::real::Inv4(s, d, Unscaled{}); }
void ref_mks_rFFTinv_4_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Inv4(s, d, Scaled{f}); }
void ref_mks_rFFTfwd_8_32f(mk32f const* s, mk32f* d) { fft::real::Fwd8(s, d, Unscaled{}); }
void ref_mks_rFFTfwd_8_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Fwd8(s, d, Scaled{f}); }
void ref_mks_rFFTinv_8_32f(mk32f const* s, mk32f* d) { fft::real::Inv8(s, d, Unscaled{}); }
void ref_mks_rFFTinv_8_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Inv8(s, d, Scaled{f}); }
void ref_mks_rFFTfwd_16_32f(mk32f const* s, mk32f* d) { fft::real::Fwd16(s, d, Unscaled{}); }
void ref_mks_rFFTfwd_16_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Fwd16(s, d, Scaled{f}); }
void ref_mks_rFFTinv_16_32f(mk32f const* s, mk32f* d) { fft::real::Inv16(s, d, Unscaled{}); }
void ref_mks_rFFTinv_16_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Inv16(s, d, Scaled{f}); }
void ref_mks_rFFTfwd_32_32f(mk32f const* s, mk32f* d) { fft::real::Fwd32<RefSmall>(s, d, Unscaled{}); }
void ref_mks_rFFTfwd_32_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Fwd32<RefSmall>(s, d, Scaled{f}); }
void ref_mks_rFFTinv_32_32f(mk32f const* s, mk32f* d) { fft::real::Inv32<RefSmall>(s, d, Unscaled{}); }
void ref_mks_rFFTinv_32_scale_32f(mk32f const* s, mk32f* d, mk32f f) { fft::real::Inv32<RefSmall>(s, d, Scaled{f}); }
void ref_mks_cFFT_1_32fc(mk32fc const* s, mk32fc* d) { Ref1(s, d, nullptr); }
// The address of the by-value parameter f stays valid for the whole call, and a non-null pointer
// is what turns scaling on, even for f = 1.
void ref_mks_cFFT_1_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { Ref1(s, d, &f); }
void ref_mks_cFFT_2_32fc(mk32fc const* s, mk32fc* d) { Ref2(s, d, nullptr); }
void ref_mks_cFFT_2_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { Ref2(s, d, &f); }
void ref_mks_cFFTfwd_4_32fc(mk32fc const* s, mk32fc* d) { Ref4(s, d, false, nullptr); }
void ref_mks_cFFTfwd_4_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { Ref4(s, d, false, &f); }
void ref_mks_cFFTinv_4_32fc(mk32fc const* s, mk32fc* d) { Ref4(s, d, true, nullptr); }
void ref_mks_cFFTinv_4_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { Ref4(s, d, true, &f); }
void ref_mks_cFFTfwd_8_32fc(mk32fc const* s, mk32fc* d) { Ref8(s, d, false, nullptr); }
void ref_mks_cFFTfwd_8_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { Ref8(s, d, false, &f); }
void ref_mks_cFFTinv_8_32fc(mk32fc const* s, mk32fc* d) { Ref8(s, d, true, nullptr); }
void ref_mks_cFFTinv_8_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { Ref8(s, d, true, &f); }
void ref_mks_cFFTfwd_16_32fc(mk32fc const* s, mk32fc* d) { Ref16(s, d, false, nullptr); }
void ref_mks_cFFTfwd_16_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { Ref16(s, d, false, &f); }
void ref_mks_cFFTinv_16_32fc(mk32fc const* s, mk32fc* d) { Ref16(s, d, true, nullptr); }
void ref_mks_cFFTinv_16_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { Ref16(s, d, true, &f); }
void ref_mks_cFFTfwd_32_32fc(mk32fc const* s, mk32fc* d) { Ref32(s, d, false, nullptr); }
void ref_mks_cFFTfwd_32_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { Ref32(s, d, false, &f); }
void ref_mks_cFFTinv_32_32fc(mk32fc const* s, mk32fc* d) { Ref32(s, d, true, nullptr); }
void ref_mks_cFFTinv_32_scale_32fc(mk32fc const* s, mk32fc* d, mk32f f) { Ref32(s, d, true, &f); }
// The index is log2 of the size, so entry 3 is the 8-point transform. The other tables keep the
// same order.
const MksRealSmallFn ref_tbl_rFFTfwd_small[6] = {ref_mks_rFFT_1_32f,    ref_mks_rFFT_2_32f,     ref_mks_rFFTfwd_4_32f,
                                                 ref_mks_rFFTfwd_8_32f, ref_mks_rFFTfwd_16_32f, ref_mks_rFFTfwd_32_32f};
const MksRealSmallScaleFn ref_tbl_rFFTfwd_small_scale[6] = {ref_mks_rFFT_1_scale_32f,     ref_mks_rFFT_2_scale_32f,
                                                            ref_mks_rFFTfwd_4_scale_32f,  ref_mks_rFFTfwd_8_scale_32f,
                                                            ref_mks_rFFTfwd_16_scale_32f, ref_mks_rFFTfwd_32_scale_32f};
const MksRealSmallFn ref_tbl_rFFTinv_small[6] = {ref_mks_rFFT_1_32f,    ref_mks_rFFT_2_32f,     ref_mks_rFFTinv_4_32f,
                                                 ref_mks_rFFTinv_8_32f, ref_mks_rFFTinv_16_32f, ref_mks_rFFTinv_32_32f};
const MksRealSmallScaleFn ref_tbl_rFFTinv_small_scale[6] = {ref_mks_rFFT_1_scale_32f,     ref_mks_rFFT_2_scale_32f,
                                                            ref_mks_rFFTinv_4_scale_32f,  ref_mks_rFFTinv_8_scale_32f,
                                                            ref_mks_rFFTinv_16_scale_32f, ref_mks_rFFTinv_32_scale_32f};
const MksCplxSmallFn ref_tbl_cFFTfwd_small[6] = {ref_mks_cFFT_1_32fc,     ref_mks_cFFT_2_32fc,
                                                 ref_mks_cFFTfwd_4_32fc,  ref_mks_cFFTfwd_8_32fc,
                                                 ref_mks_cFFTfwd_16_32fc, ref_mks_cFFTfwd_32_32fc};
const MksCplxSmallScaleFn ref_tbl_cFFTfwd_small_scale[6] = {
    ref_mks_cFFT_1_scale_32fc,    ref_mks_cFFT_2_scale_32fc,     ref_mks_cFFTfwd_4_scale_32fc,
    ref_mks_cFFTfwd_8_scale_32fc, ref_mks_cFFTfwd_16_scale_32fc, ref_mks_cFFTfwd_32_scale_32fc};
const MksCplxSmallFn ref_tbl_cFFTinv_small[6] = {ref_mks_cFFT_1_32fc,     ref_mks_cFFT_2_32fc,
                                                 ref_mks_cFFTinv_4_32fc,  ref_mks_cFFTinv_8_32fc,
                                                 ref_mks_cFFTinv_16_32fc, ref_mks_cFFTinv_32_32fc};
const MksCplxSmallScaleFn ref_tbl_cFFTinv_small_scale[6] = {
    ref_mks_cFFT_1_scale_32fc,    ref_mks_cFFT_2_scale_32fc,     ref_mks_cFFTinv_4_scale_32fc,
    ref_mks_cFFTinv_8_scale_32fc, ref_mks_cFFTinv_16_scale_32fc, ref_mks_cFFTinv_32_scale_32fc};

// ---- recombination and radix-4 passes ----------------------------------------------------------

#include <vector>

#include "kernels/fft/FFTRef.h"

namespace {

// Table entry i (1-based within the form's layout) as its two values.
C EntryOf(float const* t, long i, bool quad) {
  // Neighbouring entries are stored swapped, which the ^ 1 undoes. Entry 1 has g = 0 and slot 1:
  // t[1] and t[5] in the quad layout, t[2] and t[3] in the pair layout.
  long const g = (i - 1) / 4, slot = ((i - 1) % 4) ^ 1;
  return quad ? C{t[8 * g + slot], t[8 * g + 4 + slot]} : C{t[8 * g + 2 * slot], t[8 * g + 2 * slot + 1]};
}

// The twiddle of pair k: one-level entry k, or coarse l times fine i from order 19 on.
C TwiddleOfPair(float const* t, long k, long M, bool quad, bool& twoLevel) {
  twoLevel = M >= (1L << 18);
  if (!twoLevel) return EntryOf(t, k, quad);
  // The fine index i runs from 1 to 1024, not from 0, because k - 1 is divided: k = 1024 gives l =
  // 0, i = 1024, and k = 1025 gives l = 1, i = 1.
  long const l = (k - 1) / 1024, i = k - 1024 * l;
  // The 1024 fine entries fill the first 2048 floats. The coarse ones follow as plain re, im pairs
  // in both layouts, so l = 1 is at t[2050] and t[2051].
  const C f = EntryOf(t, i, quad), c = {t[2048 + 2 * l], t[2048 + 2 * l + 1]};
  return {c.re * f.re - c.im * f.im, f.im * c.re + f.re * c.im};
}

C At(float const* d, long k) { return {d[2 * k], d[2 * k + 1]}; }
void Set(float* d, long k, C v) { d[2 * k] = v.re, d[2 * k + 1] = v.im; }

// Runs one block of four pairs: reads all eight values, writes the k values, then the mirrors.
template <class Fn>
void Block(float const* src, float* dst, long k0, long M, Fn pair) {
  C a[4], b[4], x[4], y[4];
  // Loading both sides before any store allows src to equal dst. In the last block k and M - k
  // meet at M/2: with M = 8, index 4 is both a[3] and b[3].
  for (int j = 0; j < 4; ++j) a[j] = At(src, k0 + j), b[j] = At(src, M - k0 - j);
  for (int j = 0; j < 4; ++j) pair(k0 + j, a[j], b[j], x[j], y[j]);
  for (int j = 0; j < 4; ++j) Set(dst, k0 + j, x[j]);
  // Mirrors go last, so at the shared index M/2 the y value is the one that remains.
  for (int j = 0; j < 4; ++j) Set(dst, M - k0 - j, y[j]);
}

// w is the forward factor with its sign already in the imaginary part, unlike the positive sine in
// Twiddle; the inverse multiplies by its conjugate.
C MulTw(C z, C w, bool inv) {
  if (inv) return {z.re * w.re + z.im * w.im, z.im * w.re - z.re * w.im};
  return {z.re * w.re - z.im * w.im, z.im * w.re + z.re * w.im};
}

// Here a and r are the even-numbered terms and p and q the odd ones, already multiplied by their
// twiddles. p, r and q are passed by value, so they may be copies of the elements that a to d
// overwrite.
void RefButterfly(C& a, C& b, C& c, C& d, C p, C r, C q, bool inv) {
  const C s = p + q, t = p - q, e = a + r, f = a - r;
  const C minusIt = {f.re + t.im, f.im - t.re}, plusIt = {f.re - t.im, f.im + t.re};
  a = e + s;
  c = e - s;
  b = inv ? plusIt : minusIt;
  d = inv ? minusIt : plusIt;
}

float const kRefC8 = 0x1.6a09e8p-1f;
// Forward factors for 0 to 3 eighths of a turn, split into real and imaginary parts; k = 2 is -i.
// Entries 0 and 2 go through MulTw like the others.
float const kRefTwd8Re[4] = {1.0f, kRefC8, 0.0f, -kRefC8};
float const kRefTwd8Im[4] = {0.0f, -kRefC8, -1.0f, -kRefC8};

// Exact for powers of two (32 gives 5); other values round up.
int Log2Of(long n) {
  int m = 0;
  while ((1L << m) < n) ++m;
  return m;
}

}  // namespace

void ref_mks_cRealRecombine_32f(float* data, int M, float const* table, RefFFTShape shape) {
  // With M a multiple of 8 the blocks cover k = 1 to M/2 and their mirrors; element 0 is not
  // touched and is left to the caller.
  for (long k0 = 1; k0 <= M / 2; k0 += 4) {
    Block(data, data, k0, M, [&](long k, C A, C B, C& X, C& Y) {
      bool two;
      const C w = TwiddleOfPair(table, k, M, shape.quadLayout, two);
      // The one-level branch has no halving. It agrees with the other branch, apart from rounding,
      // when its entry is (re/2, (1 + im)/2) of the full factor. For the factor (0, -1) that entry
      // is (0, 0), and both give X = (B.re, -B.im).
      if (!two) {
        const float dr = A.re - B.re, si = A.im + B.im;
        const float P = si * w.re + dr * w.im, Q = si * w.im - dr * w.re;
        X = {B.re + P, Q - B.im};
        Y = {A.re - P, Q - A.im};
      } else {
        // The halves are taken before the sums, and the factor is used as it comes from the
        // two-level product.
        const float ar = 0.5f * A.re, ai = 0.5f * A.im, br = 0.5f * B.re, bi = 0.5f * B.im;
        const float sr = ar + br, dr = ar - br, si = ai + bi, di = ai - bi;
        const float P = si * w.re + dr * w.im, Q = si * w.im - dr * w.re;
        X = {sr + P, Q + di};
        Y = {sr - P, Q - di};
      }
    });
  }
}

void ref_mks_cCcsRecombine_32f(float const* src, float* dst, int M, float const* table, RefFFTShape shape) {
  for (long k0 = 1; k0 <= M / 2; k0 += 4) {
    Block(src, dst, k0, M, [&](long k, C A, C B, C& X, C& Y) {
      // The flag is required by TwiddleOfPair but not used here: both kinds of factor enter the
      // same formula.
      bool two;
      const C w = TwiddleOfPair(table, k, M, shape.quadLayout, two);
      // These sums are not halved, so with w = (0, -1) X is (2*B.re, -2*B.im), twice the forward
      // two-level value.
      const float sr = A.re + B.re, dr = A.re - B.re, si = A.im + B.im, di = A.im - B.im;
      const float P = dr * w.im - si * w.re, Q = dr * w.re + si * w.im;
      X = {sr + P, Q + di};
      Y = {sr - P, Q - di};
    });
  }
}

void ref_mks_cRadix4_32fc(float* data, int n, float const* twd, int interleaveOut, bool inverse, RefFFTShape shape) {
  std::vector<C> y(n);
  for (int i = 0; i < n; ++i) y[i] = At(data, i);
  // First pass, without twiddles. The input is bit-reversed, so a group holds terms 0, 2, 1, 3;
  // that is why element 4g + 2 is passed as p and 4g + 1 as r.
  for (int g = 0; g < n / 4; ++g)
    RefButterfly(y[4 * g], y[4 * g + 1], y[4 * g + 2], y[4 * g + 3], y[4 * g + 2], y[4 * g + 1], y[4 * g + 3], inverse);
  bool const odd = Log2Of(n) % 2 != 0;
  // S is the length of the sub-transforms finished so far.
  long S = 4;
  if (odd && shape.oddRadix2First) {
    for (int h = 0; h < n / 8; ++h)
      for (int k = 0; k < 4; ++k) {
        // Joins two 4-point results into 8 points with the constant factors, so this step consumes
        // nothing from twd.
        const C a = y[8 * h + k], p = MulTw(y[8 * h + 4 + k], {kRefTwd8Re[k], kRefTwd8Im[k]}, inverse);
        y[8 * h + k] = a + p;
        y[8 * h + 4 + k] = a - p;
      }
    S = 8;
  }
  bool const radix2Last = odd && !shape.oddRadix2First;
  // A radix-4 pass turns length S into 4S, and must stop at n/2 if a radix-2 step follows. For n =
  // 32 the lengths go 4, 8, 32 with radix-2 first and 4, 16, 32 with radix-2 last.
  long const lastSpan = radix2Last ? n / 8 : n / 4;
  float const* rec = twd;
  for (; S <= lastSpan; S *= 4) {
    for (long b = 0; b < n; b += 4 * S)
      for (long k = 0; k < S; ++k) {
        // Four values of k share a record of 24 floats: three factors, each as four real then four
        // imaginary parts. For k = 5 the first factor is at rec[25] and rec[29].
        float const* w = rec + 24 * (k / 4) + k % 4;
        C& a = y[b + k];
        C& bb = y[b + k + S];
        C& c = y[b + k + 2 * S];
        C& d = y[b + k + 3 * S];
        // The first factor belongs to the third quarter and the second to the second quarter,
        // again because of the bit-reversed order.
        const C p = MulTw(c, {w[0], w[4]}, inverse), r = MulTw(bb, {w[8], w[12]}, inverse),
                q = MulTw(d, {w[16], w[20]}, inverse);
        RefButterfly(a, bb, c, d, p, r, q, inverse);
      }
    // The pass used S/4 records of 24 floats, which is 6 * S.
    rec += 6 * S;
  }
  if (radix2Last) {
    for (long k = 0; k < n / 2; ++k) {
      // The final radix-2 step needs one factor per k, so its records are 8 floats long and start
      // where the last radix-4 pass ended.
      float const* w = rec + 8 * (k / 4) + k % 4;
      const C a = y[k], p = MulTw(y[k + n / 2], {w[0], w[4]}, inverse);
      y[k] = a + p;
      y[k + n / 2] = a - p;
    }
  }
  for (long i = 0; i < n; ++i) {
    if (interleaveOut == 1) {
      Set(data, i, y[i]);
    } else {
      // Quad-split output puts four real parts before their four imaginary parts: element 5 goes
      // to data[9] and data[13].
      data[8 * (i / 4) + i % 4] = y[i].re;
      data[8 * (i / 4) + 4 + i % 4] = y[i].im;
    }
  }
}

void ref_mks_cRadix4Norm_32fc(float const* src, float* dst, int n, float const* twd, bool inverse, RefFFTShape shape) {
  int const m = Log2Of(n);
  std::vector<float> y(2 * n);
  for (int i = 0; i < n; ++i) {
    int r = 0;
    // Moves bit b to position m - 1 - b: for n = 8, i = 1 lands at 4 and i = 6 at 3. Writing to y
    // instead of dst keeps src intact while it is read.
    for (int b = 0; b < m; ++b) r |= ((i >> b) & 1) << (m - 1 - b);
    y[2 * r] = src[2 * i], y[2 * r + 1] = src[2 * i + 1];
  }
  // This size uses neither twd nor shape, so both shapes give the same result.
  if (n == 8) {
    // Two 4-point transforms and the eighths.
    C v[8];
    for (int i = 0; i < 8; ++i) v[i] = At(y.data(), i);
    for (int g = 0; g < 2; ++g)
      RefButterfly(v[4 * g], v[4 * g + 1], v[4 * g + 2], v[4 * g + 3], v[4 * g + 2], v[4 * g + 1], v[4 * g + 3],
                   inverse);
    for (int k = 0; k < 4; ++k) {
      const C e = v[k], t = MulTw(v[4 + k], {kRefTwd8Re[k], kRefTwd8Im[k]}, inverse);
      Set(dst, k, e + t);
      Set(dst, k + 4, e - t);
    }
    return;
  }
  ref_mks_cRadix4_32fc(y.data(), n, twd, 1, inverse, shape);
  for (int i = 0; i < 2 * n; ++i) dst[i] = y[i];
}
