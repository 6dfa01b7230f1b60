#pragma once

#include "core/MString.h"

class MModule;

// The program's start-up and end: the body of main, callable as a function so that tests and
// fixture programs can drive it.

// Creates the application module: the installer application (MSetupApplication) unless a test
// or fixture program installs its own factory.
using MModuleFactory = MModule* (*)();
extern MModuleFactory MModuleFactoryFunction;

// Creates the module through the factory and stores it in MModuleInstance (and in
// MApplicationInstance when that is null). Guarded: a failing factory leaves MModuleInstance null.
void MCreateModuleInstance();

// Follows argv[0] to the module's path: a bare name is looked up in PATH, symbolic links are
// followed (each link text, relative or absolute, replaces the path as it stands), the result is
// made absolute and cut at "/Contents/MacOS" (any case). False when argv[0] is empty, names no
// existing object, or leads into a cycle of links: the module's path is then left to Initialize.
bool MResolveModulePath(MString const& argv0, MString& modulePath);

// At most this many symbolic links are followed from argv[0].
inline constexpr int MMaxLinksFollowed = 40;

// Detects the processor, creates the module, sets its path and parameters, initialises it, runs
// Main and destroys it. Returns Main's result; -1 when no module could be created, or when
// Initialize or Main threw: then the error box (MShowMessageBox) shows the program's file name,
// ": " and the reason (an MException's message, a standard exception's text).
int MRunProgram(int argc, char** argv);
