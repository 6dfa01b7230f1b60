/*
 * Lists the files of one folder, and its sub-folders if wanted, as sorted rows, and renames or
 * deletes the selected file. SetPath fills the list and remembers the folder and filter, which the
 * later path, name and rename calls rely on. A row keeps its real name for work on the disk and a
 * shown name that may lack the extension. The rename and delete handlers change the disk first and
 * touch the row only if that worked. Since selection is held as an index, code that moves or
 * removes rows has to bring the selection and buttons up to date.
 */
#include "lists/MFileListBox.h"

#include <algorithm>

#include "core/MControlEnumerations.h"
#include "core/MError.h"
#include "core/MLocale.h"
#include "core/MStdIcon.h"
#include "gui/MControlLock.h"
#include "gui/MLayouts.h"
#include "gui/MYesNo.h"
#include "io/MFile.h"
#include "io/MFileFilter.h"
#include "io/MPathFormat.h"
#include "lists/MListBoxTImpl.h"
#include "lists/MListIDs.h"
#include "widgets/MButton.h"
#include "widgets/MEditTextDialog.h"
#include "widgets/MMessageDialog.h"

// The template's bodies come from MListBoxTImpl.h and are compiled here for this row type, so
// other sources can link to them.
template class MListBoxT<MList<MFileListBoxItem, 2>>;

using Path = MPathFormat<0>;

// ---- the row ----

MFileListBoxItem::MFileListBoxItem(MString const& folder, char loadIcon, MString const& fileName,
                                   MString const& showName, char isDirectory)
    : FileName(fileName), ShowName(showName), IsDirectory((isDirectory & 1) != 0) {
  // A folder looks for its own icon even when icons are off; a file then skips the disk access.
  if (!loadIcon && !IsDirectory) return;
  auto icon = std::make_unique<MBitmap>();
  MFile::GetFileIcon(Path::AppendPath(folder, fileName), *icon, 0);
  // An empty picture leaves Icon null, and GetContent then falls back to the standard folder icon,
  // or to plain text for a file.
  if (!icon->IsEmpty()) Icon = std::move(icon);
}

// A folder compares greater than a file (1 - 0 = 1), so ascending order puts files before folders.
// Within one kind the shown names decide, ignoring case.
int MFileListBoxItem::Compare(MFileListBoxItem const& other) const {
  if (IsDirectory != other.IsDirectory) return int(IsDirectory) - int(other.IsDirectory);
  return MLocale::CompareStringsNoCS(ShowName, other.ShowName);
}

// Searches go by the real name, so a caller passes "song.mp3" even if the row shows "song".
int MFileListBoxItem::NameOrder::operator()(MFileListBoxItem const* item, MString const& name) const {
  return MLocale::CompareStringsNoCS(item->FileName, name);
}

MContent MFileListBoxItem::GetContent(MControl*, MListItemState::Set) const {
  MContent content(ShowName, MContent::SingleLine);
  if (Icon) {
    MContentData& data = content.Change();
    data.Set(*Icon);
    data.placement = MAlignment::Left;
  } else if (IsDirectory) {
    MContentData& data = content.Change();
    data.SetPicture(MContentData::PictureIcon, nullptr, MStdIcon::Directory);
  }
  return content;
}

// ---- the list ----

MFileListBox::MFileListBox(MControl* parent, MString const& id, char listFolders, char icons)
    : MListBoxT(parent, id), ListFolders(listFolders != 0), Icons(icons != 0) {
  CreateList();
  // Rows with icons are at least 18 high; a larger height is kept.
  if (Icons) ItemHeight = std::max(ItemHeight, 18);
  OnSelect.Add(this, &MFileListBox::OnSelectionChange);
}

MFileListBox::~MFileListBox() = default;

// Counts extensions over all the types together: {mp3} and {wav} make 2 and give an empty string,
// while an entry without extensions beside {mp3} makes 1 and gives "mp3". Only then do the listed
// files share one extension that the rows can leave out.
MString MFileListBox::SingleExtension(MFileFilter const* filter) {
  if (!filter) return MString();
  MString only;
  int total = 0;
  for (int i = 0; i < filter->types.GetCount(); ++i) {
    MStringList const& extensions = filter->types[i]->extensions;
    if (total == 0 && extensions.GetCount() > 0) only = extensions[0];
    total += extensions.GetCount();
  }
  return total == 1 ? only : MString();
}

