/*
 * Checks two effects of preparing an elevated process: which home "~" resolves to, and the umask
 * it leaves. The fixture sets HOME to a decoy, so a path under the temporary folder can only come
 * from the invoking user's home.
 */
#include "installer/MElevatedProcess.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "io/MElevationTestSeam.h"
#include "io/MFile.h"
#include "tests/support/MTempFolder.h"
#include "tests/support/MTestText.h"

namespace {

class ElevatedProcessTest : public ::testing::Test {
protected:
  ~ElevatedProcessTest() override {
    MClearElevationForTests();
    umask(oldMask_);
  }
  // Starting from 0 makes a later 022 the work of the call under test.
  mode_t const oldMask_ = umask(0);
  MTempFolder temp_;
  ScopedEnvironment home_{"HOME", "/somewhere/else"};
};

TEST_F(ElevatedProcessTest, TheInvokingUsersHomeWinsOverHome) {
  MSetElevationForTests(4321, 4321, temp_.M("Users/tester"));
  MPrepareElevatedProcess();
  EXPECT_EQ(Text(MFile::GetCorrectPath(MString("~/Library"))), temp_.At("Users/tester/Library"));
  EXPECT_EQ(umask(022), 022) << "nothing created is writable by others";
}

TEST_F(ElevatedProcessTest, WithoutAnInvokingUserHomeStays) {
  MPrepareElevatedProcess();
  EXPECT_STREQ(std::getenv("HOME"), "/somewhere/else");
  EXPECT_EQ(umask(022), 022);
}

}  // namespace
