#pragma once

#include <memory>

#include "gui/MControl.h"
#include "io/MXmlItem.h"
#include "lists/MListBox.h"
#include "presets/MPresetManagerBase.h"
#include "presets/MPresetTree.h"
#include "widgets/MButton.h"

class MLayout;
class MMultiLineEdit;
class MSplitter;
class MPresetManagerState;

// The "Presets" window of a preset manager: the folders of its own copy of the preset file in a
// tree on the left, the presets of the selected folder on the right, and the information of the
// selected preset below when the presets have names. Everything that does not depend on the
// managed object's type lives here; MPresetManagerT<X>::PresetWindow adds the object's hooks and
// builds the window through Build once its own part exists.
//
// The tree owns the folder items; they and the list rows point into the copy. GUI thread.
class MPresetWindowBase : public MWindow {
public:
  MPresetWindowBase(MPresetManagerBase& manager, MControl* parent);
  ~MPresetWindowBase() override;

  void InitializeControl() override;
  // Refills the list with the presets of the selected folder (the root when none is selected)
  // and enables the buttons that have something to act on.
  void Actualise() override;
  // Restores the window and the tree, fills the list, restores the list, then selects the
  // manager's current preset found at construction.
  void LoadState(MXmlItem& state) override;

  // The selected row's "info" into the information field; no row leaves the field as it is.
  void ActualiseInfo();
  // Compresses the copy and writes it to the preset file.
  void Save();
  // Selects the preset's folder (quietly) and the preset's row. A preset in a folder the tree
  // hides selects the root and no row.
  void SelectPreset(MXmlItem& preset);
  // The preset becomes the manager's current preset, by the ID its navigation uses.
  void MarkSelectedPreset(MXmlItem& preset);
  // The selected row's preset, or null.
  MXmlItem* GetSelectedPreset() const;

  void OnTreeSelect(MOnNotifyParams& params);
  void OnListBoxSelect(MOnNotifyParams& params);
  // Loads the selected preset into the object and makes it current.
  void OnListBoxDoubleClick(MOnNotifyParams& params);
  // Selects a row drawn from MRand::Global (quietly) and loads it.
  void OnSelectRandomPresetFromList(MOnNotifyParams& params);
  // A new preset of the object's settings in the current folder; made current, then the window
  // closes. A cancelled naming leaves nothing.
  void OnAdd(MOnNotifyParams& params);
  // Asks for the selected preset's name and information and takes them as given.
  void OnRename(MOnNotifyParams& params);
  // After a question, the selected preset gets the object's settings (keeping its name and
  // information) and becomes current; then the window closes.
  void OnReplace(MOnNotifyParams& params);
  // After a question, deletes the selected preset; the current preset is left as it is.
  void OnDelete(MOnNotifyParams& params);
  // A new folder, named as the user types it, at the end of the current folder; selected.
  void OnAddDirectory(MOnNotifyParams& params);
  void OnRenameDirectory(MOnNotifyParams& params);
  // After a question, deletes the current folder (not the root) with everything in it and
  // selects its parent.
  void OnDeleteDirectory(MOnNotifyParams& params);
  // Writes the current folder's element, indented and not compressed, to a file the user picks.
  void OnExportDirectory(MOnNotifyParams& params);
  // After a question, replaces the current folder's contents by those of a file the user picks,
  // then rebuilds the tree with the root selected and on top.
  void OnImportDirectory(MOnNotifyParams& params);

  // The folder's element, indented and not compressed, into the file.
  void ExportFolder(MPresetTree& folder, MString const& path);
  // Reads an exported folder (XML, plain or deflated) within ImportTextLimit and
  // ImportMemoryLimit, each element charged rowMemory more, and keeps only the folders and
  // presets in it. Throws, before anything changes, "Invalid file contents. The file holds no
  // exported preset folder." when the root is neither a "Directory" nor a preset file's root (a
  // name ending in "presets"), and "Could not find required attribute (Name)." for a folder
  // without a name that the tree would read.
  static void LoadImportFile(MString const& path, MXmlItem& imported, long long rowMemory);
  // What one list row costs at most: its item, its data and its content, with the pixels of the
  // picture the object draws for a preset.
  long long RowMemory();
  // The imported root's sub-elements become the folder's and the folder's old ones go to the
  // imported root; the tree and the list are rebuilt with the root selected and on top, and the
  // copy is written. Up to the written file it is all or nothing: a failure (an exception of any
  // type, a failed write too) leaves the folder, the tree with its selection, the list and the
  // file as they were. Only laying the window out again may fail after the file is written; the
  // window then shows the new contents, and the caller says so.
  void ImportFolder(MPresetTree& folder, MXmlItem& imported);

