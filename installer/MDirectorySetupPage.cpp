#include "installer/MDirectorySetupPage.h"

#include <dirent.h>

#include <string>
#include <vector>

#include "core/MException.h"
#include "core/MLocale.h"
#include "core/MStringFormatter.h"
#include "core/MTranslator.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "installer/MEarlierInstallation.h"
#include "installer/MInstallationFolder.h"
#include "installer/MInstallationRecord.h"
#include "installer/MRunLock.h"
#include "installer/MSetupDefinition.h"
#include "installer/MSetupTransaction.h"
#include "installer/MSetupWindow.h"
#include "io/MFile.h"
#include "io/MFileLock.h"
#include "io/MFileSystem.h"
#include "io/MPathFormat.h"
#include "io/MXmlItem.h"
#include "lists/MDirectoryDialog.h"
#include "lists/MDirectoryTreeControl.h"
#include "widgets/MButton.h"
#include "widgets/MEdit.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MStatic.h"

namespace {

using namespace MSetupDefinition;

// The folder in the edit, shown from its start with the cursor at its end: the view of a longer
// text typed before would leave a shorter one out of sight.
void ShowFolder(MEdit& edit, MString const& folder) {
  edit.SetText(folder);
  edit.SetViewBeginPos(0);
  edit.SetTextCursorPos(folder.GetLength());
  edit.EnsureTextCursorVisible();
}

// A text that names another folder than it reads: one with a ".." step, or one not from the root.
bool NamesAnotherFolder(MString const& text) {
  MString trimmed(text);
  trimmed.CutOff();
  if (trimmed.IsEmpty() || trimmed[0].code != '/') return true;
  MStringList steps;
  trimmed.Split(MChar('/'), steps);
  for (int i = 0; i < steps.GetCount(); ++i)
    if (MLocale::CompareStrings(steps[i], MString("..")) == 0) return true;
  return false;
}

MString Joined(MString const& a, char const* b) {
  MString joined(a);
  joined << b;
  return joined;
}

// What the installer itself keeps beside a record: its lock file, its journal and the files a
// transaction writes beside the ones it replaces.
bool IsInstallersOwn(std::string const& name) {
  return MInstallationNames::IsBesideRecord(name) || MSetupTransaction::IsSideName(name);
}

// The folder is there and holds anything of the user's; one that cannot be read holds something.
bool HoldsItems(MString const& folder) {
  std::string path;
  if (!MFile::IsDirectory(folder) || !MFileSystem::ToSystemPath(folder, path)) return false;
  DIR* listing = opendir(path.c_str());
  if (!listing) return true;
  bool items = false;
  while (dirent const* entry = readdir(listing)) {
    std::string const name = entry->d_name;
    if (name != "." && name != ".." && !IsInstallersOwn(name)) {
      items = true;
      break;
    }
  }
  closedir(listing);
  return items;
}

// The destination a "files" or "copy" element installs into.
MString Destination(MXmlItem& item) {
  if (item.HasAttribute(MString("destinationmac"))) return item.GetAttribute();
  return GetRequired(item, MString("destination"));
}

bool InstallsInto(MXmlItem& item, MString const& macro) {
  return GetInteger(item, MString("enabled"), 0) != 0 && Destination(item).Search(macro, 0) >= 0;
}

// The framework's folder chooser with OK and Cancel.
class FrameworkDialog : public MDirectorySetupPage::DirectoryDialog {
public:
  FrameworkDialog(MString const& caption, MString const& root) : dialog_(MString(), caption, root, 1) {
    // The tree starts at the folder in the field: the selection an earlier chooser kept would
    // replace it when the window reads its saved state.
    dialog_.Tree->Flags.EnableSaveState = false;
  }
  void SetSelectedPath(MString const& path) override { dialog_.Tree->SetSelectedPath(path, 0); }
  int DoModal(MControl* owner) override { return dialog_.DoModal(owner); }
  MString GetPath() override { return dialog_.Tree->GetPath(dialog_.Tree->SelectedItem); }

private:
  MDirectoryDialog dialog_;
};

}  // namespace

