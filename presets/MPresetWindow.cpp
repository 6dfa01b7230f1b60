/*
 * Shows a preset file as a folder tree and a list, both holding raw pointers into one in-memory
 * copy, File. Build must run first: it loads the copy, runs an exchange when one is due, builds
 * the tree over the copy and creates the controls. From then on Actualise turns the selected
 * folder into list rows, and both tree selection and SelectPreset go through it. The copy is
 * loaded before the tree exists, because loading it again later would leave tree items and rows
 * pointing at replaced elements. Loading a preset passes it to the object through a virtual hook
 * and then records it in the shared manager state.
 */
#include "presets/MPresetWindow.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/MDateTime.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "core/MMemory.h"
#include "core/MTranslator.h"
#include "draw/MBitmap.h"
#include "draw/MDrawer.h"
#include "gui/MControlLock.h"
#include "gui/MLayouts.h"
#include "gui/MRenderer.h"
#include "presets/MPresetManagerState.h"
#include "widgets/MEdit.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MSplitter.h"

namespace {

// A manager named "Synth" gives "Presets_Synth", and Build appends "presets" to that for the
// copy's root name. The ending matters: the import accepts a root that is not a "Directory" by it.
MString PresetWindowID(MPresetManagerBase const& manager) {
  MString id("Presets_");
  id << manager.ManagerName;
  return id;
}

// A list row's link to its preset in the copy; the row does not own the element.
struct MPresetWindowRow : MListItemData {
  explicit MPresetWindowRow(MXmlItem* preset) : Preset(preset) {}
  // Read back through dynamic_cast, so a row whose data is missing or of another type counts as
  // having no preset.
  MXmlItem* Preset;
};

// The presets of the copy that the manager's navigation lists: all but those in the first
// top-level "Randomizer" and "Randomizer Multi" folders, which stay in the copy.
void NavigationPresetList(MXmlItem& root, MPointerList<MXmlItem>& list) {
  // One slot per name, filled by the first match. A second top-level folder of the same name is
  // therefore not dropped.
  MXmlItem* dropped[2] = {nullptr, nullptr};
  char const* const names[2] = {"Randomizer", "Randomizer Multi"};
  MString const key("Name");
  for (int i = 0; i < root.GetSubItemCount(); ++i) {
    MXmlItem* child = root.GetSubItemAt(i);
    // HasAttribute also makes the found attribute the one that GetAttribute() without a name reads
    // below, so no other lookup on the child may come between them.
    if (!child->IsNamed("Directory") || !child->HasAttribute(key)) continue;
    for (int k = 0; k < 2; ++k)
      if (!dropped[k] && MLocale::CompareStringsNoCS(child->GetAttribute(), MString(names[k])) == 0) dropped[k] = child;
  }
  MPointerList<MXmlItem> all;
  MPresetManagerBase::GetPresetList(root, all, 0);
  for (int i = 0; i < all.GetCount(); ++i) {
    // Climbs to the ancestor directly below the root. For root/Randomizer/A/p it goes from p to A
    // to Randomizer and stops, so p is left out; a preset directly below the root is its own top.
    // An unfilled slot is null and matches nothing, since top is not null.
    MXmlItem* top = all[i];
    while (top->GetParent() && top->GetParent() != &root) top = top->GetParent();
    if (top != dropped[0] && top != dropped[1]) list.Add(all[i]);
  }
}

}  // namespace

// Makes the window alone. Build can reach the pure virtual GetPresetContent through SelectPreset
// and Actualise, so it cannot be called from this constructor, while the derived part does not
// exist yet.
MPresetWindowBase::MPresetWindowBase(MPresetManagerBase& manager, MControl* parent)
    : MWindow(parent, PresetWindowID(manager), MTranslated("Presets"), 1), Manager(manager) {}

MPresetWindowBase::~MPresetWindowBase() = default;

