// The blocked plan: its order tables, the plan each form builds for every planned complex order
// (read from the built specification, level tables rebuilt here from their definition), and the
// sizes reserved for it.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "../KernelTestUtil.h"
#include "FFTTestUtil.h"
#include "kernels/fft/FFTKernels.h"

namespace fftplantest {
namespace {

using mktest::bitsOf;
using mktest::pick;

// One blocked level splits 1 << n points into 1 << k rows of 1 << (n - k) columns, taken strip
// columns at a time. For {16, 4, 32} that is 16 rows of 4096 columns in 128 strips.
struct Level {
  int n, k, strip;
};
// The levels must chain: the first n equals d, each next n is the previous n - k, and what remains
// is innerOrder. For form 1 at d = 24: 24 - 8 = 16, then 16 - 4 = 12.
struct PlanRow {
  int d;
  std::vector<Level> levels;  // outermost first
  int innerOrder;
  // In bytes: the larger of 8 << innerOrder and, over the levels, 8 * (1 << k) * strip. For form 1
  // at d = 24 that is the larger of 32768 and 8 * 256 * 64 = 131072.
  int work;
};

// The plans each form builds, by complex order.
std::vector<PlanRow> plansOf(int form) {
  // Form 1 plans from complex order 16; the other forms start at 18.
  if (form == 1)
    return {{16, {{16, 4, 32}}, 12, 32768},
            {17, {{17, 4, 64}}, 13, 65536},
            {18, {{18, 4, 64}}, 14, 131072},
            {19, {{19, 6, 128}}, 13, 65536},
            {20, {{20, 6, 128}}, 14, 131072},
            {21, {{21, 6, 128}}, 15, 262144},
            {22, {{22, 8, 64}}, 14, 131072},
            {23, {{23, 8, 64}}, 15, 262144},
            {24, {{24, 8, 64}, {16, 4, 32}}, 12, 131072},
            {25, {{25, 8, 64}, {17, 4, 64}}, 13, 131072},
            {26, {{26, 8, 64}, {18, 4, 64}}, 14, 131072},
            {27, {{27, 8, 64}, {19, 6, 128}}, 13, 131072},
            {28, {{28, 8, 64}, {20, 6, 128}}, 14, 131072}};
  std::vector<PlanRow> v8 = {{18, {{18, 4, 64}}, 14, 131072},
                             {19, {{19, 4, 64}}, 15, 262144},
                             {20, {{20, 6, 64}}, 14, 131072},
                             {21, {{21, 8, 64}}, 13, 131072},
                             {22, {{22, 8, 64}}, 14, 131072},
                             {23, {{23, 8, 64}}, 15, 262144},
                             {24, {{24, 8, 64}}, 16, 524288},
                             {25, {{25, 8, 64}}, 17, 1048576},
                             {26, {{26, 8, 64}, {18, 4, 64}}, 14, 131072},
                             {27, {{27, 8, 64}, {19, 4, 64}}, 15, 262144},
                             {28, {{28, 8, 64}, {20, 6, 64}}, 14, 131072}};
  if (form == 3) {
    // Rows start at d = 18, so index 2 is d = 20 and index 10 is d = 28. Adding or removing a row
    // above shifts these indices.
    v8[2] = {20, {{20, 4, 64}}, 16, 524288};
    v8[10] = {28, {{28, 8, 64}, {20, 4, 64}}, 16, 524288};
  }
  return v8;
}

class FFTPlan : public mktest::FormTest {};
INSTANTIATE_TEST_SUITE_P(Forms, FFTPlan, mktest::formRange(), mktest::formParamName);

TEST_P(FFTPlan, OrderTablesMatchTheirDefinition) {
  // Entry j is complex order j + 9.
  std::vector<int> blk(24, 0), buf(24, 0);
  // Fills an inclusive range of orders; orders not set stay 0. In the calls below, b is k plus the
  // logarithm of the strip width: 4 and 32 columns give 9, 8 and 64 give 14.
  auto set = [&](int from, int to, int k, int b) {
    for (int o = from; o <= to; ++o) blk[o - 9] = k, buf[o - 9] = b;
  };
  if (form() == 1) {
    set(16, 16, 4, 9), set(17, 18, 4, 10), set(19, 21, 6, 13), set(22, 30, 8, 14);
  } else {
    set(18, 19, 4, 10), set(21, 30, 8, 14);
    if (form() == 2) {
      set(20, 20, 6, 12);
    } else {
      set(20, 20, 4, 10);
    }
  }
  int const* b = pick(form(), w7_tbl_blk_order, v8_tbl_blk_order, p8_tbl_blk_order);
  int const* f = pick(form(), w7_tbl_buf_order, v8_tbl_buf_order, p8_tbl_buf_order);
  EXPECT_EQ(std::vector<int>(b, b + 24), blk);
  EXPECT_EQ(std::vector<int>(f, f + 24), buf);
}

// The twiddle of angle 2*pi*e/2^a by the three ranges of the base table.
std::pair<float, float> lookup(float const* B, int a, long e) {
  // B holds the sine over a quarter period, so Q + 1 entries are readable. e must lie in 0 to 3 *
  // Q, or the indices leave the table.
  long const Q = (1L << a) / 4;
  // The result is the cosine and the negated sine. Subtracting from 0.0f rather than negating
  // gives a positive zero for e = 0, which matters because the tables are compared with memcmp.
  if (e <= Q) return {B[Q - e], 0.0f - B[e]};
  if (e <= 2 * Q) return {0.0f - B[e - Q], 0.0f - B[2 * Q - e]};
  return {0.0f - B[3 * Q - e], B[e - 2 * Q]};
}

// A level table rebuilt from its definition.
std::vector<float> levelTable(Level const& l, float const* base, int a) {
  // The table is laid out strip by strip, and within a strip pass by pass, so that one strip's
  // twiddles lie together.
  int const c = l.n - l.k;
  long const cols = 1L << c;
  std::vector<float> t;
  for (long g = 0; g < cols; g += l.strip)
    for (int j = 1; j <= l.k / 2; ++j) {
      bool const last = j == l.k / 2;
      // Pass j has 4^(j-1) groups with three twiddles each; the last has half as many groups with
      // two each. For k = 4 that is 1 * 3 + 2 * 2 = 7 complex values per column, or 14 floats.
      long const us = (1L << (2 * (j - 1))) / (last ? 2 : 1);
      for (long u = 0; u < us; ++u)
        for (long q = 0; q < l.strip / 4; ++q)
          for (int m = 1; m <= (last ? 2 : 3); ++m) {
            float re[4], im[4];
            for (int i = 0; i < 4; ++i) {
              // The shift brings an angle of order c + 2 * j up to the base order a. The largest
              // multiple stays below three quarters of a turn, which is the range lookup covers.
              auto const w = lookup(base, a, (m * (u * cols + g + 4 * q + i)) << (a - c - 2 * j));
              re[i] = w.first, im[i] = w.second;
            }
            // Four columns form one vector: four real parts, then their four imaginary parts.
            t.insert(t.end(), re, re + 4);
            t.insert(t.end(), im, im + 4);
          }
    }
  return t;
}

TEST_P(FFTPlan, BuiltSpecificationsFollowThePlanOfTheirOrder) {
  auto const f = ffttest::formOf(form());
  // Larger specifications take much time and memory, so the highest orders are checked only
  // through their sizes in the next test.
  int const topD = mktest::kSanitized ? 19 : 25;
  for (PlanRow const& row : plansOf(form())) {
    if (row.d > topD) continue;
    SCOPED_TRACE(testing::Message() << "complex order " << row.d);
    int const order = row.d + 1;
    FFTSpec_R_32f* spec = nullptr;
    ASSERT_EQ(f.initAlloc(&spec, order, 8, 0), 0);
    // Table positions in the specification are byte offsets from its start, so they are added to a
    // char pointer.
    char const* rec = reinterpret_cast<char const*>(spec);
    EXPECT_EQ(spec->workBufSize, row.work);
    EXPECT_EQ(spec->bitRevTab, 84u);
    // The innermost radix-4 table, then the level tables innermost first.
    std::vector<float> base((1 << order) / 4 + 1);
    pick(form(), w7_mks_initTabTwdBase_32f, v8_mks_initTabTwdBase_32f, p8_mks_initTabTwdBase_32f)(order, base.data());
    long const innerFloats = 2L << row.innerOrder;
    int const depth = int(row.levels.size());
    // The inner table takes 4 * innerFloats bytes: for inner order 12 that is 8192 floats or 32768
    // bytes, and the innermost level begins right behind it.
    EXPECT_EQ(spec->stepTwdTab[depth - 1], spec->twdTab + 4 * innerFloats);
    std::vector<float> inner(innerFloats + 8);
    pick(form(), w7_mks_initTabTwd_L1_32f, v8_mks_initTabTwd_L1_32f, p8_mks_initTabTwd_L1_32f)(
        row.innerOrder, base.data(), order, inner.data());
    // The last 64 bytes reserved for the inner table are left out of the comparison.
    EXPECT_EQ(std::memcmp(rec + spec->twdTab, inner.data(), 4 * innerFloats - 64), 0);
    for (int i = 0; i < depth; ++i) {
      Level const& l = row.levels[i];
      if (i + 1 < depth) {
        // A level reserves 4 bytes for each of its 1 << n points. For form 1 at d = 24 the outer
        // table starts 4 * 65536 = 262144 bytes after the inner one.
        EXPECT_EQ(spec->stepTwdTab[i], spec->stepTwdTab[i + 1] + 4u * (1u << row.levels[i + 1].n));
      }
      const std::vector<float> want = levelTable(l, base.data(), order);
      // Slightly less than the reserved space is filled. For {16, 4, 32} it is 4096 * 14 = 57344
      // of 65536 floats.
      EXPECT_EQ(want.size(), (size_t(1) << (l.n - l.k)) * ((size_t(1) << l.k) - 2));
      EXPECT_EQ(std::memcmp(rec + spec->stepTwdTab[i], want.data(), 4 * want.size()), 0) << "level " << i;
    }
    EXPECT_EQ(spec->stepTwdTab[depth], 0u);
    EXPECT_EQ(spec->realRecTab, spec->stepTwdTab[0] + 4u * (1u << row.d));
    // The OR is zero only if both offsets are zero.
    EXPECT_EQ(spec->blkTwdTab | spec->outerTwdTab, 0u);
    // The bit-reversal table: natural order below the blocked threshold, tiles above.
    int const* br = reinterpret_cast<int const*>(rec + 84);
    bool const blocked = row.d >= (form() == 1 ? 17 : 19);
    // For form 1, d = 16 expects 1 << 14 = 16384 and d = 17 expects 64 << 4 = 1024.
    EXPECT_EQ(br[1], blocked ? 64 << (row.d - 13) : 1 << (row.d - 2)) << "entry 1";
    // The sizing reserves exactly 52 bytes more than the builders use.
    int s = 0, i = 0, w = 0;
    pick(form(), w7_mks_getSizesTwd_Large_32f, v8_mks_getSizesTwd_Large_32f, p8_mks_getSizesTwd_Large_32f)(row.d, &s,
                                                                                                           &i, &w);
    EXPECT_EQ(long(s), long(spec->realRecTab) - 84 + 52);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(w, row.work);
    EXPECT_EQ(f.free(spec), 0);
  }
}

TEST_P(FFTPlan, SizesOfEveryPlannedOrderFollowItsLevels) {
  for (PlanRow const& row : plansOf(form())) {
    SCOPED_TRACE(testing::Message() << "complex order " << row.d);
    // Adding 39 and clearing five bits leaves room for 8 more bytes and rounds to 32: inner order
    // 12 gives 32768 + 39, cut to 32800.
    long spec = ((8L << row.innerOrder) + 39) & ~31L;
    for (Level const& l : row.levels) spec += 8L << (l.n - 1);
    bool const blocked = row.d >= (form() == 1 ? 17 : 19);
    // For form 1 at d = 16 the plain table adds 65568, for a total of 32800 + 262144 + 65568 =
    // 360512. At d = 17 the blocked one adds just 128 + 4128 = 4256.
    spec += blocked ? 4L * (1L << (row.d - 12)) + 4128 : ((4L * ((1L << row.d) / 4) + 35) & ~31L);
    int s = 0, i = 0, w = 0;
    pick(form(), w7_mks_getSizesTwd_Large_32f, v8_mks_getSizesTwd_Large_32f, p8_mks_getSizesTwd_Large_32f)(row.d, &s,
                                                                                                           &i, &w);
    EXPECT_EQ(s, spec);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(w, row.work);
  }
}

TEST_P(FFTPlan, SpecificationSizesOfTheBlockedOrders) {
  auto const f = ffttest::formOf(form());
  int s = 0, i = 0, w = 0;
  // Real order 17 is complex order 16, which only form 1 plans. Its work size is therefore 32768 +
  // 32, against 524288 + 32 for the others.
  ASSERT_EQ(f.getSize(17, 8, 0, &s, &i, &w), 0);
  EXPECT_EQ(s, pick(form(), 884928, 1114304, 1114304));
  EXPECT_EQ(i, 131136);
  EXPECT_EQ(w, pick(form(), 32800, 524320, 524320));
  ASSERT_EQ(f.getSize(19, 8, 0, &s, &i, &w), 0);
  EXPECT_EQ(s, pick(form(), 1202624, 1460416, 3539136));
  EXPECT_EQ(i, 524352);
  EXPECT_EQ(w, 131104);
  for (int order = 0; order <= 29; ++order) {
    ASSERT_EQ(f.getSize(order, 2, 0, &s, &i, &w), 0);
    EXPECT_GT(s, 0) << order;
    EXPECT_GE(i, 0) << order;
    EXPECT_GE(w, 0) << order;
    // Leaves room for a caller to add 64 bytes to the size without overflowing an int.
    EXPECT_LE(long(s) + 64, long(INT_MAX)) << order;
  }
}

TEST(FFTPlanForms, ComplexOrder20IsPlannedDifferentlyBySsse3AndSse41) {
  int s2 = 0, s3 = 0, i = 0, w2 = 0, w3 = 0;
  v8_mks_getSizesTwd_Large_32f(20, &s2, &i, &w2);
  p8_mks_getSizesTwd_Large_32f(20, &s3, &i, &w3);
  // The work sizes follow from the inner orders 14 and 16: 8 << 14 and 8 << 16.
  EXPECT_EQ(w2, 131072);
  EXPECT_EQ(w3, 524288);
  EXPECT_NE(s2, s3);
}

}  // namespace
}  // namespace fftplantest
