#include "io/MWriteFailure.h"

#include <cerrno>
#include <cstring>

#include "core/MError.h"

namespace MWriteFailure {

MString Text(MString const& path, int error) {
  if (error == 0 || error == ENOSPC || error == EDQUOT)
    return MStringFormatter(MTranslated("Error writing to file \"{0}\". Probably disk full.")).arg(path).GetString();
  // A full disk is not the cause a read-only disk, a locked file or a failing device gives.
  char buffer[256];
  char const* const words = strerror_r(error, buffer, sizeof buffer);
  return MStringFormatter(MTranslated("Error writing to file \"{0}\": {1}.")).arg(path).arg(MString(words)).GetString();
}

void Throw(MString const& path, int error) {
  Note(error);
  MThrowText(Text(path, error), 256);
}

}  // namespace MWriteFailure
