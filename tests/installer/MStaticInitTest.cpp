#include <gtest/gtest.h>

#include "core/MDateTime.h"
#include "core/MRand.h"
#include "io/MModuleInstance.h"
#include "styles/MBuiltInResources.h"

namespace {

// This test program links the start-up library, so its random states were seeded from the clock
// before main, less than a few minutes ago.
TEST(MStaticInitTest, RandomStatesAreSeededFromTheClock) {
  unsigned int const elapsedMs = MRand::ClockSeed() - MRand::Global;
  EXPECT_LT(elapsedMs, 600000u);

  // The stored date-time form counts a million units per second; step back whole seconds, since
  // start-up may lie in an earlier second than this test on a loaded machine.
  long long const now = MDateTime::GetCurrent().DateTimeToNanoSeconds();
  long long const unitsPerSecond = 1000000LL;
  bool matched = false;
  for (int seconds = 0; seconds <= 600 && !matched; ++seconds) {
    unsigned long long words[2];
    MRand64::SeedFromNanoSeconds(now - seconds * unitsPerSecond, words);
    matched = words[0] == MRand64::Global[0] && words[1] == MRand64::Global[1];
  }
  EXPECT_TRUE(matched);
}

// Before main the module's resource block became the built-in library, where the default style
// file is looked up.
TEST(MStaticInitTest, TheModuleUsesTheBuiltInResources) {
  MBuiltInBytes const builtIn = MBuiltInResources();
  EXPECT_EQ(MModuleResourceBuffer, static_cast<void const*>(builtIn.bytes));
  EXPECT_EQ(MModuleResourceBufferSize, builtIn.size);
  EXPECT_GT(builtIn.size, 0);
}

}  // namespace
