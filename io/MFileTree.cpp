// The tree functions of MFile: copying, moving and deleting files and folder trees. None of them
// follows a symbolic link: links are copied, moved and deleted as links, and nothing descends
// into a linked folder.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/MError.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "core/MStringFormatter.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MFileSystem.h"
#include "io/MPathFormat.h"

using MFileSystem::GetKind;
using MFileSystem::Kind;
using MFileSystem::ToSystemPath;

namespace {

// The text a link holds.
bool ReadLink(std::string const& path, std::string& text) {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t const n = readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      text.assign(buffer.data(), static_cast<std::size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// A new link at the target holding the source link's text; an existing non-folder target is
// replaced, as a copied file replaces one.
void CopyLink(MString const& source, MString const& target) {
  MString const correctedSource = MFile::GetCorrectPath(source);
  std::string s;
  std::string text;
  if (!ToSystemPath(correctedSource, s) || !ReadLink(s, text)) {
    MThrow(257, "File \"{0}\" could not be open. Make sure it exists.", correctedSource);
  }
  std::string t;
  struct stat from;
  struct stat to;
  if (ToSystemPath(MFile::GetCorrectPath(target), t) && lstat(s.c_str(), &from) == 0) {
    bool const exists = lstat(t.c_str(), &to) == 0;
    // Replacing the link by itself would leave a moving caller to delete the only copy.
    bool const same = exists && from.st_dev == to.st_dev && from.st_ino == to.st_ino;
    if (!same) {
      if (exists && !S_ISDIR(to.st_mode)) unlink(t.c_str());
      if (symlink(text.c_str(), t.c_str()) == 0) return;
    }
  }
  MThrow(0, "Could not create file link at \"{0}\" to \"{1}\".", target, MFileSystem::FromSystemPath(text.c_str()));
}

// Copies one entry that is no folder: a link as a link, anything else by its content.
void CopyEntry(MString const& source, MString const& target) {
  if (GetKind(MFile::GetCorrectPath(source)) == Kind::Link) {
    CopyLink(source, target);
  } else {
    MFile::CopyFile(source, target);
  }
}

// The two paths name one file: the source read through links, the target as it stands.
bool IsSameFile(MString const& source, MString const& target) {
  std::string s;
  std::string t;
  struct stat a;
  struct stat b;
  return ToSystemPath(MFile::GetCorrectPath(source), s) && ToSystemPath(MFile::GetCorrectPath(target), t) &&
         stat(s.c_str(), &a) == 0 && lstat(t.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A folder inside a tree being copied or moved. Where the target tree holds a link in its
// place, the files would land wherever the link points: refused.
void CreateFolderInTree(MString const& target) {
  if (GetKind(MFile::GetCorrectPath(target)) == Kind::Link) {
    MThrow(0, "Could not create path \"{0}\".", target);
  }
  MFile::CreatePath(target);
}

void CopyTree(MString const& source, MString const& target, bool nested) {
  if (GetKind(MFile::GetCorrectPath(source)) != Kind::Folder) {
    CopyEntry(source, target);
    return;
  }
  if (nested)
    CreateFolderInTree(target);
  else
    MFile::CreatePath(target);
  MStringList names;
  MFile::GetFileList(1, 1, source, source, 0, names);
  for (int i = 0; i < names.GetCount(); ++i) {
    CopyTree(MPathFormat<0>::AppendPath(source, names[i]), MPathFormat<0>::AppendPath(target, names[i]), true);
  }
}

void MoveTree(MString const& source, MString const& target, bool nested) {
  MString const corrected = MFile::GetCorrectPath(source);
  if (GetKind(corrected) != Kind::Folder) {
    try {
      MFile::Rename(source, target);
      return;
    } catch (MException&) {
    }
    CopyEntry(source, target);
    try {
      MFile::DeleteFile(source);
    } catch (...) {
    }
    return;
  }
  // Moving the root would empty the machine entry by entry.
  if (MFileSystem::IsRootFolder(corrected)) MThrow(0, "Could not remove directory \"{0}\".", source);
  if (nested)
    CreateFolderInTree(target);
  else
    MFile::CreatePath(target);
  MStringList names;
  MFile::GetFileList(1, 1, source, source, 0, names);
  for (int i = 0; i < names.GetCount(); ++i) {
    MoveTree(MPathFormat<0>::AppendPath(source, names[i]), MPathFormat<0>::AppendPath(target, names[i]), true);
  }
  try {
    MFile::DeleteDir(source);
  } catch (...) {
  }
}

// ---- deleting a tree ----
// The tree is listed completely first and then deleted from its last entry to its first, the
// way a pre-order listing walked backwards does. Both passes work relative to open folders that
// were opened without following links, so a folder swapped for a link during the walk stops it
// instead of leading it elsewhere.

class Descriptor {
public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor const&) = delete;
  Descriptor& operator=(Descriptor const&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int Get() const { return fd_; }

private:
  int fd_;
};

struct TreeEntry {
  std::string name;  // the system's bytes
  bool folder = false;
  std::vector<TreeEntry> children;
};

int OpenFolderAt(int parent, char const* name) {
  return openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

MString JoinForMessage(MString const& folder, std::string const& name) {
  return MPathFormat<0>::AppendPath(folder, MFileSystem::FromSystemPath(name.c_str()));
}

void ListTree(int fd, MString const& path, TreeEntry& node) {
  DIR* folder = nullptr;
  int const copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy >= 0) {
    folder = fdopendir(copy);
    if (!folder) close(copy);
  }
  if (!folder) MThrow(0, "Could not access path \"{0}\" to get file list.", path);
  while (dirent const* entry = readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    TreeEntry child;
    child.name = entry->d_name;
    child.folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st;
      child.folder = fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    node.children.push_back(std::move(child));
  }
  closedir(folder);
  for (TreeEntry& child : node.children) {
    if (!child.folder) continue;
    MString const childPath = JoinForMessage(path, child.name);
    Descriptor sub(OpenFolderAt(fd, child.name.c_str()));
    if (sub.Get() < 0) MThrow(0, "Could not access path \"{0}\" to get file list.", childPath);
    ListTree(sub.Get(), childPath, child);
  }
}

void RemoveContent(int fd, MString const& path, TreeEntry const& node) {
  for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
    if (child->folder) {
      {
        Descriptor sub(OpenFolderAt(fd, child->name.c_str()));
        if (sub.Get() < 0) MThrow(0, "Could not remove directory \"{0}\".", JoinForMessage(path, child->name));
        RemoveContent(sub.Get(), JoinForMessage(path, child->name), *child);
      }
      if (unlinkat(fd, child->name.c_str(), AT_REMOVEDIR) != 0) {
        MThrow(0, "Could not remove directory \"{0}\".", JoinForMessage(path, child->name));
      }
    } else if (unlinkat(fd, child->name.c_str(), 0) != 0) {
      MThrow(0, "Could not delete file \"{0}\".", JoinForMessage(path, child->name));
    }
  }
}

void DeleteTree(MString const& path, MString const& corrected) {
  std::string s;
  int fd = -1;
  if (ToSystemPath(corrected, s)) fd = open(s.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  Descriptor top(fd);
  if (top.Get() < 0) MThrow(0, "Could not access path \"{0}\" to get file list.", corrected);
  TreeEntry tree;
  ListTree(top.Get(), corrected, tree);
  RemoveContent(top.Get(), corrected, tree);
  MFile::DeleteDir(path);
}

}  // namespace

void MFile::CopyFile(MString const& source, MString const& target) {
  MFileStream in(source, OpenRead);
  // Replacing the target deletes it first: were it the source, the content would be gone.
  if (IsSameFile(source, target)) {
    MThrow(257, "File \"{0}\" could not be created. Make sure there is no write-protected file already existing.",
                    GetCorrectPath(target));
  }
  MFileStream out(target, MSet<unsigned char>(OpenWrite | OpenCreate));
  in.CopyTo(out);
  out.Close();
  in.Close();
  try {
    SetFileAttributes(target, 0755);
  } catch (...) {
  }
}

void MFile::Copy(MString const& source, MString const& target) { CopyTree(source, target, false); }

void MFile::Copy(MString const& source, MString const& target, MStringList const& relativePaths) {
  if (GetKind(GetCorrectPath(source)) != Kind::Folder) {
    CopyEntry(source, target);
    return;
  }
  CreatePath(target);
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

void MFile::Move(MString const& source, MString const& target) { MoveTree(source, target, false); }

void MFile::Delete(MString const& path, char) {
  MString const corrected = GetCorrectPath(path);
  // An empty or unset path, "~" without HOME, "//" or "/a/.." all come to the root.
  if (MFileSystem::IsRootFolder(corrected)) MThrow(0, "Could not remove directory \"{0}\".", path);
  if (GetKind(corrected) == Kind::Folder) {
    DeleteTree(path, corrected);
  } else {
    DeleteFile(path);
  }
}
