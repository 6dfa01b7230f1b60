// The preset window's commands: loading, adding, renaming, replacing and deleting presets and
// folders, and exporting and importing folders. Each runs under one handler that shows an
// exception's message over the window; a confirmed change writes the whole copy.
#include <memory>
#include <new>
#include <vector>

#include "core/MCharFilter.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "core/MRand.h"
#include "core/MScopeGuard.h"
#include "core/MTestSeam.h"
#include "core/MTranslator.h"
#include "io/MFileFilter.h"
#include "io/MFileStream.h"
#include "io/MStream.h"
#include "lists/MFileDialog.h"
#include "presets/MPresetImportTestSeam.h"
#include "presets/MPresetWindow.h"
#include "widgets/MEditTextDialog.h"
#include "widgets/MMessageDialog.h"

namespace {

MContent PresetCommandText(char const* text) { return MContent(MTranslated(text), MContent::SingleLine); }

bool AskPresetQuestion(char const* question, MControl* parent) {
  return MShowYesNo(PresetCommandText(question), parent, 1);
}

// The index of the sub-item among its parent's, or -1.
int IndexAmongSiblings(MPresetTree& item) {
  MPresetTree* parent = item.GetParent();
  if (!parent) return -1;
  for (int i = 0; i < parent->GetSubItemCount(); ++i)
    if (parent->GetSubItemAt(i) == &item) return i;
  return -1;
}

// What an export writes: a folder's "Directory" element, or the root of a preset file, which
// every writer names ending in "presets" (the manager's name + "presets", the window's control
// name + "presets", or "presets").
bool IsPresetExport(MXmlItem const& root) {
  if (root.IsNamed("Directory")) return true;
  MString const& name = root.GetName();
  int const length = name.GetLength();
  return length >= 7 && MLocale::CompareStringsNoCS(name.GetSubString(length - 7, 7), MString("presets")) == 0;
}

// Keeps only what the folders and the preset list read: under the root and under every folder,
// "Directory" and "preset" elements (a preset whole, as the object stores it).
void DropForeignElements(MXmlItem& root) {
  MString const folderName("Directory");
  MString const presetName("preset");
  std::vector<MXmlItem*> folders{&root};
  while (!folders.empty()) {
    MXmlItem& folder = *folders.back();
    folders.pop_back();
    folder.DeleteSubItemsWhere(
        [&](MXmlItem const& sub) { return !sub.IsNamed(folderName) && !sub.IsNamed(presetName); });
    for (int i = 0; i < folder.GetSubItemCount(); ++i)
      if (folder.GetSubItemAt(i)->IsNamed(folderName)) folders.push_back(folder.GetSubItemAt(i));
  }
}

struct ImportFailureSeam : MTestSeam<ImportFailureSeam, void (*)()> {};
struct CommittedFailureSeam : MTestSeam<CommittedFailureSeam, void (*)()> {};

}  // namespace

#if M_TEST_SEAMS
void MSetImportFailureForTests(void (*fail)()) { ImportFailureSeam::Set(fail); }
void MSetImportCommittedFailureForTests(void (*fail)()) { CommittedFailureSeam::Set(fail); }
#endif

template <class F>
void MPresetWindowBase::RunCommand(F&& command) {
  try {
    command();
  } catch (MException const& error) {
    ShowError(error);
  } catch (std::bad_alloc const&) {
    // What the command built is given back by now; the user is told instead of the program ending.
    ShowError(MException(MString(), MString("Out of memory."), 0));
  }
}

void MPresetWindowBase::SaveAndClose(MXmlItem& preset) {
  // Save compresses the preset with the rest of the copy.
  Save();
  MarkSelectedPreset(preset);
  EndModal(MModalValue::Cancel);
}

void MPresetWindowBase::OnSelectRandomPresetFromList(MOnNotifyParams& params) {
  RunCommand([&] {
    int const count = List->GetCount();
    if (count == 0) return;
    List->SetSelected(static_cast<int>((MRand::Next() >> 16) % static_cast<unsigned>(count)), 0);
    OnListBoxDoubleClick(params);
  });
}

