// MFile::GetFileIcon lives here, above io/, because it needs the PNG loader of MBitmap.

#include "core/MException.h"
#include "draw/MBitmap.h"
#include "io/MFile.h"
#include "io/MPathFormat.h"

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
        bitmap.LoadPNG(icon);
        return;
      } catch (MException const&) {}
    }
    MString parent = MPathFormat<0>::ExtractPath(folder);
    if (parent.GetLength() >= folder.GetLength()) return;
    folder = parent;
  }
}
