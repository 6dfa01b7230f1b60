#pragma once

#include "installer/MSetupPage.h"

class MProgressBar;
class MStatic;
class MXmlItem;

// The page that installs: it registers the chosen folders as path macros, runs the processing
// engine with its progress display, copies the running installer into the main folder, records
// the installation in "MInstallations.dat", makes the shortcuts and saves the definition as
// "setup.state", then moves on to the success page, or after an error to the error page. No
// button acts while it works, so a close request of the window manager cannot stop it half way.
class MProcessingSetupPage : public MSetupPage {
public:
  MProcessingSetupPage(MControl* parent, MString id);

  // Registers and creates the folders of the available "directory" items; the first sets the
  // main path. A failing item is shown in an error box and the next follows. Never skips.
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
  // Steps 1 to 6 of the installation; failures throw.
  void Install();
  void SetDestinations(MXmlItem& root);
  void CopyInstaller(MString const& setupPath);
  // Records the product's folder under its key; any failure leaves the registry as it was.
  void StoreInstallation(MString const& name);
};
