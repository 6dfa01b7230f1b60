#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "installer/MResultTexts.h"
#include "installer/MSetupPage.h"
#include "io/MFileLock.h"

class MException;
class MProgressBar;
class MStatic;
class MSetupTransaction;
class MXmlItem;

// The page that installs: it registers the chosen folders as path macros, runs the processing
// engine with its progress display, copies the running installer into the main folder, records
// the installation in "MInstallations.dat", makes the shortcuts and saves the definition as
// "setup.state", then moves on to the success page, or after an error to the error page. No
// button acts while it works, so a close request of the window manager cannot stop it half way.
// It writes nothing into a refused folder (MIsRefusedInstallationFolder) and nothing while
// another run (an uninstaller, an update manager, a second installer) holds the main folder's
// run lock; it holds that lock itself from entering the page until the installation has ended.
class MProcessingSetupPage : public MSetupPage {
public:
  MProcessingSetupPage(MControl* parent, MString id);
  ~MProcessingSetupPage() override;

  // Registers and creates the folders of the available "directory" items, listing in the record
  // those it made; the first sets the main path (without one: MEarlierInstallation::
  // FolderWithoutChoice), whose run lock is taken once it is there. A failing item but the main
  // one is shown in an error box and the next follows. A refused folder, a main folder that
  // cannot be made or holds another product's installation, or a lock held elsewhere stops it
  // before it creates anything more; RunPage then removes what it made and goes back to the
  // folder page (the error page when there is none to show). Never skips.
  bool Do(int backwards) override;
  void RunPage() override;
  bool IsNextAvailable() override { return false; }
  bool IsPrevAvailable() override { return false; }
  bool IsExitAvailable() override { return false; }

  // Makes the links the children of item describe in folder (and its sub-folders, created as
  // needed); each link that cannot be made is left out. A missing "name" or "destination", a
  // refused folder name or a folder that cannot be created throws.
  void CreateShortcuts(MString folder, MXmlItem& item);

  MStatic* infoText = nullptr;      // "Info": the step
  MStatic* fileInfoText = nullptr;  // "FileInfo": the file
  MProgressBar* totalProgress = nullptr;
  MProgressBar* fileProgress = nullptr;
  // The folder of setup.app and setup.state.
  MString mainPath;

private:
  // The run lock of the main path; false, after a box, when it cannot be had.
  bool TakeLock();
  // A run that wrote nothing lets go of its lock (MLetGoOfLock) and of the folders it made.
  void LetGoOfMadeFolders();
  // The stages of Do: why the directories cannot be installed into (empty when they can), before
  // any is made; the folders made, the lock taken with the main one (the run stops where
  // refusal_ is set or mayWrite_ is not); a folder made, in the run's journal once there is one.
  MString RefusalOf(MPointerList<MXmlItem> const& directories);
  void MakeFolders(MPointerList<MXmlItem> const& directories);
  // The main path made, as the run's folder, and its lock taken; false when the lock is not had.
  bool MakeMainFolder();
  void JournalFolder(MString const& folder);
  // Steps 1 to 6 of the installation, one transaction; failures undo it and throw.
  void Install();
  // Over an earlier installation, what its record lists is kept in the new one.
  static void KeepEarlier(MXmlItem& root, MXmlItem const* earlier);
  void SetDestinations(MXmlItem& root);
  // Makes the folders of the enabled destinations that ask for it, listing those made (in the
  // transaction's journal before they are made).
  void MakeDestinations(MXmlItem& root, MSetupTransaction& transaction);
  // The running installer copied to setupPath through the transaction.
  void CopyInstaller(MString const& setupPath, MSetupTransaction& transaction);
  // Lists in the transaction the registry's entry of the product's folder under its key, which
  // its commit writes (see MSetupTransaction::AddRegistryEntry).
  void StoreInstallation(MString const& key, MSetupTransaction& transaction);
  // The folder of the product's menu links.
  MString MenuFolder();
  // The box of a failed installation: its cause, that it failed, what is left and what to do.
  MString FailureText(MString const& cause) const;
  static MFailureCause CauseOf(MException const& e);

  MFileLock runLock_;
  // The lock is held, or this run may not make one there (a user's run on root's folder, which can
  // change nothing there its rights do not reach).
  bool mayWrite_ = false;
  // A failed run took back everything it wrote.
  bool nothingLeft_ = true;
  // The failed run's commit stood past its mark: the installation has taken effect.
  bool committed_ = false;
  // Why the run failed, for the advice, and whether it was to replace an earlier installation.
  MFailureCause why_ = MFailureCause::Other;
  bool overEarlier_ = false;
  // Why the installation cannot start (a refused folder, one that cannot be made), told when the
  // page runs.
  MString refusal_;
  // How many folders the record listed as made before this entry: those after are this entry's.
  std::size_t madeBefore_ = 0;
  // While the installation makes its links: the transaction that lists them.
  MSetupTransaction* transaction_ = nullptr;
  // The run's transaction, from the moment the lock is taken: the folders made on entering are
  // in its journal at once, and the later ones before they are made.
  std::unique_ptr<MSetupTransaction> run_;
  // Why the transaction could not start, told as the installation's failure.
  std::unique_ptr<MException> runFailure_;
  // Where the transaction's log lines go (the engine's log, while there is one).
  std::function<void(MString const&)> log_;
};
