/*
 * Tests the copy, move, fill, clear and flip kernels, most of them through rows of one
 * function-pointer table. Tests fill guarded buffers with random or marker bytes, run a kernel,
 * then compare bytes and confirm that the guards around the destination are unchanged. Lengths and
 * offsets are swept to vary how a run begins and ends. Some tests replace the reported cache size
 * or processor description to steer long runs towards or away from streaming stores, which must
 * not change the result. Those settings are held by scoped objects, which have to be alive during
 * the calls they affect.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "KernelTestUtil.h"
#include "kernels/copy/CopyRef.h"
#include "kernels/mksCopy.h"

using mktest::GuardedBuffer;
using mktest::ScopedJumpIndex;
using mktest::ScopedKernelCacheSize;

namespace copytest {
namespace {

// One implementation's functions. The first ten return a status and check their arguments; set16u
// and set64sc return nothing, so the tests can judge them only by the bytes they write.
struct CopyForm {
  char const* name;
  int index;  // build index the form needs (0: the reference)
  int (*copy32f)(mk32f const*, mk32f*, int);
  int (*copy64f)(mk64f const*, mk64f*, int);
  int (*copy32s)(mk32s const*, mk32s*, int);
  int (*copy8u)(mk8u const*, mk8u*, int);
  int (*move32f)(mk32f const*, mk32f*, int);
  int (*set32f)(mk32f, mk32f*, int);
  int (*set64f)(mk64f, mk64f*, int);
  int (*zero32f)(mk32f*, int);
  int (*zero64f)(mk64f*, int);
  int (*zero8u)(mk8u*, int);
  void (*set16u)(mk16u, mk16u*, int);
  void (*set64sc)(mk64sc, mk64sc*, int);
};

std::vector<CopyForm> const& forms() {
  // Rows are filled by position, so their order has to follow the fields of CopyForm. The p8 row
  // takes its last two functions from v8, so running it exercises the v8 code for those fills.
  static const std::vector<CopyForm> f = {
      {"ref", 0, ref_mksCopy_32f, ref_mksCopy_64f, ref_mksCopy_32s, ref_mksCopy_8u, ref_mksMove_32f, ref_mksSet_32f,
       ref_mksSet_64f, ref_mksZero_32f, ref_mksZero_64f, ref_mksZero_8u, ref_ownsSet_16u, ref_ownsSet_64sc},
      {"w7", 1, w7_mksCopy_32f, w7_mksCopy_64f, w7_mksCopy_32s, w7_mksCopy_8u, w7_mksMove_32f, w7_mksSet_32f,
       w7_mksSet_64f, w7_mksZero_32f, w7_mksZero_64f, w7_mksZero_8u, w7_ownsSet_16u, w7_ownsSet_64sc},
      {"v8", 2, v8_mksCopy_32f, v8_mksCopy_64f, v8_mksCopy_32s, v8_mksCopy_8u, v8_mksMove_32f, v8_mksSet_32f,
       v8_mksSet_64f, v8_mksZero_32f, v8_mksZero_64f, v8_mksZero_8u, v8_ownsSet_16u, v8_ownsSet_64sc},
      {"p8", 3, p8_mksCopy_32f, p8_mksCopy_64f, p8_mksCopy_32s, p8_mksCopy_8u, p8_mksMove_32f, p8_mksSet_32f,
       p8_mksSet_64f, p8_mksZero_32f, p8_mksZero_64f, p8_mksZero_8u, v8_ownsSet_16u, v8_ownsSet_64sc},
  };
  return f;
}

// Has to be asked before a row's functions are called; a row the machine cannot run is skipped,
// not reported as a failure.
bool runnable(CopyForm const& f) { return mktest::cpuHas(f.index); }
// The builds only, for the long comparisons (the reference is plain byte copying).
bool isBuild(CopyForm const& f) { return f.index > 0 && runnable(f); }

// Source and destination of the same length; `expectUntouched` checks the destination's old bytes.
template <typename T>
struct Pair {
  // Two separate buffers, so source and destination do not overlap. Overlapping moves are set up
  // by hand in their own test.
  GuardedBuffer<T> src, dst;
  Pair(std::size_t n, std::size_t srcOffset, std::size_t dstOffset, unsigned seed)
      : src(n, srcOffset), dst(n, dstOffset) {
    mktest::randomBits(src.data(), n, seed);
    // untouched() looks for this same byte, so the two places have to change together.
    dst.fillBytes(0x3C);
  }
  // Compares bytes because random bits include NaNs, which as floats would be unequal even to
  // themselves. The guards count as part of the answer, so a copy with the right contents that
  // also wrote outside the array still fails.
  bool copied() const { return std::memcmp(src.data(), dst.data(), src.size() * sizeof(T)) == 0 && dst.guardsIntact(); }
  bool untouched() const {
    for (std::size_t i = 0; i < dst.size() * sizeof(T); ++i)
      if (reinterpret_cast<mk8u const*>(dst.data())[i] != 0x3C) return false;
    return dst.guardsIntact();
  }
};

TEST(CopyKernels, ArgumentChecksInOrderAndNothingWritten) {
  for (auto const& f : forms()) {
    if (!runnable(f)) continue;
    SCOPED_TRACE(f.name);
    // Four doubles are 32 bytes, which the float pointers below view as eight elements. That makes
    // the length of 8 in the final copy valid.
    Pair<mk64f> p(4, 0, 0, 1);
    auto* s32 = reinterpret_cast<mk32f const*>(p.src.data());
    auto* d32 = reinterpret_cast<mk32f*>(p.dst.data());
    auto* d64 = p.dst.data();
    struct Check {
      int got, expected;
    };
    // Braced initialisers are evaluated in order, so the calls have all run before the loop looks
    // at a result. Where pointer and length are both bad, as in copy32f(nullptr, d32, 0), the
    // expected -8 fixes the order of the checks: pointers first, then length.
    const Check checks[] = {
        {f.copy32f(nullptr, d32, 4), -8},
        {f.copy32f(s32, nullptr, 4), -8},
        {f.copy32f(nullptr, d32, 0), -8},
        {f.copy32f(s32, d32, 0), -6},
        {f.copy32f(s32, d32, -1), -6},
        {f.copy64f(nullptr, d64, -5), -8},
        {f.copy64f(p.src.data(), d64, 0), -6},
        {f.copy32s(nullptr, reinterpret_cast<mk32s*>(d32), 1), -8},
        {f.copy32s(reinterpret_cast<mk32s const*>(s32), reinterpret_cast<mk32s*>(d32), 0), -6},
        {f.copy8u(reinterpret_cast<mk8u const*>(s32), nullptr, 0), -8},
        {f.copy8u(reinterpret_cast<mk8u const*>(s32), p.dst.bytes(), -3), -6},
        {f.move32f(nullptr, d32, 0), -8},
        {f.move32f(s32, nullptr, 3), -8},
        {f.move32f(s32, d32, 0), -6},
        {f.set32f(1.0f, nullptr, 0), -8},
        {f.set32f(1.0f, d32, 0), -6},
        {f.set64f(1.0, nullptr, -1), -8},
        {f.set64f(1.0, d64, -1), -6},
        {f.zero32f(nullptr, 0), -8},
        {f.zero32f(d32, 0), -6},
        {f.zero64f(nullptr, 4), -8},
        {f.zero64f(d64, -7), -6},
        {f.zero8u(nullptr, 0), -8},
        {f.zero8u(p.dst.bytes(), 0), -6},
    };
    for (std::size_t i = 0; i < std::size(checks); ++i) EXPECT_EQ(checks[i].got, checks[i].expected) << "check " << i;
    // Has to come before the last call, which is valid and overwrites the marker bytes.
    EXPECT_TRUE(p.untouched());
    EXPECT_EQ(f.copy32f(s32, d32, 8), 0);
  }
}

TEST(CopyKernels, CopiesMatchAtEveryAlignmentAndLength) {
  for (auto const& f : forms()) {
    if (!isBuild(f)) continue;
    SCOPED_TRACE(f.name);
    for (int n : mktest::standardLengths()) {
      for (std::size_t so : mktest::standardOffsets()) {
        for (std::size_t dso : mktest::standardOffsets()) {
          // The longest array on a few source/destination pairs only.
          if (n > 1000 && (so + dso) % 16 != 0 && so != dso) continue;
          SCOPED_TRACE(testing::Message() << "n=" << n << " src+" << so << " dst+" << dso);
          {
            Pair<mk32f> p(n, so, dso, n);
            ASSERT_EQ(f.copy32f(p.src.data(), p.dst.data(), n), 0);
            ASSERT_TRUE(p.copied());
          }
          {
            Pair<mk64f> p(n, so, dso, n + 1);
            ASSERT_EQ(f.copy64f(p.src.data(), p.dst.data(), n), 0);
            ASSERT_TRUE(p.copied());
          }
          {
            Pair<mk32s> p(n, so, dso, n + 2);
            ASSERT_EQ(f.copy32s(p.src.data(), p.dst.data(), n), 0);
            ASSERT_TRUE(p.copied());
          }
        }
      }
    }
  }
}

TEST(CopyKernels, ByteCopiesAndClearsTouchExactlyTheirRange) {
  for (auto const& f : forms()) {
    if (!isBuild(f)) continue;
    SCOPED_TRACE(f.name);
    // Lengths go up one at a time to 70, then in steps of 13 to 200.
    for (int n = 1; n <= 200; n += (n < 70 ? 1 : 13)) {
      // The destination takes all sixteen offsets but the source a subset: 0, 3, 6, 9, 12, 15, or
      // 0, 5, 10, 15 in sanitized runs. Both strides are odd, so odd and even source offsets
      // appear either way.
      for (std::size_t so = 0; so < 16; so += (mktest::kSanitized ? 5 : 3)) {
        for (std::size_t dso = 0; dso < 16; ++dso) {
          SCOPED_TRACE(testing::Message() << "n=" << n << " src+" << so << " dst+" << dso);
          Pair<mk8u> p(n, so, dso, n * 31 + so);
          ASSERT_EQ(f.copy8u(p.src.data(), p.dst.data(), n), 0);
          ASSERT_TRUE(p.copied());
          // The clear works on the random data just copied, so bytes it misses show up as
          // leftovers, and a write outside the range damages the guards.
          ASSERT_EQ(f.zero8u(p.dst.data(), n), 0);
          for (int i = 0; i < n; ++i) ASSERT_EQ(p.dst.data()[i], 0) << i;
          ASSERT_TRUE(p.dst.guardsIntact());
        }
      }
    }
  }
}

TEST(CopyKernels, MoveHandlesEveryOverlap) {
  int const lengths[] = {1, 2, 3, 15, 16, 17, 31, 63, 64, 65, 100, 1000};
  // A positive shift smaller than n puts the destination over source elements that a plain forward
  // loop has not read yet; a negative one does the same to a backward loop. Shift 0 passes
  // identical pointers, and a shift of 17 with n of 17 or less does not overlap at all.
  int const shifts[] = {-17, -4, -3, -1, 0, 1, 3, 4, 17};
  for (auto const& f : forms()) {
    if (!runnable(f)) continue;
    SCOPED_TRACE(f.name);
    for (int n : lengths) {
      for (int shift : shifts) {
        for (std::size_t offset : {0u, 4u, 8u, 12u}) {
          SCOPED_TRACE(testing::Message() << "n=" << n << " shift=" << shift << " +" << offset);
          // The source starts at element 20 and the shift is at most 17 either way, so the
          // destination begins between 3 and 37 and ends no later than n + 37, inside the room of
          // n + 40.
          int const room = n + 40;
          GuardedBuffer<mk32f> buf(room, offset);
          mktest::randomBits(buf.data(), room, n + shift);
          // This copy is taken before the kernel runs, and memmove on it defines the right answer,
          // overlap included. Comparing the whole room, not just the destination range, also
          // catches writes to the elements on either side.
          std::vector<mk32f> expected(buf.data(), buf.data() + room);
          mk32f* src = buf.data() + 20;
          mk32f* dst = src + shift;
          std::memmove(expected.data() + 20 + shift, expected.data() + 20, std::size_t(n) * 4);
          ASSERT_EQ(f.move32f(src, dst, n), 0);
          ASSERT_EQ(mktest::firstBitDifference(buf.data(), expected.data(), room), -1);
          ASSERT_TRUE(buf.guardsIntact());
        }
      }
    }
  }
}

TEST(CopyKernels, MoveBetweenDistinctArraysAtEveryAlignment) {
  for (auto const& f : forms()) {
    if (!isBuild(f)) continue;
    SCOPED_TRACE(f.name);
    for (int n : mktest::standardLengths()) {
      for (std::size_t so : mktest::standardOffsets()) {
        for (std::size_t dso : mktest::standardOffsets()) {
          // Keeps the run time down: the longest arrays are moved with equal offsets only.
          if (n > 1000 && so != dso) continue;
          Pair<mk32f> p(n, so, dso, n);
          ASSERT_EQ(f.move32f(p.src.data(), p.dst.data(), n), 0);
          ASSERT_TRUE(p.copied()) << n << " " << so << " " << dso;
        }
      }
    }
  }
}

// Every element holds exactly `value`'s bits and nothing outside the array changed.
template <typename T>
bool allElements(GuardedBuffer<T> const& b, const T& value) {
  // Returns one answer for the whole array, where expectFilled below reports the index of the
  // first wrong element. Comparing memory keeps -0.0 apart from 0.0 and accepts a NaN that has the
  // right bits.
  mk8u const* p = reinterpret_cast<mk8u const*>(b.data());
  for (std::size_t i = 0; i < b.size(); ++i)
    if (std::memcmp(p + i * sizeof(T), &value, sizeof(T)) != 0) return false;
  return b.guardsIntact();
}

// The assertions return from this helper, not from the calling test, so the caller goes on to its
// next fill after a failure.
template <typename T>
void expectFilled(GuardedBuffer<T> const& b, const T& value) {
  for (std::size_t i = 0; i < b.size(); ++i) ASSERT_TRUE(mktest::sameBits(b.get(i), value)) << "element " << i;
  ASSERT_TRUE(b.guardsIntact());
}

TEST(CopyKernels, FillsWriteExactBitsAtAnyAddress) {
  // An arithmetic operation on a signalling NaN sets its quiet bit, so a fill that did more than
  // move bits could turn 0x7FA12345 into 0x7FE12345. The denormal would become zero in an
  // operation that flushes denormals.
  const mk32u values32[] = {0x80000000u /* -0.0 */, 0x7FA12345u /* signalling NaN */, 0xFFC00001u, 0x3FC00000u,
                            0x00000001u /* denormal */};
  // 0x0123456789ABCDEF has two different halves, so a fill that swapped them or wrote one of them
  // twice would fail.
  const mk64u values64[] = {0x8000000000000000ull, 0x7FF4000000ABCDEFull, 0x0123456789ABCDEFull};
  int const lengths[] = {1, 2, 3, 4, 5, 7, 16, 17, 63, 64, 100, 1001};
  for (auto const& f : forms()) {
    if (!runnable(f)) continue;
    SCOPED_TRACE(f.name);
    for (int n : lengths) {
      for (std::size_t offset = 0; offset < 16; ++offset) {
        SCOPED_TRACE(testing::Message() << "n=" << n << " +" << offset);
        for (mk32u bits : values32) {
          GuardedBuffer<mk32f> b(n, offset);
          ASSERT_EQ(f.set32f(mktest::floatFromBits(bits), b.data(), n), 0);
          expectFilled(b, mktest::floatFromBits(bits));
        }
        for (mk64u bits : values64) {
          GuardedBuffer<mk64f> b(n, offset);
          ASSERT_EQ(f.set64f(mktest::doubleFromBits(bits), b.data(), n), 0);
          expectFilled(b, mktest::doubleFromBits(bits));
        }
        {
          GuardedBuffer<mk16u> b(n, offset);
          f.set16u(0xBEEF, b.data(), n);
          expectFilled(b, mk16u(0xBEEF));
        }
        {
          GuardedBuffer<mk64sc> b(n, offset);
          // The two parts differ, so exchanging them would show.
          const mk64sc v{0x1122334455667788ll, -2};
          f.set64sc(v, b.data(), n);
          expectFilled(b, v);
        }
        {
          GuardedBuffer<mk32f> b(n, offset);
          // With every bit set beforehand, a byte that the clear misses stands out.
          b.fillBytes(0xFF);
          ASSERT_EQ(f.zero32f(b.data(), n), 0);
          expectFilled(b, mktest::floatFromBits(0));  // +0.0, never -0.0
        }
        {
          GuardedBuffer<mk64f> b(n, offset);
          b.fillBytes(0xFF);
          ASSERT_EQ(f.zero64f(b.data(), n), 0);
          expectFilled(b, mktest::doubleFromBits(0));
        }
      }
    }
  }
}

