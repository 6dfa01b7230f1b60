/*
 * Checks the four-channel byte copy and fill routines of each form against the reference, byte for
 * byte. CopyMatches() and SetMatches() do most of the work: they run the form and the reference on
 * equally prepared images, then compare pixels, row gaps and guards. The tests vary width, step,
 * alignment, page offset and reported cache size around them. Forms the processor can't run are
 * skipped. Forced cache sizes, fake processors and jump indices are scoped objects, so each must
 * stay alive during the calls it is meant to affect.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "KernelTestUtil.h"
#include "kernels/image/ImageRef.h"
#include "kernels/mkiImage.h"

namespace imagetest {
namespace {

using CopyFn = int (*)(mk8u const*, int, mk8u*, int, mkiSize);
using SetFn = int (*)(mk8u const*, mk8u*, int, mkiSize);

// The index serves both as the argument of cpuHas() and as the slot in the arraddr tables, so it
// has to agree with both.
struct ImageForm {
  char const* name;
  int index;  // 0: the reference
  CopyFn copy;
  SetFn set;
};

std::vector<ImageForm> const& forms() {
  static const std::vector<ImageForm> f = {
      {"ref", 0, ref_mkiCopy_8u_C4R, ref_mkiSet_8u_C4R},
      {"w7", 1, w7_mkiCopy_8u_C4R, w7_mkiSet_8u_C4R},
      {"v8", 2, v8_mkiCopy_8u_C4R, v8_mkiSet_8u_C4R},
      {"p8", 3, p8_mkiCopy_8u_C4R, p8_mkiSet_8u_C4R},
  };
  return f;
}

// Leaves out the reference, which would only be compared with itself, and forms whose instructions
// this processor lacks.
bool isBuild(ImageForm const& f) { return f.index > 0 && mktest::cpuHas(f.index); }

// An image of `height` rows `step` bytes apart at `offset` bytes past a 64-byte boundary, inside
// guard bytes; the bytes between rows start as 0x3C.
struct Image {
  mktest::GuardedBuffer<mk8u> buf;
  int step;

  // The last row has no gap after it, so the rear guard starts right behind its last pixel. Width
  // 5, height 2 and step 24 take 24 + 20 = 44 bytes. Height must be at least 1, or the unsigned
  // size wraps.
  Image(int width, int height, int step_, std::size_t offset)
      : buf(std::size_t(step_) * std::size_t(height - 1) + std::size_t(width) * 4, offset), step(step_) {
    buf.fillBytes(0x3C);
  }
  mk8u* data() { return buf.data(); }
  std::size_t bytes() const { return buf.size(); }
};

// Copies with the form and with the reference into two equal destinations and compares every
// byte, the gaps between rows and the guards included.
::testing::AssertionResult CopyMatches(ImageForm const& f, int width, int height, int srcStep, int dstStep,
                                       std::size_t so, std::size_t dso, unsigned seed) {
  Image src(width, height, srcStep, so);
  // The gaps of the source are random too, so a form that copies them along with the pixels
  // disturbs the 0x3C in the destination gaps.
  mktest::randomBits(src.data(), src.bytes(), seed);
  Image got(width, height, dstStep, dso), want(width, height, dstStep, dso);
  const mkiSize size{width, height};
  if (f.copy(src.data(), srcStep, got.data(), dstStep, size) != 0) return ::testing::AssertionFailure() << "status";
  ref_mkiCopy_8u_C4R(src.data(), srcStep, want.data(), dstStep, size);
  long const diff = mktest::firstBitDifference(got.data(), want.data(), got.bytes());
  if (diff >= 0) return ::testing::AssertionFailure() << "first difference at byte " << diff;
  if (!got.buf.guardsIntact()) return ::testing::AssertionFailure() << "wrote outside the image";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SetMatches(ImageForm const& f, mk8u const* value, int width, int height, int step,
                                      std::size_t dso) {
  // Both images start as 0x3C, so a missed pixel or a filled gap shows as a difference. A value
  // containing 0x3C would hide some of these; the values used here have none.
  Image got(width, height, step, dso), want(width, height, step, dso);
  const mkiSize size{width, height};
  if (f.set(value, got.data(), step, size) != 0) return ::testing::AssertionFailure() << "status";
  ref_mkiSet_8u_C4R(value, want.data(), step, size);
  long const diff = mktest::firstBitDifference(got.data(), want.data(), got.bytes());
  if (diff >= 0) return ::testing::AssertionFailure() << "first difference at byte " << diff;
  if (!got.buf.guardsIntact()) return ::testing::AssertionFailure() << "wrote outside the image";
  return ::testing::AssertionSuccess();
}

// Four different bytes, so a fill that starts at the wrong channel can't match.
const mk8u kValue[4] = {0x11, 0x22, 0x33, 0x44};

// A 1 MiB data cache behind leaf 4 of a GenuineIntel processor: 64-byte lines, 16384 sets.
mktest::FakeCpu IntelWithCache() {
  mktest::FakeCpu cpu = mktest::FakeCpu::intel(0, 0);
  // EBX 63 means 64-byte lines with one partition and one way, and ECX 16383 means 16384 sets: 64
  // x 16384 = 1048576 bytes. The zero subleaf 1 below ends the list of caches.
  cpu.set(4, {0x121, 63, 16383, 0}, 0);
  cpu.set(4, {0, 0, 0, 0}, 1);
  return cpu;
}

}  // namespace

TEST(ImageKernels, ArgumentChecksInOrderAndNothingWritten) {
  for (auto const& f : forms()) {
    if (f.index > 0 && !mktest::cpuHas(f.index)) continue;
    SCOPED_TRACE(f.name);
    Image src(4, 2, 16, 0), dst(4, 2, 16, 0);
    mk8u* s = src.data();
    mk8u* d = dst.data();
    struct Check {
      int got, expected;
    };
    // The calls run while this array is initialised, before any result is checked. A null pointer
    // outranks a bad size: null with width 0 must give -8, not -6. The reference is held to the
    // same codes.
    const Check checks[] = {
        {f.copy(nullptr, 16, d, 16, {4, 2}), -8}, {f.copy(s, 16, nullptr, 16, {4, 2}), -8},
        {f.copy(nullptr, 16, d, 16, {0, 2}), -8}, {f.copy(s, 16, d, 16, {0, 2}), -6},
        {f.copy(s, 16, d, 16, {4, 0}), -6},       {f.copy(s, 16, d, 16, {-1, 2}), -6},
        {f.copy(s, 16, d, 16, {4, -3}), -6},      {f.set(nullptr, d, 16, {4, 2}), -8},
        {f.set(kValue, nullptr, 16, {0, 0}), -8}, {f.set(kValue, d, 16, {0, 2}), -6},
        {f.set(kValue, d, 16, {4, -1}), -6},
    };
    for (std::size_t i = 0; i < std::size(checks); ++i) EXPECT_EQ(checks[i].got, checks[i].expected) << "check " << i;
    for (std::size_t i = 0; i < dst.bytes(); ++i) ASSERT_EQ(d[i], 0x3C) << i;
    EXPECT_TRUE(dst.buf.guardsIntact());
  }
}

TEST(ImageKernels, OnePixelMovesExactlyFourBytes) {
  for (auto const& f : forms()) {
    if (!isBuild(f)) continue;
    SCOPED_TRACE(f.name);
    for (std::size_t offset : {0, 1, 15}) {
      mktest::GuardedBuffer<mk8u> src(4, 0), dst(4, offset);
      const mk8u pixel[4] = {1, 2, 3, 4};
      std::memcpy(src.data(), pixel, 4);
      ASSERT_EQ(f.copy(src.data(), 4, dst.data(), 4, {1, 1}), 0);
      EXPECT_EQ(0, std::memcmp(dst.data(), pixel, 4));
      EXPECT_TRUE(dst.guardsIntact());
      // Step 0 is accepted here because a single row never advances by it. kValue differs from the
      // copied pixel, so the comparison can't pass on leftovers.
      ASSERT_EQ(f.set(kValue, dst.data(), 0, {1, 1}), 0);
      EXPECT_EQ(0, std::memcmp(dst.data(), kValue, 4));
      EXPECT_TRUE(dst.guardsIntact());
    }
  }
}

TEST(ImageKernels, NarrowRowsAtEveryAlignment) {
  // Rows of 1 to 63 pixels at every destination and source offset within 16 bytes, with row gaps
  // (steps other than 4 x width) and without (the image as one row).
  for (auto const& f : forms()) {
    if (!isBuild(f)) continue;
    SCOPED_TRACE(f.name);
    for (int w = 1; w <= 63; ++w) {
      for (std::size_t dso = 0; dso < 16; ++dso) {
        for (std::size_t so = 0; so < 16; ++so) {
          // When so + dso is a multiple of 3, both images are contiguous. Otherwise the source gap
          // is odd, so its alignment changes from row to row: w = 1, so = 1, dso = 0 gives steps
          // of 11 and 16.
          int const gap = int(so + dso) % 3 == 0 ? 0 : 4 * int(so) + 3;
          ASSERT_TRUE(CopyMatches(f, w, 3, 4 * w + gap, 4 * w + (gap ? 12 : 0), so, dso, unsigned(w)))
              << "w=" << w << " src+" << so << " dst+" << dso;
        }
        ASSERT_TRUE(SetMatches(f, kValue, w, 3, 4 * w + int(dso), dso)) << "w=" << w << " dst+" << dso;
        ASSERT_TRUE(SetMatches(f, kValue, w, 3, 4 * w, dso)) << "w=" << w << " dst+" << dso;
      }
    }
  }
}

TEST(ImageKernels, WideRowsAtEveryAlignment) {
  // Every source offset class of the regular copy (aligned, 4/8/12 past a boundary, unaligned)
  // and row lengths around the block sizes.
  for (auto const& f : forms()) {
    if (!isBuild(f)) continue;
    SCOPED_TRACE(f.name);
    for (int w : {16, 17, 19, 20, 24, 31, 33, 100, 257}) {
      for (std::size_t dso = 0; dso < 16; ++dso) {
        for (std::size_t so = 0; so < 16; ++so) {
          // The steps differ by 16, so source and destination keep the same relative offset within
          // 16 bytes in all four rows.
          ASSERT_TRUE(CopyMatches(f, w, 4, 4 * w + 20, 4 * w + 36, so, dso, unsigned(w + so)))
              << "w=" << w << " src+" << so << " dst+" << dso;
        }
        ASSERT_TRUE(SetMatches(f, kValue, w, 4, 4 * w + 20, dso)) << "w=" << w << " dst+" << dso;
      }
    }
  }
}

TEST(ImageKernels, CopiesNearAPageApartInEitherOrder) {
  // Aligned rows whose page offsets put the loads a little behind or far ahead of the stores
  // (copied backwards) or elsewhere (forwards).
  constexpr std::size_t kPage = 4096;
  auto* raw = static_cast<mk8u*>(std::aligned_alloc(kPage, 6 * kPage));
  std::unique_ptr<mk8u, decltype(&std::free)> owner(raw, &std::free);
  mk8u* const srcBase = raw;
  mk8u* const dstBase = raw + 3 * kPage;
  for (auto const& f : forms()) {
    if (!isBuild(f)) continue;
    SCOPED_TRACE(f.name);
    for (long delta : {-160L, -64L, -16L, 0L, 16L, 160L, 3936L, 4000L, -3936L}) {
      // A negative delta moves the destination instead, so neither offset goes below its base. The
      // furthest case, 4000 + 1220 + 1204 = 6424 bytes, still fits in three pages.
      const std::size_t srcOff = delta >= 0 ? std::size_t(delta) : 0;
      const std::size_t dstOff = delta >= 0 ? 0 : std::size_t(-delta);
      for (int w : {64, 301}) {
        mktest::randomBits(srcBase, 3 * kPage, unsigned(w));
        std::memset(dstBase, 0x3C, 3 * kPage);
        // Snapshot of the whole prepared area, so the comparison also covers bytes before, between
        // and after the rows.
        std::vector<mk8u> want(dstBase, dstBase + 3 * kPage);
        int const step = 4 * w + 16;
        ASSERT_EQ(ref_mkiCopy_8u_C4R(srcBase + srcOff, step, want.data() + dstOff, step, {w, 2}), 0);
        ASSERT_EQ(f.copy(srcBase + srcOff, step, dstBase + dstOff, step, {w, 2}), 0);
        EXPECT_EQ(mktest::firstBitDifference(dstBase, want.data(), 3 * kPage), -1) << "delta " << delta << " w " << w;
      }
    }
  }
}

TEST(ImageKernels, LargeImagesAreTheSameStreamedOrNot) {
  // Rows past 256 KiB (the copy's touch-ahead blocks), a gap between rows and an odd destination.
  int const w = mktest::kSanitized ? 70000 : 100000;
  // Even the reduced size keeps both limits: a row is 280000 bytes, above 262144, and four rows
  // are 1120000, above the 1 MiB cache used below.
  int const h = mktest::kSanitized ? 4 : 12;
  for (auto const& f : forms()) {
    if (!isBuild(f)) continue;
    SCOPED_TRACE(f.name);
    for (int cache : {0, 1 << 20}) {
      // Counts the cache size lookups as well as forcing their answer; the bytes written must be
      // the same for both answers.
      mktest::ScopedKernelCacheSize forced(cache);
      EXPECT_TRUE(CopyMatches(f, w, h, 4 * w + 8, 4 * w + 52, 4, 3, 7)) << "cache " << cache;
      EXPECT_TRUE(CopyMatches(f, w, h, 4 * w, 4 * w, 0, 0, 8)) << "cache " << cache;  // one row
      // The SSE2 form streams by size alone; the others ask the lookup.
      EXPECT_EQ(forced.calls() > 0, f.index >= 2);
    }
    const mk8u odd[4] = {0xA1, 0xB2, 0xC3, 0xD4};
    {
      // The block ends this fake processor before the next one is installed. The lookup is checked
      // first, since the fills would pass just as well without the intended cache size.
      mktest::ScopedCpu cpu(IntelWithCache());  // streaming: the image is larger than the cache
      int size = 0;
      ASSERT_EQ(mkGetMaxCacheSizeB(&size), 0);
      ASSERT_EQ(size, 1 << 20);
      EXPECT_TRUE(SetMatches(f, odd, w, h, 4 * w + 20, 5));
      EXPECT_TRUE(SetMatches(f, odd, w, h, 4 * w, 1));
    }
    {
      mktest::FakeCpu amd;
      amd.vendor("AuthenticAMD", 0xD);
      mktest::ScopedCpu cpu(amd);  // no cache size: never streaming
      EXPECT_TRUE(SetMatches(f, odd, w, h, 4 * w + 20, 5));
      EXPECT_TRUE(SetMatches(f, odd, w, h, 4 * w, 1));
    }
  }
}

TEST(ImageKernels, EntriesJumpToTheChosenForm) {
  for (auto const& f : forms()) {
    if (!isBuild(f)) continue;
    mktest::ScopedJumpIndex index(f.index);
    EXPECT_EQ(mkiCopy_8u_C4R_arraddr[f.index], f.copy);
    EXPECT_EQ(mkiSet_8u_C4R_arraddr[f.index], f.set);
    // The second row starts at 24 and its fifth pixel at 24 + 16, the last four bytes of the
    // image. Byte 20 is the first of the gap and must stay 0x3C.
    Image dst(5, 2, 24, 3);
    ASSERT_EQ(mkiSet_8u_C4R(kValue, dst.data(), 24, {5, 2}), 0);
    EXPECT_EQ(0, std::memcmp(dst.data() + 24 + 16, kValue, 4));
    EXPECT_EQ(dst.data()[20], 0x3C);
    EXPECT_EQ(mkiCopy_8u_C4R(nullptr, 4, dst.data(), 4, {1, 1}), -8);
  }
  // Slot 0 holds the w7 routines, unlike index 0 in forms(), which is the reference.
  EXPECT_EQ(mkiCopy_8u_C4R_arraddr[0], w7_mkiCopy_8u_C4R);
  EXPECT_EQ(mkiSet_8u_C4R_arraddr[0], w7_mkiSet_8u_C4R);
}
}  // namespace imagetest
