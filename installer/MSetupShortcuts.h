#pragma once

#include "core/MString.h"

class MXmlItem;

// The product's shortcuts: symbolic links described by the "shortcut" and "shortcutdirectory"
// elements of a definition or of "setup.state", in the menu folder (and sub-folders of it) or on
// the desktop. Making and removing them compute the same link paths, so removal finds what the
// installation made. A name holding a ".." step or a '\' would put a link or a folder outside
// its folder, as root; such names are refused.
class MSetupShortcuts {
public:
  MSetupShortcuts() = delete;

  // The desktop of an installation made with or without admin rights.
  static MString GetDesktopFolder(bool adminRights);
  // The link of a "shortcut" element: in folder, or on the desktop when its "desktop" is not 0.
  // Throws for a missing "name" and "Invalid file name \"{0}\"." for a refused one.
  static MString GetLinkPath(MString const& folder, MXmlItem const& shortcut, bool adminRights);
  // The folder of a "shortcutdirectory" element inside folder; throws like GetLinkPath.
  static MString GetSubFolder(MString const& folder, MXmlItem const& directory);

  // Removes the links and sub-folders that the children of item describe, nested to any depth;
  // folder itself stays. Each link is removed in a guard of its own, and only a symbolic link
  // (or the ".url" file beside it) goes: a file or folder the user keeps under that name stays.
  // An emptied sub-folder goes, one still holding something stays. A sub-folder whose name is
  // refused is passed over with everything below it; one without "name" throws.
  static void DeleteShortcuts(MString const& folder, MXmlItem& item, bool adminRights);
};
