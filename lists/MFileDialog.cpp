/*
 * Builds the modal window for choosing a file and carries the choice from its controls to a
 * checked path. A typed folder is reduced to a path below the root, tested against the disk and
 * the tree, and handed to the selector, whose folder event writes the result back into the path
 * field. The file type button swaps the one-entry filter that the selector works with. OK and a
 * double click on a file both end in EndModal, which may still refuse to close. SaveState and
 * LoadState must agree on attribute names, and LoadState depends on its order: filter, root,
 * folder, file name.
 */
#include "lists/MFileDialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/MLocale.h"
#include "core/MStringFormatter.h"
#include "gui/MControlLock.h"
#include "gui/MLayouts.h"
#include "gui/MYesNo.h"
#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "io/MPathSteps.h"
#include "io/MXmlItem.h"
#include "lists/MDirectoryTreeControl.h"
#include "lists/MFileListBox.h"
#include "lists/MFileSelector.h"
#include "lists/MListIDs.h"
#include "lists/MMenu.h"
#include "widgets/MButton.h"
#include "widgets/MEdit.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MPanel.h"
#include "widgets/MReadInt.h"
#include "widgets/MStatic.h"

using Path = MPathFormat<0>;

namespace {

MString FileId(MString const& name) {
  MString id("File_");
  id << name;
  return id;
}

// The bit of CaptionButtons that Init clears.
constexpr unsigned char HelpCaptionButton = 0x08;

// The way below the root to a typed folder, absolute or relative to the root; false when the
// text leads out of the root. Names compare exactly: on a file system that tells "Data" from
// "data" apart, "/x/data" is not inside the root "/x/Data".
bool SubPathBelowRoot(MString const& rootPath, MString const& typed, MString& subPath) {
  // Paths are compared as whole steps and not as text, so "/x/Data2" does not pass for a folder
  // inside "/x/Data".
  std::vector<std::string> steps;
  if (!MNormalPathSteps(typed, steps)) return false;
  if (typed.GetLength() > 0 && typed[0].code == '/') {
    std::vector<std::string> root;
    // The size test has to come before std::equal, which reads as many steps from the typed path
    // as the root has. With the root "/x/Data" and "/x/Data/a/b" typed, the first two steps match
    // and a, b remain; typing the root itself leaves no steps.
    if (!MNormalPathSteps(MFile::GetCorrectPath(rootPath), root) || steps.size() < root.size() ||
        !std::equal(root.begin(), root.end(), steps.begin()))
      return false;
    steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(root.size()));
  }
  // Written only on success, so a caller must not use subPath after a false result.
  subPath = MJoinPathSteps(steps);
  return true;
}

// Whether the tree can select the folder: it would otherwise stop at the nearest folder it shows,
// its root for a path out of it, and the field would show that instead.
bool IsSelectable(MDirectoryTreeControl& tree, MString const& subPath) {
  // The disk is asked first; the tree is searched only for a folder that exists.
  return MFile::IsDirectory(Path::AppendPath(tree.GetRootPath(), subPath)) && tree.GetSubPathItem(subPath, 0);
}

}  // namespace

MFileDialog::MFileDialog(MString const& name, char save, MString const& caption, MFileFilter const& filter,
                         MString const& rootPath, short options)
    : MControl(nullptr, FileId(name)) {
  Init(save, caption, rootPath, &filter, options);
}

// Defined here because the header only declares MMenu, and destroying the unique_ptr FilterMenu
// needs the complete type.
MFileDialog::~MFileDialog() = default;

