#include "io/MUserRights.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "core/MError.h"
#include "core/MTestSeam.h"
#include "io/MFileSystem.h"
#include "io/MUserRightsTestSeam.h"

namespace {

struct UserGroupsSeam : MTestSeam<UserGroupsSeam, std::pair<uid_t, std::vector<gid_t>>> {};
struct AccessStandInSeam : MTestSeam<AccessStandInSeam, bool> {};

// setfsuid and setfsgid answer with the id before the call whether or not they changed it; an id
// they refuse (-1) changes nothing and reads the current one.
gid_t CurrentFileGroup() { return static_cast<gid_t>(setfsgid(static_cast<gid_t>(-1))); }

// The raw calls: the C library's setgroups would change every thread of the process.
std::vector<gid_t> ThreadGroups() {
  long const count = syscall(SYS_getgroups, 0, nullptr);
  std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
  if (count > 0 && syscall(SYS_getgroups, count, groups.data()) != count) groups.clear();
  return groups;
}

std::vector<gid_t> Sorted(std::vector<gid_t> groups) {
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  return groups;
}

// The user's groups as the group database lists them: their own group and every one that names
// them. A uid without a name has its own group alone.
std::vector<gid_t> GroupsOf(uid_t uid, gid_t gid) {
  std::vector<gid_t> groups{gid};
  auto const& seam = UserGroupsSeam::Get();
  if (!seam.second.empty() && seam.first == uid) {
    groups.insert(groups.end(), seam.second.begin(), seam.second.end());
    return Sorted(std::move(groups));
  }
  long const size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  while (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (found == nullptr) return groups;
  int count = 32;
  std::vector<gid_t> listed(static_cast<std::size_t>(count));
  while (getgrouplist(found->pw_name, gid, listed.data(), &count) < 0) {
    // count now holds the size needed; it only grows past what was asked when the database did.
    if (count <= static_cast<int>(listed.size())) count = static_cast<int>(listed.size()) * 2;
    listed.resize(static_cast<std::size_t>(count));
  }
  listed.resize(static_cast<std::size_t>(count));
  groups.insert(groups.end(), listed.begin(), listed.end());
  return Sorted(std::move(groups));
}

// The kernel's rule for write and search rights, by the folder's mode: the C library's stand-in
// for faccessat2 judges by the effective user, and so offers root's rights to a thread that took a
// user's. Access control lists are not read.
int StandInRefusal(char const* path) {
  struct stat st;
  if (stat(path, &st) != 0) return errno;
  struct statvfs volume;
  if (statvfs(path, &volume) == 0 && (volume.f_flag & ST_RDONLY)) return EROFS;
  uid_t const user = MUserRights::FileUser();
  if (user == 0) return S_ISDIR(st.st_mode) || (st.st_mode & 0111) ? 0 : EACCES;
  std::vector<gid_t> const groups = ThreadGroups();
  bool const inGroup =
      st.st_gid == CurrentFileGroup() || std::find(groups.begin(), groups.end(), st.st_gid) != groups.end();
  mode_t const bits = st.st_uid == user ? st.st_mode >> 6 : inGroup ? st.st_mode >> 3 : st.st_mode;
  return (bits & 3) == 3 ? 0 : EACCES;
}

[[noreturn]] void CannotTake(uid_t uid) {
  MThrow(0, "Cannot act with the rights of user {0}: this process may not take them.", static_cast<long long>(uid));
}

}  // namespace

MUserRights::MUserRights(uid_t uid, gid_t gid) {
  std::vector<gid_t> const wanted = GroupsOf(uid, gid);
  groups_ = ThreadGroups();
  // The file-system group counts with the list: when the list already gives the user's groups and
  // no other, it stays (a removal per file pays no change of it).
  std::vector<gid_t> had = groups_;
  had.push_back(gid);
  keepGroups_ = Sorted(std::move(had)) == wanted;
  if (!keepGroups_ && syscall(SYS_setgroups, wanted.size(), wanted.data()) != 0) CannotTake(uid);
  // What this thread had, which a scope nested in another one's hands back (not root's).
  oldGid_ = static_cast<gid_t>(setfsgid(gid));
  oldUid_ = static_cast<uid_t>(setfsuid(uid));
  // A root without CAP_SETUID or CAP_SETGID (a service unit, a user namespace that maps neither
  // id) keeps its own ids without a word: acting on would act with root's rights.
  if (FileUser() != uid || CurrentFileGroup() != gid || (!keepGroups_ && Sorted(ThreadGroups()) != wanted)) {
    GiveBack();
    CannotTake(uid);
  }
}

#if M_TEST_SEAMS
void MSetUserGroupsForTests(uid_t uid, std::vector<gid_t> const& groups) { UserGroupsSeam::Set({uid, groups}); }
void MUseAccessStandInForTests(bool standIn) { AccessStandInSeam::Set(standIn); }
#endif

uid_t MUserRights::FileUser() { return static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))); }

// faccessat2 with AT_EACCESS judges with the thread's file user and groups.
int MUserRights::WriteRefusal(char const* path) {
#ifdef SYS_faccessat2
  if (!AccessStandInSeam::Get()) {
    if (syscall(SYS_faccessat2, AT_FDCWD, path, W_OK | X_OK, AT_EACCESS) == 0) return 0;
    if (errno != ENOSYS) return errno;
  }
#endif
  return StandInRefusal(path);
}

MUserRights::~MUserRights() { GiveBack(); }

void MUserRights::GiveBack() {
  setfsuid(oldUid_);
  setfsgid(oldGid_);
  if (!keepGroups_) syscall(SYS_setgroups, groups_.size(), groups_.data());
}

std::unique_ptr<MUserRights> MUserRights::ForInvokingUser() {
  uid_t uid;
  gid_t gid;
  std::string home;
  if (!MFileSystem::GetInvokingUser(uid, gid, home)) return nullptr;
  return std::make_unique<MUserRights>(uid, gid);
}
