#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/MEventParams.h"
#include "core/MList.h"
#include "installer/MSetupPage.h"

class MEdit;
class MXmlItem;

// The installation folders: one row per "directory" of the definition that applies here (its
// name, an edit with the folder, a browse button, its description). Every entry fills the edits
// with the defaults (for the product's main folder, an earlier installation's folder), enables the
// folders that the enabled components install into and skips the page when none is. Going on
// writes each folder into its element's "path". GUI thread only.
class MDirectorySetupPage : public MSetupPage {
public:
  // The folder chooser a browse button opens.
  class DirectoryDialog {
  public:
    virtual ~DirectoryDialog() = default;
    virtual void SetSelectedPath(MString const& path) = 0;
    // The modal value: 1 when a folder was chosen.
    virtual int DoModal(MControl* owner) = 0;
    // The chosen folder.
    virtual MString GetPath() = 0;
  };
  // Makes a chooser with the caption, rooted at the folder.
  using DialogFactory = std::function<std::unique_ptr<DirectoryDialog>(MString const& caption, MString const& root)>;

  // A directory without "id" or "name" throws. Without a factory the page opens the framework's
  // directory dialog.
  MDirectorySetupPage(MControl* parent, MString id, DialogFactory dialogs = DialogFactory());

  // FillDefaults, then SetupItems: true (skip) when no folder is in use.
  bool Do(int backwards) override;
  // Writes every edit's folder, corrected, into its element's "path". A folder in use that is
  // refused (MIsRefusedInstallationFolder), cannot be installed into (MInstallationFolderProblem)
  // or is reached through a link the installation does not follow (MLinkedFolderProblem) is told
  // in a box and keeps the page; a text that names another folder than it reads (".." in
  // it, or not from the root) is replaced by that folder, told, and keeps the page; so does No to
  // the question whether to install a product a second time, into another folder than its first.
  // A main folder that holds another product's installation (its record, see
  // MEarlierInstallation::JudgeRecordIn) is refused with a box naming that product; one that
  // holds other items asks first: Yes takes a folder for the product inside it.
  bool DoNext() override;
  // Back from the processing page, which could not start: the page is shown again with the
  // folders as they were chosen. False when the page would not be shown (no folder in use).
  bool ReturnWithChoicesKept();
  // Writes "Available" and enables the rows in use; 1 when none is.
  virtual int SetupItems();
  void FillDefaults();
  // params.sender is the browse button. A chooser that fails is reported in an error box over the
  // page and the edit keeps its text.
  void OnBrowseForDirectory(MOnNotifyParams& params);

  MList<MEdit, MItemType::BorrowedPointer> edits;
  MList<MControl, MItemType::BorrowedPointer> browseButtons;

private:
  enum class ItemsAnswer { Among, Inside, Back };
  MString DefaultFolder(MXmlItem& directory);
  void Refuse(MEdit& edit, MString const& text);
  // Whether to install among the items of an existing folder, or into a folder of the product's
  // inside it; a folder without other items, or with the product's own record or earlier
  // installation, asks nothing. Both answers install, so Escape or a close of the box backs out of
  // the question to the page; so does the box that refuses another product's folder.
  ItemsAnswer AskAboutItemsIn(MString const& folder, MXmlItem& directory);
  // The folder for the product inside folder: named as the directory's default ends, or after the
  // product.
  MString ProductFolderIn(MString const& folder, MXmlItem& directory);
  // True to go on: the product is not installed elsewhere, or the user says Yes to installing it
  // into folder as well.
  bool ConfirmSecondInstallation(MString const& folder);
  // The expanded, corrected folder of a default text.
  MString Corrected(MString const& text);

  // The "directory" element of the edit with the same index.
  std::vector<MXmlItem*> elements_;
  DialogFactory dialogs_;
  // The next entry keeps the folders in the edits.
  bool keepChoices_ = false;
};
