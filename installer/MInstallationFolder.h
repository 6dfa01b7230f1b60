#pragma once

#include "core/MString.h"

// The folders an installation may go into, checked where the user chooses them (the folder page)
// and again before the processing page writes anything. GUI thread or any: pure functions but for
// the registry that MEarlierInstallationFolder reads.

// An empty text, one of blanks only, one that names the file system's root, or one with a folder
// name of blanks only: the product would be spread over the root folder or hidden in a folder
// that shows no name.
bool MIsRefusedInstallationFolder(MString const& text);

// The folder in which the product named in the definition is installed already, when it is
// another folder than the one given; empty otherwise (not installed, or installed there).
MString MEarlierInstallationFolder(MString const& product, MString const& folder);

// Why a folder is refused.
inline constexpr char const* MRefusedFolderText =
    "Setup does not install into the root folder or into a folder whose name is empty or only blanks.";
// The folder page's box before MRefusedFolderText: {0} the folder's caption.
inline constexpr char const* MChooseFolderText = "Please enter a folder in the field \"{0}\".";
// The processing page's box after MRefusedFolderText: {0} the folder's caption, {1} its folder.
inline constexpr char const* MRefusedFolderNamedText = "The folder for \"{0}\" is \"{1}\".";
// The question before a second installation of a product: {0} and {3} the product, {1} the
// folder it is installed in, {2} the new folder (a place is filled once).
inline constexpr char const* MSecondInstallationText =
    "{0} is already installed in \"{1}\". That installation stays there: to remove it, run setup.app in that "
    "folder. Do you want to install {3} into \"{2}\" as well?";
