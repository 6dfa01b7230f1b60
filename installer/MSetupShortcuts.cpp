/*
 * Builds the paths of shortcuts and removes the links found there. Both path methods pass through
 * one name check before joining, so a refused name throws; DeleteShortcuts tests a sub-folder's
 * name itself, to skip it instead. It takes the links of a level first, then recurses with each
 * sub-folder's path as the new folder. Nothing is kept between calls, so folder and adminRights
 * must match those the links were made with.
 */
#include "installer/MSetupShortcuts.h"

#include "core/MError.h"
#include "core/MException.h"
#include "core/MGuard.h"
#include "installer/MSetupDefinition.h"
#include "io/MFile.h"
#include "io/MFileSystem.h"
#include "io/MPathFormat.h"
#include "io/MSystemPath.h"
#include "io/MXmlItem.h"

namespace {

// A leading '/' does not leave the folder (the join drops it) and "a/b" stays inside; a ".."
// step climbs out, and a '\' becomes a separator once the path is corrected.
bool IsSafeName(MString const& name) {
  int start = 0;
  // Runs one index past the last character, so that the final step, which no '/' closes, is tested
  // too: in "a/.." start is 2 after the '/', and at i = 4 the two dots are found.
  for (int i = 0; i <= name.GetLength(); ++i) {
    if (i < name.GetLength() && name[i].code == '\\') return false;
    if (i == name.GetLength() || name[i].code == '/') {
      if (i - start == 2 && name[start].code == '.' && name[start + 1].code == '.') return false;
      start = i + 1;
    }
  }
  return true;
}

MString JoinName(MString const& folder, MXmlItem const& item) {
  MString const name = MSetupDefinition::GetRequired(item, MString("name"));
  if (!IsSafeName(name)) MThrow(0, "Invalid file name \"{0}\".", name);
  return MPathFormat<0>::AppendPath(folder, name);
}

}  // namespace

MString MSetupShortcuts::GetDesktopFolder(bool adminRights) {
  return MFile::SystemPath::Get(adminRights ? MFile::SystemPath::Desktop : MFile::SystemPath::UserDesktop);
}

MString MSetupShortcuts::GetLinkPath(MString const& folder, MXmlItem const& shortcut, bool adminRights) {
  bool const desktop = MSetupDefinition::GetInteger(shortcut, MString("desktop"), 0) != 0;
  return JoinName(desktop ? GetDesktopFolder(adminRights) : folder, shortcut);
}

MString MSetupShortcuts::GetSubFolder(MString const& folder, MXmlItem const& directory) {
  return JoinName(folder, directory);
}

void MSetupShortcuts::DeleteShortcuts(MString const& folder, MXmlItem& item, bool adminRights) {
  MPointerList<MXmlItem> shortcuts;
  MSetupDefinition::GetSubItems(item, MString("shortcut"), shortcuts);
  for (int i = 0; i < shortcuts.GetCount(); ++i) {
    MGuarded("Links", [&] {
      MString const link = GetLinkPath(folder, *shortcuts[i], adminRights);
      MString url = link;
      url << ".url";
      bool const isLink = MFileSystem::GetKind(MFile::GetCorrectPath(link)) == MFileSystem::Kind::Link;
      if (isLink || MFile::Exists(url)) MFile::DeleteLink(link);
    });
  }
  MPointerList<MXmlItem> directories;
  MSetupDefinition::GetSubItems(item, MString("shortcutdirectory"), directories);
  for (int i = 0; i < directories.GetCount(); ++i) {
    MString const name = MSetupDefinition::GetRequired(*directories[i], MString("name"));
    // A refused name names no folder the installation made.
    if (!IsSafeName(name)) continue;
    MString const sub = MPathFormat<0>::AppendPath(folder, name);
    // The contents must go before the folder: DeleteDir fails while something is left inside, and
    // that failure is what keeps the folder.
    DeleteShortcuts(sub, *directories[i], adminRights);
    try {
      MFile::DeleteDir(sub);
    } catch (MException&) {
      // Still holds something of the user's.
    }
  }
}
