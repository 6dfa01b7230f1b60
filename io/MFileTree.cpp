// The tree functions of MFile: copying, moving and deleting files and folder trees. None of them
// follows a symbolic link: links are copied, moved and deleted as links, and nothing descends
// into a linked folder.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/MError.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "core/MStringFormatter.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MFileSystem.h"
#include "io/MPathFormat.h"
#include "io/MWriteFailure.h"

using MFileSystem::GetKind;
using MFileSystem::Kind;
using MFileSystem::ToSystemPath;

namespace {

using MFileSystem::Descriptor;

// Where a tree function acts: a folder held open, its normalized path (for the hand-over) and its
// path as the caller wrote it (for messages).
struct Place {
  int fd;
  std::string path;
  MString display;
};

MString Join(MString const& folder, std::string const& name) {
  return MPathFormat<0>::AppendPath(folder, MFileSystem::FromSystemPath(name.c_str()));
}

std::string JoinSystem(std::string const& folder, std::string const& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The text a link holds.
bool ReadLinkAt(int folder, std::string const& name, std::string& text) {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t const n = readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      text.assign(buffer.data(), static_cast<std::size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The folder holding a path's last step, opened without following a planted link.
bool OpenParentOf(MString const& path, Descriptor& fd, std::string& name, std::string& normalized) {
  if (!MFileSystem::NormalizePath(MFile::GetCorrectPath(path), normalized)) return false;
  fd.Reset(MFileSystem::OpenParent(normalized, name));
  return fd.Get() >= 0;
}

// A new link in `to` holding the text of the link `name` in `from`; an existing non-folder
// target is replaced, as a copied file replaces one.
void CopyLinkAt(int from, std::string const& name, MString const& source, Place const& to, std::string const& toName,
                MString const& target) {
  std::string text;
  if (!ReadLinkAt(from, name, text)) {
    MThrow(257, "File \"{0}\" could not be open. Make sure it exists.", MFile::GetCorrectPath(source));
  }
  struct stat a;
  struct stat b;
  if (fstatat(from, name.c_str(), &a, AT_SYMLINK_NOFOLLOW) == 0) {
    bool const exists = fstatat(to.fd, toName.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0;
    // Replacing the link by itself would leave a moving caller to delete the only copy.
    bool const same = exists && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    if (!same) {
      if (exists && !S_ISDIR(b.st_mode)) unlinkat(to.fd, toName.c_str(), 0);
      if (symlinkat(text.c_str(), to.fd, toName.c_str()) == 0) {
        MFileSystem::HandOverAt(to.fd, toName, JoinSystem(to.path, toName));
        return;
      }
    }
  }
  MThrow(0, "Could not create file link at \"{0}\" to \"{1}\".", target, MFileSystem::FromSystemPath(text.c_str()));
}

// A name in the folder of `name` for its data on their way, hidden and unlike any other copy's.
std::string StagedEntry(std::string const& name) {
  static std::atomic<unsigned long long> counter{0};
  unsigned long long const salt =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<unsigned long long>(getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ULL);
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%012llx.copying", salt & 0xFFFFFFFFFFFFULL);
  // A name too long for the folder still gets its suffix: the prefix gives way.
  std::string const prefix =
      name.size() + std::strlen(suffix) + 1 > NAME_MAX ? name.substr(0, NAME_MAX - std::strlen(suffix) - 1) : name;
  return "." + prefix + suffix;
}

// Copies the bytes of an open file into the file `toName` of `to`, mode 0755. The data go to a
// staged name first, made with its mode, and take the target's name only once whole and on the
// disk: a copy stopped half way never leaves a part of a file (or a program that does not start)
// at the name. The target names the same file as the source: refused, as replacing it would
// delete the data.
void CopyContent(int in, MString const& source, Place const& to, std::string const& toName, MString const& target) {
  struct stat a;
  struct stat b;
  char const* const createError =
      "File \"{0}\" could not be created. Make sure there is no write-protected file already existing.";
  if (fstat(in, &a) == 0 && fstatat(to.fd, toName.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0 && a.st_dev == b.st_dev &&
      a.st_ino == b.st_ino) {
    MThrow(257, createError, MFile::GetCorrectPath(target));
  }
  std::string staged;
  Descriptor out;
  for (int attempt = 0; attempt < 100 && out.Get() < 0; ++attempt) {
    staged = StagedEntry(toName);
    out.Reset(openat(to.fd, staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0755));
    if (out.Get() < 0 && errno != EEXIST) break;
  }
  if (out.Get() < 0) MThrow(257, createError, MFile::GetCorrectPath(target));
  // Whatever fails from here takes the staged file with it.
  try {
    std::vector<char> buffer(1 << 16);
    for (;;) {
      ssize_t got = read(in, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) MThrow(256, "Error reading from file \"{0}\".", MFile::GetCorrectPath(source));
      if (got == 0) break;
      ssize_t done = 0;
      while (done < got) {
        ssize_t const n = write(out.Get(), buffer.data() + done, static_cast<std::size_t>(got - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          MWriteFailure::Throw(MFile::GetCorrectPath(target), n < 0 ? errno : ENOSPC);
        }
        done += n;
      }
    }
    // The umask may have taken bits of the mode it was made with.
    fchmod(out.Get(), 0755);
    MFileSystem::HandOver(out.Get(), JoinSystem(to.path, toName));
    if (fsync(out.Get()) != 0) {
      MWriteFailure::Throw(MFile::GetCorrectPath(target), errno);
    }
    // A folder at the name stays, and the copy fails.
    if (renameat(to.fd, staged.c_str(), to.fd, toName.c_str()) != 0)
      MThrow(257, createError, MFile::GetCorrectPath(target));
  } catch (...) {
    unlinkat(to.fd, staged.c_str(), 0);
    throw;
  }
}

// Copies a regular file `name` of `from`.
void CopyFileAt(int from, std::string const& name, MString const& source, Place const& to, std::string const& toName,
                MString const& target) {
  Descriptor in(openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat st;
  if (in.Get() < 0 || fstat(in.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    MThrow(257, "File \"{0}\" could not be open. Make sure it exists.", MFile::GetCorrectPath(source));
  }
  fcntl(in.Get(), F_SETFL, fcntl(in.Get(), F_GETFL) & ~O_NONBLOCK);
  CopyContent(in.Get(), source, to, toName, target);
}

// Opens (creating it when missing) the folder `name` of `to`. A link standing there is refused:
// the files would land wherever it points.
Place OpenTargetFolderAt(Place const& to, std::string const& name, MString const& display, Descriptor& holder) {
  std::string const path = JoinSystem(to.path, name);
  // A tree copied into itself would nest for ever (no path is needed below an open folder): stop
  // where the system could no longer name the folder.
  if (path.size() >= PATH_MAX) MThrow(0, "Could not create path \"{0}\".", display);
  bool existing = false;
  if (!MFileSystem::MakeFolderAt(to.fd, name, path, &existing) && errno != EEXIST)
    MThrow(0, "Could not create path \"{0}\".", display);
  holder.Reset(MFileSystem::OpenReadableFolderNoFollow(to.fd, name.c_str()));
  if (holder.Get() < 0) MThrow(0, "Could not create path \"{0}\".", display);
  return Place{holder.Get(), path, display};
}

// The target folder at the top of a copy or move, checked as the folders inside it are.
Place OpenTopTarget(MString const& target, Descriptor& holder) {
  std::string normalized;
  if (MFileSystem::NormalizePath(MFile::GetCorrectPath(target), normalized))
    holder.Reset(MFileSystem::OpenFolderPath(normalized, true, true));
  if (holder.Get() < 0) MThrow(0, "Could not create path \"{0}\".", target);
  return Place{holder.Get(), normalized, target};
}

struct Entry {
  std::string name;  // the system's bytes, whatever they are
  bool folder = false;
  bool link = false;
};

// Every entry of an open folder by its raw name, so that no name is passed over.
std::vector<Entry> ListFolder(int fd, MString const& display) {
  std::vector<Entry> entries;
  DIR* folder = nullptr;
  int const copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy >= 0) {
    folder = fdopendir(copy);
    if (!folder) close(copy);
  }
  if (!folder) MThrow(0, "Could not access path \"{0}\" to get file list.", display);
  rewinddir(folder);
  while (dirent const* item = readdir(folder)) {
    if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
    Entry entry;
    entry.name = item->d_name;
    struct stat st;
    if (fstatat(fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      entry.folder = S_ISDIR(st.st_mode);
      entry.link = S_ISLNK(st.st_mode);
    }
    entries.push_back(std::move(entry));
  }
  closedir(folder);
  return entries;
}

// Copies (or moves, removing each entry once it is in place) the content of an open folder.
void TransferFolder(Place const& from, Place const& to, bool move) {
  for (Entry const& entry : ListFolder(from.fd, from.display)) {
    MString const source = Join(from.display, entry.name);
    MString const target = Join(to.display, entry.name);
    if (entry.folder) {
      Descriptor in(MFileSystem::OpenReadableFolderNoFollow(from.fd, entry.name.c_str()));
      if (in.Get() < 0) MThrow(0, "Could not access path \"{0}\" to get file list.", source);
      Descriptor out;
      Place const inner = OpenTargetFolderAt(to, entry.name, target, out);
      TransferFolder(Place{in.Get(), JoinSystem(from.path, entry.name), source}, inner, move);
      if (move && unlinkat(from.fd, entry.name.c_str(), AT_REMOVEDIR) != 0)
        MThrow(0, "Could not remove directory \"{0}\".", source);
      continue;
    }
    if (move && renameat2(from.fd, entry.name.c_str(), to.fd, entry.name.c_str(), RENAME_NOREPLACE) == 0) {
      MFileSystem::HandOverAt(to.fd, entry.name, JoinSystem(to.path, entry.name));
      continue;
    }
    if (entry.link)
      CopyLinkAt(from.fd, entry.name, source, to, entry.name, target);
    else
      CopyFileAt(from.fd, entry.name, source, to, entry.name, target);
    if (move && unlinkat(from.fd, entry.name.c_str(), 0) != 0) MThrow(0, "Could not delete file \"{0}\".", source);
  }
}

// Copies one entry that is no folder: a link as a link, anything else by its content. The
// source may be reached through links (reading); the target is not.
void CopyEntry(MString const& source, MString const& target) {
  Descriptor to;
  std::string toName;
  std::string toPath;
  if (!OpenParentOf(target, to, toName, toPath)) {
    MThrow(257, "File \"{0}\" could not be created. Make sure there is no write-protected file already existing.",
           MFile::GetCorrectPath(target));
  }
  std::size_t const slash = toPath.rfind('/');
  Place const place{to.Get(), slash == 0 ? std::string("/") : toPath.substr(0, slash), target};
  std::string s;
  MString const corrected = MFile::GetCorrectPath(source);
  if (GetKind(corrected) == Kind::Link) {
    std::string const system = ToSystemPath(corrected, s) ? s : std::string();
    std::size_t const cut = system.rfind('/');
    Descriptor from(cut == std::string::npos
                        ? -1
                        : open(cut == 0 ? "/" : system.substr(0, cut).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    CopyLinkAt(from.Get(), cut == std::string::npos ? std::string() : system.substr(cut + 1), source, place, toName,
               target);
    return;
  }
  MFileStream in(source, OpenRead);
  CopyContent(in.GetDescriptor(), source, place, toName, target);
}

// A folder inside a tree being copied by relative paths. Where the target tree holds a link in
// its place, the files would land wherever the link points: refused.
void CreateFolderInTree(MString const& target) {
  Descriptor holder;
  OpenTopTarget(target, holder);
}

void CopyOrMove(MString const& source, MString const& target, bool move) {
  MString const corrected = MFile::GetCorrectPath(source);
  if (move) {
    // "x/link/." or "x/link/.." would move what the link leads to, or the folder above it.
    if (MFileSystem::EndsWithDotStep(corrected) || MFileSystem::IsRootFolder(corrected))
      MThrow(0, "Could not remove directory \"{0}\".", source);
    // The source is emptied: reached without following a planted link.
    Descriptor parent;
    std::string name;
    std::string normalized;
    if (!OpenParentOf(source, parent, name, normalized))
      MThrow(257, "File \"{0}\" could not be open. Make sure it exists.", corrected);
    struct stat st;
    if (fstatat(parent.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      MThrow(257, "File \"{0}\" could not be open. Make sure it exists.", corrected);
    if (!S_ISDIR(st.st_mode)) {
      Descriptor to;
      std::string toName;
      std::string toPath;
      if (OpenParentOf(target, to, toName, toPath) &&
          renameat2(parent.Get(), name.c_str(), to.Get(), toName.c_str(), RENAME_NOREPLACE) == 0) {
        MFileSystem::HandOverAt(to.Get(), toName, toPath);
        return;
      }
      std::size_t const slash = toPath.rfind('/');
      if (to.Get() < 0) {
        MThrow(257, "File \"{0}\" could not be created. Make sure there is no write-protected file already existing.",
               MFile::GetCorrectPath(target));
      }
      Place const place{to.Get(), slash == 0 ? std::string("/") : toPath.substr(0, slash), target};
      if (S_ISLNK(st.st_mode))
        CopyLinkAt(parent.Get(), name, source, place, toName, target);
      else
        CopyFileAt(parent.Get(), name, source, place, toName, target);
      if (unlinkat(parent.Get(), name.c_str(), 0) != 0) MThrow(0, "Could not delete file \"{0}\".", source);
      return;
    }
    Descriptor in(MFileSystem::OpenReadableFolderNoFollow(parent.Get(), name.c_str()));
    if (in.Get() < 0) MThrow(0, "Could not access path \"{0}\" to get file list.", corrected);
    Descriptor out;
    Place const to = OpenTopTarget(target, out);
    TransferFolder(Place{in.Get(), normalized, corrected}, to, true);
    // Every entry went: a folder left behind would mean a move reported done that was not.
    if (unlinkat(parent.Get(), name.c_str(), AT_REMOVEDIR) != 0)
      MThrow(0, "Could not remove directory \"{0}\".", source);
    return;
  }
  if (GetKind(corrected) != Kind::Folder) {
    CopyEntry(source, target);
    return;
  }
  std::string s;
  Descriptor in;
  if (ToSystemPath(corrected, s)) in.Reset(MFileSystem::OpenReadableFolderNoFollow(AT_FDCWD, s.c_str()));
  if (in.Get() < 0) MThrow(0, "Could not access path \"{0}\" to get file list.", corrected);
  Descriptor out;
  Place const to = OpenTopTarget(target, out);
  TransferFolder(Place{in.Get(), s, corrected}, to, false);
}

}  // namespace

// ---- walking a tree ----

namespace {

bool SameIdentity(struct stat const& a, struct stat const& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The names in an open folder, but "." and ".."; false with errno when it cannot be read.
bool ReadNames(int folder, std::vector<std::string>& names) {
  int const copy = MFileSystem::OpenReadableFolder(folder, ".");
  DIR* listing = copy >= 0 ? fdopendir(copy) : nullptr;
  if (!listing) {
    int const error = errno;
    if (copy >= 0) close(copy);
    errno = error;
    return false;
  }
  errno = 0;
  while (dirent const* entry = readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
    errno = 0;
  }
  int const error = errno;
  closedir(listing);
  errno = error;
  return error == 0;
}

// The walk below a folder held open: the levels of the way down, each with the folder's identity,
// its name in the folder above and the names in it still to visit; the folder open is the last
// level's, relative its path from the walk's parent.
class TreeWalk {
public:
  using Visit = std::function<bool(int, std::string const&, std::string const&, struct stat const&)>;
  TreeWalk(int parent, Visit const& visit, MFileSystem::TreeFailure* failure)
      : parent_(parent), visit_(visit), failure_(failure) {}

  bool Fail(std::string const& path, bool listing, int error) {
    if (failure_) *failure_ = {path, true, listing, error};
    return false;
  }

  // The folder named entry in the folder open (the parent for the top), as the next level.
  bool Descend(int from, std::string const& entry, struct stat const& st) {
    std::string const path = relative_.empty() ? entry : relative_ + "/" + entry;
    MFileSystem::Descriptor folder(MFileSystem::OpenReadableFolderNoFollow(from, entry.c_str()));
    struct stat opened;
    if (folder.Get() < 0) return Fail(path, true, errno);
    if (fstat(folder.Get(), &opened) != 0 || !SameIdentity(opened, st)) return Fail(path, true, ESTALE);
    Level level{st, entry, {}};
    if (!ReadNames(folder.Get(), level.left)) return Fail(path, true, errno);
    levels_.push_back(std::move(level));
    relative_ = path;
    current_ = std::move(folder);
    return true;
  }

  // One step: the next entry of the folder open visited or descended into, or, all done inside
  // it, the folder itself visited from the folder above, which must be the one the walk came
  // down from. False when the walk stops.
  bool Step() {
    Level& level = levels_.back();
    if (level.left.empty()) return Climb();
    std::string const entry = std::move(level.left.back());
    level.left.pop_back();
    struct stat st;
    if (fstatat(current_.Get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return errno == ENOENT || Fail(relative_ + "/" + entry, false, errno);
    if (S_ISDIR(st.st_mode)) return Descend(current_.Get(), entry, st);
    return visit_(current_.Get(), relative_, entry, st);
  }

  bool Done() const { return levels_.empty(); }

private:
  struct Level {
    struct stat st;
    std::string name;
    std::vector<std::string> left;
  };

  bool Climb() {
    Level const done = std::move(levels_.back());
    levels_.pop_back();
    int from = parent_;
    if (levels_.empty()) {
      current_.Reset();
      relative_.clear();
    } else {
      MFileSystem::Descriptor up(MFileSystem::OpenReadableFolder(current_.Get(), ".."));
      struct stat st;
      if (up.Get() < 0 || fstat(up.Get(), &st) != 0 || !SameIdentity(st, levels_.back().st))
        return Fail(relative_, true, ESTALE);
      current_ = std::move(up);
      from = current_.Get();
      relative_.resize(relative_.size() - done.name.size() - 1);
    }
    return visit_(from, relative_, done.name, done.st);
  }

  int parent_;
  Visit const& visit_;
  MFileSystem::TreeFailure* failure_;
  std::vector<Level> levels_;
  std::string relative_;
  MFileSystem::Descriptor current_;
};

}  // namespace

bool MFileSystem::WalkTreeAt(
    int parent, std::string const& name,
    std::function<bool(int, std::string const&, std::string const&, struct stat const&)> const& visit,
    struct stat const* expected, TreeFailure* failure) {
  TreeWalk walk(parent, visit, failure);
  struct stat top;
  if (fstatat(parent, name.c_str(), &top, AT_SYMLINK_NOFOLLOW) != 0) return walk.Fail(name, true, errno);
  if (expected && !SameIdentity(top, *expected)) return walk.Fail(name, true, ESTALE);
  if (!S_ISDIR(top.st_mode)) return visit(parent, std::string(), name, top);
  if (!walk.Descend(parent, name, top)) return false;
  while (!walk.Done())
    if (!walk.Step()) return false;
  return true;
}

bool MFileSystem::RemoveTreeAt(int parent, std::string const& name, struct stat const* expected, TreeFailure* failure) {
  struct stat st;
  if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) return true;
  return WalkTreeAt(
      parent, name,
      [failure](int folder, std::string const& relative, std::string const& entry, struct stat const& status) {
        bool const isFolder = S_ISDIR(status.st_mode);
        if (unlinkat(folder, entry.c_str(), isFolder ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT) return true;
        if (failure) *failure = {relative.empty() ? entry : relative + "/" + entry, isFolder, false, errno};
        return false;
      },
      expected, failure);
}

void MFile::CopyFile(MString const& source, MString const& target) {
  MFileStream in(source, OpenRead);
  Descriptor to;
  std::string toName;
  std::string toPath;
  if (!OpenParentOf(target, to, toName, toPath)) {
    MThrow(257, "File \"{0}\" could not be created. Make sure there is no write-protected file already existing.",
           GetCorrectPath(target));
  }
  std::size_t const slash = toPath.rfind('/');
  Place const place{to.Get(), slash == 0 ? std::string("/") : toPath.substr(0, slash), target};
  CopyContent(in.GetDescriptor(), source, place, toName, target);
  in.Close();
}

void MFile::Copy(MString const& source, MString const& target) { CopyOrMove(source, target, false); }

void MFile::Copy(MString const& source, MString const& target, MStringList const& relativePaths) {
  if (GetKind(GetCorrectPath(source)) != Kind::Folder) {
    CopyEntry(source, target);
    return;
  }
  CreateFolderInTree(target);
  for (int i = 0; i < relativePaths.GetCount(); ++i) {
    MString const from = MPathFormat<0>::AppendPath(source, relativePaths[i]);
    MString const to = MPathFormat<0>::AppendPath(target, relativePaths[i]);
    if (GetKind(GetCorrectPath(from)) == Kind::Folder) {
      CreateFolderInTree(to);
    } else {
      CopyEntry(from, to);
    }
  }
}

void MFile::CopyExcept(MString const& source, MString const& target, MStringList const& excluded) {
  if (GetKind(GetCorrectPath(source)) != Kind::Folder) {
    CopyEntry(source, target);
    return;
  }
  MStringList entries;
  GetFileList(1, 1, source, source, 1, entries);
  for (int e = 0; e < excluded.GetCount(); ++e) {
    for (int i = entries.GetCount() - 1; i >= 0; --i) {
      if (MLocale::CompareStringsNoCS(entries[i], excluded[e]) == 0) entries.list.Delete(i);
    }
  }
  Copy(source, target, entries);
}

void MFile::Move(MString const& source, MString const& target) { CopyOrMove(source, target, true); }

void MFile::Delete(MString const& path, char) {
  MString const corrected = GetCorrectPath(path);
  // An empty or unset path, "~" without HOME, "//" or "/a/.." all come to the root; a last step
  // "." or ".." would delete what a link in the path leads to, or the folder above it.
  if (MFileSystem::IsRootFolder(corrected) || MFileSystem::EndsWithDotStep(corrected))
    MThrow(0, "Could not remove directory \"{0}\".", path);
  Descriptor parent;
  std::string name;
  std::string normalized;
  struct stat st;
  if (!OpenParentOf(path, parent, name, normalized) ||
      fstatat(parent.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    MThrow(0, "Could not delete file \"{0}\".", path);
  }
  if (!S_ISDIR(st.st_mode)) {
    if (unlinkat(parent.Get(), name.c_str(), 0) != 0) MThrow(0, "Could not delete file \"{0}\".", path);
    return;
  }
  // Deepest first, stopping at the first entry that stays.
  MFileSystem::TreeFailure failure;
  if (MFileSystem::RemoveTreeAt(parent.Get(), name, &st, &failure)) return;
  bool const top = failure.path == name;
  MString const at = top ? path : Join(corrected, failure.path.substr(name.size() + 1));
  if (failure.listing) MThrow(0, "Could not access path \"{0}\" to get file list.", top ? corrected : at);
  if (failure.folder) MThrow(0, "Could not remove directory \"{0}\".", at);
  MThrow(0, "Could not delete file \"{0}\".", at);
}
