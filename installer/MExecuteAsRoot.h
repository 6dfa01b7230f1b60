#pragma once

#include "core/MString.h"

// Runs the program at path with administrator rights and the one argument, through pkexec (found
// along PATH, started without a shell), and relays the program's standard output to this
// process's descriptor 1 until it ends. pkexec starts "/usr/bin/env", which gives the program
// DISPLAY and XAUTHORITY (when set) and this process's HOME, and nothing else of the caller's
// environment. A relative path is taken from the working folder.
//
// Throws "Cannot run " + path when the program is no regular file this process may execute, or
// when pkexec is missing or cannot be started; "Cannot get admin rights." when pkexec (or env)
// ends with 126 or 127 (refused, cancelled, or the program could not be executed after all);
// "Cannot create authorization rights." when no pipe or process can be made. Returns after the
// program's output has ended and pkexec has been reaped; its other statuses are not reported.
// Blocks the calling thread meanwhile.
void ExecuteAsRoot(MString const& path, char const* argument);
