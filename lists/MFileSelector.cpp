/*
 * Builds a folder tree and a file list as child controls and keeps the list following the tree's
 * selected folder. A new root, a sub-path, an absolute path, a dropped file and a restored state
 * all move the tree first and then reach ReloadFileList, which asks the tree for its folder and
 * refills the list through Filter. A user's choice in the tree gets there through the tree's
 * OnSelect event. Since the list is derived from the tree, the tree must be in place before a file
 * name can be selected.
 */
#include "lists/MFileSelector.h"

#include <string>

#include "core/MGuard.h"
#include "core/MTranslator.h"
#include "gui/MControlLock.h"
#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "io/MXmlItem.h"
#include "lists/MDirectoryTreeControl.h"
#include "lists/MFileListBox.h"
#include "lists/MListIDs.h"
#include "widgets/MSplitter.h"

using Path = MPathFormat<0>;

MFileSelector::MFileSelector(MControl* parent, MString const& id, MString const& rootPath, MFileFilter const* filter,
                             short options)
    : MPanel(parent, id, 0), Filter(filter) {
  Flags.AcceptsFiles = true;
  if (Window) Window->Flags.AcceptsFiles = true;
  bool const noTree = (options & Options::NoTree) != 0;
  MControl* holder = this;
  if (!noTree) {
    Splitter = new MSplitter(this, MString("splitter"));
    Splitter->SetCount(MVector2DT<int>(2, 1));
    Splitter->Flags.UseParentHelp = true;
    SetClientLayout(Splitter);
    holder = Splitter;
  }

  // Created even with NoTree, because ReloadFileList takes the folder from its selection; its
  // parent is then the selector itself instead of the splitter.
  Tree =
      new MDirectoryTreeControl(holder, MString("DirectoryTree"), rootPath, 0, (options & Options::TreeIcons) ? 1 : 0);
  if (options & Options::Captions) Tree->SetCaption(MTranslated("Directory tree"), MCaptionType::Small);
  Tree->OnSelect.Add(this, &MFileSelector::OnTreeSelChange);
  Tree->Flags.UseParentHelp = true;
  Tree->MinVisibleRows = 4;
  if (options & Options::FolderButtons) Tree->CreateButtons(nullptr, 0);
  Tree->OnSelect.Add(&OnDirectory, &MEvent<MOnNotifyParams>::OnEvent);
  // OnChange is fed by the tree here and by the list below, so its handlers hear of a change in
  // either one.
  Tree->OnSelect.Add(&OnChange, &MEvent<MOnNotifyParams>::OnEvent);

  // With options 0x60 (ListIcons and NoIconsForOneType) a filter of one extension gives no icons
  // and a filter of two gives them; with 0x20 alone both give them.
  bool const oneType = !MFileListBox::SingleExtension(filter).IsEmpty();
  bool const listIcons = (options & Options::ListIcons) && !((options & Options::NoIconsForOneType) && oneType);
  List = new MFileListBox(holder, MString("FileList"), 0, listIcons ? 1 : 0);
  if (options & Options::Captions) List->SetCaption(MTranslated("Available files"), MCaptionType::Small);
  List->Flags.UseParentHelp = true;
  List->MinVisibleRows = 4;
  List->OnDoubleClick.Add(this, &MFileSelector::OnFileDblClickHandler);
  if (options & Options::FileButtons) List->CreateButtons(nullptr, 0);
  List->OnSelect.Add(&OnChange, &MEvent<MOnNotifyParams>::OnEvent);
  List->OnClick.Add(&OnFileClick, &MEvent<MOnNotifyParams>::OnEvent);

  if (noTree) {
    // Hidden, yet its selection still decides the folder listed.
    if (Tree->Window)
      Tree->SetVisible(0);
    else
      Tree->Flags.Visible = false;
    SetClientLayout(List);
  } else {
    Splitter->SetCell(MVector2DT<int>(0, 0), Tree);
    Splitter->SetCell(MVector2DT<int>(1, 0), List);
  }

  // The text names the root path for the guarded call; the byte count is passed along, so the
  // append does not rely on a terminator.
  std::string operation = "MFileSelector::MFileSelector create root path ";
  MCHARBuffer const path = rootPath.GetUTF8(false);
  operation.append(path.GetBytes() ? path.GetBytes() : "", static_cast<std::size_t>(path.GetSize()));
  MGuarded(operation.c_str(), [&] { MFile::CreatePath(rootPath); });
}

MFileSelector::~MFileSelector() = default;

