#include "installer/MRunLock.h"

#include "core/MException.h"
#include "core/MTranslator.h"
#include "io/MFile.h"
#include "io/MFileLock.h"
#include "io/MPathFormat.h"
#include "richtext/MContent.h"
#include "widgets/MMessageDialog.h"

bool MTakeRunLock(MFileLock& lock, MString const& stateFile) {
  MString path = stateFile;
  path << ".lock";
  try {
    switch (lock.TryLock(path)) {
      case MFileLock::Outcome::Held:
      // A run without the right to make a file there (a user's run on root's installation) can
      // change nothing there either, so it goes on unlocked, as far as its rights reach.
      case MFileLock::Outcome::NotPermitted:
        return true;
      case MFileLock::Outcome::Busy:
        break;
    }
    MShowInfo(MContent(MTranslated(MAlreadyUnderWayText), MContent::SingleLine), nullptr);
  } catch (MException& e) {
    MShowError(MContent(e.message, MContent::SingleLine), nullptr);
  }
  return false;
}

bool MTakeInstallationLock(MFileLock& lock) {
  return MTakeRunLock(lock, MPathFormat<0>::AppendPath(MFile::GetCurrentPath(), MString("setup.state")));
}
