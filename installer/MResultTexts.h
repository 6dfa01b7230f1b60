#pragma once

#include "core/MString.h"

class MException;

// What the end of an installation or of an update tells the user of what it left: one wording
// for the installer's pages and the update manager's boxes. Pure functions; any thread.

enum class MFailedRun { Installation, Update };

// What the user can do about a failure: make room (a full disk or quota), download the installer
// again (its data or bundle is damaged), or choose again.
enum class MFailureCause { Other, NoRoom, DamagedInstaller };

// The cause of a failure as far as the advice goes: writeError is the system's error number of
// the run's last failed write (MWriteFailure), 0 when none failed.
MFailureCause MFailureCauseOf(MException const& e, int writeError);

// The box of a failed run: its cause, then that it failed and what is left of it. nothingLeft: the
// run took back everything it wrote (its transaction's GiveUp held); else what could not be
// removed is in folder. name: the update that failed (unused for an installation). For an
// installation, overEarlier: it was to replace an earlier installation in folder, which stays; why
// gives the advice.
MString MFailureText(MFailedRun run, MString const& cause, bool nothingLeft, MString const& folder,
                     MString const& name = MString(), MFailureCause why = MFailureCause::Other,
                     bool overEarlier = false);

// The box of a run that failed past its commit: its cause, then that what it installed has taken
// effect in folder and that the next run finishes what is left (the commit's journal stays).
MString MUnfinishedText(MFailedRun run, MString const& cause, MString const& folder, MString const& name = MString());

// The sentence added to the end of a run that stands when an old copy of a file it replaced could
// not be removed (path: the first one left): the run's journal stays, and the next run removes it.
MString MBackupLeftText(MString const& path);

// The files the user chose to skip with Ignore, as lines of a result: the sentence, then each
// file (the first MShownSkippedFiles of them) and how many more. None for none.
inline constexpr int MShownSkippedFiles = 20;
MStringList MSkippedFilesLines(MStringList const& skipped);