TEST(CopyKernels, LongFillsAndClears) {
  // Gives 400,000 bytes of floats and 800,000 of doubles, both under the 1 MiB that the threshold
  // table further down uses for its set rows.
  int const n = 100000;
  for (auto const& f : forms()) {
    if (!isBuild(f)) continue;
    SCOPED_TRACE(f.name);
    for (std::size_t offset : {0u, 2u, 4u, 8u, 12u}) {
      GuardedBuffer<mk32f> b(n, offset);
      ASSERT_EQ(f.set32f(mktest::floatFromBits(0x80000000u), b.data(), n), 0);
      expectFilled(b, mktest::floatFromBits(0x80000000u));
      GuardedBuffer<mk64f> c(n, offset);
      ASSERT_EQ(f.set64f(mktest::doubleFromBits(0x7FF0000000000001ull), c.data(), n), 0);
      expectFilled(c, mktest::doubleFromBits(0x7FF0000000000001ull));
      // Runs on the array just filled with NaNs, so an element the clear misses is still a NaN.
      ASSERT_EQ(f.zero64f(c.data(), n), 0);
      expectFilled(c, 0.0);
    }
  }
}

TEST(CopyKernels, FlipInPlace) {
  // Odd and even lengths are both needed: an odd one has a middle element that must stay in place,
  // as 3 does in the five-element case below.
  int const lengths[] = {1, 2, 3, 5, 15, 16, 17, 18, 24, 64, 100, 1001, 1002};
  for (int n : lengths) {
    for (std::size_t offset : {0u, 4u, 8u, 12u, 2u}) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " +" << offset);
      GuardedBuffer<mk32f> a(n, offset), b(n, offset);
      mktest::randomBits(a.data(), n, n);
      std::memcpy(b.data(), a.data(), std::size_t(n) * 4);
      // The flip overwrites its input, so the original order is kept for the mirror check.
      // Comparing with the reference alone would not notice a mistake that both share.
      std::vector<mk32f> before(a.data(), a.data() + n);
      ASSERT_EQ(w7_mksFlip_32f_I(a.data(), n), 0);
      ASSERT_EQ(ref_mksFlip_32f_I(b.data(), n), 0);
      ASSERT_EQ(mktest::firstBitDifference(a.data(), b.data(), n), -1);
      for (int i = 0; i < n; ++i) ASSERT_TRUE(mktest::sameBits(a.get(i), before[n - 1 - i]));
      ASSERT_TRUE(a.guardsIntact());
    }
  }
  mk32f five[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(w7_mksFlip_32f_I(five, 5), 0);
  EXPECT_EQ(five[2], 3.0f);
  EXPECT_EQ(five[0], 5.0f);
  EXPECT_EQ(w7_mksFlip_32f_I(nullptr, 0), -8);
  EXPECT_EQ(w7_mksFlip_32f_I(five, 0), -6);
  EXPECT_EQ(five[0], 5.0f);
}

