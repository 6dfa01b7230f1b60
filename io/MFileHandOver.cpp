// Objects the elevated program creates below the invoking user's home go to that user.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/MTestSeam.h"
#include "io/MElevationTestSeam.h"
#include "io/MFileSystem.h"
#include "io/MPathSteps.h"

namespace MFileSystem {

namespace {

struct Elevation {
  bool active = false;
  uid_t uid = 0;
  gid_t gid = 0;
  std::string home;  // normalized
};

struct ElevationSeam : MTestSeam<ElevationSeam, Elevation> {};

// Root with PKEXEC_UID naming an existing user other than root, whose home is a folder below
// the root.
Elevation DetectElevation() {
  Elevation e;
  if (geteuid() != 0) return e;
  char const* text = std::getenv("PKEXEC_UID");
  if (!text || !*text || text[0] == '-') return e;
  char* end = nullptr;
  errno = 0;
  unsigned long const value = std::strtoul(text, &end, 10);
  if (errno != 0 || *end != 0 || value == 0 || value > 0xFFFFFFFEul) return e;
  std::vector<char> buffer(16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  if (getpwuid_r(static_cast<uid_t>(value), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return e;
  if (!found->pw_dir || found->pw_dir[0] != '/') return e;
  std::string home;
  if (!NormalizePath(FromSystemPath(found->pw_dir), home) || home == "/") return e;
  e.active = true;
  e.uid = found->pw_uid;
  e.gid = found->pw_gid;
  e.home = home;
  return e;
}

Elevation CurrentElevation() {
  if (ElevationSeam::Get().active) return ElevationSeam::Get();
  static Elevation const detected = DetectElevation();
  return detected;
}

// Below the home, not the home itself.
bool IsBelow(std::string const& path, std::string const& home) { return path != home && MIsAtOrBelow(path, home); }

}  // namespace

void HandOver(int fd, std::string const& path) {
  Elevation const e = CurrentElevation();
  if (!e.active || fd < 0 || !IsBelow(path, e.home)) return;
  int const result = fchown(fd, e.uid, e.gid);
  (void)result;
}

void HandOverAt(int parent, std::string const& name, std::string const& path) {
  Elevation const e = CurrentElevation();
  if (!e.active || !IsBelow(path, e.home)) return;
  int const result = fchownat(parent, name.c_str(), e.uid, e.gid, AT_SYMLINK_NOFOLLOW);
  (void)result;
}

bool GetInvokingUserHome(std::string& home) {
  Elevation const e = CurrentElevation();
  if (!e.active) return false;
  home = e.home;
  return true;
}

bool GetInvokingUser(uid_t& uid, gid_t& gid, std::string& home) {
  Elevation const e = CurrentElevation();
  if (!e.active) return false;
  uid = e.uid;
  gid = e.gid;
  home = e.home;
  return true;
}

}  // namespace MFileSystem

#if M_TEST_SEAMS
void MSetElevationForTests(uid_t uid, gid_t gid, MString const& home) {
  std::string normalized;
  MFileSystem::NormalizePath(home, normalized);
  MFileSystem::ElevationSeam::Set(MFileSystem::Elevation{true, uid, gid, normalized});
}

void MClearElevationForTests() { MFileSystem::ElevationSeam::Set(MFileSystem::Elevation{}); }
#endif
