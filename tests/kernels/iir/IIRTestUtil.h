/*
 * Hands out one form's IIR routines by index, with filters, input and expected output to hold them
 * against. lowPass() makes taps in double, as() converts them to another element type, and Oracle
 * filters with the doubles. lowPass() and Oracle share one layout, b0 b1 b2 a0 a1 a2 per biquad,
 * so a new order must go into both. Only Oracle carries state from call to call.
 */
#pragma once
// Helpers of the IIR tests: the three forms as tables of their routines, a double-precision
// transposed-direct-form-II oracle, and reproducible test signals and filters.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "../KernelTestUtil.h"
#include "kernels/iir/IIRKernels.h"
#include "kernels/iir/mksIIR.h"

namespace iirtest {

// Field types come from the w7 declarations, so a v8 or p8 routine with another signature fails to
// compile in entries(). The rows there are positional: swapped fields of one type would still
// compile.
struct Form {
  int index;
  char const* name;
  decltype(&w7_mksIIRInitAlloc_BiQuad_32f) initBQ;
  decltype(&w7_mksIIRInitAlloc64f_BiQuad_32f) initBQ64;
  decltype(&w7_mksIIRSetTaps_32f) setTaps;
  decltype(&w7_mksIIRSetTaps64f_32f) setTaps64;
  decltype(&w7_mksIIR_32f) iir;
  decltype(&w7_mksIIR64f_32f) iir64;
  decltype(&w7_mksIIRFree_32f) free32;
  decltype(&w7_mksIIRFree64f_32f) free64;
  decltype(&w7_mksIIRFree_64f) free_64;
  decltype(&w7_ownsIIRInitAlloc_BiQuad_DF1_32f) initDF1;
  decltype(&w7_ownsIIRInitAlloc_BiQuad_64f) initBQ64Id;
  decltype(&w7_ownsIIRBQOne_32f) one32;
  decltype(&w7_ownsIIRBQOne64f_32f) one64;
  decltype(&w7_onwsIIRBQDF1_32f) df1;
  decltype(&w7_onwsIIRBQDF1_ch2_32f) df1ch2;
};

inline Form const& entries(int index) {
  static const Form forms[3] = {
      {1, "w7", w7_mksIIRInitAlloc_BiQuad_32f, w7_mksIIRInitAlloc64f_BiQuad_32f, w7_mksIIRSetTaps_32f,
       w7_mksIIRSetTaps64f_32f, w7_mksIIR_32f, w7_mksIIR64f_32f, w7_mksIIRFree_32f, w7_mksIIRFree64f_32f,
       w7_mksIIRFree_64f, w7_ownsIIRInitAlloc_BiQuad_DF1_32f, w7_ownsIIRInitAlloc_BiQuad_64f, w7_ownsIIRBQOne_32f,
       w7_ownsIIRBQOne64f_32f, w7_onwsIIRBQDF1_32f, w7_onwsIIRBQDF1_ch2_32f},
      {2, "v8", v8_mksIIRInitAlloc_BiQuad_32f, v8_mksIIRInitAlloc64f_BiQuad_32f, v8_mksIIRSetTaps_32f,
       v8_mksIIRSetTaps64f_32f, v8_mksIIR_32f, v8_mksIIR64f_32f, v8_mksIIRFree_32f, v8_mksIIRFree64f_32f,
       v8_mksIIRFree_64f, v8_ownsIIRInitAlloc_BiQuad_DF1_32f, v8_ownsIIRInitAlloc_BiQuad_64f, v8_ownsIIRBQOne_32f,
       v8_ownsIIRBQOne64f_32f, v8_onwsIIRBQDF1_32f, v8_onwsIIRBQDF1_ch2_32f},
      {3, "p8", p8_mksIIRInitAlloc_BiQuad_32f, p8_mksIIRInitAlloc64f_BiQuad_32f, p8_mksIIRSetTaps_32f,
       p8_mksIIRSetTaps64f_32f, p8_mksIIR_32f, p8_mksIIR64f_32f, p8_mksIIRFree_32f, p8_mksIIRFree64f_32f,
       p8_mksIIRFree_64f, p8_ownsIIRInitAlloc_BiQuad_DF1_32f, p8_ownsIIRInitAlloc_BiQuad_64f, p8_ownsIIRBQOne_32f,
       p8_ownsIIRBQOne64f_32f, p8_onwsIIRBQDF1_32f, p8_onwsIIRBQDF1_ch2_32f},
  };
  // Valid indices are 1 to 3, unchecked: 1 gives w7 at forms[0].
  return forms[index - 1];
}

// Low-pass biquads (RBJ cookbook), six taps each, not normalised (a0 != 1).
inline std::vector<double> lowPass(int numBq, double fc = 0.1, double q = 0.7071) {
  std::vector<double> t;
  for (int j = 0; j < numBq; ++j) {
    // Cutoff and q rise per section: with the defaults, j = 2 gives 0.14 of the sample rate and q
    // 0.9071. The cutoff must stay below 0.5, where alpha reaches zero.
    double const w = 2 * M_PI * (fc + 0.02 * j), alpha = std::sin(w) / (2 * (q + 0.1 * j)), c = std::cos(w);
    double const s = 1.7;  // a0 != 1 exercises the normalisation
    t.insert(t.end(), {s * (1 - c) / 2, s * (1 - c), s * (1 - c) / 2, s * (1 + alpha), s * (-2 * c), s * (1 - alpha)});
  }
  return t;
}
template <class T>
std::vector<T> as(std::vector<double> const& v) {
  return std::vector<T>(v.begin(), v.end());
}

// Cascade of biquads in transposed direct form II, in double precision.
class Oracle {
public:
  // Two state values per six taps: 12 taps make 2 biquads and 4 zeros.
  explicit Oracle(std::vector<double> const& taps) : t_(taps), d_(taps.size() / 3, 0.0) {}
  double step(double x) {
    for (std::size_t j = 0; j < t_.size() / 6; ++j) {
      double const* t = &t_[6 * j];
      double* d = &d_[2 * j];
      double const y = t[0] / t[3] * x + d[0];
      // State is kept already divided by a0, so d[1] is added outside the division. d[0] comes
      // first because it needs d[1] from the previous sample.
      d[0] = (t[1] * x - t[4] * y) / t[3] + d[1];
      d[1] = (t[2] * x - t[5] * y) / t[3];
      x = y;
    }
    return x;
  }

private:
  std::vector<double> t_, d_;
};

// Finite, non-zero samples in about [-1, 1].
inline std::vector<float> signal(int n, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> v(n);
  for (float& x : v) {
    // The distribution can return exactly 0, so such a draw is repeated.
    do x = u(g);
    while (x == 0.0f);
  }
  return v;
}

}  // namespace iirtest
