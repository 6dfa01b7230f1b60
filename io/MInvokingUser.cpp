/*
 * Turns the PKEXEC_UID text into a user id, and separately a user id into an account. A reading of
 * User only means that the text is a well-formed id; whether such a user exists is known from
 * LookUp alone.
 */
#include "io/MInvokingUser.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace MInvokingUser {

Reading Read(char const* text) {
  Reading reading;
  if (!text || !*text) return reading;
  // Wider than an id: the limit is tested after each digit, so the next multiplication by ten
  // cannot wrap.
  unsigned long long value = 0;
  for (char const* c = text; *c; ++c) {
    // Digits alone: no sign, no blank, and no overflow past the largest id.
    if (*c < '0' || *c > '9' || (value = value * 10 + static_cast<unsigned>(*c - '0')) > 0xFFFFFFFEull) {
      // The uid stays 0 here, which is root's, so named must be looked at first.
      reading.named = Named::Invalid;
      return reading;
    }
  }
  reading.named = value == 0 ? Named::Root : Named::User;
  reading.uid = static_cast<uid_t>(value);
  return reading;
}

std::string ProcessText() {
  // The variable first: most runs have none, and ask the system nothing for each file.
  char const* text = std::getenv("PKEXEC_UID");
  return text && geteuid() == 0 ? text : "";
}

Reading ReadProcess() {
  std::string const text = ProcessText();
  return Read(text.c_str());
}

bool LookUp(uid_t uid, Account& account) {
  // The strings of the entry point into this buffer, so they are copied out before it goes.
  std::vector<char> buffer(16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
  if (!found->pw_dir || found->pw_dir[0] != '/' || !found->pw_name) return false;
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
    // When 64 places are too few, the first call has set count to the number needed.
    groups.resize(static_cast<std::size_t>(count));
    if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) return false;
  }
  groups.resize(static_cast<std::size_t>(count));
  // Written only after every check, so a false return leaves the caller's account unchanged.
  account.uid = found->pw_uid;
  account.gid = found->pw_gid;
  account.groups = std::move(groups);
  account.name = found->pw_name;
  account.home = found->pw_dir;
  account.shell = found->pw_shell && *found->pw_shell ? found->pw_shell : "/bin/sh";
  return true;
}

}  // namespace MInvokingUser
