// Paths, tests and single-object actions of MFile. The tree functions are in MFileTree.cpp, the
// listings in MFileIterator.cpp.
#include "io/MFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "core/MError.h"
#include "io/MFileSystem.h"
#include "io/MPathFormat.h"

using MFileSystem::ToSystemPath;

// Tests, creates, renames and deletes single file system objects and keeps folders open for later
// work. Path text is made absolute by GetCorrectPath first. The tests then ask the system about
// the whole path, while the changing functions open the parent folder through OpenParentOf and act
// on the last step relative to that descriptor. HeldFolder carries such a descriptor from one call
// to the next and closes it with its owner. The reason for a failure travels in errno, so it must
// be read before another system call can overwrite it.
char const* const MFile::PostfixEXE = ".app";
char const* const MFile::ExtensionEXE = "app";
char const* const MFile::DirectoryIconFileName = ".directoryicon";
char const* const MFile::AudioFileMask = "wav;mp3;flac";
MChar const MFile::PATHSeparator = MChar(':');

// Separators are converted first because the later tests look only for '/'. With the working
// folder /home/u, "docs\a\" becomes "docs/a/", then "docs/a", and finally "/home/u/docs/a".
MString MFile::GetCorrectPath(MString path) {
  if (path.IsEmpty()) return MString("/");
  int const n = path.GetLength();
  if (path.Search(MChar('\\'), 0) >= 0) {
    path.PrepareToModifyAndResize(n + 1);
    MChar* units = path.GetUnicodeBuffer();
    for (int i = 0; i < n; ++i) {
      if (units[i].code == '\\') units[i] = MChar('/');
    }
    path.SetLength(n);
  }
  // The length test keeps "/" itself and guarantees that path[0] below still exists.
  if (n > 1 && path[n - 1].code == '/') path.Delete(n - 1, 1);
  if (path[0].code == '/') return path;
  // Only the "~" is cut, so the rest brings its own separator: "~/x" with HOME=/home/u joins
  // "/home/u" and "/x".
  if (path[0].code == '~') {
    path.Delete(0, 1);
    MString home;
    if (char const* value = std::getenv("HOME")) home = MFileSystem::FromSystemPath(value);
    home << path;
    // "~" with HOME unset or empty: an empty result would name no folder at all, and
    // every later correction would read it as the root.
    if (home.IsEmpty()) return MString("/");
    return home;
  }
  MString absolute = GetCurrentPath();
  absolute << "/" << path;
  return absolute;
}

// lstat examines the last step itself, so a link whose target is gone still counts; links in
// earlier steps are followed.
bool MFile::Exists(MString const& path) {
  std::string s;
  struct stat st;
  return ToSystemPath(GetCorrectPath(path), s) && lstat(s.c_str(), &st) == 0;
}

