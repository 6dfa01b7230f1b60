// Whom root's run acts for on a record, and when root's own installation below someone else's
// folder is held as root's word.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "core/MException.h"
#include "installer/MRecordTrust.h"
#include "io/MElevationTestSeam.h"
#include "tests/support/MTempFolder.h"
#include "tests/support/MTestText.h"

namespace mrecordtrusttest {
namespace {

constexpr uid_t Nobody = 65534;

// Root's own run (no user to act for) takes the one user besides root who owns the record or a
// folder of its path, nearest first; elevated, the user it is elevated for, whatever owns what. A
// user id the system names no user for has no group to take: nothing is acted on, and the refusal
// names the id and where it was found.
TEST(RecordTrustTest, RootsOwnRunActsForTheRecordsOneUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand objects to another user";
  uid_t unnamed = 54321;
  while (getpwuid(unnamed)) ++unnamed;
  struct Case {
    char const* what;
    uid_t recordOwner, folderOwner;
    bool elevated;
    char const* pkexec;  // PKEXEC_UID; null: absent
    uid_t user;
    std::string refusal;  // "{record}" and "{id}" stand for the record and the unnamed id
  } const cases[] = {
      {"root's record in root's folder", 0, 0, false, nullptr, 0, ""},
      {"a record of the user's", Nobody, 0, false, nullptr, Nobody, ""},
      {"root's record in a folder of the user's", 0, Nobody, false, "0", Nobody, ""},
      {"elevated, over root's record", 0, 0, true, nullptr, 4321, ""},
      {"a record of an id without a user", unnamed, 0, false, nullptr, 0,
       "Nothing was changed, as {record} is owned by the user id {id}, which names no user of this system."},
      {"elevated for an id without a user", 0, 0, false, "{id}", 0,
       "Nothing was changed, as this run was started for the user id {id}, which names no user of this system."},
  };
  auto fill = [&](std::string text, std::string const& record) {
    for (auto const& [mark, value] : {std::pair<std::string, std::string>{"{record}", record},
                                      std::pair<std::string, std::string>{"{id}", std::to_string(unnamed)}}) {
      if (std::size_t const at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), value);
    }
    return text;
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    MTempFolder temp;
    temp.WriteFile("p/d/setup.state", "<setup/>");
    ASSERT_EQ(chmod(temp.At("").c_str(), 0755), 0);
    std::string const folder = temp.At("p/d");
    struct stat record;
    ASSERT_EQ(lchown((folder + "/setup.state").c_str(), c.recordOwner, c.recordOwner), 0);
    ASSERT_EQ(lchown(temp.At("p").c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(lstat((folder + "/setup.state").c_str(), &record), 0);
    ScopedEnvironment pkexec("PKEXEC_UID", c.pkexec ? fill(c.pkexec, "").c_str() : nullptr);
    if (c.elevated) MSetElevationForTests(4321, 4321, temp.M("home"));
    std::string refused;
    MRecordTrust::Acting acting;
    try {
      acting = MRecordTrust::ActingFor(folder, record.st_uid);
    } catch (MException& e) {
      refused = Text(e.message);
    }
    MClearElevationForTests();
    EXPECT_EQ(refused, fill(c.refusal, folder + "/setup.state"));
    if (!refused.empty()) continue;
    EXPECT_TRUE(acting.judged);
    EXPECT_EQ(acting.elevated, c.elevated);
    EXPECT_EQ(acting.writers.user, c.user);
    EXPECT_EQ(acting.group, c.user == 0 ? 0 : c.user == Nobody ? getpwuid(Nobody)->pw_gid : 4321u);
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
