#pragma once

#include "core/MString.h"

// The registrations of the folders the installer builds on, lowest layer first: their XML
// keywords, hooks and factories. The program calls it once before its first window; a second call
// does nothing.
void MRegisterSetupLayers();

// An installed copy of the installer (a bundle named setup.app without installer data) started
// in a folder without "setup.state" but with the lock file its uninstaller takes: that
// uninstallation was stopped after it had removed the record (or an installation before it was
// written). This tells what is left in the folder, removing nothing, and answers true; false,
// doing nothing, for any other start. GUI thread.
bool MTellStoppedUninstallation(MString const& bundle);