bool MPresetWindowBase::IsExchangeDue(MXmlItem& root, int intervalDays, long long now) {
  if (!root.HasAttribute(MString("LastOnlineExchange"))) return true;
  long long const then = MDateTime::ParseString(root.GetAttribute()).DateTimeToSeconds();
  // The limit itself is not yet due: with 7 days, 604800 seconds answers false and 604801 true. A
  // stored time in the future gives a negative difference and also answers false. The product is
  // widened because 24856 days would already overflow a 32-bit int.
  return now - then > static_cast<long long>(intervalDays) * 86400;
}

void MPresetWindowBase::Build(MControl* parent, MString const& exchangeAddress, int exchangeInterval,
                              MPresetManagerState& state) {
  State = &state;
  MString rootName = ID;
  rootName << "presets";
  File.SetName(rootName);
  FilePath = Manager.GetPresetFilePath();
  // An MException from loading or compressing does not stop the window, which then opens with
  // whatever File holds. Lack of memory is told apart through FileState, which is checked after
  // the block.
  try {
    FileState = MPresetManagerBase::LoadPresetFile(FilePath, File);
    // Written back only when Compress reports a change, so opening the window does not otherwise
    // rewrite the file here.
    if (MPresetManagerBase::Compress(File) > 0) {
      try {
        MPresetManagerBase::SavePresetFile(FilePath, File, FileState);
      } catch (MException const&) {
        // The window works on its copy; the next command writes it again.
      }
    }
  } catch (MException const&) {
  }
  // An empty copy of a file that memory could not hold is not shown: the user would take the
  // presets for lost.
  if (FileState == MPresetFileState::OutOfMemory) MThrowOutOfMemory();

  SetHelpMessage(MTranslated("<name>Preset management window</name> provides management for your presets."));

  // The due check stands outside the try block on purpose of its effect: an unreadable exchange
  // time leaves Build as an exception, while a failed exchange is swallowed.
  if (!exchangeAddress.IsEmpty() &&
      IsExchangeDue(File, exchangeInterval, MDateTime::GetCurrent().DateTimeToSeconds())) {
    try {
      // The exchange changes the file and not this copy, so a result above zero means reading it
      // again. That has to happen before the tree below takes pointers into File.
      if (Manager.PerformOnlineExchange(exchangeAddress, parent) > 0)
        FileState = MPresetManagerBase::LoadPresetFile(FilePath, File);
    } catch (MException const&) {
      // The exchange is a convenience: the window opens with what the file holds.
    }
    if (FileState == MPresetFileState::OutOfMemory) MThrowOutOfMemory();
  }

  auto root = std::make_unique<MPresetTree>();
  root->Load(File);

  // The first preset directly below the root decides for the whole window whether there is a
  // rename button and an information field. Without such a preset, named stays false.
  bool named = false;
  for (int i = 0; i < File.GetSubItemCount(); ++i) {
    MXmlItem& child = *File.GetSubItemAt(i);
    if (!child.IsNamed("preset")) continue;
    named = child.HasAttribute(MString("name"));
    break;
  }

  auto* splitter = new MSplitter(this, MString("splitter"));
  splitter->SetCount(MVector2DT<int>(2, 1));
  SetClientLayout(splitter);
  // Taken before the move empties root. The tree control owns the item from CreateTree on, and
  // RootFolder is a plain pointer to it.
  RootFolder = root.get();
  CreateTree(*splitter, std::move(root));
  CreateList(*splitter, named);

  MPointerList<MXmlItem> presets;
  MPresetManagerBase::GetPresetList(File, presets, 0);
  int const current = MPresetManagerBase::GetPresetIndexByID(File, presets, state.CurrentPresetID);
  // An ID that matches no preset gives an index outside the list, and the window then opens
  // without a preset selected.
  if (current >= 0 && current < presets.GetCount()) {
    // Remembered as well as selected, because a LoadState that follows restores an earlier
    // selection over this one and then has to select the preset again.
    PendingPreset = presets[current];
    SelectPreset(*PendingPreset);
  }

  CloseButton.Create(*this);
  if (named) CreateInformationField();
}

