// Objects the elevated program creates below the invoking user's home go to that user.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "core/MTestSeam.h"
#include "io/MElevationTestSeam.h"
#include "io/MFileSystem.h"
#include "io/MInvokingUser.h"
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

// Root with PKEXEC_UID naming a user other than root whom the system names, whose home is a
// folder below the root.
Elevation DetectElevation() {
  Elevation e;
  MInvokingUser::Reading const reading = MInvokingUser::ReadProcess();
  MInvokingUser::Account account;
  if (reading.named != MInvokingUser::Named::User || !MInvokingUser::LookUp(reading.uid, account)) return e;
  std::string home;
  if (!NormalizePath(FromSystemPath(account.home.c_str()), home) || home == "/") return e;
  e.active = true;
  e.uid = account.uid;
  e.gid = account.gid;
  e.home = home;
  return e;
}

Elevation CurrentElevation() {
  if (ElevationSeam::Get().active) return ElevationSeam::Get();
  // Looked up once per PKEXEC_UID text: a process's own never changes, but every answer must
  // follow the text that ReadProcess reads.
  static std::mutex lock;
  static bool done = false;
  static std::string text;
  static Elevation detected;
  std::string const now = MInvokingUser::ProcessText();
  std::lock_guard<std::mutex> held(lock);
  if (!done || text != now) {
    detected = DetectElevation();
    text = now;
    done = true;
  }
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