// Creates the controls in an order that matters: the path field exists before the selector whose
// folder event writes to it, and Save and Filter are set before the branches and FilterCount calls
// that read them.
void MFileDialog::Init(char save, MString const& caption, MString const& rootPath, MFileFilter const* filter,
                       short options) {
  MRectT<int> const area = GetScreenRect(this);
  // A third of the screen rectangle each way. Right and bottom count as inside it, hence the + 1:
  // 0 to 1919 is 1920 wide and gives 640.
  MakeWindow(nullptr, caption, 0, MVector2DT<int>(0, 0),
             MVector2DT<int>((area.right - area.left + 1) / 3, (area.bottom - area.top + 1) / 3), 0);
  // The selector and the panel keep their states in sub-items of their own.
  Flags.SaveSubControlState = false;
  Flags.SaveStateOnAcceptOnly = true;
  SetCaptionButtons(static_cast<char>(CaptionButtons & ~HelpCaptionButton));
  Save = save != 0;
  Filter = filter;
  FilterIndex = 0;
  SetHelpMessage(MTranslated(
      "<name>File selection window</name> serves to select a file to save data to or load from. You can see a file "
      "selector in the middle of the window. File selector contains a directory tree you use to move across the "
      "file system. In many cases the range is limited to a subtree to maintain better organisation. Next to the "
      "tree you can see list of files present in selected directory. There is a splitter between both of them you "
      "can use to change size of both of the lists."));

  PathEdit = new MEdit(this, MString("path"));
  CreateLabelForControl(MContent(MTranslated("Path"), MContent::SingleLine), PathEdit);
  PathEdit->LayoutBorder.y = 4;
  PathEdit->OnEnter.Add(this, &MFileDialog::OnChangeDir);
  PathEdit->SetHelpMessage(
      MTranslated("<name>Path</name> contains current path. Write a different one and press enter to get into it."));
  // The field is hidden but still created, since FillPath, SetSubPath and LoadState use PathEdit
  // without a null test.
  if (options & 0x80) PathEdit->SetVisible(0);  // its label too

  // The full filter is only a start value: further down it is replaced by the one-entry
  // CurrentFilter or by none.
  Selector = new MFileSelector(this, MString("fileselector"), rootPath, filter, options);
  Selector->SetMinVisibleRows(16);
  SetClientLayout(Selector);
  Selector->OnDirectory.Add(this, &MFileDialog::OnPathChange);
  Selector->OnFileClick.Add(this, &MFileDialog::OnFileClick);
  Selector->OnFileDblClick.Add(this, &MFileDialog::OnFileDblClick);

  // Stays null in an open dialog; the layout code at the end uses it only when Save is set.
  MStatic* fileNameLabel = nullptr;
  if (Save) {
    fileNameLabel =
        new MStatic(this, MString("filenamelabel"), MContent(MTranslated("Filename"), MContent::SingleLine));
    fileNameLabel->LayoutRatio.x = 0;
    FileNameEdit = new MEdit(this, MString("filename"));
    FileNameEdit->LayoutBorder = MVector2DT<int>(4, 4);
    FileNameEdit->SetFocus();
    FileNameEdit->SetHelpMessage(
        MTranslated("<name>Filename</name> contains current filename to save data to. It is modified automatically "
                    "when you select an existing file or you can modify it manually."));
  }

  if (FilterCount() >= 1) {
    FilterButton = new MButton(this, MString("filter"), MContent(MTranslated("Filter"), MContent::SingleLine));
    // With a single type the button only shows which one is in use, as there is nothing to switch
    // to.
    FilterButton->SetEnabled(FilterCount() > 1 ? 1 : 0);
    FilterButton->OnButtonClick.Add(this, &MFileDialog::OnFilterButton);
    FilterButton->SetHelpMessage(
        MTranslated("<name>Filter button</name> changes current filter, which modifies files shown in the file list. "
                    "It may also define resulting file extension."));
    SetupFilter();
  } else {
    // A filter without entries accepts no file; with no types to choose from, every file shows.
    Selector->SetFilter(nullptr);
  }

  Custom = new MContainer(this, MString("custom"));

  OkButton = new MButton(this, MString("ok"), MContent(MStdIcon::Ok, 0));
  OkButton->MinimalClientSize.y = 24;
  OkButton->SetDefault();
  OkButton->OnButtonClick.Add(this, &MFileDialog::OnOkClick);
  CancelButton = new MButton(this, MString("cancel"), MContent(MStdIcon::Cancel, 0));
  CancelButton->MinimalClientSize.y = 24;
  // Cancel closes through its modal value and gets no handler here, while OK needs OnOkClick to
  // check the choice first.
  CancelButton->ModalValue = MModalValue::Cancel;

  auto* buttons = new MLayoutBottom(this);
  buttons->Add(OkButton);
  buttons->Add(CancelButton);
  (new MLayoutBottom(this))->Add(Custom);
  if (FilterButton) (new MLayoutBottom(this))->Add(FilterButton);
  if (Save) {
    auto* name = new MLayoutBottom(this);
    name->Add(fileNameLabel);
    name->Add(FileNameEdit);
  } else {
    // In a save dialog the name field has already taken the focus.
    Selector->SetFocus();
  }
}

