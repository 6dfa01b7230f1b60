#pragma once

#include "core/MString.h"

// The registrations of the folders the installer builds on, lowest layer first: their XML
// keywords, hooks and factories. The program calls it once before its first window; a second call
// does nothing.
void MRegisterSetupLayers();

// An installed copy of the installer (a bundle named setup.app without installer data) started
// in a folder without "setup.state" but with the journal or the lock file of a run stopped there:
// an installation stopped before its record stood, or an uninstallation after its record went.
// A journal is taken first, under the lock (MTakeBackStoppedRun), its size judged by the objects
// standing in the folder (the copy holds no definition of the run): when that leaves a record (the
// run had committed it) the answer is false and the copy runs as the uninstaller; when it leaves
// nothing, the uninstallation has been completed, which is told. Else what is left is told,
// removed no further. True when the user was told; false, doing nothing else, for any other
// start. GUI thread.
bool MTellStoppedRun(MString const& bundle);
// Tells what a stopped run left in the folder once there is no record: after it was taken back
// (takenBack), nothing left is a completed uninstallation; else the items left are named. The
// folder is named as the system reaches it. GUI thread.
void MTellWhatIsLeft(MString const& folder, bool takenBack);
