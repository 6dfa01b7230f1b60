/*
 * Builds a window table in one pass: storage is sized, the shape is written, the first half is
 * optionally replaced, and the sum and energy are taken last so that they describe the final
 * values. Kaiser values come from a Bessel series and the stored attenuation, so that parameter
 * must be set before the table is built.
 */
#include "audio/MSignalWindow.h"

#include <cmath>
#include <numbers>

#include "audio/MAudioSse.h"
#include "core/MError.h"
#include "core/MString.h"
#include "kernels/MSystemInformation.h"
#include "kernels/mksDotProd.h"
#include "kernels/mksWindow.h"

namespace {

// Modified Bessel function of order 0 by its power series: 1 + sum of ((z/2)^k / k!)^2, stopping
// once a term falls below 1e-8 of the sum (that term included) or after 25 terms.
double BesselI0(double z) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k <= 25; ++k) {
    // Each term is derived from the previous one, avoiding large powers and factorials. For z = 2
    // the terms are 1, 0.5, 0.1667, and the sum runs 2, 2.25, 2.278.
    term = term * (z * 0.5) / k;
    double const square = term * term;
    sum += square;
    if (square < sum * 1e-8) break;
  }
  return sum;
}

}  // namespace

void MSignalWindow<float>::Initialize(int size, MSignalWindowType::Enum type, char complement) {
  sum_ = 0.0f;
  type_ = type;
  size_ = size;
  if (values_.GetCount() < size) {
    values_.SetCount(size);
    values_.AllocateUp();
  } else {
    // A negative size gives an empty table, for which the fill loops do nothing.
    values_.SetCount(size > 0 ? size : 0);
    values_.AllocateExact();
  }
  // The unsigned cast makes negative types fail the same test. The table is already resized by now
  // but not refilled.
  if (static_cast<unsigned>(type) > 8u) MThrowText(MString("Unknown signal window type."), 0);

  int const n = values_.GetCount();
  float* v = values_.GetItems();
  double const last = n - 1;
  double const pi = std::numbers::pi;
  switch (type) {
    case MSignalWindowType::Rectangular:
      for (int i = 0; i < n; ++i) v[i] = 1.0f;
      break;
    case MSignalWindowType::Hamming:
      for (int i = 0; i < n; ++i) v[i] = static_cast<float>(0.53836 - 0.46164 * std::cos(2.0 * pi * i / last));
      break;
    case MSignalWindowType::Sine:
      for (int i = 0; i < n; ++i) v[i] = static_cast<float>(std::sin(pi * i / last));
      break;
    case MSignalWindowType::Sinc:
      for (int i = 0; i < n; ++i) {
        double const x = 2.0 * i / last - 1.0;
        // With an odd count the centre has x = 0 exactly, where the quotient would be 0/0.
        v[i] = static_cast<float>(std::fabs(x) < 1e-20 ? 1.0 : std::sin(x) / x);
      }
      break;
    case MSignalWindowType::Gauss: {
      double const c = last / 2.0;
      for (int i = 0; i < n; ++i) {
        // The deviation is 0.4 of the half width, so both ends lie at z = 2.5 in size and hold
        // about 0.044.
        double const z = (i - c) / (0.4 * c);
        v[i] = static_cast<float>(std::exp(-0.5 * z * z));
      }
      break;
    }
    case MSignalWindowType::Kaiser: {
      double const a = parameter_;
      // Below 20 dB beta is 0 and all values become 1; 60 dB gives 51.3 * 0.1102 = 5.65.
      double const beta = a < 20.0 ? 0.0 : (a - 8.7) * 0.1102;
      double const norm = BesselI0(beta);
      // Centred on n / 2 rather than (n - 1) / 2: for n = 4 the first value is 1 / norm and the
      // peak of 1 sits at index 2.
      double const half = n / 2.0;
      for (int i = 0; i < n; ++i) {
        double const d = i - half;
        v[i] = static_cast<float>(BesselI0(beta * std::sqrt(1.0 - 4.0 * d * d / (static_cast<double>(n) * n))) / norm);
      }
      break;
    }
    case MSignalWindowType::Hann:
    case MSignalWindowType::Blackman:
    case MSignalWindowType::Bartlett:
      // The kernel routines work in place on existing values, hence the ones.
      for (int i = 0; i < n; ++i) v[i] = 1.0f;
      if (type == MSignalWindowType::Hann)
        mksWinHann_32f_I(v, n);
      else if (type == MSignalWindowType::Blackman)
        mksWinBlackmanStd_32f_I(v, n);
      else
        mksWinBartlett_32f_I(v, n);
      break;
  }
  // The formulas over n / (N - 1) divide by zero for a single value: it is the window's centre.
  if (n == 1 && type != MSignalWindowType::Kaiser) v[0] = 1.0f;

  if (complement && n >= 2) {
    int const h = n / 2;
    // For an even n, v[k] + v[h + k] = 1, so windows overlapped by half add up to 1. Only the
    // second half is read, so no written value is reused.
    for (int k = 0; k < h; ++k) v[k] = 1.0f - v[h + k];
  }

  if (MSystemInformation::SSEAvailable) {
    _asm_GetSum(v, n, &sum_);
  } else {
    float s = 0.0f;
    for (int i = 0; i < n; ++i) s += v[i];
    sum_ = s;
  }
  energy_ = 0.0f;
  if (n > 0) mksDotProd_32f(v, v, n, &energy_);
}
