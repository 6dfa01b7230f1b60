// Folder listings: the iterator, the listing functions and the volume list.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/MError.h"
#include "core/MLocale.h"
#include "io/MFile.h"
#include "io/MFileFilter.h"
#include "io/MFileSystem.h"
#include "io/MPathFormat.h"

namespace {

// Whether the entry name, as a text of this system, leads back to the same entry: a '\' would be
// read as a separator, and bytes that are no UTF-8 would come back as other bytes.
bool IsNameable(char const* bytes, MString const& name) {
  // ASCII bytes decode unit for unit and encode back to themselves: such a name needs no second
  // conversion, only the look for a '\'.
  unsigned char const* p = reinterpret_cast<unsigned char const*>(bytes);
  while (*p != 0 && *p < 0x80 && *p != '\\') ++p;
  if (*p == 0) return true;
  if (*p == '\\') return false;
  // The scan above stopped at the first non-ASCII byte, so a '\' further on has not been seen yet.
  if (name.Search(MChar('\\'), 0) >= 0) return false;
  std::string again;
  return MFileSystem::ToSystemPath(name, again) && again == bytes;
}

}  // namespace

MFile::Iterator::Iterator(MString const& path, char includeFolders, char includeFiles, MFileFilter const* filter,
                          char linkedFolders)
    : path_(path),
      includeFolders_(includeFolders != 0),
      includeFiles_(includeFiles != 0),
      linkedFolders_(linkedFolders != 0),
      filter_(filter) {
  MString const corrected = GetCorrectPath(path);
  // A listing of /Volumes itself, in whatever case it is written, makes GetNext report its entries
  // as folders, whatever they are on disk.
  volumes_ = MLocale::CompareStringsNoCS(corrected, MString("/Volumes")) == 0;
  std::string s;
  DIR* folder = nullptr;
  if (MFileSystem::ToSystemPath(corrected, s)) {
    int const fd = MFileSystem::OpenReadableFolder(AT_FDCWD, s.c_str());
    if (fd >= 0) {
      // On success the stream takes over the descriptor and closedir closes it; on failure it is
      // still ours to close.
      folder = fdopendir(fd);
      if (!folder) close(fd);
    }
  }
  if (!folder) MThrow(0, "Could not access path \"{0}\" to get file list.", path);
  handle_ = folder;
}

MFile::Iterator::~Iterator() {
  if (handle_) closedir(static_cast<DIR*>(handle_));
}

// False means the end, but also a read error, as readdir returns null for both. The file argument
// may then still hold the name of an entry that was passed over.
bool MFile::Iterator::GetNext(File& file) {
  DIR* folder = static_cast<DIR*>(handle_);
  for (;;) {
    dirent const* entry = readdir(folder);
    if (!entry) return false;
    char const* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    file.name = MFileSystem::FromSystemPath(name);
    if (!IsNameable(name, file.name)) continue;
    bool directory = entry->d_type == DT_DIR;
    bool link = entry->d_type == DT_LNK;
    // Some file systems do not fill in the type, so the entry itself is asked, without following a
    // link. If that fails too, both flags stay false and the entry counts as a file.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st;
      bool const known = fstatat(dirfd(folder), name, &st, AT_SYMLINK_NOFOLLOW) == 0;
      directory = known && S_ISDIR(st.st_mode);
      link = known && S_ISLNK(st.st_mode);
    }
    file.link = false;
    if (link && linkedFolders_) {
      struct stat target;
      // Flags of 0 follow the link. A dangling link or one to a file stays a file, and without
      // linkedFolders_ so does a link to a folder.
      file.link = fstatat(dirfd(folder), name, &target, 0) == 0 && S_ISDIR(target.st_mode);
      directory = file.link;
    }
    file.directory = directory || volumes_;
    if (IsFileOk(file)) return true;
  }
}

bool MFile::Iterator::IsFileOk(File& file) {
  // The filter applies to files alone, so a recursive listing for "wav" still gets to see the
  // folders it must enter.
  if (file.directory) return includeFolders_;
  if (!includeFiles_) return false;
  return !filter_ || filter_->Accepts(file.name);
}

void MFile::GetFileList(char includeFolders, char includeFiles, MString base, MString path, char recursive,
                        MStringList& list, MFileFilter const* filter, GetFileListProgress* progress,
                        char linkedFolders) {
  path = GetCorrectPath(path);
  MString prefix;
  // The prefix decides how entries are written: with an empty base, a.wav in /music is listed as
  // /music/a.wav, otherwise relative to the base.
  if (base.IsEmpty()) {
    prefix = path;
  } else {
    base = GetCorrectPath(base);
    prefix = MPathFormat<0>::GetRelativePath(path, base);
  }
  if (IsDirectory(path)) {
    GetFileListRecursed(includeFolders, includeFiles, path, prefix, recursive, list, filter, progress, linkedFolders);
    // This sorts the whole list, including what the caller already had in it. A recursive listing
    // keeps the order of the walk.
    if (!recursive) list.list.Sort(MStringOrderNoCS());
  } else if (includeFiles && Exists(path)) {
    if (filter && !filter->Accepts(path)) return;
    list.Add(prefix);
  }
}

void MFile::GetFileListRecursed(char includeFolders, char includeFiles, MString const& folder, MString const& prefix,
                                char recursive, MStringList& list, MFileFilter const* filter,
                                GetFileListProgress* progress, char linkedFolders) {
  // Refusing a folder skips it and all below it, but the caller's loop goes on with its siblings.
  if (progress && !progress->OnFolder(folder)) return;
  // Recursion needs the folders even when they are not to be listed; the loop below then enters
  // them without adding them.
  Iterator iterator(folder, (includeFolders || recursive) ? 1 : 0, includeFiles, filter, linkedFolders);
  Iterator::File file;
  while (iterator.GetNext(file)) {
    MString const entry = MPathFormat<0>::AppendPath(prefix, file.name);
    if (file.directory) {
      if (includeFolders) list.Add(entry);
      // A link is never entered: it may lead above the listing, or round in a circle.
      if (recursive && !file.link) {
        // This level's iterator stays open meanwhile, so each level of depth holds a descriptor. A
        // subfolder that cannot be opened throws out of the whole listing, with the entries found
        // so far left in the list.
        GetFileListRecursed(includeFolders, includeFiles, MPathFormat<0>::AppendPath(folder, file.name), entry,
                            recursive, list, filter, progress, linkedFolders);
      }
    } else {
      list.Add(entry);
    }
  }
}

void MFile::GetDriveList(MStringList& list) {
  std::string table;
  if (FILE* mounts = std::fopen("/proc/self/mountinfo", "re")) {
    char buffer[4096];
    // Files in /proc do not report their size, so the table is read in pieces until nothing more
    // comes.
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, mounts)) > 0) table.append(buffer, n);
    std::fclose(mounts);
  }
  MStringList points;
  MFileSystem::ParseMountInfo(table, points);
  // Devices also mount single files (a container's /etc/hosts): only folders are volumes.
  for (int i = 0; i < points.GetCount(); ++i) {
    if (IsDirectory(points[i])) list.Add(points[i]);
  }
  list.list.Sort(MStringOrderNoCS());
}
