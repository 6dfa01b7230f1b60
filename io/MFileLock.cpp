#include "io/MFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "core/MError.h"
#include "core/MStringFormatter.h"
#include "core/MTranslator.h"
#include "io/MFile.h"
#include "io/MFileSystem.h"
#include "io/MRootOwnership.h"

namespace {

struct Held {
  int folder = -1;
  int fd = -1;
  int lockedFolder = -1;  // the folder's own descriptor, its lock held for the run, or -1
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

// The same, saying what stands at the lock's name (a normalized path) instead of a lock file.
[[noreturn]] void ThrowLockNameTaken(std::string const& path) {
  MString text = MTranslated("Could not acquire lock.");
  text << " " << MStringFormatter(MTranslated("A folder stands at \"{0}\", where the lock file goes."))
                     .arg(MFileSystem::FromSystemPath(path.c_str()))
                     .GetString();
  MThrowText(text, 0);
}

bool TryFlock(int fd, int how) {
  int locked;
  while ((locked = flock(fd, how | LOCK_NB)) != 0 && errno == EINTR) {}
  return locked == 0;
}

// Whether an object's owner is one of this run's users, whose lock files are the run's kind.
bool IsOurs(uid_t owner) { return MRootOwnership::RunWriters().Has(owner); }

// What one look at the lock's name comes to.
enum class Turn { Again, Held, Busy, NotPermitted, Occupied, Failed };

// One TryLock's work on the name in the folder. The folder's own lock is taken on a descriptor of
// the folder's own (the walk's is a path descriptor, which flock does not take).
class Starter {
public:
  Starter(int folder, std::string name, std::string path)
      : folder_(folder), name_(std::move(name)), path_(std::move(path)) {}

