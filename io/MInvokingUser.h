#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Whom a process of root's acts for, read in one place by one rule. pkexec starts the program as
// root with PKEXEC_UID, the id of the user who asked for administrator rights; root's own run (a
// root shell, sudo) has none, or 0. A user is acted for only through the entry the system's
// password database gives them: their ids, groups, home and the names a login gives them.
namespace MInvokingUser {

enum class Named {
  Nobody,   // absent or empty
  Root,     // 0
  User,     // another id
  Invalid,  // anything but decimal digits naming an id below 4294967295 (the "no user" id)
};
struct Reading {
  Named named = Named::Nobody;
  uid_t uid = 0;  // for User
};
// A PKEXEC_UID text (null: absent).
Reading Read(char const* text);
// This process's: Nobody unless it runs as root.
Reading ReadProcess();
// The text ReadProcess reads: empty unless the process runs as root with PKEXEC_UID set.
std::string ProcessText();

// A user as the password database names them.
struct Account {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // every group the user is in
  std::string name;
  std::string home;   // absolute
  std::string shell;  // /bin/sh when the entry names none, as login takes it
};
// False when the system names no such user, names them without an absolute home, or their groups
// cannot be read.
bool LookUp(uid_t uid, Account& account);

}  // namespace MInvokingUser