// A type "Images" with png and jpg gives "Images (png;jpg)", one without extensions just "Images".
// An index out of range gives an empty string.
MString MFileDialog::GetFilterString(int index) const {
  if (!Filter || index < 0 || index >= FilterCount()) return MString();
  MFileType const& type = *Filter->types[index];
  MString extensions;
  for (int i = 0; i < type.extensions.GetCount(); ++i) {
    if (i > 0) extensions << ";";
    extensions << type.extensions[i];
  }
  if (extensions.IsEmpty()) return MStringFormatter(MString("{0}")).arg(type.name);
  return MStringFormatter(MString("{0} ({1})")).arg(type.name).arg(extensions);
}

// Makes the entry at FilterIndex the filter in use. Call it after changing FilterIndex, otherwise
// the list and the button caption keep the former type.
void MFileDialog::SetupFilter() {
  MTreeLock lock(*this, 1);
  // Init makes the button only for a filter with entries, so it may be null in this branch but not
  // below it.
  if (FilterCount() == 0) {
    Selector->SetFilter(nullptr);
    if (FilterButton) FilterButton->SetVisible(0);
    return;
  }
  // A saved index from another filter falls back to the first entry.
  if (FilterIndex < 0 || FilterIndex >= FilterCount()) FilterIndex = 0;
  CurrentFilter.types.Clear();
  // A copy is added, so the borrowed filter's own entry never sits in a second list. CurrentFilter
  // is a member because the selector is given its address and the file list goes on reading its
  // filter after this call.
  CurrentFilter.types.Add(new MFileType(*Filter->types[FilterIndex]));
  Selector->SetFilter(&CurrentFilter);
  FilterButton->SetVisible(1);
  FilterButton->SetContent(MContent(GetFilterString(FilterIndex), MContent::SingleLine));
}

// For {mp3} the result is "mp3"; for {jpg, jpeg} it is empty, as neither can be preferred when a
// name needs an extension. A null Filter is covered by the range test, because FilterCount is then
// 0.
MString MFileDialog::SingleExtension() const {
  if (FilterIndex < 0 || FilterIndex >= FilterCount()) return MString();
  MStringList const& extensions = Filter->types[FilterIndex]->extensions;
  return extensions.GetCount() == 1 ? extensions[0] : MString();
}

// With the single extension mp3, "song.mp3" becomes "song" and "song.wav" stays whole. GetFileName
// does the reverse when it reads the field.
MString MFileDialog::WithoutSingleExtension(MString const& name) const {
  MString const single = SingleExtension();
  if (single.IsEmpty() || MLocale::CompareStringsNoCS(Path::ExtractExtension(name), single) != 0) return name;
  return Path::ExtractFilePathNoExt(name);
}

void MFileDialog::OnFilterButton(MOnNotifyParams&) {
  if (FilterCount() <= 1) return;
  // The menu is a member because the close handler reads the chosen item from it. Each entry
  // carries its filter index as its result id.
  FilterMenu = std::make_unique<MMenu>(nullptr, MString("FilterMenu"));
  for (int i = 0; i < FilterCount(); ++i) FilterMenu->AddItem(new MMenuItem(GetFilterString(i), -1, i));
  FilterMenu->OnClose.Add(this, &MFileDialog::OnFilterButtonHandler);
  FilterMenu->ShowModal(this);
}

void MFileDialog::OnFilterButtonHandler(MOnNotifyParams&) {
  // A menu closed without a choice leaves the filter as it was.
  if (!FilterMenu || !FilterMenu->ChosenItem || FilterMenu->ResultID < 0) return;
  FilterIndex = FilterMenu->ResultID;
  SetupFilter();
}

// Replaces what was typed by the tree's own path below the root: after "/x/Data/a" under the root
// "/x/Data" the field shows "a".
void MFileDialog::FillPath() {
  MDirectoryTreeControl& tree = *Selector->Tree;
  PathEdit->SetText(tree.GetSubPath(tree.SelectedItem));
}