TEST(CopyKernels, UnreachedFlipKernels) {
  for (int n : {1, 2, 7, 16, 33, 100}) {
    std::vector<mk8u> a8(n), r8(n), o8(n), ro8(n);
    std::vector<mk16u> a16(n), r16(n), o16(n), ro16(n);
    std::vector<mk32f> a32(n), o32(n), ro32(n);
    mktest::randomBits(a8.data(), n, 1);
    mktest::randomBits(a16.data(), n, 2);
    mktest::randomBits(a32.data(), n, 3);
    w7_ownsFlip_8u_W7(a8.data(), o8.data(), n);
    ref_ownsFlip_8u(a8.data(), ro8.data(), n);
    EXPECT_EQ(o8, ro8);
    w7_ownsFlip_16u_W7(a16.data(), o16.data(), n);
    ref_ownsFlip_16u(a16.data(), ro16.data(), n);
    EXPECT_EQ(o16, ro16);
    w7_ownsFlip_32f_W7(a32.data(), o32.data(), n);
    ref_ownsFlip_32f(a32.data(), ro32.data(), n);
    // Compared by bits, as random floats may be NaNs, which operator== on the vectors would report
    // as different.
    EXPECT_EQ(mktest::firstBitDifference(o32.data(), ro32.data(), n), -1);
    // Taken before the in-place call overwrites a8, so that the build and the reference start from
    // the same data.
    r8 = a8;
    w7_ownsFlip_8u_I_W7(a8.data(), n);
    ref_ownsFlip_8u_I(r8.data(), n);
    EXPECT_EQ(a8, r8);
    r16 = a16;
    w7_ownsFlip_16u_I_W7(a16.data(), n);
    ref_ownsFlip_16u_I(r16.data(), n);
    EXPECT_EQ(a16, r16);
  }
}

