#include "io/MUserRights.h"

#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/MError.h"

MUserRights::MUserRights(uid_t uid, gid_t gid) {
  int const count = getgroups(0, nullptr);
  groups_.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  if (count > 0 && getgroups(count, groups_.data()) != count) groups_.clear();
  // Without other groups than the user's own, the file-system group alone gives the user's group
  // rights: the group list stays (a removal per file pays no change of it).
  keepGroups_ = groups_.empty() || (groups_.size() == 1 && groups_[0] == gid);
  if (!keepGroups_ && syscall(SYS_setgroups, 1, &gid) != 0)
    MThrow(0, "Could not take the rights of user {0}.", static_cast<long long>(uid));
  // What this thread had, which a scope nested in another one's hands back (not root's).
  oldGid_ = static_cast<gid_t>(setfsgid(gid));
  oldUid_ = static_cast<uid_t>(setfsuid(uid));
}

MUserRights::~MUserRights() {
  setfsuid(oldUid_);
  setfsgid(oldGid_);
  if (!keepGroups_) syscall(SYS_setgroups, groups_.size(), groups_.data());
}
