#pragma once

#include "core/MEvent.h"
#include "core/MEventParams.h"
#include "widgets/MPanel.h"

class MDirectoryTreeControl;
class MFileFilter;
class MFileListBox;
class MSplitter;

// A folder tree ("DirectoryTree") and the file list of its selected folder ("FileList") side by
// side in a splitter, kept in step: a folder chosen in the tree is listed, a folder row
// double-clicked in the list is entered, a file row double-clicked is reported. Files dropped on
// it take it to the first dropped file. The filter is borrowed and must outlive the selector.
// GUI thread; the members take the window lock as writers.
class MFileSelector : public MPanel {
public:
  // Option bits.
  struct Options {
    enum Enum : short {
      Captions = 0x01,       // "Directory tree" and "Available files" captions
      FolderButtons = 0x02,  // create, rename and delete under the tree
      FileButtons = 0x04,    // rename and delete under the list
      TreeIcons = 0x10,
      ListIcons = 0x20,
      NoIconsForOneType = 0x40,  // no list icons under a filter of a single extension
      NoTree = 0x80,             // the tree is hidden and the list fills the selector
    };
  };

  MFileSelector(MControl* parent, MString const& id, MString const& rootPath, MFileFilter const* filter, short options);
  ~MFileSelector() override;

  int DetectResizability() override { return 3; }
  void GetHelpInfo(MXmlItem& item) override;
  bool HasHelpInfo() const override { return true; }
  bool AcceptFiles(MStringList& files) override;
  // The tree and splitter first, then the list once it holds the restored folder.
  void LoadState(MXmlItem& item) override;

  // Re-roots the tree (no notification) and lists its selected folder.
  void SetRootPath(MString const& path);
  // Selects the deepest existing folder of the relative path (no notification) and lists it,
  // selecting the file name.
  void SetSubPath(MString const& relativePath, MString const& fileName);
  // Goes to the folder of an absolute path and selects its file; a path outside the root
  // selects the root.
  void SetFilePath(MString const& path);
  void SetFileName(MString const& name);
  // Keeps the selected file name over the new listing.
  void SetFilter(MFileFilter const* filter);
  // Lists the tree's selected folder (the root without a selection); a folder that is not there
  // disables and empties the list.
  void ReloadFileList(MString const& name);
  void SetMinVisibleRows(int rows);

  void OnTreeSelChange(MOnNotifyParams& params);
  void OnFileDblClickHandler(MOnNotifyParams& params);

  MFileFilter const* Filter = nullptr;
  MSplitter* Splitter = nullptr;
  MDirectoryTreeControl* Tree = nullptr;
  MFileListBox* List = nullptr;
  MEvent<MOnNotifyParams> OnDirectory;
  MEvent<MOnNotifyParams> OnFileClick;
  MEvent<MOnNotifyParams> OnFileDblClick;
};
