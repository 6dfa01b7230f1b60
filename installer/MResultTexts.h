#pragma once

#include "core/MString.h"

// What the end of an installation or of an update tells the user of what it left: one wording
// for the installer's pages and the update manager's boxes. Pure functions; any thread.

enum class MFailedRun { Installation, Update };

// The box of a failed run: its cause, then that it failed and what is left of it. nothingLeft: the
// run took back everything it wrote (its transaction's RollBack held); else what could not be
// removed is in folder. name: the update that failed (unused for an installation).
MString MFailureText(MFailedRun run, MString const& cause, bool nothingLeft, MString const& folder,
                     MString const& name = MString());

// The files the user chose to skip with Ignore, as lines of a result: the sentence, then each
// file (the first MShownSkippedFiles of them) and how many more. None for none.
inline constexpr int MShownSkippedFiles = 20;
MStringList MSkippedFilesLines(MStringList const& skipped);