void MPresetWindowBase::OnAdd(MOnNotifyParams&) {
  RunCommand([&] {
    MPresetTree* folder = Tree->SelectedItem;
    if (!folder) return;
    auto* preset = new MXmlItem(*folder->Element, MString("preset"));
    // A cancelled or failed save leaves no empty preset behind.
    MScopeGuard drop([&] { preset->Delete(); });
    if (!SavePresetFromObject(*preset, List->GetCount(), 0)) return;
    drop.Dismiss();
    SaveAndClose(*preset);
  });
}

void MPresetWindowBase::OnRename(MOnNotifyParams&) {
  RunCommand([&] {
    MXmlItem* preset = GetSelectedPreset();
    if (!preset) return;
    MString const nameKey("name");
    MString const infoKey("info");
    MString name = preset->GetAttribute(nameKey, MString());
    MString info = preset->GetAttribute(infoKey, MString());
    if (!MShowEditTextAndInfo(PresetCommandText("Rename preset"), name, MString("Information"), info, 1, this))
      return;
    preset->SetAttribute(nameKey, name);
    preset->SetAttribute(infoKey, info);
    Save();
    Actualise();
    MarkSelectedPreset(*preset);
  });
}

void MPresetWindowBase::OnReplace(MOnNotifyParams&) {
  RunCommand([&] {
    MXmlItem* preset = GetSelectedPreset();
    if (!preset) return;
    if (!AskPresetQuestion("Are you sure you want to replace selected preset?", this)) return;
    while (preset->GetSubItemCount() > 0) preset->GetSubItemAt(preset->GetSubItemCount() - 1)->Delete();
    preset->SetValue(MString());
    preset->DeleteAttribute(MString("compressed"));
    SavePresetFromObject(*preset, List->GetCount(), HasNamedPresets() ? 1 : 0);
    SaveAndClose(*preset);
  });
}

void MPresetWindowBase::OnDelete(MOnNotifyParams&) {
  RunCommand([&] {
    MXmlItem* preset = GetSelectedPreset();
    if (!Tree->SelectedItem || !preset) return;
    if (!AskPresetQuestion("Are you sure you want to delete selected preset?", this)) return;
    // The row goes before its element, and the list is rebuilt before the write: a failed write
    // leaves nothing that points at the deleted element.
    List->DeleteItem(List->SelectedIndex);
    preset->Delete();
    Actualise();
    Save();
  });
}

void MPresetWindowBase::OnAddDirectory(MOnNotifyParams&) {
  RunCommand([&] {
    MPresetTree* folder = Tree->SelectedItem;
    if (!folder) return;
    MString name = MTranslated("New folder ");
    if (!MShowEditText(PresetCommandText("Enter name of the new folder"), name, 1, this)) return;
    auto* element = new MXmlItem(*folder->Element, MString("Directory"));
    element->SetAttribute(MString("Name"), name);
    auto item = std::make_unique<MPresetTree>(name, element);
    folder->AddSubItem(item.get());
    MPresetTree* added = item.release();
    Save();
    Tree->SetSelectedItem(added, 0);
    Tree->Actualise();
    Actualise();
  });
}

void MPresetWindowBase::OnRenameDirectory(MOnNotifyParams&) {
  RunCommand([&] {
    MPresetTree* folder = Tree->SelectedItem;
    if (!folder || folder == RootFolder) return;
    MString name = folder->Name;
    if (!MShowEditText(PresetCommandText("Enter new name of the folder"), name, 1, this)) return;
    folder->Element->SetAttribute(MString("Name"), name);
    folder->Name = name;
    Save();
    Tree->Actualise();
    Actualise();
  });
}

void MPresetWindowBase::OnDeleteDirectory(MOnNotifyParams&) {
  RunCommand([&] {
    MPresetTree* folder = Tree->SelectedItem;
    if (!folder || folder == RootFolder) return;
    if (!AskPresetQuestion(
            "Are you sure you want to delete selected folder including all presets and subfolders?", this))
      return;
    MPresetTree* parent = folder->GetParent();
    Tree->SetSelectedItem(parent, 0);
    for (MPresetTree* top = Tree->FirstVisibleItem; top; top = top->GetParent()) {
      if (top != folder) continue;
      Tree->FirstVisibleItem = parent;
      break;
    }
    int const index = IndexAmongSiblings(*folder);
    folder->Element->Delete();
    parent->DeleteSubItem(index);
    Save();
    Tree->Actualise();
    Actualise();
  });
}

