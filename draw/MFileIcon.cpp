// MFile::GetFileIcon lives here, above io/, because it needs the PNG loader of MBitmap.

#include "core/MException.h"
#include "draw/MBitmap.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MPathFormat.h"

namespace {

// Icons are found while browsing, possibly as root, in folders anybody may write: a file or a
// picture larger than any icon is refused before it is decoded.
constexpr long long MaxIconFileSize = 1 << 20;
constexpr unsigned MaxIconSide = 1024;

// Opens the icon and checks its length and the size its PNG header gives; false refuses it.
bool IsIconSized(MFileStream& stream) {
  if (stream.GetSize() > MaxIconFileSize) return false;
  unsigned char header[24];
  if (stream.Read(header, sizeof header) != static_cast<int>(sizeof header)) return false;
  stream.Seek(0, MStream::Begin);
  // Signature (8), chunk length (4), "IHDR" (4), width and height big-endian.
  static unsigned char const signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  for (int i = 0; i < 8; ++i)
    if (header[i] != signature[i]) return false;
  if (header[12] != 'I' || header[13] != 'H' || header[14] != 'D' || header[15] != 'R') return false;
  auto word = [&](int at) {
    return (unsigned(header[at]) << 24) | (unsigned(header[at + 1]) << 16) | (unsigned(header[at + 2]) << 8) |
           unsigned(header[at + 3]);
  };
  return word(16) <= MaxIconSide && word(20) <= MaxIconSide;
}

}  // namespace

void MFile::GetFileIcon(MString const& path, MBitmap& bitmap, int) {
  if (!IsDirectory(path)) return;
  MString folder = GetCorrectPath(path);
  // The root itself is not searched.
  while (!(folder.GetLength() == 1 && folder[0].code == '/')) {
    const MString icon = MPathFormat<0>::AppendPath(folder, DirectoryIconFileName);
    if (Exists(icon)) {
      // The file stream opens without blocking and reads regular files only: a FIFO or a device
      // of that name fails at the open, leaves the bitmap alone, and the parent is tried.
      try {
        MFileStream stream(icon, MSet<unsigned char>(OpenRead));
        if (IsIconSized(stream)) {
          bitmap.LoadPNG(stream);
          return;
        }
      } catch (MException const&) {}
    }
    MString parent = MPathFormat<0>::ExtractPath(folder);
    if (parent.GetLength() >= folder.GetLength()) return;
    folder = parent;
  }
}