MDirectorySetupPage::MDirectorySetupPage(MControl* parent, MString id, DialogFactory dialogs)
    : MSetupPage(parent, id), dialogs_(std::move(dialogs)) {
  if (!dialogs_)
    dialogs_ = [](MString const& caption, MString const& root) -> std::unique_ptr<DirectoryDialog> {
      return std::make_unique<FrameworkDialog>(caption, root);
    };
  MSetupWindow& window = GetSetupWindow();
  auto* header =
      new MStaticHeader(this, MString("header"), MTranslated("Specify installation directories, then click Next."));
  (new MLayoutTop(this))->Add(header);
  auto* grid = new MLayoutGrid(this, 3, 0);

  MPointerList<MXmlItem> directories;
  GetSubItems(window.GetDefinition(), MString("directory"), directories);
  for (int i = 0; i < directories.GetCount(); ++i) {
    MXmlItem& directory = *directories[i];
    directory.SetAttribute(MString("Available"), MString("0"));
    if (!IsForThisPlatform(directory)) continue;
    if (GetInteger(directory, MString("x64"), 0) != 0 && !window.x64) continue;
    directory.SetAttribute(MString("Available"), MString("1"));
    bool const hidden = GetInteger(directory, MString("Hidden"), 0) != 0;
    MString const name = GetRequired(directory, MString("id"));

    auto* caption = new MStatic(this, Joined(name, "label"),
                                MContent(GetRequired(directory, MString("name")), MContent::SingleLine));
    caption->SetFont(MStdFont::Bold);
    caption->AdaptSize();
    auto* edit = new MEdit(this, name, MString(), 1);
    edit->MinimalClientSize.x = 300;
    auto* button = new MButton(this, Joined(name, "browse"), MContent(MTranslated("Browse"), MContent::SingleLine));
    button->LayoutRatio.x = 0;
    button->OnButtonClick.Add(this, &MDirectorySetupPage::OnBrowseForDirectory);
    grid->Add(caption);
    grid->Add(edit);
    grid->Add(button);
    edits.Add(edit);
    browseButtons.Add(button);
    elements_.push_back(&directory);

    if (hidden) {
      caption->SetVisible(0);
      edit->SetVisible(0);
      button->SetVisible(0);
    } else {
      auto* info = new MStaticMultiLine(this, Joined(name, "info"), MString(), 8);
      MString markup("<i>");
      markup << directory.GetValue();
      MContent content;
      content.Change().SetSTML(markup);
      content.Change().text = markup;
      info->SetContent(content);
      info->Flags.Plastic = true;
      grid->OmitOneField();
      grid->Add(info);
      grid->SetHSpan(info, 2, 1);
    }
  }
}

bool MDirectorySetupPage::Do(int) {
  if (keepChoices_) {
    keepChoices_ = false;
    GetSetupWindow().InitPathMacros();
  } else {
    FillDefaults();
  }
  return SetupItems() != 0;
}

bool MDirectorySetupPage::ReturnWithChoicesKept() {
  if (edits.GetCount() == 0 || SetupItems() != 0) return false;
  keepChoices_ = true;
  Process(1);
  return true;
}

MString MDirectorySetupPage::Corrected(MString const& text) { return MFile::GetCorrectPath(ExpandPathString(text)); }

MString MDirectorySetupPage::DefaultFolder(MXmlItem& directory) {
  MString const folder = Corrected(directory.HasAttribute(MString("defaultmac"))
                                       ? directory.GetAttribute()
                                       : GetRequired(directory, MString("default")));
  MPointerList<MXmlItem> children;
  GetSubItems(directory, MString("defaultmac"), children);
  MStringList candidates;
  for (int i = 0; i < children.GetCount(); ++i) candidates.Add(Corrected(children[i]->GetValue()));

  if (MFile::Exists(folder)) return folder;
  for (int i = 0; i < candidates.GetCount(); ++i)
    if (MFile::Exists(candidates[i])) return candidates[i];
  if (MFile::Exists(MPathFormat<0>::ExtractPath(folder))) return folder;
  for (int i = 0; i < candidates.GetCount(); ++i)
    if (MFile::Exists(MPathFormat<0>::ExtractPath(candidates[i]))) return candidates[i];
  return folder;
}

void MDirectorySetupPage::FillDefaults() {
  MSetupWindow& window = GetSetupWindow();
  window.InitPathMacros();
  MXmlItem& root = window.GetDefinition();
  for (int i = 0; i < edits.GetCount(); ++i) {
    MXmlItem& directory = *elements_[static_cast<size_t>(i)];
    MString folder;
    bool earlier = false;
    if (IsKeyword(GetRequired(directory, MString("id")), "destination")) {
      MString const product = MInstallationName(root);
      try {
        folder = MFile::GetSoftwareInstallationPath(product);
        earlier = true;
      } catch (MException&) {
        // Not installed before: the defaults apply.
      }
    }
    if (!earlier) folder = DefaultFolder(directory);
    edits[i]->SetText(folder);
  }
}

