/*
 * Tests kernels that find the smallest and largest elements of an array, their first positions,
 * and element-wise extremes of two arrays. Each form in a table gets the same data, and its answer
 * is compared with a plain reference scan or with values planted at known places. The lengths,
 * positions and buffer offsets are chosen so that an extreme falls into the leading part, the
 * blocks and the tail in turn. Tables that are walked together share one row order, because a
 * single row number picks the matching form from each of them. The last test changes the global
 * mkJumpIndexForMergedLibs and must put it back for the entry rows used elsewhere.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "ExtremaTestUtil.h"
#include "kernels/minmax/MinMaxRef.h"
#include "kernels/mksMinMax.h"

namespace minmaxtest {
using namespace extrema_test;
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

Form<MkMax32fFn> const kMax[] = {
    {"w7", w7_mksMax_32f}, {"v8", v8_mksMax_32f}, {"p8", p8_mksMax_32f}, {"entry", mksMax_32f}};
// Minimum and maximum have the same signature, so one function type serves both tables. Row k here
// must be the same form as row k of kMax and kMinMax, because later tests index them together.
Form<MkMax32fFn> const kMin[] = {
    {"w7", w7_mksMin_32f}, {"v8", v8_mksMin_32f}, {"p8", p8_mksMin_32f}, {"entry", mksMin_32f}};
Form<MkIndx32fFn> const kMaxIndx[] = {
    {"w7", w7_mksMaxIndx_32f}, {"v8", v8_mksMaxIndx_32f}, {"p8", p8_mksMaxIndx_32f}, {"entry", mksMaxIndx_32f}};
Form<MkIndx32fFn> const kMinIndx[] = {
    {"w7", w7_mksMinIndx_32f}, {"v8", v8_mksMinIndx_32f}, {"p8", p8_mksMinIndx_32f}, {"entry", mksMinIndx_32f}};
Form<MkMinMax32fFn> const kMinMax[] = {
    {"w7", w7_mksMinMax_32f}, {"v8", v8_mksMinMax_32f}, {"p8", p8_mksMinMax_32f}, {"entry", mksMinMax_32f}};
Form<MkMaxEvery32fFn> const kMaxEvery[] = {{"w7", w7_mksMaxEvery_32f_I},
                                           {"v8", v8_mksMaxEvery_32f_I},
                                           {"p8", p8_mksMaxEvery_32f_I},
                                           {"entry", mksMaxEvery_32f_I}};
// These forms have no entry row, and the tests read no status from them.
Form<MkEvery32fFn> const kMinEvery[] = {
    {"w7", w7_ownps_MinEvery_32f_I}, {"v8", v8_ownps_MinEvery_32f_I}, {"p8", p8_ownps_MinEvery_32f_I}};

std::vector<float> RandomFloats(int n, std::mt19937& rng) {
  // Values stay within -1 and 1, so a planted 5 or -5 is certain to be the extreme and cannot
  // collide with the background.
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> v(n);
  for (float& x : v) x = u(rng);
  return v;
}

TEST(MinMaxKernels, StatusesAndWhatAFailingCallLeaves) {
  float const src[3] = {1, 3, 2};
  for (auto const& f : kMax) {
    SCOPED_TRACE(f.name);
    float r = 9;
    EXPECT_EQ(f.fn(nullptr, 3, &r), mkStsNullPtrErr);
    EXPECT_EQ(f.fn(src, 3, nullptr), mkStsNullPtrErr);
    // With both a null pointer and a zero length, the pointer error wins.
    EXPECT_EQ(f.fn(nullptr, 0, &r), mkStsNullPtrErr);
    EXPECT_EQ(f.fn(src, 0, &r), mkStsSizeErr);
    EXPECT_EQ(f.fn(src, -2, &r), mkStsSizeErr);
    EXPECT_EQ(r, 9.0f);
    EXPECT_EQ(f.fn(src, 1, &r), mkStsNoErr);
    EXPECT_EQ(r, 1.0f);
  }
  // The arrays decay to pointers in this list and lose their length, which is why the inner loop
  // counts to 4 by hand. It must be changed if a row is added.
  for (auto const* table : {kMaxIndx, kMinIndx}) {
    for (int k = 0; k < 4; ++k) {
      auto const& f = table[k];
      SCOPED_TRACE(f.name);
      float r = 9;
      int at = 9;
      EXPECT_EQ(f.fn(src, 3, nullptr, &at), mkStsNullPtrErr);
      EXPECT_EQ(f.fn(nullptr, 0, &r, &at), mkStsNullPtrErr);
      EXPECT_EQ(f.fn(src, 0, &r, &at), mkStsSizeErr);
      // A null index pointer is allowed, so with length 0 the call reports the size and not the
      // pointer. A null value pointer, as tested above, is an error.
      EXPECT_EQ(f.fn(src, 0, &r, nullptr), mkStsSizeErr);
      EXPECT_EQ(r, 9.0f);
      EXPECT_EQ(at, 9);
      // Without an index pointer only the value is written.
      EXPECT_EQ(f.fn(src, 3, &r, nullptr), mkStsNoErr);
      // The address of the table tells which search is running: the largest of 1, 3, 2 is 3 and
      // the smallest is 1.
      EXPECT_EQ(r, table == kMaxIndx ? 3.0f : 1.0f);
      EXPECT_EQ(f.fn(src, 1, &r, &at), mkStsNoErr);
      EXPECT_EQ(r, 1.0f);
      EXPECT_EQ(at, 0);
    }
  }
  for (auto const& f : kMinMax) {
    SCOPED_TRACE(f.name);
    float lo = 9, hi = 9;
    EXPECT_EQ(f.fn(src, 3, &lo, nullptr), mkStsNullPtrErr);
    EXPECT_EQ(f.fn(src, 3, nullptr, &hi), mkStsNullPtrErr);
    EXPECT_EQ(f.fn(src, 0, &lo, &hi), mkStsSizeErr);
    EXPECT_EQ(lo, 9.0f);
    EXPECT_EQ(hi, 9.0f);
    EXPECT_EQ(f.fn(src, 3, &lo, &hi), mkStsNoErr);
    EXPECT_EQ(lo, 1.0f);
    EXPECT_EQ(hi, 3.0f);
  }
  // The output is also the second input here, so a rejected call must leave it as it was.
  for (auto const& f : kMaxEvery) {
    SCOPED_TRACE(f.name);
    float dst[3] = {0, 0, 0};
    EXPECT_EQ(f.fn(nullptr, dst, 3), mkStsNullPtrErr);
    EXPECT_EQ(f.fn(src, nullptr, 0), mkStsNullPtrErr);
    EXPECT_EQ(f.fn(src, dst, 0), mkStsSizeErr);
    EXPECT_EQ(dst[0], 0.0f);
  }
}

// Lengths that reach every path: short (1..33), long (34 on), around multiples of 8 and of the
// 2048-element blocks, with a full tail after two blocks.
std::vector<int> IndexLengths() {
  std::vector<int> n;
  for (int i = 1; i <= 41; ++i) n.push_back(i);
  // 2049 puts a single element past the first 2048. 2066 leaves 18 after one block, 4112 leaves 16
  // after two, and 5003 leaves 907 after two.
  for (int i : {63, 64, 65, 2047, 2048, 2049, 2048 + 8 + 7 + 3, 4096 + 16, 5003}) n.push_back(i);
  return n;
}

TEST(MinMaxKernels, IndexIsTheFirstOccurrenceInHeadBodyAndTailAtEveryMisalignment) {
  std::mt19937 rng(1);
  for (int n : IndexLengths()) {
    const std::vector<float> base = RandomFloats(n, rng);
    // Positions that do not fit the current length are skipped in the loop, so one list serves
    // short and long arrays. 2040 lies shortly before the end of the first 2048 elements, 2051
    // shortly after it, and 4100 just beyond the second block.
    std::vector<int> positions = {0, 1, 2, 3, 4, 9, n / 2, n - 9, n - 8, n - 3, n - 1, 2040, 2051, 4100};
    if (n > 100) positions = {0, 2, 9, n / 2, n - 8, n - 1, 2040, 2051, 4100};  // head, blocks, tail
    for (int offset : {0, 4, 8, 12, 1, 2}) {
      for (int p : positions) {
        if (p < 0 || p >= n) continue;
        // The extreme is planted twice, at p and at a later q, and the answer must be p. q = p
        // plants it once, the small distances put both copies in the same or neighbouring groups,
        // and p + 2048 puts the second copy one block later. With p = 2 and q = 2050, a search
        // that let an equal value replace the best one would answer 2050.
        for (int q : {p, p + 1, p + 7, p + 2048, n - 1}) {
          if (q < p || q >= n) continue;
          for (bool max : {true, false}) {
            std::vector<float> v = base;
            v[p] = v[q] = max ? 5.0f : -5.0f;
            Placed<float> src(v, offset);
            // Both tables have the same array type, so the conditional yields an array reference
            // and the loop still knows the number of rows.
            for (auto const& f : max ? kMaxIndx : kMinIndx) {
              float value = 0;
              // -1 is not a valid position, so a form that returns success without writing the
              // index is caught.
              int at = -1;
              int const sts = f.fn(src.data(), n, &value, &at);
              // The message is built only on failure: this loop runs tens of thousands of times.
              if (sts != mkStsNoErr || value != (max ? 5.0f : -5.0f) || at != p) {
                FAIL() << f.name << (max ? " max" : " min") << " n=" << n << " offset " << offset << " extreme at " << p
                       << " and " << q << ": status " << sts << ", value " << value << ", index " << at;
              }
            }
          }
        }
      }
    }
  }
}

TEST(MinMaxKernels, IndexSearchMatchesAPlainScanOnVectorsFullOfTies) {
  std::mt19937 rng(2);
  std::uniform_int_distribution<int> level(0, 6);
  for (int n : IndexLengths()) {
    std::vector<float> v(n);
    // Seven distinct values, from -3 to 3, make nearly every extreme a repeated one, so the index
    // is right only if ties go to the earliest element.
    for (float& x : v) x = static_cast<float>(level(rng)) - 3.0f;
    float refMax, refMin;
    int refMaxAt, refMinAt;
    // The answer depends on the values and not on where they are stored, so one reference scan per
    // length serves the offsets below.
    ref_mksMaxIndx(v.data(), n, &refMax, &refMaxAt);
    ref_mksMinIndx(v.data(), n, &refMin, &refMinAt);
    for (int offset : {0, 4, 8, 12, 3}) {
      Placed<float> src(v, offset);
      for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(testing::Message() << kMaxIndx[k].name << " n=" << n << " offset " << offset);
        float value;
        int at;
        kMaxIndx[k].fn(src.data(), n, &value, &at);
        EXPECT_EQ(value, refMax);
        EXPECT_EQ(at, refMaxAt);
        kMinIndx[k].fn(src.data(), n, &value, &at);
        EXPECT_EQ(value, refMin);
        EXPECT_EQ(at, refMinAt);
      }
    }
  }
  // All elements equal: index 0.
  std::vector<float> same(100, 2.5f);
  // With equal elements nothing is strictly larger than the first, so the index must remain 0
  // through the blocks and the tail.
  for (auto const& f : kMaxIndx) {
    float value;
    int at = -1;
    f.fn(same.data(), 100, &value, &at);
    EXPECT_EQ(at, 0) << f.name;
  }
}

TEST(MinMaxKernels, ExtremesMatchAPlainScanAtEveryAlignment) {
  std::mt19937 rng(3);
  std::vector<int> lengths;
  for (int i = 1; i <= 70; ++i) lengths.push_back(i);
  for (int i : {1000, 4099}) lengths.push_back(i);
  for (int n : lengths) {
    const std::vector<float> v = RandomFloats(n, rng);
    float const refMax = ref_mksMax(v.data(), n), refMin = ref_mksMin(v.data(), n);
    // Runs through 0, 1, 2, 3, 4 and then in steps of 4 up to 28. The first few include offsets
    // that are not a multiple of the float size, and the rest cover the positions within a 32-byte
    // line.
    for (int offset = 0; offset < 32; offset += (offset < 4 ? 1 : 4)) {
      Placed<float> src(v, offset);
      for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(testing::Message() << kMax[k].name << " n=" << n << " offset " << offset);
        float hi = 0, lo = 0;
        kMax[k].fn(src.data(), n, &hi);
        kMin[k].fn(src.data(), n, &lo);
        EXPECT_EQ(hi, refMax);
        EXPECT_EQ(lo, refMin);
        // Both are cleared so that correct values left by the two separate calls cannot hide a
        // combined form that writes nothing. That form takes the minimum's pointer first.
        hi = lo = 0;
        kMinMax[k].fn(src.data(), n, &lo, &hi);
        EXPECT_EQ(hi, refMax);
        EXPECT_EQ(lo, refMin);
      }
    }
  }
}

// The result with a NaN depends on where it stands, because the order in which lanes are combined
// decides whether it survives. These expectations fix that order, so a change in the grouping or
// folding of elements will show up here even if ordinary data still passes.
TEST(MinMaxKernels, NotANumberFollowsTheLanePlan) {
  // Five elements from a 32-byte boundary: no head, one group of four, then element 4 alone.
  Placed<float> src(5, 0);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(kMax[k].name);
    src.Assign({1, 7, 3, 2, kNaN});
    float r = 0;
    kMax[k].fn(src.data(), 5, &r);
    EXPECT_TRUE(std::isnan(r)) << "a NaN folded last wins";
    // Lane 0 holds NaN and lane 2 holds 7, so their maximum becomes 7, and neither 3 from the
    // other two lanes nor the final 2 changes it. For the minimum the same step leaves 7, then
    // lanes 1 and 3 contribute 1, and the final 2 is larger.
    src.Assign({kNaN, 1, 7, 3, 2});
    kMax[k].fn(src.data(), 5, &r);
    EXPECT_EQ(r, 7.0f) << "a NaN in lane 0 is dropped when lane 0 meets lane 2";
    kMin[k].fn(src.data(), 5, &r);
    EXPECT_EQ(r, 1.0f);

    // Four elements with the NaN in the last lane: here it survives the folding, and both outputs
    // become NaN.
    Placed<float> few({1, -2, 5, kNaN}, 0);
    float lo = 0, hi = 0;
    kMinMax[k].fn(few.data(), 4, &lo, &hi);
    EXPECT_TRUE(std::isnan(lo));
    EXPECT_TRUE(std::isnan(hi));

    // The index searches never take a NaN by the strict rule, and keep a NaN first element.
    for (int n : {2, 20, 100}) {
      std::vector<float> v(n, 1.0f);
      v[n - 1] = 4.0f;
      v[n / 2] = kNaN;
      // For n = 2 the middle and the last element are the same, so the NaN has replaced the 4 and
      // no ordinary maximum is left. That is why the comparison after the first search is skipped
      // for this length.
      if (n / 2 == n - 1) v[0] = kNaN;
      Placed<float> p(v, 0);
      float value = 0;
      int at = -1;
      kMaxIndx[k].fn(p.data(), n, &value, &at);
      if (n > 2) {
        EXPECT_EQ(value, 4.0f);
        EXPECT_EQ(at, n - 1);
      }
      // A comparison with NaN is false, so once the first element is NaN nothing can replace it,
      // and both searches report NaN at index 0 even though a 4 or a 1 may follow.
      v[0] = kNaN;
      p.Assign(v);
      kMaxIndx[k].fn(p.data(), n, &value, &at);
      EXPECT_TRUE(std::isnan(value)) << n;
      EXPECT_EQ(at, 0) << n;
      kMinIndx[k].fn(p.data(), n, &value, &at);
      EXPECT_TRUE(std::isnan(value)) << n;
      EXPECT_EQ(at, 0) << n;
    }
  }
}

TEST(MinMaxKernels, ElementWiseExtremesChangeOnlyTheSecondArray) {
  std::mt19937 rng(4);
  for (int n = 1; n <= 70; ++n) {
    std::vector<float> a = RandomFloats(n, rng), b = RandomFloats(n, rng);
    // Ties of opposite zeros and NaNs on either side keep the destination.
    if (n > 3) {
      a[1] = -0.0f;
      b[1] = 0.0f;
      a[2] = kNaN;
      b[3] = kNaN;
    }
    // The references work in place like the forms, so each starts from its own copy of b.
    std::vector<float> expectMax = b, expectMin = b;
    ref_mksMaxEvery_32f_I(a.data(), expectMax.data(), n);
    ref_mksMinEvery_32f_I(a.data(), expectMin.data(), n);
    for (int dstOffset : {0, 4, 8, 12, 1}) {
      for (int srcOffset : {0, 4, 2}) {
        for (auto const& f : kMaxEvery) {
          SCOPED_TRACE(testing::Message() << f.name << " n=" << n << " dst+" << dstOffset << " src+" << srcOffset);
          // Both buffers are rebuilt for each form, because the previous call has overwritten its
          // destination and a second run would start from finished results.
          Placed<float> src(a, srcOffset), dst(b, dstOffset);
          ASSERT_EQ(f.fn(src.data(), dst.data(), n), mkStsNoErr);
          for (int i = 0; i < n; ++i) {
            // Bits are compared because the planted cases need it: NaN is not equal to itself, and
            // -0 equals +0. For both extremes, element 1 must stay +0, element 2 must keep b's
            // number, and element 3 must stay NaN.
            ASSERT_EQ(bitsOf(dst.Get(i)), bitsOf(expectMax[i])) << i;
            ASSERT_EQ(bitsOf(src.Get(i)), bitsOf(a[i])) << i;
          }
          EXPECT_TRUE(dst.GuardsIntact());
        }
        for (auto const& f : kMinEvery) {
          SCOPED_TRACE(testing::Message() << f.name << " min n=" << n << " dst+" << dstOffset);
          Placed<float> src(a, srcOffset), dst(b, dstOffset);
          f.fn(src.data(), dst.data(), n);
          for (int i = 0; i < n; ++i) ASSERT_EQ(bitsOf(dst.Get(i)), bitsOf(expectMin[i])) << i;
          EXPECT_TRUE(dst.GuardsIntact());
        }
      }
    }
  }
}

template <class T>
std::vector<T> RandomInts(int n, std::mt19937& rng) {
  // The distribution is drawn as long long because the standard does not support 8-bit types for
  // it. The bounds come from T, so the cast back loses nothing and the limits of the type can
  // occur.
  std::uniform_int_distribution<long long> u(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
  std::vector<T> v(n);
  for (T& x : v) x = static_cast<T>(u(rng));
  return v;
}

// The element type is fixed by the vector, and the array reference fixes the number of rows at
// three, so passing a table of another type or size does not compile.
template <class T>
void CheckMiniMax(char const* type, const Form<MkMiniMaxFn<T>> (&forms)[3], std::vector<T> const& v, int offset) {
  int const n = static_cast<int>(v.size());
  Placed<T> src(v, offset);
  for (auto const& f : forms) {
    SCOPED_TRACE(testing::Message() << f.name << " " << type << " n=" << n << " offset " << offset);
    T lo{}, hi{};
    f.fn(src.data(), n, &lo, &hi);
    EXPECT_EQ(lo, ref_mksMin(v.data(), n));
    EXPECT_EQ(hi, ref_mksMax(v.data(), n));
  }
}

// Covers the remaining element types. The tables are local because no other test uses them, and
// their rows keep the same order so that k selects one form throughout the inner loop.
TEST(MinMaxKernels, OtherElementTypes) {
  Form<MkMiniMaxFn<mk64f>> const miniMax64f[] = {
      {"w7", w7_MiniMax_64f_W7}, {"v8", v8_MiniMax_64f_W7}, {"p8", p8_MiniMax_64f_W7}};
  Form<MkMiniMaxFn<mk16s>> const miniMax16s[] = {
      {"w7", w7_MiniMax_16s_W7}, {"v8", v8_MiniMax_16s_W7}, {"p8", p8_MiniMax_16s_W7}};
  Form<MkMiniMaxFn<mk8u>> const miniMax8u[] = {
      {"w7", w7_MiniMax_8u_W7}, {"v8", v8_MiniMax_8u_W7}, {"p8", p8_MiniMax_8u_W7}};
  Form<MkMiniMaxFn<mk16u>> const miniMax16u[] = {
      {"w7", w7_MiniMax_16u_W7}, {"v8", v8_MiniMax_16u_W7}, {"p8", p8_MiniMax_16u_W7}};
  Form<MkMiniMaxFn<mk32s>> const miniMax32s[] = {
      {"w7", w7_MiniMax_32s_W7}, {"v8", v8_MiniMax_32s_W7}, {"p8", p8_MiniMax_32s_W7}};
  Form<MkMiniMaxFn<mk32f>> const miniMax32f[] = {
      {"w7", w7_MiniMax_32f_W7}, {"v8", v8_MiniMax_32f_W7}, {"p8", p8_MiniMax_32f_W7}};
  Form<MkReduce64fFn> const max64f[] = {{"w7", w7_ownmksMax_64f}, {"v8", v8_ownmksMax_64f}, {"p8", p8_ownmksMax_64f}};
  Form<MkReduce64fFn> const min64f[] = {{"w7", w7_ownmksMin_64f}, {"v8", v8_ownmksMin_64f}, {"p8", p8_ownmksMin_64f}};
  Form<MkReduce16sFn> const max16s[] = {{"w7", w7_ownmksMax_16s}, {"v8", v8_ownmksMax_16s}, {"p8", p8_ownmksMax_16s}};
  Form<MkReduce16sFn> const min16s[] = {{"w7", w7_ownmksMin_16s}, {"v8", v8_ownmksMin_16s}, {"p8", p8_ownmksMin_16s}};
  Form<MkExtremeIndx64fFn> const maxIndx64f[] = {
      {"w7", w7_ownsMaxIndx_64f_W7}, {"v8", v8_ownsMaxIndx_64f_W7}, {"p8", p8_ownsMaxIndx_64f_W7}};
  Form<MkExtremeIndx64fFn> const minIndx64f[] = {
      {"w7", w7_ownsMinIndx_64f_W7}, {"v8", v8_ownsMinIndx_64f_W7}, {"p8", p8_ownsMinIndx_64f_W7}};
  std::mt19937 rng(5);
  // The lengths sit on and around multiples of 8, 16, 32 and 64, where a vector loop changes from
  // tail to full block, and 1001 gives a long run with a remainder.
  for (int n : {1, 2, 3, 7, 8, 15, 16, 17, 31, 32, 33, 64, 65, 100, 1001}) {
    for (int offset : {0, 1, 4, 8}) {
      CheckMiniMax("8u", miniMax8u, RandomInts<mk8u>(n, rng), offset);
      CheckMiniMax("16s", miniMax16s, RandomInts<mk16s>(n, rng), offset);
      CheckMiniMax("16u", miniMax16u, RandomInts<mk16u>(n, rng), offset);
      CheckMiniMax("32s", miniMax32s, RandomInts<mk32s>(n, rng), offset);
      CheckMiniMax("32f", miniMax32f, RandomFloats(n, rng), offset);
      std::vector<double> d(n);
      for (double& x : d) x = std::uniform_real_distribution<double>(-1e6, 1e6)(rng);
      // 2e6 lies outside the drawn range of 1e6 either way, so it is the maximum. The length
      // condition keeps the two places apart: with n = 7 it stands at 1 and 5, and the index must
      // be 1.
      if (n > 4) d[n - 2] = d[1] = 2e6;  // repeated maximum: the first one's index
      CheckMiniMax("64f", miniMax64f, d, offset);
      const std::vector<mk16s> s = RandomInts<mk16s>(n, rng);
      Placed<double> pd(d, offset);
      Placed<mk16s> ps(s, offset);
      for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(testing::Message() << max64f[k].name << " n=" << n << " offset " << offset);
        double r = 0;
        max64f[k].fn(pd.data(), n, &r);
        EXPECT_EQ(r, ref_mksMax(d.data(), n));
        min64f[k].fn(pd.data(), n, &r);
        EXPECT_EQ(r, ref_mksMin(d.data(), n));
        mk16s r16 = 0;
        max16s[k].fn(ps.data(), n, &r16);
        EXPECT_EQ(r16, ref_mksMax(s.data(), n));
        min16s[k].fn(ps.data(), n, &r16);
        EXPECT_EQ(r16, ref_mksMin(s.data(), n));
        double value, refValue;
        int at = -1, refAt;
        // The planted repeat tests the tie rule for the maximum; the index of the minimum is
        // checked against the scan on random data alone.
        maxIndx64f[k].fn(pd.data(), n, &value, &at);
        ref_mksMaxIndx(d.data(), n, &refValue, &refAt);
        EXPECT_EQ(value, refValue);
        EXPECT_EQ(at, refAt);
        minIndx64f[k].fn(pd.data(), n, &value, &at);
        ref_mksMinIndx(d.data(), n, &refValue, &refAt);
        EXPECT_EQ(value, refValue);
        EXPECT_EQ(at, refAt);
      }
    }
  }
}

TEST(MinMaxKernels, BlockSearchesStayInsideTheirBlock) {
  // Exactly sized, 16-byte aligned blocks: a search for a value that is not there must stop at
  // the block's end (the sanitizer build reports any read past it).
  float* block = static_cast<float*>(std::aligned_alloc(16, 24 * sizeof(float)));
  for (int i = 0; i < 24; ++i) block[i] = static_cast<float>(i % 5);
  // The background repeats 0 to 4, so 9 is the maximum and occurs twice, at 13 and 21. The index
  // search must return the first.
  block[13] = 9.0f;
  block[21] = 9.0f;
  mk16s* block16 = static_cast<mk16s*>(std::aligned_alloc(16, 32 * sizeof(mk16s)));
  for (int i = 0; i < 32; ++i) block16[i] = static_cast<mk16s>(i % 7 - 3);
  // Both extremes lie in the second half of the block, so a search over the first 16 elements must
  // give the background's -3 and must not find them.
  block16[29] = -100;
  block16[30] = 200;
  float const nine = 9.0f, absent = 0.5f, negZero = -0.0f;
  Form<MkFind32fFn> const maxFind[] = {
      {"w7", w7_ownsMaxFind_32f_W7}, {"v8", v8_ownsMaxFind_32f_W7}, {"p8", p8_ownsMaxFind_32f_W7}};
  Form<MkFind32fFn> const minFind[] = {
      {"w7", w7_ownsMinFind_32f_W7}, {"v8", v8_ownsMinFind_32f_W7}, {"p8", p8_ownsMinFind_32f_W7}};
  Form<MkIndx32fBlockFn> const indx[] = {
      {"w7", w7_ownsIndx_32f_W7}, {"v8", v8_ownsIndx_32f_W7}, {"p8", p8_ownsIndx_32f_W7}};
  Form<MkFind16sFn> const maxFind16[] = {
      {"w7", w7_ownsMaxFind_16s_W7}, {"v8", v8_ownsMaxFind_16s_W7}, {"p8", p8_ownsMaxFind_16s_W7}};
  Form<MkFind16sFn> const minFind16[] = {
      {"w7", w7_ownsMinFind_16s_W7}, {"v8", v8_ownsMinFind_16s_W7}, {"p8", p8_ownsMinFind_16s_W7}};
  Form<MkIndx16sBlockFn> const indx16[] = {
      {"w7", w7_ownsIndx_16s_W7}, {"v8", v8_ownsIndx_16s_W7}, {"p8", p8_ownsIndx_16s_W7}};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(indx[k].name);
    float r = 0;
    maxFind[k].fn(block, 24, &r);
    EXPECT_EQ(r, 9.0f);
    minFind[k].fn(block, 8, &r);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(indx[k].fn(block, 24, &nine), 13);
    // The 9 exists in memory at 13 but lies beyond the 8 elements asked for, so the answer is -1.
    EXPECT_EQ(indx[k].fn(block, 8, &nine), -1);
    EXPECT_EQ(indx[k].fn(block, 24, &absent), -1);
    EXPECT_EQ(indx[k].fn(block, 24, &negZero), -1) << "bit patterns: -0 is not +0";
    EXPECT_EQ(maxFind16[k].fn(block16, 32), 200);
    EXPECT_EQ(minFind16[k].fn(block16, 32), -100);
    EXPECT_EQ(minFind16[k].fn(block16, 16), -3);
    // The 16-bit search takes the wanted value itself, whereas the float search above takes its
    // address.
    EXPECT_EQ(indx16[k].fn(block16, 32, 200), 30);
    EXPECT_EQ(indx16[k].fn(block16, 32, 1234), -1);
    EXPECT_EQ(indx16[k].fn(block16, 16, -100), -1);
  }
  // The checks above are EXPECT and do not leave the test on failure, so both blocks are still
  // released.
  std::free(block);
  std::free(block16);
}

TEST(MinMaxKernels, EntriesFollowTheIndex) {
  // Saved because the index is global: a value left behind would change which form the entry rows
  // run in other tests.
  int const saved = mkJumpIndexForMergedLibs;
  // The maximum 8 stands at 1 and 2, so index 1 also tests the tie rule through the public entry.
  // The minimum -2 stands once, at 3.
  float const src[5] = {1, 8, 8, -2, 0};
  for (int index = 0; index < 4; ++index) {
    mkJumpIndexForMergedLibs = index;
    float value = 0;
    int at = -1;
    EXPECT_EQ(mksMaxIndx_32f(src, 5, &value, &at), mkStsNoErr);
    EXPECT_EQ(value, 8.0f);
    EXPECT_EQ(at, 1);
    // The outputs still hold the maximum's results at this point; the valid call on the next line
    // is the one that replaces them.
    EXPECT_EQ(mksMinIndx_32f(src, 0, &value, &at), mkStsSizeErr);
    EXPECT_EQ(mksMinIndx_32f(src, 5, &value, &at), mkStsNoErr);
    EXPECT_EQ(value, -2.0f);
    EXPECT_EQ(at, 3);
    EXPECT_EQ(mksMax_32f(src, 5, &value), mkStsNoErr);
    EXPECT_EQ(value, 8.0f);
    EXPECT_EQ(mksMin_32f(src, 5, &value), mkStsNoErr);
    EXPECT_EQ(value, -2.0f);
    float lo = 0, hi = 0;
    EXPECT_EQ(mksMinMax_32f(src, 5, &lo, &hi), mkStsNoErr);
    EXPECT_EQ(lo, -2.0f);
    EXPECT_EQ(hi, 8.0f);
    // Element 0 must take the source's 1 over 0, and element 1 must keep its own 9 over the
    // source's 8, so both directions of the choice are covered.
    float every[5] = {0, 9, 0, 0, 0};
    EXPECT_EQ(mksMaxEvery_32f_I(src, every, 5), mkStsNoErr);
    EXPECT_EQ(every[0], 1.0f);
    EXPECT_EQ(every[1], 9.0f);
  }
  mkJumpIndexForMergedLibs = saved;
}

}  // namespace
}  // namespace minmaxtest
