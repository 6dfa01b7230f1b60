#include "io/MUserRights.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/MException.h"
#include "io/MUserRightsTestSeam.h"
#include "tests/support/MTempFolder.h"
#include "tests/support/MTestText.h"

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

// A folder the user may write only through another of their groups: their rights write there as
// their own run would, and without that group they are refused. The group comes from the seam of
// the group database, which a test may not change.
TEST(MUserRightsTest, TheUsersOtherGroupsGiveTheirRights) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  MTempFolder temp;
  ASSERT_EQ(chmod(temp.Path().c_str(), 0755), 0);
  std::string const shared = temp.At("shared");
  ASSERT_EQ(mkdir(shared.c_str(), 0770), 0);
  ASSERT_EQ(chown(shared.c_str(), 0, 4005), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0770), 0);
  std::vector<gid_t> const groups = Groups();
  struct Case {
    char const* label;
    std::vector<gid_t> others;
    bool writes;
  } const cases[] = {
      {"in the group", {4005}, true},
      {"among other groups", {4004, 4005, 4006}, true},
      {"not in the group", {4004}, false},
  };
  int n = 0;
  for (Case const& c : cases) {
    MSetUserGroupsForTests(4001, c.others);
    std::string const name = "shared/made" + std::to_string(n++);
    {
      MUserRights rights(4001, 4001);
      std::pair<uid_t, gid_t> const maker = MakerOf(temp, name);
      EXPECT_EQ(maker.first != static_cast<uid_t>(-1), c.writes) << c.label;
      if (c.writes) {
        EXPECT_EQ(maker, std::make_pair(uid_t(4001), gid_t(4001))) << c.label;
      }
    }
    EXPECT_EQ(Groups(), groups) << c.label;
  }
  MSetUserGroupsForTests(4001, {});
  // The group database knows no user 4001: their own group alone.
  {
    MUserRights rights(4001, 4001);
    EXPECT_EQ(MakerOf(temp, "shared/database").first, static_cast<uid_t>(-1));
  }
  EXPECT_EQ(Groups(), groups);
}

// Drops capabilities from this thread's effective and permitted sets (for good).
bool DropCapabilities(std::vector<int> const& capabilities) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (int cap : capabilities) {
    data[cap / 32].effective &= ~(1u << (cap % 32));
    data[cap / 32].permitted &= ~(1u << (cap % 32));
  }
  return syscall(SYS_capset, &header, data) == 0;
}

// A root that may not change its ids (a service unit without CAP_SETUID or CAP_SETGID) is told
// so, keeps exactly the ids and groups it had, and the scope's work never runs as root.
TEST(MUserRightsTest, RightsThatCannotBeTakenThrowAndLeaveTheThreadAsItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  struct Case {
    char const* label;
    std::vector<int> dropped;
  } const cases[] = {
      {"no CAP_SETUID", {CAP_SETUID}},
      {"no CAP_SETGID", {CAP_SETGID}},
      {"neither", {CAP_SETUID, CAP_SETGID}},
  };
  for (Case const& c : cases) {
    MTempFolder temp;
    ASSERT_EQ(chmod(temp.Path().c_str(), 01777), 0);
    pid_t const child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::vector<gid_t> const groups = Groups();
      if (!DropCapabilities(c.dropped)) _exit(10);
      try {
        MUserRights rights(4001, 4001);
        MakerOf(temp, "made");
        _exit(11);
      } catch (MException const& e) {
        if (Text(e.message) != "Cannot act with the rights of user 4001: this process may not take them.") _exit(12);
      }
      if (FileUser() != 0 || FileGroup() != 0) _exit(13);
      if (Groups() != groups) _exit(14);
      _exit(0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << c.label;
    // 10: could not drop, 11: no throw, 12: another text, 13: ids changed, 14: groups changed.
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.label;
    EXPECT_FALSE(temp.Present("made")) << c.label;
  }
}

}  // namespace

// Whether a thread may make entries in a folder is judged with its file user and groups, by the
// kernel and by the stand-in for kernels without faccessat2 alike: the C library's stand-in judged
// by the effective user, root, and let every thread of a root process write everywhere.
TEST(MUserRightsTest, WriteRefusalJudgesWithTheThreadsFileUserAndGroups) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  MTempFolder temp;
  ASSERT_EQ(chmod(temp.Path().c_str(), 0755), 0);
  struct Folder {
    char const* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
  } const folders[] = {
      {"roots", 0, 0, 0755}, {"own", 4001, 4001, 0755},         {"group", 0, 4005, 0770},
      {"open", 0, 0, 0777},  {"ownReadOnly", 4001, 4001, 0555},
  };
  for (Folder const& f : folders) {
    std::string const path = temp.At(f.name);
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    ASSERT_EQ(chown(path.c_str(), f.owner, f.group), 0);
    ASSERT_EQ(chmod(path.c_str(), f.mode), 0);
  }
  struct Case {
    char const* folder;
    std::vector<gid_t> others;  // the user's further groups; none: the thread keeps root's rights
    int refusal;
    bool asRoot = false;
  } const cases[] = {
      {"roots", {}, EACCES},     {"own", {}, 0},         {"group", {4005}, 0},
      {"group", {4004}, EACCES}, {"open", {}, 0},        {"ownReadOnly", {}, EACCES},
      {"missing", {}, ENOENT},   {"roots", {}, 0, true}, {"ownReadOnly", {}, 0, true},
  };
  for (bool const standIn : {false, true}) {
    MUseAccessStandInForTests(standIn);
    for (Case const& c : cases) {
      std::string const label = std::string(c.folder) + (c.asRoot ? " as root" : "") + (standIn ? ", stand-in" : "");
      std::string const path = temp.At(c.folder);
      if (c.asRoot) {
        EXPECT_EQ(MUserRights::WriteRefusal(path.c_str()), c.refusal) << label;
        continue;
      }
      MSetUserGroupsForTests(4001, c.others);
      MUserRights rights(4001, 4001);
      EXPECT_EQ(MUserRights::WriteRefusal(path.c_str()), c.refusal) << label;
    }
  }
  MUseAccessStandInForTests(false);
  MSetUserGroupsForTests(4001, {});
}
