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

MFileLock::Outcome MFileLock::TryLock(MString const& path) {
  Unlock();
  std::string normalized;
  if (!MFileSystem::NormalizePath(MFile::GetCorrectPath(path), normalized)) ThrowLockFailed();
  std::lock_guard<std::mutex> guard(TableLock());
  auto const held = Table().find(normalized);
  if (held != Table().end()) {
    ++held->second.users;
    key_ = normalized;
    return Outcome::Held;
  }
  std::string name;
  MFileSystem::Descriptor folder(MFileSystem::OpenParent(normalized, name));
  if (folder.Get() < 0) ThrowLockFailed();
  // A turn ends without an answer only when the name changed under it (a holder ended, a planted
  // object was replaced), so a run of such turns means the name is being fought over.
  for (int attempt = 0; attempt < 64; ++attempt) {
    int const flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    MFileSystem::Descriptor file(openat(folder.Get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | flags, 0600));
    if (file.Get() >= 0) {
      MFileSystem::HandOver(file.Get(), normalized);
    } else if (errno == EACCES || errno == EPERM || errno == EROFS) {
      return Outcome::NotPermitted;
    } else if (errno != EEXIST) {
      break;
    } else {
      struct stat there;
      if (fstatat(folder.Get(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;  // its holder removed it as it ended
        break;
      }
      if (S_ISDIR(there.st_mode)) break;
      if (!S_ISREG(there.st_mode)) {
        // A link or a pipe is never a run's lock file; whoever could plant it could remove a
        // lock file there as well.
        if (unlinkat(folder.Get(), name.c_str(), 0) != 0 && errno != ENOENT) break;
        continue;
      }
      file.Reset(openat(folder.Get(), name.c_str(), O_RDONLY | flags));
      if (file.Get() < 0) {
        // A lock file this run may not open (root's, seen by a user's run) is its owner's to judge.
        if (errno == EACCES || errno == EPERM) return Outcome::Busy;
        if (errno == ENOENT || errno == ELOOP || errno == ENXIO) continue;  // changed since looked at
        break;
      }
    }
    int locked;
    while ((locked = flock(file.Get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
      if (errno == EWOULDBLOCK) return Outcome::Busy;
      break;
    }
    struct stat st;
    if (fstat(file.Get(), &st) != 0) break;
    // Locked a file its holder removed as it ended (no links left), or what replaced it: look again.
    if (!S_ISREG(st.st_mode) || !IsStillThere(folder.Get(), name, file.Get())) continue;
    if (st.st_nlink != 1) {
      // Linked elsewhere as well, so no lock file a run made. Its lock is this run's, so no other
      // run holds it and none can take it before the name is gone.
      if (unlinkat(folder.Get(), name.c_str(), 0) != 0 && errno != ENOENT) break;
      continue;
    }
    Held entry;
    entry.folder = folder.Release();
    entry.fd = file.Release();
    entry.name = name;
    entry.users = 1;
    Table()[normalized] = entry;
    key_ = normalized;
    return Outcome::Held;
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