MString MFileListBox::WithExtension(MString const& name, MString const& extension) {
  if (extension.IsEmpty()) return name;
  // The index where the dot would be. "song.mp3" with "mp3" gives 8 - 3 - 1 = 4, the dot, and the
  // name is kept; "song" gives 0, which is no dot, and becomes "song.mp3". A negative value means
  // the name is too short to hold the extension.
  int const length = name.GetLength() - extension.GetLength() - 1;
  // A name typed with its extension keeps it once.
  if (length >= 0 && name[length] == '.' &&
      MLocale::CompareStringsNoCS(name.GetSubString(length + 1, extension.GetLength()), extension) == 0)
    return name;
  MString out(name);
  out << "." << extension;
  return out;
}

// Only the pointer to the filter is kept, and renaming reads it later, so the filter must outlive
// its use by this list.
void MFileListBox::SetPath(MString const& folder, MFileFilter const* filter) {
  MTreeLock lock(*this, 1);
  FolderPath = folder;
  Filter = filter;
  // The array is kept while the rows are made and fitted afterwards: a folder listed again at
  // its size costs no freeing and growing of a large array.
  List->Clear(false, false);
  MString const single = SingleExtension(filter);
  if (ListFolders) {
    MStringList folders;
    // Linked folders are folders to whoever browses, not files.
    MFile::GetFileList(1, 0, folder, folder, 0, folders, nullptr, nullptr, 1);
    for (int i = 0; i < folders.GetCount(); ++i) {
      MString const& name = folders[i];
      // Folders whose names begin with a dot are left out; files get no such test here.
      if (name.GetLength() > 0 && name[0] == '.') continue;
      List->Add(new MFileListBoxItem(folder, Icons, name, name, 1));
    }
  }
  MStringList files;
  MFile::GetFileList(0, 1, folder, folder, 0, files, filter, nullptr, 1);
  for (int i = 0; i < files.GetCount(); ++i) {
    MString const& name = files[i];
    // With one extension in the filter "song.mp3" is shown as "song".
    MString const show = single.IsEmpty() ? name : Path::ExtractFileNameNoExt(name);
    List->Add(new MFileListBoxItem(folder, Icons, name, show, 0));
  }
  List->AllocateExact();
  // The listing arrives sorted by name; a strictly ascending list is its own sorted order (and
  // the sort could only reorder equal neighbours), so one comparison per row may spare the sort.
  int const count = List->GetCount();
  // Rows a, b, c take two comparisons and no sort. Folders were added before files but compare
  // greater, so a list with both kinds stops at the first file and is sorted. An empty list skips
  // both the loop and the sort, since 1 < 0 is false.
  int i = 1;
  while (i < count && (*List)[i - 1]->Compare(*(*List)[i]) < 0) ++i;
  if (i < count) List->Sort(0, count - 1, MFileListBoxItem::Order());
  Actualise();
  // Called directly because the refill may have changed what is selected.
  UpdateButtons();
}

// Must follow the same rule as SetPath, so that a renamed row looks as it would after a refill.
MString MFileListBox::GenerateShowName(MFileListBoxItem const& item) const {
  if (!item.IsDirectory && !SingleExtension(Filter).IsEmpty()) return Path::ExtractFileNameNoExt(item.FileName);
  return item.FileName;
}

// Null when the index points to no row. The row belongs to the list, so the pointer must not be
// kept across a refill or a deletion.
MFileListBoxItem* MFileListBox::GetSelectedItem() const {
  MTreeLock lock(*this, 0);
  return IsItem(SelectedIndex) ? (*List)[SelectedIndex] : nullptr;
}

// A folder row counts as no selection here, which keeps renaming, deleting and their buttons to
// files.
MFileListBoxItem* MFileListBox::GetSelectedFileItem() const {
  MFileListBoxItem* item = GetSelectedItem();
  return item && !item->IsDirectory ? item : nullptr;
}

MString MFileListBox::GetSelectedFileName() const {
  MTreeLock lock(*this, 0);
  MFileListBoxItem const* item = GetSelectedFileItem();
  return item ? item->FileName : MString();
}

MString MFileListBox::GetSelectedFilePath() const {
  MTreeLock lock(*this, 0);
  MString const name = GetSelectedFileName();
  // The empty name is caught first, as joining it would yield a path to the folder instead of to a
  // file.
  return name.IsEmpty() ? MString() : Path::AppendPath(FolderPath, name);
}

MString MFileListBox::GetSelectedShowName() const {
  MTreeLock lock(*this, 0);
  MFileListBoxItem const* item = GetSelectedItem();
  return item ? item->ShowName : MString();
}

int MFileListBox::GetFileNameIndex(MString const& name) const {
  MTreeLock lock(*this, 0);
  return List->Search(name, MFileListBoxItem::NameOrder());
}

void MFileListBox::SetSelectedFileName(MString const& name, char notify) {
  int const index = GetFileNameIndex(name);
  // An unknown name gives a negative index and leaves the selection unchanged.
  if (index >= 0) SetSelectedOnly(index, notify);
}

