#pragma once

#include <cstddef>

#include "core/MString.h"

// Test seam of the installer's pauses between attempts (MSetupSleep: the refresh of the installer
// copy, the processing engine): they go to this function instead of the thread's sleep. Null
// restores the sleep. Test builds only.
void MSetSetupSleepForTests(void (*sleep)(int ms));

// Test seam of the update manager that the installation road opens after the wizard and the
// uninstaller's Update button starts: the function runs instead of it. Null restores the update manager. Test builds only.
void MSetSetupUpdateManagerForTests(void (*run)());

// Test seam of the downloader's clock: the absolute time in seconds since 2001-01-01 (the first
// mirror's choice and the speed of the parts) comes from this function instead of the system
// clock. Null restores the clock. Test builds only.
void MSetAbsoluteTimeForTests(double (*clock)());

// Test seam of the update manager's server port (80): requests go to this port instead. 0
// restores 80. Test builds only.
void MSetUpdateServerPortForTests(int port);

// Test seam of the uninstaller's note address: the note goes there instead of the maker's
// endpoint. Empty restores the endpoint. Test builds only.
void MSetUninstallNoteAddressForTests(MString const& address);

// Test seam of a commit's steps: before each backup link ('L') and each rename ('R') of a staged
// file, with its number among them, from 0, before the sync of the commit mark ('M', 0) and the cut
// of a mark given up ('C', 0) and the sync of what the renames did ('S', 0), and each sync the run asks for early on a thread of its own ('B', 0:
// called on that thread), the function may fail the step with the errno it returns (0: the
// step is taken); before each entry an undo takes ('U') it may only stop the process. Null
// restores the steps. Test builds only.
void MSetCommitStepForTests(int (*step)(char what, int index));

// Test seam of the uninstallation's last steps: before each, the function gets its number
// (MUninstallWindow::LastStep). Null takes it away. Test builds only.
void MSetUninstallStepForTests(void (*step)(int));

// Test seam of the journal's reading: after each block a reader was fed, the function gets the
// block's size and how many entries the reader keeps. Null takes it away. Test builds only.
void MSetJournalReadForTests(void (*read)(std::size_t fed, std::size_t kept));

// Test seam of a run's letting go of its lock (MLetGoOfLock): the function gets 0 before the lock
// file goes and 1 before the journal goes. Null takes it away. Test builds only.
void MSetLetGoStepForTests(void (*step)(int));