void MFileDialog::FillFileName() {
  if (!Save) return;
  MString const name = WithoutSingleExtension(Selector->List->GetSelectedFileName());
  FileNameEdit->SetText(name);
  // The whole name is selected, so that typing replaces it.
  FileNameEdit->SetSelection(0, name.GetLength());
}

// The selector gets the name with its extension, the field without the single one. The pin works
// through the selector's EnableSaveState flag, which LoadState tests before it restores the
// selector's state or the saved name; a call without pin sets the flag again.
void MFileDialog::SetFileName(MString const& name, char pin) {
  Selector->SetFileName(name);
  Selector->Flags.EnableSaveState = !pin;
  if (!Save) return;
  MString const shown = WithoutSingleExtension(name);
  FileNameEdit->SetText(shown);
  FileNameEdit->SetSelection(0, shown.GetLength());
}

MString MFileDialog::GetFileName() const {
  // In an open dialog a folder row or no selection gives an empty name, and OnOkClick then refuses
  // the path.
  if (!Save) return Selector->List->GetSelectedFileName();
  // A name typed with its extension does not get it twice.
  return MFileListBox::WithExtension(FileNameEdit->GetText(), SingleExtension());
}

MString MFileDialog::GetFilePath() const {
  MDirectoryTreeControl& tree = *Selector->Tree;
  return Path::AppendPath(tree.GetPath(tree.SelectedItem), GetFileName());
}

void MFileDialog::SetSubPath(MString const& relativePath, char pin) {
  MDirectoryTreeControl& tree = *Selector->Tree;
  MString const root = tree.GetRootPath();
  MString subPath;
  // The order counts: SubPathBelowRoot fills the subPath that IsSelectable tests.
  if (!SubPathBelowRoot(root, relativePath, subPath) || !IsSelectable(tree, subPath)) {
    MShowError(MContent(MStringFormatter(MTranslated("Sorry, directory {0} is not accessible.")).arg(relativePath),
                        MContent::SingleLine),
               this);
    return;
  }
  Selector->SetSubPath(subPath, MString());
  FillPath();
  // Reached only after a successful move, so a refused path leaves an earlier pin in place. The
  // event handlers pass 0, which means that a folder the user goes to lifts the pin.
  PathEdit->Flags.EnableSaveState = !pin;
}

// Answering no returns without closing, and the user can pick another name. A double click comes
// through here as well as OK, so it asks the same question.
void MFileDialog::EndModal(MModalValue::Enum value) {
  if (Save && value == MModalValue::Ok && MFile::Exists(GetFilePath())) {
    MString const question =
        MStringFormatter(MTranslated("Are you sure you want to rewrite file \"{0}\"?")).arg(GetFilePath());
    if (!MAskYesNo(question, this, 0, MString())) return;
  }
  MControl::EndModal(value);
}

void MFileDialog::OnChangeDir(MOnNotifyParams&) {
  MString const typed = PathEdit->GetText();
  MDirectoryTreeControl& tree = *Selector->Tree;
  // A relative name is looked for in the folder shown first ("Samples" typed in Music), then below
  // the root.
  if (!typed.IsEmpty() && typed[0].code != '/' && tree.SelectedItem) {
    // With "Music" shown, "Samples" is tried as "Music/Samples". This attempt is silent: if it
    // fails, the call at the end tries "Samples" below the root and reports the error. An empty
    // shown path is the root, where both attempts would be the same.
    MString const shown = tree.GetSubPath(tree.SelectedItem);
    MString subPath;
    if (!shown.IsEmpty() && SubPathBelowRoot(tree.GetRootPath(), Path::AppendPath(shown, typed), subPath) &&
        IsSelectable(tree, subPath)) {
      SetSubPath(subPath, 0);
      return;
    }
  }
  SetSubPath(typed, 0);
}

void MFileDialog::OnPathChange(MOnNotifyParams&) { FillPath(); }

void MFileDialog::OnFileClick(MOnNotifyParams&) {
  MFileListBoxItem const* item = Selector->List->GetSelectedItem();
  // Clicking a folder row leaves a name already typed in the field alone.
  if (item && !item->IsDirectory) FillFileName();
}

