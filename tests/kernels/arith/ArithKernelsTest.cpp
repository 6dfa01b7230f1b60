// Element-wise kernels of the SSSE3 and SSE4.1 builds that no entry reaches: in-place reversal of
// 1-, 2- and 4-byte elements, the complex product in place and the complex double
// multiply-accumulate.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "KernelTestUtil.h"
#include "kernels/arith/ArithKernels.h"
#include "kernels/copy/CopyRef.h"
#include "kernels/mksArith.h"
#include "kernels/mksCopy.h"

namespace arithkernelstest {
namespace {

using mktest::bitsOf;
using mktest::firstBitDifference;
using mktest::GuardedBuffer;
using mktest::pick;

// The SSSE3 and SSE4.1 forms (the SSE2 flips are copy kernels, tested with them).
class ArithKernelForm : public mktest::FormTest {};

const std::vector<int> kLengths = {0, 1, 2, 3, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 1001};

template <class T>
void expectFlipMatchesReference(void (*flip)(T*, int), void (*ref)(T*, int)) {
  for (int n : kLengths)
    for (std::size_t offset : {0u, 1u, 2u, 4u}) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " offset=" << offset);
      GuardedBuffer<T> a(n, offset);
      mktest::randomBits(a.data(), n, unsigned(n));
      std::vector<T> want(n);
      for (int i = 0; i < n; ++i) want[i] = a.get(i);
      ref(want.data(), n);
      flip(a.data(), n);
      std::vector<T> got(n);
      for (int i = 0; i < n; ++i) got[i] = a.get(i);
      EXPECT_EQ(firstBitDifference(got.data(), want.data(), n), -1);
      EXPECT_TRUE(a.guardsIntact());
    }
}

TEST_P(ArithKernelForm, InPlaceFlipsReverseEveryElementSize) {
  expectFlipMatchesReference<mk8u>(pick(form(), w7_ownsFlip_8u_I_W7, v8_ownsFlip_8u_I_W7, p8_ownsFlip_8u_I_W7),
                                   ref_ownsFlip_8u_I);
  expectFlipMatchesReference<mk16u>(pick(form(), w7_ownsFlip_16u_I_W7, v8_ownsFlip_16u_I_W7, p8_ownsFlip_16u_I_W7),
                                    ref_ownsFlip_16u_I);
  auto flip32 = pick(form(), w7_ownsFlip_32f_I_W7, v8_ownsFlip_32f_I_W7, p8_ownsFlip_32f_I_W7);
  expectFlipMatchesReference<mk32f>(flip32, [](mk32f* p, int n) {
    if (n > 0) ref_mksFlip_32f_I(p, n);
  });
}

TEST_P(ArithKernelForm, ComplexProductInPlaceEqualsTheOutOfPlaceProduct) {
  auto const mulI = pick(form(), v8_ownsMul_32fc_I, v8_ownsMul_32fc_I, p8_ownsMul_32fc_I);
  auto const mul = pick(form(), v8_mksMul_32fc, v8_mksMul_32fc, p8_mksMul_32fc);
  for (int n : kLengths) {
    if (n == 0) continue;
    for (std::size_t offset : {0u, 4u, 8u}) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " offset=" << offset);
      GuardedBuffer<mk32fc> src(n, 0), srcDst(n, offset), want(n, 0);
      mktest::randomBits(src.data(), n, 3);
      mktest::randomBits(srcDst.data(), n, 4);
      ASSERT_EQ(mul(src.data(), srcDst.data(), want.data(), n), 0);
      mulI(src.data(), srcDst.data(), n);
      EXPECT_EQ(firstBitDifference(srcDst.data(), want.data(), n), -1);
      EXPECT_TRUE(srcDst.guardsIntact());
    }
  }
  mk32fc a[1] = {{1, 2}}, b[1] = {{3, 4}};
  mulI(a, b, 1);
  EXPECT_EQ(b[0].re, -5.0f);
  EXPECT_EQ(b[0].im, 10.0f);
}

TEST_P(ArithKernelForm, ComplexDoubleMultiplyAccumulateKeepsTheSingleOrder) {
  auto const mac = pick(form(), v8_ownsAddProduct_64fc, v8_ownsAddProduct_64fc, p8_ownsAddProduct_64fc);
  // Operands where the order of the imaginary sum shows: (ai*br + di) + ar*bi with
  // ai*br = 1e16, di = 1, ar*bi = -1e16 gives 0; the other order gives 1.
  const mk64fc a[2] = {{1, 2}, {1, 1e16}}, b[2] = {{3, 4}, {1, -1e16}};
  mk64fc d[2] = {{1, 1}, {0, 1}};
  mac(a, b, d, 2);
  EXPECT_EQ(d[0].re, -4.0);
  EXPECT_EQ(d[0].im, 11.0);
  EXPECT_EQ(d[1].im, 0.0);
  for (int n : {1, 2, 7, 100}) {
    // Finite values of mixed magnitudes (NaN payloads would depend on how the reference below is
    // compiled).
    std::vector<mk64fc> s1(n), s2(n), sd(n);
    for (int i = 0; i < n; ++i) {
      s1[i] = {std::ldexp(i + 0.3, i % 40 - 20), -std::ldexp(i + 0.7, 15 - i % 30)};
      s2[i] = {std::ldexp(3.1 - i, i % 25 - 12), std::ldexp(i * 1.9 + 1, i % 33 - 16)};
      sd[i] = {std::ldexp(1.0 / (i + 1), i % 50 - 25), -std::ldexp(i + 5.5, 10 - i % 21)};
    }
    std::vector<mk64fc> want = sd;
    for (int i = 0; i < n; ++i) {
      const mk64fc x = s1[i], y = s2[i], z = sd[i];
      want[i] = {((x.re * y.re) + z.re) - (x.im * y.im), ((x.im * y.re) + z.im) + (x.re * y.im)};
    }
    mac(s1.data(), s2.data(), sd.data(), n);
    EXPECT_EQ(firstBitDifference(sd.data(), want.data(), n), -1) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, ArithKernelForm, ::testing::Values(2, 3), mktest::formParamName);

}  // namespace
}  // namespace arithkernelstest
