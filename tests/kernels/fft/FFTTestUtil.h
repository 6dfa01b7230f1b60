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

// Complex DFT, exp(-+2*pi*i*jk/n); a naive sum up to 8192 points, a recursive radix-2 above.
inline std::vector<cd> dft(std::vector<cd> const& x, bool inverse, std::size_t naiveUpTo = 8192) {
  const std::size_t n = x.size();
  double const sign = inverse ? 1.0 : -1.0;
  if (n > naiveUpTo && n % 2 == 0) {
    std::vector<cd> e(n / 2), o(n / 2);
    for (std::size_t i = 0; i < n / 2; ++i) e[i] = x[2 * i], o[i] = x[2 * i + 1];
    const std::vector<cd> E = dft(e, inverse, 64), O = dft(o, inverse, 64);
    std::vector<cd> X(n);
    for (std::size_t k = 0; k < n / 2; ++k) {
      const cd w = std::polar(1.0, sign * 2.0 * M_PI * double(k) / double(n)) * O[k];
      X[k] = E[k] + w;
      X[k + n / 2] = E[k] - w;
    }
    return X;
  }
  std::vector<cd> w(n), X(n);
  for (std::size_t i = 0; i < n; ++i) w[i] = std::polar(1.0, sign * 2.0 * M_PI * double(i) / double(n));
  for (std::size_t k = 0; k < n; ++k) {
    cd s = 0;
    for (std::size_t j = 0, e = 0; j < n; ++j, e = (e + k) % n) s += x[j] * w[e];
    X[k] = s;
  }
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
