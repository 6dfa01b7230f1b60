#include <gtest/gtest.h>

#include "core/MDateTime.h"
#include "core/MRand.h"

namespace {

// This test program links the start-up library, so its random states were seeded from the clock
// before main, less than a few minutes ago.
TEST(MStaticInitTest, RandomStatesAreSeededFromTheClock) {
  unsigned int const elapsedMs = MRand::ClockSeed() - MRand::Global;
  EXPECT_LT(elapsedMs, 600000u);

  long long const now = MDateTime::GetCurrent().DateTimeToNanoSeconds();
  bool matched = false;
  for (int seconds = 0; seconds <= 600 && !matched; ++seconds) {
    unsigned long long words[2];
    MRand64::SeedFromNanoSeconds(now - seconds * 1000000000LL, words);
    matched = words[0] == MRand64::Global[0] && words[1] == MRand64::Global[1];
  }
  EXPECT_TRUE(matched);
}

}  // namespace