// Optional: a list without this call has no buttons, which is why UpdateButtons tests both
// pointers.
void MFileListBox::CreateButtons(MLayout* layout, char flat) {
  MTreeLock lock(*this, 1);
  if (!layout) layout = new MLayoutBottom(this);
  // Ties a button's id and caption to the member that receives it and to its click handler, so one
  // loop can set up both buttons.
  struct Entry {
    char const* id;
    char const* caption;
    MButton** member;
    void (MFileListBox::*handler)(MOnNotifyParams&);
  };
  Entry const buttons[] = {{"rename", "Rename", &RenameButton, &MFileListBox::OnFileRename},
                           {"delete", "Delete", &DeleteButton, &MFileListBox::OnFileDelete}};
  for (Entry const& entry : buttons) {
    auto* button =
        new MButton(this, MString(entry.id), MContent(MTranslated(entry.caption), MContent::SingleLine));
    button->OnButtonClick.Add(this, entry.handler);
    button->SetControlType(flat ? MControlType::NoBackground : MControlType::Button);
    button->SetupSizes();
    button->LayoutRatio.x = 0;
    layout->Add(button);
    *entry.member = button;
  }
  UpdateButtons();
}

void MFileListBox::UpdateButtons() {
  char const enabled = GetSelectedFileItem() ? 1 : 0;
  if (RenameButton) RenameButton->SetEnabled(enabled);
  if (DeleteButton) DeleteButton->SetEnabled(enabled);
}

void MFileListBox::OnSelectionChange(MOnNotifyParams&) { UpdateButtons(); }

void MFileListBox::OnFileRename(MOnNotifyParams&) {
  // Only a file row is renamed: a folder row or an empty list has no file path.
  MFileListBoxItem* item = GetSelectedFileItem();
  if (!item) return;
  // Taken before the prompt, while the row is known to be the selected one.
  MString const oldPath = GetSelectedFilePath();
  MString const shown = item->ShowName;
  bool const folder = MFile::IsDirectory(oldPath);
  char const* prompt = folder ? "Rename directory \"{0}\" to" : "Rename file \"{0}\" to";
  MString name = shown;
  if (!MShowEditText(MContent(MString::Format(MTranslated(prompt)).arg(shown)), name, 1, this,
                     MTranslated(folder ? "Rename directory" : "Rename file")))
    return;
  // The prompt may have outlived the row (a refill meanwhile).
  if (GetSelectedFileItem() != item) return;
  name.CutOff();
  try {
    // The typed text is tested before the extension is added, because an empty name would turn
    // into ".mp3". The completed name, which goes to the disk, is tested again.
    if (!MFile::IsValidEntryName(name)) MThrow(0, "Invalid file name \"{0}\".", name);
    name = WithExtension(name, SingleExtension(Filter));
    if (!MFile::IsValidEntryName(name)) MThrow(0, "Invalid file name \"{0}\".", name);
    // The new name is joined to the old file's folder, so renaming does not move the file. A
    // failure throws and leaves the row as it was.
    MFile::Rename(oldPath, Path::AppendPath(Path::ExtractPath(oldPath), name));
  } catch (MException const& e) {
    MShowError(MContent(e.message), this);
    return;
  }
  MTreeLock lock(*this, 1);
  item->FileName = name;
  item->ShowName = GenerateShowName(*item);
  // Sorting can move the row away from the selected index, so it is selected again by its new
  // name. That happens without notification, hence the direct UpdateButtons call below.
  List->BubbleSort(MFileListBoxItem::Order());
  SetSelectedFileName(name, 0);
  Actualise();
  UpdateButtons();
}

void MFileListBox::OnFileDelete(MOnNotifyParams&) {
  // Only a file row is deleted: a folder row or an empty list has no file path.
  MFileListBoxItem* item = GetSelectedFileItem();
  if (!item) return;
  MString const path = GetSelectedFilePath();
  char const* question = MFile::IsDirectory(path)
                             ? "Are you sure you want to delete directory \"{0}\" and all subdirectories?"
                             : "Are you sure you want to delete file \"{0}\"?";
  MString const text = MString::Format(MTranslated(question)).arg(item->ShowName);
  if (!MAskYesNo(text, this, 0, MString())) return;
  if (GetSelectedFileItem() != item) return;
  try {
    // The row is removed only if this does not throw; after a failure it stays in the list.
    MFile::DeleteFile(path);
  } catch (MException const& e) {
    MShowError(MContent(e.message), this);
    return;
  }
  MTreeLock lock(*this, 1);
  DeleteItem(item);
  // The selected row has just gone, so the buttons must follow what is selected now.
  UpdateButtons();
}
