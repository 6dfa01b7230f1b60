#pragma once

#include <cstddef>
#include <vector>

#include "core/MString.h"

class MFileLock;
class MXmlItem;

// One run at a time on a download or an installed product: the lock of its state file (a lock
// file beside it, see MFileLock), taken at the run's start and held until it ends. True when the
// run goes on: with the lock held, or without it when this run may not make the lock file (a
// user's run on a folder of root's, which it cannot change either). False when another run holds
// it, after an information box tells the user that the work is already under way, or when the
// lock file cannot be had, after an error box with the reason (another user's item standing at the
// lock file's name is told as such, with the advice to pick another folder): the run then ends
// without touching anything. GUI thread. With the lock, what a run stopped half way left is first
// finished or undone; madeByStoppedRun, when given, gets the folders that run made which hold the
// lock (see MSetupTransaction::Recover), for this run to take as made by itself: the journal stays,
// listing just them, for this run's transaction to adopt, or for MLetGoOfLock to remove once the
// lock file has gone. definition: the run's, when known, whose objects bound the journal a
// stopped installation of it left.
bool MTakeRunLock(MFileLock& lock, MString const& stateFile, std::vector<MString>* madeByStoppedRun = nullptr,
                  MXmlItem const* definition = nullptr);
// MTakeRunLock on the installed product in the current folder ("setup.state"), whose state the
// uninstaller and the update manager change; another folder is no way out for them.
bool MTakeInstallationLock(MFileLock& lock, std::vector<MString>* madeByStoppedRun = nullptr);

// What MTakeRunLock does once it holds the lock: the run stopped half way there is finished or
// undone, and where no record stands then, the registry's entries that name the folder go. A
// journal that stays (this run may not write over it, or memory cannot judge it) lets go of the
// lock and throws why.
void MFinishStoppedRun(MFileLock& lock, MString const& stateFile, std::vector<MString>* madeByStoppedRun = nullptr,
                       MXmlItem const* definition = nullptr);

// A run stopped in the folder before its record stood (an installation) or after it went (an
// uninstallation) is finished or undone, and the lock file that no record stands beside goes: all
// only under the lock, so a run at work there now is left alone. The folders the stopped run made
// that hold the lock go again while empty, as they would have with it (with no journal, a lock
// file alone, the folder itself; so does an empty folder that the registry names, the folder of
// an uninstallation stopped before it went), and the registry's entries that name the folder go.
// True when a stopped run was taken back this way: no record, no journal is left. GUI thread.
// definition: as for MTakeRunLock; standing: as for MSetupTransaction::Recover.
bool MTakeBackStoppedRun(MString const& folder, MXmlItem const* definition = nullptr, std::size_t standing = 0);

// The entries of the registry of installations that name the folder, where no record stands in
// it: an uninstallation stopped after its record went leaves them. Under the folder's lock.
void MForgetInstallationIn(MString const& folder);

// A run that leaves nothing in the folder of stateFile lets go of its lock: the lock file goes,
// then the journal beside it (one handed over or back names the folders it made until they go),
// then the lock. The journal only while the lock is held.
void MLetGoOfLock(MFileLock& lock, MString const& stateFile);
// After a stopped run was taken back under the lock and no record stands: MLetGoOfLock, then the
// folders (outermost first) go again where empty.
void MLetGoOfStoppedRun(MFileLock& lock, MString const& stateFile, std::vector<MString> const& folders);

// What the second run tells the user.
inline constexpr char const* MAlreadyUnderWayText =
    "This is already under way in another window. Please wait until it has finished.";
// What a run tells when another user's item stands at the lock file's name: {0} the item, {1} its
// folder.
inline constexpr char const* MLockNameTakenText =
    "The item \"{0}\" of another user keeps this program from using the folder \"{1}\". Another folder can be "
    "used.";
inline constexpr char const* MLockNameTakenInInstallationText =
    "The item \"{0}\" of another user keeps this program from changing the installation in \"{1}\".";