// The first streaming threshold of each kernel: below it the cache size is not asked for.
TEST(CopyKernels, EachFormAsksForTheCacheOnlyAboveItsThreshold) {
  struct Case {
    char const* name;
    int index;
    std::size_t below, above;  // byte counts
    void (*run)(mk8u*, mk8u*, std::size_t);
  };
  // The limits are not all of one kind: the w7 copy does not ask at exactly 128 KiB but does 4
  // bytes later, while the v8 and p8 copies ask at exactly 1 MiB. The set wrappers divide the byte
  // count by the element size, so 1 MiB is 262144 floats or 131072 doubles, and the extra 4 or 8
  // bytes add one element.
  const Case cases[] = {
      {"w7 copy", 1, 128 * 1024, 128 * 1024 + 4, [](mk8u* s, mk8u* d, std::size_t n) { w7_mksCopy_8u(s, d, int(n)); }},
      {"v8 copy", 2, (1u << 20) - 4, 1u << 20, [](mk8u* s, mk8u* d, std::size_t n) { v8_mksCopy_8u(s, d, int(n)); }},
      {"p8 copy", 3, (1u << 20) - 4, 1u << 20, [](mk8u* s, mk8u* d, std::size_t n) { p8_mksCopy_8u(s, d, int(n)); }},
      {"w7 zero", 1, 512 * 1024, 512 * 1024 + 4, [](mk8u*, mk8u* d, std::size_t n) { w7_mksZero_8u(d, int(n)); }},
      {"v8 zero", 2, 512 * 1024, 512 * 1024 + 4, [](mk8u*, mk8u* d, std::size_t n) { v8_mksZero_8u(d, int(n)); }},
      {"w7 set 32", 1, 1u << 20, (1u << 20) + 4,
       [](mk8u*, mk8u* d, std::size_t n) { w7_mksSet_32f(1.0f, reinterpret_cast<mk32f*>(d), int(n / 4)); }},
      {"v8 set 32", 2, 1u << 20, (1u << 20) + 4,
       [](mk8u*, mk8u* d, std::size_t n) { v8_mksSet_32f(1.0f, reinterpret_cast<mk32f*>(d), int(n / 4)); }},
      {"w7 set 64", 1, 1u << 20, (1u << 20) + 8,
       [](mk8u*, mk8u* d, std::size_t n) { w7_mksSet_64f(1.0, reinterpret_cast<mk64f*>(d), int(n / 8)); }},
      {"p8 set 64", 3, 1u << 20, (1u << 20) + 8,
       [](mk8u*, mk8u* d, std::size_t n) { p8_mksSet_64f(1.0, reinterpret_cast<mk64f*>(d), int(n / 8)); }},
  };
  for (auto const& c : cases) {
    if (!mktest::cpuHas(c.index)) continue;
    SCOPED_TRACE(c.name);
    GuardedBuffer<mk8u> src(c.above, 0), dst(c.above, 0);
    ScopedKernelCacheSize cache(0);
    c.run(src.data(), dst.data(), c.below);
    // Zero here means that the single call counted below came from the longer run.
    EXPECT_EQ(ScopedKernelCacheSize::calls(), 0);
    c.run(src.data(), dst.data(), c.above);
    EXPECT_EQ(ScopedKernelCacheSize::calls(), 1);
  }
}

