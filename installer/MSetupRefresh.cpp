// The installer copy beside an installed product: made by the installation, refreshed later.
#include <stdlib.h>

#include <string>

#include "core/MGuard.h"
#include "installer/MSetupApplication.h"
#include "installer/MSetupSleep.h"
#include "io/MFile.h"
#include "io/MFileSystem.h"
#include "io/MPathFormat.h"

namespace {

bool IsSameObject(MString const& a, MString const& b) {
  std::string pathA, pathB;
  if (!MFileSystem::ToSystemPath(MFile::GetCorrectPath(a), pathA) ||
      !MFileSystem::ToSystemPath(MFile::GetCorrectPath(b), pathB))
    return false;
  char* realA = realpath(pathA.c_str(), nullptr);
  char* realB = realpath(pathB.c_str(), nullptr);
  bool const same = realA && realB && std::string(realA) == realB;
  free(realA);
  free(realB);
  return same;
}

}  // namespace

void MCopyInstallerBundle(MString const& bundle, MString const& copy) {
  // Copying a bundle onto itself would truncate every file before reading it.
  if (IsSameObject(bundle, copy)) return;
  MStringList excluded;
  excluded.Add(MString("Contents/Resources/setup.dat"));
  MFile::CopyExcept(bundle, copy, excluded);
  // Never writable by others: the copy runs as root.
  MGuarded("Set setup attributes", [&] {
    MFile::SetFileAttributes(MPathFormat<0>::AppendPath(copy, MString("Contents/MacOS/setup.bin")), 0755);
  });
}

void MRefreshInstallerCopy(MString const& bundle, MString const& folder) {
  MString name("setup");
  MString const copy = MPathFormat<0>::AppendPath(folder, name << MFile::PostfixEXE);
  for (int attempt = 0; attempt < 10000; ++attempt) {
    try {
      MCopyInstallerBundle(bundle, copy);
      return;
    } catch (MException&) {
      MSetupSleep(1000);
    }
  }
}
