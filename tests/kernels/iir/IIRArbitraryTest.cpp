// Arbitrary-order filters: the kernels with double and single taps against the scalar reference
// of their grouping, their conversions, the records' creation and taps, and the filtering paths
// of "10II" and "71II" against a double-precision direct-form oracle.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "IIRTestUtil.h"
#include "kernels/iir/IIRKernels.h"
#include "kernels/iir/IIRRef.h"

namespace iirarbitrarytest {
namespace {

using mktest::firstBitDifference;
using mktest::GuardedBuffer;

// Holds the arbitrary-order filter routines of one build as function pointers, so that the same
// tests can run on three builds. The fixture fetches the table for its form, creates filter states
// through it and frees them after the test. Kernel tests feed identical data to a routine and to a
// scalar reference and compare bits. Filtering tests go through the general entry points and
// compare with a direct-form oracle within tolerances. A block is filtered in two stages: the xAR
// kernels form the feed-forward sums, then the yAR kernels add the feedback from the N outputs
// stored ahead of the block. The one-sample routines do both and carry their history in the
// state's delay line.
struct ARForm {
  decltype(&w7_ownsIIRInitAlloc_32f) init32;
  decltype(&w7_ownsIIRInitAlloc64f_32f) init64;
  decltype(&w7_ownsIIRxAR_64f) xAR_64f;
  decltype(&w7_ownsIIRxAR64f_32f) xAR64f_32f;
  decltype(&w7_ownsIIRxAR64f_32s) xAR64f_32s;
  decltype(&w7_ownsIIRxAR64f_16s) xAR64f_16s;
  decltype(&w7_ownsIIRyAR_64f) yAR_64f;
  decltype(&w7_ownsIIRyAR64f_32f) yAR64f_32f;
  decltype(&w7_ownsIIRyAR64f_32s) yAR64f_32s;
  decltype(&w7_ownsIIRyAR64f_16s) yAR64f_16s;
  decltype(&w7_ownsIIRAROne_64f) one_64f;
  decltype(&w7_ownsIIRAROne64f_32f) one64f_32f;
  decltype(&w7_ownsIIRAROne64f_32f_64f) one64f_32f_64f;
  decltype(&w7_ownsIIRAROne64f_32s) one64f_32s;
  decltype(&w7_ownsIIRAROne64f_32s_64f) one64f_32s_64f;
  decltype(&w7_ownsIIRAROne64f_16s) one64f_16s;
  decltype(&w7_ownsIIRAROne64f_16s_64f) one64f_16s_64f;
  decltype(&w7_ownsIIRxAR_32f) xAR_32f;
  decltype(&w7_ownsIIRxAR32f_16s) xAR32f_16s;
  decltype(&w7_ownsIIRyAR_32f) yAR_32f;
  decltype(&w7_ownsIIRyAR32f_16s) yAR32f_16s;
  decltype(&w7_ownsIIRAROne_32f) one_32f;
  decltype(&w7_ownsIIRAROne32f_16s) one32f_16s;
  decltype(&w7_ownsIIRAROne32f_16s_32f) one32f_16s_32f;
};

// Rows are initialised by position, so their order has to follow the fields of ARForm; a swap
// between two fields of the same type would still compile. The index must be 1, 2 or 3, and the
// result refers to a static table that stays valid.
ARForm const& arForm(int index) {
  static const ARForm f[3] = {
      {w7_ownsIIRInitAlloc_32f,    w7_ownsIIRInitAlloc64f_32f, w7_ownsIIRxAR_64f,          w7_ownsIIRxAR64f_32f,
       w7_ownsIIRxAR64f_32s,       w7_ownsIIRxAR64f_16s,       w7_ownsIIRyAR_64f,          w7_ownsIIRyAR64f_32f,
       w7_ownsIIRyAR64f_32s,       w7_ownsIIRyAR64f_16s,       w7_ownsIIRAROne_64f,        w7_ownsIIRAROne64f_32f,
       w7_ownsIIRAROne64f_32f_64f, w7_ownsIIRAROne64f_32s,     w7_ownsIIRAROne64f_32s_64f, w7_ownsIIRAROne64f_16s,
       w7_ownsIIRAROne64f_16s_64f, w7_ownsIIRxAR_32f,          w7_ownsIIRxAR32f_16s,       w7_ownsIIRyAR_32f,
       w7_ownsIIRyAR32f_16s,       w7_ownsIIRAROne_32f,        w7_ownsIIRAROne32f_16s,     w7_ownsIIRAROne32f_16s_32f},
      {v8_ownsIIRInitAlloc_32f,    v8_ownsIIRInitAlloc64f_32f, v8_ownsIIRxAR_64f,          v8_ownsIIRxAR64f_32f,
       v8_ownsIIRxAR64f_32s,       v8_ownsIIRxAR64f_16s,       v8_ownsIIRyAR_64f,          v8_ownsIIRyAR64f_32f,
       v8_ownsIIRyAR64f_32s,       v8_ownsIIRyAR64f_16s,       v8_ownsIIRAROne_64f,        v8_ownsIIRAROne64f_32f,
       v8_ownsIIRAROne64f_32f_64f, v8_ownsIIRAROne64f_32s,     v8_ownsIIRAROne64f_32s_64f, v8_ownsIIRAROne64f_16s,
       v8_ownsIIRAROne64f_16s_64f, v8_ownsIIRxAR_32f,          v8_ownsIIRxAR32f_16s,       v8_ownsIIRyAR_32f,
       v8_ownsIIRyAR32f_16s,       v8_ownsIIRAROne_32f,        v8_ownsIIRAROne32f_16s,     v8_ownsIIRAROne32f_16s_32f},
      {p8_ownsIIRInitAlloc_32f,    p8_ownsIIRInitAlloc64f_32f, p8_ownsIIRxAR_64f,          p8_ownsIIRxAR64f_32f,
       p8_ownsIIRxAR64f_32s,       p8_ownsIIRxAR64f_16s,       p8_ownsIIRyAR_64f,          p8_ownsIIRyAR64f_32f,
       p8_ownsIIRyAR64f_32s,       p8_ownsIIRyAR64f_16s,       p8_ownsIIRAROne_64f,        p8_ownsIIRAROne64f_32f,
       p8_ownsIIRAROne64f_32f_64f, p8_ownsIIRAROne64f_32s,     p8_ownsIIRAROne64f_32s_64f, p8_ownsIIRAROne64f_16s,
       p8_ownsIIRAROne64f_16s_64f, p8_ownsIIRxAR_32f,          p8_ownsIIRxAR32f_16s,       p8_ownsIIRyAR_32f,
       p8_ownsIIRyAR32f_16s,       p8_ownsIIRAROne_32f,        p8_ownsIIRAROne32f_16s,     p8_ownsIIRAROne32f_16s_32f},
  };
  return f[index - 1];
}

// Caller's taps b0..bN, a0..aN of a stable low-pass of order N: biquads multiplied out, and one
// first-order section when N is odd; a0 = 2 exercises the normalisation.
std::vector<double> arTaps(int N) {
  // Both polynomials start from 2, and the later factors of a have leading coefficient 1, so a0
  // stays 2. For N = 0 the result is {2, 2}, a gain of 1.
  std::vector<double> b = {2.0}, a = {2.0};
  // Polynomial product by convolution: factors of p and q coefficients give p + q - 1, so a biquad
  // raises the order by 2.
  auto mul = [](std::vector<double> const& p, std::vector<double> const& q) {
    std::vector<double> r(p.size() + q.size() - 1, 0.0);
    for (std::size_t i = 0; i < p.size(); ++i)
      for (std::size_t j = 0; j < q.size(); ++j) r[i + j] += p[i] * q[j];
    return r;
  };
  // Adds N / 2 biquads, each with its own parameter: N = 5 runs k = 0 and k = 2 and leaves one
  // order for the section below.
  for (int k = 0; k + 2 <= N; k += 2) {
    auto const t = iirtest::lowPass(1, 0.12 + 0.03 * k, 0.6);
    // Dividing by the section's own a0 gives it a leading 1, which keeps the overall a0 at 2.
    b = mul(b, {t[0] / t[3], t[1] / t[3], t[2] / t[3]});
    a = mul(a, {1.0, t[4] / t[3], t[5] / t[3]});
  }
  if (N % 2) {
    // This section has its pole at 0.4, inside the unit circle, and a gain of 0.6 / 0.6 = 1 for
    // constant input.
    b = mul(b, {0.3, 0.3});
    a = mul(a, {1.0, -0.4});
  }
  // The result has 2(N + 1) values with b first, so a0 is at index N + 1.
  b.insert(b.end(), a.begin(), a.end());
  return b;
}

// Direct-form oracle in double precision.
std::vector<double> oracle(std::vector<double> const& t, std::vector<float> const& x) {
  // The order follows from the tap count: 8 taps mean N = 3.
  int const N = int(t.size() / 2) - 1;
  std::vector<double> y(x.size());
  for (std::size_t n = 0; n < x.size(); ++n) {
    double v = 0;
    // Bounding k by n leaves out samples before the start, which amounts to a zero initial state.
    for (int k = 0; k <= N && k <= int(n); ++k) v += t[k] * x[n - k];
    for (int k = 1; k <= N && k <= int(n); ++k) v -= t[N + 1 + k] * y[n - k];
    // The taps are used as given, so a0 is divided out here. The stored y is already normalised,
    // as the feedback sum of later samples requires.
    y[n] = v / t[N + 1];
  }
  return y;
}

// Fixture that owns the states made by make32 and make64. Tests must not free these themselves,
// since TearDown does so, with the free routines of the same form that created them.
class IIRArbitrary : public mktest::FormTest {
protected:
  void TearDown() override {
    for (auto* s : owned32_) iirtest::entries(form()).free32(s);
    for (auto* s : owned64_) iirtest::entries(form()).free64(s);
  }
  ARForm const& k() const { return arForm(form()); }
  iirtest::Form const& f() const { return iirtest::entries(form()); }
  // The order is derived from the tap count, and a null dly starts the filter without history. The
  // state is registered for release at the end of the test.
  IIRState_32f* make32(std::vector<double> const& taps, float const* dly = nullptr) {
    IIRState_32f* s = nullptr;
    EXPECT_EQ(k().init32(&s, iirtest::as<float>(taps).data(), int(taps.size() / 2) - 1, dly), 0);
    owned32_.push_back(s);
    return s;
  }
  IIRState64f_32f* make64(std::vector<double> const& taps, double const* dly = nullptr) {
    IIRState64f_32f* s = nullptr;
    EXPECT_EQ(k().init64(&s, taps.data(), int(taps.size() / 2) - 1, dly), 0);
    owned64_.push_back(s);
    return s;
  }
  // Argument that makes the single-precision references follow the summation order of the form
  // under test: 0 for form 1, 1 for the others. Float sums depend on their grouping, so bitwise
  // comparison needs the right one.
  int passes() const { return form() == 1 ? 0 : 1; }

private:
  std::vector<IIRState_32f*> owned32_;
  std::vector<IIRState64f_32f*> owned64_;
};

// Scaled test signal converted to T. Conversion to an integer type truncates and is undefined
// outside its range, so the scale has to fit T: for samples up to 1 in magnitude, 2e9 stays below
// 2147483647 and 30000 below 32767.
template <class T>
std::vector<T> samples(int n, unsigned seed, double scale) {
  auto const v = iirtest::signal(n, seed);
  std::vector<T> r(n);
  for (int i = 0; i < n; ++i) r[i] = T(v[i] * scale);
  return r;
}

// Block lengths with small values for leftovers, values just below, at and above multiples of 16,
// an empty block and one long run.
const std::vector<int> kCounts = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15, 16, 17, 23, 31, 32, 33, 47, 64, 1000};

// ---- creation and taps -----------------------------------------------------------------------

TEST_P(IIRArbitrary, CreationStatusesAndLayout) {
  auto const taps = iirtest::as<float>(arTaps(3));
  // A recognisable value that is not dereferenced; it shows whether a failing call wrote to the
  // output pointer.
  IIRState_32f* s = reinterpret_cast<IIRState_32f*>(std::uintptr_t(0x1234));
  EXPECT_EQ(k().init32(&s, nullptr, 3, nullptr), mkStsNullPtrErr);
  EXPECT_EQ(k().init32(nullptr, taps.data(), 3, nullptr), mkStsNullPtrErr);
  EXPECT_EQ(k().init32(&s, taps.data(), -1, nullptr), mkStsOrderErr);
  {
    mktest::ScopedFailingAlloc fail(1);
    // With its allocation refused, creation reports a memory error.
    EXPECT_EQ(k().init32(&s, taps.data(), 3, nullptr), mkStsMemAllocErr);
  }
  // Errors found before a state exists leave the caller's pointer untouched. A zero a0 behaves
  // differently, see below.
  EXPECT_EQ(s, reinterpret_cast<IIRState_32f*>(std::uintptr_t(0x1234)));
  auto bad = taps;
  bad[4] = 0;  // a0
  {
    // With 0 no allocation is refused, and the object serves to count frees.
    mktest::ScopedFailingAlloc count(0);
    EXPECT_EQ(k().init32(&s, bad.data(), 3, nullptr), mkStsDivByZeroErr);
    // A zero a0 is noticed after the allocation: the block is released, hence one free, and the
    // caller's pointer becomes null.
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(mktest::ScopedFailingAlloc::frees(), 1);
  }
  float const dly[3] = {1, 2, 3};
  IIRState_32f* r = make32(arTaps(3), dly);
  EXPECT_EQ(std::memcmp(r, "10II", 4), 0);
  EXPECT_EQ(r->order, 3);
  // The delay line has N + 1 places: the caller's three values and a closing zero.
  EXPECT_EQ(std::vector<float>(r->dlyLine, r->dlyLine + 4), std::vector<float>({1, 2, 3, 0}));
  IIRState64f_32f* r64 = make64(arTaps(3));
  EXPECT_EQ(std::memcmp(r64, "71II", 4), 0);
  EXPECT_NE(r64->work2, nullptr);
  // The areas listed here must lie on 16-byte boundaries.
  for (void const* p :
       {(void const*)r->xTaps, (void const*)r->yTaps, (void const*)r->work, (void const*)r64->xTaps,
        (void const*)r64->yTaps, (void const*)r64->work, (void const*)r64->work2, (void const*)r64->dlyLine})
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
  auto const t3 = arTaps(3);
  // Normalisation multiplies by the reciprocal of a0 instead of dividing by it; in general the two
  // can differ in the last bit.
  EXPECT_EQ(r64->taps[0], t3[0] * (1.0 / t3[4]));
  // Stored taps omit a0: b0 to b3 are at 0 to 3 and a1 follows at 4, while the caller has a1 at 5.
  EXPECT_EQ(r64->taps[4], t3[5] * (1.0 / t3[4]));
  // The single-precision state normalises in float, after its taps have been rounded to float.
  EXPECT_EQ(r->taps[1], float(t3[1]) * (1.0f / float(t3[4])));
}

TEST_P(IIRArbitrary, TablesEqualTheReference) {
  for (int const N : {1, 2, 3, 5, 9}) {
    auto const t = arTaps(N);
    IIRState_32f* s = make32(t);
    IIRState64f_32f* s64 = make64(t);
    // The feedback table has 4(N + 3) values, so 4N + 12 covers the whole of it.
    std::vector<float> c(N), y(4 * N + 12);
    std::vector<double> cd(N), yd(4 * N + 12);
    // The reference takes the feedback coefficients with the sign they have when added, so the
    // stored a1 to aN are negated.
    for (int i = 0; i < N; ++i) c[i] = -s->taps[N + 1 + i], cd[i] = -s64->taps[N + 1 + i];
    ref_iirFeedbackTable_32f(c.data(), N, form() == 1 ? 1.0f : 0.0f, y.data());
    ref_iirFeedbackTable_64f(cd.data(), N, yd.data());
    EXPECT_EQ(firstBitDifference(y.data(), s->yTaps, y.size()), -1) << N;
    EXPECT_EQ(firstBitDifference(yd.data(), s64->yTaps, yd.size()), -1) << N;
    for (int k = 0; k <= N; ++k) {
      // Each feed-forward tap has 16 bytes, four floats here and two doubles in the next check.
      // The last lane is compared with the plain tap.
      EXPECT_EQ(s->xTaps[4 * k + 3], s->taps[k]);
      EXPECT_EQ(s64->xTaps[2 * k + 1], s64->taps[k]);
    }
  }
}

TEST_P(IIRArbitrary, SetTapsWithAZeroA0ChangesNothing) {
  for (int const N : {0, 1, 4}) {
    IIRState_32f* s = make32(arTaps(N));
    IIRState64f_32f* s64 = make64(arTaps(N));
    auto const x = iirtest::signal(300, 2);
    std::vector<float> y(300);
    // Filtering first puts history into the delay line, so a reset by a failed call would show.
    f().iir(x.data(), y.data(), 300, s);
    f().iir64(x.data(), y.data(), 300, s64);
    // The record and every area, byte for byte.
    auto snapshot = [N](auto* r) {
      using T = std::remove_pointer_t<decltype(r->taps)>;
      // The record's own bytes come first, so changed pointers or fields are noticed as well as
      // changed contents.
      std::vector<char> b(reinterpret_cast<char*>(r), reinterpret_cast<char*>(r + 1));
      auto add = [&](const T* p, int n) { b.insert(b.end(), (const char*)p, (const char*)(p + n)); };
      // Lengths follow from the order: 2N + 1 taps, N + 1 delays and N + 1 vectors of two doubles
      // or four floats.
      add(r->taps, 2 * N + 1), add(r->dlyLine, N + 1), add(r->xTaps, (N + 1) * (sizeof(T) == 8 ? 2 : 4));
      add(r->yTaps, 4 * (N + 3));
      return b;
    };
    auto const before = snapshot(s);
    auto const before64 = snapshot(s64);
    auto bad = arTaps(N);
    // Index N + 1 is a0 in the caller's layout.
    bad[N + 1] = 0;
    EXPECT_EQ(f().setTaps(iirtest::as<float>(bad).data(), s), mkStsDivByZeroErr);
    EXPECT_EQ(f().setTaps64(bad.data(), s64), mkStsDivByZeroErr);
    EXPECT_EQ(snapshot(s), before);
    EXPECT_EQ(snapshot(s64), before64);
    // New taps keep the delay line.
    const std::vector<float> d(s->dlyLine, s->dlyLine + N + 1);
    // Valid taps are accepted after the failed call, and the running history is kept.
    EXPECT_EQ(f().setTaps(iirtest::as<float>(arTaps(N)).data(), s), 0);
    EXPECT_EQ(std::vector<float>(s->dlyLine, s->dlyLine + N + 1), d);
  }
}

// ---- double-tap kernels ----------------------------------------------------------------------

TEST_P(IIRArbitrary, DoubleFeedForwardKernelsEqualTheReferenceOfTheirAddressClass) {
  for (int N = 0; N <= 9; ++N) {
    IIRState64f_32f* s = make64(arTaps(N));
    for (int const count : kCounts) {
      // A block of count outputs needs count + N inputs: the first N are history, and the sample
      // at index N is the current one for output 0.
      auto const xd = samples<double>(count + N + 1, count, 1.0);
      auto const xf = samples<float>(count + N, count, 1.0);
      auto const xi = samples<mk32s>(count + N, count, 2e9);
      auto const xs = samples<mk16s>(count + N, count, 30000.0);
      GuardedBuffer<double> w(count, 0);
      // One element more than needed, so the vector is not empty when count is 0.
      std::vector<double> r(count + 1);
      for (const std::size_t off : {0u, 8u, 4u}) {  // address classes 0, 1, 2
        GuardedBuffer<double> in(count + N, off);
        for (int i = 0; i < count + N; ++i) in.put(i, xd[i]);
        k().xAR_64f(in.data(), w.data(), count, s->xTaps, N);
        // The double kernel groups its sums by the input's address: 16-byte aligned is class 0, 8
        // bytes off is class 1, and 4 bytes off, where a double is not naturally aligned, is class
        // 2. The reference is told the class, since another grouping may round differently.
        ref_ownsIIRxAR_64f(in.data(), r.data(), count, s->xTaps, N, off == 0 ? 0 : off == 8 ? 1 : 2);
        ASSERT_EQ(firstBitDifference(w.data(), r.data(), count), -1) << N << " " << count << " " << off;
        ASSERT_TRUE(w.guardsIntact());
      }
      k().xAR64f_32f(xf.data(), w.data(), count, s->xTaps, N);
      // For float and integer inputs the reference takes no address class.
      ref_ownsIIRxAR64f_32f(xf.data(), r.data(), count, s->xTaps, N);
      ASSERT_EQ(firstBitDifference(w.data(), r.data(), count), -1) << N << " " << count;
      k().xAR64f_32s(xi.data(), w.data(), count, s->xTaps, N);
      ref_ownsIIRxAR64f_32s(xi.data(), r.data(), count, s->xTaps, N);
      ASSERT_EQ(firstBitDifference(w.data(), r.data(), count), -1) << N << " " << count;
      k().xAR64f_16s(xs.data(), w.data(), count, s->xTaps, N);
      ref_ownsIIRxAR64f_16s(xs.data(), r.data(), count, s->xTaps, N);
      ASSERT_EQ(firstBitDifference(w.data(), r.data(), count), -1) << N << " " << count;
      ASSERT_TRUE(w.guardsIntact());
    }
  }
}

TEST_P(IIRArbitrary, DoubleFeedbackKernelsEqualTheReference) {
  for (int N = 1; N <= 9; ++N) {
    IIRState64f_32f* s = make64(arTaps(N));
    for (int const count : kCounts) {
      auto const w = samples<double>(count, 50 + count, 0.2);
      // The first N values are earlier outputs that the kernel reads as history; the remaining
      // ones are overwritten with results.
      auto const y0 = samples<double>(count + N, 60 + count, 1.0);
      GuardedBuffer<double> a(count + N, 8);
      std::vector<double> b(y0);
      for (int i = 0; i < count + N; ++i) a.put(i, y0[i]);
      k().yAR_64f(w.data(), a.data(), count, s->yTaps, N);
      ref_ownsIIRyAR_64f(w.data(), b.data(), count, s->yTaps, N);
      // Comparing count + N values also shows that the history was not altered.
      ASSERT_EQ(firstBitDifference(a.data(), b.data(), count + N), -1) << N << " " << count;
      ASSERT_TRUE(a.guardsIntact());
      // Keeps the plain double results as the measure for the converting kernels below.
      const std::vector<double> exact(b);

      std::vector<double> ya(y0), yb(y0);
      GuardedBuffer<float> fo(count + N, 4);
      std::vector<float> fr(count + N);
      k().yAR64f_32f(w.data(), ya.data(), count, s->yTaps, N, fo.data());
      ref_ownsIIRyAR64f_32f(w.data(), yb.data(), count, s->yTaps, N, fr.data());
      // Converted outputs start at index N, like the doubles, so the first N floats are left out.
      ASSERT_EQ(firstBitDifference(fo.data() + N, fr.data() + N, count), -1) << N << " " << count;
      ASSERT_TRUE(fo.guardsIntact());
      // The last N doubles are the exact outputs.
      ASSERT_EQ(firstBitDifference(ya.data() + count, exact.data() + count, N), -1) << N << " " << count;

      // Filled with 7 to reveal writes to the first N places, which belong to the history.
      std::vector<mk32s> io(count + N, 7), ip(count + N, 7);
      ya = y0, yb = y0;
      // Inputs up to 3e9 exceed the 32-bit range before scaling; the scale factor 1 then halves
      // the results.
      auto const w9 = samples<double>(count, 70 + count, 3e9);
      k().yAR64f_32s(w9.data(), ya.data(), count, s->yTaps, N, io.data(), 1);
      ref_ownsIIRyAR64f_32s(w9.data(), yb.data(), count, s->yTaps, N, ip.data(), 1);
      ASSERT_EQ(io, ip) << N << " " << count;
      // The last N doubles are the history the next block would need, so they have to stay in full
      // precision, without rounding or saturation.
      ASSERT_EQ(firstBitDifference(ya.data() + count, yb.data() + count, N), -1);
      std::vector<mk16s> so(count + N, 7), sp(count + N, 7);
      ya = y0, yb = y0;
      // A scale factor of -15 multiplies by 32768, which brings outputs of order 1 to the full
      // 16-bit range.
      k().yAR64f_16s(w.data(), ya.data(), count, s->yTaps, N, so.data(), -15);
      ref_ownsIIRyAR64f_16s(w.data(), yb.data(), count, s->yTaps, N, sp.data(), -15);
      ASSERT_EQ(so, sp) << N << " " << count;
      for (int i = 0; i < N; ++i) ASSERT_EQ(so[i], 7);
    }
  }
}

TEST_P(IIRArbitrary, DoubleOneSampleStepsEqualTheReference) {
  for (int const N : {0, 1, 2, 3, 4, 7}) {
    auto const taps = arTaps(N);
    IIRState64f_32f* a = make64(taps);
    IIRState64f_32f* b = make64(taps);
    auto const x = samples<float>(70, N, 1.0);
    for (int i = 0; i < 70; ++i) {
      // Seven routines take turns on the same state, so each must leave a delay line the next one
      // can continue from. State b follows the same samples through the reference.
      int const member = i % 7;
      // Integer members get integer samples; a sample of 3e4 saturates some 16-bit outputs.
      const mk64f in = member >= 3 ? std::nearbyint(x[i] * (member >= 5 ? 3e4 : 2e9)) : mk64f(x[i]);
      // One reference step in double gives the expected value for all variants; float and integer
      // results are conversions of r.
      const mk64f r = ref_iirAROne_64f(in, b);
      mk32f yf = 0;
      mk64f yd = 0;
      mk32s yi = 0;
      mk16s ys = 0;
      switch (member) {
        case 0:
          k().one_64f(in, &yd, a);
          ASSERT_TRUE(mktest::sameBits(yd, r));
          break;
        case 1:
          k().one64f_32f(mk32f(in), &yf, a);
          ASSERT_TRUE(mktest::sameBits(yf, mk32f(r)));
          break;
        case 2:
          k().one64f_32f_64f(mk32f(in), &yf, &yd, a);
          ASSERT_TRUE(mktest::sameBits(yd, r) && mktest::sameBits(yf, mk32f(r)));
          break;
        case 3:
          k().one64f_32s(mk32s(in), &yi, a, 0, 1);
          // Scale factor 1 halves the result before it is rounded and limited to 32 bits.
          ASSERT_EQ(yi, ref_iirSat32_64f(r, 1));
          break;
        case 4:
          k().one64f_32s_64f(mk32s(in), &yi, &yd, a, 0, -1);
          ASSERT_EQ(yi, ref_iirSat32_64f(r, -1));
          ASSERT_TRUE(mktest::sameBits(yd, r));
          break;
        case 5:
          k().one64f_16s(mk16s(in), &ys, a, 0, 0);
          ASSERT_EQ(ys, ref_iirSat16Upper_64f(r, 0));
          break;
        default:
          k().one64f_16s_64f(mk16s(in), &ys, &yd, a, 0, -1);
          ASSERT_EQ(ys, ref_iirSat16Upper_64f(r, -1));
          ASSERT_TRUE(mktest::sameBits(yd, r));
          break;
      }
      // Checked after each sample, so a mistake is reported at the step that made it and not later
      // through the outputs.
      ASSERT_EQ(firstBitDifference(a->dlyLine, b->dlyLine, N + 1), -1) << N << " " << i;
    }
    // The extra place at the end of the delay line must remain zero.
    EXPECT_EQ(a->dlyLine[N], 0.0);
  }
}

// ---- single-tap kernels ----------------------------------------------------------------------

TEST_P(IIRArbitrary, SingleFeedForwardKernelsEqualTheReferenceOfTheirGrouping) {
  for (int N = 0; N <= 9; ++N) {
    IIRState_32f* s = make32(arTaps(N));
    for (int const count : kCounts) {
      auto const xf = samples<float>(count + N, count + 7, 1.0);
      auto const xs = samples<mk16s>(count + N, count + 7, 30000.0);
      GuardedBuffer<float> w(count, 0);
      std::vector<float> r(count + 1), first(count + 1);
      for (const std::size_t off : {0u, 4u, 8u, 12u}) {
        GuardedBuffer<float> in(count + N, off);
        for (int i = 0; i < count + N; ++i) in.put(i, xf[i]);
        k().xAR_32f(in.data(), w.data(), count, s->xTaps, N);
        // The grouping here depends on the form as well as on the address: off / 4 gives the
        // input's float position, 0 to 3, within 16 bytes.
        ref_ownsIIRxAR_32f(in.data(), r.data(), count, s->xTaps, N, passes(), int(off / 4));
        ASSERT_EQ(firstBitDifference(w.data(), r.data(), count), -1) << N << " " << count << " " << off;
        ASSERT_TRUE(w.guardsIntact());
        // The 16-bit member groups alike in every form and at every address.
        GuardedBuffer<mk16s> in16(count + N, off / 2);
        for (int i = 0; i < count + N; ++i) in16.put(i, xs[i]);
        k().xAR32f_16s(in16.data(), w.data(), count, s->xTaps, N);
        ref_ownsIIRxAR32f_16s(in16.data(), r.data(), count, s->xTaps, N);
        ASSERT_EQ(firstBitDifference(w.data(), r.data(), count), -1) << N << " " << count << " " << off;
        // The result at offset 0 is kept, and those at the other input offsets must match it bit
        // for bit.
        if (off == 0) first.assign(w.data(), w.data() + count);
        ASSERT_EQ(firstBitDifference(w.data(), first.data(), count), -1);
      }
    }
  }
}

TEST_P(IIRArbitrary, Sse2FeedForwardGroupsOrders3And4AsWritten) {
  // The formulas below describe form 1 alone, so other forms are skipped.
  if (form() != 1) GTEST_SKIP() << "the SSE2 arrangement";
  // Products of very different sizes, so that another grouping rounds differently.
  const std::vector<float> x = {1.0f, 3.0e-8f, -1.0f, 7.0e-8f, 1.0f, 5.0e-8f, -1.0f, 3.0e-8f, 1.0f};
  for (int const N : {3, 4}) {
    IIRState_32f* s = make32(arTaps(N));
    std::vector<float> v(4);
    k().xAR_32f(x.data(), v.data(), 4, s->xTaps, N);
    for (int m = 0; m < 4; ++m) {
      // Product of tap kk with the sample kk steps back; the current sample for output m is x[m +
      // N]. For N = 3 and m = 0, p(0) uses x[3] and p(3) uses x[0].
      auto p = [&](int kk) { return s->xTaps[4 * kk] * x[m + N - kk]; };
      // Order 3 adds two pair sums. Order 4 adds its four oldest products in pairs, starting from
      // zero, and the newest one last. The brackets are essential, as float addition is not
      // associative.
      float const want = N == 3 ? (p(3) + p(2)) + (p(1) + p(0)) : (0.0f + ((p(4) + p(3)) + (p(2) + p(1)))) + p(0);
      EXPECT_TRUE(mktest::sameBits(v[m], want)) << N << " " << m;
    }
  }
}

TEST_P(IIRArbitrary, SingleFeedbackKernelsEqualTheReference) {
  for (int N = 1; N <= 9; ++N) {
    IIRState_32f* s = make32(arTaps(N));
    for (int const count : kCounts) {
      auto const v = samples<float>(count, 80 + count, 0.2);
      auto const y0 = samples<float>(count + N, 90 + count, 1.0);
      // An offset of 4 bytes keeps floats naturally aligned but takes the output off the 16-byte
      // boundary.
      GuardedBuffer<float> a(count + N, 4);
      std::vector<float> b(y0);
      for (int i = 0; i < count + N; ++i) a.put(i, y0[i]);
      k().yAR_32f(v.data(), a.data(), count, s->yTaps, N);
      ref_ownsIIRyAR_32f(v.data(), b.data(), count, s->yTaps, N, passes());
      ASSERT_EQ(firstBitDifference(a.data(), b.data(), count + N), -1) << N << " " << count;
      ASSERT_TRUE(a.guardsIntact());
      // The 16-bit member leaves exactly the float outputs of the float member in y.
      std::vector<float> ya(y0), yb(y0);
      std::vector<mk16s> o(count + N, 7), p(count + N, 7);
      // Takes the same v and starting values as above, so b still holds the expected float
      // outputs.
      k().yAR32f_16s(v.data(), ya.data(), count, s->yTaps, N, o.data(), -15);
      ref_ownsIIRyAR32f_16s(v.data(), yb.data(), count, s->yTaps, N, p.data(), -15, passes());
      ASSERT_EQ(firstBitDifference(ya.data(), b.data(), count + N), -1) << N << " " << count;
      ASSERT_EQ(o, p) << N << " " << count;
      // The 16-bit output also leaves its first N places alone.
      for (int i = 0; i < N; ++i) ASSERT_EQ(o[i], 7);
    }
  }
}

TEST_P(IIRArbitrary, SingleOneSampleStepsEqualTheReference) {
  for (int const N : {0, 1, 2, 3, 4, 7}) {
    auto const taps = arTaps(N);
    IIRState_32f* a = make32(taps);
    IIRState_32f* b = make32(taps);
    // Initial delay line, needed for the order 0 check after the loop.
    const std::vector<float> d0(a->dlyLine, a->dlyLine + N + 1);
    auto const x = samples<float>(60, 3 + N, 1.0);
    for (int i = 0; i < 60; ++i) {
      if (i % 3 == 0) {
        mk32f y;
        k().one_32f(x[i], &y, a);
        ASSERT_TRUE(mktest::sameBits(y, ref_iirAROne_32f(x[i], b))) << N << " " << i;
      } else {
        const mk16s xs = mk16s(x[i] * 30000);
        // The reference receives the truncated 16-bit sample, not the original float, because that
        // is what the integer routines see.
        const mk32f r = ref_iirAROne_32f(mk32f(xs), b);
        mk16s o;
        if (i % 3 == 1) {
          k().one32f_16s(xs, &o, a, -1);
        } else {
          mk32f of;
          k().one32f_16s_32f(xs, &o, &of, a, -1);
          ASSERT_TRUE(mktest::sameBits(of, r));
        }
        // A scale factor of -1 doubles the output, which is then limited to 16 bits.
        ASSERT_EQ(o, ref_iirSat16_32f(r, -1)) << N << " " << i;
      }
      ASSERT_EQ(firstBitDifference(a->dlyLine, b->dlyLine, N + 1), -1) << N << " " << i;
    }
    // An order 0 filter has no history, so 60 steps must leave its single place as it was.
    if (N == 0) {
      EXPECT_EQ(std::vector<float>(a->dlyLine, a->dlyLine + 1), d0);
    }
    EXPECT_EQ(a->dlyLine[N], 0.0f);
  }
}

// ---- conversions -----------------------------------------------------------------------------

TEST_P(IIRArbitrary, ConversionsOfTheArbitraryOrderKernels) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  // One-sample steps of order 1 whose gain b0 is the value itself, fed 1: y = value.
  auto gain64 = [&](double v) {
    // The four taps are b0, b1, a0 and a1, so order 1 with b1 = a1 = 0 is a plain multiplication
    // by v.
    IIRState64f_32f* s = make64({v, 0, 1, 0});
    return s;
  };
  struct Case32 {
    double v;
    mk32s out;
  } c32[] = {{2147483647.6, 2147483647}, {-3e9, INT_MIN}, {nan, INT_MAX}, {2.5, 2}, {3.5, 4}, {-2.5, -2}};
  // Out-of-range values are clamped, NaN gives the upper bound, and ties go to the even neighbour:
  // 2.5 becomes 2 and 3.5 becomes 4.
  for (auto const& c : c32) {
    mk32s o = 0;
    k().one64f_32s(1, &o, gain64(c.v), 0, 0);
    EXPECT_EQ(o, c.out) << c.v;
    alignas(16) double w[4] = {c.v, c.v, c.v, c.v};
    double y[6] = {};
    mk32s out[6] = {};
    // With b0 = 1 and a1 = 0 there is no feedback, so the outputs equal w and the conversion is
    // tested by itself.
    IIRState64f_32f* id = make64({1, 0, 1, 0});
    // For order 1 index 0 is history, so these four results are at 1 to 4.
    k().yAR64f_32s(w, y, 4, id->yTaps, 1, out, 0);
    // A block of one sample tests the conversion of a leftover: y[4] serves as its history and the
    // result lands at index 5.
    k().yAR64f_32s(w, y + 4, 1, id->yTaps, 1, out + 4, 0);
    EXPECT_EQ(out[1], c.out) << c.v;
    EXPECT_EQ(out[5], c.out) << c.v;
  }
  // Expected 16-bit results for double and single taps, which agree except for NaN. The 3e9 rows
  // also exceed 32 bits and must still end at the 16-bit limit, not wrap around.
  struct Case16 {
    double v;
    int sf;
    mk16s d16;  // double taps: NaN gives the upper bound
    mk16s f16;  // single taps: NaN gives -32768
  } c16[] = {{40000, 0, 32767, 32767},
             {3e9, 0, 32767, 32767},
             {-40000, 0, -32768, -32768},
             {-3e9, 0, -32768, -32768},
             {nan, 0, 32767, -32768},
             {-2.5, 0, -2, -2},
             {2.5, 0, 2, 2},
             {3.5, 0, 4, 4},
             {3.0, 0, 3, 3},
             {3.0, 1, 2, 2},
             {3.0, -2, 12, 12}};
  // The value is multiplied by 2^-sf before rounding: 3 with sf = 1 is 1.5 and becomes 2, and 3
  // with sf = -2 becomes 12.
  for (auto const& c : c16) {
    mk16s o = 0;
    k().one64f_16s(1, &o, gain64(c.v), 0, c.sf);
    EXPECT_EQ(o, c.d16) << c.v << " " << c.sf;
    alignas(16) double w[4] = {c.v, c.v, c.v, c.v};
    double y[6] = {};
    mk16s out[6] = {};
    IIRState64f_32f* id = make64({1, 0, 1, 0});
    k().yAR64f_16s(w, y, 4, id->yTaps, 1, out, c.sf);
    k().yAR64f_16s(w, y + 4, 1, id->yTaps, 1, out + 4, c.sf);
    EXPECT_EQ(out[1], c.d16) << c.v;
    EXPECT_EQ(out[5], c.d16) << c.v;

    // The same gain in single precision; a NaN tap makes the product NaN, which here has to end at
    // -32768.
    IIRState_32f* s = make32({c.v, 0, 1, 0});
    k().one32f_16s(1, &o, s, c.sf);
    EXPECT_EQ(o, c.f16) << c.v << " " << c.sf;
    alignas(16) float wf[4] = {float(c.v), float(c.v), float(c.v), float(c.v)};
    float yf[6] = {};
    IIRState_32f* idf = make32({1, 0, 1, 0});
    // This reuses out, so the checks below see the single-tap results in place of the double-tap
    // ones.
    k().yAR32f_16s(wf, yf, 4, idf->yTaps, 1, out, c.sf);
    k().yAR32f_16s(wf, yf + 4, 1, idf->yTaps, 1, out + 4, c.sf);
    EXPECT_EQ(out[1], c.f16) << c.v;
    EXPECT_EQ(out[5], c.f16) << c.v;
  }
  mk32f big = 0;
  // 1e39 is above the largest float, about 3.4e38, and the conversion gives infinity without
  // clamping.
  k().one64f_32f(1.0f, &big, gain64(1e39));
  EXPECT_EQ(big, std::numeric_limits<float>::infinity());
}

