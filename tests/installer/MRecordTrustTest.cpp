// Whom root's run acts for on a record, and when root's own installation below someone else's
// folder is held as root's word.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "installer/MRecordTrust.h"
#include "io/MElevationTestSeam.h"
#include "tests/support/MTempFolder.h"

namespace mrecordtrusttest {
namespace {

constexpr uid_t Nobody = 65534;

// Root's own run (no user to act for) takes the one user besides root who owns the record or a
// folder of its path, nearest first; elevated, the user it is elevated for, whatever owns what.
TEST(RecordTrustTest, RootsOwnRunActsForTheRecordsOneUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand objects to another user";
  struct Case {
    char const* what;
    bool recordNobodys, folderNobodys, elevated;
    uid_t user;
  } const cases[] = {
      {"root's record in root's folder", false, false, false, 0},
      {"a record of the user's", true, false, false, Nobody},
      {"root's record in a folder of the user's", false, true, false, Nobody},
      {"elevated, over root's record", false, false, true, 4321},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    MTempFolder temp;
    temp.WriteFile("p/d/setup.state", "<setup/>");
    ASSERT_EQ(chmod(temp.At("").c_str(), 0755), 0);
    std::string const folder = temp.At("p/d");
    struct stat record;
    if (c.recordNobodys) {
      ASSERT_EQ(lchown((folder + "/setup.state").c_str(), Nobody, Nobody), 0);
    }
    if (c.folderNobodys) {
      ASSERT_EQ(lchown(temp.At("p").c_str(), Nobody, Nobody), 0);
    }
    ASSERT_EQ(lstat((folder + "/setup.state").c_str(), &record), 0);
    if (c.elevated) MSetElevationForTests(4321, 4321, temp.M("home"));
    MRecordTrust::Acting const acting = MRecordTrust::ActingFor(folder, record.st_uid);
    MClearElevationForTests();
    EXPECT_TRUE(acting.judged);
    EXPECT_EQ(acting.elevated, c.elevated);
    EXPECT_EQ(acting.writers.user, c.user);
  }
}

// Root's own installation below a folder of someone else's is held only while its folder and its
// record (the one read, with one name) are root's alone.
TEST(RecordTrustTest, RootsOwnInstallationIsHeldOnlyWhileItIsRootsAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand objects to another user";
  struct Case {
    char const* what;
    char const* change;
    bool held;
  } const cases[] = {
      {"root's folder and record", "", true},
      {"the folder open to its group", "folder-g+w", false},
      {"the record the user's", "record-nobody", false},
      {"the record with a second name", "record-linked", false},
      {"another record than the one read", "record-replaced", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    MTempFolder temp;
    temp.WriteFile("users/d/setup.state", "<setup/>");
    ASSERT_EQ(chmod(temp.At("").c_str(), 0755), 0);
    ASSERT_EQ(lchown(temp.At("users").c_str(), Nobody, Nobody), 0);
    std::string const folder = temp.At("users/d");
    std::string const file = folder + "/setup.state";
    struct stat read;
    ASSERT_EQ(lstat(file.c_str(), &read), 0);
    std::string const change = c.change;
    if (change == "folder-g+w") {
      ASSERT_EQ(chmod(folder.c_str(), 0775), 0);
    }
    if (change == "record-nobody") {
      ASSERT_EQ(lchown(file.c_str(), Nobody, Nobody), 0);
    }
    if (change == "record-linked") {
      ASSERT_EQ(link(file.c_str(), temp.At("second").c_str()), 0);
    }
    if (change == "record-replaced") {
      ASSERT_EQ(rename(file.c_str(), temp.At("old").c_str()), 0);
      temp.WriteFile("users/d/setup.state", "<setup/>");
    }
    int const fd = MRecordTrust::HoldRootsOwn(folder, read);
    EXPECT_EQ(fd >= 0, c.held);
    if (fd >= 0) close(fd);
  }
}

}  // namespace
}  // namespace mrecordtrusttest
