#include "draw/MFontFile.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// A font file's bytes, mapped once and shared by every face read from them; unmapped with its
// last user (a face, or the list of kept files below).
struct FontMapping {
  void* address = nullptr;
  std::size_t size = 0;
  std::atomic<int> users{1};
  // The file as it was when mapped.
  dev_t device = 0;
  ino_t inode = 0;
  struct timespec modified {};

  bool IsFile(struct stat const& st) const {
    return st.st_dev == device && st.st_ino == inode && static_cast<std::size_t>(st.st_size) == size &&
           st.st_mtim.tv_sec == modified.tv_sec && st.st_mtim.tv_nsec == modified.tv_nsec;
  }
};

void ReleaseMapping(FontMapping* mapping) {
  if (mapping->users.fetch_sub(1) != 1) return;
  munmap(mapping->address, mapping->size);
  delete mapping;
}

void ReleaseFontMapping(void* object) {
  ReleaseMapping(static_cast<FontMapping*>(static_cast<FT_Face>(object)->generic.data));
}

// Maps the descriptor's file and closes the descriptor; null when it cannot be mapped.
FontMapping* MapFontFile(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size <= 0) {
    close(fd);
    return nullptr;
  }
  std::size_t const size = static_cast<std::size_t>(st.st_size);
  // Mapped, as FreeType maps a file it opens itself: the face reads the same bytes in the same way.
  void* const address = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (address == MAP_FAILED) return nullptr;
  auto* mapping = new FontMapping;
  mapping->address = address;
  mapping->size = size;
  mapping->device = st.st_dev;
  mapping->inode = st.st_ino;
  mapping->modified = st.st_mtim;
  return mapping;
}

// A face of the mapping, which it then uses; the mapping is left alone on failure.
int FaceOfMapping(FT_LibraryRec_* library, FontMapping* mapping, FT_FaceRec_** face) {
  int error = FT_New_Memory_Face(library, static_cast<FT_Byte const*>(mapping->address),
                                 static_cast<FT_Long>(mapping->size), 0, face);
  // Given a path, FreeType answers data that no driver takes, even a file too short for any, with
  // "unknown format" after a last look for a Mac resource fork beside the file (never made here).
  if (error == FT_Err_Invalid_Stream_Operation || error == FT_Err_Cannot_Open_Stream)
    error = FT_Err_Unknown_File_Format;
  if (error) return error;
  (*face)->generic.data = mapping;
  (*face)->generic.finalizer = ReleaseFontMapping;
  return 0;
}

// The files faces were opened from by path: a process asks for the same few faces again and
// again (every style asks for its fonts), and a kept file is read again only when it changed.
struct KeptFontFiles {
  std::mutex lock;
  std::vector<std::pair<std::string, FontMapping*>> files;

  KeptFontFiles() = default;
  KeptFontFiles(KeptFontFiles const&) = delete;
  KeptFontFiles& operator=(KeptFontFiles const&) = delete;
  ~KeptFontFiles() {
    for (auto& file : files) ReleaseMapping(file.second);
  }
  // A new user of the file kept for path, when the path still names that file.
  FontMapping* Find(std::string const& path, struct stat const& st) {
    std::lock_guard<std::mutex> const hold(lock);
    for (auto& file : files) {
      if (file.first != path) continue;
      if (!file.second->IsFile(st)) return nullptr;
      file.second->users.fetch_add(1);
      return file.second;
    }
    return nullptr;
  }
  void Keep(std::string const& path, FontMapping* mapping) {
    std::lock_guard<std::mutex> const hold(lock);
    mapping->users.fetch_add(1);
    for (auto& file : files) {
      if (file.first != path) continue;
      ReleaseMapping(file.second);
      file.second = mapping;
      return;
    }
    files.emplace_back(path, mapping);
  }
};

KeptFontFiles& KeptFiles() {
  static KeptFontFiles kept;
  return kept;
}

}  // namespace

int MOpenFontFile(MString const& path, bool followLink) {
  MCHARBuffer const utf8 = path.GetUTF8(true);
  if (!utf8.GetBytes()) return -1;
  int const fd = open(utf8.GetBytes(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW));
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

int MOpenFontFace(FT_LibraryRec_* library, int fd, FT_FaceRec_** face) {
  if (!library) {
    close(fd);
    return FT_Err_Cannot_Open_Stream;
  }
  FontMapping* const mapping = MapFontFile(fd);
  if (!mapping) return FT_Err_Cannot_Open_Stream;
  int const error = FaceOfMapping(library, mapping, face);
  if (error) ReleaseMapping(mapping);
  return error;
}

int MOpenKeptFontFace(FT_LibraryRec_* library, MString const& path, FT_FaceRec_** face) {
  MCHARBuffer const utf8 = path.GetUTF8(true);
  if (!utf8.GetBytes()) return FT_Err_Cannot_Open_Resource;
  std::string const bytes = utf8.GetBytes();
  struct stat st;
  FontMapping* mapping = nullptr;
  // The path still names the kept file (a link is looked through, as the opening below follows it).
  if (library && stat(bytes.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mapping = KeptFiles().Find(bytes, st);
  bool const fresh = mapping == nullptr;
  if (fresh) {
    int const fd = MOpenFontFile(path, true);
    if (fd < 0) return FT_Err_Cannot_Open_Resource;
    if (!library) {
      close(fd);
      return FT_Err_Cannot_Open_Stream;
    }
    mapping = MapFontFile(fd);
    if (!mapping) return FT_Err_Cannot_Open_Stream;
  }
  int const error = FaceOfMapping(library, mapping, face);
  if (error) {
    ReleaseMapping(mapping);
    return error;
  }
  if (fresh) KeptFiles().Keep(bytes, mapping);
  return 0;
}
