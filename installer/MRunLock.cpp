#include "installer/MRunLock.h"

#include <dirent.h>

#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "core/MError.h"
#include "core/MException.h"
#include "core/MGuard.h"
#include "core/MStringFormatter.h"
#include "core/MTestSeam.h"
#include "core/MTranslator.h"
#include "installer/MInstallationRecord.h"
#include "installer/MSetupTestSeam.h"
#include "installer/MSetupTransaction.h"
#include "io/MFile.h"
#include "io/MFileLock.h"
#include "io/MFileSystem.h"
#include "io/MPathFormat.h"
#include "io/MXmlItem.h"
#include "richtext/MContent.h"
#include "widgets/MMessageDialog.h"

namespace {

struct LetGoStepSeam : MTestSeam<LetGoStepSeam, void (*)(int)> {};

void AtLetGoStep(int step) {
  if (auto const seam = LetGoStepSeam::Get()) seam(step);
}

bool TakeRunLock(MFileLock& lock, MString const& stateFile, char const* occupiedText,
                 std::vector<MString>* madeByStoppedRun, MXmlItem const* definition = nullptr) {
  MString const path = MInstallationNames::LockOf(stateFile);
  try {
    switch (lock.TryLock(path)) {
      case MFileLock::Outcome::Held:
        MFinishStoppedRun(lock, stateFile, madeByStoppedRun, definition);
        return true;
      // A run without the right to make a file there (a user's run on root's installation) can
      // change nothing there either, so it goes on unlocked, as far as its rights reach.
      case MFileLock::Outcome::NotPermitted:
        return true;
      case MFileLock::Outcome::Busy:
        MShowInfo(MContent(MTranslated(MAlreadyUnderWayText), MContent::SingleLine), nullptr);
        break;
      case MFileLock::Outcome::Occupied:
        // No run is under way: another user's item stands where the lock goes, and stays there.
        MShowError(MContent(MStringFormatter(MTranslated(occupiedText))
                                .arg(MFile::GetCorrectPath(path))
                                .arg(MPathFormat<0>::ExtractPath(MFile::GetCorrectPath(stateFile)))
                                .GetString(),
                            MContent::SingleLine),
                   nullptr);
        break;
    }
  } catch (MException& e) {
    MShowError(MContent(e.message, MContent::SingleLine), nullptr);
  } catch (std::bad_alloc&) {
    lock.Unlock();
    MShowError(MContent(MTranslated("Out of memory."), MContent::SingleLine), nullptr);
  }
  return false;
}

bool NormalizedFolder(MString const& path, std::string& out) {
  return MFileSystem::NormalizePath(MFile::GetCorrectPath(path), out) && out != "/";
}

bool HoldsNothing(MString const& folder) {
  std::string path;
  DIR* listing = NormalizedFolder(folder, path) ? opendir(path.c_str()) : nullptr;
  if (!listing) return false;
  bool empty = true;
  while (dirent const* entry = readdir(listing))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) empty = false;
  closedir(listing);
  return empty;
}

// Whether an entry of the registry of installations names the folder.
bool IsRegistered(MString const& folder) {
  std::string wanted, named;
  if (!NormalizedFolder(folder, wanted)) return false;
  bool found = false;
  MGuarded("Installations XML", [&] {
    MXmlItem registry;
    registry.Load(MFile::GetSystemInstallationFile());
    for (int i = 0; i < registry.GetSubItemCount() && !found; ++i)
      found = NormalizedFolder(registry.GetSubItemAt(i)->GetAttribute(MString("path"), MString()), named) &&
              named == wanted;
  });
  return found;
}

}  // namespace

void MFinishStoppedRun(MFileLock& lock, MString const& stateFile, std::vector<MString>* madeByStoppedRun,
                       MXmlItem const* definition) {
  bool shortOfMemory = false;
  bool handedOver = false;
  MString refused;
  std::vector<MString> kept =
      MSetupTransaction::Recover(MSetupTransaction::JournalPath(stateFile), {}, &shortOfMemory, &refused, definition, 0,
                                 madeByStoppedRun ? &handedOver : nullptr);
  // A journal not judged is no journal done with: this run may not write over it.
  if (shortOfMemory) refused = MTranslated("Out of memory.");
  if (!refused.IsEmpty()) {
    lock.Unlock();
    MThrowText(refused, 0);
  }
  if (madeByStoppedRun) *madeByStoppedRun = std::move(kept);
  // An uninstallation it finished leaves no record, and its entry names none (a download's state
  // is no installation's).
  MString const folder = MPathFormat<0>::ExtractPath(stateFile);
  if (MFileSystem::IsSameText(MInstallationRecord::PathIn(folder), stateFile)) MForgetInstallationIn(folder);
}

