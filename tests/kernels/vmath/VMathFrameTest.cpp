// The frame every vector-math routine shares: argument checks, the MXCSR of a call, the error
// routines and the dispatch tables.
#include <gtest/gtest.h>

#include "VMathTestSupport.h"

#include <cfenv>
#include <cstring>
#include <limits>
#include <vector>

namespace vmathframetest {
using namespace vmtest;
namespace {

// Every entry point in every form, behind one signature: runs on `n` elements of a fixed input
// (or with the chosen pointer nulled) and returns the status; the outputs go to `out`.
struct Routine {
  char const* name;
  int (*run)(int form, int n, int nullArg, std::vector<unsigned char>& out);
};

template <class T>
T* pick(T* p, int arg, int nullArg) {
  return arg == nullArg ? nullptr : p;
}

int runInv(int form, int n, int nullArg, std::vector<unsigned char>& out) {
  std::vector<double> src(std::max(n, 1), 3.0), dst(std::max(n, 1), -7.0);
  int const st = kInvForms[form](pick(src.data(), 0, nullArg), pick(dst.data(), 1, nullArg), n);
  out.assign(reinterpret_cast<unsigned char*>(dst.data()), reinterpret_cast<unsigned char*>(dst.data() + dst.size()));
  return st;
}

int runSqrt(int form, int n, int nullArg, std::vector<unsigned char>& out) {
  std::vector<float> src(std::max(n, 1), 3.0f), dst(std::max(n, 1), -7.0f);
  int const st = kSqrtForms[form](pick(src.data(), 0, nullArg), pick(dst.data(), 1, nullArg), n);
  out.assign(reinterpret_cast<unsigned char*>(dst.data()), reinterpret_cast<unsigned char*>(dst.data() + dst.size()));
  return st;
}

template <class T, class Fn>
int runSinCos(Fn fn, int n, int nullArg, std::vector<unsigned char>& out) {
  std::vector<T> src(std::max(n, 1), T(3)), s(std::max(n, 1), T(-7)), c(std::max(n, 1), T(-7));
  int const st = fn(pick(src.data(), 0, nullArg), pick(s.data(), 1, nullArg), pick(c.data(), 2, nullArg), n);
  out.assign(reinterpret_cast<unsigned char*>(s.data()), reinterpret_cast<unsigned char*>(s.data() + s.size()));
  out.insert(out.end(), reinterpret_cast<unsigned char*>(c.data()),
             reinterpret_cast<unsigned char*>(c.data() + c.size()));
  return st;
}

int runSinCos32f(int form, int n, int nullArg, std::vector<unsigned char>& out) {
  return runSinCos<float>(kSinCos32fForms[form], n, nullArg, out);
}

int runSinCos64f(int form, int n, int nullArg, std::vector<unsigned char>& out) {
  return runSinCos<double>(kSinCos64fForms[form], n, nullArg, out);
}

const Routine kRoutines[] = {
    {"Inv_64f", runInv},
    {"Sqrt_32f", runSqrt},
    {"SinCos_32f", runSinCos32f},
    {"SinCos_64f", runSinCos64f},
};
constexpr int kPointerCount[] = {2, 2, 3, 3};

class VMathFrameForms : public mktest::FormTest {};

TEST_P(VMathFrameForms, LengthIsCheckedBeforePointersAndNothingIsWritten) {
  int const form = GetParam();
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE(kRoutines[r].name);
    std::vector<unsigned char> out;
    MxcsrGuard csr(kMxcsrDefault | kMxcsrRoundTowardZero | 0x20u);
    EXPECT_EQ(kRoutines[r].run(form, 0, -1, out), mkStsSizeErr);
    EXPECT_EQ(kRoutines[r].run(form, -3, -1, out), mkStsSizeErr);
    for (int p = 0; p < kPointerCount[r]; ++p) {
      EXPECT_EQ(kRoutines[r].run(form, 0, p, out), mkStsSizeErr) << "null pointer " << p;
      EXPECT_EQ(kRoutines[r].run(form, 1, p, out), mkStsNullPtrErr) << "null pointer " << p;
      if (p != 0) {
        // The untouched output still holds its fill pattern.
        std::vector<unsigned char> fill;
        kRoutines[r].run(form, 1, 0, fill);
        EXPECT_EQ(out, fill);
      }
    }
    // Errors leave the MXCSR alone, flags included.
    EXPECT_EQ(_mm_getcsr(), kMxcsrDefault | kMxcsrRoundTowardZero | 0x20u);
  }
}

// A caller rounding toward zero (or flushing to zero) gets the round-to-nearest results and finds
// its MXCSR as it left it, control bits and flags.
TEST_P(VMathFrameForms, CallerMxcsrDoesNotChangeResultsAndIsRestored) {
  int const form = GetParam();
  const std::uint32_t callerModes[] = {
      kMxcsrDefault | kMxcsrRoundTowardZero,
      kMxcsrDefault | 0x2000u | 0x01u,                      // round down, invalid flag set
      kMxcsrDefault | 0x4000u | kMxcsrFlushToZero | 0x20u,  // round up, FTZ, precision flag
      kMxcsrDefault | kMxcsrFlushToZero,
  };
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE(kRoutines[r].name);
    std::vector<unsigned char> nearest, other;
    {
      MxcsrGuard csr(kMxcsrDefault);
      ASSERT_EQ(kRoutines[r].run(form, 37, -1, nearest), mkStsNoErr);
    }
    for (std::uint32_t mode : callerModes) {
      MxcsrGuard csr(mode);
      int const st = kRoutines[r].run(form, 37, -1, other);
      const std::uint32_t after = _mm_getcsr();
      EXPECT_EQ(st, mkStsNoErr);
      EXPECT_EQ(after, mode) << std::hex << "caller mode " << mode;
      EXPECT_EQ(other, nearest) << std::hex << "caller mode " << mode;
    }
  }
}

