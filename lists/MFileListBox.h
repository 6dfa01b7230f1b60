#pragma once

#include <memory>

#include "draw/MBitmap.h"
#include "lists/MListBoxT.h"

class MButton;
class MFileFilter;
class MLayout;

// One row of a file list: an entry of one folder. FileName is the name inside the folder and the
// row's id; ShowName is what the row shows and its sort key. Only folders ever get an Icon (a
// ".directoryicon" picture of the folder or a parent); the row owns its fields.
struct MFileListBoxItem {
  static constexpr bool HasID = true;

  // folder: the folder holding the entry; loadIcon (or a folder entry) looks for the entry's icon.
  MFileListBoxItem(MString const& folder, char loadIcon, MString const& fileName, MString const& showName,
                   char isDirectory);
  MFileListBoxItem(MFileListBoxItem const&) = delete;
  MFileListBoxItem& operator=(MFileListBoxItem const&) = delete;

  // Files before folders, then the show names ignoring case and diacritics.
  int Compare(MFileListBoxItem const& other) const;
  MString GetID() const { return FileName; }
  // The show name on one line, with the icon (or, for a folder, the standard folder icon) left.
  MContent GetContent(MControl* control, MListItemState::Set state) const;

  // Orders item pointers by Compare, for the list's sorts.
  struct Order {
    int operator()(MFileListBoxItem const* a, MFileListBoxItem const* b) const { return a->Compare(*b); }
  };
  // Compares an item's FileName with a name, for the list's search.
  struct NameOrder {
    int operator()(MFileListBoxItem const* item, MString const& name) const;
  };

  MListItemState::Set State = MListItemState::Enabled | MListItemState::HasCheckBox;
  MString FileName;
  MString ShowName;
  bool IsDirectory = false;
  // The icon when one was found, else null: most rows have none, and a bitmap is large beside a
  // row. Contents reference the picture rather than copy it.
  std::unique_ptr<MBitmap> Icon;
};

extern template class MListBoxT<MList<MFileListBoxItem, 2>>;

// The entries of one folder as list rows: its files (passing the filter, which the list borrows
// and which must outlive its use) and, with listFolders, its sub-folders not starting with "."
// after them. Under a filter of a single extension the files show without it. The optional
// "rename" and "delete" buttons act on the file row under the cursor only and are disabled
// otherwise. GUI thread; members take the window lock as their comments say.
class MFileListBox : public MListBoxT<MList<MFileListBoxItem, 2>> {
public:
  MFileListBox(MControl* parent, MString const& id, char listFolders, char icons);
  ~MFileListBox() override;

  // Lists the folder again from scratch (writer lock); a folder that cannot be read gives no rows.
  void SetPath(MString const& folder, MFileFilter const* filter);
  // The name without the single extension for a file row under such a filter, else the name.
  MString GenerateShowName(MFileListBoxItem const& item) const;

  // The row under the cursor; null for an empty list (reader lock, as the getters below).
  MFileListBoxItem* GetSelectedItem() const;
  // Empty for a folder row or an empty list.
  MString GetSelectedFileName() const;
  // The folder joined with GetSelectedFileName; empty when that is empty.
  MString GetSelectedFilePath() const;
  MString GetSelectedShowName() const;
  // The row whose file name equals name ignoring case; -1 when there is none.
  int GetFileNameIndex(MString const& name) const;
  // Moves the cursor (and, in a multi-selection list, the only selection) to a file name's row.
  void SetSelectedFileName(MString const& name, char notify);

  // "rename" and "delete" below the list; a null layout makes a bottom layout on the list.
  void CreateButtons(MLayout* layout, char flat);
  void OnFileRename(MOnNotifyParams& params);
  void OnFileDelete(MOnNotifyParams& params);

  // The filter's only extension when it has exactly one in all its entries, else empty.
  static MString SingleExtension(MFileFilter const* filter);
  // The name followed by "." and the extension, unless it already ends so (ignoring case) or the
  // extension is empty.
  static MString WithExtension(MString const& name, MString const& extension);

  MString FolderPath;
  bool ListFolders = false;
  bool Icons = false;
  MFileFilter const* Filter = nullptr;
  MButton* RenameButton = nullptr;
  MButton* DeleteButton = nullptr;

private:
  // The cursor's row when it is a file row, else null.
  MFileListBoxItem* GetSelectedFileItem() const;
  void UpdateButtons();
  void OnSelectionChange(MOnNotifyParams& params);
};