// One writer lock spans both steps, so no reader sees the new root beside the old rows. The tree
// is moved without a notification, hence the direct reload.
void MFileSelector::SetRootPath(MString const& path) {
  MTreeLock lock(*this, 1);
  Tree->SetRootPath(path, 0);
  ReloadFileList(MString());
}

void MFileSelector::SetSubPath(MString const& relativePath, MString const& fileName) {
  MTreeLock lock(*this, 1);
  Tree->SetSelectedSubPath(relativePath, 0);
  ReloadFileList(fileName);
}

// A path that is no existing folder is split into folder and file name. Under the root /data,
// /data/a/b.txt selects the sub-folder a and then the row b.txt.
void MFileSelector::SetFilePath(MString const& path) {
  MString folder = path, name;
  if (!MFile::IsDirectory(path)) {
    folder = Path::ExtractPath(path);
    name = Path::ExtractFileName(path);
  }
  SetSubPath(Path::GetRelativePath(folder, Tree->GetRootPath()), name);
}

void MFileSelector::SetFileName(MString const& name) {
  MTreeLock lock(*this, 1);
  List->SetSelectedFileName(name, 0);
}

void MFileSelector::SetFilter(MFileFilter const* filter) {
  MTreeLock lock(*this, 1);
  // Stored before the reload, which reads it. The selected name is fetched as a string of its own
  // before the old rows go, and is empty for a folder row or an empty list.
  Filter = filter;
  ReloadFileList(List->GetSelectedFileName());
}

void MFileSelector::ReloadFileList(MString const& name) {
  MTreeLock lock(*this, 1);
  MString const folder = Tree->GetPath(Tree->SelectedItem);
  if (MFile::IsDirectory(folder)) {
    List->SetEnabled(1);
    List->SetPath(folder, Filter);
    // Must follow SetPath, as the name is looked up among the new rows; an empty name leaves the
    // selection as SetPath made it.
    if (!name.IsEmpty()) SetFileName(name);
  } else {
    List->SetEnabled(0);
    List->Clear();
  }
}

void MFileSelector::SetMinVisibleRows(int rows) {
  MTreeLock lock(*this, 1);
  Tree->MinVisibleRows = rows;
  List->MinVisibleRows = rows;
}

void MFileSelector::OnTreeSelChange(MOnNotifyParams&) { ReloadFileList(MString()); }

// A folder row is entered by adding its name to the tree's current sub-path: in a, the row b leads
// to a/b. That branch returns early, so OnFileDblClick reports file rows only, and it is queued,
// so handlers run on a later tick.
void MFileSelector::OnFileDblClickHandler(MOnNotifyParams&) {
  MFileListBoxItem const* item = List->GetSelectedItem();
  if (!item) return;
  if (item->IsDirectory) {
    SetSubPath(Path::AppendPath(Tree->GetSubPath(Tree->SelectedItem), item->FileName), MString());
    return;
  }
  OnFileDblClick.Execute(MEventProcessor::Global, MOnNotifyParams(this));
}

// Only the first file counts. An empty drop or a disabled selector is refused; otherwise the
// result of the guarded call is the answer.
bool MFileSelector::AcceptFiles(MStringList& files) {
  if (files.GetCount() == 0 || !IsEnabled()) return false;
  return MGuarded("MFileSelector::AcceptFiles", [&] { SetFilePath(files[0]); });
}

void MFileSelector::LoadState(MXmlItem& item) {
  MTreeLock lock(*this, 1);
  // Two passes over the same saved item, with one child's state switched off in each. The list's
  // saved state can only be applied to rows that exist, so the reload stands between them; the
  // tree sits out the second pass and keeps the folder just listed.
  List->Flags.EnableSaveState = false;
  MControl::LoadState(item);
  List->Flags.EnableSaveState = true;
  ReloadFileList(MString());
  Tree->Flags.EnableSaveState = false;
  MControl::LoadState(item);
  Tree->Flags.EnableSaveState = true;
}

void MFileSelector::GetHelpInfo(MXmlItem& item) {
  MTreeLock lock(*this, 0);
  MControl::GetHelpInfo(item);
  item.SetAttribute(HelpInfoControlName, MTranslated("File selector"));
  item.SetAttribute(
      HelpInfoControlAttribute,
      MTranslated("File selector contains a directory tree you use to move across the file system. "
                         "In many cases the range is limited to a subtree to maintain better organisation. "
                         "Next to the tree you can see list of files present in selected directory. There "
                         "is a splitter between both of them you can use to change size of both of the "
                         "lists."));
}
