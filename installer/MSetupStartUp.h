#pragma once

// The registrations of the folders the installer builds on, lowest layer first: their XML
// keywords, hooks and factories. The program calls it once before its first window; a second call
// does nothing.
void MRegisterSetupLayers();
