#pragma once

// The paths the uninstaller's removal compares, shared by its files (installer/MUninstallation.cpp,
// installer/MUninstallLastSteps.cpp). Included by those files alone.

#include <string>

#include "core/MString.h"

namespace MUninstallPaths {

// The path corrected and normalized, as the system receives it; false when it cannot be.
bool Normalized(MString const& path, std::string& out);
// The path of an entry in a normalized folder.
std::string Join(std::string const& folder, std::string const& name);

}  // namespace MUninstallPaths
