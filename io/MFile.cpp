// Paths, tests and single-object actions of MFile. The tree functions are in MFileTree.cpp, the
// listings in MFileIterator.cpp.
#include "io/MFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/MError.h"
#include "io/MFileSystem.h"
#include "io/MPathFormat.h"

using MFileSystem::ToSystemPath;

char const* const MFile::PostfixEXE = ".app";
char const* const MFile::ExtensionEXE = "app";
char const* const MFile::DirectoryIconFileName = ".directoryicon";
char const* const MFile::AudioFileMask = "wav;mp3;flac";
MChar const MFile::PATHSeparator = MChar(':');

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
  if (n > 1 && path[n - 1].code == '/') path.Delete(n - 1, 1);
  if (path[0].code == '/') return path;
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

bool MFile::Exists(MString const& path) {
  std::string s;
  struct stat st;
  return ToSystemPath(GetCorrectPath(path), s) && lstat(s.c_str(), &st) == 0;
}

bool MFile::IsDirectory(MString const& path) {
  std::string s;
  struct stat st;
  return ToSystemPath(GetCorrectPath(path), s) && stat(s.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MFile::IsFile(MString const& path) { return Exists(path) && !IsDirectory(path); }

MString MFile::GetCurrentPath() {
  char* cwd = getcwd(nullptr, 0);
  // Without the working folder a relative path would silently resolve against the root.
  if (!cwd || cwd[0] != '/') {
    std::free(cwd);
    MThrow(0, "Could not get the current folder.");
  }
  MString path = MFileSystem::FromSystemPath(cwd);
  std::free(cwd);
  return GetCorrectPath(path);
}

void MFile::SetCurrentPath(MString const& path) {
  std::string s;
  if (ToSystemPath(GetCorrectPath(path), s)) {
    int const result = chdir(s.c_str());
    (void)result;
  }
}

void MFile::CreateDir(MString const& path) {
  if (IsDirectory(path)) return;
  std::string s;
  if (!ToSystemPath(GetCorrectPath(path), s) || mkdir(s.c_str(), 0755) != 0) {
    MThrow(0, "Could not create path \"{0}\".", path);
  }
  try {
    SetFileAttributes(path, 0755);
  } catch (...) {
  }
}

void MFile::CreatePath(MString const& path) {
  if (path.IsEmpty() || IsDirectory(path)) return;
  int const n = path.GetLength();
  int i = 1;
  do {
    int end = path.Search(MChar('/'), i);
    if (end < 0) end = n;
    CreateDir(path.GetSubString(0, end));
    i = end + 1;
  } while (i < n);
  if (!IsDirectory(path)) MThrow(0, "Could not create path \"{0}\".", path);
}

void MFile::SetFileAttributes(MString const& path, int mode) {
  std::string s;
  struct stat st;
  if (!ToSystemPath(GetCorrectPath(path), s) || lstat(s.c_str(), &st) != 0) return;
  // A link has no mode of its own; changing its target's would follow the link.
  if (S_ISLNK(st.st_mode)) return;
  mode_t const bits = static_cast<mode_t>(mode) & 07777;
  if (fchmodat(AT_FDCWD, s.c_str(), bits, AT_SYMLINK_NOFOLLOW) == 0) return;
  if (errno == EOPNOTSUPP || errno == ENOTSUP) {
    // No way to refuse links on this system (no /proc): it was no link a moment ago.
    if (chmod(s.c_str(), bits) == 0) return;
  }
  MThrow(0, "Cannot change file attributes for \"{0}\".", path);
}

void MFile::Rename(MString const& source, MString const& target) {
  if (MFileSystem::IsSameText(source, target)) return;
  std::string s;
  std::string t;
  int error = EINVAL;
  if (ToSystemPath(GetCorrectPath(source), s) && ToSystemPath(GetCorrectPath(target), t)) {
    if (renameat2(AT_FDCWD, s.c_str(), AT_FDCWD, t.c_str(), RENAME_NOREPLACE) == 0) return;
    error = errno;
    if (error == EINVAL || error == ENOSYS) {
      // A file system that cannot refuse to replace: look first.
      struct stat st;
      if (lstat(t.c_str(), &st) == 0) {
        error = EEXIST;
      } else if (rename(s.c_str(), t.c_str()) == 0) {
        return;
      } else {
        error = errno;
      }
    }
  }
  MThrow(0, "Could not rename file \"{0}\" to \"{1}\" (code {2}).", source, target, error);
}

void MFile::DeleteFile(MString const& path) {
  std::string s;
  if (!ToSystemPath(GetCorrectPath(path), s) || unlink(s.c_str()) != 0) {
    MThrow(0, "Could not delete file \"{0}\".", path);
  }
}

void MFile::DeleteDir(MString const& path) {
  std::string s;
  if (!ToSystemPath(GetCorrectPath(path), s) || rmdir(s.c_str()) != 0) {
    MThrow(0, "Could not remove directory \"{0}\".", path);
  }
}

void MFile::CreateLink(MString target, MString linkPath, MString const&, MString const&) {
  std::string t;
  std::string l;
  if (!ToSystemPath(GetCorrectPath(target), t) || !ToSystemPath(GetCorrectPath(linkPath), l) ||
      symlink(t.c_str(), l.c_str()) != 0) {
    MThrow(0, "Could not create file link at \"{0}\" to \"{1}\".", linkPath, target);
  }
}

void MFile::DeleteLink(MString const& path) {
  MString url = path;
  url << ".url";
  DeleteFile(Exists(url) ? url : path);
}
