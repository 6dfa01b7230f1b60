#pragma once

// Installs the textured style as the window manager's default style (MWindows::DefaultStyleFactory)
// unless a factory is installed already; a second call does nothing.
void RegisterStyles();
