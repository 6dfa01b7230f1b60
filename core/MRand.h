#pragma once

// The process-wide pseudo-random states. Each user advances a state itself and derives its value
// from the new state: bit 16 as a coin, the high half (state >> 16, 0 to 65535) as a number.
// Nothing is locked: the states belong to the GUI thread. The start-up code seeds them from the
// clock; until then they hold 0.
class MRand {
public:
  // The 32-bit state.
  static unsigned int Global;

  // One step of the linear congruential generator: state × 214013 + 2531011 (mod 2^32). Returns
  // the new state, which is also stored.
  static unsigned int Step(unsigned int& state) {
    state = state * 214013u + 2531011u;
    return state;
  }
  // Steps Global.
  static unsigned int Next() { return Step(Global); }

  // The seed for an absolute time in seconds: the time in milliseconds, truncated to a 64-bit
  // integer, of which the low 32 bits are kept. Starts within one millisecond seed alike.
  static unsigned int SeedFromAbsoluteTime(double seconds);
  // The system clock's absolute time: seconds since 2001-01-01.
  static double AbsoluteTime();
  // The seed for the system clock's current absolute time.
  static unsigned int ClockSeed();
};

// The process-wide 64-bit random state, two words.
class MRand64 {
public:
  static unsigned long long Global[2];

  // The two seed words for a time n in nanoseconds (the local date and time's count): the second
  // word is n × 0xABCDEF12, the first n × (n × 0xABCDEF12 + 0xABCDEF12), all modulo 2^64.
  static void SeedFromNanoSeconds(long long n, unsigned long long words[2]);
};
