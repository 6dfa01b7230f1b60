#pragma once

#include <memory>

#include "core/MControlEnumerations.h"
#include "core/MString.h"
#include "lists/MTreeDynamic.h"
#include "richtext/MContent.h"

class MBitmap;
class MControl;
class MListItemData;

// One folder (or, with the list-files option, one file) of a directory tree. A node reads its
// sub-folders from disk the first time the tree needs them and drops them when it is closed;
// whether it has any is probed with a single directory entry and cached. Its path is never
// stored: it is rebuilt from the names up to the root, whose name and RootPath are the root
// folder's absolute path. With the icons option a folder shows the ".directoryicon" picture of
// itself or its nearest parent that has one (siblings share one decoded picture) and the font
// of its ".dirsettings" file; a node read with its folder looks for them when its row is first
// shown (Decorate), so that opening a folder of thousands reads only the rows on the page. Owns
// its sub-items and an attached object of kind 2. GUI thread, under the tree control's window
// lock. In a process elevated for a user, everything is read with that user's rights.
class MDirectoryTreeDynamic : public MTreeDynamic<MDirectoryTreeDynamic> {
public:
  enum Option : char { ListFiles = 1, Icons = 2 };

  // A child entry of the folder parentPath; with icons it loads its icon and folder settings.
  MDirectoryTreeDynamic(MString const& parentPath, char icons, MString const& name, char leaf, char listFiles);
  // A root: name and root path are the path; no icon, no folder settings.
  MDirectoryTreeDynamic(MString const& path, char listFiles, char icons);
  MDirectoryTreeDynamic(MDirectoryTreeDynamic const&) = delete;
  MDirectoryTreeDynamic& operator=(MDirectoryTreeDynamic const&) = delete;
  ~MDirectoryTreeDynamic();

  // Whether an entry of this name is offered: a row shows one line and a picked folder goes into
  // a one-line field, so a name with a line end or another control character, which would show
  // and yield some other folder, is not.
  static bool IsOffered(MString const& name);
  // Appends the sub-folders sorted ignoring case, then (with list files) the files as leaves,
  // read with the rights of the user the run acts for. A folder that cannot be listed has none;
  // an entry whose name holds a control character (a line end) is not offered.
  void LoadSubItems();
  MString GetPath() const;
  // The path below the root; "" for the root.
  MString GetSubPath() const;
  // No sub-items; unloaded folders answer from one directory entry, cached.
  char IsEmpty();
  // Loads the icon and the folder settings of a node read with its folder, once.
  void Decorate() const;
  // The root shows the control's root content; others their name with icon and font.
  MContent GetContent(MControl* control, MListItemState::Set state) const;
  // Closing also drops the sub-items (the emptiness cache stays).
  void SetOpen(MControl* control, bool open);

  // ---- what the tree template asks of an item ----
  bool HasSubItems() { return !IsEmpty(); }
  void SetOpen(bool open) { SetOpen(nullptr, open); }
  MString GetID() const { return Name; }

  MString Name;
  char Leaf = 0;
  int DataKind = 0;
  MListItemData* Data = nullptr;
  MListItemState::Set State = MListItemState::Enabled | MListItemState::HasCheckBox;
  MString RootPath;
  char Options = 0;
  // Both valid after Decorate.
  mutable std::shared_ptr<MBitmap> Icon;  // null: none
  mutable int Font = -1;                  // an MStdFont value; -1: the control's font

private:
  // A child read with its folder: its icon and settings wait for Decorate.
  struct Listed {};
  MDirectoryTreeDynamic(Listed, char options, MString const& name, char leaf);
  void LoadIconAndSettings(MString const& path, std::shared_ptr<MBitmap> const* inherited) const;
  // The picture a sub-folder without one of its own shows: for the root the nearest found from
  // its folder up, for others their own icon.
  std::shared_ptr<MBitmap> GetInheritedIcon() const;
  void AppendEntries(MStringList const& names, char leaf);

  mutable bool decorated_ = true;
  mutable bool rootIconLoaded_ = false;
  mutable std::shared_ptr<MBitmap> rootIcon_;
};
