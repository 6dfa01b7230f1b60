// Tables of the real FFT: bit reversal (natural order, pairs, blocked) and the permutations that
// read them, the base and radix-4 twiddle tables, and the recombination tables.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "../KernelTestUtil.h"
#include "kernels/fft/FFTKernels.h"

namespace ffttablestest {
namespace {

using mktest::bitsOf;
using mktest::GuardedBuffer;
using mktest::pick;

// Checks the FFT lookup tables and the permutations that read them against values computed here
// from their formulas. The parameterised tests use pick(form(), ...) to select one of three builds
// of a routine, while one plain test compares the builds with each other. For the permutations,
// perms() wraps typed routines in a common Perm, tableFor() builds the kind of index table a Perm
// reads, and rev() supplies the expected position of an element. For the twiddles, a base sine
// table has to be filled first, because the radix-4 and recombination builders take it as input.
// The tests share no state.
int rev(int x, int bits) {
  int r = 0;
  for (int b = 0; b < bits; ++b) r |= ((x >> b) & 1) << (bits - 1 - b);
  return r;
}
// Counts up to the smallest m with 2^m >= n, so a power of two gives its exact logarithm: 8 gives
// 3, and 1 gives 0.
int log2i(long n) {
  int m = 0;
  while ((1L << m) < n) ++m;
  return m;
}

class FFTTables : public mktest::FormTest {};
INSTANTIATE_TEST_SUITE_P(Forms, FFTTables, mktest::formRange(), mktest::formParamName);

// ---- bit-reversal tables -------------------------------------------------------------------------

TEST_P(FFTTables, BitReversalTablesHoldTheirDefinedEntries) {
  auto const norm = pick(form(), w7_mks_initTabBitRevNorm, v8_mks_initTabBitRevNorm, p8_mks_initTabBitRevNorm);
  auto const pairs = pick(form(), w7_mks_initTabBitRev, v8_mks_initTabBitRev, p8_mks_initTabBitRev);
  struct Row {
    int m;
    std::vector<int> norm, pairs;
  };
  // A table of order m has 2^(m-2) + 1 entries, the last being 0. In the norm column entry i is
  // twice the (m-2)-bit reversal of i: for m = 5 and i = 1, the reversal of 001 is 100, or 4,
  // which gives 8.
  const Row rows[] = {
      {2, {0, 0}, {0, 0}},
      {3, {0, 2, 0}, {0, 4, 0}},
      {4, {0, 4, 2, 6, 0}, {4, 8, 0, 12, 0}},
      {5, {0, 8, 4, 12, 2, 10, 6, 14, 0}, {4, 16, 12, 24, 0, 28, 20, 8, 0}},
  };
  for (Row const& r : rows) {
    alignas(32) int t[64];
    norm(r.m, t);
    EXPECT_EQ(std::vector<int>(t, t + r.norm.size()), r.norm) << "m = " << r.m;
    pairs(r.m, t);
    EXPECT_EQ(std::vector<int>(t, t + r.pairs.size()), r.pairs) << "m = " << r.m;
  }
  // Orders 0 and 1 have no table: the builder returns the pointer it was given and leaves the
  // first entry at its 7.
  for (int m : {0, 1}) {
    int t[4] = {7, 7, 7, 7};
    EXPECT_EQ(norm(m, t), t);
    EXPECT_EQ(pairs(m, t), t);
    EXPECT_EQ(t[0], 7);
  }
}

TEST_P(FFTTables, BuildersReturnTheNext32ByteBoundaryAfterTheirTable) {
  auto const norm = pick(form(), w7_mks_initTabBitRevNorm, v8_mks_initTabBitRevNorm, p8_mks_initTabBitRevNorm);
  auto const pairs = pick(form(), w7_mks_initTabBitRev, v8_mks_initTabBitRev, p8_mks_initTabBitRev);
  for (int m : {2, 3, 6, 11}) {
    // The closing entry counts as part of the table, so m = 2 gives 2 entries and m = 11 gives
    // 513.
    const std::size_t entries = (std::size_t(1) << (m - 2)) + 1;
    // Steps of 4 bytes run through the int positions within a 32-byte block, so the rounding of
    // the end is tried from each of them.
    for (std::size_t offset = 0; offset < 32; offset += 4) {
      for (auto const& build : {norm, pairs}) {
        // The 8 spare ints are 32 bytes, enough for the rounded-up end to stay inside the buffer.
        GuardedBuffer<int> buf(entries + 8, offset);
        int* end = build(m, buf.data());
        auto const e = reinterpret_cast<std::uintptr_t>(end),
                   tableEnd = reinterpret_cast<std::uintptr_t>(buf.data() + entries);
        EXPECT_EQ(e % 32, 0u);
        EXPECT_GE(e, tableEnd);
        // Under 32 bytes of gap means the next boundary, not a later one. With m = 2 and the table
        // on a boundary, 8 bytes are used and the end lies 24 bytes further on.
        EXPECT_LT(e - tableEnd, 32u) << "m " << m << " offset " << offset;
        EXPECT_TRUE(buf.guardsIntact());
      }
    }
  }
}

TEST_P(FFTTables, BlockedTableListsTilesThenTheTilePairs) {
  auto const large = pick(form(), w7_mks_initTabBitRevLarge, v8_mks_initTabBitRevLarge, p8_mks_initTabBitRevLarge);
  auto const pairs = pick(form(), w7_mks_initTabBitRev, v8_mks_initTabBitRev, p8_mks_initTabBitRev);
  // Order 16 leaves 4 bits above the 12 that the pair table covers, hence 16 tile entries.
  int const m = 16, T = 1 << (m - 12);
  // The pair table of order 12 has 2^10 + 1 = 1025 entries; the extra 16 ints leave room for
  // rounding the end up.
  std::vector<int> t(T + 1025 + 16), p(1025 + 16);
  int* end = large(m, 6, t.data());
  // Tile starts are multiples of 64 in bit-reversed order: entry 1 is 64 * 8 = 512.
  for (int i = 0; i < T; ++i) EXPECT_EQ(t[i], 64 * rev(i, m - 12)) << i;
  pairs(12, p.data());
  // The second part must match a separately built order-12 pair table, so the pair routines can
  // read it from offset T on.
  EXPECT_EQ(std::vector<int>(t.begin() + T, t.begin() + T + 1025), std::vector<int>(p.begin(), p.begin() + 1025));
  EXPECT_LT(reinterpret_cast<char*>(end) - reinterpret_cast<char*>(t.data() + T + 1025), 32);
}

// ---- permutations ------------------------------------------------------------------------------

// One permutation routine on elements of `bytes` bytes, in place or out of place.
struct Perm {
  char const* name;
  int bytes;
  // pairTable tells tableFor() which builder to use; the two tables have the same length but
  // different contents, so a mix-up would give wrong indices, not a size error.
  bool inPlace, pairTable;
  // Smallest element count the routine is tested with; smaller sizes are skipped.
  int minN;
  // Type-erased call (source, destination, count, table). In-place routines ignore the source, so
  // callers may pass null there.
  std::function<void(void const*, void*, int, int const*)> run;
};

// T is deduced from the kernel's signature and gives the element size. The lambda keeps the
// function pointer by value, so the Perm can outlive this call.
template <class T>
Perm inPlace(char const* name, bool pairTable, int minN, void (*fn)(T*, int, int const*)) {
  return {name,      int(sizeof(T)), true,
          pairTable, minN,           [fn](void const*, void* d, int n, int const* t) { fn(static_cast<T*>(d), n, t); }};
}
template <class T>
Perm outOfPlace(char const* name, bool pairTable, int minN, void (*fn)(const T*, T*, int, int const*)) {
  return {name,
          int(sizeof(T)),
          false,
          pairTable,
          minN,
          [fn](void const* s, void* d, int n, int const* t) { fn(static_cast<const T*>(s), static_cast<T*>(d), n, t); }};
}

// Lists the permutations of form f. The generic lambdas accept kernels of different element types,
// since each call deduces its own T.
std::vector<Perm> perms(int f) {
  std::vector<Perm> p;
  auto add1 = [&](char const* name, int, bool pairTable, int minN, auto fn) {
    p.push_back(inPlace(name, pairTable, minN, fn));
  };
  auto add2 = [&](char const* name, int, bool pairTable, int minN, auto fn) {
    p.push_back(outOfPlace(name, pairTable, minN, fn));
  };
  // The first eight routines read the natural-order table and start at 8 elements.
  add1("BitRev1_S", 4, false, 8, pick(f, w7_mks_BitRev1_S, v8_mks_BitRev1_S, p8_mks_BitRev1_S));
  add2("BitRev2_S", 4, false, 8, pick(f, w7_mks_BitRev2_S, v8_mks_BitRev2_S, p8_mks_BitRev2_S));
  add1("BitRev1_C", 8, false, 8, pick(f, w7_mks_BitRev1_C, v8_mks_BitRev1_C, p8_mks_BitRev1_C));
  add2("BitRev2_C", 8, false, 8, pick(f, w7_mks_BitRev2_C, v8_mks_BitRev2_C, p8_mks_BitRev2_C));
  add1("BitRev1_D", 8, false, 8, pick(f, w7_mks_BitRev1_D, v8_mks_BitRev1_D, p8_mks_BitRev1_D));
  add2("BitRev2_D", 8, false, 8, pick(f, w7_mks_BitRev2_D, v8_mks_BitRev2_D, p8_mks_BitRev2_D));
  add1("BitRev1_Z", 16, false, 8, pick(f, w7_mks_BitRev1_Z, v8_mks_BitRev1_Z, p8_mks_BitRev1_Z));
  add2("BitRev2_Z", 16, false, 8, pick(f, w7_mks_BitRev2_Z, v8_mks_BitRev2_Z, p8_mks_BitRev2_Z));
  // From here on the routines read the pair table and are also run with 1, 2 and 4 elements.
  add1("BitRev1_4", 4, true, 1, pick(f, w7_mks_BitRev1_4, v8_mks_BitRev1_4, p8_mks_BitRev1_4));
  add2("BitRev2_4", 4, true, 1, pick(f, w7_mks_BitRev2_4, v8_mks_BitRev2_4, p8_mks_BitRev2_4));
  add1("BitRev1_8", 8, true, 1, pick(f, w7_mks_BitRev1_8, v8_mks_BitRev1_8, p8_mks_BitRev1_8));
  add2("BitRev2_8", 8, true, 1, pick(f, w7_mks_BitRev2_8, v8_mks_BitRev2_8, p8_mks_BitRev2_8));
  add1("sBitRev1_Blk", 4, true, 1, pick(f, w7_mks_sBitRev1_Blk, v8_mks_sBitRev1_Blk, p8_mks_sBitRev1_Blk));
  add1("cBitRev1_Blk", 8, true, 1, pick(f, w7_mks_cBitRev1_Blk, v8_mks_cBitRev1_Blk, p8_mks_cBitRev1_Blk));
  add1("dBitRev1_Blk", 8, true, 1, pick(f, w7_mks_dBitRev1_Blk, v8_mks_dBitRev1_Blk, p8_mks_dBitRev1_Blk));
  add1("zBitRev1_Blk", 16, true, 1, pick(f, w7_mks_zBitRev1_Blk, v8_mks_zBitRev1_Blk, p8_mks_zBitRev1_Blk));
  return p;
}

std::vector<int> tableFor(Perm const& p, int f, int n) {
  // A table needs n/4 + 1 ints plus the padding up to the next 32-byte boundary; 16 extra cover
  // both.
  std::vector<int> t(n / 4 + 16, 0);
  int const m = log2i(n);
  // Below 4 elements no table exists, and the routine receives the zero-filled array.
  if (m >= 2) {
    if (p.pairTable)
      pick(f, w7_mks_initTabBitRev, v8_mks_initTabBitRev, p8_mks_initTabBitRev)(m, t.data());
    else
      pick(f, w7_mks_initTabBitRevNorm, v8_mks_initTabBitRevNorm, p8_mks_initTabBitRevNorm)(m, t.data());
  }
  return t;
}

TEST_P(FFTTables, EveryPermutationYieldsTheBitReversedOrder) {
  for (Perm const& p : perms(form())) {
    for (int n : {1, 2, 4, 8, 16, 32, 64, 1024, 4096}) {
      if (n < p.minN) continue;
      int const m = log2i(n);
      const std::vector<int> t = tableFor(p, form(), n);
      for (std::size_t offset : {0, 4}) {
        SCOPED_TRACE(testing::Message() << p.name << " n " << n << " offset " << offset);
        GuardedBuffer<mk8u> src(n * p.bytes, offset), dst(n * p.bytes, offset);
        // Random bit patterns may form NaNs when read as floats, so the results below are compared
        // as bytes, not as numbers.
        mktest::randomBits(src.data(), n * p.bytes, n);
        std::vector<mk8u> x(src.data(), src.data() + n * p.bytes), want(n * p.bytes);
        // Defines the expected result: element i moves to its reversed index. With n = 8, element
        // 1 goes to place 4 and element 3 to place 6.
        for (int i = 0; i < n; ++i) std::memcpy(&want[rev(i, m) * p.bytes], &x[i * p.bytes], p.bytes);
        if (p.inPlace) {
          p.run(nullptr, src.data(), n, t.data());
          ASSERT_EQ(std::memcmp(src.data(), want.data(), want.size()), 0);
          // Bit reversal is its own inverse, so a second pass has to restore the input exactly.
          p.run(nullptr, src.data(), n, t.data());
          ASSERT_EQ(std::memcmp(src.data(), x.data(), x.size()), 0) << "applied twice";
          ASSERT_TRUE(src.guardsIntact());
        } else {
          p.run(src.data(), dst.data(), n, t.data());
          ASSERT_EQ(std::memcmp(dst.data(), want.data(), want.size()), 0);
          // The out-of-place routine must leave its source as it was.
          ASSERT_EQ(std::memcmp(src.data(), x.data(), x.size()), 0);
          ASSERT_TRUE(dst.guardsIntact());
        }
      }
    }
  }
}

TEST_P(FFTTables, SmallestPermutationsReadNoTable) {
  mk32fc c[8];
  for (int i = 0; i < 8; ++i) c[i] = {float(i), -float(i)};
  // The null table makes a table read at this size fail at once instead of passing by luck.
  pick(form(), w7_mks_BitRev1_C, v8_mks_BitRev1_C, p8_mks_BitRev1_C)(c, 8, nullptr);
  float const order8[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(c[i].re, order8[i]);
  float const s[4] = {10, 11, 12, 13};
  float d[4];
  pick(form(), w7_mks_BitRev2_4, v8_mks_BitRev2_4, p8_mks_BitRev2_4)(s, d, 4, nullptr);
  EXPECT_EQ(std::vector<float>(d, d + 4), (std::vector<float>{10, 12, 11, 13}));
  double const sd[4] = {1, 2, 3, 4};
  double dd[4];
  pick(form(), w7_mks_BitRev2_8, v8_mks_BitRev2_8, p8_mks_BitRev2_8)(sd, dd, 4, nullptr);
  EXPECT_EQ(std::vector<double>(dd, dd + 4), (std::vector<double>{1, 3, 2, 4}));
}

// Out of place, the traversal changes above 32768 elements; both ways give the definition.
TEST_P(FFTTables, OutOfPlaceComplexReversalAcrossItsTraversalChange) {
  auto const norm = pick(form(), w7_mks_initTabBitRevNorm, v8_mks_initTabBitRevNorm, p8_mks_initTabBitRevNorm);
  auto const perm = pick(form(), w7_mks_BitRev2_C, v8_mks_BitRev2_C, p8_mks_BitRev2_C);
  // 32768 is the last size of one traversal and 65536 the first power of two that takes the other.
  for (int n : {32768, 65536}) {
    int const m = log2i(n);
    std::vector<int> t(n / 4 + 16);
    norm(m, t.data());
    std::vector<mk32fc> src(n), dst(n);
    // Integers below 2^24 are exact in float, so each value identifies its original index.
    for (int i = 0; i < n; ++i) src[i] = {float(i), float(-i)};
    perm(src.data(), dst.data(), n, t.data());
    for (int i = 0; i < n; ++i) ASSERT_EQ(dst[rev(i, m)].re, float(i)) << "n " << n << " i " << i;
  }
}

// ---- twiddle tables ----------------------------------------------------------------------------

TEST_P(FFTTables, BaseTableFollowsTheQuarterWaveRule) {
  auto const base = pick(form(), w7_mks_initTabTwdBase_32f, v8_mks_initTabTwdBase_32f, p8_mks_initTabTwdBase_32f);
  // The generator's rule at order 10 reproduces the committed table.
  alignas(32) float t10[264];
  base(10, t10);
  // The angle between neighbouring entries at order 10, a full turn divided by 1024.
  double const step = 6.283185307179586 / 1024;
  for (int i = 0; i <= 256; ++i) {
    // Up to 45 degrees the sine is taken directly, beyond it as the cosine of the complement.
    // Entry 256 is therefore cos(0), exactly 1. The bitwise check depends on this choice, as the
    // two routes may round differently.
    float const want = i <= 128 ? float(std::sin(i * step)) : float(std::cos((256 - i) * step));
    ASSERT_EQ(bitsOf(t10[i]), bitsOf(want)) << i;
  }
  for (int a : {11, 14}) {
    int const N = 1 << a;
    std::vector<float> t(N / 4 + 16);
    base(a, t.data());
    // Comparing bits also excludes negative zero, which would pass a test by value.
    EXPECT_EQ(bitsOf(t[0]), 0u);
    EXPECT_EQ(t[N / 8], float(std::sin(M_PI / 4)));
    EXPECT_EQ(t[N / 4], 1.0f);
  }
  for (int a = 2; a <= 9; ++a) {
    std::vector<float> t((1 << a) / 4 + 16);
    base(a, t.data());
    int const Q = (1 << a) / 4;
    // Smaller tables are the order-10 table thinned out: at order 9, entry 1 equals entry 2 of
    // t10. The closing entry is checked separately below.
    for (int i = 0; i < Q; ++i) ASSERT_EQ(bitsOf(t[i]), bitsOf(t10[i << (10 - a)])) << a;
    EXPECT_EQ(t[Q], 1.0f);
  }
  float t2[8];
  base(2, t2);
  EXPECT_EQ(t2[0], 0.0f);
  EXPECT_EQ(t2[1], 1.0f);
}

// The twiddle table of 2^d points over a base of order d + 1, in a guarded buffer; returns the
// floats written (the first 32 bytes past the records are checked for the guard pattern).
std::vector<float> radix4Table(int form, int d, std::size_t* used = nullptr) {
  auto const base = pick(form, w7_mks_initTabTwdBase_32f, v8_mks_initTabTwdBase_32f, p8_mks_initTabTwdBase_32f);
  auto const build = pick(form, w7_mks_initTabTwd_L1_32f, v8_mks_initTabTwd_L1_32f, p8_mks_initTabTwd_L1_32f);
  // The base order is at least 2, which matters at d = 0, where d + 1 would be below the smallest
  // base table tested.
  int const b = std::max(d + 1, 2);
  std::vector<float> bt((1 << b) / 4 + 16);
  base(b, bt.data());
  const std::size_t floats = 2 * (std::size_t(1) << d);
  GuardedBuffer<float> t(floats, 0);
  float* end = build(d, bt.data(), b, t.data());
  // Up to order 3 nothing is written and the start comes back. From order 4 the end is the full 2
  // * 2^d floats, although the records may stop earlier.
  EXPECT_EQ(end, d <= 3 ? t.data() : t.data() + floats);
  EXPECT_TRUE(t.guardsIntact());
  // The written length is found from the contents: the last float that differs from the A5 fill
  // pattern marks the end. This relies on the buffer being filled with that pattern beforehand.
  std::size_t last = 0;
  for (std::size_t i = 0; i < floats; ++i)
    if (std::memcmp(t.data() + i, "\xA5\xA5\xA5\xA5", 4) != 0) last = i + 1;
  if (used) *used = last;
  return std::vector<float>(t.data(), t.data() + last);
}

TEST_P(FFTTables, Radix4TablesHaveTheirRecordsAndNoNegativeZero) {
  for (int d = 0; d <= 3; ++d) EXPECT_TRUE(radix4Table(form(), d).empty()) << d;
  bool const w7 = form() == 1;
  EXPECT_EQ(radix4Table(form(), 4).size(), 24u);
  EXPECT_EQ(radix4Table(form(), 5).size(), w7 ? 48u : 56u);
  for (int d = 4; d <= 12; ++d) {
    SCOPED_TRACE(testing::Message() << "d " << d);
    const std::vector<float> t = radix4Table(form(), d);
    const std::size_t D = std::size_t(1) << d;
    // At d = 5, D is 32: form 1 writes 256 - 64 = 192 bytes, or 48 floats, and the other forms 224
    // bytes, or 56 floats.
    EXPECT_EQ(t.size() * 4, (d % 2 == 1 && w7) ? 8 * D - 64 : 8 * D - 32);
    for (float v : t) ASSERT_NE(bitsOf(v), 0x80000000u);
    // Every record opens with W^0 = (1, +0).
    std::size_t at = 0;
    // Record lengths grow by a factor of 4. Form 1 starts odd orders at 32 points; elsewhere they
    // start at 16, so an odd order ends with 2^d more floats, which this loop does not walk
    // through.
    for (int i = (d % 2 == 1 && w7) ? 5 : 4; i <= d; i += 2) {
      if (d % 2 == 1 && !w7 && i == d) break;
      EXPECT_EQ(t[at], 1.0f);
      EXPECT_EQ(bitsOf(t[at + 4]), 0u);
      // Record values: W^k of the record's length.
      double const L = double(std::size_t(1) << i);
      for (int k = 0; k < 4; ++k) {
        // A record is made of groups of 24 floats: four real and four imaginary parts for W^k,
        // then for W^2k, then for W^3k. Offset 12 is thus the imaginary part of W^2k and offset 16
        // the real part of W^3k.
        EXPECT_NEAR(t[at + 8 + 4 + k], -std::sin(2 * M_PI * 2 * k / L), 1e-7);
        EXPECT_NEAR(t[at + 16 + k], std::cos(2 * M_PI * 3 * k / L), 1e-7);
      }
      // Three complex factors for each of L/4 values of k take 1.5 L floats: 24 for L = 16, 96 for
      // L = 64.
      at += std::size_t(1.5 * L);
    }
  }
}

TEST(FFTTablesForms, Radix4TablesAgreeForEvenOrdersOnly) {
  for (int d = 4; d <= 11; ++d) {
    const std::vector<float> a = radix4Table(1, d), b = radix4Table(2, d), c = radix4Table(3, d);
    EXPECT_EQ(b, c) << d;
    // Form 1 splits odd orders differently, so there the sizes alone must differ.
    if (d % 2 == 0)
      EXPECT_EQ(a, b) << d;
    else
      EXPECT_NE(a.size(), b.size()) << d;
  }
}

// ---- recombination tables ----------------------------------------------------------------------

// Entry k of a one-level table in the form's layout.
std::pair<float, float> entry(int form, float const* t, int k) {
  // Entries count from 1 and lie in groups of four with neighbours swapped. k = 1 gives slot 1 and
  // k = 2 gives slot 0; k = 7 gives group 1, slot 3.
  int const g = (k - 1) / 4, slot = ((k - 1) % 4) ^ 1;
  // Form 1 keeps four real parts followed by four imaginary parts, the others keep pairs. Entry 1
  // is at t[1] and t[5] here, at t[2] and t[3] below.
  if (form == 1) return {t[8 * g + slot], t[8 * g + 4 + slot]};
  return {t[8 * g + 2 * slot], t[8 * g + 2 * slot + 1]};
}

TEST_P(FFTTables, RecombinationTablesHoldHalvedForwardAndPlainInverseEntries) {
  auto const realRec =
      pick(form(), w7_mks_initTabTwdRealRec_32f, v8_mks_initTabTwdRealRec_32f, p8_mks_initTabTwdRealRec_32f);
  auto const ccsRec =
      pick(form(), w7_mks_initTabTwdCcsRec_32f, v8_mks_initTabTwdCcsRec_32f, p8_mks_initTabTwdCcsRec_32f);
  auto const base = pick(form(), w7_mks_initTabTwdBase_32f, v8_mks_initTabTwdBase_32f, p8_mks_initTabTwdBase_32f);
  for (int order : {5, 10, 12}) {
    SCOPED_TRACE(testing::Message() << "order " << order);
    int const N = 1 << order, M = N / 2;
    // The base table may be finer than the order asks for: order 5 reads an order-10 base.
    int const bo = std::max(order, 10);
    std::vector<float> b((1 << bo) / 4 + 64);
    // Rounds up to a 32-byte boundary; the 64 spare floats absorb the shift.
    float* bt = reinterpret_cast<float*>((reinterpret_cast<std::uintptr_t>(b.data()) + 31) & ~std::uintptr_t(31));
    base(bo, bt);
    // Stride through the finer base, 32 for order 5 and 1 when both orders agree.
    int const e = 1 << (bo - order);
    // The base holds sines of a quarter wave, so the cosine is read backwards from its end.
    auto C = [&](int j) { return bt[(N / 4 - j) * e]; };
    auto S = [&](int j) { return bt[j * e]; };
    std::vector<float> mem(N + 64);
    float* t = reinterpret_cast<float*>((reinterpret_cast<std::uintptr_t>(mem.data()) + 31) & ~std::uintptr_t(31));
    float* ccs = realRec(order, bt, bo, t);
    // N/2 floats are N/4 complex entries. The returned end is where the second table begins, so
    // both fit in N floats.
    EXPECT_EQ(ccs, t + N / 2);
    float* end = ccsRec(order, bt, bo, ccs);
    EXPECT_EQ(end, ccs + N / 2);
    auto const f1 = entry(form(), t, 1);
    EXPECT_EQ(f1.first, 0.5f * C(1));
    // Formed in double and rounded once; float arithmetic could differ in the last bit.
    EXPECT_EQ(f1.second, float(0.5 - 0.5 * double(S(1))));
    // At k = M/2 the angle is a quarter turn, with cosine 0 and sine 1. The forward entry becomes
    // (0, 0.5 - 0.5) and the inverse one (0, -1).
    EXPECT_EQ(entry(form(), t, M / 2), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(entry(form(), ccs, M / 2), std::make_pair(0.0f, -1.0f));
    for (int k = 1; k <= M / 2; ++k) ASSERT_EQ(entry(form(), ccs, k), std::make_pair(C(k), 0.0f - S(k))) << k;
  }
}

TEST_P(FFTTables, TwoLevelRecombinationTablesFromOrder19) {
  auto const realRec =
      pick(form(), w7_mks_initTabTwdRealRec_32f, v8_mks_initTabTwdRealRec_32f, p8_mks_initTabTwdRealRec_32f);
  auto const ccsRec =
      pick(form(), w7_mks_initTabTwdCcsRec_32f, v8_mks_initTabTwdCcsRec_32f, p8_mks_initTabTwdCcsRec_32f);
  auto const base = pick(form(), w7_mks_initTabTwdBase_32f, v8_mks_initTabTwdBase_32f, p8_mks_initTabTwdBase_32f);
  int const order = 19, N = 1 << order;
  // One table has 1024 fine and 128 coarse complex entries, the latter because N/4 / 1024 = 128.
  // That is 2304 floats, or 9216 bytes, and there are two tables.
  std::vector<float> b(N / 4 + 64), mem(2 * (1024 + 128) * 2 + 64);
  float* bt = reinterpret_cast<float*>((reinterpret_cast<std::uintptr_t>(b.data()) + 31) & ~std::uintptr_t(31));
  float* t = reinterpret_cast<float*>((reinterpret_cast<std::uintptr_t>(mem.data()) + 31) & ~std::uintptr_t(31));
  base(order, bt);
  float* ccs = realRec(order, bt, order, t);
  EXPECT_EQ(reinterpret_cast<char*>(ccs) - reinterpret_cast<char*>(t), 9216);
  float* end = ccsRec(order, bt, order, ccs);
  EXPECT_EQ(reinterpret_cast<char*>(end) - reinterpret_cast<char*>(ccs), 9216);
  // Unlike the one-level tables, the forward entries are not halved here.
  EXPECT_EQ(std::vector<float>(t, ccs), std::vector<float>(ccs, end)) << "both passes read the same table";
  // Fine entry 1 is W(1); coarse entry l is W(1024 l), in natural order after the fine part.
  EXPECT_EQ(entry(form(), t, 1), std::make_pair(bt[N / 4 - 1], 0.0f - bt[1]));
  // The 1024 fine entries take 2048 floats, so the coarse part starts here with W(0) = (1, 0),
  // stored as a pair in each form.
  EXPECT_EQ(t[2048], 1.0f);
  EXPECT_EQ(t[2049], 0.0f);
  // Coarse entry 3 is W(3072), whose cosine lies 3072 places before the end of the quarter wave.
  EXPECT_EQ(t[2048 + 2 * 3], bt[N / 4 - 3072]);
}

}  // namespace
}  // namespace ffttablestest
