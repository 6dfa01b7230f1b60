// The installer copy beside an installed product: made by the installation, refreshed later.
#include <stdlib.h>

#include <string>

#include "core/MError.h"
#include "core/MGuard.h"
#include "core/MLocale.h"
#include "installer/MSetupApplication.h"
#include "installer/MSetupSleep.h"
#include "installer/MSetupTransaction.h"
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

// Copies bundle without its data file to a copy where none stands and gives the copied setup.bin
// mode 0755 (a failure of that alone is ignored). Copy errors throw.
void CopyBundle(MString const& bundle, MString const& copy) {
  MStringList excluded;
  excluded.Add(MString("Contents/Resources/setup.dat"));
  MFile::CopyExcept(bundle, copy, excluded);
  // Never writable by others: the copy runs as root.
  MGuarded("Set setup attributes", [&] {
    MFile::SetFileAttributes(MPathFormat<0>::AppendPath(copy, MString("Contents/MacOS/setup.bin")), 0755);
  });
}

}  // namespace

void MCopyInstallerBundle(MString const& bundle, MString const& copy, MSetupTransaction& transaction) {
  // Copying a bundle onto itself would truncate every file before reading it.
  if (IsSameObject(bundle, copy)) return;
  if (!MFile::Exists(copy)) {
    transaction.AddTree(copy);
    // Its identity before its content: a run stopped while it copies leaves a tree the next run
    // can show is the one it made.
    MFile::CreatePath(copy);
    transaction.AddMade(copy);
    CopyBundle(bundle, copy);
    return;
  }
  MStringList entries;
  MFile::GetFileList(1, 1, bundle, bundle, 1, entries);
  for (int i = 0; i < entries.GetCount(); ++i) {
    if (MLocale::CompareStringsNoCS(entries[i], MString("Contents/Resources/setup.dat")) == 0) continue;
    MString const from = MPathFormat<0>::AppendPath(bundle, entries[i]);
    MString const to = MPathFormat<0>::AppendPath(copy, entries[i]);
    bool const folder = MFile::IsDirectory(from);
    if (!MFile::Exists(to)) {
      if (folder) {
        transaction.AddFolder(to);
        MFile::CreatePath(to);
      } else {
        transaction.AddNew(to);
        MFile::Copy(from, to);
      }
    } else if (folder != MFile::IsDirectory(to)) {
      // A folder for a file or the other way round would fail only once the run commits.
      MThrow(257, "File \"{0}\" could not be created. Make sure there is no write-protected file already existing.",
             to);
    } else if (!folder) {
      // Copied with mode 0755, as the copy's setup.bin must be.
      transaction.AddStaged(to);
      MString const staged = MPathFormat<0>::AppendPath(MPathFormat<0>::ExtractPath(to),
                                                        MSetupTransaction::TempName(MPathFormat<0>::ExtractFileName(to)));
      try {
        MFile::Copy(from, staged);
      } catch (MException& e) {
        // The staged name is hidden: the user knows the file it replaces.
        e.message.ReplaceAll(MFile::GetCorrectPath(staged), MFile::GetCorrectPath(to));
        throw;
      }
    }
  }
}

void MReplaceInstallerCopy(MString const& bundle, MString const& copy) {
  // The copy is the installation's uninstaller: a refresh that fails half way leaves it as it was.
  MSetupTransaction transaction;
  MCopyInstallerBundle(bundle, copy, transaction);
  transaction.Commit();
}

void MRefreshInstallerCopy(MString const& bundle, MString const& folder) {
  MString name("setup");
  MString const copy = MPathFormat<0>::AppendPath(folder, name << MFile::PostfixEXE);
  for (int attempt = 0; attempt < 10000; ++attempt) {
    try {
      MReplaceInstallerCopy(bundle, copy);
      return;
    } catch (MException&) {
      MSetupSleep(1000);
    }
  }
}