// stat follows a link at the last step, so a dangling link is no folder here.
bool MFile::IsDirectory(MString const& path) {
  std::string s;
  struct stat st;
  return ToSystemPath(GetCorrectPath(path), s) && stat(s.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whatever exists without being a folder counts, so devices, sockets and dangling links give true
// as well.
bool MFile::IsFile(MString const& path) { return Exists(path) && !IsDirectory(path); }

MString MFile::GetCurrentPath() {
  // With a null buffer the C library allocates the text, which has to be freed on both ways out.
  char* cwd = getcwd(nullptr, 0);
  // Without the working folder a relative path would silently resolve against the root.
  if (!cwd || cwd[0] != '/') {
    std::free(cwd);
    MThrow(0, "Could not get the current folder.");
  }
  MString path = MFileSystem::FromSystemPath(cwd);
  std::free(cwd);
  // The text starts with '/' here, so GetCorrectPath returns before its relative branch; otherwise
  // the two functions would call each other without end.
  return GetCorrectPath(path);
}

void MFile::SetCurrentPath(MString const& path) {
  std::string s;
  // A relative path is resolved against the old working folder, and the change then moves the base
  // of later relative paths in the whole process.
  if (ToSystemPath(GetCorrectPath(path), s)) {
    int const result = chdir(s.c_str());
    (void)result;
  }
}

bool MFile::IsValidEntryName(MString const& name) {
  return IsValidStoredName(name) && name.Search(MChar('/'), 0) < 0;
}

bool MFile::IsValidStoredName(MString const& name) {
  int const n = name.GetLength();
  if (n == 0 || name[0].code == '/') return false;
  int start = 0;
  // Running to i == n lets the end of the text close the last step as a '/' would. In "a/../b" the
  // '/' at 4 closes the step from 2 with length 2, which is "..", so the name is refused. "a/"
  // fails at i = 2 with an empty last step, while "..." passes.
  for (int i = 0; i <= n; ++i) {
    if (i < n) {
      unsigned short const c = name[i].code;
      if (c == 0 || c == '\\') return false;
      if (c != '/') continue;
    }
    int const length = i - start;
    if (length == 0) return false;
    if (name[start].code == '.' && (length == 1 || (length == 2 && name[start + 1].code == '.'))) return false;
    start = i + 1;
  }
  return true;
}

namespace {

using MFileSystem::Descriptor;

// The folder holding the path's last step, opened without following a planted link.
struct Parent {
  Descriptor fd;
  std::string name;
  std::string path;  // normalized
  bool trusted = false;
};

// On false the reason is in errno, which SetFileAttributes and Rename read. A path that cannot be
// normalized gets EINVAL explicitly, so that no stale value is reported.
bool OpenParentOf(MString const& path, Parent& parent) {
  if (!MFileSystem::NormalizePath(MFile::GetCorrectPath(path), parent.path)) {
    errno = EINVAL;
    return false;
  }
  parent.fd.Reset(MFileSystem::OpenParent(parent.path, parent.name, &parent.trusted));
  return parent.fd.Get() >= 0;
}

}  // namespace

void MFile::CreateDir(MString const& path) {
  Parent parent;
  if (OpenParentOf(path, parent)) {
    bool existing = false;
    if (MFileSystem::MakeFolderAt(parent.fd.Get(), parent.name, parent.path, &existing)) return;
    // A link the system put there may stand for the folder; a planted one may not.
    struct stat st;
    // errno is tested before fstatat can change it. The flag 0 makes fstatat follow the link, so
    // the test sees the link's target.
    if (errno == EEXIST && parent.trusted && fstatat(parent.fd.Get(), parent.name.c_str(), &st, 0) == 0 &&
        S_ISDIR(st.st_mode))
      return;
  }
  MThrow(0, "Could not create path \"{0}\".", path);
}

void MFile::CreatePath(MString const& path) {
  // GetCorrectPath would turn an empty path into "/", so it is dealt with beforehand.
  if (path.IsEmpty()) return;
  std::string normalized;
  std::string failed;
  Descriptor folder;
  if (MFileSystem::NormalizePath(GetCorrectPath(path), normalized))
    folder.Reset(MFileSystem::OpenFolderPath(normalized, true, false, &failed));
  // The message names the first folder that could not be made or entered.
  if (folder.Get() < 0)
    MThrow(0, "Could not create path \"{0}\".", failed.empty() ? path : MFileSystem::FromSystemPath(failed.c_str()));
}

MFile::HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : fd_(other.fd_), trusted_(other.trusted_), path_(std::move(other.path_)) {
  // Only one owner may close the descriptor; with -1 the moved-from object's destructor does
  // nothing.
  other.fd_ = -1;
}

MFile::HeldFolder& MFile::HeldFolder::operator=(HeldFolder&& other) noexcept {
  // Without this test a self-assignment would close the descriptor and leave the object holding
  // -1.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    trusted_ = other.trusted_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

MFile::HeldFolder::~HeldFolder() {
  if (fd_ >= 0) close(fd_);
}

// Unlike CreatePath, an empty path throws here, because there is no folder to hand back.
MFile::HeldFolder MFile::CreateAndHoldPath(MString const& path) {
  HeldFolder held;
  std::string failed;
  if (!path.IsEmpty() && MFileSystem::NormalizePath(GetCorrectPath(path), held.path_))
    held.fd_ = MFileSystem::CreateFolderPath(held.path_, held.trusted_, &failed);
  if (held.fd_ < 0)
    MThrow(0, "Could not create path \"{0}\".", failed.empty() ? path : MFileSystem::FromSystemPath(failed.c_str()));
  return held;
}

// Failure does not throw, so the caller must ask IsOpen; the path may be filled in even when the
// descriptor is -1.
MFile::HeldFolder MFile::HoldPath(MString const& path) {
  HeldFolder held;
  if (!path.IsEmpty() && MFileSystem::NormalizePath(GetCorrectPath(path), held.path_))
    held.fd_ = MFileSystem::OpenFolder(held.path_, held.trusted_);
  return held;
}

MFile::HeldFolder MFile::CreateAndHoldBelow(HeldFolder const& parent, MString const& name) {
  std::string relative;
  HeldFolder held;
  std::string failed;
  if (parent.IsOpen() && IsValidStoredName(name) && MFileSystem::ToSystemPath(name, relative)) {
    // The walk starts at the parent's descriptor, so it starts with the parent's trust as well.
    held.trusted_ = parent.trusted_;
    held.fd_ = MFileSystem::CreateFolderBelow(parent.fd_, held.trusted_, parent.path_, relative, &failed);
    // The root is joined as an empty text: "/" and "a" give "/a", and "/opt" and "a/b" give
    // "/opt/a/b".
    held.path_ = (parent.path_ == "/" ? std::string() : parent.path_) + "/" + relative;
  }
  if (held.fd_ < 0)
    MThrow(0, "Could not create path \"{0}\".", MFileSystem::FromSystemPath((failed.empty() ? held.path_ : failed).c_str()));
  return held;
}

// On false, path is left untouched; DeleteFile therefore builds its message from the folder and
// the name instead.
bool MFile::HeldFolder::GetEntryPath(MString const& name, std::string& entry, std::string& path) const {
  if (fd_ < 0 || !IsValidEntryName(name) || !MFileSystem::ToSystemPath(name, entry)) return false;
  path.reserve(path_.size() + 1 + entry.size());
  path.assign(path_ == "/" ? std::string() : path_).append(1, '/').append(entry);
  return true;
}

bool MFile::Exists(HeldFolder const& folder, MString const& name) {
  std::string entry;
  std::string path;
  struct stat st;
  return folder.GetEntryPath(name, entry, path) && fstatat(folder.fd_, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void MFile::DeleteFile(HeldFolder const& folder, MString const& name) {
  std::string entry;
  std::string path;
  bool const named = folder.GetEntryPath(name, entry, path);
  if (!named || unlinkat(folder.fd_, entry.c_str(), 0) != 0)
    MThrow(0, "Could not delete file \"{0}\".",
           named ? MFileSystem::FromSystemPath(path.c_str())
                 : MPathFormat<0>::AppendPath(MFileSystem::FromSystemPath(folder.path_.c_str()), name));
}

void MFile::SetFileAttributes(MString const& path, int mode) {
  Parent parent;
  if (!OpenParentOf(path, parent)) {
    // A missing parent folder means that the object is missing too, which is not an error here;
    // other reasons throw.
    if (errno == ENOENT) return;
    MThrow(0, "Cannot change file attributes for \"{0}\".", path);
  }
  // The object itself, held while its mode changes: a link swapped in afterwards changes nothing.
  Descriptor object(openat(parent.fd.Get(), parent.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (object.Get() < 0 || fstat(object.Get(), &st) != 0) return;
  // A link has no mode of its own; changing its target's would follow the link.
  if (S_ISLNK(st.st_mode)) return;
  // File type bits are cut off, while setuid, setgid and sticky stay: 0100644 becomes 0644.
  mode_t const bits = static_cast<mode_t>(mode) & 07777;
  // fchmod refuses an O_PATH descriptor, so the mode is set through its /proc entry, which leads
  // to the held object whatever its name now stands for. This needs /proc to be mounted.
  std::string const self = "/proc/self/fd/" + std::to_string(object.Get());
  if (fchmodat(AT_FDCWD, self.c_str(), bits, 0) == 0) return;
  MThrow(0, "Cannot change file attributes for \"{0}\".", path);
}

void MFile::Rename(MString const& source, MString const& target) {
  // Equal texts succeed at once, without checking that the object exists.
  if (MFileSystem::IsSameText(source, target)) return;
  Parent from;
  Parent to;
  int error = EINVAL;
  if (OpenParentOf(source, from) && OpenParentOf(target, to)) {
    int const a = from.fd.Get();
    int const b = to.fd.Get();
    char const* s = from.name.c_str();
    char const* t = to.name.c_str();
    // The kernel checks and renames in one step, so an existing target gives EEXIST and stays as
    // it is.
    if (renameat2(a, s, b, t, RENAME_NOREPLACE) == 0) return;
    error = errno;
    // EINVAL can also mean a folder moved into itself; the plain rename below then fails with the
    // same code.
    if (error == EINVAL || error == ENOSYS) {
      // A file system that cannot refuse to replace: look first.
      struct stat st;
      // A link at the target counts as an existing object even when it is dangling.
      if (fstatat(b, t, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        error = EEXIST;
      } else if (renameat(a, s, b, t) == 0) {
        return;
      } else {
        error = errno;
      }
    }
  } else {
    error = errno;
  }
  MThrow(0, "Could not rename file \"{0}\" to \"{1}\" (code {2}).", source, target, error);
}

void MFile::DeleteFile(MString const& path) {
  Parent parent;
  if (!OpenParentOf(path, parent) || unlinkat(parent.fd.Get(), parent.name.c_str(), 0) != 0) {
    MThrow(0, "Could not delete file \"{0}\".", path);
  }
}

void MFile::DeleteDir(MString const& path) {
  Parent parent;
  // Normalizing would resolve a last step of "..", so "/a/b/.." would remove "/a"; the text is
  // therefore checked before OpenParentOf.
  if (MFileSystem::EndsWithDotStep(GetCorrectPath(path)) || !OpenParentOf(path, parent) ||
      unlinkat(parent.fd.Get(), parent.name.c_str(), AT_REMOVEDIR) != 0) {
    MThrow(0, "Could not remove directory \"{0}\".", path);
  }
}

// A relative target is resolved against the working folder, not the link's folder. The target need
// not exist, but an object already at linkPath makes the call fail.
void MFile::CreateLink(MString target, MString linkPath, MString const&, MString const&) {
  std::string t;
  Parent parent;
  // An address is kept as written; corrected it would become a path below the working folder.
  if (!ToSystemPath(MPathFormat<0>::IsURL(target) ? target : GetCorrectPath(target), t) || !OpenParentOf(linkPath, parent) ||
      symlinkat(t.c_str(), parent.fd.Get(), parent.name.c_str()) != 0) {
    MThrow(0, "Could not create file link at \"{0}\" to \"{1}\".", linkPath, target);
  }
  // This has to follow symlinkat, as it acts on the new entry by name.
  MFileSystem::HandOverAt(parent.fd.Get(), parent.name, parent.path);
}

// When both "x" and "x.url" exist, only "x.url" is deleted.
void MFile::DeleteLink(MString const& path) {
  MString url = path;
  url << ".url";
  DeleteFile(Exists(url) ? url : path);
}