#if M_TEST_SEAMS
void MSetLetGoStepForTests(void (*step)(int)) { LetGoStepSeam::Set(step); }
#endif

void MForgetInstallationIn(MString const& folder) {
  std::string wanted, named;
  if (!NormalizedFolder(folder, wanted) || MFile::Exists(MInstallationRecord::PathIn(folder)) || !IsRegistered(folder))
    return;
  MGuarded("Store installations XML", [&] {
    MFile::ChangeSystemInstallations([&](MXmlItem& registry) {
      bool changed = false;
      for (int i = registry.GetSubItemCount() - 1; i >= 0; --i) {
        MXmlItem* const entry = registry.GetSubItemAt(i);
        if (NormalizedFolder(entry->GetAttribute(MString("path"), MString()), named) && named == wanted) {
          entry->Delete();
          changed = true;
        }
      }
      return changed;
    });
  });
}

bool MTakeBackStoppedRun(MString const& folder, MXmlItem const* definition, std::size_t standing) {
  MString const state = MInstallationRecord::PathIn(folder);
  MString const journal = MSetupTransaction::JournalPath(state);
  MString const lockPath = MInstallationNames::LockOf(state);
  bool const journaled = MFile::Exists(journal);
  if (MFile::Exists(state)) return false;
  // An empty folder that the registry still names holds nothing of the user's: an uninstallation
  // removes the entry of a folder it made only once the folder went.
  if (!journaled && !MFile::Exists(lockPath) && !(HoldsNothing(folder) && IsRegistered(folder))) return false;
  MFileLock lock;
  try {
    if (lock.TryLock(lockPath) != MFileLock::Outcome::Held) return false;
  } catch (MException&) {
    return false;  // the run that needs the lock tells what keeps it
  }
  bool handedOver = false;
  std::vector<MString> folders =
      MSetupTransaction::Recover(journal, {}, nullptr, nullptr, definition, standing, &handedOver);
  // A run that stood after all (its journal finished it) keeps its lock file with its record.
  if (MFile::Exists(state) || (!handedOver && MFile::Exists(journal))) return false;
  // A folder a run left with nothing but its lock file in it (one stopped before its journal
  // listed the folder) was that run's own.
  if (!journaled) folders.push_back(folder);
  MForgetInstallationIn(folder);
  MLetGoOfStoppedRun(lock, state, folders);
  return true;
}

void MLetGoOfLock(MFileLock& lock, MString const& stateFile) {
  // The lock file first, then the journal, which names the folders until they go.
  if (lock.IsLocked()) {
    AtLetGoStep(0);
    lock.RemoveFile();
    AtLetGoStep(1);
    MSetupTransaction::RemoveJournalAt(MSetupTransaction::JournalPath(stateFile));
  }
  lock.Unlock();
}

void MLetGoOfStoppedRun(MFileLock& lock, MString const& stateFile, std::vector<MString> const& folders) {
  MLetGoOfLock(lock, stateFile);
  for (auto at = folders.rbegin(); at != folders.rend(); ++at) {
    try {
      MFile::DeleteDir(*at);
    } catch (MException&) {
      // Holds something after all: it stays.
    }
  }
}

bool MTakeRunLock(MFileLock& lock, MString const& stateFile, std::vector<MString>* madeByStoppedRun,
                  MXmlItem const* definition) {
  return TakeRunLock(lock, stateFile, MLockNameTakenText, madeByStoppedRun, definition);
}

bool MTakeInstallationLock(MFileLock& lock, std::vector<MString>* madeByStoppedRun) {
  MString const stateFile = MInstallationRecord::PathIn(MFile::GetCurrentPath());
  return TakeRunLock(lock, stateFile, MLockNameTakenInInstallationText, madeByStoppedRun);
}
