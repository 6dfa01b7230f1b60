// The installer copy beside an installed product: made by the installation, refreshed later.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/MError.h"
#include "core/MGuard.h"
#include "core/MLocale.h"
#include "core/MStringFormatter.h"
#include "core/MTranslator.h"
#include "installer/MInstallationRecord.h"
#include "installer/MRunLock.h"
#include "installer/MSetupApplication.h"
#include "installer/MSetupSleep.h"
#include "installer/MSetupTransaction.h"
#include "io/MFile.h"
#include "io/MFileLock.h"
#include "io/MFileStream.h"
#include "io/MFileSystem.h"
#include "io/MInstallationNames.h"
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

[[noreturn]] void ThrowCopyNotCreated(MString const& path) {
  MThrow(257, "File \"{0}\" could not be created. Make sure there is no write-protected file already existing.",
         MFile::GetCorrectPath(path));
}

// One file of the copy written as the installation writes any other: listed before it is made,
// made exclusively with its mode, its identity recorded where others may write its folder (so
// that an undo takes it there too); over a file that stands it goes to its staged name, which the
// commit renames. Whatever stands at the staged name is no run's and stays.
void CopyFileInto(MString const& from, MString const& to, bool replacing, MSetupTransaction& transaction) {
  MFile::HeldFolder const into = MFile::HoldPath(MPathFormat<0>::ExtractPath(to));
  MString const entry = MPathFormat<0>::ExtractFileName(to);
  MString const made = replacing ? MSetupTransaction::TempName(entry) : entry;
  std::string name, path, madeName, madePath;
  if (!into.IsOpen() || !into.GetEntryPath(entry, name, path) || !into.GetEntryPath(made, madeName, madePath))
    ThrowCopyNotCreated(to);
  struct stat st;
  bool const taken = fstatat(into.GetDescriptor(), madeName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  auto const throwTaken = [&] {
    if (!replacing) ThrowCopyNotCreated(to);
    MString text = MStringFormatter(MTranslated("File \"{0}\" could not be created. Make sure there is no "
                                                "write-protected file already existing."))
                       .arg(MFile::GetCorrectPath(to))
                       .GetString();
    text << " "
         << MStringFormatter(MTranslated(MSideNameTakenText))
                .arg(MPathFormat<0>::AppendPath(MPathFormat<0>::ExtractPath(MFile::GetCorrectPath(to)), made))
                .GetString();
    MThrowText(text, 257);
  };
  if (taken) throwTaken();
  if (replacing)
    transaction.AddStagedIn(into.GetDescriptor(), path);
  else
    transaction.AddNewIn(into.GetDescriptor(), path);
  MFileStream target;
  // Its mode from the start: the copy's program runs as it is made, whole or not at all.
  if (!target.CreateNew(into, made, 0755)) throwTaken();
  transaction.AddMadeFile(target.GetDescriptor());
  try {
    MFileStream source(from, OpenRead);
    std::vector<char> block(1 << 16);
    for (int n; (n = source.Read(block.data(), static_cast<int>(block.size()))) > 0;) target.Write(block.data(), n);
    fchmod(target.GetDescriptor(), 0755);
    target.Close();
  } catch (MException& e) {
    // The staged name is hidden: the user knows the file it replaces.
    e.message.ReplaceAll(MFile::GetCorrectPath(MPathFormat<0>::AppendPath(MPathFormat<0>::ExtractPath(to), made)),
                         MFile::GetCorrectPath(to));
    throw;
  }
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
    bool const exists = MFile::Exists(to);
    if (!exists && folder) {
      transaction.AddFolder(to);
      MFile::CreatePath(to);
    } else if (exists && folder != MFile::IsDirectory(to)) {
      // A folder for a file or the other way round would fail only once the run commits.
      MThrow(257, "File \"{0}\" could not be created. Make sure there is no write-protected file already existing.",
             to);
    } else if (!folder) {
      CopyFileInto(from, to, exists, transaction);
    }
  }
}

void MReplaceInstallerCopy(MString const& bundle, MString const& copy) {
  // The copy is the installation's uninstaller: it changes only under the installation's lock (the
  // caller's, when it holds it), through the installation's journal, so that a refresh that fails
  // or is killed half way is undone or finished by the next run that takes the lock, and an old
  // file its commit cannot remove stays named there until that run removes it.
  MString const record = MInstallationRecord::PathIn(MPathFormat<0>::ExtractPath(copy));
  MFileLock lock;
  switch (MFileLock::Outcome const outcome = lock.TryLock(MInstallationNames::LockOf(record))) {
    case MFileLock::Outcome::Held:
    case MFileLock::Outcome::NotPermitted: {
      bool const held = outcome == MFileLock::Outcome::Held;
      std::vector<MString> made;
      if (held) MFinishStoppedRun(lock, record, &made);
      // No installation stands here (a stopped uninstallation has just been finished): a copy would
      // be an uninstaller of nothing. Nothing is written; the lock file, the journal and the
      // folders the stopped run made go as that run would have removed them.
      if (!MFile::Exists(record)) {
        if (held) MLetGoOfStoppedRun(lock, record, made);
        return;
      }
      // A run that may not make the lock file may not make the journal beside it either: its
      // list stays in memory, as far as its rights reach.
      MSetupTransaction transaction(held ? MSetupTransaction::JournalPath(record) : MString());
      MCopyInstallerBundle(bundle, copy, transaction);
      transaction.Commit();
      return;
    }
    case MFileLock::Outcome::Busy:
      MThrowText(MTranslated(MAlreadyUnderWayText), 0);
    case MFileLock::Outcome::Occupied:
      MThrow(0, MLockNameTakenInInstallationText, MFile::GetCorrectPath(MInstallationNames::LockOf(record)),
             MPathFormat<0>::ExtractPath(MFile::GetCorrectPath(record)));
  }
}

void MRefreshInstallerCopy(MString const& bundle, MString const& folder) {
  MString name("setup");
  MString const copy = MPathFormat<0>::AppendPath(folder, name << MFile::PostfixEXE);
  // Another run at work on the installation holds its lock: this one waits for it like for any
  // other failure, showing nothing.
  for (int attempt = 0; attempt < 10000; ++attempt) {
    try {
      MReplaceInstallerCopy(bundle, copy);
      return;
    } catch (MException&) {
      MSetupSleep(1000);
    }
  }
}