// ---- filtering paths -------------------------------------------------------------------------

double relError(std::vector<float> const& y, std::vector<double> const& ref) {
  // The error is measured against the largest reference value. The tiny starting peak avoids a
  // division by zero for an all-zero reference.
  double peak = 1e-30, err = 0;
  for (double v : ref) peak = std::max(peak, std::fabs(v));
  for (std::size_t i = 0; i < y.size(); ++i) err = std::max(err, std::fabs(y[i] - ref[i]));
  return err / peak;
}

TEST_P(IIRArbitrary, FiltersOfEveryOrderMatchTheOracleInAnyCuts) {
  auto const x = iirtest::signal(3000, 77);
  for (int N = 0; N <= 9; ++N) {
    auto const taps = arTaps(N);
    // Lengths 4N and 4N + 1 straddle a limit that depends on the order; for N = 0 the first of
    // them is 0 and is skipped.
    for (int const len : {1, 2, 3, 4 * N, 4 * N + 1, 100, 2053, 3000}) {
      if (len == 0) continue;
      const std::vector<float> in(x.begin(), x.begin() + len);
      auto const ref = oracle(taps, in);
      std::vector<float> whole, whole64;
      // The block sizes repeat until the input is used up. The uncut run has to come first,
      // because the others are compared with it.
      const std::vector<std::vector<int>> cuts = {{len}, {1, 2, 3, 7}, {1}};
      for (auto const& cut : cuts) {
        IIRState_32f* s = make32(taps);
        IIRState64f_32f* s64 = make64(taps);
        std::vector<float> y(len), y64(len);
        for (int at = 0, c = 0; at < len; ++c) {
          // The last piece is shortened to what remains. For 100 samples and {1, 2, 3, 7}, seven
          // rounds of 13 give 91, then 1, 2 and 3 give 97, and the final 7 becomes 3.
          int const n = std::min(cut[c % cut.size()], len - at);
          ASSERT_EQ(f().iir(in.data() + at, y.data() + at, n, s), 0);
          ASSERT_EQ(f().iir64(in.data() + at, y64.data() + at, n, s64), 0);
          at += n;
        }
        // Single taps get a looser bound than double taps, since their rounding errors feed back
        // through the recursion.
        EXPECT_LT(relError(y, ref), 2e-4) << N << " " << len << " " << cut[0];
        EXPECT_LT(relError(y64, ref), 1e-6) << N << " " << len << " " << cut[0];
        // Filled by the first cut and left alone by the later ones.
        if (whole.empty()) whole = y, whole64 = y64;
        for (int i = 0; i < len; ++i) {
          // A tolerance is needed here: block and one-sample paths may add in a different order,
          // so cuts need not agree bit for bit.
          ASSERT_NEAR(y[i], whole[i], 5e-5 * (1 + std::fabs(whole[i]))) << N << " " << len << " " << i;
          ASSERT_NEAR(y64[i], whole64[i], 1e-6 * (1 + std::fabs(whole64[i]))) << N << " " << len << " " << i;
        }
        if (N == 0) {
          // At order 0, index 1 is a0. The output must equal the input times this gain exactly,
          // computed with the same reciprocal as in creation.
          float const g = float(taps[0]) * (1.0f / float(taps[1]));
          for (int i = 0; i < len; ++i) ASSERT_EQ(y[i], in[i] * g);
        }
      }
    }
  }
}

