#pragma once

// Installs what the styles and the window manager reach through hooks: the styles' colour
// schemes and base configuration window, and the style wizard (MWindows::StyleWizardFactory).
// A second call does nothing. Call after RegisterStyles().
void RegisterPresets();
