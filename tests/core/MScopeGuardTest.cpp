/*
 * Checks that a scope guard runs its action on a normal end and on an exception, and that
 * dismissing it prevents this.
 */
#include "core/MScopeGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>

// The action runs however the scope ends, unless dismissed first.
TEST(MScopeGuardTest, RunsOnEveryExitUntilDismissed) {
  struct Case {
    char const* what;
    bool dismiss;
    bool fail;
    bool ran;
  } const cases[] = {
      {"normal end", false, false, true},
      {"exception", false, true, true},
      {"dismissed, then normal end", true, false, false},
      {"exception before the dismissal", true, true, true},
  };
  for (Case const& c : cases) {
    bool ran = false;
    try {
      MScopeGuard guard([&] { ran = true; });
      // The throw comes before the dismissal, so in the last row the guard is still armed when the
      // scope unwinds.
      if (c.fail) throw std::runtime_error("failed");
      if (c.dismiss) guard.Dismiss();
    } catch (std::runtime_error&) {
    }
    EXPECT_EQ(ran, c.ran) << c.what;
  }
}
