// The registry of installations: MFile::GetSystemInstallationFile, ChangeSystemInstallations,
// IsSoftwareInstallationPath and GetSoftwareInstallationPath.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "core/MError.h"
#include "core/MException.h"
#include "core/MTestSeam.h"
#include "io/MFile.h"
#include "io/MFileServicesTestSeam.h"
#include "io/MFileSystem.h"
#include "io/MInstallationNames.h"
#include "io/MPathFormat.h"
#include "io/MSystemPath.h"
#include "io/MXmlItem.h"

namespace {

// The folder that stands for /Applications (empty: /Applications itself).
struct ApplicationsFolder : MTestSeam<ApplicationsFolder, MString> {};

// The installed folder the registry names for the product, or empty.
MString FromRegistry(MString const& name) {
  MXmlItem registry;
  registry.SetName(MString("Installations"));
  registry.Load(MFile::GetSystemInstallationFile());
  MString key = name;
  key.CutOffInside();
  if (!registry.HasSubItem(key)) return MString();
  return registry.GetSubItem()->GetAttribute(MString("path"), MString());
}

[[noreturn]] void ThrowRegistryLockFailed() { MThrow(0, "Could not acquire lock."); }

// The lock file beside the registry: the registry itself is replaced by a rename on every write,
// so a lock on it would hold an inode the next writer no longer opens. Root's lock file is
// root's alone (mode 0600): a user who could open it could hold the lock and stop every
// installer. One that root does not own was planted and is replaced.
int OpenRegistryLockFile(MString const& registry) {
  MString const path = MInstallationNames::LockOf(registry);
  std::string normalized, name;
  if (!MFileSystem::NormalizePath(MFile::GetCorrectPath(path), normalized)) ThrowRegistryLockFailed();
  MFileSystem::Descriptor folder(MFileSystem::OpenParent(normalized, name));
  if (folder.Get() < 0) ThrowRegistryLockFailed();
  for (int attempt = 0; attempt < 4; ++attempt) {
    int const fd = openat(folder.Get(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (geteuid() != 0 || st.st_uid == 0)) return fd;
    if (fd >= 0) close(fd);
    // Whatever stands there otherwise (a link, a folder, another user's file) is not the lock.
    if (unlinkat(folder.Get(), name.c_str(), 0) != 0 && errno != ENOENT) break;
  }
  ThrowRegistryLockFailed();
}

// Holds the registry's exclusive lock for its lifetime.
class RegistryLock {
public:
  explicit RegistryLock(MString const& registry) : fd_(OpenRegistryLockFile(registry)) {
    // A writer holds the lock for one read-change-write; one that has not let go after this long
    // hangs, and the change fails instead of waiting for ever.
    auto const giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > giveUp)
        ThrowRegistryLockFailed();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Closing the descriptor lets the lock go.

private:
  MFileSystem::Descriptor fd_;
};

}  // namespace

#if M_TEST_SEAMS
void MSetApplicationsFolderForTests(MString const& folder) { ApplicationsFolder::Set(folder); }
#endif

MString MFile::GetSystemInstallationFile() {
  return MPathFormat<0>::AppendPath(SystemPath::Get(SystemPath::Data), MString("MInstallations.dat"));
}

void MFile::ChangeSystemInstallations(std::function<bool(MXmlItem&)> const& change) {
  MString const file = GetSystemInstallationFile();
  RegistryLock const lock(file);
  MXmlItem registry;
  registry.SetName(MString("Installations"));
  if (Exists(file)) registry.Load(file);
  if (change(registry)) registry.Save(file, 0, MString("utf-8"));
}

bool MFile::IsSoftwareInstallationPath(MString const& folder) {
  return Exists(MPathFormat<0>::AppendPath(folder, MString(MInstallationNames::Record)));
}

MString MFile::GetSoftwareInstallationPath(MString const& name) {
  try {
    MString const path = FromRegistry(name);
    // An entry without an absolute folder would be looked for below the working folder.
    if (!path.IsEmpty() && path[0].code == '/' && IsSoftwareInstallationPath(path)) return path;
  } catch (MException&) {
    // A missing, unreadable or malformed registry is no error by itself.
  } catch (...) {
    // Anything else the registry step raises is dropped as well; the fixed places follow.
  }

  MString fixed = ApplicationsFolder::Get().IsEmpty() ? MString("/Applications") : ApplicationsFolder::Get();
  fixed << "/Quorvant/" << name;
  if (IsSoftwareInstallationPath(fixed)) return fixed;
  fixed.ReplaceAll(MString("Quorvant "), MString());
  if (IsSoftwareInstallationPath(fixed)) return fixed;

  MThrow(0, "Software installation has not been found. Please use the newest installer.");
}
