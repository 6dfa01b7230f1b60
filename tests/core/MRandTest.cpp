#include <gtest/gtest.h>

#include "core/MRand.h"

namespace {

TEST(MRandTest, StepsTheLinearCongruentialGenerator) {
  // From the seed 1 the high halves masked to 15 bits are the well-known sequence of this
  // generator.
  unsigned int state = 1;
  int const expected[] = {41, 18467, 6334, 26500, 19169};
  for (int value : expected) EXPECT_EQ(static_cast<int>((MRand::Step(state) >> 16) & 0x7FFF), value);

  MRand::Global = 0;
  EXPECT_EQ(MRand::Next(), 2531011u);
  EXPECT_EQ(MRand::Global, 2531011u);
  MRand::Global = 0xFFFFFFFFu;  // wraps modulo 2^32
  EXPECT_EQ(MRand::Next(), 0xFFFFFFFFu * 214013u + 2531011u);
}

TEST(MRandTest, SeedsFromTheClock) {
  // Milliseconds, truncated, low 32 bits: one millisecond gives one seed.
  EXPECT_EQ(MRand::SeedFromAbsoluteTime(700000000.0001), MRand::SeedFromAbsoluteTime(700000000.0009));
  EXPECT_NE(MRand::SeedFromAbsoluteTime(700000000.0001), MRand::SeedFromAbsoluteTime(700000000.0011));
  EXPECT_EQ(MRand::SeedFromAbsoluteTime(700000000.0), static_cast<unsigned int>(700000000000ULL & 0xFFFFFFFFu));
  EXPECT_EQ(MRand::SeedFromAbsoluteTime(-1.0), static_cast<unsigned int>(-1000));

  unsigned long long words[2];
  MRand64::SeedFromNanoSeconds(1, words);
  EXPECT_EQ(words[1], 0xABCDEF12ull);
  EXPECT_EQ(words[0], 2 * 0xABCDEF12ull);
  MRand64::SeedFromNanoSeconds(1LL << 40, words);
  EXPECT_EQ(words[1], 0xABCDEF12ull << 40);
  EXPECT_EQ(words[0], 0xABCDEF12ull << 40);  // (n·k)·n vanishes modulo 2^64 for n = 2^40
}

}  // namespace
