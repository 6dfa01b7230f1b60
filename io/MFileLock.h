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
// every file the elevated program makes), reached without following a link at any step, and
// removed again when the lock is let go, so that a run leaves nothing behind; a run that opened
// the file just before it went finds that out after locking and takes the new one. A starter
// removes a regular file at the lock's name only while it holds that file's lock itself, so it
// never removes another run's live lock; what is no regular file (a link, a pipe) is replaced.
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
    Busy,          // another process holds it, or a lock file stands there that this run may not open
    NotPermitted,  // no lock file stands there and this run may not make one in its folder
  };
  // Never waits. Nothing is held unless the outcome is Held.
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