int MDirectorySetupPage::SetupItems() {
  if (edits.GetCount() == 0) return 1;
  MPointerList<MXmlItem> files;
  GetSubItems(GetSetupWindow().GetDefinition(), MString("files"), files);
  bool anyUsed = false;
  for (int i = 0; i < edits.GetCount(); ++i) {
    MXmlItem& directory = *elements_[static_cast<size_t>(i)];
    MString const macro(MStringFormatter(MString("{{{0}}}")).arg(GetRequired(directory, MString("id"))));
    bool used = false;
    for (int f = 0; f < files.GetCount() && !used; ++f) {
      used = InstallsInto(*files[f], macro);
      MPointerList<MXmlItem> copies;
      GetSubItems(*files[f], MString("copy"), copies);
      for (int c = 0; c < copies.GetCount() && !used; ++c) used = InstallsInto(*copies[c], macro);
    }
    directory.SetAttribute(MString("Available"), used ? 1 : 0);
    edits[i]->SetEnabled(used ? 1 : 0);
    browseButtons[i]->SetEnabled(used ? 1 : 0);
    anyUsed = anyUsed || used;
  }
  return anyUsed ? 0 : 1;
}

bool MDirectorySetupPage::DoNext() {
  // Only folders in use are checked: a page that skips itself has none, and records its defaults.
  MEdit* main = nullptr;
  MXmlItem* mainDirectory = nullptr;
  for (int i = 0; i < edits.GetCount(); ++i) {
    MEdit& edit = *edits[i];
    MXmlItem& directory = *elements_[static_cast<size_t>(i)];
    if (GetInteger(directory, MString("Available"), 0) == 0) continue;
    MString const caption = GetRequired(directory, MString("name"));
    if (!main) {
      main = &edit;
      mainDirectory = &directory;
    }
    if (MIsRefusedInstallationFolder(edit.GetText())) {
      MString text(MStringFormatter(MTranslated(MChooseFolderText)).arg(caption));
      text << " " << MTranslated(MRefusedFolderText);
      Refuse(edit, text);
      return false;
    }
    // A text with ".." or without a leading "/" names a folder the user may not expect: it is
    // shown before anything is written there.
    MString const folder = MResolvedInstallationFolder(edit.GetText());
    if (NamesAnotherFolder(edit.GetText())) {
      ShowFolder(edit, folder);
      MShowInfo(MContent(MStringFormatter(MTranslated(MResolvedFolderText)).arg(caption).arg(MShownFolder(folder)),
                         MContent::SingleLine),
                this);
      return false;
    }
    // Doubled slashes, a trailing one, "." or blanks at a name's ends: the folder reads the same
    // and is shown, recorded and registered in the one form it is made in.
    if (!MFileSystem::IsSameText(folder, edit.GetText())) ShowFolder(edit, folder);
    MString problem = MInstallationFolderProblem(folder);
    if (problem.IsEmpty()) problem = MLinkedFolderProblem(folder);
    if (!problem.IsEmpty()) {
      Refuse(edit, problem);
      return false;
    }
  }
  if (main) {
    MString const folder = MResolvedInstallationFolder(main->GetText());
    switch (AskAboutItemsIn(folder, *mainDirectory)) {
      case ItemsAnswer::Among:
        break;
      case ItemsAnswer::Inside:
        ShowFolder(*main, ProductFolderIn(folder, *mainDirectory));
        return DoNext();
      case ItemsAnswer::Back:
        if (main->IsVisible()) main->SetFocus();
        return false;
    }
    if (!ConfirmSecondInstallation(folder)) return false;
  }
  for (int i = 0; i < edits.GetCount(); ++i) {
    MString const text = edits[i]->GetText();
    MString const folder = MResolvedInstallationFolder(text);
    elements_[static_cast<size_t>(i)]->SetAttribute(MString("path"),
                                                    folder.IsEmpty() ? MFile::GetCorrectPath(text) : folder);
  }
  return true;
}

void MDirectorySetupPage::Refuse(MEdit& edit, MString const& text) {
  MShowError(MContent(text, MContent::SingleLine), this);
  if (edit.IsVisible()) edit.SetFocus();
}

