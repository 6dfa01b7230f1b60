#include "io/MUserRights.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/MTempFolder.h"

namespace {

uid_t FileUser() { return static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))); }
gid_t FileGroup() { return static_cast<gid_t>(setfsgid(static_cast<gid_t>(-1))); }

std::vector<gid_t> Groups() {
  std::vector<gid_t> groups(static_cast<std::size_t>(getgroups(0, nullptr)));
  groups.resize(static_cast<std::size_t>(getgroups(static_cast<int>(groups.size()), groups.data())));
  return groups;
}

// Who owns a file this thread makes now.
std::pair<uid_t, gid_t> MakerOf(MTempFolder const& temp, std::string const& name) {
  std::string const path = temp.At(name);
  int const fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return {static_cast<uid_t>(-1), static_cast<gid_t>(-1)};
  close(fd);
  struct stat st;
  stat(path.c_str(), &st);
  return {st.st_uid, st.st_gid};
}

// A scope inside another user's scope hands back that user's rights, not root's: the rest of the
// outer scope still acts as its user.
TEST(MUserRightsTest, ANestedScopeGivesBackTheRightsItFound) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  MTempFolder temp;
  ASSERT_EQ(chmod(temp.Path().c_str(), 01777), 0);
  std::vector<gid_t> const groups = Groups();
  {
    MUserRights outer(4001, 4001);
    {
      MUserRights inner(4002, 4003);
      EXPECT_EQ(MakerOf(temp, "inner"), std::make_pair(uid_t(4002), gid_t(4003)));
    }
    EXPECT_EQ(FileUser(), 4001u);
    EXPECT_EQ(FileGroup(), 4001u);
    // A root without other groups keeps its empty list; else the outer user's group alone.
    EXPECT_EQ(Groups(), groups.empty() ? groups : std::vector<gid_t>{4001});
    EXPECT_EQ(MakerOf(temp, "outer"), std::make_pair(uid_t(4001), gid_t(4001)));
  }
  EXPECT_EQ(FileUser(), 0u);
  EXPECT_EQ(FileGroup(), 0u);
  EXPECT_EQ(Groups(), groups);
}

}  // namespace