// The fixed input above (3.0) gives no denormals; these do. With flush-to-zero set by the caller
// the results keep their denormals.
TEST_P(VMathFrameForms, FlushToZeroCallerGetsDenormalResults) {
  int const form = GetParam();
  double volatile bigSource = 0x1.8p1022;
  double const big = bigSource;
  double const expected = 1.0 / big;  // computed with gradual underflow: a denormal
  ASSERT_GT(expected, 0.0);
  ASSERT_LT(expected, std::numeric_limits<double>::min());
  MxcsrGuard csr(kMxcsrDefault | kMxcsrFlushToZero);
  std::vector<double> src(5, big), dst(5);
  EXPECT_EQ(kInvForms[form](src.data(), dst.data(), 5), mkStsNoErr);
  for (double d : dst) EXPECT_EQ(d, expected);
  double const tiny = 0x1p-1060;
  std::vector<double> x(6, tiny), s(6), c(6);
  EXPECT_EQ(kSinCos64fForms[form](x.data(), s.data(), c.data(), 6), mkStsNoErr);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(s[i], tiny) << i;
    EXPECT_EQ(c[i], 1.0) << i;
  }
  std::vector<float> xf(10, 0x1p-140f), sf(10), cf(10);
  EXPECT_EQ(kSinCos32fForms[form](xf.data(), sf.data(), cf.data(), 10), mkStsNoErr);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(sf[i], 0x1p-140f) << i;
  // Control bits only: the comparisons above touch denormals and raise the denormal flag.
  EXPECT_EQ(_mm_getcsr() & ~kMxcsrFlags, kMxcsrDefault | kMxcsrFlushToZero);
}

