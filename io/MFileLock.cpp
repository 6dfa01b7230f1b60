#include "io/MFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "core/MError.h"
#include "io/MFile.h"
#include "io/MFileSystem.h"

namespace {

struct Held {
  int folder = -1;
  int fd = -1;
  std::string name;
  int users = 0;
  bool removed = false;
};

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

// The locks this process holds, by the lock file's normalized path.
std::map<std::string, Held>& Table() {
  static std::map<std::string, Held> table;
  return table;
}

[[noreturn]] void ThrowLockFailed() { MThrow(0, "Could not acquire lock."); }

// Whether the name in the folder still is the open file.
bool IsStillThere(int folder, std::string const& name, int fd) {
  struct stat open, named;
  return fstat(fd, &open) == 0 && fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

bool MFileLock::TryLock(MString const& path) {
  Unlock();
  std::string normalized;
  if (!MFileSystem::NormalizePath(MFile::GetCorrectPath(path), normalized)) ThrowLockFailed();
  std::lock_guard<std::mutex> guard(TableLock());
  auto const held = Table().find(normalized);
  if (held != Table().end()) {
    ++held->second.users;
    key_ = normalized;
    return true;
  }
  std::string name;
  MFileSystem::Descriptor folder(MFileSystem::OpenParent(normalized, name));
  if (folder.Get() < 0) ThrowLockFailed();
  for (int attempt = 0; attempt < 8; ++attempt) {
    int const flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = openat(folder.Get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | flags, 0600);
    if (fd >= 0)
      MFileSystem::HandOver(fd, normalized);
    else if (errno == EEXIST)
      fd = openat(folder.Get(), name.c_str(), O_RDONLY | flags);
    MFileSystem::Descriptor file(fd);
    struct stat st;
    if (fd < 0 && errno == ENOENT) continue;  // its holder removed it as it ended
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
      // Whatever stands there otherwise (a link, a pipe, a file linked elsewhere) is no lock file.
      if (unlinkat(folder.Get(), name.c_str(), 0) != 0 && errno != ENOENT) break;
      continue;
    }
    int locked;
    while ((locked = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
      if (errno == EWOULDBLOCK) return false;
      break;
    }
    // Locked a file its holder removed as it ended: the lock is the new file's.
    if (!IsStillThere(folder.Get(), name, fd)) continue;
    Held entry;
    entry.folder = folder.Release();
    entry.fd = file.Release();
    entry.name = name;
    entry.users = 1;
    Table()[normalized] = entry;
    key_ = normalized;
    return true;
  }
  ThrowLockFailed();
}

void MFileLock::RemoveFile() {
  if (key_.empty()) return;
  std::lock_guard<std::mutex> guard(TableLock());
  auto const held = Table().find(key_);
  if (held == Table().end() || held->second.removed) return;
  Held& h = held->second;
  if (IsStillThere(h.folder, h.name, h.fd)) unlinkat(h.folder, h.name.c_str(), 0);
  h.removed = true;
}

void MFileLock::Unlock() {
  if (key_.empty()) return;
  std::lock_guard<std::mutex> guard(TableLock());
  auto const held = Table().find(key_);
  key_.clear();
  if (held == Table().end() || --held->second.users > 0) return;
  Held& h = held->second;
  // Removed while still locked: a run that opened it meanwhile sees it gone and makes a new one.
  if (!h.removed && IsStillThere(h.folder, h.name, h.fd)) unlinkat(h.folder, h.name.c_str(), 0);
  close(h.fd);
  close(h.folder);
  Table().erase(held);
}