  // A window that could not be built says why over the control that asked for it. An error whose
  // box cannot be shown either goes to standard error; nothing is thrown.
  static void ShowOpeningError(MException const& error, MControl* control) noexcept;

  // Whether an exchange is due: no "LastOnlineExchange" on the root, or more than interval days
  // between it and now (seconds). An unreadable time throws "Invalid datetime format.".
  static bool IsExchangeDue(MXmlItem& root, int intervalDays, long long now);

  MXmlItem File;
  MString FilePath;
  MPresetTree* RootFolder = nullptr;
  MPresetTreeControl* Tree = nullptr;
  MButton* FolderRenameButton = nullptr;
  MButton* FolderDeleteButton = nullptr;
  MButton* ExportButton = nullptr;
  MButton* ImportButton = nullptr;
  MButton* LoadButton = nullptr;
  MButton* RandomButton = nullptr;
  MButton* RenameButton = nullptr;  // null without named presets
  MButton* ReplaceButton = nullptr;
  MButton* DeleteButton = nullptr;
  MPresetManagerBase& Manager;
  MPresetManagerState* State = nullptr;
  MXmlItem* PendingPreset = nullptr;
  MButtonClose CloseButton;
  MListBox* List = nullptr;
  MMultiLineEdit* Info = nullptr;  // null without named presets
  // How the preset file was read: writing over an unreadable one keeps it aside first.
  MPresetFileState::Enum FileState = MPresetFileState::Missing;

protected:
  // The construction after the window base: the copy, the exchange when it is due, the folders,
  // the controls and the current preset. Throws for an unreadable "LastOnlineExchange", for a
  // folder without "Name", and "Out of memory." for a preset file that memory could not hold.
  void Build(MControl* parent, MString const& exchangeAddress, int exchangeInterval, MPresetManagerState& state);

  // The object's presentation of a stored preset; false: the preset gets no row.
  virtual bool GetPresetContent(MXmlItem& preset, MContent& content) = 0;
  // The manager's LoadPreset with the window as the parent.
  virtual void LoadPresetIntoObject(MXmlItem& preset) = 0;
  // The manager's UpdatePresetName.
  virtual void ShowCurrentPresetName() = 0;
  // The object's SavePreset into the element with the window as the parent.
  virtual bool SavePresetFromObject(MXmlItem& preset, int index, char silent) = 0;
  // Whether the object's presets are named (then replacing one asks no name).
  virtual bool HasNamedPresets() const = 0;

private:
  using Command = void (MPresetWindowBase::*)(MOnNotifyParams&);
  // A folder's list rows before they are shown, with the widest row's width.
  struct PresetRows {
    MListBox::ItemList items;
    int widest = 0;
  };
  // The rows of the element's presets, measured.
  void BuildRows(MXmlItem& element, PresetRows& rows);
  // Lays out the list's rows in columns of the widest row's width + 10, selects the remembered
  // index again quietly, and lets the buttons and the information field follow the list.
  void ShowRows(int widest, int remembered);
  // A button of the parent with its id, caption, click handler and help text, registered in the
  // layout; Tab skips it.
  MButton* AddButton(MControl& parent, MLayout& layout, char const* id, MContent const& content, Command click,
                     char const* help);
  void CreateTree(MSplitter& splitter, std::unique_ptr<MPresetTree> root);
  void CreateList(MSplitter& splitter, bool named);
  void CreateInformationField();
  // The window's answer to a failed step: its message in an error box over the window.
  void ShowError(MException const& error) noexcept;
  // Runs a command, showing its MException over the window.
  template <class F>
  void RunCommand(F&& command);
  // Writes the copy, makes the preset current and closes the window (adding and replacing).
  void SaveAndClose(MXmlItem& preset);
  // The "mpresets" file dialog; false when cancelled.
  bool ChoosePresetExchangeFile(char save, MString& path);
};