// When the caller's MXCSR needed no change, the exceptions raised during the call stay raised;
// when it was changed and restored, the flags are those of the caller again.
TEST_P(VMathFrameForms, ExceptionFlagsSurviveOnlyAnUnchangedMxcsr) {
  int const form = GetParam();
  double zero[1] = {0.0}, out[1];
  {
    MxcsrGuard csr(kMxcsrDefault);
    EXPECT_EQ(kInvForms[form](zero, out, 1), mkStsSingularity);
    EXPECT_NE(_mm_getcsr() & 0x04u, 0u) << "division-by-zero flag";
  }
  {
    MxcsrGuard csr(kMxcsrDefault | kMxcsrRoundTowardZero);
    EXPECT_EQ(kInvForms[form](zero, out, 1), mkStsSingularity);
    EXPECT_EQ(_mm_getcsr(), kMxcsrDefault | kMxcsrRoundTowardZero);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, VMathFrameForms, mktest::formRange(), formParamName);

TEST(VMathFrame, ErrorRoutinesRaiseTheExceptionOfTheirCode) {
  const MkvsErrorFn sForms[] = {w7_mkvsError, v8_mkvsError, p8_mkvsError};
  const MkvdErrorFn dForms[] = {w7_mkvdError, v8_mkvdError, p8_mkvdError};
  const struct {
    int code;
    int raised;  // inexact may come along with overflow and underflow
  } cases[] = {
      {mkStsOverflow, FE_OVERFLOW},
      {mkStsUnderflow, FE_UNDERFLOW},
      {mkStsSingularity, FE_DIVBYZERO},
      {mkStsDomain, FE_INVALID},
      {0, 0},
      {-6, 0},
      {20, 0},
  };
  int const watched = FE_OVERFLOW | FE_UNDERFLOW | FE_DIVBYZERO | FE_INVALID;
  float f[1] = {1.0f};
  double d[1] = {1.0};
  for (int form : mktest::kFormIndices) {
    for (auto const& c : cases) {
      SCOPED_TRACE(testing::Message() << formName(form) << " code " << c.code);
      std::feclearexcept(FE_ALL_EXCEPT);
      sForms[form - 1](c.code, 0, f, f, f, f, &mkv::kNoName);
      EXPECT_EQ(std::fetestexcept(watched), c.raised);
      std::feclearexcept(FE_ALL_EXCEPT);
      dForms[form - 1](c.code, 3, d, d, d, d, "name");
      EXPECT_EQ(std::fetestexcept(watched), c.raised);
      EXPECT_EQ(f[0], 1.0f);  // the arrays are not touched
      EXPECT_EQ(d[0], 1.0);
    }
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(VMathFrame, EntriesFollowTheIndex) {
  // The w7 and v8/p8 double sine differ in the last bit for some arguments: find one, then check
  // that each index reaches its form through the public entry.
  std::vector<double> x(4096), s7(4096), c7(4096), s8(4096), c8(4096);
  for (int i = 0; i < 4096; ++i) x[i] = 0.001 + i * 0.37;
  w7_mksSinCos_64f_A53(x.data(), s7.data(), c7.data(), 4096);
  p8_mksSinCos_64f_A53(x.data(), s8.data(), c8.data(), 4096);
  int witness = -1;
  for (int i = 0; i < 4096 && witness < 0; ++i)
    if (s7[i] != s8[i]) witness = i;
  ASSERT_GE(witness, 0);
  int const savedIndex = mkJumpIndexForMergedLibs;
  for (int index = 0; index < 4; ++index) {
    mkJumpIndexForMergedLibs = index;
    double s, c;
    EXPECT_EQ(mksSinCos_64f_A53(&x[witness], &s, &c, 1), mkStsNoErr);
    EXPECT_EQ(s, index < 2 ? s7[witness] : s8[witness]) << "index " << index;
    double inf = std::numeric_limits<double>::infinity(), r;
    EXPECT_EQ(mksInv_64f_A53(&inf, &r, 1), mkStsNoErr);
    EXPECT_EQ(mksInv_64f_A53(nullptr, &r, 0), mkStsSizeErr);
    double const four = 4.0;
    EXPECT_EQ(mksInv_64f_A53(&four, &r, 1), mkStsNoErr);
    EXPECT_EQ(r, 0.25);
    float const f[2] = {9.0f, 0.0f};
    float g[2], h[2];
    EXPECT_EQ(mksSqrt_32f_A24(f, g, 2), mkStsNoErr);
    EXPECT_EQ(g[0], 3.0f);
    EXPECT_EQ(mksSinCos_32f_A24(f + 1, g, h, 1), mkStsNoErr);
    EXPECT_EQ(g[0], 0.0f);
    EXPECT_EQ(h[0], 1.0f);
  }
  mkJumpIndexForMergedLibs = savedIndex;
}

}  // namespace
}  // namespace vmathframetest