// The help text arrives untranslated and is translated here, whereas a caption in content must be
// translated by the caller, which PresetButtonContent does.
MButton* MPresetWindowBase::AddButton(MControl& parent, MLayout& layout, char const* id, MContent const& content,
                                      Command click, char const* help) {
  auto* button = new MButton(&parent, MString(id), content);
  button->OnButtonClick.Add(static_cast<MPresetWindowBase*>(this), click);
  button->Flags.TabStop = false;
  button->SetHelpMessage(MTranslated(help));
  layout.Add(button);
  return button;
}

namespace {

MContent PresetButtonContent(char const* caption, MStdIcon::Enum icon) {
  return MContent(MTranslated(caption), icon, MSide::Right);
}

}  // namespace

void MPresetWindowBase::CreateTree(MSplitter& splitter, std::unique_ptr<MPresetTree> root) {
  Tree = new MPresetTreeControl(&splitter, MString("tree"));
  Tree->SetCaption(MTranslated("Folders"), MCaptionType::Small);
  Tree->OnSelect.Add(static_cast<MPresetWindowBase*>(this), &MPresetWindowBase::OnTreeSelect);
  Tree->LayoutRatio.x = 1;
  // Ownership passes to the control here; until this line the unique_ptr frees the folder items if
  // creating the control throws.
  Tree->SetRoot(root.release());
  Tree->ShowRoot = true;
  Tree->SetHelpMessage(MTranslated(
      "<name>Folders tree</name> lets you organize your presets into any number of folders. Use the buttons in the "
      "bottom to create, rename or delete subfolders. Note that these are not actual files & folders, but records in "
      "the preset database."));
  splitter.SetCell(MVector2DT<int>(0, 0), Tree);
  // A button's row follows from the layout it is given and not from the order of creation: first
  // takes export and import, second takes add, rename and delete.
  auto* first = new MLayoutBottom(Tree);
  auto* second = new MLayoutBottom(Tree);
  new MLayoutBottom(Tree);
  AddButton(*Tree, *second, "add", PresetButtonContent("Add", MStdIcon::Add), &MPresetWindowBase::OnAddDirectory,
            "<name><img icon=add> Add button</name> creates a new folder in the tree");
  // This pointer and the delete button's are kept because ShowRows disables both while the root is
  // selected. The add button works in every folder, so its pointer is not kept.
  FolderRenameButton = AddButton(*Tree, *second, "rename", PresetButtonContent("Rename", MStdIcon::Pencil),
                                 &MPresetWindowBase::OnRenameDirectory,
                                 "<name><img icon=rename> Rename button</name> lets you rename selected folder.");
  FolderDeleteButton =
      AddButton(*Tree, *second, "delete", PresetButtonContent("Delete", MStdIcon::Delete),
                &MPresetWindowBase::OnDeleteDirectory,
                "<name><img icon=delete> Delete button</name> deletes the folder including all presets and subfolders "
                "in it.");
  ExportButton = AddButton(*Tree, *first, "export", PresetButtonContent("Export", MStdIcon::Export),
                           &MPresetWindowBase::OnExportDirectory,
                           "<name><img icon=export> Export button</name> lets you export the selected folder including "
                           "all presets and subfolder into a file, which you can then transfer to any computer.");
  ImportButton = AddButton(
      *Tree, *first, "import", PresetButtonContent("Import", MStdIcon::Import), &MPresetWindowBase::OnImportDirectory,
      "<name><img icon=import> Import button</name> lets you import a file containing presets and folders and add it "
      "to selected folder. Note that all contents of the specified folder are first deleted and then the selected "
      "file is imported including all presets and subfolders.");
}

