/*
 * Holds the shared random states and computes seeds from clock values.
 */
#include "core/MRand.h"

#include <ctime>

unsigned int MRand::Global = 0;
unsigned long long MRand64::Global[2] = {0, 0};

unsigned int MRand::SeedFromAbsoluteTime(double seconds) {
  // Going through the signed type keeps times before 2001 defined: -1.0 s becomes -1000 and wraps
  // to 4294966296.
  return static_cast<unsigned int>(static_cast<unsigned long long>(static_cast<long long>(seconds * 1000.0)));
}

double MRand::AbsoluteTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Absolute time counts from 2001-01-01, 978,307,200 s after the Unix epoch.
  return static_cast<double>(now.tv_sec - 978307200LL) + static_cast<double>(now.tv_nsec) * 1e-9;
}

unsigned int MRand::ClockSeed() { return SeedFromAbsoluteTime(AbsoluteTime()); }

void MRand64::SeedFromNanoSeconds(long long n, unsigned long long words[2]) {
  unsigned long long const k = 0xABCDEF12ull;
  unsigned long long const u = static_cast<unsigned long long>(n);
  // With n = 2 the words are 2k and 6k; n = 0 makes both 0.
  words[1] = u * k;
  words[0] = u * (u * k + k);
}