MString MDirectorySetupPage::ProductFolderIn(MString const& folder, MXmlItem& directory) {
  MString name = MPathFormat<0>::ExtractFileName(DefaultFolder(directory));
  if (name.IsEmpty() || !MFile::IsValidEntryName(name) ||
      MLocale::CompareStringsNoCS(name, MPathFormat<0>::ExtractFileName(folder)) == 0)
    name = GetRequired(GetSetupWindow().GetDefinition(), MString("name"));
  return MPathFormat<0>::AppendPath(folder, name);
}

MDirectorySetupPage::ItemsAnswer MDirectorySetupPage::AskAboutItemsIn(MString const& folder, MXmlItem& directory) {
  MXmlItem& definition = GetSetupWindow().GetDefinition();
  MTakeBackStoppedRun(folder, &definition);
  // Another product's record there would be written over, and that product could no longer be
  // updated or removed. A record anyone else could have written decides nothing: the folder then
  // counts by its items, as with any file they could put there.
  MEarlierInstallation::RecordInFolder const record = MEarlierInstallation::JudgeRecordIn(definition, folder);
  MString const refusal = MEarlierInstallation::OtherProductRefusal(record, folder, definition);
  if (!refusal.IsEmpty()) {
    MShowError(MContent(refusal, MContent::SingleLine), this);
    return ItemsAnswer::Back;
  }
  // The product's own installation there is changed in its place: what is its is known. A journal
  // that stays is a run at work there, which the processing page tells; what it lists is its own.
  MString const state = MInstallationRecord::PathIn(folder);
  if (!HoldsItems(folder) || record.kind == MEarlierInstallation::RecordInFolder::Same ||
      MFile::Exists(MSetupTransaction::JournalPath(state)))
    return ItemsAnswer::Among;
  // The product's earlier installation there is updated in its place.
  try {
    if (MFileSystem::IsSameText(MResolvedInstallationFolder(MFile::GetSoftwareInstallationPath(
                                    MInstallationName(GetSetupWindow().GetDefinition()))),
                                folder))
      return ItemsAnswer::Among;
  } catch (MException&) {
    // Not installed before.
  }
  MString const product = GetRequired(GetSetupWindow().GetDefinition(), MString("name"));
  MString const question(MStringFormatter(MTranslated(MFolderHoldsItemsText))
                             .arg(MShownFolder(folder))
                             .arg(product)
                             .arg(MShownFolder(ProductFolderIn(folder, directory))));
  switch (MShowYesNoOrBack(MContent(question, MContent::SingleLine), this, 1)) {
    case 1:
      return ItemsAnswer::Inside;
    case 0:
      return ItemsAnswer::Among;
    default:
      return ItemsAnswer::Back;
  }
}

bool MDirectorySetupPage::ConfirmSecondInstallation(MString const& folder) {
  MXmlItem& root = GetSetupWindow().GetDefinition();
  MString const name = GetRequired(root, MString("name"));
  MString const earlier = MEarlierInstallationFolder(MInstallationName(root), folder);
  if (earlier.IsEmpty()) return true;
  MString const question(
      MStringFormatter(MTranslated(MSecondInstallationText)).arg(name).arg(earlier).arg(folder).arg(name));
  return MShowYesNo(MContent(question, MContent::SingleLine), this, 1);
}

void MDirectorySetupPage::OnBrowseForDirectory(MOnNotifyParams& params) {
  MEdit* edit = nullptr;
  for (int i = 0; i < browseButtons.GetCount(); ++i)
    if (browseButtons[i] == params.sender) edit = edits[i];
  if (!edit) return;
  // A failing dialog is reported here: past this handler it would end the installation.
  try {
    MString const current = MFile::GetCorrectPath(edit->GetText());
    std::unique_ptr<DirectoryDialog> dialog = dialogs_(MTranslated("Select directory"), MString("/"));
    dialog->SetSelectedPath(current);
    if (dialog->DoModal(Window) != MModalValue::Ok) return;
    MString const last = MPathFormat<0>::ExtractFileName(current);
    MString chosen = dialog->GetPath();
    // Picking a parent folder keeps the product's own folder name at the end.
    if (!last.IsEmpty() && MLocale::CompareStringsNoCS(MPathFormat<0>::ExtractFileName(chosen), last) != 0)
      chosen = MPathFormat<0>::AppendPath(chosen, last);
    edit->SetText(chosen);
  } catch (MException& e) {
    MShowError(MContent(e.message, MContent::SingleLine), this);
  }
}
