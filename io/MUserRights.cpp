#include "io/MUserRights.h"

#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "core/MError.h"
#include "io/MFileSystem.h"

namespace {

// setfsuid and setfsgid answer with the id before the call whether or not they changed it; an id
// they refuse (-1) changes nothing and reads the current one.
uid_t CurrentFileUser() { return static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))); }
gid_t CurrentFileGroup() { return static_cast<gid_t>(setfsgid(static_cast<gid_t>(-1))); }

[[noreturn]] void CannotTake(uid_t uid) {
  MThrow(0, "Cannot act with the rights of user {0}: this process may not take them.", static_cast<long long>(uid));
}

}  // namespace

MUserRights::MUserRights(uid_t uid, gid_t gid) {
  int const count = getgroups(0, nullptr);
  groups_.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  if (count > 0 && getgroups(count, groups_.data()) != count) groups_.clear();
  // Without other groups than the user's own, the file-system group alone gives the user's group
  // rights: the group list stays (a removal per file pays no change of it).
  keepGroups_ = groups_.empty() || (groups_.size() == 1 && groups_[0] == gid);
  if (!keepGroups_ && syscall(SYS_setgroups, 1, &gid) != 0) CannotTake(uid);
  // What this thread had, which a scope nested in another one's hands back (not root's).
  oldGid_ = static_cast<gid_t>(setfsgid(gid));
  oldUid_ = static_cast<uid_t>(setfsuid(uid));
  // A root without CAP_SETUID or CAP_SETGID (a service unit, a user namespace that maps neither
  // id) keeps its own ids without a word: acting on would act with root's rights.
  if (CurrentFileUser() != uid || CurrentFileGroup() != gid) {
    GiveBack();
    CannotTake(uid);
  }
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