void MPresetWindowBase::CreateList(MSplitter& splitter, bool named) {
  List = new MListBox(&splitter, MString("listbox"));
  List->SetCaption(MTranslated("Presets"), MCaptionType::Small);
  List->SetItemHeight(0);
  List->CreateList();
  List->MinimalClientSize = MVector2DT<int>(150, 300);
  auto* self = static_cast<MPresetWindowBase*>(this);
  List->OnSelect.Add(self, &MPresetWindowBase::OnListBoxSelect);
  // Double-click, activation and the Load button share one handler, which the random command calls
  // too, so a change to loading reaches all four.
  List->OnDoubleClick.Add(self, &MPresetWindowBase::OnListBoxDoubleClick);
  List->OnActivate.Add(self, &MPresetWindowBase::OnListBoxDoubleClick);
  List->SetFocus();
  List->SetHelpMessage(MTranslated(
      "<name>Presets list</name> contains all presets available in selected folder. <control>Double-click</control> "
      "or a preset or use <control>Load</control> button to load a preset. Use buttons in the bottom of the list to "
      "perform additional changes. Note that these are not actual files & folders, but records in the preset "
      "database."));
  splitter.SetCell(MVector2DT<int>(1, 0), List);

  auto* row = new MLayoutBottom(List);
  LoadButton = AddButton(*List, *row, "load", PresetButtonContent("Load", MStdIcon::Load),
                         &MPresetWindowBase::OnListBoxDoubleClick,
                         "<name><img icon=load> Load button</name> loads specified preset. Note that you can do the "
                         "same thing by double-clicking the preset item or pressing enter key.");
  RandomButton = AddButton(*List, *row, "loadrandom", MContent(MStdIcon::Randomize, 0),
                           &MPresetWindowBase::OnSelectRandomPresetFromList,
                           "<name><img icon=randomize> Randomize button</name> selects a random preset from current "
                           "folder and loads. This way you can quickly browse the presets in the folder in completely "
                           "random order.");
  RandomButton->LayoutRatio.x = 0;
  AddButton(*List, *row, "add", PresetButtonContent("Add", MStdIcon::Add), &MPresetWindowBase::OnAdd,
            "<name><img icon=add> Add button</name> creates a new preset using current settings.");
  // RenameButton stays null otherwise, and ShowRows checks for that before it enables the buttons.
  if (named) {
    RenameButton = AddButton(*List, *row, "rename", PresetButtonContent("Rename", MStdIcon::Pencil),
                             &MPresetWindowBase::OnRename,
                             "<name><img icon=pencil> Rename button</name> lets you rename the selected preset.");
  }
  ReplaceButton = AddButton(*List, *row, "replace", PresetButtonContent("Replace", MStdIcon::Replace),
                            &MPresetWindowBase::OnReplace,
                            "<name><img icon=replace> Replace button</name> replaces the selected preset by current "
                            "settings.");
  DeleteButton = AddButton(*List, *row, "delete", PresetButtonContent("Delete", MStdIcon::Delete),
                           &MPresetWindowBase::OnDelete,
                           "<name><img icon=delete> Delete button</name> deletes the specified preset.");
}

// Build calls this after SelectPreset, so ActualiseInfo finds Info null until then. The text first
// appears with a later refresh or list selection.
void MPresetWindowBase::CreateInformationField() {
  Info = new MMultiLineEdit(this, MString("info"));
  Info->SetCaption(MTranslated("Preset information"), MCaptionType::Small);
  Info->Flags.Collapsable = true;
  Info->SetCollapsed(1);
  Info->SetReadOnly(1);
  Info->MinimalClientSize.y = 80;
  Info->SetHelpMessage(MTranslated(
      "<name>Preset information</name> field contains optional information about the preset, which you can edit when "
      "creating or renaming the preset."));
  (new MLayoutBottom(this))->Add(Info);
}

void MPresetWindowBase::InitializeControl() {
  MWindow::InitializeControl();
  // Build fills the list only when it finds the current preset, so this makes sure there are rows
  // in the other case as well.
  Actualise();
}

void MPresetWindowBase::Actualise() {
  Invalidate();
  // Read before Clear. It is a position and not a preset, so after a change of folder the same
  // index is tried on the new folder's rows.
  int const remembered = List->SelectedIndex;
  List->Clear();
  List->CreateList();
  MPresetTree* folder = Tree->SelectedItem;
  if (!folder) {
    folder = RootFolder;
    // The 0 selects quietly; a notification would come back through OnTreeSelect into this method.
    Tree->SetSelectedItem(RootFolder, 0);
  }
  PresetRows rows;
  BuildRows(*folder->Element, rows);
  // The finished rows go in with one exchange, so an exception while building them leaves the list
  // empty and not half filled.
  List->List->Exchange(rows.items);
  ShowRows(rows.widest, remembered);
}

