#include "installer/MRunLock.h"

#include <new>
#include <utility>

#include "core/MError.h"
#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MTranslator.h"
#include "installer/MInstallationRecord.h"
#include "installer/MSetupTransaction.h"
#include "io/MFile.h"
#include "io/MFileLock.h"
#include "io/MPathFormat.h"
#include "richtext/MContent.h"
#include "widgets/MMessageDialog.h"

namespace {

bool TakeRunLock(MFileLock& lock, MString const& stateFile, char const* occupiedText,
                 std::vector<MString>* madeByStoppedRun) {
  MString path = stateFile;
  path << ".lock";
  try {
    switch (lock.TryLock(path)) {
      case MFileLock::Outcome::Held:
        // What a run stopped half way left is finished or undone before this one reads the state.
        {
          bool shortOfMemory = false;
          MString refused;
          std::vector<MString> kept =
              MSetupTransaction::Recover(MSetupTransaction::JournalPath(stateFile), {}, &shortOfMemory, &refused);
          // A journal not judged is no journal done with: this run may not write over it.
          if (shortOfMemory) throw std::bad_alloc();
          if (!refused.IsEmpty()) {
            lock.Unlock();
            MThrowText(refused, 0);
          }
          if (madeByStoppedRun) *madeByStoppedRun = std::move(kept);
        }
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

}  // namespace

bool MTakeRunLock(MFileLock& lock, MString const& stateFile, std::vector<MString>* madeByStoppedRun) {
  return TakeRunLock(lock, stateFile, MLockNameTakenText, madeByStoppedRun);
}

bool MTakeInstallationLock(MFileLock& lock) {
  MString const stateFile = MInstallationRecord::PathIn(MFile::GetCurrentPath());
  return TakeRunLock(lock, stateFile, MLockNameTakenInInstallationText, nullptr);
}