void MPresetWindowBase::OnExportDirectory(MOnNotifyParams&) {
  RunCommand([&] {
    MPresetTree* folder = Tree->SelectedItem;
    if (!folder) return;
    MString path;
    if (!ChoosePresetExchangeFile(1, path)) return;
    ExportFolder(*folder, path);
  });
}

void MPresetWindowBase::OnImportDirectory(MOnNotifyParams&) {
  RunCommand([&] {
    MPresetTree* folder = Tree->SelectedItem;
    if (!folder) return;
    MString path;
    if (!ChoosePresetExchangeFile(0, path)) return;
    MXmlItem imported;
    // The root's presets are listed after any import, so an import into the root pays for its rows.
    LoadImportFile(path, imported, folder == RootFolder ? RowMemory() : 0);
    if (!AskPresetQuestion("This function will replace remove all presets in selected directory and replace them "
                           "with presets loaded from the file. Are you sure you want to continue?",
                           this))
      return;
    ImportFolder(*folder, imported);
  });
}

void MPresetWindowBase::ExportFolder(MPresetTree& folder, MString const& path) {
  folder.Element->Save(path, 0, MString("utf-8"));
}

void MPresetWindowBase::LoadImportFile(MString const& path, MXmlItem& imported, long long rowMemory) {
  MFileStream file(path, OpenRead);
  MPresetManagerBase::LoadImport(imported, file, rowMemory);
  // Any other XML would empty the folder and bring nothing: only what an export writes is taken.
  if (!IsPresetExport(imported)) MThrowInvalidContents("The file holds no exported preset folder.");
  DropForeignElements(imported);
  // The tree is built from the file the same way: a folder it would read without "Name" throws
  // here, before anything changes, instead of after the file was written.
  MPresetTree scratch;
  scratch.Load(imported);
}

void MPresetWindowBase::ImportFolder(MPresetTree& folder, MXmlItem& imported) {
  // All or nothing up to the file: the file's elements move into the folder whole, the tree's new
  // items and the list's new rows (the root's presets: the root is selected afterwards) are built
  // over them, the three are swapped in and the copy is written. A failure on the way, the
  // write's too, swaps the old ones back, which allocates nothing, so the window keeps showing
  // what the file holds. Moving, not copying, also keeps the import at the memory of one tree.
  MXmlItem& target = *folder.Element;
  target.SwapSubItems(imported);
  MPresetTree items;
  PresetRows rows;
  int const remembered = List->SelectedIndex;
  MPresetTree* const selected = Tree->SelectedItem;
  MPresetTree* const top = Tree->FirstVisibleItem;
  auto restore = [&]() noexcept {
    target.SwapSubItems(imported);
    Tree->SelectedItem = selected;
    Tree->FirstVisibleItem = top;
  };
  try {
    items.Load(File);
    BuildRows(File, rows);
    List->CreateList();
    if (ImportFailureSeam::Get()) ImportFailureSeam::Get()();
    // The selection leaves the old items before they go.
    Tree->SetSelectedItem(RootFolder, 0);
    Tree->FirstVisibleItem = RootFolder;
  } catch (...) {
    restore();
    throw;
  }
  RootFolder->SwapSubItems(items);
  List->List->Exchange(rows.items);
  try {
    if (CommittedFailureSeam::Get()) CommittedFailureSeam::Get()();
    Save();
  } catch (...) {
    RootFolder->SwapSubItems(items);
    List->List->Exchange(rows.items);
    restore();
    throw;
  }
  // The file holds the new contents; the old items and rows leave with this frame.
  Invalidate();
  Tree->Actualise();
  ShowRows(rows.widest, remembered);
}

bool MPresetWindowBase::ChoosePresetExchangeFile(char save, MString& path) {
  MFileFilter filter;
  filter.Add(MTranslated("Preset directories"), MString("mpresets"));
  MString const caption =
      MTranslated(save ? "Export preset directory" : "Import preset directory");
  MFileDialog dialog(MString("ExportPresets"), save, caption, filter, MString("/"), 0x76);
  if (dialog.DoModal(this) != MModalValue::Ok) return false;
  path = dialog.GetFilePath();
  return true;
}