// Takes the presets directly in the element; those in subfolders get no rows. Nothing in the list
// is touched, which lets ImportFolder prepare the new rows before it commits to them.
void MPresetWindowBase::BuildRows(MXmlItem& element, PresetRows& rows) {
  std::unique_ptr<MDrawer> drawer = MRenderer::DrawerForMeasuring(*this);
  for (int i = 0; i < element.GetSubItemCount(); ++i) {
    MXmlItem& preset = *element.GetSubItemAt(i);
    if (!preset.IsNamed("preset")) continue;
    MContent content;
    // A preset refused here shifts the rows after it against the element's sub-items, so rows are
    // matched to presets by pointer and not by position.
    if (!GetPresetContent(preset, content)) continue;
    MContentData& data = content.Change();
    data.textAlignment = data.textAlignment | 0x10;
    // Without a drawer the width stays 0, and ShowRows then sets columns 10 wide. With a widest
    // row of 140 they become 150.
    if (drawer) rows.widest = std::max(rows.widest, content.GetSize(*drawer).x);
    auto item = std::make_unique<MListBoxItem>();
    item->Content = content;
    item->Data = new MPresetWindowRow(&preset);
    item->DataKind = 2;
    // Appended without laying the list out again for every row: it is laid out once they are all in.
    rows.items.Add(item.release());
  }
}

// Measures by asking the object for the content of a made-up preset with an empty name. A picture
// of 100 by 20 adds 2000 times the size of MColor to the fixed row cost; without a picture the
// fixed cost stands alone. The width is widened before multiplying so that a large picture does
// not overflow int.
long long MPresetWindowBase::RowMemory() {
  MXmlItem sample;
  sample.SetName(MString("preset"));
  sample.SetAttribute(MString("name"), MString());
  MContent content;
  GetPresetContent(sample, content);
  long long pixels = 0;
  if (std::shared_ptr<MBitmap> const& picture = content.Data().ownedPicture)
    pixels = static_cast<long long>(picture->GetWidth()) * picture->GetHeight();
  return MPresetManagerBase::ImportRowMemory + pixels * static_cast<long long>(sizeof(MColor));
}

void MPresetWindowBase::ShowRows(int widest, int remembered) {
  List->SetColumnWidth(widest + 10);
  List->SetComputeColumnCount(1);
  List->SetSelected(remembered, 0);
  List->Actualise();

  bool const below = Tree->SelectedItem && Tree->SelectedItem != RootFolder;
  FolderRenameButton->SetEnabled(below);
  FolderDeleteButton->SetEnabled(below);
  // Follows the number of rows and not the selection, so the preset commands still check
  // GetSelectedPreset for null themselves.
  bool const any = List->GetCount() > 0;
  for (MButton* button : {LoadButton, RandomButton, RenameButton, ReplaceButton, DeleteButton})
    if (button) button->SetEnabled(any);
  // Comes last because it reads the row selected above.
  ActualiseInfo();
}

MXmlItem* MPresetWindowBase::GetSelectedPreset() const {
  // The index may point at no row, as in an empty list or when a remembered position lies past the
  // end.
  if (!List->IsItem(List->SelectedIndex)) return nullptr;
  auto* row = dynamic_cast<MPresetWindowRow*>(List->GetItem(List->SelectedIndex)->Data);
  return row ? row->Preset : nullptr;
}

// Handles its own MException because OnListBoxSelect has no handler around it, and so that a
// failure here does not end the refresh that called it.
void MPresetWindowBase::ActualiseInfo() {
  try {
    if (!Info) return;
    MXmlItem* preset = GetSelectedPreset();
    if (!preset) return;
    Info->SetText(preset->GetAttribute(MString("info"), MString()));
  } catch (MException const& error) {
    ShowError(error);
  }
}

// Exceptions pass to the caller. ImportFolder depends on this, since a failed write is what makes
// it swap the old contents back.
void MPresetWindowBase::Save() {
  MPresetManagerBase::Compress(File);
  MPresetManagerBase::SavePresetFile(FilePath, File, FileState);
}