void MFileDialog::OnFileDblClick(MOnNotifyParams&) {
  MFileListBoxItem const* item = Selector->List->GetSelectedItem();
  if (!item) return;
  if (item->IsDirectory) {
    MDirectoryTreeControl& tree = *Selector->Tree;
    SetSubPath(Path::AppendPath(tree.GetSubPath(tree.SelectedItem), item->FileName), 0);
    return;
  }
  // The field has to be filled before EndModal, which builds the path of the overwrite question
  // from it in a save dialog.
  FillFileName();
  EndModal(MModalValue::Ok);
}

void MFileDialog::OnOkClick(MOnNotifyParams&) {
  if (Save) {
    // A typed name is one entry of the folder: it may not climb out of it or name the folder, and
    // an empty one would otherwise become the bare extension.
    MString const typed = FileNameEdit->GetText();
    if (typed.IsEmpty()) {
      MShowInfo(MContent(MTranslated("You have to select a file."), MContent::SingleLine), this);
      return;
    }
    if (!MFile::IsValidEntryName(typed)) {
      MShowError(MContent(MStringFormatter(MTranslated("Invalid file name \"{0}\".")).arg(typed), MContent::SingleLine),
                 this);
      return;
    }
  }
  // Unlike the checks above, this path includes the added extension: "song" may be free while
  // "song.mp3" is a folder. A folder is refused in both modes, a missing file only when opening,
  // since a save usually names a new one.
  MString const path = GetFilePath();
  if (MFile::IsDirectory(path) || (!Save && !MFile::Exists(path))) {
    MShowInfo(MContent(MTranslated("You have to select a file."), MContent::SingleLine), this);
    return;
  }
  EndModal(MModalValue::Ok);
}

// Init switched off the automatic saving of sub-controls, so the selector and the custom panel are
// saved here by hand, under the item names that LoadState looks for.
bool MFileDialog::SaveState(MXmlItem& item) {
  MTreeLock lock(*this, 0);
  MControl::SaveState(item);
  Selector->SaveState(*new MXmlItem(item, MString("Selector")));
  Custom->SaveState(*new MXmlItem(item, MString("Custom")));
  // Written only when there is a choice of types; LoadState reads it under the same condition.
  if (FilterCount() > 1) item.SetAttribute("filterindex", FilterIndex);
  MDirectoryTreeControl& tree = *Selector->Tree;
  item.SetAttribute("RootPath", tree.GetRootPath());
  // Stored relative to the root, which is why LoadState sets the root first.
  item.SetAttribute("Path", tree.GetSubPath(tree.SelectedItem));
  item.SetAttribute("FileName", GetFileName());
  return true;
}

// The order of the steps matters. The filter comes first because it decides which files are listed
// and which extension GetFileName adds; the root precedes the folder below it; the file name comes
// last, since moving to a folder hands the selector an empty name. Pinned parts are skipped.
void MFileDialog::LoadState(MXmlItem& item) {
  MTreeLock lock(*this, 1);
  MControl::LoadState(item);
  if (Selector->Flags.EnableSaveState) {
    if (MXmlItem* sub = item.GetExistingSubItem(MString("Selector"))) Selector->LoadState(*sub);
  }
  if (MXmlItem* sub = item.GetExistingSubItem(MString("Custom"))) Custom->LoadState(*sub);
  int index = 0;
  if (FilterCount() > 1 && MReadInt(item, "filterindex", index)) {
    // The index is taken unchecked because SetupFilter corrects it: a saved 5 with three types
    // becomes 0.
    FilterIndex = index;
    SetupFilter();
  }
  if (Save) Selector->SetFileName(GetFileName());
  if (PathEdit->Flags.EnableSaveState) {
    // GetAttribute takes no name and returns what the HasAttribute call just before it found, so
    // the two calls must stay together.
    if (item.HasAttribute("RootPath")) Selector->SetRootPath(item.GetAttribute());
    // If the saved folder is gone, SetSubPath shows its error box and the tree stays where it is.
    if (item.HasAttribute("Path")) SetSubPath(item.GetAttribute(), 0);
  }
  if (Selector->Flags.EnableSaveState && item.HasAttribute("FileName")) SetFileName(item.GetAttribute(), 1);
}
