/*
 * Judges from owner and mode bits whether only root, or root and one user, may write an object.
 * The path check gathers lstat records of the object and its folders for the record check, which
 * tests kind, object and then folders. The root-only forms pass a default Writers, whose user 0
 * adds nobody to root.
 */
#include "io/MRootOwnership.h"

#include <unistd.h>

#include "io/MFileSystem.h"

namespace MRootOwnership {

Writers ElevatedWriters() {
  uid_t uid;
  gid_t gid;
  std::string home;
  Writers writers;
  if (MFileSystem::GetInvokingUser(uid, gid, home)) writers.user = uid;
  return writers;
}

Writers RunWriters() {
  Writers writers = ElevatedWriters();
  // User 0 stands for nobody besides root, so a root process that is not elevated for a user stays
  // at root alone.
  if (writers.RootAlone()) writers.user = geteuid();
  return writers;
}

bool IsWrittenOnlyBy(struct stat const& object, Writers writers) {
  return writers.Has(object.st_uid) && (object.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool IsWrittenOnlyBy(struct stat const& object, std::vector<struct stat> const& folders, Kind kind, Above above,
                     Writers writers) {
  if ((kind == Kind::File && (!S_ISREG(object.st_mode) || object.st_nlink != 1)) ||
      (kind == Kind::Folder && !S_ISDIR(object.st_mode)) || !IsWrittenOnlyBy(object, writers))
    return false;
  if (above == Above::Nothing) return true;
  for (struct stat const& folder : folders) {
    if (!S_ISDIR(folder.st_mode) || !writers.Has(folder.st_uid)) return false;
    // The owner has already passed, so the sticky bit excuses only the write bits: root's folder
    // of mode 1777 passes under EveryOrSticky and fails under EveryFolder.
    if (!IsWrittenOnlyBy(folder, writers) && !(above == Above::EveryOrSticky && (folder.st_mode & S_ISVTX)))
      return false;
  }
  return true;
}

bool IsWrittenOnlyBy(std::string const& path, Kind kind, Above above, Writers writers) {
  struct stat object;
  if (path.empty() || path[0] != '/' || lstat(path.c_str(), &object) != 0) return false;
  std::vector<struct stat> folders;
  if (above != Above::Nothing && path != "/") {
    // Every folder on the way, "/" last.
    for (std::size_t end = path.find_last_of('/');; end = path.find_last_of('/', end - 1)) {
      // For /a/b/c this yields /a/b, /a and, at end 0, "/"; stopping there keeps end - 1 from
      // wrapping.
      std::string const folder = end == 0 ? std::string("/") : path.substr(0, end);
      struct stat st;
      if (lstat(folder.c_str(), &st) != 0) return false;
      folders.push_back(st);
      if (end == 0) break;
    }
  }
  return IsWrittenOnlyBy(object, folders, kind, above, writers);
}

bool IsRootOnly(struct stat const& object) { return IsWrittenOnlyBy(object, Writers()); }

bool IsRootOnly(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && IsRootOnly(st);
}

bool IsRootOnly(struct stat const& object, std::vector<struct stat> const& folders, Kind kind, Above above) {
  return IsWrittenOnlyBy(object, folders, kind, above, Writers());
}

bool IsRootOnly(std::string const& path, Kind kind, Above above) {
  return IsWrittenOnlyBy(path, kind, above, Writers());
}

}  // namespace MRootOwnership