// Forced streaming (a small cache) and forced ordinary stores (none found, or a huge cache) give
// the same bytes as the reference.
TEST(CopyKernels, NonTemporalPathsGiveIdenticalBytes) {
  // Above every first threshold, with whole 256 KiB streaming blocks and a ragged tail.
  const std::size_t n32 = ((1u << 20) + (256u << 10) + 1000) / 4 + 3;
  // n32 works out at 327933 elements, or 1,311,732 bytes, and five more make 1,311,737. That is
  // odd, so the byte kernels have to finish a tail that is not a multiple of 4.
  const std::size_t n8 = n32 * 4 + 5;
  for (int cacheBytes : {64 * 1024, 0}) {
    SCOPED_TRACE(cacheBytes);
    for (auto const& f : forms()) {
      if (f.index == 0 || !runnable(f)) continue;
      SCOPED_TRACE(f.name);
      // The pairs give equal offsets, offsets 8 apart, and odd offsets on both sides. Sanitized
      // runs keep just the first.
      const std::pair<std::size_t, std::size_t> offsets[] = {{0, 0}, {4, 12}, {3, 1}};
      for (auto const& [so, dso] : offsets) {
        if (mktest::kSanitized && so != dso) continue;
        {
          SCOPED_TRACE(testing::Message() << "src+" << so << " dst+" << dso);
          ScopedKernelCacheSize cache(cacheBytes);
          Pair<mk32f> p(n32, so, dso, unsigned(so * 16 + dso));
          ASSERT_EQ(f.copy32f(p.src.data(), p.dst.data(), int(n32)), 0);
          ASSERT_TRUE(p.copied());
          Pair<mk8u> b(n8, so, dso, 7);
          ASSERT_EQ(f.copy8u(b.src.data(), b.dst.data(), int(n8)), 0);
          ASSERT_TRUE(b.copied());
          const mk32f nan = mktest::floatFromBits(0x7FA00001u);
          ASSERT_EQ(f.set32f(nan, p.dst.data(), int(n32)), 0);
          ASSERT_TRUE(allElements(p.dst, nan));
          GuardedBuffer<mk64f> w(n32 / 2, dso);
          ASSERT_EQ(f.set64f(-0.0, w.data(), int(n32 / 2)), 0);
          ASSERT_TRUE(allElements(w, -0.0));
          ASSERT_EQ(f.zero8u(b.dst.data(), int(n8)), 0);
          ASSERT_TRUE(allElements(b.dst, mk8u(0)));
          // Shows that the substituted cache size was consulted, so at least one of these runs was
          // long enough to reach that decision.
          EXPECT_GT(ScopedKernelCacheSize::calls(), 0);
        }
      }
      // The unreached fills stream too.
      ScopedKernelCacheSize cache(cacheBytes);
      // 600000 elements of 16 bits are 1,200,000 bytes, which is above 1 MiB.
      GuardedBuffer<mk16u> h(600000, 2);
      f.set16u(0x1234, h.data(), 600000);
      ASSERT_TRUE(allElements(h, mk16u(0x1234)));
      GuardedBuffer<mk64sc> q(70000, 8);
      f.set64sc(mk64sc{5, -6}, q.data(), 70000);
      ASSERT_TRUE(allElements(q, mk64sc{5, -6}));
    }
  }
}

