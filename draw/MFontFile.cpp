#include "draw/MFontFile.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>

namespace {

// The mapping a face reads from, released by the face's finalizer when FreeType ends the face.
struct FontMapping {
  void* address;
  std::size_t size;
};

void ReleaseFontMapping(void* object) {
  FT_Face const face = static_cast<FT_Face>(object);
  auto* mapping = static_cast<FontMapping*>(face->generic.data);
  munmap(mapping->address, mapping->size);
  delete mapping;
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
  // Mapped, as FreeType maps a file it opens itself: the face reads the same bytes in the same way.
  struct stat st;
  if (!library || fstat(fd, &st) != 0 || st.st_size <= 0) {
    close(fd);
    return FT_Err_Cannot_Open_Stream;
  }
  std::size_t const size = static_cast<std::size_t>(st.st_size);
  void* const address = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (address == MAP_FAILED) return FT_Err_Cannot_Open_Stream;
  int error = FT_New_Memory_Face(library, static_cast<FT_Byte const*>(address), static_cast<FT_Long>(size), 0, face);
  // Given a path, FreeType answers data that no driver takes, even a file too short for any, with
  // "unknown format" after a last look for a Mac resource fork beside the file (never made here).
  if (error == FT_Err_Invalid_Stream_Operation || error == FT_Err_Cannot_Open_Stream)
    error = FT_Err_Unknown_File_Format;
  if (error) {
    munmap(address, size);
    return error;
  }
  (*face)->generic.data = new FontMapping{address, size};
  (*face)->generic.finalizer = ReleaseFontMapping;
  return 0;
}