  // Where a user other than root and the running one may write to the folder (the user an
  // elevated run acts for included: their folder is theirs to rearrange), the folder's lock is
  // held for the whole run.
  bool OthersMayWrite() const {
    struct stat st;
    return fstat(folder_, &st) != 0 || !MRootOwnership::IsWrittenOnlyBy(st, MRootOwnership::Writers{geteuid()});
  }
  // Takes the folder's lock for good. False: a run holds it, or another user does.
  bool HoldFolder() {
    holdsFolder_ = LockFolder();
    return holdsFolder_;
  }
  MFileSystem::Descriptor TakeFolder() { return std::move(lockedFolder_); }
  // Why the folder's lock cannot be had: a run holding it, unless another user's item at the name
  // is there to keep every run away.
  Turn WhyFolderIsTaken() const {
    struct stat there;
    bool const occupied = fstatat(folder_, name_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                          (S_ISDIR(there.st_mode) || !IsOurs(there.st_uid));
    return occupied ? Turn::Occupied : Turn::Busy;
  }
  Turn Look(MFileSystem::Descriptor& file);
  // Whether the last look found a folder at the name.
  bool FolderAtName() const { return folderAtName_; }

private:
  static constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  bool LockFolder();
  void LetFolderGo() {
    if (!holdsFolder_) lockedFolder_.Reset();
  }
  Turn LookAtExisting(MFileSystem::Descriptor& file);
  Turn Lock(MFileSystem::Descriptor& file);
  // Removes what stands at the name under the folder's lock, when a second look there (another
  // starter may have replaced it meanwhile) still finds it.
  template <typename StillThere>
  Turn Replace(StillThere const& stillThere);

  int folder_;
  std::string name_, path_;
  MFileSystem::Descriptor lockedFolder_;
  bool holdsFolder_ = false;
  bool folderAtName_ = false;
};

bool Starter::LockFolder() {
  if (lockedFolder_.Get() >= 0) return true;
  MFileSystem::Descriptor own(MFileSystem::OpenReadableFolder(folder_, "."));
  if (own.Get() < 0) return false;
  // Others hold it a moment to replace an object at a name, or for a whole run.
  auto const giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  while (!TryFlock(own.Get(), LOCK_EX)) {
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  lockedFolder_ = std::move(own);
  return true;
}

Turn Starter::Look(MFileSystem::Descriptor& file) {
  folderAtName_ = false;
  file.Reset(openat(folder_, name_.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, 0600));
  if (file.Get() >= 0) {
    MFileSystem::HandOver(file.Get(), path_);
    return Lock(file);
  }
  if (errno == EACCES || errno == EPERM || errno == EROFS) return Turn::NotPermitted;
  return errno == EEXIST ? LookAtExisting(file) : Turn::Failed;
}

Turn Starter::LookAtExisting(MFileSystem::Descriptor& file) {
  struct stat there;
  if (fstatat(folder_, name_.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? Turn::Again : Turn::Failed;  // its holder removed it as it ended
  if (S_ISDIR(there.st_mode)) {
    folderAtName_ = true;
    return IsOurs(there.st_uid) ? Turn::Failed : Turn::Occupied;
  }
  // A link or a pipe is never a run's lock file; whoever could plant it could remove one as well.
  if (!S_ISREG(there.st_mode))
    return Replace([this] {
      struct stat now;
      return fstatat(folder_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(now.st_mode) &&
             !S_ISDIR(now.st_mode);
    });
  file.Reset(openat(folder_, name_.c_str(), O_RDONLY | kFlags));
  if (file.Get() >= 0) return Lock(file);
  // A lock file this run may not open (root's, seen by a user's run) is its owner's to judge.
  if (errno == EACCES || errno == EPERM) return IsOurs(there.st_uid) ? Turn::Busy : Turn::Occupied;
  return errno == ENOENT || errno == ELOOP || errno == ENXIO ? Turn::Again : Turn::Failed;
}

Turn Starter::Lock(MFileSystem::Descriptor& file) {
  struct stat st;
  if (fstat(file.Get(), &st) != 0) return Turn::Failed;
  if (!S_ISREG(st.st_mode)) return Turn::Again;  // replaced since looked at
  if (!TryFlock(file.Get(), LOCK_EX)) {
    if (errno != EWOULDBLOCK) return Turn::Failed;
    // Another user's file they hold is no run of this program's users.
    return IsOurs(st.st_uid) ? Turn::Busy : Turn::Occupied;
  }
  // Locked a file its holder removed as it ended (no links left), or what replaced it: look again.
  if (fstat(file.Get(), &st) != 0) return Turn::Failed;
  if (!MFileSystem::IsStillAt(file.Get(), folder_, name_.c_str())) return Turn::Again;
  // Linked elsewhere as well, or another user's: no lock file a run made. Its lock is this run's,
  // so no other run holds it.
  if (st.st_nlink != 1 || !IsOurs(st.st_uid))
    return Replace([&] { return MFileSystem::IsStillAt(file.Get(), folder_, name_.c_str()); });
  return Turn::Held;
}

template <typename StillThere>
Turn Starter::Replace(StillThere const& stillThere) {
  if (!LockFolder()) return Turn::Busy;
  Turn turn = Turn::Again;
  if (stillThere() && unlinkat(folder_, name_.c_str(), 0) != 0 && errno != ENOENT)
    turn = errno == EACCES || errno == EPERM ? Turn::Occupied : Turn::Failed;
  LetFolderGo();
  return turn;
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
  Starter starter(folder.Get(), name, normalized);
  Turn turn = Turn::Again;
  if (starter.OthersMayWrite() && !starter.HoldFolder()) turn = starter.WhyFolderIsTaken();
  MFileSystem::Descriptor file;
  // A turn ends without an answer only when the name changed under it (a holder ended, a planted
  // object was replaced), so a run of such turns means the name is being fought over.
  for (int attempt = 0; attempt < 64 && turn == Turn::Again; ++attempt) turn = starter.Look(file);
  switch (turn) {
    case Turn::Held:
      break;
    case Turn::Busy:
      return Outcome::Busy;
    case Turn::NotPermitted:
      return Outcome::NotPermitted;
    case Turn::Occupied:
      return Outcome::Occupied;
    case Turn::Again:
    case Turn::Failed:
      if (starter.FolderAtName()) ThrowLockNameTaken(normalized);
      ThrowLockFailed();
  }
  Held entry;
  entry.folder = folder.Release();
  entry.fd = file.Release();
  entry.lockedFolder = starter.TakeFolder().Release();
  entry.name = name;
  entry.users = 1;
  Table()[normalized] = entry;
  key_ = normalized;
  return Outcome::Held;
}

void MFileLock::RemoveFile() {
  if (key_.empty()) return;
  std::lock_guard<std::mutex> guard(TableLock());
  auto const held = Table().find(key_);
  if (held == Table().end() || held->second.removed) return;
  Held& h = held->second;
  if (MFileSystem::IsStillAt(h.fd, h.folder, h.name.c_str())) unlinkat(h.folder, h.name.c_str(), 0);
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
  if (!h.removed && MFileSystem::IsStillAt(h.fd, h.folder, h.name.c_str())) unlinkat(h.folder, h.name.c_str(), 0);
  close(h.fd);
  close(h.folder);
  if (h.lockedFolder >= 0) close(h.lockedFolder);
  Table().erase(held);
}