TEST(CopyKernels, CopyIsTheSameWithOrWithoutACacheDescriptor) {
  // Comes to 524293 floats, five elements more than 2 MiB.
  int const n = (2 << 20) / 4 + 5;
  Pair<mk32f> plain(n, 0, 0, 3);
  // The same seed and length give both pairs identical source bytes. Each copy is checked against
  // its own source, which together makes the two results equal.
  Pair<mk32f> described(n, 0, 0, 3);
  {
    mktest::FakeCpu cpu = mktest::FakeCpu::intel(0, 1u << 26, 2);
    cpu.set(2, {0x00000001, 0, 0, 0});  // no descriptor
    // The enclosing braces end this setting before the second fake processor is installed, so the
    // two do not overlap.
    mktest::ScopedCpu scoped(cpu);
    for (auto const& f : forms()) {
      if (f.index == 0 || !runnable(f)) continue;
      ASSERT_EQ(f.copy32f(plain.src.data(), plain.dst.data(), n), 0);
      ASSERT_TRUE(plain.copied()) << f.name;
    }
  }
  mktest::FakeCpu cpu = mktest::FakeCpu::intel(0, 1u << 26, 2);
  cpu.set(2, {0x00004301, 0, 0, 0});  // 512 KiB: copies of 4 MiB stream
  mktest::ScopedCpu scoped(cpu);
  for (auto const& f : forms()) {
    if (f.index == 0 || !runnable(f)) continue;
    ASSERT_EQ(f.copy32f(described.src.data(), described.dst.data(), n), 0);
    ASSERT_TRUE(described.copied()) << f.name;
  }
}