void MPresetWindowBase::SelectPreset(MXmlItem& preset) {
  // Stops at the nearest folder: for root/Bass/Deep/preset that is Deep. A preset outside any
  // folder climbs to the root, which has no parent.
  MXmlItem* folderElement = &preset;
  while (!folderElement->IsNamed("Directory") && folderElement->GetParent())
    folderElement = folderElement->GetParent();
  MPresetTree* folder = RootFolder->Search(folderElement);
  Tree->SetSelectedItem(folder, 0);
  Tree->EnsureVisible(folder);
  // Must come before the search for the row, since the list still shows the previous folder. If no
  // folder was found, this also selects the root.
  Actualise();
  // The preset's own row: presets that get no row (or a hidden folder's) would shift a position.
  if (!folder) return;
  for (int i = 0; i < List->GetCount(); ++i) {
    auto* row = dynamic_cast<MPresetWindowRow*>(List->GetItem(i)->Data);
    if (row && row->Preset == &preset) {
      List->SetSelected(i, 0);
      return;
    }
  }
}

void MPresetWindowBase::MarkSelectedPreset(MXmlItem& preset) {
  MPointerList<MXmlItem> list;
  // The ID is computed against this list as it stands now, so the callers add, rename or replace
  // in the copy before they mark the preset.
  NavigationPresetList(File, list);
  State->CurrentPresetID = MPresetManagerBase::GetPresetID(preset, list);
  State->CurrentPresetName = preset.GetAttribute(MString("name"), MString());
  ShowCurrentPresetName();
}

void MPresetWindowBase::LoadState(MXmlItem& state) {
  MTreeLock lock(*this, 1);
  // The state is applied twice, as the list can only be restored over the rows of the right
  // folder. The first pass leaves out the list and restores the tree, Actualise builds that
  // folder's rows, and the second pass leaves out the tree and restores the list.
  List->Flags.EnableSaveState = false;
  MWindow::LoadState(state);
  List->Flags.EnableSaveState = true;
  Actualise();
  Tree->Flags.EnableSaveState = false;
  MWindow::LoadState(state);
  Tree->Flags.EnableSaveState = true;
  if (PendingPreset) {
    MXmlItem* pending = PendingPreset;
    // Cleared before use, so the preset overrides the restored selection once and a later
    // LoadState keeps what it restores.
    PendingPreset = nullptr;
    SelectPreset(*pending);
  }
}

void MPresetWindowBase::OnTreeSelect(MOnNotifyParams&) { Actualise(); }

void MPresetWindowBase::OnListBoxSelect(MOnNotifyParams&) { ActualiseInfo(); }

void MPresetWindowBase::OnListBoxDoubleClick(MOnNotifyParams&) {
  try {
    MXmlItem* preset = GetSelectedPreset();
    if (!preset) return;
    // Loading comes first: if it throws, the manager's current preset stays the one it was.
    LoadPresetIntoObject(*preset);
    MarkSelectedPreset(*preset);
  } catch (MException const& error) {
    ShowError(error);
  }
}

void MPresetWindowBase::ShowError(MException const& error) noexcept { ShowOpeningError(error, this); }

void MPresetWindowBase::ShowOpeningError(MException const& error, MControl* control) noexcept {
  // Both blocks catch everything because an exception leaving a noexcept function ends the
  // program.
  try {
    MShowError(MContent(error.message, MContent::SingleLine), control);
    return;
  } catch (...) {
    // Out of memory, typically: the box could not be built, but the user is still told.
  }
  try {
    // The conversion can itself fail for lack of memory, hence its own try block with a fixed text
    // as the last resort. The null check is needed because printing a null pointer with %s is
    // undefined.
    MCHARBuffer const text = error.message.GetUTF8(true);
    std::fprintf(stderr, "Error: %s\n", text.GetPointer() ? text.GetPointer() : "");
  } catch (...) {
    std::fputs("Error: the message could not be shown.\n", stderr);
  }
  std::fflush(stderr);
}
