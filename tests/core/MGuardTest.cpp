/*
 * Checks that a guarded body's exceptions are swallowed and reported as a false result, and that
 * the reporting call itself does not throw.
 */
#include "core/MGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(MGuardTest, SwallowsEveryExceptionAndKeepsWhatTheBodyChanged) {
  struct Case {
    char const* name;
    void (*raise)();
    bool completes;
  };
  Case const cases[] = {
      {"none", [] {}, true},
      {"MException", [] { throw MException(MString(), MString("failed"), 3); }, false},
      {"std::exception", [] { throw std::runtime_error("failed"); }, false},
      {"int", [] { throw 42; }, false},
  };
  for (Case const& c : cases) {
    int steps = 0;
    bool const completed = MGuarded("MGuardTest::Case", [&] {
      ++steps;
      c.raise();
      ++steps;
    });
    EXPECT_EQ(completed, c.completes) << c.name;
    // The throw happens between the two increments, so a failing body leaves 1: earlier changes
    // are not undone.
    EXPECT_EQ(steps, c.completes ? 2 : 1) << c.name;
  }
}

TEST(MGuardTest, ReportingNeverThrows) {
  EXPECT_NO_THROW(MReportSystemException("MGuardTest"));
  EXPECT_NO_THROW(MReportSystemException(nullptr));
}
