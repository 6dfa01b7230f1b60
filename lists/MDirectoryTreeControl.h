#pragma once

#include <memory>
#include <vector>

#include "core/MList.h"
#include "draw/MBitmap.h"
#include "lists/MDirectoryTreeDynamic.h"
#include "lists/MTreeControlT.h"

class MButton;
class MLayout;
class MMenu;

extern template class MTreeControlT<MDirectoryTreeDynamic>;

// The folders below a root folder as a tree, read lazily one level at a time, with optional
// buttons that create, rename and delete folders on disk and, for a tree rooted at "/", a menu
// of well-known folders and mounted volumes that re-roots it. The control owns its root node and
// the whole hierarchy, the last root menu and the volume icons.
//
// The folder commands act on paths the user types while the program may run as root: a typed
// name is one plain step ("", ".", "..", '/', '\' and the zero character are refused before the
// disk is touched), rename and delete never act on the root row or without a selection, and a
// folder is deleted with everything in it without following a link out of it. In a process
// elevated for a user they act with that user's rights; each command is offered (its button
// enabled, its handler acting) only where the acting user may change the folder it acts on. A
// command on a folder that is gone from the disk says so and drops its row.
//
// GUI thread; queries take the window lock as reader, changes as writer. The prompts and message
// boxes of the commands run outside the lock. The selection event is queued.
class MDirectoryTreeControl : public MTreeControlT<MDirectoryTreeDynamic> {
public:
  using Node = MDirectoryTreeDynamic;

  MDirectoryTreeControl(MControl* parent, MString const& id, MString const& rootPath, char listFiles, char icons);
  ~MDirectoryTreeControl() override;

  void SetRootItemContent(MContent const& content);
  MString GetRootPath() const;
  // The node's absolute path; the root path for null.
  MString GetPath(Node* node) const;
  // The node's path below the root; "" for null.
  MString GetSubPath(Node* node) const;
  // The node of a path below the root, each name matched exactly or else ignoring case. A step
  // that is not there gives the node reached so far with nearest, else null; a path that leaves
  // the root (leading '/' or a ".." step) reaches nothing below the root.
  Node* GetSubPathItem(MString const& relativePath, char nearest);
  void SetRootPath(MString const& path, char notify);
  // Opens the way to the deepest existing folder of the path, scrolls to it and selects it.
  void SetSelectedSubPath(MString const& relativePath, char notify);
  void SetSelectedPath(MString const& path, char notify);
  // Buttons "create", "rename", "delete" and, when the root is "/" now, "root", as children of
  // the tree in the given layout (null: a new bottom layout of the tree).
  void CreateButtons(MLayout* layout, char flat);

  void OnDirectoryCreate(MOnNotifyParams& params);
  void OnDirectoryRename(MOnNotifyParams& params);
  void OnDirectoryDelete(MOnNotifyParams& params);
  void OnSelectRoot(MOnNotifyParams& params);
  void OnSelectRootHandler(MOnNotifyParams& params);

  // Stores the row height; a new one, once the window is initialised, also clears the selection
  // and the top row and lays the tree out again.
  void SetItemHeight(int height);
  // Destroys the root and everything below it, whatever OwnsRoot says; no event.
  void Clear();
  // Removes one node: the selection inside it moves to the item shown above it (with notify the
  // selection event fires) and a top row inside it is reset. A node its parent does not list
  // throws "Index out of range." before anything changes. The caller holds the window lock.
  void DeleteItem(Node& node, char notify);

  // Checks a name typed for a folder: one step below the folder it goes in, without a control
  // character (a name the tree would not offer). Throws "Invalid directory name \"{0}\"." otherwise.
  static void CheckNewName(MString const& name);

  void Actualise() override;

  MContent RootContent;
  std::unique_ptr<MMenu> RootMenu;
  MStringList RootPaths;
  std::vector<std::unique_ptr<MBitmap>> VolumeIcons;
  MButton* CreateButton = nullptr;
  MButton* RenameButton = nullptr;
  MButton* DeleteButton = nullptr;

private:
  // What the acting user may do with the selection, asked with their rights.
  struct Offer {
    bool create = false;
    bool rename = false;
    bool remove = false;
  };
  Offer GetOffer();
  // A folder row below the root whose folder is gone from the disk is dropped (the selection moves
  // up, the selection event fires) and the user is told; true then. Takes the lock itself.
  bool DropGone(Node* node);
  void SetRootContent(MString const& text);
  // Rename and delete are offered for a selected row below the root only; each button only where
  // the acting user may change the folder.
  void UpdateButtons();
  void OnSelectionChange(MOnNotifyParams& params);
  // The selected node when it is not the root (what rename and delete act on).
  Node* GetSelectedFolder();
  // Where Create makes its folder: the selection, else the root.
  Node* GetCreateTarget();
};
