#pragma once

#include <sys/types.h>

#include <vector>

// This thread's file-system rights become a user's (their uid, their group as the only one) for
// the scope, so that a root process changes only what that user could change. The raw system
// calls change this thread alone; the C library's forms of setgroups would change every thread
// of the process. Throws an MException when the rights cannot be taken. The scope's end gives
// back the rights the thread had at its start, so scopes may nest.
class MUserRights {
public:
  MUserRights(uid_t uid, gid_t gid);
  ~MUserRights();
  MUserRights(MUserRights const&) = delete;
  MUserRights& operator=(MUserRights const&) = delete;

private:
  std::vector<gid_t> groups_;
  bool keepGroups_ = false;
  uid_t oldUid_ = 0;
  gid_t oldGid_ = 0;
};
