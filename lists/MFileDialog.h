#pragma once

#include <memory>

#include "gui/MControl.h"
#include "io/MFileFilter.h"

class MButton;
class MContainer;
class MEdit;
class MFileSelector;
class MMenu;

// The modal window that chooses a file to open or a name to save to: the folder below the root
// ("path"), a file selector ("fileselector"), in a save dialog the name field ("filename"), the
// file type button ("filter", when the filter has entries), a panel for the caller's controls
// ("custom"), "ok" and "cancel". It checks the choice before closing, asks before overwriting,
// and keeps its folder, name and file type in the window state "File_<name>" (saved only after
// OK). The filter is borrowed and must outlive the dialog. GUI thread.
class MFileDialog : public MControl {
public:
  MFileDialog(MString const& name, char save, MString const& caption, MFileFilter const& filter,
              MString const& rootPath, short options);
  ~MFileDialog() override;

  bool SaveState(MXmlItem& item) override;
  void LoadState(MXmlItem& item) override;

  // Goes to a folder inside the root, written relative to the root or absolute; pin: the saved
  // folder no longer overrides it. Any other text shows an error box and changes nothing.
  void SetSubPath(MString const& relativePath, char pin);
  // Selects a file and fills the name field; pin: the saved name no longer overrides it.
  void SetFileName(MString const& name, char pin);
  // Save: the field's text with the single extension of the filter in use (once); open: the
  // selected file's name.
  MString GetFileName() const;
  // The selected folder (the root without a selection) joined with GetFileName.
  MString GetFilePath() const;
  MString GetFilterString(int index) const;
  void SetupFilter();
  void FillPath();
  void FillFileName();
  // Closes with the value; a save closing with OK asks before a file is rewritten.
  void EndModal(MModalValue::Enum value);

  void OnChangeDir(MOnNotifyParams& params);
  void OnPathChange(MOnNotifyParams& params);
  void OnFileClick(MOnNotifyParams& params);
  void OnFileDblClick(MOnNotifyParams& params);
  void OnFilterButton(MOnNotifyParams& params);
  void OnFilterButtonHandler(MOnNotifyParams& params);
  void OnOkClick(MOnNotifyParams& params);

  MEdit* PathEdit = nullptr;
  MFileSelector* Selector = nullptr;
  MEdit* FileNameEdit = nullptr;
  MButton* FilterButton = nullptr;
  MContainer* Custom = nullptr;
  MButton* OkButton = nullptr;
  MButton* CancelButton = nullptr;
  std::unique_ptr<MMenu> FilterMenu;
  MFileFilter const* Filter = nullptr;
  int FilterIndex = 0;
  MFileFilter CurrentFilter;
  bool Save = false;

private:
  void Init(char save, MString const& caption, MString const& rootPath, MFileFilter const* filter, short options);
  // The extension of the entry in use when it has exactly one, else empty.
  MString SingleExtension() const;
  // The name without the single extension when it ends with it (ignoring case).
  MString WithoutSingleExtension(MString const& name) const;
  int FilterCount() const { return Filter ? Filter->types.GetCount() : 0; }
};
