#pragma once

#include <sys/types.h>

#include <memory>
#include <vector>

// This thread's file-system rights become a user's (their uid, their group and the groups the group
// database gives them) for the scope, so that a root process changes only what that user could
// change. The raw system
// calls change this thread alone; the C library's forms of setgroups would change every thread
// of the process. Each id and the group list are read back once set: when the rights cannot be taken (or did not
// take), the thread's own are put back and an MException says so. The scope's end gives back the
// rights the thread had at its start, so scopes may nest.
class MUserRights {
public:
  MUserRights(uid_t uid, gid_t gid);
  ~MUserRights();
  MUserRights(MUserRights const&) = delete;
  MUserRights& operator=(MUserRights const&) = delete;

  // The rights of the user the process is elevated for, taken for this thread; null when it is not
  // elevated and acts with its own.
  static std::unique_ptr<MUserRights> ForInvokingUser();

  // The user whose file rights this thread has (a root process may have taken a user's).
  static uid_t FileUser();

  // Why this thread, with its file user and groups, may not make entries in the folder at path
  // (an errno: EACCES, EROFS, ENOENT, ...), or 0 when it may.
  static int WriteRefusal(char const* path);

private:
  void GiveBack();

  std::vector<gid_t> groups_;
  bool keepGroups_ = false;
  uid_t oldUid_ = 0;
  gid_t oldGid_ = 0;
};
