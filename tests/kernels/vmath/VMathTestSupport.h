#pragma once
// Helpers of the vector-math tests: the forms of each routine, MXCSR access, ulp errors and
// argument generators.

#include "kernels/mksVectorMath.h"
#include "kernels/vmath/VMathFrame.h"
#include "kernels/vmath/VMathInvSqrt.h"
#include "kernels/vmath/VMathSinCos.h"
#include "tests/support/BitCompare.h"
#include "tests/support/KernelForms.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include <xmmintrin.h>

namespace vmtest {

// Accuracy sweeps are scaled down under the sanitizers, which slow them by an order of magnitude.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kSweepScale = 16;
#else
inline constexpr int kSweepScale = 1;
#endif

// Each routine's forms by build index (1 w7, 2 v8, 3 p8), as every kernel test walks them.
inline constexpr mktest::FormTable<MkInv64fFn*> kInvForms{w7_mksInv_64f_A53, v8_mksInv_64f_A53, p8_mksInv_64f_A53};
inline constexpr mktest::FormTable<MkUnary32fFn*> kSqrtForms{w7_mksSqrt_32f_A24, v8_mksSqrt_32f_A24,
                                                             p8_mksSqrt_32f_A24};
inline constexpr mktest::FormTable<MkSinCos32fFn*> kSinCos32fForms{w7_mksSinCos_32f_A24, v8_mksSinCos_32f_A24,
                                                                   p8_mksSinCos_32f_A24};
inline constexpr mktest::FormTable<MkSinCos64fFn*> kSinCos64fForms{w7_mksSinCos_64f_A53, v8_mksSinCos_64f_A53,
                                                                   p8_mksSinCos_64f_A53};
using ReduceFn = int (*)(double, double*);
inline constexpr mktest::FormTable<ReduceFn> kReduceForms{w7_mkvreduce_pio2d, v8_mkvreduce_pio2d, p8_mkvreduce_pio2d};
using mktest::formName;
using mktest::formParamName;

inline constexpr std::uint32_t kMxcsrRoundTowardZero = 0x6000u;
inline constexpr std::uint32_t kMxcsrFlushToZero = 0x8000u;
inline constexpr std::uint32_t kMxcsrFlags = 0x3Fu;

// Sets the MXCSR for its lifetime and puts the previous one back.
class MxcsrGuard {
public:
  explicit MxcsrGuard(std::uint32_t csr) : saved_(_mm_getcsr()) { _mm_setcsr(csr); }
  ~MxcsrGuard() { _mm_setcsr(saved_); }
  MxcsrGuard(MxcsrGuard const&) = delete;
  MxcsrGuard& operator=(MxcsrGuard const&) = delete;
  std::uint32_t saved() const { return saved_; }

private:
  std::uint32_t saved_;
};

// The MXCSR at rest: round to nearest, no flush-to-zero, no DAZ, every exception masked, flags
// clear.
inline constexpr std::uint32_t kMxcsrDefault = 0x1F80u;

using mktest::bitsOf;

// Error of `got` against the reference `ref`, in units in the last place of the result type at
// the reference's magnitude (denormal spacing below the normal range).
inline double ulpError(double got, long double ref) {
  if (std::isnan(got) || std::isnan(static_cast<double>(ref)))
    return std::isnan(got) && std::isnan(static_cast<double>(ref)) ? 0.0 : INFINITY;
  int e;
  std::frexp(static_cast<double>(ref), &e);  // |ref| in [2^(e-1), 2^e)
  int const ulpExp = std::max(e - 1 - 52, -1074);
  return static_cast<double>(std::fabs(static_cast<long double>(got) - ref) / std::ldexp(1.0L, ulpExp));
}

inline double ulpError(float got, double ref) {
  if (std::isnan(got) || std::isnan(ref)) return std::isnan(got) && std::isnan(ref) ? 0.0 : INFINITY;
  int e;
  std::frexp(ref, &e);
  int const ulpExp = std::max(e - 1 - 23, -149);
  return std::fabs(static_cast<double>(got) - ref) / std::ldexp(1.0, ulpExp);
}

// Log-uniform magnitudes in [lo, hi) with a random sign.
inline double logUniform(std::mt19937_64& rng, double lo, double hi, bool signs = true) {
  std::uniform_real_distribution<double> u(std::log2(lo), std::log2(hi));
  double const v = std::exp2(u(rng));
  return signs && (rng() & 1) ? -v : v;
}

}  // namespace vmtest
