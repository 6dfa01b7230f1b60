#include "draw/MFontFile.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

unsigned long ReadFontStream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  // A count of 0 is a seek, where a non-zero answer is the error.
  if (count == 0) return offset > stream->size ? 1 : 0;
  int const fd = stream->descriptor.value;
  unsigned long done = 0;
  while (done < count) {
    ssize_t const n = pread(fd, buffer + done, count - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<unsigned long>(n);
  }
  return done;
}

void CloseFontStream(FT_Stream stream) {
  close(stream->descriptor.value);
  delete stream;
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
  struct stat st;
  if (!library || fstat(fd, &st) != 0) {
    close(fd);
    return FT_Err_Cannot_Open_Resource;
  }
  auto* stream = new FT_StreamRec{};
  stream->descriptor.value = fd;
  stream->size = static_cast<unsigned long>(st.st_size);
  stream->read = ReadFontStream;
  stream->close = CloseFontStream;
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = stream;
  // FreeType calls close on a stream given this way, whether the face opens or not.
  return FT_Open_Face(library, &args, 0, face);
}