TEST(CopyDispatch, EntriesFollowTheIndex) {
  for (int index = 0; index < 4; ++index) {
    if (!mktest::cpuHas(index)) continue;
    SCOPED_TRACE(index);
    // Set before the unprefixed entries are called and dropped at the end of the iteration, so
    // each pass runs under its own index.
    ScopedJumpIndex use(index);
    Pair<mk32f> p(100, 4, 8, index);
    EXPECT_EQ(mksCopy_32f(p.src.data(), p.dst.data(), 100), 0);
    EXPECT_TRUE(p.copied());
    EXPECT_EQ(mksMove_32f(p.src.data(), nullptr, 100), -8);
    EXPECT_EQ(mksSet_32f(2.0f, p.dst.data(), 0), -6);
    // dst still holds the copied random data, so the zero read at element 99 has to come from this
    // call.
    EXPECT_EQ(mksZero_32f(p.dst.data(), 100), 0);
    EXPECT_EQ(p.dst.get(99), 0.0f);
    // Nine doubles leave one over after whole pairs or fours, and element 8 is that one.
    std::vector<mk64f> a(9, 1.5), b(9, 0.0);
    EXPECT_EQ(mksCopy_64f(a.data(), b.data(), 9), 0);
    EXPECT_EQ(b[8], 1.5);
    EXPECT_EQ(mksSet_64f(-2.0, b.data(), 9), 0);
    EXPECT_EQ(b[0], -2.0);
    EXPECT_EQ(mksZero_64f(b.data(), 9), 0);
    EXPECT_EQ(b[4], 0.0);
  }
}

}  // namespace
}  // namespace copytest
