#pragma once
// Helpers of the FFT tests: double-precision DFTs (real to Perm, Perm to real, complex), the
// forms by build index, and reproducible finite random data.

#include <cmath>
#include <complex>
#include <cstddef>
#include <random>
#include <vector>

#include "kernels/fft/mksFFT.h"

namespace ffttest {

using cd = std::complex<double>;

namespace detail {

// X[0..n): the DFT of the n values x[0], x[s], x[2s], ...; w holds the wn roots of unity of the
// whole transform, of which length n takes every (wn/n)-th. Radix-2 above leaf points, naive sums
// at or below. Complex values as (real, imaginary) pairs of doubles, the layout of std::complex:
// no allocation and no calls per product, so the largest orders stay cheap in the sanitizer builds,
// whose test code is not optimised.
inline void dftStrided(double const* x, std::size_t s, std::size_t n, double* X, double const* w, std::size_t wn,
                       std::size_t leaf) {
  std::size_t const step = wn / n;
  if (n > leaf && n % 2 == 0) {
    std::size_t const h = n / 2;
    dftStrided(x, 2 * s, h, X, w, wn, leaf);
    dftStrided(x + 2 * s, 2 * s, h, X + 2 * h, w, wn, leaf);
    for (std::size_t k = 0; k < h; ++k) {
      double const* t = w + 2 * k * step;
      double* e = X + 2 * k;
      double* o = X + 2 * (k + h);
      double const re = t[0] * o[0] - t[1] * o[1], im = t[0] * o[1] + t[1] * o[0];
      o[0] = e[0] - re;
      o[1] = e[1] - im;
      e[0] += re;
      e[1] += im;
    }
    return;
  }
  for (std::size_t k = 0; k < n; ++k) {
    double re = 0, im = 0;
    for (std::size_t j = 0, e = 0; j < n; ++j, e = (e + k) % n) {
      double const* a = x + 2 * j * s;
      double const* t = w + 2 * e * step;
      re += a[0] * t[0] - a[1] * t[1];
      im += a[0] * t[1] + a[1] * t[0];
    }
    X[2 * k] = re;
    X[2 * k + 1] = im;
  }
}

}  // namespace detail

// Complex DFT, exp(-+2*pi*i*jk/n); a naive sum up to naiveUpTo points, recursive radix-2 above
// (down to naive sums of 16 points).
inline std::vector<cd> dft(std::vector<cd> const& x, bool inverse, std::size_t naiveUpTo = 1024) {
  const std::size_t n = x.size();
  double const sign = inverse ? 1.0 : -1.0;
  std::vector<cd> w(n), X(n);
  for (std::size_t i = 0; i < n; ++i) w[i] = std::polar(1.0, sign * 2.0 * M_PI * double(i) / double(n));
  detail::dftStrided(reinterpret_cast<double const*>(x.data()), 1, n, reinterpret_cast<double*>(X.data()),
                     reinterpret_cast<double const*>(w.data()), n, n <= naiveUpTo ? n : 16);
  return X;
}

// Forward real transform in the Perm layout.
inline std::vector<double> dftRealToPerm(float const* x, std::size_t n) {
  std::vector<cd> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = x[i];
  const std::vector<cd> X = dft(v, false);
  std::vector<double> p(n);
  p[0] = X[0].real();
  if (n == 1) return p;
  p[1] = X[n / 2].real();
  for (std::size_t k = 1; k < n / 2; ++k) p[2 * k] = X[k].real(), p[2 * k + 1] = X[k].imag();
  return p;
}

// Unnormalised inverse of a Perm array.
inline std::vector<double> dftPermToReal(float const* P, std::size_t n) {
  std::vector<cd> X(n);
  X[0] = P[0];
  if (n > 1) {
    X[n / 2] = P[1];
    for (std::size_t k = 1; k < n / 2; ++k) {
      X[k] = cd(P[2 * k], P[2 * k + 1]);
      X[n - k] = std::conj(X[k]);
    }
  }
  const std::vector<cd> y = dft(X, true);
  std::vector<double> r(n);
  for (std::size_t i = 0; i < n; ++i) r[i] = y[i].real();
  return r;
}

// Largest |a - b| over the norm of b (root of the sum of squares).
template <class A>
double relativeError(const A* a, std::vector<double> const& b) {
  double err = 0, norm = 0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    err = std::max(err, std::fabs(double(a[i]) - b[i]));
    norm += b[i] * b[i];
  }
  return norm > 0 ? err / std::sqrt(norm) : err;
}

inline std::vector<float> randomFloats(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> v(n);
  for (float& f : v) f = d(gen);
  return v;
}

inline char const* formName(int index) { return index <= 1 ? "w7" : index == 2 ? "v8" : "p8"; }

// The nine routines of one form.
struct Form {
  MksFFTGetSizeFn getSize;
  MksFFTInitFn init;
  MksFFTInitAllocFn initAlloc;
  MksFFTFreeFn free;
  MksFFTGetBufSizeFn getBufSize;
  MksFFTTransformFn fwd;
  MksFFTTransformIFn fwdI;
  MksFFTTransformFn inv;
  MksFFTTransformIFn invI;
};

inline Form formOf(int index) {
  if (index <= 1)
    return {w7_mksFFTGetSize_R_32f,     w7_mksFFTInit_R_32f,       w7_mksFFTInitAlloc_R_32f,
            w7_mksFFTFree_R_32f,        w7_mksFFTGetBufSize_R_32f, w7_mksFFTFwd_RToPerm_32f,
            w7_mksFFTFwd_RToPerm_32f_I, w7_mksFFTInv_PermToR_32f,  w7_mksFFTInv_PermToR_32f_I};
  if (index == 2)
    return {v8_mksFFTGetSize_R_32f,     v8_mksFFTInit_R_32f,       v8_mksFFTInitAlloc_R_32f,
            v8_mksFFTFree_R_32f,        v8_mksFFTGetBufSize_R_32f, v8_mksFFTFwd_RToPerm_32f,
            v8_mksFFTFwd_RToPerm_32f_I, v8_mksFFTInv_PermToR_32f,  v8_mksFFTInv_PermToR_32f_I};
  return {p8_mksFFTGetSize_R_32f,     p8_mksFFTInit_R_32f,       p8_mksFFTInitAlloc_R_32f,
          p8_mksFFTFree_R_32f,        p8_mksFFTGetBufSize_R_32f, p8_mksFFTFwd_RToPerm_32f,
          p8_mksFFTFwd_RToPerm_32f_I, p8_mksFFTInv_PermToR_32f,  p8_mksFFTInv_PermToR_32f_I};
}

}  // namespace ffttest
