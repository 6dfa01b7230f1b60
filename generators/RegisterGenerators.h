#pragma once

// Provides the XML keyword of the generators' value type ("signalgeneratorshape") to the control
// registry; a second call does nothing.
void RegisterGenerators();
