// Real-by-complex and complex dot products: each sum of products must equal, bit for bit, the
// float dot product of the part sequences placed on 16-byte boundaries, at any placement of the
// complex arrays.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "KernelTestUtil.h"
#include "kernels/mksDotProd.h"

namespace dotprodcomplextest {
namespace {

using mktest::bitsOf;
using mktest::GuardedBuffer;

// The float dot product of two sequences copied to 16-byte aligned arrays.
mk32f alignedDot(std::vector<mk32f> const& a, std::vector<mk32f> const& b) {
  GuardedBuffer<mk32f> x(a.size(), 0), y(b.size(), 0);
  for (std::size_t i = 0; i < a.size(); ++i) x.put(i, a[i]), y.put(i, b[i]);
  mk32f r = 0;
  w7_DotProd_32f(x.data(), y.data(), int(a.size()), &r);
  return r;
}

// Values whose sums round differently in other orders.
std::vector<mk32f> values(int n, int seed) {
  std::vector<mk32f> v(n);
  for (int i = 0; i < n; ++i) v[i] = float(std::sin(1.7 * i + seed) * std::pow(10.0, (i * 7 + seed) % 9 - 4));
  return v;
}

const std::vector<int> kLengths = {1, 2, 3, 7, 15, 16, 17, 18, 31, 32, 33, 47, 100, 1001};

TEST(DotProdComplex, RealByComplexSumsEachPartInTheAlignedFloatOrder) {
  for (int n : kLengths)
    for (std::size_t offset : {0u, 4u, 8u, 12u}) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " offset=" << offset);
      const std::vector<mk32f> r = values(n, 1), re = values(n, 2), im = values(n, 3);
      GuardedBuffer<mk32f> real(n, offset);
      GuardedBuffer<mk32fc> cplx(n, (16 - offset) % 16);
      for (int i = 0; i < n; ++i) real.put(i, r[i]), cplx.put(i, mk32fc{re[i], im[i]});
      mk32fc out{-1, -1};
      w7_DotProd_32f32fc(real.data(), cplx.data(), n, &out);
      EXPECT_EQ(bitsOf(out.re), bitsOf(alignedDot(r, re)));
      EXPECT_EQ(bitsOf(out.im), bitsOf(alignedDot(r, im)));
      EXPECT_TRUE(real.guardsIntact() && cplx.guardsIntact());
    }
}

TEST(DotProdComplex, ComplexProductIsNotConjugatedAndCombinesFourSums) {
  for (int n : kLengths)
    for (std::size_t offset : {0u, 4u, 8u}) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " offset=" << offset);
      const std::vector<mk32f> re1 = values(n, 4), im1 = values(n, 5), re2 = values(n, 6), im2 = values(n, 7);
      GuardedBuffer<mk32fc> a(n, offset), b(n, 0);
      for (int i = 0; i < n; ++i) a.put(i, mk32fc{re1[i], im1[i]}), b.put(i, mk32fc{re2[i], im2[i]});
      mk32fc out{-1, -1};
      w7_DotProd_32fc(a.data(), b.data(), n, &out);
      EXPECT_EQ(bitsOf(out.re), bitsOf(alignedDot(re1, re2) - alignedDot(im1, im2)));
      EXPECT_EQ(bitsOf(out.im), bitsOf(alignedDot(re1, im2) + alignedDot(im1, re2)));
    }
}

TEST(DotProdComplex, SmallCasesByHand) {
  // (1+2i)(3+4i) = -5 + 10i; with conjugation it would be 11 + 2i.
  const mk32fc a[1] = {{1, 2}}, b[1] = {{3, 4}};
  mk32fc out{};
  w7_DotProd_32fc(a, b, 1, &out);
  EXPECT_EQ(out.re, -5.0f);
  EXPECT_EQ(out.im, 10.0f);
  const mk32f r[2] = {2, -1};
  const mk32fc c[2] = {{1, 3}, {4, 5}};
  w7_DotProd_32f32fc(r, c, 2, &out);
  EXPECT_EQ(out.re, -2.0f);
  EXPECT_EQ(out.im, 1.0f);
  // A NaN in one part leaves the other part's sums alone.
  const mk32fc nanIm[1] = {{1, std::numeric_limits<float>::quiet_NaN()}};
  const mk32f one[1] = {1};
  w7_DotProd_32f32fc(one, nanIm, 1, &out);
  EXPECT_EQ(out.re, 1.0f);
  EXPECT_TRUE(std::isnan(out.im));
}

}  // namespace
}  // namespace dotprodcomplextest
