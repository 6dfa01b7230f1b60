#pragma once

#include <memory>

#include "core/MLock.h"
#include "core/MString.h"
#include "io/MIOForward.h"

// The one application module, set by the program's factory and cleared by
// MDestroyModuleInstance; MApplicationInstance points to the same module. Main thread.
extern MModule* MModuleInstance;
extern MModule* MApplicationInstance;
// Taken by MDestroyModuleInstance only (unless MThread::NoWaitFor is set).
extern MLock ModuleLock;

// The built-in resource library in the program's data, set before main by the program's static
// initialisation (null and 0 while nothing is built in), and the built-in translation table (none
// in this program). The resource buffer is read in place and must live as long as the process.
extern void const* MModuleResourceBuffer;
extern int MModuleResourceBufferSize;
extern void const* MModuleTranslationBuffer;
extern int MModuleTranslationBufferSize;

// Deletes the module and clears both module pointers; nothing when there is none. Guarded.
void MDestroyModuleInstance();
// Puts the built-in blocks into the module: the resource library and the translation stream.
// Guarded.
void MLoadGlobalResources();
// Reads the module's resource with the id, itself a resource library (a style file). It is read in
// place when the module's library lies in place, which only the built-in block (living as long as
// the process) makes it, and the resource is stored uncompressed; otherwise it is copied. Throws
// "Cannot find requested resource ({0})." and the library's reading errors.
std::unique_ptr<MResourceLibrary> MLoadModuleLibrary(MModule& module, MString const& id);

// Shows a message to the user and returns when it is closed. The window system installs its alert
// box in MShowMessageBoxFunction at start-up; until then, and in programs without one, the text
// goes to standard error. Tests install a recorder.
using MMessageBoxFunction = void (*)(MString const& text);
extern MMessageBoxFunction MShowMessageBoxFunction;
void MShowMessageBox(MString const& text);
// The same with a title above the message (a failed drop's "Paste Error", say). Back ends
// install their form in MShowTitledMessageBoxFunction beside the plain one; until then both
// texts go to standard error, the title first.
using MTitledMessageBoxFunction = void (*)(MString const& title, MString const& text);
extern MTitledMessageBoxFunction MShowTitledMessageBoxFunction;
void MShowMessageBox(MString const& title, MString const& text);
// Shows the text through MShowMessageBox.
void MShowFatalError(MString const& text);