TEST_P(IIRArbitrary, FilteringInPlaceEqualsFilteringIntoAnotherArray) {
  auto const x = iirtest::signal(2100, 5);
  for (int const N : {1, 3, 8}) {
    for (int const len : {1, 2, 3, 4 * N, 2100}) {
      // Filtering advances the state, so the two runs need separate states made from the same
      // taps.
      IIRState_32f* a = make32(arTaps(N));
      IIRState_32f* b = make32(arTaps(N));
      IIRState64f_32f* a64 = make64(arTaps(N));
      IIRState64f_32f* b64 = make64(arTaps(N));
      std::vector<float> y(len), io(x.begin(), x.begin() + len), io64(io), y64(len);
      f().iir(x.data(), y.data(), len, a);
      f().iir(io.data(), io.data(), len, b);
      f().iir64(x.data(), y64.data(), len, a64);
      f().iir64(io64.data(), io64.data(), len, b64);
      // Both runs use the same length and equal starting states, so overwriting the input must not
      // change a single bit.
      EXPECT_EQ(firstBitDifference(y.data(), io.data(), len), -1) << N << " " << len;
      EXPECT_EQ(firstBitDifference(y64.data(), io64.data(), len), -1) << N << " " << len;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, IIRArbitrary, mktest::formRange(), mktest::formParamName);

}  // namespace
}  // namespace iirarbitrarytest
