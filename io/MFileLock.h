#pragma once

#include <string>

#include "core/MString.h"

// One run at a time on what a lock file stands for (a download, an installed product): an
// exclusive advisory lock (flock) on a file beside the data it guards, held from TryLock to
// Unlock or destruction. The kernel lets the lock go when the process ends however it ends, so a
// killed run never blocks the next one. The lock file is a file of its own, never the guarded
// data: data replaced by a rename would take a lock on the old file with it.
//
// The lock file is made when missing (mode 0600, handed over below the invoking user's home as
// every file the elevated program makes), reached without following a link at any step, opened
// without waiting on a pipe, and removed again when the lock is let go, so that a run leaves
// nothing behind; a run that opened the file just before it went finds that out after locking and
// takes the new one. A run removes a regular file at the lock's name only while it holds that
// file's lock itself, so it never removes another run's live lock. What is no lock file of this
// run's users (a link, a pipe, a file linked elsewhere, another user's file nobody holds) is
// replaced, but only under the lock of the folder, which every replacing starter takes, so that
// two starters never replace each other's fresh lock file. Where a user other than root and the
// running one may write to the folder (the user an elevated run acts for among them), that user
// could move a live lock file away from its name at any moment, so there the folder's lock is held
// for the whole run and keeps the runs apart. "This run's users", whose lock files stand for runs
// of this program, are root, the running user and the user an elevated run acts for.
//
// Within one process a lock is held once: a second MFileLock on the same path shares it (the
// uninstaller hands over to the update manager on the same folder), and the last one to let go
// unlocks. Failures to make or open the lock file other than those TryLock answers throw "Could
// not acquire lock." (code 0). Any thread; one MFileLock is used by one thread at a time.
class MFileLock {
public:
  MFileLock() = default;
  ~MFileLock() { Unlock(); }
  MFileLock(MFileLock const&) = delete;
  MFileLock& operator=(MFileLock const&) = delete;

  enum class Outcome {
    Held,          // held now, by this process already or taken at this call
    Busy,          // another run holds it, or a lock file of root's stands there that this run may not open
    NotPermitted,  // no lock file stands there and this run may not make one in its folder
    Occupied,      // an item of another user stands at the name (a folder, a file they hold) and stays
  };
  // Never waits long (a starter replacing an object at the name holds the folder's lock a moment).
  // Nothing is held unless the outcome is Held.
  Outcome TryLock(MString const& path);
  void Unlock();
  bool IsLocked() const { return !key_.empty(); }
  // Removes the lock file at once while the lock stays held: for a run that is about to remove
  // the folder the file lies in. A run that starts afterwards takes a new lock file at once, so
  // call it only once what the lock guards is gone.
  void RemoveFile();

private:
  std::string key_;  // the lock file's normalized path while held
};
